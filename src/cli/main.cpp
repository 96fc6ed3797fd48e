// brennick-cli: Check and Convert for model files from the command line.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/help_text.h"
#include "cli/standard_output.h"
#include "cli/usage.h"
#include "cli/version_command.h"

#ifndef BRENNICK_VERSION
#error "BRENNICK_VERSION is set by the build"
#endif

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "brennick-cli: %s\n", message.c_str());
    return brennick::cli::kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace brennick::cli;

    CLI::App app{
        "Counts and removes the rocket, bomb and drop-tank references of aircraft model "
        "files (.mdl).",
        "brennick-cli"};
    app.set_version_flag("--version", "brennick-cli " BRENNICK_VERSION);
    app.require_subcommand(1);
    app.fallthrough();  // shared options may follow the command's name
    app.formatter_fn(
        [](const CLI::App*, std::string, CLI::AppFormatMode) { return ProgramHelp(); });

    CommonOptions common;
    AddJsonOption(app, common);

    const std::vector<Command> commands = {
        AddCheckCommand(app, common),
        AddConvertCommand(app, common),
        AddVersionCommand(app, common),
    };

    try {
        if (const auto error = FindUsageError(app, std::vector<std::string>(argv + 1, argv + argc)))
            return ReportUsageError(*error);
        try {
            app.parse(argc, argv);
        } catch (const CLI::CallForHelp& e) {
            app.exit(e);
            FlushOut();
            return kExitOk;
        } catch (const CLI::CallForAllHelp& e) {
            app.exit(e);
            FlushOut();
            return kExitOk;
        } catch (const CLI::CallForVersion& e) {
            app.exit(e);
            FlushOut();
            return kExitOk;
        } catch (const CLI::ParseError& e) {
            return ReportUsageError(FromParseError(app, e));
        }

        for (const Command& command : commands) {
            if (!command.app->parsed()) continue;
            const int status = command.run();
            FlushOut();
            return status;
        }
    } catch (const StandardOutputError& e) {
        return Fail(e.what());
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
    return kExitUsage;
}

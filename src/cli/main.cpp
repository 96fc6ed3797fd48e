// brennick-cli: Check and Convert for model files from the command line.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/help_text.h"
#include "cli/host.h"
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
    const Utf8Console console;
    // Every path is built from these UTF-8 arguments (formats::PathFromUtf8).
    std::vector<std::string> args = Utf8Arguments(argc, argv);
    std::vector<char*> utf8Argv;
    for (std::string& arg : args) utf8Argv.push_back(arg.data());
    utf8Argv.push_back(nullptr);

    CLI::App app{
        "Counts and removes the rocket, bomb and drop-tank references of aircraft model "
        "files (.mdl).",
        "brennick-cli"};
    app.set_version_flag("--version", "brennick-cli " BRENNICK_VERSION);
    app.require_subcommand(1);
    // A rooted path such as /home/me/a.mdl is a path on Windows too, never an option.
    app.allow_windows_style_options(false);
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
        if (const auto error =
                FindUsageError(app, std::vector<std::string>(args.begin() + 1, args.end())))
            return ReportUsageError(*error);
        try {
            app.parse(static_cast<int>(args.size()), utf8Argv.data());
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

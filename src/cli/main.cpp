// brennick-cli: Check and Convert for model files from the command line.
#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/host.h"
#include "cli/version_command.h"

#ifndef BRENNICK_VERSION
#error "BRENNICK_VERSION is set by the build"
#endif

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
    app.fallthrough();  // shared options may follow the subcommand's name
    app.footer(
        "Exit status: 0 when every file was read (check) or ends with no references left "
        "(convert); 1 when any file failed, with the reason on standard error; 2 for a usage "
        "error.");

    CommonOptions common;
    app.add_flag("--json", common.json,
                 "Print one JSON object per file and line instead of plain text");

    const std::vector<Command> commands = {
        AddCheckCommand(app, common),
        AddConvertCommand(app, common),
        AddVersionCommand(app, common),
    };

    try {
        app.parse(static_cast<int>(args.size()), utf8Argv.data());
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return kExitUsage;
    }

    try {
        for (const Command& command : commands)
            if (command.app->parsed()) return command.run();
    } catch (const std::exception& e) {
        std::cerr << "brennick-cli: " << e.what() << '\n';
        return kExitFailed;
    }
    return kExitUsage;
}

// The whole of brennick-cli, as its main() runs it, and what a caller may add
// to the engine's options of each file that convert or undo works on.
#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "model/convert.h"
#include "model/undo.h"

namespace brennick::cli {

// Called for each file that convert (or undo) works on, with the options the
// command has set for it, to add to them: the way a test program stops the
// engine at a chosen moment (tests/cli/brennick_cli_armed.cpp). Hooks the
// options hold already must keep running. The shipped program adds none.
struct EngineHooks {
    std::function<void(const std::filesystem::path& file, ConvertOptions& options)> convert;
    std::function<void(const std::filesystem::path& file, UndoOptions& options)> undo;
};

// Runs the tool on its arguments (UTF-8, as Utf8Arguments gives them, the
// program's name left out): reads them, runs the command, pushes standard
// output out and reports what went wrong. Returns the exit status. version
// is the program's version, for --version.
int RunTool(std::span<const std::string> args, std::string_view version,
            const EngineHooks& hooks = {});

}  // namespace brennick::cli

// The subcommands of brennick-cli. Each adds itself to the program's argument
// parser and returns the work to run once the arguments are parsed; a new
// subcommand is one more Add...Command function called from main.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <vector>

namespace brennick::cli {

// Options that every subcommand shares.
struct CommonOptions {
    bool json = false;
};

// Runs a subcommand after parsing; returns the exit status.
using CommandRun = std::function<int()>;

struct Command {
    CLI::App* app = nullptr;
    CommandRun run;
};

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Adds --json to a command, so that its help lists it too.
void AddJsonOption(CLI::App& app, CommonOptions& common);

Command AddCheckCommand(CLI::App& parent, CommonOptions& common);
Command AddConvertCommand(CLI::App& parent, CommonOptions& common);

}  // namespace brennick::cli

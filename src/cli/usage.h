// Usage errors, worded for people: each names the command or option at fault
// and points to the right --help. The arguments are looked over before the
// parser sees them, so that an unknown command, an unknown option (such as a
// file name that starts with '-'), a value given to a flag or a missing PATH
// is named as such.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

namespace brennick::cli {

struct UsageError {
    std::string message;
    std::string command;  // the command whose --help to point to; empty for the program's
};

// The first usage error in args (argv without the program name), if any.
// Every option of app and of its commands is taken to be a flag.
std::optional<UsageError> FindUsageError(const CLI::App& app, const std::vector<std::string>& args);

// What is left for the parser to find, in the same words.
UsageError FromParseError(const CLI::App& app, const CLI::ParseError& error);

// Prints the error on standard error and returns the usage exit status.
int ReportUsageError(const UsageError& error);

}  // namespace brennick::cli

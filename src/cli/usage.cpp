/*
 * Looks for mistakes in the arguments and words them for people. FindUsageError walks the
 * arguments once, keeping the command found so far and the number of operands, and hands whatever
 * looks like an option to CheckOption. FromParseError turns an error of the CLI11 parser into the
 * same UsageError, and ReportUsageError prints either kind. Messages are escaped when they are
 * built, not when they are printed.
 */
#include "cli/usage.h"

#include <cctype>
#include <cstdio>

#include "cli/cli_commands.h"
#include "cli/terminal_text.h"

namespace brennick::cli {

namespace {

// Arguments go into messages through here, so that control characters in them reach the terminal
// as escapes.
std::string Quoted(const std::string& text) { return "'" + EscapeForTerminal(text) + "'"; }

// Whether name (without its dashes) is an option of app: long when isLong.
bool HasOption(const CLI::App& app, const std::string& name, bool isLong) {
    for (const CLI::Option* option : app.get_options()) {
        const auto& names = isLong ? option->get_lnames() : option->get_snames();
        for (const std::string& known : names)
            if (known == name) return true;
    }
    return false;
}

bool IsHelpOrVersion(const std::string& arg) {
    return arg == "-h" || arg == "--help" || arg == "--version";
}

// Checks one argument that starts with '-' against the options of the
// program and, once named, its command.
std::optional<std::string> CheckOption(const CLI::App& app, const CLI::App* command,
                                       const std::string& arg) {
    const auto known = [&](const std::string& name, bool isLong) {
        // The program's own options are accepted after a command too; the command's options count
        // only once it has been named.
        return HasOption(app, name, isLong) || (command && HasOption(*command, name, isLong));
    };
    const std::string hint = " (put -- before a name that starts with '-')";
    if (arg.rfind("--", 0) == 0) {
        const std::size_t equals = arg.find('=');
        // For "--json=1" equals is 6, so substr(2, 4) gives "json"; without '=' the npos count
        // takes the rest of the argument.
        const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
        // The name is checked before the value, so an unknown option with a value is reported as
        // unknown.
        if (!known(name, true)) return "unknown option " + Quoted(arg) + hint;
        if (equals != std::string::npos) return "option " + Quoted("--" + name) + " takes no value";
        return std::nullopt;
    }
    // Short flags may be joined: "-ab" is checked as a and then b, and one unknown letter rejects
    // the whole argument.
    for (const char letter : arg.substr(1))
        if (!known(std::string(1, letter), false)) return "unknown option " + Quoted(arg) + hint;
    return std::nullopt;
}

}  // namespace

// Returns at the first mistake from the left; a missing command or operand can only be told after
// the loop, once all the arguments have been seen.
std::optional<UsageError> FindUsageError(const CLI::App& app,
                                         const std::vector<std::string>& args) {
    const CLI::App* command = nullptr;
    std::size_t operands = 0;
    bool onlyOperands = false;
    for (const std::string& arg : args) {
        // A lone "-" is too short to be an option and counts as a command name or an operand.
        const bool isOption = !onlyOperands && arg.size() > 1 && arg[0] == '-';
        if (isOption && arg == "--") {
            if (command == nullptr) break;  // leave "-- check" to the parser
            onlyOperands = true;
            continue;
        }
        if (isOption) {
            if (IsHelpOrVersion(arg)) return std::nullopt;  // help wins over any mistake
            if (auto problem = CheckOption(app, command, arg))
                return UsageError{*problem, command ? command->get_name() : ""};
            continue;
        }
        if (command == nullptr) {
            // The empty filter makes CLI11 list every subcommand, where a call without arguments
            // would list only the parsed ones. Once a command is set, a later argument with a
            // command's name is an operand.
            for (const CLI::App* sub : app.get_subcommands({}))
                if (sub->get_name() == arg) command = sub;
            if (command == nullptr) return UsageError{"unknown command " + Quoted(arg), ""};
            continue;
        }
        if (arg.empty()) return UsageError{"an empty name is no file", command->get_name()};
        ++operands;
    }
    if (command == nullptr) return UsageError{"no command given (check, convert or version)", ""};
    // One operand is enough for this check; it does not match operands to the positionals one by
    // one.
    for (const CLI::Option* option : command->get_options())
        if (option->get_positional() && option->get_required() && operands == 0)
            return UsageError{"no " + option->get_name() + " given", command->get_name()};
    return std::nullopt;
}

// If several subcommands were parsed, the last one listed gives the command.
UsageError FromParseError(const CLI::App& app, const CLI::ParseError& error) {
    std::string command;
    for (const CLI::App* sub : app.get_subcommands({}))
        if (sub->parsed()) command = sub->get_name();
    std::string message = error.what();
    if (!message.empty()) message[0] = static_cast<char>(std::tolower(message[0]));
    return UsageError{EscapeForTerminal(message), command};
}

int ReportUsageError(const UsageError& error) {
    // With command "check" the hint reads "brennick-cli check --help"; with an empty command it
    // points to the program's own help.
    const std::string help =
        error.command.empty() ? "brennick-cli --help" : "brennick-cli " + error.command + " --help";
    std::fprintf(stderr, "brennick-cli: %s%s\nTry '%s' for more information.\n",
                 error.command.empty() ? "" : (error.command + ": ").c_str(), error.message.c_str(),
                 help.c_str());
    std::fflush(stderr);
    return kExitUsage;
}

}  // namespace brennick::cli

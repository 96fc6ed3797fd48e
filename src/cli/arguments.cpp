// From the arguments to the command to run. CLI11, set up from the command
// line's table, parses them. Before it does, one look over the arguments in
// their order finds the mistakes that CLI11 cannot name as such:
//  - an unknown option, as it was written: CLI11 lists every argument it did
//    not expect at once, splits "-nx" into "-n" and "-x", and before that
//    complains of a missing PATH, where "check -old.mdl" needs the hint to
//    put -- before a name that starts with '-';
//  - a word that names no command, which CLI11 takes for an unexpected
//    argument, and a command's name after "--", which CLI11 still takes for
//    the command (and then loses its operands);
//  - a value given to a flag: CLI11 reads "--dry-run=false" as turning the
//    flag off, and no flag here takes a value;
//  - an empty name: CLI11 checks the operands before it looks for --help,
//    so a check there would hide the help that came first.
// An unknown option or command is answered with the closest one that would
// be taken there, when one is close enough to be meant.
// Help, the version and a missing command or operand are CLI11's to find.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/command_line.h"
#include "cli/output.h"
#include "cli/terminal_text.h"

namespace brennick::cli {

namespace {

struct UsageError {
    std::string message;
    const CommandDef* command = nullptr;  // whose --help to point to; null for the program's
};

std::string Quoted(const std::string& text) { return "'" + EscapeForTerminal(text) + "'"; }

const OptionDef* FindOption(std::string_view name, bool isLong, const CommandDef* command) {
    for (const OptionDef& option : Options()) {
        const bool named =
            isLong ? option.longName == name : name.size() == 1 && option.shortName == name[0];
        if (named && Takes(option, command)) return &option;
    }
    return nullptr;
}

// The number of single-letter edits (a letter put in, left out, changed,
// or two neighbours swapped) that turn a into b.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t changed = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + changed});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// Of the names, the one the typed word most likely meant: the only one it
// begins (for a word of two letters or more), else the nearest within two
// edits, and fewer edits than the word has letters. Empty when none is
// close, or two are equally close.
std::string_view Closest(std::string_view typed, const std::vector<std::string_view>& names) {
    std::string_view begun;
    std::size_t begunCount = 0;
    if (typed.size() >= 2) {
        for (const std::string_view name : names) {
            if (name.size() > typed.size() && name.substr(0, typed.size()) == typed) {
                begun = name;
                ++begunCount;
            }
        }
        if (begunCount == 1) return begun;
    }
    std::string_view best;
    std::size_t bestDistance = std::min<std::size_t>(3, typed.size());
    bool tied = false;
    for (const std::string_view name : names) {
        const std::size_t distance = EditDistance(typed, name);
        if (distance < bestDistance) {
            best = name;
            bestDistance = distance;
            tied = false;
        } else if (distance == bestDistance && !best.empty()) {
            tied = true;
        }
    }
    return tied ? std::string_view() : best;
}

// " (did you mean --dry-run?)" for a long option's name, as typed without
// its dashes, or an empty text.
std::string OptionSuggestion(std::string_view typed, const CommandDef* command) {
    std::vector<std::string_view> names;
    for (const OptionDef& option : Options())
        if (Takes(option, command)) names.push_back(option.longName);
    const std::string_view closest = Closest(typed, names);
    if (closest.empty()) return {};
    return " (did you mean --" + std::string(closest) + "?)";
}

// The mistake in one argument that starts with '-', if any.
std::optional<std::string> CheckOption(const CommandDef* command, const std::string& arg) {
    const std::string hint = " (put -- before a name that starts with '-')";
    if (arg.rfind("--", 0) == 0) {
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
        if (FindOption(name, true, command) == nullptr) {
            const std::string suggestion = OptionSuggestion(name, command);
            return "unknown option " + Quoted(arg) + (suggestion.empty() ? hint : suggestion);
        }
        if (equals != std::string::npos &&
            FindOption(name, true, command)->role != OptionRole::Value)
            return "option " + Quoted("--" + name) + " takes no value";
        return std::nullopt;
    }
    for (const char letter : arg.substr(1)) {
        if (FindOption(std::string_view(&letter, 1), false, command) == nullptr) {
            // "-dry-run" for "--dry-run"; a single letter suggests nothing.
            const std::string suggestion =
                arg.size() > 2 ? OptionSuggestion(arg.substr(1), command) : std::string();
            return "unknown option " + Quoted(arg) + (suggestion.empty() ? hint : suggestion);
        }
    }
    return std::nullopt;
}

// Whether the argument asks for help or the version, which wins over any
// mistake after it.
bool AsksForHelpOrVersion(const CommandDef* command, const std::string& arg) {
    const bool isLong = arg.rfind("--", 0) == 0;
    if (!isLong && arg.size() != 2) return false;
    const OptionDef* option = FindOption(arg.substr(isLong ? 2 : 1), isLong, command);
    return option != nullptr && option->role != OptionRole::Flag &&
           option->role != OptionRole::Value;
}

// Whether the argument is an option whose value is the next argument.
bool TakesNextAsValue(const CommandDef* command, const std::string& arg) {
    if (arg.rfind("--", 0) != 0 || arg.find('=') != std::string::npos) return false;
    const OptionDef* option = FindOption(arg.substr(2), true, command);
    return option != nullptr && option->role == OptionRole::Value;
}

// "check, convert, undo or version"
std::string CommandList() {
    std::string list;
    const auto commands = Commands();
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (i > 0) list += i + 1 == commands.size() ? " or " : ", ";
        list.append(commands[i].name);
    }
    return list;
}

UsageError NoCommand() { return {"no command given (" + CommandList() + ")", nullptr}; }

UsageError UnknownCommand(const std::string& word) {
    std::vector<std::string_view> names;
    for (const CommandDef& command : Commands()) names.push_back(command.name);
    const std::string_view closest = Closest(word, names);
    std::string message = "unknown command " + Quoted(word);
    if (!closest.empty()) message += " (did you mean " + std::string(closest) + "?)";
    return {message, nullptr};
}

std::optional<UsageError> FindMistake(const std::vector<std::string>& args) {
    const CommandDef* command = nullptr;
    bool onlyOperands = false;
    bool value = false;  // the argument is the value of the option before it
    for (const std::string& arg : args) {
        if (std::exchange(value, false)) continue;
        const bool isOption = !onlyOperands && arg.size() > 1 && arg[0] == '-';
        if (isOption && arg == "--") {
            if (command == nullptr) return NoCommand();  // all that follows is operands
            onlyOperands = true;
            continue;
        }
        if (isOption) {
            if (AsksForHelpOrVersion(command, arg)) return std::nullopt;
            if (auto problem = CheckOption(command, arg)) return UsageError{*problem, command};
            value = TakesNextAsValue(command, arg);
            continue;
        }
        if (command == nullptr) {
            command = FindCommand(arg);
            if (command == nullptr) return UnknownCommand(arg);
            continue;
        }
        if (arg.empty()) return UsageError{"an empty name is no file", command};
    }
    return std::nullopt;
}

std::string OptionNames(const OptionDef& option) {
    std::string names;
    if (option.shortName != '\0') names = std::string("-") + option.shortName + ",";
    names += "--";
    names.append(option.longName);
    return names;
}

// The parser, as the table has it.
struct Parser {
    CLI::App app;
    std::vector<std::pair<CLI::App*, const CommandDef*>> commands;

    Parser(Settings& settings, const std::string& versionLine)
        : app("", std::string(Program().name)) {
        app.require_subcommand(1);
        // A rooted path such as /home/me/a.mdl is a path on Windows too, never an option.
        app.allow_windows_style_options(false);
        app.fallthrough();  // the program's options may follow the command's name
        for (const OptionDef& option : Options()) {
            if (!option.program) continue;
            switch (option.role) {
                case OptionRole::Help:
                    app.set_help_flag(OptionNames(option));
                    break;
                case OptionRole::Version:
                    app.set_version_flag(OptionNames(option), versionLine);
                    break;
                case OptionRole::Flag:
                    app.add_flag(OptionNames(option), settings.*option.flag);
                    break;
                case OptionRole::Value:
                    app.add_option(OptionNames(option), settings.*option.text);
                    break;
            }
        }
        for (const CommandDef& command : Commands()) {
            CLI::App* sub = app.add_subcommand(std::string(command.name));
            for (const OptionDef& option : Options()) {
                if (!BelongsTo(option, command)) continue;
                if (option.role == OptionRole::Flag)
                    sub->add_flag(OptionNames(option), settings.*option.flag);
                else if (option.role == OptionRole::Value)
                    sub->add_option(OptionNames(option), settings.*option.text);
            }
            CLI::Option* operands =
                sub->add_option(std::string(OperandName(command.operands)), settings.operands);
            if (command.operands == Operands::ModelPaths) operands->required();
            commands.emplace_back(sub, &command);
        }
    }

    const CommandDef* Parsed() const {
        for (const auto& [sub, command] : commands)
            if (sub->parsed()) return command;
        return nullptr;
    }

    // What the parser found, in the words of FindMistake.
    UsageError Explain(const CLI::ParseError& error) const {
        const CommandDef* command = Parsed();
        if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
            if (command == nullptr) return NoCommand();
            return {"no " + std::string(OperandName(command->operands)) + " given", command};
        }
        std::string message = error.what();
        if (!message.empty())
            message[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(message[0])));
        return {EscapeForTerminal(message), command};
    }
};

int Report(const UsageError& error) {
    const std::string program(Program().name);
    const std::string command = error.command ? std::string(error.command->name) : std::string();
    const std::string help = program + (command.empty() ? "" : " " + command) + " --help";
    std::fprintf(stderr, "%s: %s%s\nTry '%s' for more information.\n", program.c_str(),
                 command.empty() ? "" : (command + ": ").c_str(), error.message.c_str(),
                 help.c_str());
    std::fflush(stderr);
    return kExitUsage;
}

}  // namespace

Invocation ReadArguments(const std::vector<std::string>& args, const std::string& versionLine) {
    Invocation invocation;
    if (const auto mistake = FindMistake(args)) {
        invocation.status = Report(*mistake);
        return invocation;
    }
    Parser parser(invocation.settings, versionLine);
    try {
        std::vector<std::string> reversed(args.rbegin(), args.rend());  // as CLI11 takes them
        parser.app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        const CommandDef* command = parser.Parsed();
        WriteOut(command ? CommandHelp(*command) : ProgramHelp());
        FlushOut();
        return invocation;
    } catch (const CLI::CallForVersion& version) {
        WriteOut(std::string(version.what()) + "\n");
        FlushOut();
        return invocation;
    } catch (const CLI::ParseError& error) {
        invocation.status = Report(parser.Explain(error));
        return invocation;
    }
    invocation.command = parser.Parsed();
    return invocation;
}

}  // namespace brennick::cli

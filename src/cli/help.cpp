// The help texts, laid out from the command line's table: the program's own
// help is complete on its own; each command's help repeats what applies to
// that command, with the fuller texts of its options.
#include <string>
#include <string_view>

#include "cli/command_line.h"

namespace brennick::cli {

namespace {

// Where the descriptions of a list of commands or options start.
constexpr std::size_t kTextColumn = 23;
// Where the text of an exit status starts.
constexpr std::size_t kExitColumn = 5;

// Appends text, each line after the first indented to column.
void AppendIndented(std::string& out, std::string_view text, std::size_t column) {
    // Each turn copies one line without its newline and adds one, so the output ends in exactly
    // one newline more than the text has. For the last line end is npos, and substr cuts the
    // oversized length down to what is left. The indent is added only when another line follows;
    // the caller has to place the first line itself.
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        out.append(text.substr(start, end - start));
        out += '\n';
        if (end == std::string_view::npos) return;
        start = end + 1;
        out.append(column, ' ');
    }
}

// "  names   text", the text from kTextColumn on.
void AppendEntry(std::string& out, std::string_view names, std::string_view text) {
    out += "  ";
    out.append(names);
    const std::size_t used = 2 + names.size();
    // At least two spaces must separate names from text. Names of 19 characters make used 21, and
    // 21 + 2 is still 23, so the text follows on the same line after two spaces. With 20
    // characters the sum is 24, and the text moves to a line of its own, at the same column.
    if (used + 2 > kTextColumn) {
        out += '\n';
        out.append(kTextColumn, ' ');
    } else {
        out.append(kTextColumn - used, ' ');
    }
    AppendIndented(out, text, kTextColumn);
}

// Gives "-x, --long NAME" at its fullest: the short form is left out when shortName is the null
// character, and the value's name appears only for options whose role is Value.
std::string OptionNames(const OptionDef& option) {
    std::string names;
    if (option.shortName != '\0') {
        names += '-';
        names += option.shortName;
        names += ", ";
    }
    names += "--";
    names.append(option.longName);
    if (option.role == OptionRole::Value) {
        names += ' ';
        names.append(option.valueName);
    }
    return names;
}

void AppendParagraph(std::string& out, std::string_view text) {
    out.append(text);
    out += '\n';
}

// Puts the command's name where the table's text says COMMAND. Only the last occurrence is
// replaced, and the text must contain one, because the position found is used without a test.
void AppendPaths(std::string& out, std::string_view command) {
    const std::string_view paths = Program().paths;
    static constexpr std::string_view kPlaceholder = "COMMAND";
    const std::size_t at = paths.rfind(kPlaceholder);
    out.append(paths.substr(0, at));
    out.append(command);
    out.append(paths.substr(at + kPlaceholder.size()));
    out += '\n';
}

// The index in texts is the exit status itself, so the order ok, failed, usage matters. The usage
// text is the same for every command and comes from the program's table. The prefix "  0  " is
// five characters wide, which is what kExitColumn must match for later lines to align.
void AppendExitStatus(std::string& out, std::string_view ok, std::string_view failed) {
    out += "Exit status:\n";
    const std::string_view texts[] = {ok, failed, Program().exitUsage};
    for (std::size_t status = 0; status < 3; ++status) {
        out += "  " + std::to_string(status) + "  ";
        AppendIndented(out, texts[status], kExitColumn);
    }
}

void AppendUsage(std::string& out, std::string_view rest) {
    out += "Usage: ";
    out.append(Program().name);
    out += ' ';
    out.append(rest);
    out += '\n';
}

// The command's own options first, then those every command shares.
template <typename Visit>
void ForEachOptionOf(const CommandDef& command, Visit visit) {
    // Two passes over the same table, the second for options whose commands equal kEveryCommand.
    // Within each pass the table's order is kept, and no option is visited twice.
    for (const bool shared : {false, true})
        for (const OptionDef& option : Options())
            if (BelongsTo(option, command) && (option.commands == kEveryCommand) == shared)
                visit(option);
}

}  // namespace

// Sections are appended in the order they are read, and each heading starts with "\n" to leave a
// blank line after the section before it. Commands, options and their texts come from the tables,
// so a new table entry shows up here without a change to this function.
std::string ProgramHelp() {
    const ProgramDef& program = Program();
    std::string out;
    AppendUsage(out, program.usage);
    AppendParagraph(out, program.description);

    out += "\nCommands:\n";
    for (const CommandDef& command : Commands()) {
        std::string names(command.name);
        names += ' ';
        names.append(OperandsUsage(command.operands));
        AppendEntry(out, names, command.summary);
    }
    for (const CommandDef& command : Commands()) {
        if (command.operands != Operands::ModelPaths) continue;
        out += '\n';
        AppendPaths(out, command.name);  // once, with the first command that reads models
        break;
    }

    out += "\nOptions:\n";
    for (const OptionDef& option : Options())
        if (option.program) AppendEntry(out, OptionNames(option), option.summary);
    for (const CommandDef& command : Commands()) {
        // Collected apart first, so that a command with only shared options gets no heading.
        // Shared options are skipped here, as they would otherwise be repeated under each command.
        std::string entries;
        ForEachOptionOf(command, [&entries](const OptionDef& option) {
            if (option.commands != kEveryCommand)
                AppendEntry(entries, OptionNames(option), option.summary);
        });
        if (entries.empty()) continue;
        out += "\nOptions for ";
        out.append(command.name);
        out += ":\n" + entries;
    }

    out += "\nOutput:\n";
    AppendParagraph(out, program.output);

    out += "\nUndo and crashes:\n";
    AppendParagraph(out, program.journal);

    out += "\nJSON output:\n";
    for (const CommandDef& command : Commands()) {
        out.append(command.name);
        out += ": ";
        AppendParagraph(out, command.jsonSummary);
    }
    AppendParagraph(out, program.jsonNames);

    out += '\n';
    AppendExitStatus(out, program.exitOk, program.exitFailed);

    // The two spaces after the newline indent the first example; AppendIndented gives the later
    // lines the same two.
    out += "\nExamples:\n  ";
    AppendIndented(out, program.examples, 2);

    out += '\n';
    AppendParagraph(out, program.closing);
    return out;
}

// Uses the same building blocks as ProgramHelp, but takes the exit texts for success and failure
// from the command.
std::string CommandHelp(const CommandDef& command) {
    std::string out;
    std::string usage(command.name);
    usage += " [OPTIONS] [--] ";
    usage.append(OperandsUsage(command.operands));
    AppendUsage(out, usage);
    AppendParagraph(out, command.description);
    if (command.operands == Operands::ModelPaths) {
        out += '\n';
        AppendPaths(out, command.name);
    }

    out += "\nOptions:\n";
    // Shared options are listed too, after the command's own. An option without a detail text
    // falls back to its summary.
    ForEachOptionOf(command, [&out](const OptionDef& option) {
        AppendEntry(out, OptionNames(option),
                    option.detail.empty() ? option.summary : option.detail);
    });

    if (!command.jsonOutput.empty()) {
        out += "\nJSON output:\n";
        AppendParagraph(out, command.jsonOutput);
        AppendParagraph(out, Program().jsonNames);
    }

    out += '\n';
    AppendExitStatus(out, command.exitOk, command.exitFailed);
    return out;
}

}  // namespace brennick::cli

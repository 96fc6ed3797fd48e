// Writes brennick-cli's manual page and its bash completion from the tool's
// own table of commands and options (cli/command_line.h), so that both say
// what the tool takes:
//   clidocs man VERSION DATE FILE     the manual page (roff), dated DATE
//   clidocs complete-bash FILE        the bash completion script
// Each file is written whole, under a temporary name that then takes FILE's.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "cli/command_line.h"

namespace {

using namespace brennick::cli;

// The pieces one after the other. Built by appending only: GCC 12 at -O3
// misreads the copies in "text" + std::string as overlapping (-Wrestrict).
template <typename... Pieces>
std::string Cat(const Pieces&... pieces) {
    // Each piece must convert to std::string_view, so callers turn a single character into
    // std::string(1, c) and a number into std::to_string first.
    std::string out;
    (out.append(std::string_view(pieces)), ...);
    return out;
}

// Text for roff: backslashes and minus signs escaped, and no line that roff
// would take for a request.
std::string Roff(std::string_view text) {
    std::string out;
    // The text counts as starting a line, since the caller may put it there. In the middle of a
    // line the extra \& is harmless, because it prints nothing and has no width.
    bool lineStart = true;
    for (const char c : text) {
        // A line such as ".mdl files" becomes "\&.mdl files". Without the \& roff would read .mdl
        // as a request and drop the line from the page.
        if (lineStart && (c == '.' || c == '\'')) out += "\\&";
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
        lineStart = c == '\n';
    }
    return out;
}

// A usage line with the options and "--" in bold and the placeholders
// (COMMAND, PATH, ...) in italics.
std::string RoffUsage(std::string_view usage) {
    std::string out;
    // Each branch moves end past at least the character at i, as usage[i] itself passes the test
    // that chose the branch, so the loop always advances. For "[--] PATH" the pieces are "[", "--"
    // in bold, "]", a blank and "PATH" in italics.
    for (std::size_t i = 0; i < usage.size();) {
        std::size_t end = i;
        const auto isUpper = [](char c) { return c >= 'A' && c <= 'Z'; };
        // Digits, capitals and "=" end an option's name, so a placeholder right after it is set in
        // italics by the next round.
        const auto inOption = [](char c) { return c == '-' || (c >= 'a' && c <= 'z'); };
        if (isUpper(usage[i])) {
            while (end < usage.size() && isUpper(usage[end])) ++end;
            out += Cat("\\fI", Roff(usage.substr(i, end - i)), "\\fR");
        } else if (usage[i] == '-') {
            while (end < usage.size() && inOption(usage[end])) ++end;
            out += Cat("\\fB", Roff(usage.substr(i, end - i)), "\\fR");
        } else {
            ++end;
            // A single character always counts as a line start in Roff, so "..." comes out as
            // "\&.\&.\&.", which prints the same.
            out += Roff(usage.substr(i, 1));
        }
        i = end;
    }
    return out;
}

// The tag line under .TP for one option. A short name n with the long name dry-run gives
// "\fB\-n\fR, \fB\-\-dry\-run\fR"; a short name of '\0' means there is none, and only a Value
// option gets its placeholder after it.
std::string OptionTag(const OptionDef& option) {
    std::string tag;
    if (option.shortName != '\0') tag = Cat("\\fB\\-", std::string(1, option.shortName), "\\fR, ");
    tag = Cat(tag, "\\fB\\-\\-", Roff(option.longName), "\\fR");
    if (option.role == OptionRole::Value) tag = Cat(tag, " \\fI", Roff(option.valueName), "\\fR");
    return tag;
}

// The paths paragraph with a command that takes PATHs in its example.
std::string Paths() {
    std::string paths(Program().paths);
    for (const CommandDef& command : Commands()) {
        // Only the first command in the table that takes model paths is used; with no such command
        // the text keeps its COMMAND.
        if (command.operands != Operands::ModelPaths) continue;
        // The 7 is the length of "COMMAND", and the last occurrence is the one replaced. The text
        // must contain that word: for npos, replace throws std::out_of_range.
        paths.replace(paths.rfind("COMMAND"), 7, command.name);
        break;
    }
    return paths;
}

// The page's one-line description: the program's first sentence, as a phrase.
std::string Phrase(std::string_view description) {
    // The search stops before the period, so "Checks files. Converts them." gives "Checks files".
    // When no ". " is found, substr takes the whole text and the next line drops its final period.
    std::string phrase(description.substr(0, description.find(". ")));
    if (!phrase.empty() && phrase.back() == '.') phrase.pop_back();
    // The NAME section needs the name and its phrase on one line, as tools that index manual pages
    // read it that way.
    for (char& c : phrase)
        if (c == '\n') c = ' ';
    if (!phrase.empty() && phrase[0] >= 'A' && phrase[0] <= 'Z')
        phrase[0] = static_cast<char>(phrase[0] - 'A' + 'a');
    return phrase;
}

// Appends the list of exit statuses to the page. It serves both the single commands and the whole
// program, which differ in the texts for 0 and 1; the text for 2 is the program's own in both
// cases.
void ExitStatus(std::string& page, std::string_view ok, std::string_view failed) {
    // The position in this array is the exit status printed beside the text, so the order matters.
    const std::string_view texts[] = {ok, failed, Program().exitUsage};
    for (std::size_t status = 0; status < 3; ++status)
        page += Cat(".TP\n.B ", std::to_string(status), "\n", Roff(texts[status]), "\n");
}

// Builds the whole page in memory, section by section in the order it is read. Text from the table
// goes through Roff or RoffUsage, while the requests and font changes are written as they are;
// passing those through Roff would print them as text.
std::string ManualPage(const std::string& version, const std::string& date) {
    const ProgramDef& program = Program();
    const std::string name(program.name);
    std::string upper = name;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');

    std::string page = ".\\\" Made from the tool's own table of commands and options.\n";
    page +=
        Cat(".TH ", upper, " 1 \"", date, "\" \"", name, " ", version, "\" \"User Commands\"\n");
    page += ".nh\n.ad l\n";  // no words broken, and JSON keys least of all
    page += Cat(".SH NAME\n", Roff(name), " \\- ", Roff(Phrase(program.description)), "\n");

    page += ".SH SYNOPSIS\n";
    // The name and the usage are two source lines, which roff fills into one. The .br before each
    // command below starts a new line for it.
    page += Cat(".B ", Roff(name), "\n", RoffUsage(program.usage), "\n");
    for (const CommandDef& command : Commands()) {
        page += Cat(".br\n.B ", Roff(name), " ", Roff(command.name), "\n",
                    RoffUsage(Cat("[OPTIONS] [--] ", OperandsUsage(command.operands))), "\n");
    }

    page += Cat(".SH DESCRIPTION\n", Roff(program.description), "\n.PP\n", Roff(Paths()), "\n");

    page += ".SH COMMANDS\n";
    for (const CommandDef& command : Commands()) {
        page += Cat(".SS ", Roff(command.name), "\n", Roff(command.description), "\n");
        page += ".PP\nOptions:\n";
        // Two passes over the options: first those of particular commands, then those shared by
        // every command. In the first pass a shared option gives true != false and is skipped; in
        // the second it gives true != true and is printed.
        for (const bool shared : {false, true}) {
            for (const OptionDef& option : Options()) {
                if (!BelongsTo(option, command) || (option.commands == kEveryCommand) != shared)
                    continue;
                // The detailed text is preferred here, and the summary stands in where there is
                // none. The OPTIONS section further down prints the summaries.
                page += Cat(".TP\n", OptionTag(option), "\n",
                            Roff(option.detail.empty() ? option.summary : option.detail), "\n");
            }
        }
        if (!command.jsonOutput.empty())
            page += Cat(".PP\nJSON output:\n.br\n", Roff(command.jsonOutput), "\n");
        page += ".PP\nExit status:\n";
        ExitStatus(page, command.exitOk, command.exitFailed);
    }

    page += ".SH OPTIONS\n";
    for (const OptionDef& option : Options())
        if (option.program)
            page += Cat(".TP\n", OptionTag(option), "\n", Roff(option.summary), "\n");
    for (const CommandDef& command : Commands()) {
        bool any = false;
        for (const OptionDef& option : Options()) {
            // Options shared by every command are left out, as they would repeat under each
            // heading; the COMMANDS section prints them in its second pass.
            if (!BelongsTo(option, command) || option.commands == kEveryCommand) continue;
            // The heading waits for the first option that qualifies, so a command without options
            // of its own gets no empty heading.
            if (!any) page += Cat(".SS \"Options for ", Roff(command.name), "\"\n");
            any = true;
            page += Cat(".TP\n", OptionTag(option), "\n", Roff(option.summary), "\n");
        }
    }

    page += Cat(".SH OUTPUT\n", Roff(program.output), "\n");
    page += Cat(".SH \"UNDO AND CRASHES\"\n", Roff(program.journal), "\n");
    page += ".SH \"JSON OUTPUT\"\n";
    for (const CommandDef& command : Commands())
        page += Cat(".TP\n.B ", Roff(command.name), "\n", Roff(command.jsonSummary), "\n");
    page += Cat(".PP\n", Roff(program.jsonNames), "\n");
    page += ".SH \"EXIT STATUS\"\n";
    ExitStatus(page, program.exitOk, program.exitFailed);
    // Between .nf and .fi roff keeps the line breaks of the examples instead of filling them into
    // a paragraph.
    page += Cat(".SH EXAMPLES\n.nf\n", Roff(program.examples), "\n.fi\n.PP\n",
                Roff(program.closing), "\n");
    page += ".SH \"SEE ALSO\"\n.BR brennick (1),\nthe same Check and Convert in a window.\n";
    return page;
}

// Adds a word to a list of words with one blank between two.
void AddWord(std::string& words, std::string_view word) {
    if (!words.empty()) words += ' ';
    words.append(word);
}

// The options taken after the command (or, for none, before any), each once.
std::string OptionWords(const CommandDef* command) {
    std::string words;
    for (const OptionDef& option : Options()) {
        // A null command stands for the place before any command, which is how BashCompletion asks
        // for the words offered there.
        if (!Takes(option, command)) continue;
        if (option.shortName != '\0') AddWord(words, std::string{'-', option.shortName});
        AddWord(words, Cat("--", option.longName));
    }
    return words;
}

// The line of the completion that notes an option letting the command take
// files of any name, when it comes after the command and before "--";
// nothing when no option does.
std::string AnyFileTest() {
    // The names are joined into one case pattern, for example "--any|-a" for an option with both
    // forms.
    std::string names;
    for (const OptionDef& option : Options()) {
        if (!option.anyFile) continue;
        if (!names.empty()) names += '|';
        names += Cat("--", option.longName);
        if (option.shortName != '\0') names += Cat("|-", std::string(1, option.shortName));
    }
    // A case branch without a pattern is a syntax error in bash, so the whole line is left out.
    if (names.empty()) return {};
    return Cat("            ((!operands_only)) && case $word in ", names, ") any_file=1 ;; esac\n");
}

// Builds the script as one function. Its loop goes over the words before the cursor to find the
// command, a "--" after it and any option that widens the file names; the part after the loop then
// chooses the candidates from these.
std::string BashCompletion() {
    const std::string name(Program().name);
    std::string commands;
    for (const CommandDef& command : Commands()) AddWord(commands, command.name);

    // The loop stops before COMP_CWORD, so the word being typed never counts as the command. The
    // test for "--" comes before the line from AnyFileTest, so an option's name after "--" is
    // taken as an operand.
    std::string script =
        Cat("# bash completion for ", name,
            ", made from the tool's own table of commands\n"
            "# and options.\n"
            "# Before a command: the commands and the options taken there; after it,\n"
            "# its options, then its operands: folders and .mdl files (any letter case)\n"
            "# where it takes model files (unless an option lets it take any name),\n"
            "# else any file.\n"
            "_brennick_cli() {\n"
            "    local cur=${COMP_WORDS[COMP_CWORD]}\n"
            "    local command=\"\" operands_only=0 any_file=0 i word\n"
            "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
            "        word=${COMP_WORDS[i]}\n"
            "        if [[ -n $command ]]; then\n"
            "            [[ $word == -- ]] && operands_only=1\n",
            AnyFileTest(),
            "        elif [[ $word != -* ]]; then\n"
            "            case $word in\n");
    for (const CommandDef& command : Commands())
        script += Cat("                ", command.name, ") command=$word ;;\n");
    // After "--" a word starting with "-" is completed as an operand, no longer as an option. The
    // empty pattern is the case where no command was found yet.
    script +=
        Cat("            esac\n"
            "        fi\n"
            "    done\n"
            "\n"
            "    COMPREPLY=()\n"
            "    local options\n"
            "    if [[ $cur == -* ]] && ((!operands_only)); then\n"
            "        case $command in\n"
            "            \"\") options=\"",
            OptionWords(nullptr), "\" ;;\n");
    for (const CommandDef& command : Commands())
        script +=
            Cat("            ", command.name, ") options=\"", OptionWords(&command), "\" ;;\n");
    // mapfile takes one candidate per line, so a file name with blanks in it stays one candidate.
    script +=
        Cat("        esac\n"
            "        mapfile -t COMPREPLY < <(compgen -W \"$options\" -- \"$cur\")\n"
            "    elif [[ -z $command ]]; then\n"
            "        mapfile -t COMPREPLY < <(compgen -W \"",
            commands,
            "\" -- \"$cur\")\n"
            "    else\n"
            "        compopt -o filenames 2>/dev/null\n"
            "        case $command in\n");
    // Commands are sorted into two case patterns by what they take, such as "a|b". Each pattern
    // gets one branch, and an empty list gets none, since bash rejects a branch without a pattern.
    std::string anyFile;
    std::string modelFiles;
    for (const CommandDef& command : Commands()) {
        // A journal's id is no file name: nothing to offer.
        if (command.operands == Operands::JournalIds) continue;
        std::string& list = command.operands == Operands::ModelPaths ? modelFiles : anyFile;
        if (!list.empty()) list += '|';
        list.append(command.name);
    }
    // The leading "!" turns the -X filter round: names that do not match are removed, so "a.MDL"
    // stays and "a.txt" goes. Folders come from compgen -d, so that the user can descend into
    // them.
    if (!modelFiles.empty())
        script += Cat("            ", modelFiles,
                      ")\n"
                      "                if ((any_file)); then\n"
                      "                    mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
                      "                else\n"
                      "                    mapfile -t COMPREPLY < <(compgen -d -- \"$cur\"; "
                      "compgen -f -X '!*.[mM][dD][lL]' -- \"$cur\")\n"
                      "                fi ;;\n");
    if (!anyFile.empty())
        script +=
            Cat("            ", anyFile, ") mapfile -t COMPREPLY < <(compgen -f -- \"$cur\") ;;\n");
    // The function named here must be the one the script defines at its top.
    script +=
        Cat("        esac\n"
            "    fi\n"
            "}\n"
            "complete -F _brennick_cli ",
            name, "\n");
    return script;
}

// Writes the file whole: under a temporary name first, which then takes its own.
bool WriteWhole(const std::filesystem::path& file, const std::string& text) {
    // The temporary name only adds to the file's own, so both lie in the same folder and the
    // rename does not cross file systems.
    std::filesystem::path temporary = file;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing before the test flushes the buffer, so a write that fails only then, as on a
        // full disk, is still seen. In that case the temporary file is removed and FILE keeps its
        // former contents.
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, file, error);
    return !error;
}

int Usage() {
    std::fputs("usage: clidocs man VERSION DATE FILE | clidocs complete-bash FILE\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // argc counts the program's name too, so "man" with its three arguments makes 5 and
    // "complete-bash" with its one makes 3. Any other count ends in the usage text and status 2.
    const std::string what = argc > 1 ? argv[1] : "";
    std::string text;
    std::filesystem::path file;
    if (what == "man" && argc == 5) {
        text = ManualPage(argv[2], argv[3]);
        file = argv[4];
    } else if (what == "complete-bash" && argc == 3) {
        text = BashCompletion();
        file = argv[2];
    } else {
        return Usage();
    }
    // The text is complete before anything is written, so an exception while building it leaves
    // FILE untouched.
    if (!WriteWhole(file, text)) {
        std::fprintf(stderr, "clidocs: cannot write %s\n", file.c_str());
        return 1;
    }
    return 0;
}

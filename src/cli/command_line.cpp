/*
 * Describes the command line of brennick-cli as constant data: the program's help texts, the
 * commands with the function that runs each, and the options with the Settings member each one
 * sets. Small lookups read those tables, and the tables are reachable from outside only through
 * them. FindCommand turns a typed name into its row; Takes then decides whether an option is
 * accepted there, asking BelongsTo when the option is not one of the whole program. Commands and
 * options are tied together by name alone, so a command's name and the lists in the option rows
 * have to change together.
 */
#include "cli/command_line.h"

#include <algorithm>

namespace brennick::cli {

namespace {

// The line breaks are part of the texts, so a reworded paragraph has to be wrapped again by hand;
// no text ends in a break. Doubled backslashes make the help show an escape such as \x1b instead
// of sending the control character. Several passages mirror code elsewhere and must follow it: the
// sample sum is what CloseBatch builds (3 converted + 1 with nothing to convert + 1 failed = 5
// files), and the refusal of names without .mdl is made in WriteFiles. In the sample record, 92 is
// 5 * 16 + 12, hence 0x5c.
constexpr ProgramDef kProgram{
    .name = "brennick-cli",
    .usage = "[--json] COMMAND [OPTIONS] [--] PATH...",
    .description =
        "Count and remove the rocket, bomb and drop-tank references of aircraft\n"
        "model files (.mdl) of Combat Flight Simulator.",
    .paths =
        "A PATH is a model file, or a folder that stands for every .mdl file below it\n"
        "(at any depth, in any case of the extension), in sorted order; links to\n"
        "folders are not followed. A PATH that yields no model file is an error.\n"
        "convert and undo refuse a file whose name does not end in .mdl (in any case)\n"
        "unless --any-name is given; check reads any file.\n"
        "Put -- before names that start with '-': brennick-cli COMMAND -- -old.mdl",
    .output =
        "check prints one line per file with its three counts, and with --records one\n"
        "indented line per record (\"offset 92 (0x5c): rocket\"); convert prints the\n"
        "counts before and after; undo the number of records it gave back. Failures\n"
        "go to standard error as \"brennick-cli: PATH: reason\"; so do notes, which\n"
        "leave the exit status as it is: a convert that was interrupted, named by\n"
        "check and finished by convert. A batch of more than five files shows a\n"
        "progress line on standard error when it is a terminal. A batch of two or more\n"
        "files ends with one line on standard error that sums it up: how many files\n"
        "were checked, converted or restored, how many had nothing to do and how many\n"
        "failed (\"brennick-cli: 5 files: 3 converted, 1 with nothing to convert,\n"
        "1 failed\"). With --quiet only failures and that line are printed; JSON rows\n"
        "stay as they are. A reader that quits early (brennick-cli check DIR | head)\n"
        "ends check quietly; convert and undo go on to the end of the batch without\n"
        "standard output, say on standard error how many rows are missing, and exit 1.\n"
        "Control characters in names are shown escaped (\\n, \\t, \\x1b, \\u009b, ...).",
    .journal =
        "convert keeps a journal of each file it changes: the offset and original bytes\n"
        "of every record it overwrites, with the file's size and key (a hash of the file\n"
        "as converted) and, for the list, the path and time it was converted. Journals\n"
        "live in the user's state folder ($XDG_STATE_HOME/brennick, by default\n"
        "~/.local/state/brennick; %LOCALAPPDATA%\\Halvane\\Brennick on Windows), about\n"
        "40 bytes per record, never beside the model; the window keeps and reads the\n"
        "same. A journal is found by what the file holds, not by its name: a file\n"
        "renamed, moved, copied or on a drive mounted again is still served. It is\n"
        "sealed before the file's first byte changes and never written again, so a\n"
        "convert cut short, even by kill -9 or a power cut, is finished by the next\n"
        "convert, and check names a file left partly converted. A journal stays after\n"
        "undo; only \"brennick-cli journals --remove\" removes one.",
    .jsonNames =
        "In JSON, \"file\" is the name as a string. A name that is not valid UTF-8 shows\n"
        "there with U+FFFD for the bytes that are not, and the row also carries\n"
        "\"file_base64\": the name's exact bytes in base64 (on Windows, its WTF-8\n"
        "bytes). \"error\" is null on success, else the reason.",
    .exitOk =
        "every file was read (check), ends with no references left (convert),\n"
        "or has its bytes back (undo)",
    .exitFailed =
        "a file failed, a PATH held no model file, or standard output could not\n"
        "be written; the reason is on standard error",
    .exitUsage = "usage error",
    .examples =
        "brennick-cli check ~/cfs1/aircraft\n"
        "brennick-cli check --records plane.mdl\n"
        "brennick-cli convert --dry-run ~/cfs1/aircraft\n"
        "brennick-cli convert --backup ~/cfs1/aircraft\n"
        "brennick-cli check --quiet ~/cfs1/aircraft\n"
        "brennick-cli undo plane.mdl\n"
        "brennick-cli journals",
    .closing = "Each command has its own help: brennick-cli COMMAND --help",
};

// One row per subcommand; run is the function that does its work. Designated initializers must
// keep the order in which CommandDef declares its members, and a member left out takes its
// default: check, convert and undo leave operands out, while journals and version set it. The exit
// texts promise what the run functions decide: CheckFiles fails only when a file failed, not when
// references were found, and undo fails for a named file with nothing to undo but not for one
// found in a folder. A change to those rules in batch.cpp needs a change here.
constexpr CommandDef kCommands[] = {
    {
        .name = "check",
        .summary = "count the rocket, bomb and drop-tank references of\n"
                   "each model file",
        .description = "Count the rocket, bomb and drop-tank references of each model file.",
        .jsonSummary =
            "{\"file\", \"rocket\", \"bomb\", \"droptank\", \"error\"}, and with --records\n"
            "also \"records\": [{\"offset\": 92, \"kind\": \"rocket\"}, ...] with the kinds\n"
            "\"rocket\", \"bomb\" and \"droptank\".",
        .jsonOutput =
            "{\"file\", \"rocket\", \"bomb\", \"droptank\", \"error\"}, and \"records\" with\n"
            "--records.",
        .exitOk = "every file was read",
        .exitFailed = "a file could not be read, a PATH held no model file, or standard output\n"
                      "could not be written; the reason is on standard error",
        .run = CheckFiles,
    },
    {
        .name = "convert",
        .summary = "overwrite each of those references with filler, in\n"
                   "place: the file keeps its length and every other\n"
                   "byte",
        .description =
            "Overwrite the rocket, bomb and drop-tank references of each model file with\n"
            "filler, in place. Each reference record becomes filler words of the same\n"
            "length; every other byte stays as it was. The bytes it overwrites are kept in\n"
            "a journal, so that undo can give them back; use --backup to keep a whole copy\n"
            "as well, and --dry-run to see first what would change. A file that a convert\n"
            "or an undo left partly converted is finished under the journal that serves it.",
        .jsonSummary =
            "{\"file\", \"before\", \"after\", \"passes\", \"finished_interrupted\",\n"
            "\"error\"}, where \"before\" and \"after\" are {\"rocket\", \"bomb\", \"droptank\"},\n"
            "and \"finished_interrupted\" is null, or the number of records of an\n"
            "interrupted convert that was finished first.",
        .jsonOutput =
            "{\"file\", \"before\", \"after\", \"passes\", \"finished_interrupted\",\n"
            "\"error\"}, where \"before\" and \"after\" are {\"rocket\", \"bomb\", \"droptank\"},\n"
            "and \"finished_interrupted\" is null, or the number of records of an\n"
            "interrupted convert that was finished first (or would be, on a dry run).",
        .exitOk = "every file ends with no references left (or would, on a dry run)",
        .exitFailed = "a file could not be read or written, references are left, a file's\n"
                      "name does not end in .mdl, a PATH held no model file, or standard\n"
                      "output could not be written; the reason is on standard error",
        .run = ConvertFiles,
    },
    {
        .name = "undo",
        .summary = "give each model file back the bytes it had before\n"
                   "its last convert",
        .description =
            "Give each model file back the bytes it had before its last convert, whether\n"
            "it ran here or in the window, from the journal that serves it: the one whose\n"
            "size, key and records fit what the file holds, under any name. Only the\n"
            "records are written: an edit made since elsewhere in the file stays, as long\n"
            "as the file keeps its size. A file whose records no longer hold what a\n"
            "convert left there is refused and left as it is. When journals that do not\n"
            "agree could serve the file, the one converted from this very file is taken;\n"
            "if none or several are, undo lists them and changes nothing, and --journal\n"
            "names the one to take. A file found in a folder with nothing to undo is no\n"
            "failure; a file named with nothing to undo is. The journal stays.",
        .jsonSummary =
            "{\"file\", \"restored\", \"error\"}, where \"restored\" counts the records\n"
            "given back their bytes (or that would be, on a dry run).",
        .jsonOutput = "{\"file\", \"restored\", \"error\"}, where \"restored\" counts the records\n"
                      "given back their bytes (or that would be, on a dry run).",
        .exitOk = "every file has its bytes back (or would, on a dry run)",
        .exitFailed = "a file has nothing to undo, was changed since it was converted, could\n"
                      "not be read or written, or has a name that does not end in .mdl, a PATH\n"
                      "held no model file, or standard output could not be written; the reason\n"
                      "is on standard error",
        .run = UndoFiles,
    },
    {
        .name = "journals",
        .operands = Operands::JournalIds,
        .summary = "list the journals that convert keeps, or remove the\n"
                   "ones named",
        .description =
            "List the journals that convert keeps (with no ID, all of them): each one's id,\n"
            "when and from which path its model was converted, how many records it holds\n"
            "and its size on disk. With --remove, remove the journals whose ids are given\n"
            "(or that the given starts of ids name, at least six digits). A removed journal\n"
            "can no longer undo its convert; one that a partly converted file still needs\n"
            "to be finished or undone is only removed with --force.",
        .jsonSummary =
            "{\"id\", \"model\", \"converted\", \"records\", \"model_size\", \"bytes\",\n"
            "\"state\", \"error\"} per journal, \"state\" being \"sound\", \"damaged\",\n"
            "\"1.0.0\" or \"unreadable\"; with --remove {\"id\", \"removed\", \"error\"}.",
        .jsonOutput =
            "{\"id\", \"model\", \"converted\", \"records\", \"model_size\", \"bytes\",\n"
            "\"state\", \"error\"} per journal, \"converted\" in seconds since 1970 (UTC)\n"
            "or null, \"state\" being \"sound\", \"damaged\", \"1.0.0\" or \"unreadable\";\n"
            "with --remove {\"id\", \"removed\", \"error\"} per ID.",
        .exitOk = "the journals were listed, or every one named was removed",
        .exitFailed = "there is no state folder, an ID names no journal (or more than one),\n"
                      "a journal is still needed (see --force) or could not be removed, or\n"
                      "standard output could not be written",
        .run = ListOrRemoveJournals,
    },
    {
        .name = "version",
        .operands = Operands::Files,
        .summary = "print the version texts the About window shows",
        .description = "Print the version texts the About window shows: with no FILE, this\n"
                       "program's version line (from its version record, else the project's own\n"
                       "version) and the versions of the maker's four libraries; otherwise the\n"
                       "version of each FILE, or \"Not Found\". A FILE without a folder is looked\n"
                       "for in this program's folder, the current folder and PATH, ignoring case.",
        .jsonSummary = "{\"version\", \"libraries\"}, or {\"file\", \"version\"} per FILE.",
        .exitOk = "every named FILE has a version",
        .exitFailed = "a named FILE is missing or has no version record (said on standard\n"
                      "error), or standard output could not be written",
        .run = PrintVersions,
    },
};

// One row per option. flag and text are pointers to members of Settings, so the table holds no
// values itself: they are applied to whichever Settings object is being filled. The rows for help
// and version have a role and no member to set; journal takes a value, shown as ID. commands lists
// command names with one blank between them, spelled exactly as in kCommands: a misspelt name
// gives no error, the option just does not belong to that command. Limits on combinations are not
// kept here; that --journal goes with one operand is checked in UndoFiles.
constexpr OptionDef kOptions[] = {
    {
        .longName = "json",
        .flag = &Settings::json,
        .program = true,
        .commands = kEveryCommand,
        .summary = "print one JSON object per file and line",
    },
    {
        .shortName = 'h',
        .longName = "help",
        .role = OptionRole::Help,
        .program = true,
        .commands = kEveryCommand,
        .summary = "print this help and exit",
    },
    {
        .longName = "version",
        .role = OptionRole::Version,
        .program = true,
        .summary = "print the program's version and exit",
    },
    {
        .longName = "records",
        .flag = &Settings::records,
        .commands = "check",
        .summary = "list every record the counts include, in file order:\n"
                   "its offset from the start of the file and its kind",
        .detail = "list every record the counts include, in file order:\n"
                  "its offset from the start of the file (decimal and\n"
                  "hex) and its kind; in JSON \"records\": [{\"offset\",\n"
                  "\"kind\"}, ...] with the kinds \"rocket\", \"bomb\" and\n"
                  "\"droptank\"",
    },
    {
        .shortName = 'n',
        .longName = "dry-run",
        .flag = &Settings::dryRun,
        .commands = "convert undo",
        .summary = "report what would change, and what the real run would\n"
                   "refuse, without writing anything",
        .detail = "report what would change, and what the real run would\n"
                  "refuse (a file that cannot be written; for convert, a\n"
                  "backup that already exists), without writing anything",
    },
    {
        .shortName = 'b',
        .longName = "backup",
        .flag = &Settings::backup,
        .commands = "convert",
        .summary = "keep a copy FILE.bak of each file before its first\n"
                   "change; a file whose backup already exists is left\n"
                   "alone",
        .detail = "keep a copy FILE.bak of each file before its first\n"
                  "change; a file whose backup already exists is left\n"
                  "alone (move the old backup away to go on); a file\n"
                  "with nothing to convert gets no backup. The copy is\n"
                  "written as FILE.bak.partial first; one that a killed\n"
                  "run left goes with the next convert or undo of FILE",
    },
    {
        .longName = "any-name",
        .flag = &Settings::anyName,
        .commands = "convert undo",
        .summary = "take a FILE whose name does not end in .mdl as a model\n"
                   "all the same",
        .detail = "take a FILE whose name does not end in .mdl as a model\n"
                  "all the same; without it such a file is refused and\n"
                  "left as it is (files found in a folder are .mdl files\n"
                  "anyway)",
        .anyFile = true,
    },
    {
        .longName = "journal",
        .role = OptionRole::Value,
        .text = &Settings::journal,
        .valueName = "ID",
        .commands = "undo",
        .summary = "undo with the journal of this id, when more than one\n"
                   "could serve the file (undo lists them)",
        .detail = "undo with the journal of this id (or the start of it,\n"
                  "six digits at least), when more than one journal could\n"
                  "serve the file and they do not agree: undo then lists\n"
                  "them and changes nothing (see also brennick-cli\n"
                  "journals); with one file only",
    },
    {
        .longName = "remove",
        .flag = &Settings::remove,
        .commands = "journals",
        .summary = "remove the journals named by their ids",
    },
    {
        .longName = "force",
        .flag = &Settings::force,
        .commands = "journals",
        .summary = "with --remove, remove a journal even when a partly\n"
                   "converted file still needs it",
    },
    {
        .shortName = 'q',
        .longName = "quiet",
        .flag = &Settings::quiet,
        .commands = "check convert undo",
        .summary = "print only failures and, after two or more files, the\n"
                   "closing sum",
        .detail = "print only failures and, after two or more files, the\n"
                  "line that sums the batch up: no row for a file that\n"
                  "went well, no note, no progress line (JSON rows stay)",
    },
};

}  // namespace

// The reference is to a constant with static lifetime, so callers may keep it and the texts in it
// for the whole run.
const ProgramDef& Program() { return kProgram; }

// The span takes its length from the array, so a new row in kCommands is seen by callers without a
// count to update. They meet the commands in table order.
std::span<const CommandDef> Commands() { return kCommands; }

// Gives the rows unfiltered, those of other commands included; a caller that wants only what fits
// one command has to ask Takes or BelongsTo about each row.
std::span<const OptionDef> Options() { return kOptions; }

// Finds a command by its exact name: case counts and abbreviations are not accepted, so "undo"
// gives its row, while "Undo", "und" and an empty name give nullptr. The search stops at the first
// match, so a second row with the same name would never be reached.
const CommandDef* FindCommand(std::string_view name) {
    const auto found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [name](const CommandDef& c) { return c.name == name; });
    // Past-the-end is turned into nullptr so that callers need not know the array. Otherwise the
    // pointer leads into the static table: it stays valid and is not to be freed.
    return found == std::end(kCommands) ? nullptr : found;
}

// Says whether the option's own list names the command, leaving its program mark out of account;
// Takes adds that. The list is compared word by word, not searched as text, so a name that is
// merely part of a longer one does not match. For "check convert undo" and the command undo, the
// loop drops "check", then "convert", and matches "undo"; for journals it uses up all three words
// and the answer is false.
bool BelongsTo(const OptionDef& option, const CommandDef& command) {
    // Settled before any splitting, so a command added to kCommands gets --json and --help without
    // an edit to their rows.
    if (option.commands == kEveryCommand) return true;
    std::string_view rest = option.commands;
    // An empty rest means that no words are left. This also covers a list that is empty from the
    // start and one that ends in a blank.
    while (!rest.empty()) {
        // Only a blank separates names; a comma or a tab would become part of the word and keep it
        // from matching.
        const std::size_t blank = rest.find(' ');
        // For the last word blank is npos, and substr(0, npos) takes all that remains, so the last
        // name needs no case of its own.
        if (rest.substr(0, blank) == command.name) return true;
        // The test for npos is what ends the loop: npos + 1 wraps round to 0, and substr(0) would
        // give the same last word again for ever.
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    }
    return false;
}

// Decides whether an option is accepted at a place on the command line; a null command stands for
// no command. Options marked program are accepted with or without one, so --version passes beside
// check although its row lists no commands. --records is refused for a null command and for
// convert, and accepted for check.
bool Takes(const OptionDef& option, const CommandDef* command) {
    // The null test has to stay in front of BelongsTo, which needs a real command to refer to.
    return option.program || (command != nullptr && BelongsTo(option, *command));
}

// The word for a single operand of a command; OperandsUsage gives the form for all of them, and
// the two must keep to the same words.
std::string_view OperandName(Operands operands) {
    // There is no default label, so compilers that check switches over enums can point out a new
    // enumerator that is not handled here.
    switch (operands) {
        case Operands::ModelPaths:
            return "PATH";
        case Operands::Files:
            return "FILE";
        case Operands::JournalIds:
            // Leaves the switch for the return below it, which gives every path out of the
            // function a value.
            break;
    }
    return "ID";
}

// The operands as a usage line shows them. Brackets mark those that may be left out: journals
// without an ID lists all journals, and version without a FILE prints this program's own versions.
// Model paths have no brackets because at least one is expected.
std::string_view OperandsUsage(Operands operands) {
    switch (operands) {
        case Operands::ModelPaths:
            return "PATH...";
        case Operands::Files:
            return "[FILE...]";
        case Operands::JournalIds:
            break;
    }
    return "[ID...]";
}

}  // namespace brennick::cli

/*
 * Builds the complete help texts as fixed strings, one function for the program and one for each
 * of its three commands. Passages that several texts need are kept once at the top and joined in
 * between literals, so a change there reaches every text that uses it. Option and exit lists are
 * written out by hand in the program's help and again in a command's help, so a changed option has
 * to be edited in both. The functions share no state and can be called in any order.
 */
#include "cli/help_text.h"

namespace brennick::cli {

namespace {

// The command's name goes only into the closing example, so "check" ends the paragraph with
// "brennick-cli check -- -old.mdl". The result ends with one newline, and callers add another for
// the blank line before the next heading. The parameter is a std::string because two literals or
// character pointers could not be joined with + around it.
std::string Paths(const std::string& command) {
    return "A PATH is a model file, or a folder that stands for every .mdl file below it\n"
           "(at any depth, in any case of the extension), in sorted order; links to\n"
           "folders are not followed. A PATH that yields no model file is an error.\n"
           "Put -- before names that start with '-': brennick-cli " +
           command + " -- -old.mdl\n";
}

// The doubled backslashes make the help show the escapes as readable text; a single one would put
// a real line break or escape character into the output. Only the program's help includes this
// line.
constexpr const char* kNames =
    "Control characters in names are shown escaped (\\n, \\t, \\x1b, \\u009b, ...).\n";

// Shared by the help of the program, check and convert, directly after their JSON shapes, since it
// explains the "file" and "error" fields that appear there. The version help does without it.
constexpr const char* kJsonName =
    "In JSON, \"file\" is the name as a string. A name that is not valid UTF-8 shows\n"
    "there with U+FFFD for the bytes that are not, and the row also carries\n"
    "\"file_base64\": the name's exact bytes in base64 (on Windows, its WTF-8\n"
    "bytes). \"error\" is null on success, else the reason.\n";

// The last entries of a command's option list, but the middle of the program's, where --version
// follows. Each description starts after 23 characters ("  --json" is 8, then 15 spaces), and
// entries written around this block must keep that column.
constexpr const char* kCommonOptions =
    "  --json               print one JSON object per file and line\n"
    "  -h, --help           print this help and exit\n";

}  // namespace

// Has to stand alone, so it repeats the options of check and convert in shorter words and gives
// the JSON shapes of all three commands; the shape for version is found only here. The paragraph
// on paths uses "check" as its sample command. The sample record is consistent: 92 is 5 * 16 + 12,
// hence 0x5c.
std::string ProgramHelp() {
    // Neighbouring literals merge at compile time, but joining them to a constant or a function's
    // result needs +. Starting from a std::string makes each + in the chain a string operation, as
    // two character pointers cannot be added.
    return std::string(
               "Usage: brennick-cli [--json] COMMAND [OPTIONS] [--] PATH...\n"
               "Count and remove the rocket, bomb and drop-tank references of aircraft\n"
               "model files (.mdl) of Combat Flight Simulator.\n"
               "\n"
               "Commands:\n"
               "  check PATH...        count the rocket, bomb and drop-tank references of\n"
               "                       each model file\n"
               "  convert PATH...      overwrite each of those references with filler, in\n"
               "                       place: the file keeps its length and every other\n"
               "                       byte; there is no undo\n"
               "  version [FILE...]    print the version texts the About window shows\n"
               "\n") +
           Paths("check") +
           "\n"
           "Options:\n" +
           kCommonOptions +
           "  --version            print the program's version and exit\n"
           "\n"
           "Options for check:\n"
           "  --records            list every record the counts include, in file order:\n"
           "                       its offset from the start of the file and its kind\n"
           "\n"
           "Options for convert:\n"
           "  -n, --dry-run        report what would change, and what the real run would\n"
           "                       refuse, without writing anything\n"
           "  -b, --backup         keep a copy FILE.bak of each file before its first\n"
           "                       change; a file whose backup already exists is left\n"
           "                       alone\n"
           "\n"
           "Output:\n"
           "check prints one line per file with its three counts, and with --records one\n"
           "indented line per record (\"offset 92 (0x5c): rocket\"); convert prints the\n"
           "counts before and after. Failures go to standard error as\n"
           "\"brennick-cli: PATH: reason\". A batch of more than five files shows a\n"
           "progress line on standard error when it is a terminal.\n" +
           kNames +
           "\n"
           "JSON output:\n"
           "check: {\"file\", \"rocket\", \"bomb\", \"droptank\", \"error\"}, and with --records\n"
           "also \"records\": [{\"offset\": 92, \"kind\": \"rocket\"}, ...] with the kinds\n"
           "\"rocket\", \"bomb\" and \"droptank\".\n"
           "convert: {\"file\", \"before\", \"after\", \"passes\", \"error\"}, where \"before\" "
           "and\n"
           "\"after\" are {\"rocket\", \"bomb\", \"droptank\"}.\n"
           "version: {\"version\", \"libraries\"}, or {\"file\", \"version\"} per FILE.\n" +
           kJsonName +
           "\n"
           "Exit status:\n"
           "  0  every file was read (check), or ends with no references left (convert)\n"
           "  1  a file failed, a PATH held no model file, or standard output could not\n"
           "     be written; the reason is on standard error\n"
           "  2  usage error\n"
           "\n"
           "Examples:\n"
           "  brennick-cli check ~/cfs1/aircraft\n"
           "  brennick-cli check --records plane.mdl\n"
           "  brennick-cli convert --dry-run ~/cfs1/aircraft\n"
           "  brennick-cli convert --backup ~/cfs1/aircraft\n"
           "\n"
           "Each command has its own help: brennick-cli COMMAND --help\n";
}

// Goes further than the program's help on --records: it names both number forms of the offset and
// puts the JSON form beside the option. Exit status 0 speaks of reading alone, so a file that
// still has references does not count as a failure here.
std::string CheckHelp() {
    return std::string(
               "Usage: brennick-cli check [OPTIONS] [--] PATH...\n"
               "Count the rocket, bomb and drop-tank references of each model file.\n"
               "\n") +
           Paths("check") +
           "\n"
           "Options:\n"
           "  --records            list every record the counts include, in file order:\n"
           "                       its offset from the start of the file (decimal and\n"
           "                       hex) and its kind; in JSON \"records\": [{\"offset\",\n"
           "                       \"kind\"}, ...] with the kinds \"rocket\", \"bomb\" and\n"
           "                       \"droptank\"\n" +
           kCommonOptions +
           "\n"
           "JSON output:\n"
           "{\"file\", \"rocket\", \"bomb\", \"droptank\", \"error\"}, and \"records\" with\n"
           "--records.\n" +
           kJsonName +
           "\n"
           "Exit status:\n"
           "  0  every file was read\n"
           "  1  a file could not be read, a PATH held no model file, or standard output\n"
           "     could not be written; the reason is on standard error\n"
           "  2  usage error\n";
}

// Adds to the program's help what decides whether a run succeeds: which refusals a dry run
// foresees, how to go on when a backup exists, and that a file with nothing to convert gets none.
// Exit status 1 covers references that are left as well as files that failed, unlike in check.
std::string ConvertHelp() {
    return std::string(
               "Usage: brennick-cli convert [OPTIONS] [--] PATH...\n"
               "Overwrite the rocket, bomb and drop-tank references of each model file with\n"
               "filler, in place. Each reference record becomes filler words of the same\n"
               "length; every other byte stays as it was. There is no undo: use --backup to\n"
               "keep a copy, and --dry-run to see first what would change.\n"
               "\n") +
           Paths("convert") +
           "\n"
           "Options:\n"
           "  -n, --dry-run        report what would change, and what the real run would\n"
           "                       refuse (a file that cannot be written, a backup that\n"
           "                       already exists), without writing anything\n"
           "  -b, --backup         keep a copy FILE.bak of each file before its first\n"
           "                       change; a file whose backup already exists is left\n"
           "                       alone (move the old backup away to go on); a file\n"
           "                       with nothing to convert gets no backup\n" +
           kCommonOptions +
           "\n"
           "JSON output:\n"
           "{\"file\", \"before\", \"after\", \"passes\", \"error\"}, where \"before\" and "
           "\"after\"\n"
           "are {\"rocket\", \"bomb\", \"droptank\"}.\n" +
           kJsonName +
           "\n"
           "Exit status:\n"
           "  0  every file ends with no references left (or would, on a dry run)\n"
           "  1  a file could not be read or written, references are left, a PATH held\n"
           "     no model file, or standard output could not be written; the reason is\n"
           "     on standard error\n"
           "  2  usage error\n";
}

// Leaves out the paragraph on paths, because its operands are optional files looked up by name,
// not folders of models. --json is still offered through the common options. "Not Found" is
// printed as a result, yet a missing file also gives exit status 1.
std::string VersionHelp() {
    return std::string(
               "Usage: brennick-cli version [OPTIONS] [--] [FILE...]\n"
               "Print the version texts the About window shows: with no FILE, this\n"
               "program's version line (from its version record, else the project's own\n"
               "version) and the versions of the maker's four libraries; otherwise the\n"
               "version of each FILE, or \"Not Found\". A FILE without a folder is looked\n"
               "for in this program's folder, the current folder and PATH, ignoring case.\n"
               "\n"
               "Options:\n") +
           kCommonOptions +
           "\n"
           "Exit status:\n"
           "  0  every named FILE has a version\n"
           "  1  a named FILE is missing or has no version record (said on standard\n"
           "     error), or standard output could not be written\n"
           "  2  usage error\n";
}

}  // namespace brennick::cli

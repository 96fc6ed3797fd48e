// The command line of brennick-cli, defined once. Every command and option is
// one entry below, with its names, where its value goes, the commands that
// take it and the texts it shows; the parser and the help texts of this
// library, and the manual page and the bash completion made at build time
// (packaging/clidocs.cpp), all come from these entries. A new command is one
// entry in Commands() plus its run function; a new flag is one entry in
// Options() plus its field in Settings.
//
// Texts keep their line breaks: they are wrapped by hand to read well in an
// 80-column terminal, and a manual page fills them anew.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brennick::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct EngineHooks;  // cli/tool.h

// What the arguments ask for.
struct Settings {
    bool json = false;
    bool records = false;
    bool dryRun = false;
    bool backup = false;
    bool quiet = false;                 // only failures and the closing sum
    bool anyName = false;               // convert and undo take a FILE whatever its name
    std::string journal;                // undo: the id of the journal to undo with
    bool remove = false;                // journals: remove the journals named
    bool force = false;                 // journals: remove one a partly converted file needs
    std::vector<std::string> operands;  // the PATHs or FILEs, in UTF-8
};

// What a command takes after its options.
enum class Operands {
    ModelPaths,  // PATH...: model files, or folders that stand for the model files below them
    Files,       // [FILE...]: any files, or none
    JournalIds,  // [ID...]: journals by their ids, or none
};

struct CommandDef {
    std::string_view name;
    Operands operands = Operands::ModelPaths;
    std::string_view summary;          // its entry in the program's list of commands
    std::string_view description;      // the opening paragraph of its own help
    std::string_view jsonSummary;      // its rows in the program's "JSON output:"
    std::string_view jsonOutput = {};  // its rows in its own help; empty: no such section
    std::string_view exitOk;           // what exit status 0 and 1 mean for it (2 is
    std::string_view exitFailed;       // always a usage error)
    int (*run)(const Settings& settings, const EngineHooks& hooks) = nullptr;
};

enum class OptionRole {
    Flag,     // sets its field of Settings
    Help,     // prints the help of the program or of the command it follows
    Version,  // prints the program's version
    Value,    // sets its text of Settings to the argument that follows it (or after '=')
};

struct OptionDef {
    char shortName = '\0';      // '\0' for none
    std::string_view longName;  // without its dashes
    OptionRole role = OptionRole::Flag;
    bool Settings::*flag = nullptr;  // where a Flag is kept
    std::string Settings::*text = nullptr;  // where a Value is kept
    std::string_view valueName = {};        // what a Value is called in help ("ID")
    bool program = false;            // taken before the command (and after it as well)
    std::string_view commands = {};  // the commands that take it, by name, one blank
                                     // between two; kEveryCommand for all of them
    std::string_view summary;        // in the program's help and the manual page's option list
    std::string_view detail = {};    // in a command's own help; empty: the summary
    bool anyFile = false;  // the command then takes files of any name (for the completion)
};

inline constexpr std::string_view kEveryCommand = "*";

// What the program's own help says beyond its commands and options.
struct ProgramDef {
    std::string_view name;
    std::string_view usage;        // the synopsis after the name
    std::string_view description;  // its first sentence names the program in the manual page
    // How PATH operands are read; "COMMAND" in the last line is replaced by a
    // command that takes them.
    std::string_view paths;
    std::string_view output;
    std::string_view journal;    // what convert keeps so that it can be finished and undone
    std::string_view jsonNames;  // closes every "JSON output:"
    std::string_view exitOk;
    std::string_view exitFailed;
    std::string_view exitUsage;
    std::string_view examples;  // one command line a line
    std::string_view closing;
};

const ProgramDef& Program();
std::span<const CommandDef> Commands();
std::span<const OptionDef> Options();

// The command of that name, or null.
const CommandDef* FindCommand(std::string_view name);

// Whether the option is the command's own or one that every command shares:
// the options its help lists.
bool BelongsTo(const OptionDef& option, const CommandDef& command);

// Whether the option is taken after the command's name (with command null,
// before any command): the command's options and the program's, which the
// parser passes back up to the program.
bool Takes(const OptionDef& option, const CommandDef* command);

// The operand's name ("PATH", "FILE").
std::string_view OperandName(Operands operands);
// How the usage line writes the operands ("PATH...", "[FILE...]").
std::string_view OperandsUsage(Operands operands);

// What the arguments call for.
struct Invocation {
    const CommandDef* command = nullptr;  // null: nothing to run; exit with status
    Settings settings;
    int status = kExitOk;
};

// Reads the arguments (argv without the program's name, in UTF-8) and says
// what to run (arguments.cpp). Help, the version line and usage errors are
// printed here; a failed write of help to standard output throws
// StandardOutputError (cli/output.h).
Invocation ReadArguments(const std::vector<std::string>& args, const std::string& versionLine);

// The help texts, as --help prints them (help.cpp).
std::string ProgramHelp();
std::string CommandHelp(const CommandDef& command);

// The run functions of the commands: check, convert and undo over the model
// files the PATHs name (batch.cpp), and the version texts (version.cpp).
int CheckFiles(const Settings& settings, const EngineHooks& hooks);
int ConvertFiles(const Settings& settings, const EngineHooks& hooks);
int UndoFiles(const Settings& settings, const EngineHooks& hooks);
int ListOrRemoveJournals(const Settings& settings, const EngineHooks& hooks);  // journals.cpp
int PrintVersions(const Settings& settings, const EngineHooks& hooks);

}  // namespace brennick::cli

// brennick-cli end to end, as people and scripts meet it: the built program
// run on files in a scratch folder. What needs POSIX itself (standard output
// that fails, signals) is in cli_output_test.cpp and interrupt_test.cpp.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/pathtext.h"
#include "model/scan.h"
#include "support/cli.h"
#include "support/host.h"
#include "support/model_bytes.h"
#include "support/state_folder.h"
#include "support/test_files.h"
#include "support/unwritable.h"

namespace brennick {
namespace {

using nlohmann::json;
using test::Bytes;
using test::Cli;
using test::JsonLines;
using test::Model;
using test::ProgramResult;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;
using ::testing::Eq;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Matcher;
using ::testing::Not;

namespace fs = std::filesystem;

// A path as the tool prints it: UTF-8, whatever the system's own encoding.
std::string S(const fs::path& path) { return base::Utf8Of(path); }
// For comparing paths the tool found itself: Windows separators in both.
std::string Preferred(const std::string& utf8) {
    return S(base::PathFromUtf8(utf8).make_preferred());
}

std::vector<std::string> Keys(const json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    std::sort(keys.begin(), keys.end());
    return keys;
}

json Counts(int rocket, int bomb, int dropTank) {
    return json{{"rocket", rocket}, {"bomb", bomb}, {"droptank", dropTank}};
}

std::string Shown(const std::vector<std::string>& args) {
    std::string shown;
    for (const auto& a : args) shown += "'" + a + "' ";
    return shown;
}

// Runs the tool from a folder of the test's choosing.
class ScopedCurrentPath {
  public:
    explicit ScopedCurrentPath(const fs::path& path) : old_(fs::current_path()) {
        fs::current_path(path);
    }
    ~ScopedCurrentPath() { fs::current_path(old_); }
    ScopedCurrentPath(const ScopedCurrentPath&) = delete;
    ScopedCurrentPath& operator=(const ScopedCurrentPath&) = delete;

  private:
    fs::path old_;
};

// How a run ends: its exit status and what it says, for usage errors (each
// naming the command or option at fault and the right --help) and for files
// that cannot be used.
TEST(Cli, ExitStatusAndMessages) {
    TempDir dir;
    WriteBytes(dir / "ok.mdl", Model(1, 0, 0));
    const std::string ok = S(dir / "ok.mdl");
    const std::string missing = S(dir / "missing.mdl");
    const std::string empty = S(dir / "empty");
    const std::string other = S(dir / "other");
    fs::create_directories(dir / "empty");
    fs::create_directories(dir / "other" / "deeper");
    WriteBytes(dir / "other" / "notes.txt", {1, 2});
    const std::string okRow = ok + ": 1 rocket, 0 bombs, 0 drop tanks\n";

    const std::string programHelp = "Try 'brennick-cli --help' for more information.\n";
    const std::string checkHelp = "Try 'brennick-cli check --help' for more information.\n";
    const std::string convertHelp = "Try 'brennick-cli convert --help' for more information.\n";
    const std::string versionHelp = "Try 'brennick-cli version --help' for more information.\n";
    const std::string dashHint = " (put -- before a name that starts with '-')\n";
    const std::string noCommand =
        "brennick-cli: no command given (check, convert, undo, journals or version)\n";
    const std::string checkedOneOfTwo =
        "brennick-cli: 2 files checked: 1 with references, 0 with none, 1 failed\n";
    const std::string wouldConvertOneOfTwo =
        "brennick-cli: 2 files: 1 to convert, 0 with nothing to convert, 1 failed (dry run, "
        "nothing written)\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        Matcher<const std::string&> err;
        Matcher<const std::string&> out = IsEmpty();
    };
    std::vector<Case> cases = {
        // Usage errors.
        {{}, 2, Eq(noCommand + programHelp)},
        {{"--json"}, 2, Eq(noCommand + programHelp)},
        {{"--", "check", ok}, 2, Eq(noCommand + programHelp)},
        {{"frobnicate", ok}, 2, Eq("brennick-cli: unknown command 'frobnicate'\n" + programHelp)},
        {{"--nope", "check", ok},
         2,
         Eq("brennick-cli: unknown option '--nope'" + dashHint + programHelp)},
        {{"--dry-run", "convert", ok},
         2,
         Eq("brennick-cli: unknown option '--dry-run'" + dashHint + programHelp)},
        {{"check"}, 2, Eq("brennick-cli: check: no PATH given\n" + checkHelp)},
        {{"check", "--"}, 2, Eq("brennick-cli: check: no PATH given\n" + checkHelp)},
        {{"check", "-x.mdl"},
         2,
         Eq("brennick-cli: check: unknown option '-x.mdl'" + dashHint + checkHelp)},
        {{"check", ok, "--dry-run"},
         2,
         Eq("brennick-cli: check: unknown option '--dry-run'" + dashHint + checkHelp)},
        {{"version", "--records"},
         2,
         Eq("brennick-cli: version: unknown option '--records'" + dashHint + versionHelp)},
        {{"check", ""}, 2, Eq("brennick-cli: check: an empty name is no file\n" + checkHelp)},
        // A misspelt option or command names the closest one taken there.
        {{"convert", "--dryrun", ok},
         2,
         Eq("brennick-cli: convert: unknown option '--dryrun' (did you mean --dry-run?)\n" +
            convertHelp)},
        {{"convert", "-dry-run", ok},
         2,
         Eq("brennick-cli: convert: unknown option '-dry-run' (did you mean --dry-run?)\n" +
            convertHelp)},
        {{"convert", "--backpu", ok},
         2,
         Eq("brennick-cli: convert: unknown option '--backpu' (did you mean --backup?)\n" +
            convertHelp)},
        {{"convert", "--dry", ok},
         2,
         Eq("brennick-cli: convert: unknown option '--dry' (did you mean --dry-run?)\n" +
            convertHelp)},
        {{"convert", "--quite", ok},
         2,
         Eq("brennick-cli: convert: unknown option '--quite' (did you mean --quiet?)\n" +
            convertHelp)},
        {{"convert", "--any", ok},
         2,
         Eq("brennick-cli: convert: unknown option '--any' (did you mean --any-name?)\n" +
            convertHelp)},
        {{"check", "--recrods", ok},
         2,
         Eq("brennick-cli: check: unknown option '--recrods' (did you mean --records?)\n" +
            checkHelp)},
        {{"--jsno", "check", ok},
         2,
         Eq("brennick-cli: unknown option '--jsno' (did you mean --json?)\n" + programHelp)},
        {{"covert", ok},
         2,
         Eq("brennick-cli: unknown command 'covert' (did you mean convert?)\n" + programHelp)},
        {{"un", ok},
         2,
         Eq("brennick-cli: unknown command 'un' (did you mean undo?)\n" + programHelp)},
        // Nothing close, or an option of another command: the hint alone.
        {{"convert", "--xyzzy", ok},
         2,
         Eq("brennick-cli: convert: unknown option '--xyzzy'" + dashHint + convertHelp)},
        {{"check", "--backup", ok},
         2,
         Eq("brennick-cli: check: unknown option '--backup'" + dashHint + checkHelp)},
        {{"convert", "--dry-run=maybe", ok},
         2,
         Eq("brennick-cli: convert: option '--dry-run' takes no value\n" + convertHelp)},
        {{"convert", "--backup=false", ok},
         2,
         Eq("brennick-cli: convert: option '--backup' takes no value\n" + convertHelp)},
        {{"convert", "-nx", ok},
         2,
         Eq("brennick-cli: convert: unknown option '-nx'" + dashHint + convertHelp)},
        {{"check", "-\x1b[2J"},
         2,
         Eq("brennick-cli: check: unknown option '-\\x1b[2J'" + dashHint + checkHelp)},
        // Runs.
        {{"check", ok}, 0, IsEmpty(), Eq(okRow)},
        {{"--json", "check", "--records", ok}, 0, IsEmpty(), Not(IsEmpty())},
        {{"convert", "-nb", ok}, 0, IsEmpty(), HasSubstr(ok + ": rockets 1 -> 0")},
        {{"version", "--json"}, 0, IsEmpty(), Not(IsEmpty())},
        {{"check", ok, missing},
         1,
         Eq("brennick-cli: " + missing + ": cannot open: " + test::NoSuchFile() + "\n" +
            checkedOneOfTwo),
         Eq(okRow)},
        // A PATH that yields no model file is an error; the rest runs.
        {{"check", "--", empty, ok},
         1,
         Eq("brennick-cli: " + empty + ": no .mdl files found\n" + checkedOneOfTwo),
         Eq(okRow)},
        {{"check", other, ok},
         1,
         Eq("brennick-cli: " + other + ": no .mdl files found\n" + checkedOneOfTwo),
         Eq(okRow)},
        {{"convert", "--dry-run", empty, ok},
         1,
         Eq("brennick-cli: " + empty + ": no .mdl files found\n" + wouldConvertOneOfTwo),
         HasSubstr(ok)},
        {{"convert", "-n", other, ok},
         1,
         Eq("brennick-cli: " + other + ": no .mdl files found\n" + wouldConvertOneOfTwo),
         HasSubstr(ok)},
    };
    for (const fs::path& device : test::Devices(dir.path())) {
        cases.push_back({{"check", S(device)}, 1, Not(IsEmpty())});
        cases.push_back({{"convert", S(device)}, 1, Not(IsEmpty())});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(Shown(c.args));
        const ProgramResult r = Cli(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_THAT(r.err, c.err);
        EXPECT_THAT(r.out, c.out);
    }
    EXPECT_EQ(ReadBytes(dir / "ok.mdl"), Model(1, 0, 0)) << "no run above writes";
}

// Stopping the tool at a chosen moment is for the tests' own build of it
// (support/cli.h): the shipped program asks its environment for no such
// request. Its file holds no name of one.
TEST(Cli, TheShippedProgramHasNoTestRequest) {
    const Bytes program = ReadBytes(base::PathFromUtf8(test::CliProgram()));
    const std::string text(program.begin(), program.end());
    ASSERT_GT(text.size(), 0u);
    EXPECT_EQ(text.find("BRENNICK_TEST_"), std::string::npos);
    EXPECT_EQ(text.find("test request"), std::string::npos);
}

TEST(Cli, DoubleDashNamesFilesThatStartWithADash) {
    TempDir dir;
    WriteBytes(dir / "-x.mdl", Model(1, 0, 0));
    ScopedCurrentPath here(dir.path());
    const ProgramResult r = Cli({"check", "--json", "--", "-x.mdl"});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(JsonLines(r.out).size(), 1u);
    EXPECT_EQ(JsonLines(r.out)[0]["rocket"], 1);
}

TEST(Cli, CheckPrintsTheCountsOfEachFile) {
    TempDir dir;
    WriteBytes(dir / "a.mdl", Model(1, 2, 0));
    WriteBytes(dir / "b.mdl", Model(0, 1, 3));
    const ProgramResult r = Cli({"check", S(dir / "a.mdl"), S(dir / "b.mdl")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, S(dir / "a.mdl") + ": 1 rocket, 2 bombs, 0 drop tanks\n" + S(dir / "b.mdl") +
                         ": 0 rockets, 1 bomb, 3 drop tanks\n");
    EXPECT_EQ(r.err, "brennick-cli: 2 files checked: 2 with references, 0 with none, 0 failed\n");
}

TEST(Cli, CheckJsonLines) {
    TempDir dir;
    WriteBytes(dir / "a.mdl", Model(1, 2, 0));
    const ProgramResult r = Cli({"check", "--json", S(dir / "a.mdl"), S(dir / "missing.mdl")});
    EXPECT_EQ(r.status, 1);
    const auto lines = JsonLines(r.out);
    ASSERT_EQ(lines.size(), 2u);
    const std::vector<std::string> keys = {"bomb", "droptank", "error", "file", "rocket"};
    EXPECT_EQ(Keys(lines[0]), keys);
    EXPECT_EQ(lines[0]["file"], S(dir / "a.mdl"));
    EXPECT_EQ(lines[0]["rocket"], 1);
    EXPECT_EQ(lines[0]["bomb"], 2);
    EXPECT_EQ(lines[0]["droptank"], 0);
    EXPECT_TRUE(lines[0]["error"].is_null());
    EXPECT_EQ(Keys(lines[1]), keys);
    EXPECT_TRUE(lines[1]["error"].is_string());
    EXPECT_NE(r.err.find(S(dir / "missing.mdl")), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(test::NoSuchFile()), std::string::npos) << r.err;
}

TEST(Cli, ConvertShowsBeforeAndAfterAndRewritesTheFile) {
    TempDir dir;
    const auto path = dir / "a.mdl";
    WriteBytes(path, Model(1, 1, 1));
    const ProgramResult r = Cli({"convert", S(path)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, S(path) + ": rockets 1 -> 0, bombs 1 -> 0, drop tanks 1 -> 0\n");
    EXPECT_EQ(CountReferences(path), ReferenceCounts{});
    EXPECT_EQ(ReadBytes(path).size(), Model(1, 1, 1).size());
    EXPECT_FALSE(fs::exists(dir / "a.mdl.bak"));
}

TEST(Cli, ConvertJsonLines) {
    TempDir dir;
    const auto path = dir / "a.mdl";
    WriteBytes(path, Model(2, 0, 1));
    const ProgramResult r = Cli({"--json", "convert", S(path)});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto lines = JsonLines(r.out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], (json{{"file", S(path)},
                              {"before", Counts(2, 0, 1)},
                              {"after", Counts(0, 0, 0)},
                              {"passes", 3},
                              {"finished_interrupted", nullptr},
                              {"error", nullptr}}));
}

TEST(Cli, DryRunWritesNothing) {
    TempDir dir;
    const auto path = dir / "a.mdl";
    const Bytes before = Model(1, 0, 2);
    WriteBytes(path, before);
    const ProgramResult r = Cli({"convert", "--dry-run", "--backup", "--json", S(path)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(fs::directory_iterator(dir.path())->path(), path) << "and no backup";
    const auto lines = JsonLines(r.out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["before"], Counts(1, 0, 2));
    EXPECT_EQ(lines[0]["after"], Counts(0, 0, 0));
    EXPECT_EQ(lines[0]["passes"], 3);
    const ProgramResult text = Cli({"convert", "-n", S(path)});
    EXPECT_NE(text.out.find("dry run, nothing written"), std::string::npos) << text.out;
    EXPECT_EQ(ReadBytes(path), before);
}

TEST(Cli, BackupKeepsACopyBeforeTheFirstWrite) {
    TempDir dir;
    const auto path = dir / "a.mdl";
    const Bytes before = Model(1, 1, 0);
    WriteBytes(path, before);
    fs::permissions(path, fs::perms(0640));
    const ProgramResult r = Cli({"convert", "--backup", S(path)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(dir / "a.mdl.bak"), before);
    EXPECT_EQ(fs::status(dir / "a.mdl.bak").permissions(), fs::status(path).permissions());
    EXPECT_EQ(CountReferences(path), ReferenceCounts{});
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.push_back(S(entry.path().filename()));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.mdl", "a.mdl.bak"})) << "no temporary left";
}

// Windows: a model that another program holds open for writing is left as
// it is, whether that program lets others write or not, and the batch goes
// on with its other files.
TEST(Cli, AModelAnotherProgramHoldsOpenForWritingIsLeftAlone) {
    TempDir dir;
    const auto held = dir / "held.mdl";
    const auto free = dir / "free.mdl";
    const Bytes model = Model(1, 1, 0);
    WriteBytes(held, model);
    WriteBytes(free, model);
    const test::HeldForWriting other(held);
    if (!other.ok()) GTEST_SKIP() << other.reason();
    const ProgramResult r = Cli({"convert", S(held), S(free)});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "brennick-cli: " + S(held) +
                  ": in use by another program; nothing was changed (1 rocket, 1 bomb, 0 "
                  "drop tanks left)\n"
                  "brennick-cli: 2 files: 1 converted, 0 with nothing to convert, 1 failed\n");
    EXPECT_EQ(ReadBytes(held), model);
    EXPECT_NE(ReadBytes(free), model);
}

TEST(Cli, BackupIsSkippedWhenThereIsNothingToConvert) {
    TempDir dir;
    const auto path = dir / "a.mdl";
    WriteBytes(path, Model(0, 0, 0));
    const ProgramResult r = Cli({"convert", "--backup", S(path)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(dir / "a.mdl.bak"));
}

// A model folder as a modder keeps it, named file by file as the shell
// expands "*": convert and undo take the models only and refuse every other
// name, leaving it as it was, while the batch goes on; --any-name takes such
// a file all the same; check reads them all.
TEST(Cli, ConvertAndUndoTakeModelNamesOnly) {
    const test::TestStateFolder state;
    TempDir dir;
    const Bytes model = Model(1, 1, 1);
    const std::vector<std::string> models = {"plane01.mdl", "plane02.MDL"};
    const std::vector<std::string> others = {"plane01.mdl.bak", "readme.txt", "texture.bmp",
                                             "x.mdl~"};
    for (const std::string& name : models) WriteBytes(dir / name, model);
    for (const std::string& name : others) WriteBytes(dir / name, model);  // a backup holds a model
    const std::vector<std::string> star = {"plane01.mdl", "plane01.mdl.bak", "plane02.MDL",
                                           "readme.txt",  "texture.bmp",     "x.mdl~"};
    ScopedCurrentPath here(dir.path());
    const auto run = [&](std::vector<std::string> args) {
        args.insert(args.end(), star.begin(), star.end());
        return Cli(args);
    };
    std::string refusals;
    for (const std::string& name : others) {
        refusals += "brennick-cli: " + name +
                    ": not taken for a model: its name does not end in .mdl; nothing was changed "
                    "(--any-name takes it all the same)\n";
    }
    const auto keptAsTheyWere = [&] {
        for (const std::string& name : others) EXPECT_EQ(ReadBytes(dir / name), model) << name;
        EXPECT_EQ(test::NamesIn(dir.path()), star) << "nothing beside";
    };

    const ProgramResult dry = run({"convert", "--dry-run"});
    EXPECT_EQ(dry.status, 1);
    EXPECT_EQ(dry.err, refusals +
                           "brennick-cli: 6 files: 2 to convert, 0 with nothing to convert, "
                           "4 failed (dry run, nothing written)\n");
    for (const std::string& name : models) EXPECT_EQ(ReadBytes(dir / name), model) << name;
    keptAsTheyWere();

    const ProgramResult converted = run({"convert"});
    EXPECT_EQ(converted.status, 1);
    EXPECT_EQ(converted.out,
              "plane01.mdl: rockets 1 -> 0, bombs 1 -> 0, drop tanks 1 -> 0\n"
              "plane02.MDL: rockets 1 -> 0, bombs 1 -> 0, drop tanks 1 -> 0\n");
    EXPECT_EQ(
        converted.err,
        refusals + "brennick-cli: 6 files: 2 converted, 0 with nothing to convert, 4 failed\n");
    for (const std::string& name : models) EXPECT_EQ(CountReferences(name), ReferenceCounts{});
    keptAsTheyWere();

    // Check reads any file.
    const ProgramResult checked = run({"check", "--quiet"});
    EXPECT_EQ(checked.status, 0) << checked.err;
    EXPECT_EQ(checked.err,
              "brennick-cli: 6 files checked: 4 with references, 2 with none, 0 failed\n");

    const ProgramResult undone = run({"--json", "undo"});
    EXPECT_EQ(undone.status, 1);
    const auto rows = JsonLines(undone.out);
    ASSERT_EQ(rows.size(), star.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(star[i]);
        const bool isModel = std::find(models.begin(), models.end(), star[i]) != models.end();
        EXPECT_EQ(rows[i]["restored"], isModel ? 3 : 0);
        EXPECT_EQ(rows[i]["error"].is_null(), isModel);
    }
    for (const std::string& name : models) EXPECT_EQ(ReadBytes(dir / name), model) << name;
    keptAsTheyWere();

    // Insisting, by name.
    const ProgramResult insisted = Cli({"convert", "--any-name", "--quiet", "plane01.mdl.bak"});
    EXPECT_EQ(insisted.status, 0) << insisted.err;
    EXPECT_EQ(insisted.out + insisted.err, "");
    EXPECT_EQ(CountReferences("plane01.mdl.bak"), ReferenceCounts{});
    const ProgramResult back = Cli({"undo", "--any-name", "plane01.mdl.bak"});
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(ReadBytes(dir / "plane01.mdl.bak"), model);
}

// A batch of two files or more ends with one line on standard error that
// sums it up; --quiet leaves only the failures and that line, and JSON rows
// stay as they are either way.
TEST(Cli, ABatchEndsWithItsSum) {
    const test::TestStateFolder state;
    TempDir dir;
    const Bytes model = Model(2, 0, 1);
    const auto reset = [&] {
        WriteBytes(dir / "a.mdl", model);
        WriteBytes(dir / "b.mdl", model);
        WriteBytes(dir / "clean.mdl", Model(0, 0, 0));
    };
    reset();
    ScopedCurrentPath here(dir.path());
    const std::string cannotOpen =
        "brennick-cli: gone.mdl: cannot open: " + test::NoSuchFile() + "\n";
    const std::string nothingToUndo = "brennick-cli: clean.mdl: nothing to undo\n";
    const std::string aConverted = "a.mdl: rockets 2 -> 0, bombs 0 -> 0, drop tanks 1 -> 0\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
        Matcher<const std::string&> out;
    };
    const std::vector<Case> cases = {
        // One file: its row says it all.
        {{"convert", "a.mdl"}, 0, "", Eq(aConverted)},
        {{"convert", "gone.mdl"}, 1, cannotOpen, IsEmpty()},
        {{"check", "a.mdl", "gone.mdl", "clean.mdl"},
         1,
         cannotOpen + "brennick-cli: 3 files checked: 1 with references, 1 with none, 1 failed\n",
         HasSubstr("a.mdl: 2 rockets")},
        {{"convert", "a.mdl", "gone.mdl", "clean.mdl", "b.mdl"},
         1,
         cannotOpen + "brennick-cli: 4 files: 2 converted, 1 with nothing to convert, 1 failed\n",
         HasSubstr(aConverted)},
        {{"convert", "--quiet", "a.mdl", "gone.mdl", "clean.mdl", "b.mdl"},
         1,
         cannotOpen + "brennick-cli: 4 files: 2 converted, 1 with nothing to convert, 1 failed\n",
         IsEmpty()},
        {{"convert", "-q", "a.mdl", "b.mdl"},
         0,
         "brennick-cli: 2 files: 2 converted, 0 with nothing to convert, 0 failed\n",
         IsEmpty()},
        {{"convert", "-q", "a.mdl"}, 0, "", IsEmpty()},
        {{"convert", "-nq", "a.mdl", "clean.mdl"},
         0,
         "brennick-cli: 2 files: 1 to convert, 1 with nothing to convert, 0 failed (dry run, "
         "nothing written)\n",
         IsEmpty()},
        {{"check", "-q", "."},
         0,
         "brennick-cli: 3 files checked: 2 with references, 1 with none, 0 failed\n",
         IsEmpty()},
        // Undo after a convert of a.mdl: nothing to undo fails undo, and the
        // sum tells it from a failure.
        {{"undo", "--quiet", "a.mdl", "clean.mdl", "gone.mdl"},
         1,
         nothingToUndo + cannotOpen +
             "brennick-cli: 3 files: 1 restored, 1 with nothing to undo, 1 failed\n",
         IsEmpty()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Shown(c.args));
        reset();
        if (c.args[0] == "undo") {
            ASSERT_EQ(Cli({"convert", "a.mdl"}).status, 0);
        }
        const ProgramResult r = Cli(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_THAT(r.out, c.out);
    }

    // JSON: the same rows, quiet or not; the sum on standard error.
    const std::vector<std::string> batch = {"a.mdl", "gone.mdl", "clean.mdl"};
    std::vector<std::string> plain = {"--json", "convert", "--dry-run"};
    plain.insert(plain.end(), batch.begin(), batch.end());
    std::vector<std::string> quiet = plain;
    quiet.push_back("--quiet");
    const ProgramResult loud = Cli(plain);
    const ProgramResult hushed = Cli(quiet);
    EXPECT_EQ(JsonLines(loud.out).size(), 3u);
    EXPECT_EQ(hushed.out, loud.out);
    EXPECT_EQ(hushed.err, loud.err);
    EXPECT_THAT(loud.err, ::testing::EndsWith("brennick-cli: 3 files: 1 to convert, 1 with nothing "
                                              "to convert, 1 failed (dry run, nothing written)\n"));
}

// What stops convert before its first write: a file that cannot be written
// and a backup that is already there. Both leave every file as it was, and a
// dry run says the same as the real run, in plain text and in JSON.
TEST(Cli, RefusalsBeforeTheFirstWriteAndTheirPrediction) {
    TempDir dir;
    const auto locked = dir / "locked.mdl";
    const auto backedUp = dir / "backed.mdl";
    const auto clean = dir / "clean.mdl";
    WriteBytes(locked, Model(1, 0, 1));
    WriteBytes(backedUp, Model(1, 0, 0));
    WriteBytes(dir / "backed.mdl.bak", {9});
    WriteBytes(clean, Model(0, 0, 0));

    struct Case {
        fs::path file;
        bool unwritable;
        bool backup;
        int status;
        std::string err;  // after the refusal, if unwritable
    };
    const std::vector<Case> cases = {
        {locked, true, false, 1, " (1 rocket, 0 bombs, 1 drop tank left)\n"},
        {backedUp, false, true, 1,
         "brennick-cli: " + S(backedUp) +
             ": backup backed.mdl.bak already exists, nothing was changed: move the old backup "
             "away, or run without --backup (1 rocket, 0 bombs, 0 drop tanks left)\n"},
        {clean, true, true, 0, ""},  // nothing to write: no refusal either way
    };
    std::string notHere;  // the cases this system cannot set up, and why
    for (const Case& c : cases) {
        SCOPED_TRACE(S(c.file));
        std::optional<test::Unwritable> lock;
        std::string err = c.err;
        if (c.unwritable) {
            lock.emplace(c.file);
            if (!lock->ok()) {
                notHere += "\n" + S(c.file) + ": " + lock->reason();
                continue;
            }
            if (c.status != 0)
                err = "brennick-cli: " + S(c.file) + ": " + lock->refusal() + c.err;
        }
        SCOPED_TRACE(lock ? lock->how() : "");
        std::vector<std::string> args = {"convert"};
        if (c.backup) args.push_back("--backup");
        args.push_back(S(c.file));
        const Bytes before = ReadBytes(c.file);
        std::vector<std::string> dry = args;
        dry.insert(dry.begin() + 1, "--dry-run");
        const ProgramResult predicted = Cli(dry);
        EXPECT_EQ(predicted.status, c.status);
        EXPECT_EQ(predicted.err, err);
        EXPECT_EQ(ReadBytes(c.file), before);
        const ProgramResult real = Cli(args);
        EXPECT_EQ(real.status, predicted.status);
        EXPECT_EQ(real.err, predicted.err);
        EXPECT_EQ(real.out, predicted.out);
        EXPECT_EQ(ReadBytes(c.file), before);
        // And in JSON, the same row but for nothing.
        dry.insert(dry.begin() + 1, "--json");
        args.insert(args.begin() + 1, "--json");
        EXPECT_EQ(Cli(dry).out, Cli(args).out);
    }
    EXPECT_EQ(ReadBytes(dir / "backed.mdl.bak"), (Bytes{9})) << "the old backup stays";
    EXPECT_FALSE(fs::exists(dir / "clean.mdl.bak"));
    if (!notHere.empty()) GTEST_SKIP() << "not set up here:" << notHere;
}

TEST(Cli, FoldersAreSearchedForModelFilesInOrder) {
    TempDir dir;
    const fs::path root = dir / "models";
    fs::create_directories(root / "sub" / "deeper");
    fs::create_directories(root / "Zeta");
    for (const char* name : {"b.mdl", "A.MDL", "sub/c.Mdl", "sub/deeper/d.mdl", "Zeta/e.mDl"})
        WriteBytes(root / name, Model(1, 0, 0));
    for (const char* name : {"notes.txt", "x.mdl.txt", "mdl", "sub/.mdlx"})
        WriteBytes(root / name, Model(1, 0, 0));
    std::error_code noLinks;  // where links can be made; never followed
    fs::create_directory_symlink("..", root / "sub" / "loop", noLinks);
    fs::create_directory(root / "folder.mdl");  // a folder, searched, not read
    const ProgramResult r = Cli({"check", "--json", S(root)});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> files;
    for (const json& line : JsonLines(r.out)) files.push_back(Preferred(line["file"]));
    const std::vector<std::string> expected = {
        Preferred(S(root / "A.MDL")), Preferred(S(root / "Zeta/e.mDl")),
        Preferred(S(root / "b.mdl")), Preferred(S(root / "sub/c.Mdl")),
        Preferred(S(root / "sub/deeper/d.mdl"))};
    EXPECT_EQ(files, expected);
}

TEST(Cli, NamesOutsideAscii) {
    TempDir dir;
    // Real wide names on Windows; the UTF-8 bytes on Linux.
    const fs::path folder = dir / base::PathFromUtf8("Модели €");
    fs::create_directory(folder);
    std::vector<std::string> names;
    for (const char* name : {"Flügel_Ω.mdl", "Флюгель Ω.mdl", "Bf 109 – Emil €.mdl"}) {
        names.push_back(S(folder / base::PathFromUtf8(name)));
        WriteBytes(base::PathFromUtf8(names.back()), Model(1, 0, 0));
    }
    const ProgramResult text = Cli({"check", names[0], names[1], names[2]});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, names[0] + ": 1 rocket, 0 bombs, 0 drop tanks\n" + names[1] +
                            ": 1 rocket, 0 bombs, 0 drop tanks\n" + names[2] +
                            ": 1 rocket, 0 bombs, 0 drop tanks\n");
    // The whole folder, converted: its files are found and named the same way.
    const ProgramResult r = Cli({"convert", "--json", S(folder)});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto lines = JsonLines(r.out);
    ASSERT_EQ(lines.size(), 3u);
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
        return base::PathFromUtf8(a).native() < base::PathFromUtf8(b).native();
    });
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Preferred(lines[i]["file"]), Preferred(sorted[i]));
        EXPECT_FALSE(lines[i].contains("file_base64"));
        EXPECT_EQ(CountReferences(base::PathFromUtf8(sorted[i])), ReferenceCounts{});
    }
}

std::string FromBase64(const std::string& text) {
    static const std::string kDigits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    unsigned value = 0;
    int bits = 0;
    for (const char c : text) {
        if (c == '=') break;
        value = (value << 6) | static_cast<unsigned>(kDigits.find(c));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((value >> bits) & 0xFF));
        }
    }
    return bytes;
}

// Names that are no UTF-8, where names are bytes (Linux): plain text shows
// those bytes escaped, so the terminal never gets them; JSON gives U+FFFD
// for them, plus the name's own bytes in base64, so that every row maps back
// to its file. On Windows names are UTF-16 and every one is text.
TEST(Cli, NamesThatAreNoUtf8) {
    if (!test::NamesAreBytes()) GTEST_SKIP() << "names are UTF-16 here; every name is text";
    TempDir dir;
    const std::string folder = dir.path().string() + "/";
    struct Name {
        std::string bytes;
        std::string shown;  // in plain text
        std::string json;   // "file" in JSON
    };
    const std::vector<Name> names = {
        {"\xE9t\xE9.mdl", "\\xe9t\\xe9.mdl", "\xEF\xBF\xBDt\xEF\xBF\xBD.mdl"},
        {"bad\xff.mdl", "bad\\xff.mdl", "bad\xEF\xBF\xBD.mdl"},
        {"bad\xfe.mdl", "bad\\xfe.mdl", "bad\xEF\xBF\xBD.mdl"},
        {"half\xc3.mdl", "half\\xc3.mdl", "half\xEF\xBF\xBD.mdl"},
    };
    std::vector<std::string> paths;
    std::string plain;
    for (const Name& name : names) {
        paths.push_back(folder + name.bytes);
        WriteBytes(paths.back(), Model(0, 1, 0));
        plain += folder + name.shown + ": 0 rockets, 1 bomb, 0 drop tanks\n";
    }
    std::vector<std::string> args = {"check"};
    args.insert(args.end(), paths.begin(), paths.end());
    const ProgramResult text = Cli(args);
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, plain);

    for (const char* command : {"check", "convert"}) {
        SCOPED_TRACE(command);
        args[0] = command;
        args.insert(args.begin() + 1, "--json");
        const ProgramResult r = Cli(args);
        args.erase(args.begin() + 1);
        EXPECT_EQ(r.status, 0) << r.err;
        const auto lines = JsonLines(r.out);  // valid JSON even for names that are no UTF-8
        ASSERT_EQ(lines.size(), names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(lines[i]["file"], folder + names[i].json);
            ASSERT_TRUE(lines[i].contains("file_base64")) << lines[i];
            EXPECT_EQ(FromBase64(lines[i]["file_base64"]), paths[i]);
        }
    }
    for (const std::string& path : paths) EXPECT_EQ(CountReferences(path), ReferenceCounts{});
    const ProgramResult version = Cli({"version", "--json", paths[1]});
    EXPECT_EQ(FromBase64(JsonLines(version.out).at(0)["file_base64"]), paths[1]);
}

// Control characters and the marks that reorder text, in names: shown
// escaped in plain text, on standard error and in the progress line, and
// escaped as JSON escapes them in JSON, which keeps the name exact.
TEST(Cli, NamesNeverDriveTheTerminal) {
    if (!test::NamesAreBytes()) GTEST_SKIP() << "names here cannot hold control characters";
    TempDir dir;
    const std::string evil = "t\x1b]0;owned\a\x1b[2Jx\nnext\tend\x7f\xc2\x9b\xe2\x80\xae.mdl";
    const std::string shown = "t\\x1b]0;owned\\x07\\x1b[2Jx\\nnext\\tend\\x7f\\u009b\\u202e.mdl";
    WriteBytes(dir / evil, Model(1, 1, 0));
    const std::string missing = (dir / ("gone\x1b[31m.mdl")).string();

    const ProgramResult plain = Cli({"check", (dir / evil).string(), missing});
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ(plain.out, (dir / shown).string() + ": 1 rocket, 1 bomb, 0 drop tanks\n");
    EXPECT_EQ(plain.err, "brennick-cli: " + (dir / "gone\\x1b[31m.mdl").string() +
                             ": cannot open: No such file or directory\n"
                             "brennick-cli: 2 files checked: 1 with references, 0 with none, "
                             "1 failed\n");

    const ProgramResult converted = Cli({"convert", "--dry-run", (dir / evil).string()});
    EXPECT_EQ(converted.out.find('\x1b'), std::string::npos) << converted.out;
    EXPECT_NE(converted.out.find(shown), std::string::npos) << converted.out;

    const ProgramResult j = Cli({"check", "--json", (dir / evil).string()});
    EXPECT_EQ(j.out.find('\x1b'), std::string::npos) << j.out;
    const auto lines = JsonLines(j.out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["file"], (dir / evil).string());
    EXPECT_FALSE(lines[0].contains("file_base64")) << "valid UTF-8 needs none";

    if (const std::string why = test::CannotGiveATerminal(); !why.empty()) GTEST_SKIP() << why;
    std::vector<std::string> args = {"check", "--json"};
    for (int i = 0; i < 6; ++i) args.push_back((dir / evil).string());
    const ProgramResult tty = Cli(args, test::StderrTo::Terminal, 200);
    EXPECT_EQ(tty.status, 0) << tty.err;
    EXPECT_NE(tty.err.find(shown), std::string::npos) << tty.err;
    EXPECT_EQ(tty.err.find("\x1b]"), std::string::npos) << tty.err;
    EXPECT_EQ(tty.err.find("\x1b[2J"), std::string::npos) << tty.err;
}

// Rooted paths in either style name files: "/..." (as Unix-style tools and
// Wine pass them; on Windows the root of the current drive) is never taken
// for a Windows-style option, and a native path ("Z:\\...") works as well.
TEST(Cli, RootedPathsOfEitherStyle) {
    const fs::path here = fs::current_path() / ("rooted-" + std::to_string(test::ProcessId()));
    fs::create_directories(here);
    WriteBytes(here / "a.mdl", Model(1, 0, 0));
    std::string slashRooted = "/" + S((here / "a.mdl").relative_path());
    std::replace(slashRooted.begin(), slashRooted.end(), '\\', '/');
    const std::string native = S((here / "a.mdl").make_preferred());
    for (const std::string& arg : {slashRooted, native}) {
        SCOPED_TRACE(arg);
        const ProgramResult r = Cli({"check", arg});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, arg + ": 1 rocket, 0 bombs, 0 drop tanks\n");
    }
    fs::remove_all(here);
}

// The progress line's pieces: each redraw starts with "\r" and an erase; an
// erase alone clears the line (before each row, and at the end).
std::vector<std::string> ProgressDraws(const std::string& err) {
    std::vector<std::string> draws;
    const std::string erase = "\r\x1b[K";
    for (std::size_t at = err.find(erase); at != std::string::npos;) {
        const std::size_t next = err.find(erase, at + erase.size());
        draws.push_back(err.substr(at + erase.size(),
                                   next == std::string::npos ? next : next - at - erase.size()));
        at = next;
    }
    return draws;
}

// The line that closes a batch comes last on standard error, after the
// progress line is cleared: cuts it off err, saying whether it was there (a
// terminal ends it with "\r\n").
bool CutClosingLine(std::string& err, const std::string& line) {
    for (const std::string end : {"\r\n", "\n"}) {
        const std::string whole = "brennick-cli: " + line + end;
        if (err.size() >= whole.size() &&
            err.compare(err.size() - whole.size(), whole.size(), whole) == 0) {
            err.resize(err.size() - whole.size());
            return true;
        }
    }
    return false;
}

// A batch of more than five files shows "[i/n] name" on standard error at a
// terminal, redrawn in place within the terminal's width (a long name loses
// its middle) and cleared at the end; never on standard output, never when
// standard error is no terminal, never for a short batch.
TEST(Cli, TheProgressLineGoesToATerminalOnlyAndFitsIt) {
    TempDir dir;
    const fs::path deep = dir / "a-rather-long-folder-name" / "and-another-one-below-it";
    fs::create_directories(deep);
    std::vector<std::string> args = {"check", "--json"};
    for (int i = 0; i < 8; ++i) {
        const fs::path file = deep / ("model-with-a-long-name-" + std::to_string(i) + ".mdl");
        WriteBytes(file, Model(1, 0, 0));
        args.push_back(S(file));
    }
    const std::string sum = "8 files checked: 8 with references, 0 with none, 0 failed";
    const ProgramResult piped = Cli(args);
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "brennick-cli: " + sum + "\n");
    EXPECT_EQ(JsonLines(piped.out).size(), 8u);
    if (const std::string why = test::CannotGiveATerminal(); !why.empty()) GTEST_SKIP() << why;

    // 0: a terminal that does not say its width, taken as 80 columns.
    for (const unsigned short columns : std::vector<unsigned short>{0, 40, 12, 200}) {
        SCOPED_TRACE(columns);
        ProgramResult r = Cli(args, test::StderrTo::Terminal, columns);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, piped.out);
        EXPECT_TRUE(CutClosingLine(r.err, sum)) << r.err;
        EXPECT_EQ(r.err.find('\n'), std::string::npos) << "never a new line: " << r.err;
        const auto all = ProgressDraws(r.err);
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.back(), "") << "cleared at the end";
        std::vector<std::string> draws;
        for (const std::string& draw : all)
            if (!draw.empty()) draws.push_back(draw);
        ASSERT_EQ(draws.size(), 8u) << r.err;
        EXPECT_EQ(all.size(), 9u) << "redrawn in place; standard output is no terminal here";
        const std::size_t width = columns == 0 ? 80 : columns;
        for (std::size_t i = 0; i < draws.size(); ++i) {
            EXPECT_LT(draws[i].size(), width) << draws[i];
            EXPECT_EQ(draws[i].rfind("[" + std::to_string(i + 1) + "/8]", 0), 0u) << draws[i];
        }
        if (columns == 40) {
            EXPECT_EQ(draws[0], "[1/8] " + args[2].substr(0, 10) + "..." +
                                    args[2].substr(args[2].size() - 20));
        }
        if (columns == 12) {
            EXPECT_EQ(draws[0], "[1/8] ...dl");  // the room goes to the end first
        }
        if (columns == 200) {
            EXPECT_EQ(draws[7], "[8/8] " + args[9]);
        }
    }
    // A short batch shows none; nor does a quiet one.
    ProgramResult few = Cli({"check", args[2], args[3]}, test::StderrTo::Terminal);
    EXPECT_TRUE(
        CutClosingLine(few.err, "2 files checked: 2 with references, 0 with none, 0 failed"));
    EXPECT_EQ(few.err, "");
    std::vector<std::string> quiet = args;
    quiet.insert(quiet.begin() + 1, "--quiet");
    ProgramResult hushed = Cli(quiet, test::StderrTo::Terminal);
    EXPECT_EQ(hushed.out, piped.out) << "JSON rows stay";
    EXPECT_TRUE(CutClosingLine(hushed.err, sum));
    EXPECT_EQ(hushed.err, "");
}

TEST(Cli, TheProgressLineNeverCutsACharacter) {
    if (!test::NamesAreBytes()) GTEST_SKIP() << "names here cannot hold control characters";
    if (const std::string why = test::CannotGiveATerminal(); !why.empty()) GTEST_SKIP() << why;
    TempDir dir;
    std::vector<std::string> args = {"check", "--json"};
    for (int i = 0; i < 6; ++i) {
        const fs::path file = dir / ("模型" + std::string("\x1b") +
                                     "飞机飞机飞机飞机飞机飞机飞机-" + std::to_string(i) + ".mdl");
        WriteBytes(file, Model(1, 0, 0));
        args.push_back(file.string());
    }
    ProgramResult r = Cli(args, test::StderrTo::Terminal, 30);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(CutClosingLine(r.err, "6 files checked: 6 with references, 0 with none, 0 failed"));
    const auto draws = ProgressDraws(r.err);
    EXPECT_EQ(draws.size(), 7u) << r.err;
    for (const std::string& draw : draws) {
        int columns = 0;  // every character here is wide, except ASCII
        for (std::size_t i = 0; i < draw.size(); ++i) {
            const auto byte = static_cast<unsigned char>(draw[i]);
            if (byte < 0x80) ++columns;
            if (byte >= 0xE0) columns += 2;
        }
        EXPECT_LT(columns, 30) << draw;
        EXPECT_EQ(draw.find('\x1b'), std::string::npos);
        EXPECT_NO_THROW(json(draw).dump()) << "a character cut in two";
    }
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The help texts as they were written for people (tests/cli/help): the
// program's, complete on its own, and each command's, whichever way asked;
// help wins over a mistake after it. Every line fits an 80-column terminal
// and a manual page.
TEST(Cli, HelpAndVersion) {
    const std::string help = BRENNICK_HELP_DIR;
    struct Case {
        std::vector<std::string> args;
        std::string file;
    };
    const std::vector<Case> cases = {
        {{"--help"}, "program.txt"},
        {{"-h", "--nope"}, "program.txt"},
        {{"check", "--help"}, "check.txt"},
        {{"--help", "check"}, "check.txt"},
        {{"check", "-h", "--nope", ""}, "check.txt"},
        {{"convert", "--help"}, "convert.txt"},
        {{"--json", "convert", "-h"}, "convert.txt"},
        {{"undo", "--help"}, "undo.txt"},
        {{"version", "--help"}, "version.txt"},
        {{"journals", "--help"}, "journals.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Shown(c.args));
        const ProgramResult r = Cli(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        const std::string expected = ReadText(help + "/" + c.file);
        ASSERT_FALSE(expected.empty()) << help + "/" + c.file;
        EXPECT_EQ(r.out, expected);
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
    }
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"--version"}, {"check", "--version"}}) {
        SCOPED_TRACE(Shown(args));
        const ProgramResult version = Cli(args);
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, std::string("brennick-cli ") + BRENNICK_VERSION + "\n");
    }
}

TEST(Cli, Sample) {
    const ProgramResult r = Cli({"check", "--json", BRENNICK_SAMPLE_FILE});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto lines = JsonLines(r.out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["rocket"], 2);
    EXPECT_EQ(lines[0]["bomb"], 3);
    EXPECT_EQ(lines[0]["droptank"], 2);
}

}  // namespace
}  // namespace brennick

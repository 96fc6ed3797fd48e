// brennick-cli end to end: the built program run on files in a scratch folder.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "formats/pathtext.h"
#include "model/scan.h"
#include "support/host.h"
#include "support/model_bytes.h"
#include "support/test_files.h"
#include "support/unwritable.h"

namespace brennick {
namespace {

using nlohmann::json;
using test::Bytes;
using test::ProgramResult;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

namespace fs = std::filesystem;

// A path as the tool prints it: UTF-8, whatever the system's own encoding.
std::string S(const fs::path& path) { return formats::Utf8Of(path); }
// For comparing paths the tool found itself: Windows separators in both.
std::string Preferred(const std::string& utf8) {
    return S(formats::PathFromUtf8(utf8).make_preferred());
}

ProgramResult Cli(const std::vector<std::string>& args,
                  test::StderrTo stderrTo = test::StderrTo::Pipe) {
    return test::RunProgram(BRENNICK_CLI, args, stderrTo);
}

Bytes Model(std::size_t rockets, std::size_t bombs, std::size_t dropTanks) {
    Bytes bytes = test::QuietBytes(40 * (rockets + bombs + dropTanks) + 30, 9);
    std::size_t at = 10;
    for (std::size_t i = 0; i < rockets; ++i, at += 40) test::PutRecord(bytes, at, test::kRocket);
    for (std::size_t i = 0; i < bombs; ++i, at += 40) test::PutRecord(bytes, at, test::kBomb);
    for (std::size_t i = 0; i < dropTanks; ++i, at += 40)
        test::PutRecord(bytes, at, test::kDropTank);
    return bytes;
}

std::vector<json> JsonLines(const std::string& out) {
    std::vector<json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    return lines;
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

TEST(Cli, CheckPrintsTheCountsOfEachFile) {
    TempDir dir;
    WriteBytes(dir / "a.mdl", Model(1, 2, 0));
    WriteBytes(dir / "b.mdl", Model(0, 1, 3));
    const ProgramResult r = Cli({"check", S(dir / "a.mdl"), S(dir / "b.mdl")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, S(dir / "a.mdl") + ": 1 rocket, 2 bombs, 0 drop tanks\n" + S(dir / "b.mdl") +
                         ": 0 rockets, 1 bomb, 3 drop tanks\n");
    EXPECT_EQ(r.err, "");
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

TEST(Cli, BackupRefusesToReplaceAnExistingOne) {
    TempDir dir;
    const auto path = dir / "a.mdl";
    const Bytes before = Model(1, 0, 0);
    WriteBytes(path, before);
    WriteBytes(dir / "a.mdl.bak", {1, 2, 3});
    const ProgramResult r = Cli({"convert", "--backup", S(path)});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadBytes(path), before) << "the model is untouched";
    EXPECT_EQ(ReadBytes(dir / "a.mdl.bak"), (Bytes{1, 2, 3}));
    EXPECT_EQ(r.err, "brennick-cli: " + S(path) +
                         ": backup a.mdl.bak already exists, nothing was changed: move the old "
                         "backup away, or run without --backup (1 rocket, 0 bombs, 0 drop tanks "
                         "left)\n");
}

TEST(Cli, BackupIsSkippedWhenThereIsNothingToConvert) {
    TempDir dir;
    const auto path = dir / "a.mdl";
    WriteBytes(path, Model(0, 0, 0));
    const ProgramResult r = Cli({"convert", "--backup", S(path)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(dir / "a.mdl.bak"));
}

TEST(Cli, ExitStatus) {
    TempDir dir;
    WriteBytes(dir / "ok.mdl", Model(1, 0, 0));
    const std::string ok = S(dir / "ok.mdl");
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    std::vector<Case> cases = {
        {{"check", ok}, 0},
        {{"convert", "--dry-run", ok}, 0},
        {{"check", ok, S(dir / "missing.mdl")}, 1},
        {{}, 2},
        {{"check"}, 2},
        {{"frobnicate", ok}, 2},
        {{"check", "--no-such-option", ok}, 2},
        {{"convert", "--dry-run=maybe", ok}, 2},
        {{"check", ""}, 2},
        {{"check", "-x.mdl"}, 2},
        {{"check", "--", (dir / "empty").string()}, 1},
        {{"convert", (dir / "empty").string()}, 1},
        {{"check", "--records", ok}, 0},
        {{"version", "--json"}, 0},
    };
    fs::create_directory(dir / "empty");
    for (const fs::path& device : test::Devices(dir.path())) {
        cases.push_back({{"check", S(device)}, 1});
        cases.push_back({{"convert", S(device)}, 1});
    }
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        const ProgramResult r = Cli(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status != 0) {
            EXPECT_NE(r.err, "");
        }
    }
}

TEST(Cli, ConvertOfAFileThatCannotBeWrittenFails) {
    TempDir dir;
    const auto path = dir / "locked.mdl";
    const Bytes before = Model(1, 0, 1);
    WriteBytes(path, before);
    const test::Unwritable lock(path);
    if (!lock.ok()) GTEST_SKIP() << lock.reason();
    const ProgramResult r = Cli({"convert", S(path)});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_NE(r.err.find(S(path) + ": cannot open for writing"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("1 rocket, 0 bombs, 1 drop tank left"), std::string::npos) << r.err;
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
    const fs::path folder = dir / formats::PathFromUtf8("Модели €");
    fs::create_directory(folder);
    std::vector<std::string> names;
    for (const char* name : {"Flügel_Ω.mdl", "Флюгель Ω.mdl", "Bf 109 – Emil €.mdl"}) {
        names.push_back(S(folder / formats::PathFromUtf8(name)));
        WriteBytes(formats::PathFromUtf8(names.back()), Model(1, 0, 0));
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
        return formats::PathFromUtf8(a).native() < formats::PathFromUtf8(b).native();
    });
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Preferred(lines[i]["file"]), Preferred(sorted[i]));
        EXPECT_FALSE(lines[i].contains("file_base64"));
        EXPECT_EQ(CountReferences(formats::PathFromUtf8(sorted[i])), ReferenceCounts{});
    }
}

// A name that is no UTF-8, where names are bytes (Linux): the text shows its
// bytes escaped, so the terminal never gets them, and JSON gives U+FFFD for
// them plus the name's own bytes. On Windows names are UTF-16 and every one
// is text.
TEST(Cli, NameThatIsNoUtf8) {
    if (!test::NamesAreBytes()) GTEST_SKIP() << "names are UTF-16 here; every name is text";
    TempDir dir;
    const std::string latin1 = (dir / "\xE9t\xE9.mdl").string();
    WriteBytes(latin1, Model(0, 1, 0));
    const ProgramResult text = Cli({"check", latin1});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out,
              dir.path().string() + "/\\xe9t\\xe9.mdl: 0 rockets, 1 bomb, 0 drop tanks\n");
    const ProgramResult r = Cli({"convert", "--json", latin1});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto lines = JsonLines(r.out);  // valid JSON even for the name that is no UTF-8
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["file"], (dir / "\xEF\xBF\xBDt\xEF\xBF\xBD.mdl").string());
    EXPECT_TRUE(lines[0].contains("file_base64"));
    EXPECT_EQ(CountReferences(latin1), ReferenceCounts{});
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

TEST(Cli, ProgressGoesToATerminalOnlyAndNeverToStandardOutput) {
    TempDir dir;
    std::vector<std::string> args = {"--json", "check"};
    for (int i = 0; i < 8; ++i) {
        const auto path = dir / ("m" + std::to_string(i) + ".mdl");
        WriteBytes(path, Model(1, 0, 0));
        args.push_back(S(path));
    }
    if (const std::string why = test::CannotGiveATerminal(); !why.empty()) GTEST_SKIP() << why;
    const ProgramResult tty = Cli(args, test::StderrTo::Terminal);
    EXPECT_EQ(tty.status, 0);
    EXPECT_NE(tty.err.find("[8/8]"), std::string::npos) << tty.err;
    EXPECT_EQ(JsonLines(tty.out).size(), 8u);
    const ProgramResult piped = Cli(args);
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(piped.out, tty.out);
    // A short batch shows none.
    const ProgramResult few = Cli({"check", args[2], args[3]}, test::StderrTo::Terminal);
    EXPECT_EQ(few.err, "");
}

TEST(Cli, HelpAndVersion) {
    // Each help lists every option that works there, the way to name files
    // that start with '-', and the exit statuses.
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> mentions;
    };
    const std::vector<Case> cases = {
        {{"--help"},
         {"Usage: brennick-cli", "check", "convert", "version", "--json", "--records", "--dry-run",
          "--backup", "--version", "file_base64", "-- ", "Exit status:"}},
        {{"check", "--help"},
         {"Usage: brennick-cli check", "--records", "--json", "-- ", "file_base64",
          "Exit status:"}},
        {{"convert", "--help"},
         {"Usage: brennick-cli convert", "--dry-run", "--backup", "--json", "-- ", "file_base64",
          "Exit status:"}},
        {{"--json", "convert", "-h"}, {"Usage: brennick-cli convert"}},
        {{"version", "--help"}, {"Usage: brennick-cli version", "--json", "Exit status:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        const ProgramResult help = Cli(c.args);
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.err, "");
        for (const std::string& mention : c.mentions)
            EXPECT_NE(help.out.find(mention), std::string::npos) << mention;
        std::istringstream lines(help.out);
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(line.size(), 80u) << line;  // tidy in a terminal and a manual page
    }
    const ProgramResult version = Cli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("brennick-cli ") + BRENNICK_VERSION + "\n");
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

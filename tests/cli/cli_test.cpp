// brennick-cli end to end: the built program run on files in a scratch folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "model/scan.h"
#include "support/immutable.h"
#include "support/model_bytes.h"
#include "support/run_program.h"
#include "support/test_files.h"

namespace brennick {
namespace {

using nlohmann::json;
using test::Bytes;
using test::ProgramResult;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

namespace fs = std::filesystem;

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
    const ProgramResult r = Cli({"check", (dir / "a.mdl").string(), (dir / "b.mdl").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, (dir / "a.mdl").string() + ": 1 rocket, 2 bombs, 0 drop tanks\n" +
                         (dir / "b.mdl").string() + ": 0 rockets, 1 bomb, 3 drop tanks\n");
    EXPECT_EQ(r.err, "");
}

TEST(Cli, CheckJsonLines) {
    TempDir dir;
    WriteBytes(dir / "a.mdl", Model(1, 2, 0));
    const ProgramResult r =
        Cli({"check", "--json", (dir / "a.mdl").string(), (dir / "missing.mdl").string()});
    EXPECT_EQ(r.status, 1);
    const auto lines = JsonLines(r.out);
    ASSERT_EQ(lines.size(), 2u);
    const std::vector<std::string> keys = {"bomb", "droptank", "error", "file", "rocket"};
    EXPECT_EQ(Keys(lines[0]), keys);
    EXPECT_EQ(lines[0]["file"], (dir / "a.mdl").string());
    EXPECT_EQ(lines[0]["rocket"], 1);
    EXPECT_EQ(lines[0]["bomb"], 2);
    EXPECT_EQ(lines[0]["droptank"], 0);
    EXPECT_TRUE(lines[0]["error"].is_null());
    EXPECT_EQ(Keys(lines[1]), keys);
    EXPECT_TRUE(lines[1]["error"].is_string());
    EXPECT_NE(r.err.find((dir / "missing.mdl").string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("No such file"), std::string::npos) << r.err;
}

TEST(Cli, ConvertShowsBeforeAndAfterAndRewritesTheFile) {
    TempDir dir;
    const auto path = dir / "a.mdl";
    WriteBytes(path, Model(1, 1, 1));
    const ProgramResult r = Cli({"convert", path.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, path.string() + ": rockets 1 -> 0, bombs 1 -> 0, drop tanks 1 -> 0\n");
    EXPECT_EQ(CountReferences(path), ReferenceCounts{});
    EXPECT_EQ(ReadBytes(path).size(), Model(1, 1, 1).size());
    EXPECT_FALSE(fs::exists(dir / "a.mdl.bak"));
}

TEST(Cli, ConvertJsonLines) {
    TempDir dir;
    const auto path = dir / "a.mdl";
    WriteBytes(path, Model(2, 0, 1));
    const ProgramResult r = Cli({"--json", "convert", path.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto lines = JsonLines(r.out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], (json{{"file", path.string()},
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
    const ProgramResult r = Cli({"convert", "--dry-run", "--backup", "--json", path.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(fs::directory_iterator(dir.path())->path(), path) << "and no backup";
    const auto lines = JsonLines(r.out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["before"], Counts(1, 0, 2));
    EXPECT_EQ(lines[0]["after"], Counts(0, 0, 0));
    EXPECT_EQ(lines[0]["passes"], 3);
    const ProgramResult text = Cli({"convert", "-n", path.string()});
    EXPECT_NE(text.out.find("dry run, nothing written"), std::string::npos) << text.out;
    EXPECT_EQ(ReadBytes(path), before);
}

TEST(Cli, BackupKeepsACopyBeforeTheFirstWrite) {
    TempDir dir;
    const auto path = dir / "a.mdl";
    const Bytes before = Model(1, 1, 0);
    WriteBytes(path, before);
    ::chmod(path.c_str(), 0640);
    const ProgramResult r = Cli({"convert", "--backup", path.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(dir / "a.mdl.bak"), before);
    EXPECT_EQ(fs::status(dir / "a.mdl.bak").permissions(), fs::status(path).permissions());
    EXPECT_EQ(CountReferences(path), ReferenceCounts{});
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.mdl", "a.mdl.bak"})) << "no temporary left";
}

TEST(Cli, BackupRefusesToReplaceAnExistingOne) {
    TempDir dir;
    const auto path = dir / "a.mdl";
    const Bytes before = Model(1, 0, 0);
    WriteBytes(path, before);
    WriteBytes(dir / "a.mdl.bak", {1, 2, 3});
    const ProgramResult r = Cli({"convert", "--backup", path.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadBytes(path), before) << "the model is untouched";
    EXPECT_EQ(ReadBytes(dir / "a.mdl.bak"), (Bytes{1, 2, 3}));
    EXPECT_NE(r.err.find(path.string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("already exists"), std::string::npos) << r.err;
}

TEST(Cli, BackupIsSkippedWhenThereIsNothingToConvert) {
    TempDir dir;
    const auto path = dir / "a.mdl";
    WriteBytes(path, Model(0, 0, 0));
    const ProgramResult r = Cli({"convert", "--backup", path.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(dir / "a.mdl.bak"));
}

TEST(Cli, ExitStatus) {
    TempDir dir;
    WriteBytes(dir / "ok.mdl", Model(1, 0, 0));
    ASSERT_EQ(::mkfifo((dir / "pipe.mdl").c_str(), 0644), 0);
    const std::string ok = (dir / "ok.mdl").string();
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const std::vector<Case> cases = {
        {{"check", ok}, 0},
        {{"convert", "--dry-run", ok}, 0},
        {{"check", ok, (dir / "missing.mdl").string()}, 1},
        {{"check", (dir / "pipe.mdl").string()}, 1},
        {{"check", "/dev/zero"}, 1},
        {{"convert", "/dev/zero"}, 1},
        {{}, 2},
        {{"check"}, 2},
        {{"frobnicate", ok}, 2},
        {{"check", "--no-such-option", ok}, 2},
        {{"convert", "--dry-run=maybe", ok}, 2},
    };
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
    test::ImmutableFile lock(path);
    ASSERT_EQ(lock.error(), "") << "chattr +i needs root";
    const ProgramResult r = Cli({"convert", path.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_NE(r.err.find(path.string() + ": cannot open for writing"), std::string::npos) << r.err;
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
    fs::create_directory_symlink("..", root / "sub" / "loop");  // never followed
    fs::create_directory(root / "folder.mdl");                  // a folder, searched, not read
    const ProgramResult r = Cli({"check", "--json", root.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> files;
    for (const json& line : JsonLines(r.out)) files.push_back(line["file"]);
    const std::vector<std::string> expected = {
        (root / "A.MDL").string(), (root / "Zeta/e.mDl").string(), (root / "b.mdl").string(),
        (root / "sub/c.Mdl").string(), (root / "sub/deeper/d.mdl").string()};
    EXPECT_EQ(files, expected);
}

TEST(Cli, NamesOutsideAscii) {
    TempDir dir;
    const std::string utf8 = (dir / "Flügel_Ω.mdl").string();
    const std::string latin1 = (dir / "\xE9t\xE9.mdl").string();
    WriteBytes(utf8, Model(1, 0, 0));
    WriteBytes(latin1, Model(0, 1, 0));
    const ProgramResult text = Cli({"check", utf8, latin1});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, utf8 + ": 1 rocket, 0 bombs, 0 drop tanks\n" + latin1 +
                            ": 0 rockets, 1 bomb, 0 drop tanks\n");
    const ProgramResult r = Cli({"convert", "--json", utf8, latin1});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto lines = JsonLines(r.out);  // valid JSON even for the name that is no UTF-8
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["file"], utf8);
    EXPECT_EQ(lines[1]["file"], (dir / "\xEF\xBF\xBDt\xEF\xBF\xBD.mdl").string());
    EXPECT_EQ(CountReferences(latin1), ReferenceCounts{});
}

TEST(Cli, ProgressGoesToATerminalOnlyAndNeverToStandardOutput) {
    TempDir dir;
    std::vector<std::string> args = {"--json", "check"};
    for (int i = 0; i < 8; ++i) {
        const auto path = dir / ("m" + std::to_string(i) + ".mdl");
        WriteBytes(path, Model(1, 0, 0));
        args.push_back(path.string());
    }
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
    const ProgramResult help = Cli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("check"), std::string::npos);
    EXPECT_NE(help.out.find("convert"), std::string::npos);
    const ProgramResult convertHelp = Cli({"convert", "--help"});
    EXPECT_EQ(convertHelp.status, 0);
    EXPECT_NE(convertHelp.out.find("--dry-run"), std::string::npos);
    EXPECT_NE(convertHelp.out.find("--backup"), std::string::npos);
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

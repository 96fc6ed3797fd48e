// brennick-cli as people and scripts meet it: usage errors, names that would
// drive a terminal, names that are not UTF-8, standard output that fails or
// whose reader quits, the progress line's width, and what a dry run predicts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/host.h"
#include "support/model_bytes.h"
#include "support/test_files.h"
#include "support/unwritable.h"

extern char** environ;

namespace brennick {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::Bytes;
using test::ProgramResult;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

ProgramResult Cli(const std::vector<std::string>& args,
                  test::StderrTo stderrTo = test::StderrTo::Pipe, unsigned short columns = 0) {
    return test::RunProgram(BRENNICK_CLI, args, stderrTo, columns);
}

Bytes Model(std::size_t rockets, std::size_t bombs) {
    Bytes bytes = test::QuietBytes(40 * (rockets + bombs) + 30, 3);
    std::size_t at = 10;
    for (std::size_t i = 0; i < rockets; ++i, at += 40) test::PutRecord(bytes, at, test::kRocket);
    for (std::size_t i = 0; i < bombs; ++i, at += 40) test::PutRecord(bytes, at, test::kBomb);
    return bytes;
}

std::vector<json> JsonLines(const std::string& out) {
    std::vector<json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    return lines;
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

TEST(CliOutput, UsageErrorsNameWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::string programHelp = "Try 'brennick-cli --help' for more information.\n";
    const std::string checkHelp = "Try 'brennick-cli check --help' for more information.\n";
    const std::string convertHelp = "Try 'brennick-cli convert --help' for more information.\n";
    const std::string dashHint = " (put -- before a name that starts with '-')\n";
    const std::vector<Case> cases = {
        {{}, "brennick-cli: no command given (check, convert or version)\n" + programHelp},
        {{"--json"}, "brennick-cli: no command given (check, convert or version)\n" + programHelp},
        {{"frobnicate", "a.mdl"}, "brennick-cli: unknown command 'frobnicate'\n" + programHelp},
        {{"--nope", "check", "a.mdl"},
         "brennick-cli: unknown option '--nope'" + dashHint + programHelp},
        {{"check"}, "brennick-cli: check: no PATH given\n" + checkHelp},
        {{"check", "-x.mdl"},
         "brennick-cli: check: unknown option '-x.mdl'" + dashHint + checkHelp},
        {{"check", "a.mdl", "--dry-run"},
         "brennick-cli: check: unknown option '--dry-run'" + dashHint + checkHelp},
        {{"check", ""}, "brennick-cli: check: an empty name is no file\n" + checkHelp},
        {{"convert", "--dry-run=maybe", "a.mdl"},
         "brennick-cli: convert: option '--dry-run' takes no value\n" + convertHelp},
        {{"convert", "-nx", "a.mdl"},
         "brennick-cli: convert: unknown option '-nx'" + dashHint + convertHelp},
        {{"check", "-\x1b[2J"},
         "brennick-cli: check: unknown option '-\\x1b[2J'" + dashHint + checkHelp},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        const ProgramResult r = Cli(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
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

TEST(CliOutput, DoubleDashNamesFilesThatStartWithADash) {
    TempDir dir;
    WriteBytes(dir / "-x.mdl", Model(1, 0));
    ScopedCurrentPath here(dir.path());
    const ProgramResult r = Cli({"check", "--json", "--", "-x.mdl"});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(JsonLines(r.out).size(), 1u);
    EXPECT_EQ(JsonLines(r.out)[0]["rocket"], 1);
}

TEST(CliOutput, APathWithoutModelFilesIsAnError) {
    TempDir dir;
    fs::create_directories(dir / "empty");
    fs::create_directories(dir / "other" / "deeper");
    WriteBytes(dir / "other" / "notes.txt", {1, 2});
    WriteBytes(dir / "a.mdl", Model(0, 0));
    for (const char* command : {"check", "convert"}) {
        for (const char* folder : {"empty", "other"}) {
            SCOPED_TRACE(std::string(command) + " " + folder);
            const ProgramResult r =
                Cli({command, (dir / folder).string(), (dir / "a.mdl").string()});
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err,
                      "brennick-cli: " + (dir / folder).string() + ": no .mdl files found\n");
            EXPECT_NE(r.out.find((dir / "a.mdl").string()), std::string::npos) << "the rest runs";
        }
    }
}

TEST(CliOutput, NamesNeverDriveTheTerminal) {
    TempDir dir;
    const std::string evil = "t\x1b]0;owned\a\x1b[2Jx\nnext\tend\x7f\xc2\x9b\xe2\x80\xae.mdl";
    const std::string shown = "t\\x1b]0;owned\\x07\\x1b[2Jx\\nnext\\tend\\x7f\\u009b\\u202e.mdl";
    WriteBytes(dir / evil, Model(1, 1));
    const std::string missing = (dir / ("gone\x1b[31m.mdl")).string();

    const ProgramResult plain = Cli({"check", (dir / evil).string(), missing});
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ(plain.out, (dir / shown).string() + ": 1 rocket, 1 bomb, 0 drop tanks\n");
    EXPECT_EQ(plain.err, "brennick-cli: " + (dir / "gone\\x1b[31m.mdl").string() +
                             ": cannot open: No such file or directory\n");

    const ProgramResult converted = Cli({"convert", "--dry-run", (dir / evil).string()});
    EXPECT_EQ(converted.out.find('\x1b'), std::string::npos) << converted.out;
    EXPECT_NE(converted.out.find(shown), std::string::npos) << converted.out;

    // JSON escapes them as JSON does, and keeps the name exact.
    const ProgramResult j = Cli({"check", "--json", (dir / evil).string()});
    EXPECT_EQ(j.out.find('\x1b'), std::string::npos) << j.out;
    const auto lines = JsonLines(j.out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["file"], (dir / evil).string());
    EXPECT_FALSE(lines[0].contains("file_base64")) << "valid UTF-8 needs none";

    // The progress line too.
    std::vector<std::string> args = {"check", "--json"};
    for (int i = 0; i < 6; ++i) args.push_back((dir / evil).string());
    const ProgramResult tty = Cli(args, test::StderrTo::Terminal, 200);
    EXPECT_EQ(tty.status, 0) << tty.err;
    EXPECT_NE(tty.err.find(shown), std::string::npos) << tty.err;
    EXPECT_EQ(tty.err.find("\x1b]"), std::string::npos) << tty.err;
    EXPECT_EQ(tty.err.find("\x1b[2J"), std::string::npos) << tty.err;
}

TEST(CliOutput, JsonKeepsNamesThatAreNotUtf8) {
    TempDir dir;
    const std::vector<std::string> names = {(dir / "bad\xff.mdl").string(),
                                            (dir / "bad\xfe.mdl").string(),
                                            (dir / "half\xc3.mdl").string()};
    for (const auto& name : names) WriteBytes(name, Model(1, 0));
    for (const char* command : {"check", "convert"}) {
        SCOPED_TRACE(command);
        const ProgramResult r = Cli({command, "--json", names[0], names[1], names[2]});
        EXPECT_EQ(r.status, 0) << r.err;
        const auto lines = JsonLines(r.out);
        ASSERT_EQ(lines.size(), names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            ASSERT_TRUE(lines[i].contains("file_base64")) << lines[i];
            EXPECT_EQ(FromBase64(lines[i]["file_base64"]), names[i]);
            EXPECT_TRUE(lines[i]["file"].is_string());
        }
        EXPECT_EQ(lines[0]["file"], lines[1]["file"]) << "both U+FFFD: hence file_base64";
        EXPECT_NE(lines[0]["file_base64"], lines[1]["file_base64"]);
    }
    const ProgramResult version = Cli({"version", "--json", names[0]});
    EXPECT_EQ(FromBase64(JsonLines(version.out).at(0)["file_base64"]), names[0]);
}

// Runs the tool with standard output on outFd (closed when outFd is -1);
// returns how it ended.
struct Ending {
    bool bySigpipe = false;
    int status = -1;
    std::string err;
};

Ending RunWithStdout(const std::vector<std::string>& args, int outFd, bool pipeSignalIgnored) {
    int errPipe[2];
    if (::pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The test itself ignores SIGPIPE, and an ignored signal stays ignored
    // in the child unless it is set back to its default.
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    if (!pipeSignalIgnored) sigaddset(&pipeOnly, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &pipeOnly);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    std::vector<std::string> argvStrings = {BRENNICK_CLI};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, BRENNICK_CLI, &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(errPipe[1]);
    Ending ending;
    if (spawned != 0) {
        ::close(errPipe[0]);
        return ending;
    }
    char buffer[4096];
    for (ssize_t got; (got = ::read(errPipe[0], buffer, sizeof buffer)) > 0;)
        ending.err.append(buffer, static_cast<std::size_t>(got));
    ::close(errPipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ending.bySigpipe = WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE;
    ending.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ending;
}

class IgnorePipeSignal {
  public:
    IgnorePipeSignal() : old_(std::signal(SIGPIPE, SIG_IGN)) {}
    ~IgnorePipeSignal() { std::signal(SIGPIPE, old_); }

  private:
    void (*old_)(int);
};

std::vector<std::vector<std::string>> OutputtingRuns(const TempDir& dir) {
    const std::string model = (dir / "a.mdl").string();
    return {{"check", model},
            {"check", "--json", "--records", model},
            {"convert", "--dry-run", model},
            {"version"},
            {"--help"},
            {"check", "--help"}};
}

TEST(CliOutput, AFailedWriteToStandardOutputIsAnError) {
    TempDir dir;
    WriteBytes(dir / "a.mdl", Model(2, 1));
    IgnorePipeSignal ignore;
    for (const auto& args : OutputtingRuns(dir)) {
        SCOPED_TRACE(args[0] + " " + args.back());
        const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(full, 0);
        const Ending ending = RunWithStdout(args, full, false);
        ::close(full);
        EXPECT_EQ(ending.status, 1);
        EXPECT_EQ(ending.err,
                  "brennick-cli: cannot write to standard output: No space left on device\n");
    }
    // A closed standard output too.
    const Ending closed = RunWithStdout({"check", (dir / "a.mdl").string()}, -1, false);
    EXPECT_EQ(closed.status, 1);
    EXPECT_NE(closed.err.find("cannot write to standard output"), std::string::npos);
}

TEST(CliOutput, AReaderThatQuitsEarlyEndsTheToolQuietly) {
    TempDir dir;
    WriteBytes(dir / "a.mdl", Model(2, 1));
    IgnorePipeSignal ignore;
    for (const bool inheritedIgnored : {false, true}) {
        for (const auto& args : OutputtingRuns(dir)) {
            SCOPED_TRACE(args[0] + " " + args.back() + (inheritedIgnored ? " ignored" : ""));
            int out[2];
            ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
            ::close(out[0]);  // the reader is gone before the first line
            const Ending ending = RunWithStdout(args, out[1], inheritedIgnored);
            ::close(out[1]);
            EXPECT_TRUE(ending.bySigpipe) << ending.status;
            EXPECT_EQ(ending.err, "");
        }
    }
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

TEST(CliOutput, TheProgressLineFitsTheTerminal) {
    TempDir dir;
    const fs::path deep = dir / "a-rather-long-folder-name" / "and-another-one-below-it";
    fs::create_directories(deep);
    std::vector<std::string> args = {"check", "--json"};
    for (int i = 0; i < 8; ++i) {
        const fs::path file = deep / ("model-with-a-long-name-" + std::to_string(i) + ".mdl");
        WriteBytes(file, Model(1, 0));
        args.push_back(file.string());
    }
    for (const unsigned short columns : std::vector<unsigned short>{40, 12, 200}) {
        SCOPED_TRACE(columns);
        const ProgramResult r = Cli(args, test::StderrTo::Terminal, columns);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err.find('\n'), std::string::npos) << "never a new line: " << r.err;
        const auto all = ProgressDraws(r.err);
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.back(), "") << "cleared at the end";
        std::vector<std::string> draws;
        for (const std::string& draw : all)
            if (!draw.empty()) draws.push_back(draw);
        ASSERT_EQ(draws.size(), 8u) << r.err;
        EXPECT_EQ(all.size(), 9u) << "redrawn in place; standard output is no terminal here";
        for (std::size_t i = 0; i < draws.size(); ++i) {
            EXPECT_LT(draws[i].size(), columns) << draws[i];
            EXPECT_EQ(draws[i].rfind("[" + std::to_string(i + 1) + "/8]", 0), 0u) << draws[i];
        }
        if (columns == 40) {
            EXPECT_EQ(draws[0], "[1/8] " + args[2].substr(0, 10) + "..." +
                                    args[2].substr(args[2].size() - 20));
        }
        if (columns == 200) {
            EXPECT_EQ(draws[7], "[8/8] " + args[9]);
        }
    }
}

TEST(CliOutput, TheProgressLineNeverCutsACharacter) {
    TempDir dir;
    std::vector<std::string> args = {"check", "--json"};
    for (int i = 0; i < 6; ++i) {
        const fs::path file = dir / ("模型" + std::string("\x1b") +
                                     "飞机飞机飞机飞机飞机飞机飞机-" + std::to_string(i) + ".mdl");
        WriteBytes(file, Model(1, 0));
        args.push_back(file.string());
    }
    const ProgramResult r = Cli(args, test::StderrTo::Terminal, 30);
    EXPECT_EQ(r.status, 0);
    for (const std::string& draw : ProgressDraws(r.err)) {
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

TEST(CliOutput, DryRunPredictsTheRefusalsOfTheRealRun) {
    TempDir dir;
    const auto locked = dir / "locked.mdl";
    const auto backedUp = dir / "backed.mdl";
    const auto clean = dir / "clean.mdl";
    const Bytes model = Model(1, 1);
    WriteBytes(locked, model);
    WriteBytes(backedUp, model);
    WriteBytes(dir / "backed.mdl.bak", {9});
    WriteBytes(clean, Model(0, 0));
    // The immutable flag, so that the refusal reads the same for any user.
    test::Unwritable lock(locked, test::Unwritable::Way::ImmutableFlag);
    if (!lock.ok()) GTEST_SKIP() << lock.reason();
    // Nothing to write: no refusal either way.
    test::Unwritable lockClean(clean, test::Unwritable::Way::ImmutableFlag);
    ASSERT_TRUE(lockClean.ok()) << lockClean.reason();

    struct Case {
        fs::path file;
        bool backup;
        int status;
        std::string err;
    };
    const std::string kept = " (1 rocket, 1 bomb, 0 drop tanks left)\n";
    const std::vector<Case> cases = {
        {locked, false, 1,
         "brennick-cli: " + locked.string() + ": cannot open for writing: Operation not permitted" +
             kept},
        {backedUp, true, 1,
         "brennick-cli: " + backedUp.string() +
             ": backup backed.mdl.bak already exists, nothing was changed: move the old backup "
             "away, or run without --backup" +
             kept},
        {clean, true, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        std::vector<std::string> args = {"convert"};
        if (c.backup) args.push_back("--backup");
        args.push_back(c.file.string());
        const Bytes before = ReadBytes(c.file);
        std::vector<std::string> dry = args;
        dry.insert(dry.begin() + 1, "--dry-run");
        const ProgramResult predicted = Cli(dry);
        EXPECT_EQ(predicted.status, c.status);
        EXPECT_EQ(predicted.err, c.err);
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
    EXPECT_EQ(ReadBytes(dir / "backed.mdl.bak"), (Bytes{9}));
}

TEST(CliOutput, VersionTexts) {
    const ProgramResult plain = Cli({"version"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out.rfind("Version ", 0), 0u) << "the program's line first: " << plain.out;
    const ProgramResult missing = Cli({"version", "nothere.dll"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "nothere.dll: Not Found\n");
    EXPECT_EQ(missing.err, "brennick-cli: nothere.dll: not found, or it has no version record\n");
}

}  // namespace
}  // namespace brennick

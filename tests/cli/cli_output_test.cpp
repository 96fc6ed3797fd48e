// brennick-cli's standard output where it fails or its reader quits early:
// a failed write is an error on standard error with exit status 1, and a
// closed pipe ends the tool in silence by SIGPIPE, as a pipeline expects,
// even when SIGPIPE was ignored by whoever started it. POSIX: /dev/full,
// closed descriptors and signals.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/cli.h"
#include "support/model_bytes.h"
#include "support/test_files.h"

extern char** environ;

namespace brennick {
namespace {

using test::TempDir;
using test::WriteBytes;

// How a run with standard output on outFd (closed when outFd is -1) ended.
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
    const std::string program = test::CliProgram();
    std::vector<std::string> argvStrings = {program};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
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

// Every way the tool prints on standard output.
std::vector<std::vector<std::string>> OutputtingRuns(const TempDir& dir) {
    const std::string model = (dir / "a.mdl").string();
    return {{"check", model},
            {"check", "--json", "--records", model},
            {"convert", "--dry-run", model},
            {"version"},
            {"--help"},
            {"check", "--help"},
            {"--version"}};
}

TEST(CliOutput, AFailedWriteToStandardOutputIsAnError) {
    TempDir dir;
    WriteBytes(dir / "a.mdl", test::Model(2, 1, 0));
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
    WriteBytes(dir / "a.mdl", test::Model(2, 1, 0));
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

}  // namespace
}  // namespace brennick

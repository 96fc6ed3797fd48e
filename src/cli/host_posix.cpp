/*
 * Implements the host functions with POSIX calls. Terminal questions go straight to the file
 * descriptors, and Console has nothing to set or restore. The rest deals with SIGPIPE: it is
 * ignored while a BrokenPipeFailsWrites object lives, and EndAfterBrokenPipe puts the default
 * action back before raising it.
 */
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "cli/host.h"

namespace brennick::cli {

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

Console::Console() = default;
Console::~Console() = default;

bool StderrTakesControls() { return ::isatty(STDERR_FILENO) == 1; }

bool StdoutIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

int StderrColumns() {
    winsize size{};
    // A terminal that does not know its size reports 0 columns, which already means unknown to the
    // caller.
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

bool IsBrokenPipe(int errorCode) { return errorCode == EPIPE; }

void EndAfterBrokenPipe() {
    // SIGPIPE may have been ignored by whoever started us; end as if it had not.
    std::signal(SIGPIPE, SIG_DFL);
    // A blocked signal would stay pending when raised, so it is unblocked first.
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    ::sigprocmask(SIG_UNBLOCK, &pipeOnly, nullptr);
    std::raise(SIGPIPE);
    // Reached only if the signal did not end the process; the function must not return.
    std::_Exit(1);
}

BrokenPipeFailsWrites::BrokenPipeFailsWrites() : saved_(std::signal(SIGPIPE, SIG_IGN)) {}

BrokenPipeFailsWrites::~BrokenPipeFailsWrites() {
    // SIG_ERR means the constructor changed nothing, so there is nothing to put back.
    if (saved_ != SIG_ERR) std::signal(SIGPIPE, saved_);
}

void GiveUpStandardOutput() {
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nowhere >= 0) {
        ::dup2(nowhere, STDOUT_FILENO);
        ::close(nowhere);
    }
    std::clearerr(stdout);
}

std::filesystem::path OwnProgramFile() {
    std::error_code error;
    // Where this link cannot be read, the result is an empty path.
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self;
}

}  // namespace brennick::cli

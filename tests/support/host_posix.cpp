/*
 * Starts programs with posix_spawn and collects their output and way of ending, and answers the
 * tests' other questions about a POSIX system with direct calls. The three runners share one
 * pattern: make close-on-exec descriptors, describe the child's standard streams as file actions,
 * start it through Spawn, close the child's ends here, read to the end, then reap it with waitpid.
 * Failures to start throw instead of returning a result. The environment, signal dispositions and
 * file size limit changed here belong to the whole process, so they also reach code and programs
 * outside the call that set them.
 */
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "support/host.h"

// Handed to each started program, so changes made by SetEnvironment and UnsetEnvironment reach the
// programs started after them.
extern char** environ;

namespace brennick::test {

namespace {

// posix_spawn of program with args (argv[0] is program); its result.
int Spawn(pid_t& pid, const std::string& program, const std::vector<std::string>& args,
          const posix_spawn_file_actions_t* actions, const posix_spawnattr_t* attributes) {
    // argv points into these strings, so the vector is filled completely before any pointer is
    // taken and lives until posix_spawn returns.
    std::vector<std::string> argvStrings = {program};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The result is the error number itself, 0 on success; posix_spawn does not report through
    // errno, which is why callers pass the result to strerror.
    return ::posix_spawn(&pid, program.c_str(), actions, attributes, argv.data(), environ);
}

}  // namespace

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         StderrTo stderrTo, unsigned short columns) {
    int outPipe[2];
    int errFds[2];  // [0] read end, [1] the child's end
    // Close-on-exec keeps the original descriptors out of the program; the copies that dup2 makes
    // in the child do not carry the flag and stay open.
    if (::pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    if (stderrTo == StderrTo::Pipe) {
        if (::pipe2(errFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    } else {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = columns;
        // With columns 0 no size is passed at all, so the terminal keeps its unset size rather
        // than 24 rows by 0 columns.
        if (::openpty(&errFds[0], &errFds[1], nullptr, nullptr, columns > 0 ? &size : nullptr) != 0)
            throw std::runtime_error("openpty");
        ::fcntl(errFds[0], F_SETFD, FD_CLOEXEC);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int spawned = Spawn(pid, program, args, &actions, nullptr);
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errFds[1]);
    // The child's ends are closed in this process by now, whether the start worked or not. A write
    // end left open here would keep the reads below from ever seeing the end of the output.
    if (spawned != 0) {
        ::close(outPipe[0]);
        ::close(errFds[0]);
        throw std::runtime_error("cannot start " + program);
    }

    ProgramResult result;
    // Both streams are watched together: reading one to its end first could block forever while
    // the program waits on a full pipe for the other.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errFds[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        // The 30 seconds count from the last output, since each pass starts a new wait.
        if (::poll(fds, 2, 30000) <= 0) break;  // a hung program fails the test, not the run
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {  // a closed pty reads as EIO
                ::close(fds[i].fd);
                // poll skips negative descriptors, so a finished stream no longer wakes the loop,
                // and the cleanup below does not close it twice.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& fd : fds)
        if (fd.fd >= 0) ::close(fd.fd);
    int status = 0;
    // Streams still open mean the loop gave up waiting. The kill comes before waitpid, which would
    // otherwise wait for the hung program; one ended this way gets status -1.
    if (open > 0) ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

OutputEnding RunWithStdout(const std::string& program, const std::vector<std::string>& args,
                           StdoutTo to) {
    // Stays -1 for StdoutTo::Closed, which later selects closing the descriptor over replacing it.
    // Standard input is not redirected here: the program shares this process's own.
    int outFd = -1;
    if (to == StdoutTo::FailingDevice) {
        outFd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        if (outFd < 0) throw std::runtime_error("cannot open /dev/full");
    } else if (to == StdoutTo::GoneReader || to == StdoutTo::GoneReaderIgnored) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        ::close(out[0]);  // the reader is gone before the first line
        outFd = out[1];
    }
    int errPipe[2];
    if (::pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    // The program's SIGPIPE is ignored or at its default, whatever this
    // process does with it (a write to the pipe here must not end the test).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    // An ignored signal stays ignored across exec, which is how GoneReaderIgnored reaches the
    // program. In the other cases SETSIGDEF puts the default back in the child alone. The
    // disposition of this process is restored right after the spawn.
    void (*const before)(int) = std::signal(SIGPIPE, SIG_IGN);
    if (to != StdoutTo::GoneReaderIgnored) {
        posix_spawnattr_setsigdefault(&attributes, &pipeOnly);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    }
    pid_t pid = 0;
    const int spawned = Spawn(pid, program, args, &actions, &attributes);
    std::signal(SIGPIPE, before);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(errPipe[1]);
    if (outFd >= 0) ::close(outFd);
    if (spawned != 0) {
        ::close(errPipe[0]);
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(spawned));
    }
    OutputEnding ending;
    char buffer[4096];
    // Standard error is drained before waitpid: a program blocked on a full pipe would never end.
    for (ssize_t got; (got = ::read(errPipe[0], buffer, sizeof buffer)) > 0;)
        ending.err.append(buffer, static_cast<std::size_t>(got));
    ::close(errPipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // With SIGPIPE ignored the write fails with EPIPE instead, so a program that handles it exits
    // normally and this is false.
    ending.quietPipeEnd = WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE;
    ending.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ending;
}

ProgramResult RunReadingOneLine(const std::string& program, const std::vector<std::string>& args,
                                const std::function<void()>& afterClose) {
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    // Without this the program would inherit an ignored SIGPIPE from this process and would not be
    // ended by it.
    posix_spawnattr_setsigdefault(&attributes, &pipeOnly);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int spawned = Spawn(pid, program, args, &actions, &attributes);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0) {
        ::close(out[0]);
        ::close(err[0]);
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(spawned));
    }
    ProgramResult result;
    char c = 0;
    // Reading single bytes stops exactly after the line end: of "a\nb\n" only "a\n" is taken, and
    // the rest is dropped with the pipe. Output that ends without a line end is kept whole.
    while (::read(out[0], &c, 1) == 1) {
        result.out.push_back(c);
        if (c == '\n') break;
    }
    ::close(out[0]);
    // Runs while the program may still be going, with the reader already gone, so a later write of
    // the program meets a broken pipe.
    afterClose();
    char buffer[4096];
    for (ssize_t got; (got = ::read(err[0], buffer, sizeof buffer)) > 0;)
        result.err.append(buffer, static_cast<std::size_t>(got));
    ::close(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string FailingDeviceError() { return std::generic_category().message(ENOSPC); }

std::string NoStdoutReason() { return {}; }

bool UnderWine() { return false; }

std::uintmax_t LinkCount(const std::filesystem::path& path) {
    return std::filesystem::hard_link_count(path);
}

std::vector<InterruptWay> InterruptWays() {
    // By the rule of 128 + number, SIGINT (2) stands for exit status 130, SIGTERM (15) for 143 and
    // SIGHUP (1) for 129.
    return {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
}

std::string InterruptsNotDelivered() { return {}; }

void RaiseInterrupt(int number, const std::function<bool()>& /*taken*/) { std::raise(number); }

std::string CannotGiveATerminal() { return {}; }

std::vector<std::filesystem::path> Devices(const std::filesystem::path& dir) {
    const std::filesystem::path fifo = dir / "fifo.mdl";
    // mkfifo fails on an existing name, so a second call with the same dir throws.
    if (::mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
    return {fifo, "/dev/null", "/dev/zero"};
}

bool MakeFifo(const std::filesystem::path& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

bool NamesAreBytes() { return true; }

bool CaseSensitiveNames() { return true; }

std::string NoSuchFile() { return std::generic_category().message(ENOENT); }

std::FILE* OpenStream(const std::filesystem::path& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

long ProcessId() { return static_cast<long>(::getpid()); }

// The final 1 replaces a value that is already set.
void SetEnvironment(const std::string& name, const std::string& value) {
    ::setenv(name.c_str(), value.c_str(), 1);
}

// A variable set to nothing gives an empty string, not nullopt. The value is copied because a
// later change of the environment may invalidate getenv's pointer.
std::optional<std::string> EnvironmentValue(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

void UnsetEnvironment(const std::string& name) { ::unsetenv(name.c_str()); }

std::int64_t ModificationTime(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw std::runtime_error("cannot stat " + path.string() + ": " + std::strerror(errno));
    // Nanoseconds since the epoch: 1 second and 5 nanoseconds give 1'000'000'005.
    // SetModificationTime splits the number the same way, so a value read here can be put back
    // exactly.
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

void SetModificationTime(const std::filesystem::path& path, std::int64_t time) {
    timespec times[2] = {};
    // Leaves the access time as it is; only the second entry, the modification time, is set.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(time / 1'000'000'000);
    times[1].tv_nsec = static_cast<long>(time % 1'000'000'000);
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        throw std::runtime_error("cannot set the time of " + path.string() + ": " +
                                 std::strerror(errno));
}

std::filesystem::path MemoryFolder() {
    std::error_code missing;
    const std::filesystem::path memory = "/dev/shm";
    // The error_code overload turns a missing folder into false instead of an exception.
    return std::filesystem::is_directory(memory, missing) ? memory
                                                          : std::filesystem::temp_directory_path();
}

std::string StateFolderVariable() { return "XDG_STATE_HOME"; }

void KillThisProcess() {
    ::kill(::getpid(), SIGKILL);
    std::abort();  // not reached
}

char PathListSeparator() { return ':'; }

// Only the soft limit changes. The hard limit stays, so the destructor may raise the soft one
// again without privileges; a maxBytes above the hard limit is refused and ends up in reason_. A
// write that starts below the limit is cut short at it: with a limit of 100 and a file of 90
// bytes, writing 20 stores 10, and the next write fails.
FileSizeLimit::FileSizeLimit(std::uint64_t maxBytes) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) {
        reason_ = std::string("cannot read the file size limit: ") + std::strerror(errno);
        return;
    }
    before_ = limit.rlim_cur;
    limit.rlim_cur = maxBytes;
    // Past the limit the kernel sends SIGXFSZ, which would end the writer;
    // ignored (and so ignored in the programs started), the write fails instead.
    std::signal(SIGXFSZ, SIG_IGN);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        reason_ = std::string("cannot set the file size limit: ") + std::strerror(errno);
        return;
    }
    // Set only once the limit is in force, so that the destructor never writes back a limit this
    // object did not change.
    set_ = true;
}

namespace {

// The write past the limit raises SIGXFSZ; the program then ends by SIGKILL.
extern "C" void KillOnFileSizeSignal(int) { ::kill(::getpid(), SIGKILL); }

}  // namespace

std::string EndAtAWritePast(std::uint64_t maxBytes) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return std::string("cannot read the file size limit: ") + std::strerror(errno);
    limit.rlim_cur = maxBytes;
    // The handler is in place before the limit, so no write can meet the signal's default action
    // in between. It shares SIGXFSZ with FileSizeLimit: whichever ran last decides what a write
    // past the limit does. Nothing here takes the limit back.
    std::signal(SIGXFSZ, KillOnFileSizeSignal);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return std::string("cannot set the file size limit: ") + std::strerror(errno);
    return {};
}

FileSizeLimit::~FileSizeLimit() {
    if (!set_) return;
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Puts back the value found at construction, so objects that overlap must end in reverse
    // order.
    limit.rlim_cur = before_;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

void ResizeThrough(const files::RegularFile& file, std::uint64_t size) {
    // Growing the file fills the new part with zero bytes; the handle's file position does not
    // move.
    if (::ftruncate(static_cast<int>(file.NativeHandle()), static_cast<off_t>(size)) != 0)
        throw std::runtime_error(std::string("cannot resize the file: ") + std::strerror(errno));
}

// The path is never opened and handle_ keeps its -1, so the destructor has nothing to close.
HeldForWriting::HeldForWriting(const std::filesystem::path& /*path*/)
    : reason_("on POSIX a file open for writing keeps no other program out") {}

HeldForWriting::~HeldForWriting() = default;

}  // namespace brennick::test

// What the tests need from the system they run on, one source file per
// system (host_posix.cpp, host_win.cpp): running a program and collecting its
// output, devices, the system's own words for common failures, and the
// environment. Files this process cannot write are in support/unwritable.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/regularfile.h"

namespace brennick::test {

struct ProgramResult {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    std::string out;  // line ends as "\n" on every system
    std::string err;
};

enum class StderrTo { Pipe, Terminal };

// Runs program with args (argv[0] is program); arguments and output are UTF-8.
// With StderrTo::Terminal the program's standard error is a pseudo-terminal,
// columns wide (0: a size the terminal does not know), whose output lands in
// err (see CannotGiveATerminal). A program that hangs is stopped after 30
// seconds and fails the test rather than the run.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         StderrTo stderrTo = StderrTo::Pipe, unsigned short columns = 0);

// Where RunWithStdout sends the program's standard output.
enum class StdoutTo {
    FailingDevice,     // a device where every write fails (see FailingDeviceError)
    Closed,            // no standard output at all
    GoneReader,        // a pipe whose reader closed it before the program started
    GoneReaderIgnored  // the same, with SIGPIPE ignored by the program's parent
                       // (as the program inherits it); on Windows as GoneReader
};

struct OutputEnding {
    int status = -1;            // exit status, -1 when ended by a signal
    bool quietPipeEnd = false;  // ended as a pipeline expects when its reader quit:
                                // by SIGPIPE on POSIX, exit status 1 on Windows
    std::string err;            // standard error, line ends as "\n"
};

// Runs program with args and its standard output sent where `to` says.
OutputEnding RunWithStdout(const std::string& program, const std::vector<std::string>& args,
                           StdoutTo to);

// Runs program with args, its standard output a pipe that this process reads
// up to the end of the first line and then closes, as `| head -1` does; then
// calls afterClose and waits for the program. out holds that first line; the
// status is -1 when a signal ended the program. Its SIGPIPE is at its
// default, as a shell leaves it. Standard error is read only after the close:
// the program must not fill a pipe with it before its first line.
ProgramResult RunReadingOneLine(const std::string& program, const std::vector<std::string>& args,
                                const std::function<void()>& afterClose);

// The system's words for a write to StdoutTo::FailingDevice: /dev/full on
// Linux ("No space left on device"); on Windows, which has no device that
// fails writes, a file opened for reading only, which the C runtime reports
// as "Bad file descriptor".
std::string FailingDeviceError();

// Empty where a program started without standard output (StdoutTo::Closed)
// fails its writes (POSIX: EBADF); else why it cannot (Windows, where the
// C runtime drops what goes to a standard handle the program was not given).
std::string NoStdoutReason();

// The requests to end a program that this system can deliver to brennick-cli
// under test (through the tests' own build of it, support/cli.h): the number
// the request carries and the name the program reports. Its exit status is
// 128 + number.
struct InterruptWay {
    int number;
    std::string name;
};
std::vector<InterruptWay> InterruptWays();
// The requests the system knows but cannot deliver under test, and why;
// empty when InterruptWays has them all.
std::string InterruptsNotDelivered();

// Raises in this process the request of that number (from InterruptWays) as
// the system delivers it. On POSIX a signal, whose handler has run when this
// returns. On Windows Ctrl-C or Ctrl-Break through the console, to every
// process on it, as pressing the keys would send them; the system runs the
// handler on a thread of its own, and this waits until taken() says the
// program has the request (or holds it until the record being written is
// whole). A request that cannot be raised is said on standard error.
void RaiseInterrupt(int number, const std::function<bool()>& taken);

// Whether this process runs under Wine.
bool UnderWine();

// The number of names (hard links) of a file; std::filesystem says 1 on
// Windows whatever there are.
std::uintmax_t LinkCount(const std::filesystem::path& path);

// Whether RunProgram can give a program a terminal here; empty when it can,
// else the reason (Wine gives no pseudo-terminal).
std::string CannotGiveATerminal();

// Paths that name something other than a regular file or a folder, which no
// reader may open or wait on: a FIFO made in dir (without a writer), /dev/null
// and /dev/zero on Linux; the NUL device on Windows.
std::vector<std::filesystem::path> Devices(const std::filesystem::path& dir);

// Makes a FIFO at path; false where the file system has none (Windows).
bool MakeFifo(const std::filesystem::path& path);

// Whether names that differ in case only name different files (Linux), or
// one file (Windows).
bool CaseSensitiveNames();

// Whether file names are bytes (Linux), so a name may be no UTF-8; on
// Windows they are UTF-16.
bool NamesAreBytes();

// The system's words for a path that does not exist.
std::string NoSuchFile();

// std::fopen for a path of this system (_wfopen on Windows, where a narrow
// name would go through the ANSI code page).
std::FILE* OpenStream(const std::filesystem::path& path, const char* mode);

// This process's id.
long ProcessId();

// Sets an environment variable (UTF-8) for this process and its children.
void SetEnvironment(const std::string& name, const std::string& value);
// The variable's value, nothing when it is not set; and removing it.
std::optional<std::string> EnvironmentValue(const std::string& name);
void UnsetEnvironment(const std::string& name);

// A file's time of last change, exactly, in the system's own units, and
// setting it back as `cp -p` or `rsync -t` do (std::filesystem keeps whole
// seconds only on Windows). Both throw std::runtime_error on failure.
std::int64_t ModificationTime(const std::filesystem::path& path);
void SetModificationTime(const std::filesystem::path& path, std::int64_t time);

// Sets the length of a file through a handle of this process open for update.
// How a test changes a model behind a run's back while the run holds it: on
// Windows the run's handle keeps every other writer out. Throws
// std::runtime_error on failure.
void ResizeThrough(const files::RegularFile& file, std::uint64_t size);

// Holds a file open for writing, letting others read and write it, as an
// editor or a simulator may hold a model, until the object goes. On Windows a
// run then cannot open the model for itself alone; on POSIX an open file
// keeps nobody out, and ok() is false with the reason.
class HeldForWriting {
  public:
    explicit HeldForWriting(const std::filesystem::path& path);
    ~HeldForWriting();
    HeldForWriting(const HeldForWriting&) = delete;
    HeldForWriting& operator=(const HeldForWriting&) = delete;
    bool ok() const { return reason_.empty(); }
    const std::string& reason() const { return reason_; }

  private:
    [[maybe_unused]] std::intptr_t handle_ = -1;
    std::string reason_;
};

// A folder for scratch files where a flush costs nothing: /dev/shm on Linux
// (memory), else the system's temporary folder.
std::filesystem::path MemoryFolder();

// The variable that points the program's state folder elsewhere:
// XDG_STATE_HOME on Linux, LOCALAPPDATA on Windows.
std::string StateFolderVariable();

// Ends this process at once, as kill -9 or a crash would: no handler, no
// destructor, no flush (SIGKILL on Linux, TerminateProcess on Windows).
[[noreturn]] void KillThisProcess();

// The separator of the folders in PATH.
char PathListSeparator();

// Makes this process end at once by SIGKILL (no handler of its own, no
// flush) at its first write that takes a file past maxBytes: the file size
// limit, whose signal sends it. Empty when it is set; else why not (Windows
// has no such limit).
std::string EndAtAWritePast(std::uint64_t maxBytes);

// For the object's lifetime no file this process or a program it starts
// writes may grow past maxBytes: a write beyond fails (EFBIG, "File too
// large") rather than ending the writer. Linux only (a resource limit);
// elsewhere ok() is false and reason() says why.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(std::uint64_t maxBytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return reason_.empty(); }
    const std::string& reason() const { return reason_; }

  private:
    std::uint64_t before_ = 0;
    bool set_ = false;
    std::string reason_;
};

}  // namespace brennick::test

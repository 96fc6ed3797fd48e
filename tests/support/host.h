// What the tests need from the system they run on, one source file per
// system (host_posix.cpp, host_win.cpp): running a program and collecting its
// output, making a file unwritable even for root, the system's own words for
// common failures, and the environment.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace brennick::test {

struct ProgramResult {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    std::string out;  // line ends as "\n" on every system
    std::string err;
};

enum class StderrTo { Pipe, Terminal };

// Runs program with args (argv[0] is program); arguments and output are UTF-8.
// With StderrTo::Terminal the program's standard error is a terminal, whose
// output lands in err (see CanGiveATerminal). A program that hangs is stopped
// after 30 seconds and fails the test rather than the run.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         StderrTo stderrTo = StderrTo::Pipe);

// Whether RunProgram can give a program a terminal here; empty when it can,
// else the reason (Wine gives no pseudo-terminal).
std::string CannotGiveATerminal();

// Keeps a file unwritable for its lifetime, in a way that also stops root,
// while reading it stays possible. On Linux the immutable flag (chattr +i)
// does it, and it stops writes through handles opened before as well. On
// Windows, RefuseOpening holds a handle open that shares reading only, so
// opening for writing fails; FailWrites holds a shared lock on every byte, so
// opening succeeds and each write fails.
class UnwritableFile {
  public:
    enum class Way { RefuseOpening, FailWrites };
    explicit UnwritableFile(std::filesystem::path path, Way way = Way::RefuseOpening);
    ~UnwritableFile();
    UnwritableFile(const UnwritableFile&) = delete;
    UnwritableFile& operator=(const UnwritableFile&) = delete;
    // Empty when the file is unwritable, else why it could not be made so.
    const std::string& error() const { return error_; }
    // The system's words for a write-open of the file refused now.
    static std::string Refusal();
    // Empty where Way::FailWrites works; else why not (Wine does not hold
    // writes to byte-range locks).
    static std::string CannotFailWrites();

  private:
    std::filesystem::path path_;
    std::string error_;
    std::intptr_t handle_ = -1;
};

// Paths that name something other than a regular file or a folder, which no
// reader may open or wait on: a FIFO made in dir (without a writer), /dev/null
// and /dev/zero on Linux; the NUL device on Windows.
std::vector<std::filesystem::path> Devices(const std::filesystem::path& dir);

// While it lives, this process acts as the user nobody (its effective user
// id dropped), for files that root may read or write but others may not.
class AsNobody {
  public:
    AsNobody();
    ~AsNobody();
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;
    bool ok() const { return ok_; }

  private:
    bool ok_ = false;
};
// Empty where AsNobody works; else why this system cannot do it (Wine runs
// every program as the one user who started it).
std::string CannotBecomeNobody();

// Makes a FIFO at path; false where the file system has none (Windows).
bool MakeFifo(const std::filesystem::path& path);

// Whether names that differ in case only name different files (Linux), or
// one file (Windows).
bool CaseSensitiveNames();

// The system's words for a path that does not exist.
std::string NoSuchFile();

// std::fopen for a path of this system (_wfopen on Windows, where a narrow
// name would go through the ANSI code page).
std::FILE* OpenStream(const std::filesystem::path& path, const char* mode);

// This process's id.
long ProcessId();

// Sets an environment variable (UTF-8) for this process and its children.
void SetEnvironment(const std::string& name, const std::string& value);

// The separator of the folders in PATH.
char PathListSeparator();

}  // namespace brennick::test

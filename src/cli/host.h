// What the command-line tool needs from the system it runs on: its arguments
// as UTF-8, a console that shows UTF-8 text and the progress line's controls,
// the standard streams, and the path of its own program file. One source file
// per system (host_posix.cpp, host_win.cpp).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace brennick::cli {

// The program's arguments in UTF-8, argv[0] first. On Windows they are read
// from the wide command line, so names outside the ANSI code page survive;
// elsewhere they are argv as it is.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// While it lives, text written to a Windows console in UTF-8 shows as such,
// and the console on standard error takes the "\r" and erase-line controls
// of the progress line; the console's own settings come back when it goes.
// Output to a pipe or a file is UTF-8 in any case. Nothing to do elsewhere.
// This is the one place that changes the console's settings.
class Console {
  public:
    Console();
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

  private:
    [[maybe_unused]] unsigned int savedCodePage_ = 0;  // Windows only
    [[maybe_unused]] unsigned long savedMode_ = 0;
    [[maybe_unused]] bool modeSaved_ = false;
};

// True when standard error is a terminal that takes the "\r" and erase-line
// controls the progress line uses (on Windows, once Console turned them on).
bool StderrTakesControls();

// True when standard output is a terminal.
bool StdoutIsTerminal();

// The width of the terminal on standard error in columns; 0 when unknown.
int StderrColumns();

// True when errorCode (an errno value) says the reader of a pipe went away.
bool IsBrokenPipe(int errorCode);

// Ends the program at once and in silence, as a reader that quit early
// expects: on POSIX by the SIGPIPE that a write would have raised.
[[noreturn]] void EndAfterBrokenPipe();

// While it lives, a write to a pipe whose reader quit fails (EPIPE) rather
// than ending the program: on POSIX SIGPIPE is ignored, and comes back as it
// was after. Nothing to do on Windows, where no signal ends a writer.
class BrokenPipeFailsWrites {
  public:
    BrokenPipeFailsWrites();
    ~BrokenPipeFailsWrites();
    BrokenPipeFailsWrites(const BrokenPipeFailsWrites&) = delete;
    BrokenPipeFailsWrites& operator=(const BrokenPipeFailsWrites&) = delete;

  private:
    [[maybe_unused]] void (*saved_)(int) = nullptr;  // POSIX only
};

// Gives up standard output for good: what the C library still holds for it,
// and anything written to it later, goes nowhere, so that neither a later
// flush nor the one at exit fails again (on POSIX, where that failure could
// raise SIGPIPE, it now goes to /dev/null).
void GiveUpStandardOutput();

// The full path of this program's file; empty when the system does not say.
std::filesystem::path OwnProgramFile();

}  // namespace brennick::cli

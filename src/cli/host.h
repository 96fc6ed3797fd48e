// What the command-line tool needs from the system it runs on: its arguments
// as UTF-8, a console that shows UTF-8 text, and the path of its own program
// file (cli/terminal.h has the terminal itself). One source file per system
// (host_posix.cpp, host_win.cpp) implements it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace brennick::cli {

// The program's arguments in UTF-8, argv[0] first. On Windows they are read
// from the wide command line, so names outside the ANSI code page survive;
// elsewhere they are argv as it is.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// While it lives, text written to a Windows console in UTF-8 shows as such
// (and the console understands the escape sequences of the progress line);
// the console's own settings come back when it goes. Output to a pipe or a
// file is UTF-8 in any case. Nothing to do elsewhere.
class Utf8Console {
  public:
    Utf8Console();
    ~Utf8Console();
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

  private:
    [[maybe_unused]] unsigned int savedCodePage_ = 0;  // Windows only
    [[maybe_unused]] unsigned long savedMode_ = 0;
    [[maybe_unused]] bool modeSaved_ = false;
};

// The full path of this program's file; empty when the system does not say.
std::filesystem::path OwnProgramFile();

}  // namespace brennick::cli

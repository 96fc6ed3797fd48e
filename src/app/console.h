// Standard output of the window program, for the few lines it prints instead
// of opening its window (--help, --version). One source file per system
// (console_posix.cpp, console_win.cpp).
#pragma once

#include <string>
#include <string_view>

namespace brennick {

// Writes text (UTF-8, lines ending in "\n") to standard output and pushes it
// out. On Windows a window program started from a console is given no
// standard output of its own; the text then goes to that console. False, with
// error set, when it could not be written.
bool WriteToStandardOutput(std::string_view text, std::string& error);

}  // namespace brennick

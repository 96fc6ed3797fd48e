/*
 * Asks the Windows console about standard error and standard output, and covers the case of a pipe
 * whose reader has gone.
 */
#include "cli/terminal.h"

#include <cerrno>
#include <cstdlib>

#include "formats/win32.h"

namespace brennick::cli {

bool PrepareStderrTerminal() {
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    // GetConsoleMode fails for a handle redirected to a file or a pipe, so those give false here.
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return false;
    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
    return SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool StdoutIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

int StderrColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) return 0;
    // Both edges are inclusive: Left 0 and Right 119 make 120 columns.
    return info.srWindow.Right - info.srWindow.Left + 1;
}

// The C runtime reports a pipe whose reader has gone as EPIPE, sometimes as
// EINVAL.
bool IsBrokenPipe(int errorCode) { return errorCode == EPIPE || errorCode == EINVAL; }

// _Exit runs no atexit functions and no static destructors.
void EndAfterBrokenPipe() { std::_Exit(1); }

}  // namespace brennick::cli

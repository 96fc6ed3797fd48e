/*
 * Implements the host functions with the Windows console API. Console saves the code page and the
 * mode of standard error, changes them, and restores them when destroyed. StderrTakesControls
 * reads the live mode, so it has to be asked after Console was constructed.
 */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "base/unicode.h"
#include "base/win32.h"
#include "cli/host.h"
// shellapi.h needs windows.h before it.
#include <shellapi.h>

namespace brennick::cli {

namespace {

// GetConsoleMode fails for a pipe or a file, which makes it the test for a console; mode is
// meaningful only when this returns true.
bool IsConsole(DWORD stream, DWORD& mode) {
    return GetConsoleMode(GetStdHandle(stream), &mode) != 0;
}

}  // namespace

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // Without the wide arguments, the narrow ones are used as they are.
    if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) {
        const std::u16string arg(wide[i], wide[i] + std::wcslen(wide[i]));
        args.push_back(base::Utf8FromUtf16(arg, base::InvalidText::Replace));
    }
    // One block holds the pointers and the strings, so it is freed once, after every argument has
    // been converted.
    LocalFree(wide);
    return args;
}

Console::Console() {
    DWORD outMode = 0;
    DWORD errMode = 0;
    const bool errConsole = IsConsole(STD_ERROR_HANDLE, errMode);
    // With neither stream on a console nothing is changed, and savedCodePage_ stays 0, which tells
    // the destructor to leave the code page alone.
    if (!IsConsole(STD_OUTPUT_HANDLE, outMode) && !errConsole) return;
    savedCodePage_ = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
    if (errConsole) {
        savedMode_ = errMode;
        modeSaved_ = true;
        // If the console refuses these flags its mode stays as it was, and StderrTakesControls
        // then answers false.
        SetConsoleMode(GetStdHandle(STD_ERROR_HANDLE),
                       errMode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
}

Console::~Console() {
    if (savedCodePage_ != 0) SetConsoleOutputCP(savedCodePage_);
    if (modeSaved_) SetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), savedMode_);
}

bool StderrTakesControls() {
    DWORD mode = 0;
    return IsConsole(STD_ERROR_HANDLE, mode) && (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool StdoutIsTerminal() {
    DWORD mode = 0;
    return IsConsole(STD_OUTPUT_HANDLE, mode);
}

int StderrColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) return 0;
    // Both edges are inclusive: a window from 0 to 119 is 120 columns wide.
    return info.srWindow.Right - info.srWindow.Left + 1;
}

// The C runtime reports a pipe whose reader has gone as EPIPE, sometimes as
// EINVAL.
bool IsBrokenPipe(int errorCode) { return errorCode == EPIPE || errorCode == EINVAL; }

void EndAfterBrokenPipe() { std::_Exit(1); }

BrokenPipeFailsWrites::BrokenPipeFailsWrites() = default;
BrokenPipeFailsWrites::~BrokenPipeFailsWrites() = default;

// A failed flush at exit ends nothing on Windows: what the C runtime still
// holds may stay where it is.
void GiveUpStandardOutput() { std::clearerr(stdout); }

std::filesystem::path OwnProgramFile() {
    std::wstring buffer(32768, L'\0');
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A path that does not fit is cut and the length returned equals the buffer's size, so that
    // case gives an empty path rather than a shortened one.
    if (length == 0 || length >= buffer.size()) return {};
    buffer.resize(length);
    return std::filesystem::path(buffer);
}

}  // namespace brennick::cli

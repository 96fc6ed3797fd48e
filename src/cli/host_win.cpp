#include <cerrno>
#include <cstdlib>

#include "cli/host.h"
#include "formats/pathtext.h"
#include "formats/win32.h"
// shellapi.h needs windows.h before it.
#include <shellapi.h>

namespace brennick::cli {

namespace {

std::string ToUtf8(const wchar_t* text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return {};
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), length, nullptr, nullptr);
    utf8.pop_back();  // the terminator
    return utf8;
}

bool IsConsole(DWORD stream, DWORD& mode) {
    return GetConsoleMode(GetStdHandle(stream), &mode) != 0;
}

}  // namespace

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) args.push_back(ToUtf8(wide[i]));
    LocalFree(wide);
    return args;
}

Console::Console() {
    DWORD outMode = 0;
    DWORD errMode = 0;
    const bool errConsole = IsConsole(STD_ERROR_HANDLE, errMode);
    if (!IsConsole(STD_OUTPUT_HANDLE, outMode) && !errConsole) return;
    savedCodePage_ = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
    if (errConsole) {
        savedMode_ = errMode;
        modeSaved_ = true;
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
    return info.srWindow.Right - info.srWindow.Left + 1;
}

// The C runtime reports a pipe whose reader has gone as EPIPE, sometimes as
// EINVAL.
bool IsBrokenPipe(int errorCode) { return errorCode == EPIPE || errorCode == EINVAL; }

void EndAfterBrokenPipe() { std::_Exit(1); }

std::string NameBytes(const std::filesystem::path& path) {
    const std::wstring& name = path.native();
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char32_t unit = static_cast<char16_t>(name[i]);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < name.size()) {
            const char32_t next = static_cast<char16_t>(name[i + 1]);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                formats::AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                ++i;
                continue;
            }
        }
        formats::AppendUtf8(out, unit);  // a lone surrogate keeps its own code
    }
    return out;
}

std::filesystem::path OwnProgramFile() {
    std::wstring buffer(32768, L'\0');
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0 || length >= buffer.size()) return {};
    buffer.resize(length);
    return std::filesystem::path(buffer);
}

}  // namespace brennick::cli

#include <string>
#include <system_error>

#include "app/console.h"
#include "base/unicode.h"
#include "base/win32.h"

namespace brennick {

namespace {

std::string SystemMessage(DWORD code) {
    return std::system_category().message(static_cast<int>(code));
}

}  // namespace

bool WriteToStandardOutput(std::string_view text, std::string& error) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE opened = INVALID_HANDLE_VALUE;
    if (out == nullptr || out == INVALID_HANDLE_VALUE) {
        // Started from a console without being given it (a window program
        // never is): write to that console, as a console program would.
        if (!AttachConsole(ATTACH_PARENT_PROCESS)) {
            error = "no standard output and no console: " + SystemMessage(GetLastError());
            return false;
        }
        opened =
            CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (opened == INVALID_HANDLE_VALUE) {
            error = SystemMessage(GetLastError());
            return false;
        }
        out = opened;
    }
    bool written = true;
    DWORD mode = 0;
    if (GetConsoleMode(out, &mode)) {
        // A console shows UTF-16 whatever its code page.
        const std::u16string wide = base::Utf16FromUtf8(text, base::InvalidText::Replace);
        DWORD put = 0;
        written =
            WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &put, nullptr) != 0;
    } else {
        // A file or a pipe gets the UTF-8 bytes, with the lines Windows ends in "\r\n".
        std::string lines;
        for (const char c : text) {
            if (c == '\n') lines += '\r';
            lines += c;
        }
        DWORD put = 0;
        written = WriteFile(out, lines.data(), static_cast<DWORD>(lines.size()), &put, nullptr) &&
                  put == lines.size();
    }
    if (!written) error = SystemMessage(GetLastError());
    if (opened != INVALID_HANDLE_VALUE) CloseHandle(opened);
    return written;
}

}  // namespace brennick

// hold_open FILE SHARE: another program holding a model open for writing, for
// the window's tests under Wine. Opens FILE for reading and writing, letting
// others share reading only (SHARE "read") or reading and writing (SHARE
// "read-write"), prints "held" once it has the file, and keeps it open until
// it is ended. Exits 2 on a usage error, 1 when the file cannot be opened.
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "base/win32.h"
// After windows.h, which it needs.
#include <shellapi.h>

int main() {
    // The wide command line: names outside the system's code page too.
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 3 ||
        (std::wcscmp(argv[2], L"read") != 0 && std::wcscmp(argv[2], L"read-write") != 0)) {
        std::fputs("usage: hold_open FILE read|read-write\n", stderr);
        return 2;
    }
    const DWORD share =
        std::wcscmp(argv[2], L"read") == 0 ? FILE_SHARE_READ : (FILE_SHARE_READ | FILE_SHARE_WRITE);
    HANDLE file = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const std::string reason = std::system_category().message(static_cast<int>(GetLastError()));
        std::fprintf(stderr, "hold_open: cannot open the file: %s\n", reason.c_str());
        return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    for (;;) Sleep(INFINITE);
}

/*
 * Answers the library search's platform questions through the Win32 API, in wide characters
 * throughout. A system call that fails contributes no folder, so callers get a shorter or empty
 * list instead of an error.
 */
#include <string>

#include "base/win32.h"
#include "lookup/versionlookup_native.h"

namespace brennick::lookup::native {

namespace fs = std::filesystem;

namespace {

// A folder from one of the system's GetXxxDirectoryW calls; empty on failure.
fs::path FolderFrom(const wchar_t* buffer, UINT length) {
    // A result above MAX_PATH is the size the call wanted, not a length, and the buffer then holds
    // no path.
    if (length == 0 || length > MAX_PATH) return {};
    return fs::path(std::wstring(buffer, length));
}

}  // namespace

char PathListSeparator() { return ';'; }

std::optional<fs::path> FindIgnoringCase(const fs::path&, const fs::path&) { return std::nullopt; }

std::vector<fs::path> SystemFolders() {
    std::vector<fs::path> folders;
    wchar_t buffer[MAX_PATH + 1];
    // Both calls can share one buffer because a braced list is evaluated left to right and
    // FolderFrom copies the text before the next call.
    for (const fs::path& folder :
         {FolderFrom(buffer, GetSystemDirectoryW(buffer, MAX_PATH + 1)),
          FolderFrom(buffer, GetWindowsDirectoryW(buffer, MAX_PATH + 1))}) {
        if (!folder.empty()) folders.push_back(folder);
    }
    return folders;
}

std::vector<fs::path> ProcessSearchPath() {
    // Read wide, so that folders outside the ANSI code page survive.
    std::vector<fs::path> folders;
    // This size counts the closing null, the second call's result does not: "C:\A" gives 5, then
    // 4.
    const DWORD needed = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (needed == 0) return folders;
    std::wstring value(needed, L'\0');
    const DWORD length = GetEnvironmentVariableW(L"PATH", value.data(), needed);
    // A result of needed or more means PATH grew between the calls and was not copied, so the
    // value is dropped.
    value.resize(length < needed ? length : 0);
    for (std::size_t start = 0; start <= value.size();) {
        std::size_t end = value.find(L';', start);
        if (end == std::wstring::npos) end = value.size();
        // Empty entries are skipped: "C:\A;;D:\B" gives two folders.
        if (end > start) folders.emplace_back(value.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

}  // namespace brennick::lookup::native

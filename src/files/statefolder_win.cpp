/*
 * Starts from LOCALAPPDATA and asks the shell for the same folder when the variable is missing,
 * empty or not absolute.
 */
#include "base/win32.h"
// shlobj.h needs windows.h before it.
#include <shlobj.h>

#include <string>

#include "files/statefolder.h"

namespace brennick::files {

namespace {

std::optional<std::filesystem::path> LocalAppDataFromEnvironment() {
    const DWORD needed = GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
    // This count includes the terminating null, so 1 is an empty value and 0 a missing one.
    if (needed <= 1) return std::nullopt;
    std::wstring value(needed, L'\0');
    const DWORD got = GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), needed);
    // On success the count leaves the null out; needed or more means the value grew between the
    // two calls.
    if (got == 0 || got >= needed) return std::nullopt;
    value.resize(got);
    std::filesystem::path folder(value);
    if (!folder.is_absolute()) return std::nullopt;
    return folder;
}

std::optional<std::filesystem::path> LocalAppDataOfTheShell() {
    PWSTR known = nullptr;
    std::optional<std::filesystem::path> folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known)))
        folder = std::filesystem::path(known);
    // The shell's string must be freed even after a failure; null is ignored.
    CoTaskMemFree(known);
    return folder;
}

}  // namespace

std::optional<std::filesystem::path> StateFolder(std::string& error) {
    auto local = LocalAppDataFromEnvironment();
    if (!local) local = LocalAppDataOfTheShell();
    if (local) return *local / L"Halvane" / L"Brennick";
    error = "no state folder: LOCALAPPDATA is not set";
    return std::nullopt;
}

}  // namespace brennick::files

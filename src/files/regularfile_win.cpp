#include <algorithm>
#include <system_error>

#include "base/win32.h"
#include "files/regularfile_native.h"
#include "files/runlock.h"

namespace brennick::files::native {

namespace {

std::string SystemMessage(DWORD code) {
    return std::system_category().message(static_cast<int>(code));
}

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

OVERLAPPED At(std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

// ReadFile and WriteFile move at most this much in one call.
constexpr std::size_t kMostPerCall = std::size_t{1} << 30;

// Who holds a file that cannot be opened for update: another run of ours
// (its lock says so) or another program. A run takes its lock just after it
// opens the file, so a file found unlocked is looked at again for a moment
// before another program is named.
std::string InUseBy(const std::filesystem::path& path) {
    constexpr int kLooks = 10;
    constexpr DWORD kPauseMs = 20;
    for (int look = 0; look < kLooks; ++look) {
        if (look > 0) Sleep(kPauseMs);
        RegularFile reader;
        std::string ignored;
        if (reader.Open(path, RegularFile::Mode::Read, ignored) && LockedByAnotherRun(reader))
            return kAnotherRun;
    }
    return kInUseByAnotherProgram;
}

OpenRefusal RefusalOf(DWORD code, RegularFile::Mode mode) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return OpenRefusal::Missing;
        case ERROR_ACCESS_DENIED:
            return mode == RegularFile::Mode::Update ? OpenRefusal::ReadOnly
                                                     : OpenRefusal::NotPermitted;
        case ERROR_WRITE_PROTECT:
            return OpenRefusal::ReadOnly;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return OpenRefusal::InUse;
        default:
            return OpenRefusal::Other;
    }
}

}  // namespace

bool OpenFile(const std::filesystem::path& path, RegularFile::Mode mode, std::intptr_t& handle,
              std::uint64_t& size, std::string& error, OpenRefusal& why) {
    // Look before opening, as on Linux: a folder is named as such (opening one
    // says "Access denied"), and a missing file is missing in either mode.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        why = RefusalOf(code, RegularFile::Mode::Read);
        error = "cannot open: " + SystemMessage(code);
        return false;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        why = OpenRefusal::Folder;
        error = "cannot open: is a folder";
        return false;
    }
    // A file open for update is shared for reading only: no other program can
    // write it meanwhile, and one that holds it open for writing keeps it out.
    const bool update = mode == RegularFile::Mode::Update;
    const DWORD access = update ? (GENERIC_READ | GENERIC_WRITE) : GENERIC_READ;
    const DWORD sharing = update ? FILE_SHARE_READ : (FILE_SHARE_READ | FILE_SHARE_WRITE);
    HANDLE h = CreateFileW(path.c_str(), access, sharing, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        error = update && code == ERROR_SHARING_VIOLATION ? InUseBy(path)
                                                          : OpenFailure(mode) + SystemMessage(code);
        why = error == kAnotherRun ? OpenRefusal::AnotherRun : RefusalOf(code, mode);
        return false;
    }
    LARGE_INTEGER length{};
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &length)) {
        CloseHandle(h);
        why = OpenRefusal::NotAFile;
        error = "cannot open: not a regular file";
        return false;
    }
    handle = reinterpret_cast<std::intptr_t>(h);
    size = static_cast<std::uint64_t>(length.QuadPart);
    return true;
}

std::int64_t ReadOnce(std::intptr_t handle, std::uint64_t offset, std::span<std::uint8_t> buffer,
                      std::string& reason) {
    OVERLAPPED at = At(offset);
    DWORD got = 0;
    const auto want = static_cast<DWORD>(std::min(buffer.size(), kMostPerCall));
    if (ReadFile(Handle(handle), buffer.data(), want, &got, &at)) return got;
    const DWORD code = GetLastError();
    if (code == ERROR_HANDLE_EOF) return 0;
    reason = SystemMessage(code);
    return -1;
}

std::int64_t WriteOnce(std::intptr_t handle, std::uint64_t offset,
                       std::span<const std::uint8_t> data, std::string& reason) {
    OVERLAPPED at = At(offset);
    DWORD put = 0;
    const auto want = static_cast<DWORD>(std::min(data.size(), kMostPerCall));
    if (WriteFile(Handle(handle), data.data(), want, &put, &at) && put > 0) return put;
    reason = SystemMessage(GetLastError());
    return -1;
}

bool CloseFile(std::intptr_t handle, std::string& reason) {
    if (CloseHandle(Handle(handle))) return true;
    reason = SystemMessage(GetLastError());
    return false;
}

}  // namespace brennick::files::native

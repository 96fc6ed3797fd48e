#include <algorithm>
#include <system_error>

#include "base/win32.h"
#include "files/regularfile_native.h"
#include "files/runlock_win.h"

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

// The run lock's handle, if one was opened: the lock is given back and the
// handle closed.
void CloseRunLock(HANDLE lock) {
    if (lock == INVALID_HANDLE_VALUE) return;
    win::UnlockRunByte(lock);
    CloseHandle(lock);
}

// Whether two handles are of one file. When the system cannot say, they are
// taken to be.
bool SameFile(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION x{}, y{};
    if (!GetFileInformationByHandle(a, &x) || !GetFileInformationByHandle(b, &y)) return true;
    return x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
           x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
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
              std::intptr_t& runLock, std::uint64_t& size, std::string& error,
              OpenRefusal& why) {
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
    const bool update = mode == RegularFile::Mode::Update;
    // For update, the run lock comes first, through a handle of its own that
    // shares reading and writing (and so keeps out no handle of ours), and the
    // file is opened for update only once the lock is held; the lock goes
    // after the file is closed. So a run that holds a file open for update
    // always holds its lock: the run that finds the lock taken names another
    // run, and a run that holds the lock and still cannot open the file knows
    // that another program holds it, however their steps fell in time.
    HANDLE lock = INVALID_HANDLE_VALUE;
    if (update) {
        lock = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (lock == INVALID_HANDLE_VALUE) {
            const DWORD code = GetLastError();
            // Every handle of ours shares reading: one that does not is
            // another program's.
            error = code == ERROR_SHARING_VIOLATION ? kInUseByAnotherProgram
                                                    : OpenFailure(mode) + SystemMessage(code);
            why = RefusalOf(code, mode);
            return false;
        }
        std::string cannotLock;
        switch (win::LockRunByte(lock, cannotLock)) {
            case RunLock::Taken:
                break;
            case RunLock::HeldByAnother:
                CloseHandle(lock);
                error = kAnotherRun;
                why = OpenRefusal::AnotherRun;
                return false;
            case RunLock::Failed:
                // A file system that cannot lock: the file opens without the
                // lock, and TryLockForRun tells why.
                CloseHandle(lock);
                lock = INVALID_HANDLE_VALUE;
                break;
        }
    }
    // A file open for update is shared for reading only: no other program can
    // write it meanwhile, and one that holds it open for writing keeps it out.
    const DWORD access = update ? (GENERIC_READ | GENERIC_WRITE) : GENERIC_READ;
    const DWORD sharing = update ? FILE_SHARE_READ : (FILE_SHARE_READ | FILE_SHARE_WRITE);
    HANDLE h = CreateFileW(path.c_str(), access, sharing, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        CloseRunLock(lock);
        error = update && code == ERROR_SHARING_VIOLATION ? kInUseByAnotherProgram
                                                          : OpenFailure(mode) + SystemMessage(code);
        why = RefusalOf(code, mode);
        return false;
    }
    LARGE_INTEGER length{};
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &length)) {
        CloseHandle(h);
        CloseRunLock(lock);
        why = OpenRefusal::NotAFile;
        error = "cannot open: not a regular file";
        return false;
    }
    // The lock's handle keeps the file from being renamed or removed, but a
    // folder on the way to it might have been, and the name found another.
    if (lock != INVALID_HANDLE_VALUE && !SameFile(lock, h)) {
        CloseHandle(h);
        CloseRunLock(lock);
        error = OpenFailure(mode) + "the file was replaced while it was opened";
        why = OpenRefusal::Other;
        return false;
    }
    handle = reinterpret_cast<std::intptr_t>(h);
    if (lock != INVALID_HANDLE_VALUE) runLock = reinterpret_cast<std::intptr_t>(lock);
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
    // A run lock taken through the handle is given back first: Windows gives
    // back the locks of a closed handle only when it comes to it, and the next
    // run must find the lock free as soon as the file is.
    win::UnlockRunByte(Handle(handle));
    if (CloseHandle(Handle(handle))) return true;
    reason = SystemMessage(GetLastError());
    return false;
}

}  // namespace brennick::files::native

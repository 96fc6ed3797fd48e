#include "base/win32.h"
#include "files/runlock.h"

#include <system_error>

namespace brennick::files {

namespace {

// One byte far past any file's end: locking it keeps no reader or writer of
// the file's bytes out, only another run that asks for the same byte.
OVERLAPPED LockByte() {
    OVERLAPPED at{};
    at.Offset = 0xFFFFFFFE;
    at.OffsetHigh = 0x7FFFFFFF;
    return at;
}

HANDLE HandleOf(const RegularFile& file) { return reinterpret_cast<HANDLE>(file.NativeHandle()); }

}  // namespace

RunLock TryLockForRun(RegularFile& file, std::string& error) {
    OVERLAPPED at = LockByte();
    if (LockFileEx(HandleOf(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                   &at))
        return RunLock::Taken;
    const DWORD code = GetLastError();
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return RunLock::HeldByAnother;
    error = "cannot lock: " + std::system_category().message(static_cast<int>(code));
    return RunLock::Failed;
}

bool LockedByAnotherRun(RegularFile& file) {
    // Windows cannot ask without taking: take the byte and give it back at once.
    OVERLAPPED at = LockByte();
    if (!LockFileEx(HandleOf(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                    &at))
        return GetLastError() == ERROR_LOCK_VIOLATION;
    at = LockByte();
    UnlockFileEx(HandleOf(file), 0, 1, 0, &at);
    return false;
}

}  // namespace brennick::files

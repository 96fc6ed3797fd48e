#include "files/runlock_win.h"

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

// Whether the file holds the lock through its own second handle.
bool HoldsItsOwnLock(const RegularFile& file) { return file.IsOpen() && file.HasRunLockHandle(); }

}  // namespace

namespace win {

RunLock LockRunByte(HANDLE handle, std::string& error) {
    OVERLAPPED at = LockByte();
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
        return RunLock::Taken;
    const DWORD code = GetLastError();
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return RunLock::HeldByAnother;
    error = "cannot lock: " + std::system_category().message(static_cast<int>(code));
    return RunLock::Failed;
}

void UnlockRunByte(HANDLE handle) {
    OVERLAPPED at = LockByte();
    UnlockFileEx(handle, 0, 1, 0, &at);
}

}  // namespace win

RunLock TryLockForRun(RegularFile& file, std::string& error) {
    // Opened for update, the file took the lock already; only where the file
    // system could not lock then is it asked for again, on the file itself.
    if (HoldsItsOwnLock(file)) return RunLock::Taken;
    return win::LockRunByte(HandleOf(file), error);
}

bool LockedByAnotherRun(RegularFile& file) {
    if (HoldsItsOwnLock(file)) return false;
    // Windows cannot ask without taking: take the byte and give it back at once.
    std::string ignored;
    switch (win::LockRunByte(HandleOf(file), ignored)) {
        case RunLock::Taken:
            win::UnlockRunByte(HandleOf(file));
            return false;
        case RunLock::HeldByAnother:
            return true;
        case RunLock::Failed:
            break;
    }
    return false;
}

}  // namespace brennick::files

#include <fcntl.h>

#include <cerrno>
#include <system_error>

#include "files/runlock.h"

namespace brennick::files {

namespace {

// The whole file, and past its end. Open-file-description locks, unlike
// classic fcntl locks, are not dropped when this process closes some other
// descriptor of the same file.
struct flock WholeFile(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return lock;
}

}  // namespace

RunLock TryLockForRun(RegularFile& file, std::string& error) {
    struct flock lock = WholeFile(F_WRLCK);
    int result;
    do {
        result = ::fcntl(static_cast<int>(file.NativeHandle()), F_OFD_SETLK, &lock);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return RunLock::Taken;
    if (errno == EAGAIN || errno == EACCES) return RunLock::HeldByAnother;
    error = "cannot lock: " + std::generic_category().message(errno);
    return RunLock::Failed;
}

bool LockedByAnotherRun(RegularFile& file) {
    struct flock lock = WholeFile(F_WRLCK);
    if (::fcntl(static_cast<int>(file.NativeHandle()), F_OFD_GETLK, &lock) != 0) return false;
    return lock.l_type != F_UNLCK;
}

}  // namespace brennick::files

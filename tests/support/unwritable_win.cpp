/*
 * Keeps a file unwritable for the life of an object by holding a Windows handle on it, with a
 * byte-range lock when opens must still succeed. Where Windows or Wine cannot produce the
 * condition, the constructor stores the explanation in reason_ and returns early. Only full
 * success fills how_ and refusal_, and the destructor lets go of the file.
 */
#include <system_error>
#include <utility>

#include "base/win32.h"
#include "files/runlock.h"
#include "support/host.h"
#include "support/unwritable.h"

namespace brennick::test {
namespace {

std::string LastError() { return std::system_category().message(static_cast<int>(GetLastError())); }

}  // namespace

AsNobody::AsNobody() {
    reason_ =
        "Windows runs every program here as the user who started it; there is no other "
        "user to become";
}

AsNobody::~AsNobody() = default;

WithPermissions::WithPermissions(std::filesystem::path path, std::filesystem::perms /*perms*/)
    : path_(std::move(path)) {
    reason_ = "permission bits do not stop this process on Windows";
}

WithPermissions::~WithPermissions() = default;

Unwritable::Unwritable(std::filesystem::path path, Way way) : path_(std::move(path)) {
    if (way == Way::ImmutableFlag || way == Way::PermissionBits) {
        reason_ = way == Way::ImmutableFlag ? "Windows has no immutable flag"
                                            : "permission bits do not stop this process on Windows";
        return;
    }
    // With the error_code overload a missing path gives false instead of throwing, so it reaches
    // CreateFileW, where OPEN_EXISTING fails and the error lands in reason_.
    std::error_code ignored;
    if (std::filesystem::is_directory(path_, ignored)) {
        reason_ = "a handle held open does not stop new files in a folder on Windows";
        return;
    }
    const bool refuse = way != Way::FailWrites;
    if (!refuse) {
        if (UnderWine()) {
            reason_ = "Wine does not hold writes to byte-range locks";
            return;
        }
    }
    // Sharing reading only: every open for writing fails while this is held.
    // Sharing writing too, with a shared lock on every byte: opens succeed,
    // writes through them fail.
    HANDLE handle = CreateFileW(path_.c_str(), GENERIC_READ,
                                refuse ? FILE_SHARE_READ : (FILE_SHARE_READ | FILE_SHARE_WRITE),
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        reason_ = "cannot hold the file open: " + LastError();
        return;
    }
    // Stored before locking, so the destructor closes the handle even if the lock fails.
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    // The zeroed offset starts the range at byte 0; both length halves at MAXDWORD stretch it past
    // any real file end.
    OVERLAPPED whole{};
    if (!refuse && !LockFileEx(handle, LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
        reason_ = "cannot lock the file: " + LastError();
        return;
    }
    how_ = refuse ? "a handle held open sharing reading only" : "a shared lock on every byte";
    refusal_ = files::kInUseByAnotherProgram;
}

Unwritable::~Unwritable() {
    // Closing also drops the byte-range lock.
    if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace brennick::test

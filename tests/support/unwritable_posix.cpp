/*
 * Makes files and folders unwritable on Linux, either with the immutable flag or with permission
 * bits, and puts things back in the destructors. Unwritable picks the way and owns a
 * WithPermissions when bits are used, which in turn owns an AsNobody when the process is root.
 * Failures are kept as a reason instead of thrown. Undoing runs in reverse, because restoring the
 * bits needs the user who set them.
 */
#include "support/unwritable.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

namespace brennick::test {
namespace {

constexpr uid_t kNobody = 65534;

// Sets or clears the immutable flag; returns an empty string or the reason it failed.
std::string SetImmutable(const std::filesystem::path& path, bool on) {
    // Reading is enough for the flag calls, and it must be: folders cannot be opened for writing,
    // nor can a file that already has the flag when it is to be cleared. O_NONBLOCK keeps a FIFO
    // from blocking the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    int flags = 0;
    std::string error;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        error = std::strerror(errno);
    } else {
        // The flags are read first and one bit is changed, so the file's other attributes survive.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) error = std::strerror(errno);
    }
    ::close(fd);
    return error;
}

}  // namespace

AsNobody::AsNobody() : previous_(static_cast<long>(::geteuid())) {
    // Only the effective id changes; the real id stays root's, which is what lets the destructor
    // switch back.
    if (::seteuid(kNobody) != 0) {
        reason_ = std::string("cannot act as nobody (needs root): ") + std::strerror(errno);
    }
}

AsNobody::~AsNobody() {
    // Carrying on as the wrong user would spoil every later test.
    if (ok() && ::seteuid(static_cast<uid_t>(previous_)) != 0) std::abort();
}

WithPermissions::WithPermissions(std::filesystem::path path, std::filesystem::perms perms)
    : path_(std::move(path)) {
    std::error_code error;
    before_ = std::filesystem::status(path_, error).permissions();
    if (!error) std::filesystem::permissions(path_, perms, error);
    if (error) {
        reason_ = "cannot change the permissions of " + path_.string() + ": " + error.message();
        return;
    }
    // The bits are changed before the switch, since nobody could not change them on another user's
    // file. Without root the bits already bind this process.
    if (::geteuid() == 0) {
        nobody_ = std::make_unique<AsNobody>();
        reason_ = nobody_->reason();
    }
}

WithPermissions::~WithPermissions() {
    // Root must be back before the bits are restored.
    nobody_.reset();
    std::error_code ignored;
    std::filesystem::permissions(path_, before_, ignored);
}

Unwritable::Unwritable(std::filesystem::path path, Way way) : path_(std::move(path)) {
    if (way == Way::HeldOpen) {
        reason_ = "only Windows refuses opens for writing while a handle shares reading only";
        return;
    }
    if (way == Way::FailWrites) way = Way::ImmutableFlag;  // it stops writes through open handles
    const bool root = ::geteuid() == 0;
    if (way == Way::ImmutableFlag || (way == Way::Any && root)) {
        const std::string error = SetImmutable(path_, true);
        if (error.empty()) {
            immutable_ = true;
            how_ = "immutable flag";
            refusal_ = "cannot open for writing: " + std::generic_category().message(EPERM);
            return;
        }
        reason_ =
            "cannot set the immutable flag (needs root and a file system that has it): " + error;
        // With Way::Any a failed flag falls through to permission bits, and reason_ is overwritten
        // below by that attempt's result.
        if (way == Way::ImmutableFlag) return;
    }
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::perms now = fs::status(path_, error).permissions();
    if (error) {
        reason_ = "cannot read the permissions of " + path_.string() + ": " + error.message();
        return;
    }
    // Without write bits; as nobody also readable, and for a folder enterable, by anyone.
    const fs::perms target =
        root ? (fs::is_directory(path_, error) ? fs::perms(0555) : fs::perms(0444))
             : now & ~(fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);
    permissions_ = std::make_unique<WithPermissions>(path_, target);
    reason_ = permissions_->reason();
    // Missing write bits refuse an open with EACCES, whereas the immutable flag gives EPERM.
    refusal_ = "cannot open for writing: " + std::generic_category().message(EACCES);
    how_ = root ? "permission bits, acting as nobody" : "permission bits";
}

Unwritable::~Unwritable() {
    // At most one of the two ways is in force, as the constructor returns once the flag is set.
    permissions_.reset();
    if (immutable_) SetImmutable(path_, false);
}

}  // namespace brennick::test

// The immutable flag of a file (chattr +i): a way to make a file unwritable
// that also stops root, who ignores permission bits. Needs CAP_LINUX_IMMUTABLE.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

namespace brennick::test {

// Sets or clears the flag; returns an empty string or the reason it failed.
inline std::string SetImmutable(const std::filesystem::path& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    int flags = 0;
    std::string error;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        error = std::strerror(errno);
    } else {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) error = std::strerror(errno);
    }
    ::close(fd);
    return error;
}

// Keeps a file immutable for its lifetime.
class ImmutableFile {
  public:
    explicit ImmutableFile(std::filesystem::path path) : path_(std::move(path)) {
        error_ = SetImmutable(path_, true);
    }
    ~ImmutableFile() {
        if (error_.empty()) SetImmutable(path_, false);
    }
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;
    // Empty when the flag is set.
    const std::string& error() const { return error_; }

  private:
    std::filesystem::path path_;
    std::string error_;
};

}  // namespace brennick::test

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "files/regularfile_native.h"

namespace brennick::files::native {

namespace {

std::string SystemMessage(int code) { return std::generic_category().message(code); }

std::string NotRegular(mode_t type) {
    return S_ISDIR(type) ? "cannot open: is a folder" : "cannot open: not a regular file";
}

int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

OpenRefusal RefusalOf(int code, RegularFile::Mode mode) {
    switch (code) {
        case ENOENT:
        case ENOTDIR:
            return OpenRefusal::Missing;
        case EACCES:
        case EPERM:
            return mode == RegularFile::Mode::Update ? OpenRefusal::ReadOnly
                                                     : OpenRefusal::NotPermitted;
        case EROFS:
            return OpenRefusal::ReadOnly;
        case ETXTBSY:
            return OpenRefusal::InUse;
        default:
            return OpenRefusal::Other;
    }
}

}  // namespace

// The run lock is taken on the open file (files/runlock_posix.cpp): runLock
// is left alone.
bool OpenFile(const std::filesystem::path& path, RegularFile::Mode mode, std::intptr_t& handle,
              std::intptr_t& /*runLock*/, std::uint64_t& size, std::string& error,
              OpenRefusal& why) {
    // Look before opening, so that a device or a FIFO is never opened at all
    // (opening some devices has effects of its own). The type is checked again
    // on the open descriptor, in case the path was swapped in between.
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) {
        why = RefusalOf(errno, RegularFile::Mode::Read);
        error = "cannot open: " + SystemMessage(errno);
        return false;
    }
    if (!S_ISREG(before.st_mode)) {
        why = S_ISDIR(before.st_mode) ? OpenRefusal::Folder : OpenRefusal::NotAFile;
        error = NotRegular(before.st_mode);
        return false;
    }
    // O_NONBLOCK keeps the open itself from waiting on a FIFO; it is cleared
    // again once we know the file is a regular one.
    const int access = mode == RegularFile::Mode::Update ? O_RDWR : O_RDONLY;
    int opened;
    do {
        opened = ::open(path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0) {
        why = RefusalOf(errno, mode);
        error = OpenFailure(mode) + SystemMessage(errno);
        return false;
    }
    struct stat st {};
    std::string problem;
    if (::fstat(opened, &st) != 0) {
        why = OpenRefusal::Other;
        problem = "cannot open: " + SystemMessage(errno);
    } else if (!S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? OpenRefusal::Folder : OpenRefusal::NotAFile;
        problem = NotRegular(st.st_mode);
    }
    if (!problem.empty()) {
        ::close(opened);
        error = problem;
        return false;
    }
    const int flags = ::fcntl(opened, F_GETFL);
    if (flags >= 0) ::fcntl(opened, F_SETFL, flags & ~O_NONBLOCK);
    handle = opened;
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

std::int64_t ReadOnce(std::intptr_t handle, std::uint64_t offset, std::span<std::uint8_t> buffer,
                      std::string& reason) {
    for (;;) {
        const ssize_t got =
            ::pread(Fd(handle), buffer.data(), buffer.size(), static_cast<off_t>(offset));
        if (got >= 0) return got;
        if (errno != EINTR) {
            reason = SystemMessage(errno);
            return -1;
        }
    }
}

std::int64_t WriteOnce(std::intptr_t handle, std::uint64_t offset,
                       std::span<const std::uint8_t> data, std::string& reason) {
    for (;;) {
        const ssize_t put =
            ::pwrite(Fd(handle), data.data(), data.size(), static_cast<off_t>(offset));
        if (put > 0) return put;
        if (put < 0 && errno == EINTR) continue;
        reason = SystemMessage(put == 0 ? EIO : errno);
        return -1;
    }
}

bool CloseFile(std::intptr_t handle, std::string& reason) {
    if (::close(Fd(handle)) == 0 || errno == EINTR) return true;
    reason = SystemMessage(errno);
    return false;
}

}  // namespace brennick::files::native

/*
 * Opens regular files only and reads or writes them at offsets the caller gives, through Win32
 * calls in one branch and POSIX calls in the other. Open comes first: it drops whatever the object
 * held, checks the file type and records the size, which WriteAt does not update. The transfer
 * loops carry on after a short read or write, and system failures come back as text in the error
 * argument. ReadWholeFile builds on Open and ReadAt to load a file up to a limit.
 */
#include "regularfile.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <system_error>
#include <utility>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace brennick::platform {

namespace {

// For errno values; codes from GetLastError go through system_category instead.
std::string SystemMessage(int code) { return std::generic_category().message(code); }

std::string OpenFailure(RegularFile::Mode mode) {
    return mode == RegularFile::Mode::Update ? "cannot open for writing: " : "cannot open: ";
}

}  // namespace

// A destructor cannot report a failed close, so a caller who needs to know must call Close first.
RegularFile::~RegularFile() {
    std::string ignored;
    Close(ignored);
}

// Move assignment first closes what this object holds, so the handle member must already have its
// closed value when this body runs.
RegularFile::RegularFile(RegularFile&& other) noexcept { *this = std::move(other); }

#ifdef _WIN32

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    if (this != &other) {
        std::string ignored;
        Close(ignored);
        // The source is left closed, so only one object ever closes the handle.
        handle_ = std::exchange(other.handle_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

bool RegularFile::IsOpen() const { return handle_ != nullptr; }

bool RegularFile::Open(const std::filesystem::path& path, Mode mode, std::string& error) {
    std::string ignored;
    // An object can be reused, and after a failed Open it is closed rather than still on its
    // earlier file.
    Close(ignored);
    if (path.empty()) {
        error = "no file given";
        return false;
    }
    const DWORD access = mode == Mode::Update ? (GENERIC_READ | GENERIC_WRITE) : GENERIC_READ;
    // Other programs may read and write the file meanwhile, but not delete or rename it, as
    // FILE_SHARE_DELETE is not given. OPEN_EXISTING never creates a file.
    HANDLE h = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error =
            OpenFailure(mode) + std::system_category().message(static_cast<int>(GetLastError()));
        return false;
    }
    LARGE_INTEGER size{};
    // Pipes and consoles are not FILE_TYPE_DISK. Until the checks pass, the handle is held only in
    // h, so this path has to close it itself.
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size)) {
        CloseHandle(h);
        error = "cannot open: not a regular file";
        return false;
    }
    handle_ = h;
    size_ = static_cast<std::uint64_t>(size.QuadPart);
    return true;
}

// Fills the buffer unless the file ends first, so on an open file a smaller count with no error
// means the end was reached. A failure returns 0 even after some bytes arrived; the caller tells
// it from the end by the error text.
std::size_t RegularFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer,
                                std::string& error) {
    if (!IsOpen()) return 0;
    std::size_t got = 0;
    while (got < buffer.size()) {
        const std::uint64_t at64 = offset + got;
        OVERLAPPED at{};
        // The 64-bit position travels in two halves: 0x100000010 becomes Offset 0x10 and
        // OffsetHigh 1.
        at.Offset = static_cast<DWORD>(at64);
        at.OffsetHigh = static_cast<DWORD>(at64 >> 32);
        DWORD n = 0;
        // ReadFile counts in a DWORD, so large requests go in steps of at most 1 GiB; 2.5 GiB
        // takes at least three rounds.
        const auto want = static_cast<DWORD>(std::min<std::size_t>(buffer.size() - got, 1u << 30));
        if (!ReadFile(static_cast<HANDLE>(handle_), buffer.data() + got, want, &n, &at)) {
            const DWORD code = GetLastError();
            // With a position given in OVERLAPPED, a read starting at or past the end fails with
            // this code instead of returning zero bytes.
            if (code == ERROR_HANDLE_EOF) break;
            error = "cannot read: " + std::system_category().message(static_cast<int>(code));
            return 0;
        }
        if (n == 0) break;
        got += n;
    }
    return got;
}

bool RegularFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data,
                          std::string& error) {
    while (!data.empty()) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD put = 0;
        const auto want = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
        if (!WriteFile(static_cast<HANDLE>(handle_), data.data(), want, &put, &at) || put == 0) {
            error =
                "cannot write: " + std::system_category().message(static_cast<int>(GetLastError()));
            return false;
        }
        // A short write is continued from the first byte not yet written. An error can therefore
        // leave the earlier part in the file.
        data = data.subspan(put);
        offset += put;
    }
    return true;
}

bool RegularFile::Close(std::string& error) {
    if (!IsOpen()) return true;
    // The handle is forgotten before the result is known, so a failed close is not tried again and
    // a second Close returns true.
    const bool ok = CloseHandle(static_cast<HANDLE>(std::exchange(handle_, nullptr))) != 0;
    if (!ok)
        error = "cannot close: " + std::system_category().message(static_cast<int>(GetLastError()));
    size_ = 0;
    return ok;
}

#else

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    if (this != &other) {
        std::string ignored;
        Close(ignored);
        // Closed is -1 here, because 0 is a valid descriptor.
        fd_ = std::exchange(other.fd_, -1);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

bool RegularFile::IsOpen() const { return fd_ >= 0; }

bool RegularFile::Open(const std::filesystem::path& path, Mode mode, std::string& error) {
    std::string ignored;
    Close(ignored);
    if (path.empty()) {
        error = "no file given";
        return false;
    }
    // Look before opening, so that a device or a FIFO is never opened at all
    // (opening some devices has effects of its own). The type is checked again
    // on the open descriptor, in case the path was swapped in between.
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) {
        error = "cannot open: " + SystemMessage(errno);
        return false;
    }
    if (!S_ISREG(before.st_mode)) {
        error = S_ISDIR(before.st_mode) ? "cannot open: is a folder"
                                        : "cannot open: not a regular file";
        return false;
    }
    // O_NONBLOCK keeps the open itself from waiting on a FIFO; it is cleared
    // again once we know the file is a regular one.
    const int access = mode == Mode::Update ? O_RDWR : O_RDONLY;
    int fd;
    do {
        // O_NOCTTY keeps a terminal swapped in at this path from becoming the controlling one, and
        // O_CLOEXEC keeps programs started later from inheriting the descriptor. An open cut short
        // by a signal is retried.
        fd = ::open(path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = OpenFailure(mode) + SystemMessage(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // The message is built before close, which may overwrite errno.
        error = "cannot open: " + SystemMessage(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error =
            S_ISDIR(st.st_mode) ? "cannot open: is a folder" : "cannot open: not a regular file";
        ::close(fd);
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    fd_ = fd;
    size_ = static_cast<std::uint64_t>(st.st_size);
    return true;
}

std::size_t RegularFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer,
                                std::string& error) {
    if (!IsOpen()) return 0;
    std::size_t got = 0;
    while (got < buffer.size()) {
        // pread leaves the descriptor's own position alone. A signal (EINTR) repeats the same
        // request, since got has not moved.
        const ssize_t n = ::pread(fd_, buffer.data() + got, buffer.size() - got,
                                  static_cast<off_t>(offset + got));
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            error = "cannot read: " + SystemMessage(errno);
            return 0;
        }
    }
    return got;
}

bool RegularFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data,
                          std::string& error) {
    if (!IsOpen()) {
        error = "cannot write: file not open";
        return false;
    }
    while (!data.empty()) {
        const ssize_t put = ::pwrite(fd_, data.data(), data.size(), static_cast<off_t>(offset));
        if (put < 0) {
            if (errno == EINTR) continue;
            error = "cannot write: " + SystemMessage(errno);
            return false;
        }
        if (put == 0) {
            // A zero count sets no errno, so EIO is reported; carrying on could loop forever.
            error = "cannot write: " + SystemMessage(EIO);
            return false;
        }
        data = data.subspan(static_cast<std::size_t>(put));
        offset += static_cast<std::uint64_t>(put);
    }
    return true;
}

bool RegularFile::Close(std::string& error) {
    if (!IsOpen()) return true;
    const int fd = std::exchange(fd_, -1);
    size_ = 0;
    // After EINTR Linux has already released the descriptor; closing it again could hit a file
    // opened since by another thread, so this counts as closed.
    if (::close(fd) != 0 && errno != EINTR) {
        error = "cannot close: " + SystemMessage(errno);
        return false;
    }
    return true;
}

#endif

// Gives nothing when the file cannot be opened or read, or exceeds maxBytes; an empty file gives
// an empty vector.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& path,
                                                       std::uint64_t maxBytes) {
    // One byte more than the limit must fit in memory: it shows a file that grew.
    maxBytes = std::min<std::uint64_t>(maxBytes, std::numeric_limits<std::size_t>::max() - 1);
    RegularFile file;
    std::string error;
    if (!file.Open(path, RegularFile::Mode::Read, error) || file.Size() > maxBytes)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::size_t have = 0;
    // The size at opening, and one byte more; a file that grows is followed up to the limit.
    auto want = static_cast<std::size_t>(file.Size() + 1);
    for (;;) {
        bytes.resize(want);
        have += file.ReadAt(have, std::span(bytes).subspan(have), error);
        // Must come before the length test: ReadAt returns 0 on failure, which would otherwise
        // pass for the end of the file and yield cut-off contents.
        if (!error.empty()) return std::nullopt;
        // A 10-byte file asks for 11 and gets 10, which proves the end was reached. If it grew to
        // fill all 11 and the limit is 15, the next round asks for min(22, 16) = 16, and getting
        // all 16 means it is too large.
        if (have < want) break;
        if (have > maxBytes) return std::nullopt;
        want = static_cast<std::size_t>(
            std::min<std::uint64_t>(static_cast<std::uint64_t>(want) * 2, maxBytes + 1));
    }
    // Drops the spare bytes that were asked for but not filled.
    bytes.resize(have);
    return bytes;
}

}  // namespace brennick::platform

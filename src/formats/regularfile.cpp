/*
 * Opens regular files only, and reads and writes them at explicit offsets, so no shared file
 * position matters. Each system supplies the same small set of functions, which make single calls
 * and report a count or a reason. The class methods above them repeat those calls until the whole
 * buffer is handled, and own the native handle, with kClosed marking a closed file. ReadWholeFile
 * builds on these to load a file under a size limit, even while the file grows.
 */
#include "formats/regularfile.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include "formats/win32.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace brennick::formats {

namespace {

std::string OpenFailure(RegularFile::Mode mode) {
    return mode == RegularFile::Mode::Update ? "cannot open for writing: " : "cannot open: ";
}

// What each host provides: opening a regular file without waiting, one read or
// write at an offset (the count moved, 0 at the end of the file, -1 with the
// reason set on failure; a write never returns 0), and closing.
#ifdef _WIN32

std::string SystemMessage(DWORD code) {
    return std::system_category().message(static_cast<int>(code));
}

bool OpenNative(const std::filesystem::path& path, RegularFile::Mode mode, void*& handle,
                std::uint64_t& size, std::string& error) {
    const DWORD access =
        mode == RegularFile::Mode::Update ? (GENERIC_READ | GENERIC_WRITE) : GENERIC_READ;
    // Others may read and write the file meanwhile, but without FILE_SHARE_DELETE they cannot
    // delete or rename it while it is open.
    HANDLE h = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = OpenFailure(mode) + SystemMessage(GetLastError());
        return false;
    }
    LARGE_INTEGER length{};
    // Pipes and consoles open successfully too, so the type is checked on the handle, which must
    // be closed here because the caller never receives it.
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &length)) {
        CloseHandle(h);
        error = "cannot open: not a regular file";
        return false;
    }
    handle = h;
    size = static_cast<std::uint64_t>(length.QuadPart);
    return true;
}

// Carries a 64-bit offset in two halves: 0x100000005 becomes Offset 5 and OffsetHigh 1.
OVERLAPPED At(std::uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

// ReadFile and WriteFile move at most this much in one call.
constexpr std::size_t kMostPerCall = std::size_t{1} << 30;

std::int64_t ReadOnce(void* handle, std::uint64_t offset, std::span<std::uint8_t> buffer,
                      std::string& reason) {
    OVERLAPPED at = At(offset);
    DWORD got = 0;
    const auto want = static_cast<DWORD>(std::min(buffer.size(), kMostPerCall));
    if (ReadFile(static_cast<HANDLE>(handle), buffer.data(), want, &got, &at)) return got;
    const DWORD code = GetLastError();
    // With an explicit offset, reading at the end of the file is reported as this error, not as a
    // successful read of 0 bytes.
    if (code == ERROR_HANDLE_EOF) return 0;
    reason = SystemMessage(code);
    return -1;
}

std::int64_t WriteOnce(void* handle, std::uint64_t offset, std::span<const std::uint8_t> data,
                       std::string& reason) {
    OVERLAPPED at = At(offset);
    DWORD put = 0;
    const auto want = static_cast<DWORD>(std::min(data.size(), kMostPerCall));
    if (WriteFile(static_cast<HANDLE>(handle), data.data(), want, &put, &at) && put > 0) return put;
    reason = SystemMessage(GetLastError());
    return -1;
}

bool CloseNative(void* handle, std::string& reason) {
    if (CloseHandle(static_cast<HANDLE>(handle))) return true;
    reason = SystemMessage(GetLastError());
    return false;
}

#else

std::string SystemMessage(int code) { return std::generic_category().message(code); }

std::string NotRegular(mode_t type) {
    return S_ISDIR(type) ? "cannot open: is a folder" : "cannot open: not a regular file";
}

bool OpenNative(const std::filesystem::path& path, RegularFile::Mode mode, int& fd,
                std::uint64_t& size, std::string& error) {
    // Look before opening, so that a device or a FIFO is never opened at all
    // (opening some devices has effects of its own). The type is checked again
    // on the open descriptor, in case the path was swapped in between.
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) {
        error = "cannot open: " + SystemMessage(errno);
        return false;
    }
    if (!S_ISREG(before.st_mode)) {
        error = NotRegular(before.st_mode);
        return false;
    }
    // O_NONBLOCK keeps the open itself from waiting on a FIFO; it is cleared
    // again once we know the file is a regular one.
    const int access = mode == RegularFile::Mode::Update ? O_RDWR : O_RDONLY;
    int opened;
    do {
        // O_NOCTTY keeps a terminal from becoming the controlling one, and O_CLOEXEC keeps the
        // descriptor out of programs started later.
        opened = ::open(path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0) {
        error = OpenFailure(mode) + SystemMessage(errno);
        return false;
    }
    struct stat st {};
    // The message is built before close is called, since close may change errno.
    std::string problem;
    if (::fstat(opened, &st) != 0) {
        problem = "cannot open: " + SystemMessage(errno);
    } else if (!S_ISREG(st.st_mode)) {
        problem = NotRegular(st.st_mode);
    }
    if (!problem.empty()) {
        ::close(opened);
        error = problem;
        return false;
    }
    const int flags = ::fcntl(opened, F_GETFL);
    if (flags >= 0) ::fcntl(opened, F_SETFL, flags & ~O_NONBLOCK);
    fd = opened;
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

std::int64_t ReadOnce(int fd, std::uint64_t offset, std::span<std::uint8_t> buffer,
                      std::string& reason) {
    for (;;) {
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
        if (got >= 0) return got;
        if (errno != EINTR) {
            reason = SystemMessage(errno);
            return -1;
        }
    }
}

std::int64_t WriteOnce(int fd, std::uint64_t offset, std::span<const std::uint8_t> data,
                       std::string& reason) {
    for (;;) {
        const ssize_t put = ::pwrite(fd, data.data(), data.size(), static_cast<off_t>(offset));
        if (put > 0) return put;
        if (put < 0 && errno == EINTR) continue;
        // A write of 0 bytes sets no errno, so EIO stands in for it; returning 0 would make
        // WriteAt loop forever.
        reason = SystemMessage(put == 0 ? EIO : errno);
        return -1;
    }
}

bool CloseNative(int fd, std::string& reason) {
    // On Linux the descriptor is released even when close is interrupted. Trying again could close
    // a descriptor that another thread has just been given.
    if (::close(fd) == 0 || errno == EINTR) return true;
    reason = SystemMessage(errno);
    return false;
}

#endif

}  // namespace

// An error in closing is lost here; a caller who needs to know of it must call Close first.
RegularFile::~RegularFile() {
    std::string ignored;
    Close(ignored);
}

// The assignment closes the target first, so native_ must already hold kClosed when this body
// runs.
RegularFile::RegularFile(RegularFile&& other) noexcept { *this = std::move(other); }

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    // Without this check, moving a file onto itself would close it.
    if (this != &other) {
        std::string ignored;
        Close(ignored);
        native_ = std::exchange(other.native_, kClosed);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

bool RegularFile::IsOpen() const { return native_ != kClosed; }

// The file held before is closed even if the new one cannot be opened. OpenNative sets native_ and
// size_ only on success, so after a failure the object stays closed.
bool RegularFile::Open(const std::filesystem::path& path, Mode mode, std::string& error) {
    std::string ignored;
    Close(ignored);
    if (path.empty()) {
        error = "no file given";
        return false;
    }
    return OpenNative(path, mode, native_, size_, error);
}

// A count below the buffer's size means the end of the file was reached. A failure gives 0 even if
// earlier rounds have filled part of the buffer, so error tells it from the end.
std::size_t RegularFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer,
                                std::string& error) {
    if (!IsOpen()) return 0;
    std::size_t got = 0;
    while (got < buffer.size()) {
        std::string reason;
        const std::int64_t n = ReadOnce(native_, offset + got, buffer.subspan(got), reason);
        if (n < 0) {
            error = "cannot read: " + reason;
            return 0;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

// A failure may come after some of the data has been written; nothing is rolled back. Empty data
// succeeds on an open file.
bool RegularFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data,
                          std::string& error) {
    if (!IsOpen()) {
        error = "cannot write: file not open";
        return false;
    }
    while (!data.empty()) {
        std::string reason;
        const std::int64_t put = WriteOnce(native_, offset, data, reason);
        if (put < 0) {
            error = "cannot write: " + reason;
            return false;
        }
        data = data.subspan(static_cast<std::size_t>(put));
        offset += static_cast<std::uint64_t>(put);
    }
    return true;
}

bool RegularFile::Close(std::string& error) {
    if (!IsOpen()) return true;
    size_ = 0;
    std::string reason;
    // native_ is cleared before the result is known, so a failed close is never repeated on the
    // same handle.
    if (CloseNative(std::exchange(native_, kClosed), reason)) return true;
    error = "cannot close: " + reason;
    return false;
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& path,
                                                       std::uint64_t maxBytes) {
    // One byte more than the limit must fit in memory: it shows a file that grew.
    maxBytes = std::min<std::uint64_t>(maxBytes, (std::numeric_limits<std::size_t>::max)() - 1);
    RegularFile file;
    std::string error;
    // The size is compared with the limit before any memory is taken for the content.
    if (!file.Open(path, RegularFile::Mode::Read, error) || file.Size() > maxBytes)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::size_t have = 0;
    // The size at opening, and one byte more; a file that grows is followed up to the limit.
    auto want = static_cast<std::size_t>(file.Size() + 1);
    // With size 100 and limit 150, the first round asks for 101 bytes. If all arrive the file has
    // grown, and the next round asks for min(202, 151) = 151 in total; getting all of those proves
    // it is over the limit.
    for (;;) {
        bytes.resize(want);
        have += file.ReadAt(have, std::span(bytes).subspan(have), error);
        // ReadAt gives 0 on failure, which would otherwise pass for the end of the file.
        if (!error.empty()) return std::nullopt;
        if (have < want) break;
        if (have > maxBytes) return std::nullopt;
        want = static_cast<std::size_t>(
            std::min<std::uint64_t>(static_cast<std::uint64_t>(want) * 2, maxBytes + 1));
    }
    // Drops the unfilled tail, at least the one extra byte.
    bytes.resize(have);
    return bytes;
}

}  // namespace brennick::formats

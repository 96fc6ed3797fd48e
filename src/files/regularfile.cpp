/*
 * Implements an owning file handle on top of the per-system calls: one native call may move fewer
 * bytes than asked or fail, and the loops here turn that into whole-block reads and writes with a
 * readable error. Open fills the handle, the run lock and the size together, and Close and the
 * moves give them up together, so a closed object has kClosed in both handles. The whole-file
 * reader at the end is built on the class and closes its file by scope.
 */
#include "files/regularfile.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "files/regularfile_native.h"

namespace brennick::files {

namespace native {

std::string OpenFailure(RegularFile::Mode mode) {
    return mode == RegularFile::Mode::Update ? "cannot open for writing: " : "cannot open: ";
}

}  // namespace native

using native::CloseFile;
using native::ReadOnce;
using native::WriteOnce;

// A failure to close is lost here; a caller that must know of it calls Close first.
RegularFile::~RegularFile() {
    std::string ignored;
    Close(ignored);
}

// The member initializers have already set both handles to kClosed, so the Close inside the
// assignment finds nothing to do.
RegularFile::RegularFile(RegularFile&& other) noexcept { *this = std::move(other); }

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    if (this != &other) {
        std::string ignored;
        Close(ignored);
        // Leaves other closed, so its destructor cannot close a handle that now belongs here.
        native_ = std::exchange(other.native_, kClosed);
        runLock_ = std::exchange(other.runLock_, kClosed);
        size_ = std::exchange(other.size_, 0);
        refusal_ = std::exchange(other.refusal_, OpenRefusal::None);
    }
    return *this;
}

bool RegularFile::IsOpen() const { return native_ != kClosed; }

bool RegularFile::Open(const std::filesystem::path& path, Mode mode, std::string& error) {
    std::string ignored;
    // Must come before OpenFile, which overwrites the handles. The earlier file is therefore gone
    // even when the new open fails.
    Close(ignored);
    refusal_ = OpenRefusal::None;
    if (path.empty()) {
        error = "no file given";
        refusal_ = OpenRefusal::Missing;
        return false;
    }
    return native::OpenFile(path, mode, native_, runLock_, size_, error, refusal_);
}

std::string SystemWordsOf(const std::string& error) {
    const std::size_t colon = error.rfind(": ");
    return colon == std::string::npos ? error : error.substr(colon + 2);
}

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
        // End of file: the count so far is returned, short but without an error.
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

bool RegularFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data,
                          std::string& error) {
    if (!IsOpen()) {
        error = "cannot write: file not open";
        return false;
    }
    // A failure part way leaves the earlier pieces written. The loop ends because WriteOnce never
    // returns 0.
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
    // The handle is forgotten before the result is known, so a failed close is not tried again and
    // a second Close returns true.
    const bool closed = CloseFile(std::exchange(native_, kClosed), reason);
    // The run lock goes only once the file is closed: a run that then takes
    // it finds the file free.
    std::string ignored;
    if (runLock_ != kClosed) CloseFile(std::exchange(runLock_, kClosed), ignored);
    if (closed) return true;
    error = "cannot close: " + reason;
    return false;
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& path,
                                                       std::uint64_t maxBytes) {
    // One byte more than the limit must fit in memory: it shows a file that grew.
    maxBytes = std::min<std::uint64_t>(maxBytes, (std::numeric_limits<std::size_t>::max)() - 1);
    RegularFile file;
    std::string error;
    // Past this check Size() + 1 cannot overflow.
    if (!file.Open(path, RegularFile::Mode::Read, error) || file.Size() > maxBytes)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::size_t have = 0;
    // The size at opening, and one byte more; a file that grows is followed up to the limit.
    auto want = static_cast<std::size_t>(file.Size() + 1);
    for (;;) {
        bytes.resize(want);
        have += file.ReadAt(have, std::span(bytes).subspan(have), error);
        if (!error.empty()) return std::nullopt;
        // A short read means the end was reached: a steady 100-byte file asks for 101, gets 100
        // and stops here.
        if (have < want) break;
        if (have > maxBytes) return std::nullopt;
        // With a limit of 150, a file that grew from 100 bytes fills 101, then asks for min(202,
        // 151) = 151; filling that too proves it is over the limit.
        want = static_cast<std::size_t>(
            std::min<std::uint64_t>(static_cast<std::uint64_t>(want) * 2, maxBytes + 1));
    }
    bytes.resize(have);
    return bytes;
}

}  // namespace brennick::files

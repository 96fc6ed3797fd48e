#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "formats/inplacewriter.h"

namespace brennick::formats {

InPlaceWriter::InPlaceWriter(RegularFile& file) : file_(file), size_(file.Size()) {}

InPlaceWriter::~InPlaceWriter() = default;

bool InPlaceWriter::InRange(std::uint64_t offset, std::size_t size, std::string& error) const {
    if (offset <= size_ && size <= size_ - offset) return true;
    error = "cannot write: beyond the end of the file";
    return false;
}

InPlaceWriter::Outcome InPlaceWriter::WriteIf(
    std::uint64_t offset, std::span<const std::uint8_t> data,
    const std::function<bool(std::span<const std::uint8_t>)>& stillSo, std::string& error) {
    if (!InRange(offset, data.size(), error)) return Outcome::Failed;
    std::vector<std::uint8_t> now(data.size());
    std::string reason;
    if (file_.ReadAt(offset, now, reason) != now.size()) {
        error = reason.empty() ? "cannot read: the file shrank while it was written" : reason;
        return Outcome::Failed;
    }
    if (!stillSo(now)) return Outcome::Refused;
    return file_.WriteAt(offset, data, error) ? Outcome::Written : Outcome::Failed;
}

bool InPlaceWriter::Flush(std::string& error) {
    int result;
    do {
        result = ::fdatasync(file_.NativeHandle());
    } while (result != 0 && errno == EINTR);
    if (result == 0) return true;
    error = "cannot flush: " + std::generic_category().message(errno);
    return false;
}

bool InPlaceWriter::StillAt(const std::filesystem::path& path) const {
    struct stat named {};
    struct stat open {};
    return ::stat(path.c_str(), &named) == 0 && ::fstat(file_.NativeHandle(), &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

}  // namespace brennick::formats

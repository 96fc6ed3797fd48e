#include <system_error>
#include <vector>

#include "formats/inplacewriter.h"
#include "formats/win32.h"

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
    if (FlushFileBuffers(static_cast<HANDLE>(file_.NativeHandle()))) return true;
    error = "cannot flush: " + std::system_category().message(static_cast<int>(GetLastError()));
    return false;
}

bool InPlaceWriter::StillAt(const std::filesystem::path& path) const {
    BY_HANDLE_FILE_INFORMATION open{};
    if (!GetFileInformationByHandle(static_cast<HANDLE>(file_.NativeHandle()), &open)) return false;
    HANDLE named =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (named == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool same = GetFileInformationByHandle(named, &info) &&
                      info.dwVolumeSerialNumber == open.dwVolumeSerialNumber &&
                      info.nFileIndexHigh == open.nFileIndexHigh &&
                      info.nFileIndexLow == open.nFileIndexLow;
    CloseHandle(named);
    return same;
}

}  // namespace brennick::formats

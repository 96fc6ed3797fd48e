#include <system_error>

#include "formats/inplacewriter.h"
#include "formats/win32.h"

namespace brennick::formats {

FileStamp StampOf(const RegularFile& file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(reinterpret_cast<HANDLE>(file.NativeHandle()), &info))
        return {};
    return {(std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow,
            static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                      info.ftLastWriteTime.dwLowDateTime)};
}

bool InPlaceWriter::Flush(std::string& error) {
    if (FlushFileBuffers(reinterpret_cast<HANDLE>(file_.NativeHandle()))) return true;
    error = "cannot flush: " + std::system_category().message(static_cast<int>(GetLastError()));
    return false;
}

bool InPlaceWriter::StillAt(const std::filesystem::path& path) const {
    BY_HANDLE_FILE_INFORMATION open{};
    if (!GetFileInformationByHandle(reinterpret_cast<HANDLE>(file_.NativeHandle()), &open))
        return false;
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

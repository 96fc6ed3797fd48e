#include "base/win32.h"
#include <cstring>

#include "files/fileidentity.h"

namespace brennick::files {

namespace {

std::optional<FileIdentity> OfHandle(HANDLE handle) {
    // The 128-bit file ID where the file system gives it: on ReFS the 64-bit
    // one need not be unique.
    FILE_ID_INFO id{};
    if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
        std::uint64_t low = 0, high = 0;
        std::memcpy(&low, id.FileId.Identifier, 8);
        std::memcpy(&high, id.FileId.Identifier + 8, 8);
        return FileIdentity{id.VolumeSerialNumber, low, high};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber,
                        (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

}  // namespace

FileStamp StampOf(const RegularFile& file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(reinterpret_cast<HANDLE>(file.NativeHandle()), &info))
        return {};
    return {(std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow,
            static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                      info.ftLastWriteTime.dwLowDateTime)};
}

std::optional<FileIdentity> IdentityOf(const RegularFile& file) {
    if (!file.IsOpen()) return std::nullopt;
    return OfHandle(reinterpret_cast<HANDLE>(file.NativeHandle()));
}

std::optional<FileIdentity> IdentityAt(const std::filesystem::path& path) {
    // No access asked for: this opens even a file that others hold open
    // without sharing, and never counts as reading or writing it.
    HANDLE named =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) return std::nullopt;
    auto identity = OfHandle(named);
    CloseHandle(named);
    return identity;
}

}  // namespace brennick::files

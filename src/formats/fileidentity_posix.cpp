/*
 * Identifies a file by its device and inode numbers, whether it is reached by open descriptor or
 * by path; any failure gives no identity.
 */
#include <sys/stat.h>

#include "formats/fileidentity.h"

namespace brennick::formats {

namespace {

FileIdentity FromStat(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const RegularFile& file) {
    struct stat st {};
    if (!file.IsOpen() || ::fstat(static_cast<int>(file.NativeHandle()), &st) != 0)
        return std::nullopt;
    return FromStat(st);
}

std::optional<FileIdentity> IdentityAt(const std::filesystem::path& path) {
    struct stat st {};
    // stat follows symbolic links, so a link gives the identity of its target.
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FromStat(st);
}

}  // namespace brennick::formats

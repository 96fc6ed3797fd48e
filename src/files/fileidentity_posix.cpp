/*
 * Takes identity and stamp from the system's stat data, by descriptor for an open file and by path
 * for a name, so that the two identities can be compared.
 */
#include <sys/stat.h>

#include "files/fileidentity.h"

namespace brennick::files {

namespace {

FileIdentity FromStat(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace

FileStamp StampOf(const RegularFile& file) {
    struct stat st {};
    if (::fstat(static_cast<int>(file.NativeHandle()), &st) != 0) return {};
    // Seconds and nanoseconds become one count: 2 s and 5 ns give 2000000005.
    return {static_cast<std::uint64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

std::optional<FileIdentity> IdentityOf(const RegularFile& file) {
    struct stat st {};
    if (!file.IsOpen() || ::fstat(static_cast<int>(file.NativeHandle()), &st) != 0)
        return std::nullopt;
    return FromStat(st);
}

std::optional<FileIdentity> IdentityAt(const std::filesystem::path& path) {
    struct stat st {};
    // stat follows links, so a link yields the identity of the file it leads to.
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FromStat(st);
}

}  // namespace brennick::files

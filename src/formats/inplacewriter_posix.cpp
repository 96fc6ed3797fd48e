/*
 * Stamps an open file with its size and modification time, and flushes written bytes to the disk.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "formats/inplacewriter.h"

namespace brennick::formats {

FileStamp StampOf(const RegularFile& file) {
    struct stat st {};
    if (::fstat(static_cast<int>(file.NativeHandle()), &st) != 0) return {};
    // Both parts become one count of nanoseconds: 2 s and 5 ns give 2000000005.
    return {static_cast<std::uint64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

bool InPlaceWriter::Flush(std::string& error) {
    int result;
    // A signal may interrupt the wait, which is then started again.
    do {
        result = ::fdatasync(static_cast<int>(file_.NativeHandle()));
    } while (result != 0 && errno == EINTR);
    if (result == 0) return true;
    error = "cannot flush: " + std::generic_category().message(errno);
    return false;
}

}  // namespace brennick::formats

/*
 * Stamps an open file with its size and last write time, and flushes it through its handle.
 */
#include <system_error>

#include "formats/inplacewriter.h"
#include "formats/win32.h"

namespace brennick::formats {

FileStamp StampOf(const RegularFile& file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(reinterpret_cast<HANDLE>(file.NativeHandle()), &info))
        return {};
    // Each high half is widened before the shift: halves 1 and 5 give 4294967301. The time stays
    // in FILETIME units of 100 ns.
    return {(std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow,
            static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                      info.ftLastWriteTime.dwLowDateTime)};
}

bool InPlaceWriter::Flush(std::string& error) {
    if (FlushFileBuffers(reinterpret_cast<HANDLE>(file_.NativeHandle()))) return true;
    error = "cannot flush: " + std::system_category().message(static_cast<int>(GetLastError()));
    return false;
}

}  // namespace brennick::formats

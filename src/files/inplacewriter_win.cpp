/*
 * Makes the written bytes durable through FlushFileBuffers, which needs the write access that
 * opening in Update mode gives the handle.
 */
#include <system_error>

#include "base/win32.h"
#include "files/inplacewriter.h"

namespace brennick::files {

bool InPlaceWriter::Flush(std::string& error) {
    if (FlushFileBuffers(reinterpret_cast<HANDLE>(file_.NativeHandle()))) return true;
    error = "cannot flush: " + std::system_category().message(static_cast<int>(GetLastError()));
    return false;
}

}  // namespace brennick::files

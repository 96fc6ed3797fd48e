/*
 * Makes the written bytes durable through fdatasync, which may leave out metadata, such as
 * timestamps, that reading them back does not need.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "files/inplacewriter.h"

namespace brennick::files {

bool InPlaceWriter::Flush(std::string& error) {
    int result;
    do {
        result = ::fdatasync(static_cast<int>(file_.NativeHandle()));
    } while (result != 0 && errno == EINTR);
    if (result == 0) return true;
    error = "cannot flush: " + std::generic_category().message(errno);
    return false;
}

}  // namespace brennick::files

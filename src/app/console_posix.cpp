#include <cerrno>
#include <cstdio>
#include <system_error>

#include "app/console.h"

namespace brennick {

bool WriteToStandardOutput(std::string_view text, std::string& error) {
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
        std::fflush(stdout) == 0 && std::ferror(stdout) == 0)
        return true;
    error = errno != 0 ? std::generic_category().message(errno) : "write failed";
    return false;
}

}  // namespace brennick

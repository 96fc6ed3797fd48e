/*
 * Writes and flushes standard output, passing each failure to Fail, which ends the program on a
 * broken pipe and throws otherwise.
 */
#include "cli/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "cli/terminal.h"

namespace brennick::cli {

namespace {

[[noreturn]] void Fail(int errorCode) {
    if (IsBrokenPipe(errorCode)) EndAfterBrokenPipe();
    std::string message = "cannot write to standard output";
    if (errorCode != 0) message += ": " + std::generic_category().message(errorCode);
    throw StandardOutputError(message);
}

}  // namespace

void WriteOut(std::string_view text) {
    if (text.empty()) return;
    // Cleared so that Fail does not see an older call's error.
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) Fail(errno);
}

void FlushOut() {
    errno = 0;
    // ferror also reports an earlier write's failure.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) Fail(errno);
}

}  // namespace brennick::cli

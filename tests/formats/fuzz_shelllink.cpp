// Feeds arbitrary bytes to the shell-link reader. Rejecting them is fine, and
// so are paths of valid UTF-8; a crash, an over-read or a hang is not.
#include "base/unicode.h"
#include "formats/shelllink.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto link = brennick::formats::ParseShellLink({data, size});
    if (!link) return 0;
    // Both paths are UTF-8 made from bytes of the input, at most three UTF-8
    // bytes for each input byte (Windows-1252) or pair of bytes (UTF-16).
    if (link->targetPath.size() + link->workingDir.size() > 3 * size) std::abort();
    if (!brennick::base::IsValidUtf8(link->targetPath) ||
        !brennick::base::IsValidUtf8(link->workingDir))
        std::abort();
    return 0;
}

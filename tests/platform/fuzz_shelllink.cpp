// Feeds arbitrary bytes to the shell-link reader. Any result is fine; a crash,
// an over-read or a hang is not.
#include "shelllink.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto link = brennick::platform::ParseShellLink({data, size});
    if (link) {
        // Touch every byte of the result so that a bad string shows.
        std::size_t sum = 0;
        for (const std::string* s : {&link->targetPath, &link->name, &link->relativePath,
                                     &link->workingDir, &link->arguments, &link->iconLocation})
            for (const char c : *s) sum += static_cast<unsigned char>(c);
        static volatile std::size_t sink;
        sink = sum;
    }
    return 0;
}

// Feeds arbitrary bytes to the version-record reader: as a whole program file,
// and as a record on its own.
#include <cstddef>
#include <cstdint>
#include <span>

#include "versioninfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (const auto record = brennick::platform::ReadVersionRecord(bytes)) {
        if (record->size() > brennick::platform::kVersionInfoBufferSize) __builtin_trap();
        if (const auto info = brennick::platform::QueryRootBlock(*record)) {
            (void)brennick::platform::VersionText(*info);
        }
    }
    (void)brennick::platform::QueryRootBlock(bytes);
    return 0;
}

// Feeds arbitrary bytes to the version-record reader: as a whole program file,
// and as a record on its own.
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/versioninfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (const auto record = brennick::formats::ReadVersionRecord(bytes)) {
        if (record->size() > brennick::formats::kVersionInfoBufferSize) __builtin_trap();
        if (const auto info = brennick::formats::QueryRootBlock(*record)) {
            (void)brennick::formats::VersionText(*info);
        }
    }
    (void)brennick::formats::QueryRootBlock(bytes);
    return 0;
}

// A plain, byte-at-a-time rendering of counting and stripping, kept as the
// yardstick for the fast engine: buffered stdio, one fgetc per byte, a seek to
// every code and back, and one file pass per record. It writes filler only up
// to the end of the file, as the fast engine does. Tests, the fuzzer and the
// benchmark compare against it; nothing ships it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "model/references.h"
#include "model/sequence.h"

namespace brennick::literal {

ReferenceCounts CountReferences(const std::filesystem::path& path);
void StripFirstReference(const std::filesystem::path& path);

// The store records the counting scan meets, in the order it meets them: the
// offset of each opcode word and the kind its code calls up.
struct Record {
    std::uint64_t offset = 0;
    StoreKind kind = StoreKind::Rocket;
    friend bool operator==(const Record&, const Record&) = default;
};
std::vector<Record> ListRecords(const std::filesystem::path& path);

// Check: showCounts(0, 0, 0), then showCounts(counts); returns the second result.
std::int32_t RunCheck(const std::filesystem::path& path, const ShowCountsHook& showCounts);

// Convert, pass by pass: one Check and one StripFirstReference per pass.
void RunConvert(const std::filesystem::path& path, const ConvertHooks& hooks);

}  // namespace brennick::literal

// Finding and counting the store reference records of one model file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "files/regularfile.h"
#include "model/failure.h"
#include "model/references.h"

namespace brennick {

struct StoreRecord {
    std::uint64_t offset = 0;  // where the opcode word starts
    StoreKind kind = StoreKind::Rocket;
};

// Visits every store reference record of an open file in file order,
// overlapping ones included. Returns false, with error set, when a read fails;
// the records visited until then stand. A callback returning false stops the
// scan early (that is not an error). The scan only reads: a caller that
// changes the file lists the records first and writes after the scan, as
// Convert does (model/plan.h).
bool ScanStoreRecords(files::RegularFile& file,
                      const std::function<bool(const StoreRecord&)>& visit, std::string& error);

// Counts the store references of an open file; a read error sets error and
// keeps the counts found up to there. Counts saturate at INT32_MAX.
ReferenceCounts CountOpenFile(files::RegularFile& file, std::string& error);

struct ScanResult {
    ReferenceCounts counts;
    std::string error;  // empty when the whole file was read
    Failure failure;    // the kind of error
};

// Counts the three kinds of store reference in the file at path. A file that
// cannot be opened gives zero counts and an error; a read error keeps the
// counts found up to there.
ScanResult ScanFile(const std::filesystem::path& path);

// The counts alone: failures are passed over in silence, as the window wants.
ReferenceCounts CountReferences(const std::filesystem::path& path);

// The scanner reads a file in chunks of ScanChunkSize() bytes. Tests make the
// chunks small to put chunk boundaries into small files; a size of 0 brings
// back the default. The size is rounded up to an even count of at least 64.
std::size_t ScanChunkSize();
void SetScanChunkSizeForTesting(std::size_t bytes);

// Opcode words are looked for a block at a time with the widest vector
// instructions the processor has (AVX2 where there is one), or with the
// narrowest (SSE2) that every x86-64 processor has; tests run both.
enum class ScanInstructions { Widest, Narrowest };
void SetScanInstructionsForTesting(ScanInstructions instructions);

}  // namespace brennick

// The Check and Convert sequences, shared by the window and the command line.
// Each reaches its caller only through hooks, called in this order:
//
//   Check:   showCounts(0, 0, 0); showCounts(counts of the file)
//   Convert: Check; then for each of the total passes: Check, setProgress(
//            remaining * 100 / total), overwrite the first record left;
//            then Check, setProgress(0), beep().
//
// The total is what showCounts returned for the opening Check. Convert reads
// the file once to count, once more to overwrite the records in file order,
// and once for the closing Check; the counts it shows between passes are the
// ones a fresh scan would find. Filler never reaches past the end of the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "formats/regularfile.h"
#include "model/references.h"

namespace brennick {

// Shows the counts and returns their total.
using ShowCountsHook = std::function<std::int32_t(const ReferenceCounts&)>;

struct ConvertHooks {
    ShowCountsHook showCounts;
    std::function<void(int)> setProgress;
    std::function<void()> beep;
};

// The total of three counts as a signed 32-bit value, saturated.
std::int32_t TotalOf(const ReferenceCounts& counts);

// Runs Check and returns what showCounts returned for the file's counts.
std::int32_t RunCheck(const std::filesystem::path& path, const ShowCountsHook& showCounts);

// The progress position for a pass: remaining * 100 / total, without overflow.
int ProgressPosition(std::int32_t remaining, std::int32_t total);

struct ConvertOptions {
    bool dryRun = false;  // run every hook, write nothing
    // Called once, with the file open for update, after the opening count and
    // before the first write; only when there is something to overwrite (never
    // on a dry run). Returning false leaves the file untouched: the passes run
    // as for a file that cannot be written, and error becomes the report's.
    std::function<bool(formats::RegularFile& file, std::string& error)> beforeFirstWrite;
};

struct ConvertReport {
    ReferenceCounts before;        // counts of the opening Check
    ReferenceCounts after;         // counts of the closing Check, read afresh from the file
    std::int32_t passes = 0;       // passes run (the opening total)
    std::int32_t overwritten = 0;  // records overwritten (or that would be, on a dry run)
    std::string error;             // empty unless the file could not be read or written
};

ConvertReport RunConvert(const std::filesystem::path& path, const ConvertHooks& hooks,
                         const ConvertOptions& options = {});

}  // namespace brennick

// The Check and Convert sequences, shared by the window and the command line.
// Each reaches its caller only through hooks, called in this order:
//
//   Check:   showCounts(0, 0, 0); showCounts(counts of the file)
//   Convert: Check; then for each of the total passes: Check, setProgress(
//            remaining * 100 / total), overwrite the first record left;
//            then Check, setProgress(0), beep().
//
// The total is what showCounts returned for the opening Check. Convert reads
// the file once and overwrites each record once; the counts it shows between
// passes are the ones a fresh scan would find.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "references.h"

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
};

struct ConvertReport {
    ReferenceCounts before;    // counts of the opening Check
    ReferenceCounts after;     // counts of the closing Check, read afresh from the file
    std::int32_t passes = 0;   // passes run (the opening total)
    std::int32_t overwritten = 0;  // records overwritten (or that would be, on a dry run)
    std::string error;         // empty unless the file could not be read or written
};

ConvertReport RunConvert(const std::filesystem::path& path, const ConvertHooks& hooks,
                         const ConvertOptions& options = {});

}  // namespace brennick

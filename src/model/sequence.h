// The Check and Convert sequences as the window and the command line see
// them. Each reaches its caller only through hooks, called in this order:
//
//   Check:   showCounts(0, 0, 0); showCounts(counts of the file)
//   Convert: Check; then for each of the total passes: Check, setProgress(
//            remaining * 100 / total), overwrite the first record left;
//            then Check, setProgress(0), beep().
//
// The total is what showCounts returned for the opening Check. Convert itself
// (reading once, journaling, writing) is model/convert.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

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

// Check on counts already known: the same two calls of showCounts as
// RunCheck (an empty hook counts as TotalOf).
std::int32_t ShowCheck(const ShowCountsHook& showCounts, const ReferenceCounts& counts);

// The progress position for a pass: remaining * 100 / total, without overflow.
int ProgressPosition(std::int32_t remaining, std::int32_t total);

}  // namespace brennick

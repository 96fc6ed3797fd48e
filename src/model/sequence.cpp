/*
 * Passes counts to the hook, zeros first and then the real ones, and returns the hook's answer or,
 * with an empty hook, the saturated sum.
 */
#include "model/sequence.h"

#include <algorithm>

#include "model/scan.h"

namespace brennick {

namespace {

constexpr ReferenceCounts kZero{};

std::int32_t Show(const ShowCountsHook& hook, const ReferenceCounts& counts) {
    return hook ? hook(counts) : TotalOf(counts);
}

}  // namespace

std::int32_t TotalOf(const ReferenceCounts& counts) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(counts.Total(), 0, INT32_MAX));
}

std::int32_t RunCheck(const std::filesystem::path& path, const ShowCountsHook& showCounts) {
    Show(showCounts, kZero);
    return Show(showCounts, CountReferences(path));
}

std::int32_t ShowCheck(const ShowCountsHook& showCounts, const ReferenceCounts& counts) {
    Show(showCounts, kZero);
    return Show(showCounts, counts);
}

int ProgressPosition(std::int32_t remaining, std::int32_t total) {
    if (total <= 0 || remaining <= 0) return 0;
    // Widened before multiplying: 30000000 of 40000000 gives 3000000000, beyond INT32_MAX, and
    // then 75.
    return static_cast<int>(std::int64_t{remaining} * 100 / total);
}

}  // namespace brennick

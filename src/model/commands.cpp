#include "model/commands.h"

#include <algorithm>

#include "formats/regularfile.h"
#include "model/scan.h"

namespace brennick {

namespace {

constexpr ReferenceCounts kZero{};

std::int32_t Show(const ShowCountsHook& hook, const ReferenceCounts& counts) {
    return hook ? hook(counts) : TotalOf(counts);
}

// Check on counts already known: the same two display calls as RunCheck.
std::int32_t ShowCheck(const ShowCountsHook& hook, const ReferenceCounts& counts) {
    Show(hook, kZero);
    return Show(hook, counts);
}

void CountDown(ReferenceCounts& counts, StoreKind kind) {
    if (counts[kind] > 0) --counts[kind];
}

}  // namespace

std::int32_t TotalOf(const ReferenceCounts& counts) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(counts.Total(), 0, INT32_MAX));
}

std::int32_t RunCheck(const std::filesystem::path& path, const ShowCountsHook& showCounts) {
    Show(showCounts, kZero);
    return Show(showCounts, CountReferences(path));
}

int ProgressPosition(std::int32_t remaining, std::int32_t total) {
    if (total <= 0 || remaining <= 0) return 0;
    return static_cast<int>(std::int64_t{remaining} * 100 / total);
}

ConvertReport RunConvert(const std::filesystem::path& path, const ConvertHooks& hooks,
                         const ConvertOptions& options) {
    ConvertReport report;

    formats::RegularFile file;
    std::string updateError;
    bool writable =
        !options.dryRun && file.Open(path, formats::RegularFile::Mode::Update, updateError);
    if (!writable && !file.Open(path, formats::RegularFile::Mode::Read, report.error) &&
        report.error.empty())
        report.error = updateError;
    if (file.IsOpen()) report.before = CountOpenFile(file, report.error);

    const std::int32_t total = ShowCheck(hooks.showCounts, report.before);
    report.passes = std::max(total, 0);
    std::int32_t remaining = report.passes;
    ReferenceCounts current = report.before;
    const auto runPass = [&] {
        ShowCheck(hooks.showCounts, current);
        if (hooks.setProgress) hooks.setProgress(ProgressPosition(remaining, total));
        --remaining;
    };

    // A file we can read but not write still runs every pass; it keeps its
    // records, and the caller hears why.
    bool overwrite = file.IsOpen() && report.error.empty() && remaining > 0;
    if (overwrite && !options.dryRun && !writable) {
        report.error = updateError;
        overwrite = false;
    }
    if (overwrite && !options.dryRun && options.beforeFirstWrite &&
        !options.beforeFirstWrite(file, report.error)) {
        if (report.error.empty()) report.error = "refused before the first write";
        overwrite = false;
    }

    if (overwrite) {
        // Each pass overwrites the first record left, at S. Its filler turns
        // the opcode word of every record that starts inside [S, S + 20) into
        // a filler word, and can never form an opcode word or a code itself,
        // so nothing else changes. The scan goes on over the bytes as they
        // were read, which is exactly the list of records a fresh scan would
        // meet before each pass.
        std::uint64_t wipedEnd = 0;  // end of the last overwrite
        std::string scanError;
        ScanStoreRecords(
            file,
            [&](const StoreRecord& record) {
                if (record.offset < wipedEnd) {
                    CountDown(current, record.kind);
                    return true;
                }
                if (remaining <= 0) return false;  // the file changed since it was counted
                runPass();
                if (!options.dryRun &&
                    !file.WriteAt(record.offset, FillerFor(record.offset, file.Size()),
                                  report.error))
                    return false;  // the file stays as the last good pass left it
                ++report.overwritten;
                wipedEnd = record.offset + kRecordSize;
                CountDown(current, record.kind);
                return true;
            },
            scanError);
        if (report.error.empty()) report.error = scanError;
    }
    // Surplus passes: records that an earlier overwrite already wiped out.
    while (remaining > 0) runPass();

    if (file.IsOpen()) {
        std::string closeError;
        if (!file.Close(closeError) && report.error.empty()) report.error = closeError;
    }

    if (options.dryRun) {
        report.after = current;
        ShowCheck(hooks.showCounts, current);
    } else {
        const ScanResult last = ScanFile(path);
        report.after = last.counts;
        if (report.error.empty()) report.error = last.error;
        ShowCheck(hooks.showCounts, last.counts);
    }
    if (hooks.setProgress) hooks.setProgress(0);
    if (hooks.beep) hooks.beep();
    return report;
}

}  // namespace brennick

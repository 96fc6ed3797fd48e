#include "commands.h"

#include <algorithm>
#include <vector>

#include "modelfile.h"
#include "scan.h"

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

}  // namespace

std::int32_t TotalOf(const ReferenceCounts& counts) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(counts.Total(), INT32_MAX));
}

std::int32_t RunCheck(const std::filesystem::path& path, const ShowCountsHook& showCounts) {
    Show(showCounts, kZero);
    return Show(showCounts, CountReferences(path));
}

int ProgressPosition(std::int32_t remaining, std::int32_t total) {
    if (total <= 0) return 0;
    return static_cast<int>(std::int64_t{remaining} * 100 / total);
}

ConvertReport RunConvert(const std::filesystem::path& path, const ConvertHooks& hooks,
                         const ConvertOptions& options) {
    ConvertReport report;

    // One read finds every record, in file order. Overwriting the first record
    // left at S wipes out every record that starts inside [S, S + 20): their
    // opcode words become filler. Nothing else changes, so the records left
    // after each pass follow from this list alone.
    std::vector<StoreRecord> records;
    ModelFile file;
    std::string openError;
    bool writable = !options.dryRun && file.Open(path, ModelFile::Mode::Update, openError);
    if (!writable && !file.Open(path, ModelFile::Mode::Read, report.error) && report.error.empty())
        report.error = openError;
    if (file.IsOpen()) {
        ScanStoreRecords(
            file,
            [&](const StoreRecord& record) {
                records.push_back(record);
                report.before[record.kind] = std::min(report.before[record.kind], INT32_MAX - 1) + 1;
                return true;
            },
            report.error);
    }
    if (!options.dryRun && !writable && report.error.empty() && !records.empty())
        report.error = openError;

    const std::int32_t total = ShowCheck(hooks.showCounts, report.before);
    report.passes = std::max(total, 0);
    ReferenceCounts current = report.before;
    std::size_t next = 0;  // first record not yet overwritten
    for (std::int32_t remaining = report.passes; remaining > 0; --remaining) {
        ShowCheck(hooks.showCounts, current);
        if (hooks.setProgress) hooks.setProgress(ProgressPosition(remaining, total));
        if (next >= records.size() || (!writable && !options.dryRun)) continue;
        const std::uint64_t start = records[next].offset;
        if (writable && !file.WriteAt(start, FillerFor(start, file.Size()), report.error)) {
            writable = false;  // the file stays as the last good pass left it
            continue;
        }
        ++report.overwritten;
        while (next < records.size() && records[next].offset < start + kRecordSize) {
            --current[records[next].kind];
            ++next;
        }
    }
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

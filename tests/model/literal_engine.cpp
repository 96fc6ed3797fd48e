/*
 * Finds store records by reading the file through a stream, two bytes at a time from its start,
 * and tests the code word kCodeOffset bytes after each opcode word. Counting, listing and
 * stripping each open the file anew and share no state but its contents. Converting counts once to
 * fix the number of passes, then strips one record per pass, searching from the start again each
 * time. Words at odd offsets are never looked at.
 */
#include "model/literal_engine.h"

#include <cstdio>

#include "support/host.h"

namespace brennick::literal {

namespace {

// A word from two reads; a missing byte reads as -1, so the word matches nothing.
int ReadWord(std::FILE* f) {
    // Two statements, because the order of two reads within one expression is not fixed. Past the
    // end both give -1, and the word is -1 - 256 = -257.
    const int low = std::fgetc(f);
    const int high = std::fgetc(f);
    return low + 256 * high;
}

// A code below kRocketCode, or a negative word, turns into a huge unsigned number, so one
// comparison checks both ends.
bool IsStoreCode(int code) { return static_cast<unsigned>(code - kRocketCode) < 3u; }

std::int32_t Show(const ShowCountsHook& hook, const ReferenceCounts& counts) {
    return hook ? hook(counts) : TotalOf(counts);
}

}  // namespace

ReferenceCounts CountReferences(const std::filesystem::path& path) {
    ReferenceCounts counts;
    if (path.empty()) return counts;
    std::FILE* f = test::OpenStream(path, "rb");
    if (f == nullptr) return counts;
    for (;;) {
        const int b0 = std::fgetc(f);
        if (b0 == EOF) break;
        const int b1 = std::fgetc(f);
        if (b0 + 256 * b1 != kOpcodeWord) continue;
        const off_t start = ftello(f) - 2;
        fseeko(f, start + static_cast<off_t>(kCodeOffset), SEEK_SET);
        switch (ReadWord(f)) {
            case kRocketCode:
                ++counts.Rocket;
                break;
            case kBombCode:
                ++counts.Bomb;
                break;
            case kDropTankCode:
                ++counts.DropTank;
                break;
            default:
                break;
        }
        // Resumes right after the opcode word, not after the record, so an opcode inside another
        // record is tested too.
        fseeko(f, start + 2, SEEK_SET);
    }
    std::fclose(f);
    return counts;
}

std::vector<Record> ListRecords(const std::filesystem::path& path) {
    std::vector<Record> records;
    if (path.empty()) return records;
    std::FILE* f = test::OpenStream(path, "rb");
    if (f == nullptr) return records;
    for (;;) {
        const int b0 = std::fgetc(f);
        if (b0 == EOF) break;
        const int b1 = std::fgetc(f);
        if (b0 + 256 * b1 != kOpcodeWord) continue;
        const off_t start = ftello(f) - 2;
        fseeko(f, start + static_cast<off_t>(kCodeOffset), SEEK_SET);
        const int code = ReadWord(f);
        if (IsStoreCode(code))
            records.push_back(
                {static_cast<std::uint64_t>(start), static_cast<StoreKind>(code - kRocketCode)});
        fseeko(f, start + 2, SEEK_SET);
    }
    std::fclose(f);
    return records;
}

void StripFirstReference(const std::filesystem::path& path) {
    if (path.empty()) return;
    std::FILE* f = test::OpenStream(path, "rb+");
    if (f == nullptr) return;
    for (;;) {
        const int b0 = std::fgetc(f);
        if (b0 == EOF) break;
        const int b1 = std::fgetc(f);
        if (b0 + 256 * b1 != kOpcodeWord) continue;
        fseeko(f, -2, SEEK_CUR);
        const off_t start = ftello(f);
        fseeko(f, start + static_cast<off_t>(kCodeOffset), SEEK_SET);
        if (IsStoreCode(ReadWord(f))) {
            fseeko(f, 0, SEEK_END);
            const off_t size = ftello(f);
            // A stream open for update needs a seek between reading and writing. The size taken
            // above stops the filler at the end of the file, so a record cut short there does not
            // lengthen it.
            fseeko(f, start, SEEK_SET);
            for (off_t i = 0; i < static_cast<off_t>(kRecordSize) && start + i < size; ++i)
                std::fputc(i % 2 == 0 ? (kFillerWord & 0xFF) : (kFillerWord >> 8), f);
            break;
        }
        fseeko(f, start + 2, SEEK_SET);
    }
    std::fclose(f);
}

std::int32_t RunCheck(const std::filesystem::path& path, const ShowCountsHook& showCounts) {
    Show(showCounts, ReferenceCounts{});
    // The hook's answer, not the count itself, becomes the total.
    return Show(showCounts, CountReferences(path));
}

void RunConvert(const std::filesystem::path& path, const ConvertHooks& hooks) {
    const std::int32_t total = literal::RunCheck(path, hooks.showCounts);
    // With a total of 3 the progress shown is 100, 66, 33 and finally 0. A total of 0 skips the
    // loop, and so the division.
    for (std::int32_t remaining = total; remaining > 0; --remaining) {
        literal::RunCheck(path, hooks.showCounts);
        if (hooks.setProgress)
            hooks.setProgress(static_cast<int>(std::int64_t{remaining} * 100 / total));
        StripFirstReference(path);
    }
    literal::RunCheck(path, hooks.showCounts);
    if (hooks.setProgress) hooks.setProgress(0);
    if (hooks.beep) hooks.beep();
}

}  // namespace brennick::literal

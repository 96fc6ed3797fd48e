#include "model/commands.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "formats/inplacewriter.h"
#include "formats/regularfile.h"
#include "model/recordsection.h"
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

void KeepFirst(std::string& error, const std::string& next) {
    if (error.empty()) error = next;
}

// One overwrite of Convert: where its record starts, and how many records of
// each kind it removes, its own and those whose opcode word lies under its
// filler (at most nine). Packed into 8 bytes: a file can hold a record every
// 4 bytes, and the list must stay well below the file's own size.
class Overwrite {
  public:
    static constexpr std::uint64_t kMaxOffset = (std::uint64_t{1} << 48) - 1;

    Overwrite(std::uint64_t offset, StoreKind kind) : bits_(offset << 16) { AlsoRemoves(kind); }
    std::uint64_t Offset() const { return bits_ >> 16; }
    std::uint64_t End() const { return Offset() + kRecordSize; }
    void AlsoRemoves(StoreKind kind) { bits_ += std::uint64_t{1} << Shift(kind); }
    void SubtractFrom(Tally& tally) const {
        for (const StoreKind kind : {StoreKind::Rocket, StoreKind::Bomb, StoreKind::DropTank})
            tally[Index(kind)] -= static_cast<std::int64_t>((bits_ >> Shift(kind)) & 0xF);
    }

  private:
    static std::size_t Index(StoreKind kind) { return static_cast<std::size_t>(kind); }
    static unsigned Shift(StoreKind kind) { return 4 * static_cast<unsigned>(kind); }
    std::uint64_t bits_;
};

// What the one read of the file found.
struct Plan {
    Tally counts{};                     // every store record, as Check counts them
    std::vector<Overwrite> overwrites;  // in file order
};

// Reads the file once. Each overwrite covers the opcode words of the records
// that start inside it, and filler can form neither an opcode word nor a
// code, so the records left before each overwrite are exactly those from its
// record on: the literal engine's fresh Check before each pass.
Plan FindRecords(formats::RegularFile& file, std::string& error) {
    Plan plan;
    ScanStoreRecords(
        file,
        [&](const StoreRecord& record) {
            ++plan.counts[static_cast<std::size_t>(record.kind)];
            if (!plan.overwrites.empty() && record.offset < plan.overwrites.back().End()) {
                plan.overwrites.back().AlsoRemoves(record.kind);
                return true;
            }
            if (record.offset > Overwrite::kMaxOffset) {
                error = "cannot convert: the file is too large";
                return false;
            }
            plan.overwrites.emplace_back(record.offset, record.kind);
            return true;
        },
        error);
    return plan;
}

// Opens the file for Convert: for update, or for reading on a dry run. A file
// that can be read but not written opens for reading, and cannotWrite says why.
bool OpenForConvert(const std::filesystem::path& path, bool dryRun, formats::RegularFile& file,
                    std::string& error, std::string& cannotWrite) {
    if (!dryRun && file.Open(path, formats::RegularFile::Mode::Update, cannotWrite)) return true;
    return file.Open(path, formats::RegularFile::Mode::Read, error);
}

// Filler stops where the file ends; a counted record has its code, 18 bytes.
std::size_t FillerSize(std::uint64_t offset, std::uint64_t fileSize) {
    return static_cast<std::size_t>(std::min<std::uint64_t>(kRecordSize, fileSize - offset));
}

// Overwrites the record at offset with filler.
bool OverwriteRecord(formats::InPlaceWriter& writer, std::uint64_t offset, std::uint64_t fileSize,
                     std::string& error) {
    // From the stack: a source the kernel never has to fault in, so that a
    // write within one page is never cut short.
    const std::array<std::uint8_t, kRecordSize> filler = kFiller;
    return writer.Write(offset, std::span(filler).first(FillerSize(offset, fileSize)), error);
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

namespace {

// One run of Convert, in its three steps.
class ConvertRun {
  public:
    ConvertRun(const std::filesystem::path& path, const ConvertHooks& hooks,
               const ConvertOptions& options)
        : path_(path), hooks_(hooks), options_(options) {}

    // Opens the file for Convert, reads it once and shows the opening Check.
    void Open() {
        std::string cannotWrite;
        const bool opened =
            OpenForConvert(path_, options_.dryRun, file_, report_.error, cannotWrite);
        const formats::FileStamp read = opened ? formats::StampOf(file_) : formats::FileStamp{};
        if (opened) plan_ = FindRecords(file_, report_.error);
        report_.before = Saturated(plan_.counts);
        left_ = plan_.counts;
        total_ = ShowCheck(hooks_.showCounts, report_.before);
        remaining_ = std::max(total_, 0);

        // A file we can read but not write still runs every pass; it keeps its
        // records, and the caller hears why.
        overwrite_ = opened && report_.error.empty() && remaining_ > 0 && !plan_.overwrites.empty();
        if (!overwrite_ || options_.dryRun) return;
        if (!cannotWrite.empty()) {
            report_.error = cannotWrite;
            overwrite_ = false;
        } else if (options_.beforeFirstWrite && !options_.beforeFirstWrite(file_, report_.error)) {
            KeepFirst(report_.error, "refused before the first write");
            overwrite_ = false;
        } else if (!(formats::StampOf(file_) == read)) {
            // Written by someone else since it was read: the list is stale.
            report_.error = "cannot convert: the file changed while it was converted";
            overwrite_ = false;
        } else {
            writer_.emplace(file_);
        }
    }

    // Runs the passes: each overwrites the first record left, in file order.
    void OverwriteRecords() {
        for (std::size_t next = 0; overwrite_ && next < plan_.overwrites.size() && remaining_ > 0;
             ++next) {
            if (options_.stopRequested && options_.stopRequested()) {
                report_.interrupted = true;
                return;
            }
            RunPass();
            const Overwrite& record = plan_.overwrites[next];
            if (writer_ && !WriteWhole(record.Offset())) break;  // the file stays as it was left
            ++report_.overwritten;
            record.SubtractFrom(left_);
        }
        // Surplus passes: records that an earlier overwrite already wiped out,
        // or that a file we cannot write keeps.
        while (remaining_ > 0) RunPass();
    }

    // Flushes and closes the file, then shows the closing Check: the counts
    // from the list, unless something went wrong and only the file itself can
    // say what it holds.
    ConvertReport Finish() {
        if (writer_ && report_.overwritten > 0) {
            std::string flushError;
            const bool flushed =
                options_.flush ? options_.flush(*writer_, flushError) : writer_->Flush(flushError);
            if (!flushed)
                KeepFirst(report_.error, flushError.empty() ? "cannot flush" : flushError);
            if (!writer_->StillAt(path_))
                KeepFirst(report_.error, "the file was moved or deleted while it was converted");
        }
        writer_.reset();
        std::string closeError;
        if (!file_.Close(closeError)) KeepFirst(report_.error, closeError);

        report_.after = Saturated(left_);
        if (!report_.error.empty() && !options_.dryRun) {
            const ScanResult last = ScanFile(path_);
            report_.after = last.counts;
            KeepFirst(report_.error, last.error);
        }
        ShowCheck(hooks_.showCounts, report_.after);
        if (hooks_.setProgress) hooks_.setProgress(0);
        if (hooks_.beep) hooks_.beep();
        return report_;
    }

  private:
    void RunPass() {
        ShowCheck(hooks_.showCounts, Saturated(left_));
        if (hooks_.setProgress) hooks_.setProgress(ProgressPosition(remaining_, total_));
        --remaining_;
        ++report_.passes;
    }

    bool WriteWhole(std::uint64_t offset) {
        const RecordWriteSection whole(offset, FillerSize(offset, file_.Size()));
        if (options_.insideRecordWrite) options_.insideRecordWrite(report_.overwritten + 1);
        return OverwriteRecord(*writer_, offset, file_.Size(), report_.error);
    }

    const std::filesystem::path& path_;
    const ConvertHooks& hooks_;
    const ConvertOptions& options_;
    ConvertReport report_;
    formats::RegularFile file_;
    std::optional<formats::InPlaceWriter> writer_;  // only when writing
    Plan plan_;
    Tally left_{};  // the records a fresh Check would count now
    std::int32_t total_ = 0;
    std::int32_t remaining_ = 0;
    bool overwrite_ = false;  // passes overwrite (or, on a dry run, would)
};

}  // namespace

ConvertReport RunConvert(const std::filesystem::path& path, const ConvertHooks& hooks,
                         const ConvertOptions& options) {
    ConvertRun run(path, hooks, options);
    run.Open();
    run.OverwriteRecords();
    return run.Finish();
}

}  // namespace brennick

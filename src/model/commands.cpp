#include "model/commands.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "files/fileidentity.h"
#include "files/inplacewriter.h"
#include "files/regularfile.h"
#include "files/runlock.h"
#include "model/journal.h"
#include "model/recordsection.h"
#include "model/replay.h"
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

const std::string kChangedWhileConverted =
    "cannot convert: the file changed while it was converted";

// The store record whose opcode word starts bytes, if there is a whole one.
std::optional<StoreKind> RecordAt(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kCodeOffset + 2 || (bytes[0] | (bytes[1] << 8)) != kOpcodeWord)
        return std::nullopt;
    return ClassifyCode(
        static_cast<std::uint16_t>(bytes[kCodeOffset] | (bytes[kCodeOffset + 1] << 8)));
}

// Records of each kind whose opcode word lies at an even offset among the
// first span bytes, with a whole code.
Tally RecordsStartingIn(std::span<const std::uint8_t> bytes, std::size_t span) {
    Tally tally{};
    for (std::size_t at = 0; at < span && at < bytes.size(); at += 2)
        if (const auto kind = RecordAt(bytes.subspan(at))) ++tally[static_cast<std::size_t>(*kind)];
    return tally;
}

// One overwrite of Convert: where its record starts, its record's kind, and
// how many records of each kind it removes, its own and those whose opcode
// word lies under its filler (at most nine). Packed into 8 bytes: a file can
// hold a record every 4 bytes, and the list must stay well below the file's
// own size.
class Overwrite {
  public:
    static constexpr std::uint64_t kMaxOffset = (std::uint64_t{1} << 48) - 1;

    Overwrite(std::uint64_t offset, StoreKind kind)
        : bits_(offset << 16 | std::uint64_t{static_cast<std::uint8_t>(kind)} << 12) {
        AlsoRemoves(kind);
    }
    std::uint64_t Offset() const { return bits_ >> 16; }
    StoreKind Kind() const { return static_cast<StoreKind>((bits_ >> 12) & 0x3); }
    std::uint64_t End() const { return Offset() + kRecordSize; }
    void AlsoRemoves(StoreKind kind) { bits_ += std::uint64_t{1} << Shift(kind); }
    Tally Removes() const {
        Tally tally{};
        for (const StoreKind kind : {StoreKind::Rocket, StoreKind::Bomb, StoreKind::DropTank})
            tally[Index(kind)] = static_cast<std::int64_t>((bits_ >> Shift(kind)) & 0xF);
        return tally;
    }
    void SubtractFrom(Tally& tally) const {
        const Tally removes = Removes();
        for (std::size_t i = 0; i < tally.size(); ++i) tally[i] -= removes[i];
    }

  private:
    static std::size_t Index(StoreKind kind) { return static_cast<std::size_t>(kind); }
    static unsigned Shift(StoreKind kind) { return 4 * static_cast<unsigned>(kind); }
    std::uint64_t bits_;
};

// Reads back the bytes of the planned overwrites, in file order: from each
// one's offset, enough to hold the codes of the records that start under its
// filler (fewer where the file ends). Overwrites close together come in one
// read: a system call costs about as much as copying some 16 KiB.
class ReadBack {
  public:
    static constexpr std::size_t kEach = 2 * kRecordSize;

    ReadBack(files::RegularFile& file, const std::vector<Overwrite>& overwrites, std::size_t count)
        : file_(file), overwrites_(overwrites), count_(count) {}

    // The bytes of overwrite i; read errors set error.
    std::span<const std::uint8_t> At(std::size_t i, std::string& error) {
        if (i < first_ || i >= end_) ReadFrom(i, error);
        const std::uint64_t at = overwrites_[i].Offset() - start_;
        if (at >= have_) return {};
        return std::span(buffer_).subspan(static_cast<std::size_t>(at),
                                          std::min<std::size_t>(kEach, have_ - at));
    }

  private:
    static constexpr std::uint64_t kJoinGap = 16 * 1024;
    static constexpr std::uint64_t kMostAtOnce = 64 * 1024;

    void ReadFrom(std::size_t i, std::string& error) {
        const std::uint64_t size = file_.Size();
        const auto endOf = [&](std::size_t k) {
            return std::min<std::uint64_t>(overwrites_[k].Offset() + kEach, size);
        };
        start_ = overwrites_[i].Offset();
        std::uint64_t end = endOf(i);
        std::size_t next = i + 1;
        while (next < count_ && overwrites_[next].Offset() <= end + kJoinGap &&
               endOf(next) - start_ <= kMostAtOnce)
            end = endOf(next++);
        buffer_.resize(static_cast<std::size_t>(end - start_));
        have_ = file_.ReadAt(start_, buffer_, error);
        first_ = i;
        end_ = next;
    }

    files::RegularFile& file_;
    const std::vector<Overwrite>& overwrites_;
    std::size_t count_;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t start_ = 0;  // the file offset of buffer_[0]
    std::size_t have_ = 0;     // bytes read into buffer_
    std::size_t first_ = 0;    // the overwrites buffer_ holds: [first_, end_)
    std::size_t end_ = 0;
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
Plan FindRecords(files::RegularFile& file, std::string& error) {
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

// Opens the file for Convert: for update, with the lock that keeps every
// other Convert or undo of it out, or for reading on a dry run. A file that
// can be read but not written, or that another run holds, opens for reading,
// and cannotWrite says why.
bool OpenForConvert(const std::filesystem::path& path, bool dryRun, files::RegularFile& file,
                    std::string& error, std::string& cannotWrite) {
    if (!dryRun && file.Open(path, files::RegularFile::Mode::Update, cannotWrite)) {
        // A file system that cannot lock at all is converted as before.
        std::string lockError;
        if (files::TryLockForRun(file, lockError) != files::RunLock::HeldByAnother) return true;
        cannotWrite = files::kAnotherRun;
    }
    return file.Open(path, files::RegularFile::Mode::Read, error);
}

// Filler stops where the file ends; a counted record has its code, 18 bytes.
std::size_t FillerSize(std::uint64_t offset, std::uint64_t fileSize) {
    return static_cast<std::size_t>(std::min<std::uint64_t>(kRecordSize, fileSize - offset));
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

std::string FinishedInterruptedText(std::int64_t records, bool dryRun) {
    return std::string(dryRun ? "would finish" : "finished") + " a convert that was interrupted (" +
           std::to_string(records) + (records == 1 ? " record)" : " records)");
}

namespace {

// One run of Convert, in its three steps.
class ConvertRun {
  public:
    ConvertRun(const std::filesystem::path& path, const ConvertHooks& hooks,
               const ConvertOptions& options)
        : path_(path), hooks_(hooks), options_(options) {}

    // Opens the file for Convert, finishes an interrupted Convert of it,
    // reads it once and shows the opening Check; then, when there is
    // something to overwrite, makes ready to write.
    void Open() {
        std::string cannotWrite;
        const bool opened =
            OpenForConvert(path_, options_.dryRun, file_, report_.error, cannotWrite);
        if (opened && cannotWrite.empty()) FinishInterrupted();
        const files::FileStamp read = opened ? files::StampOf(file_) : files::FileStamp{};
        if (opened) plan_ = FindRecords(file_, report_.error);
        report_.before = Saturated(plan_.counts);
        left_ = plan_.counts;
        total_ = ShowCheck(hooks_.showCounts, report_.before);
        remaining_ = std::max(total_, 0);
        // The passes overwrite one record each, so no more than remaining.
        planned_ =
            std::min<std::size_t>(plan_.overwrites.size(), static_cast<std::size_t>(remaining_));

        // A file we can read but not write still runs every pass; it keeps its
        // records, and the caller hears why.
        overwrite_ = opened && report_.error.empty() && planned_ > 0;
        if (!overwrite_ || options_.dryRun) return;
        if (!cannotWrite.empty()) {
            report_.error = cannotWrite;
            overwrite_ = false;
        } else if (options_.beforeFirstWrite && !options_.beforeFirstWrite(file_, report_.error)) {
            KeepFirst(report_.error, "refused before the first write");
            overwrite_ = false;
        } else if (!(files::StampOf(file_) == read)) {
            // Written by someone else since it was read: the list is stale.
            report_.error = kChangedWhileConverted;
            overwrite_ = false;
        } else if (!WriteJournal()) {
            overwrite_ = false;
        } else {
            writer_.emplace(file_);
        }
    }

    // Runs the passes: each overwrites the first record left, in file order.
    void OverwriteRecords() {
        for (std::size_t next = 0; overwrite_ && next < planned_ && remaining_ > 0; ++next) {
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

    // Flushes and closes the file and marks the journal complete, then shows
    // the closing Check: the counts from the list, unless something went
    // wrong and only the file itself can say what it holds.
    ConvertReport Finish() {
        if (writer_ && report_.overwritten > 0) {
            std::string flushError;
            const bool flushed = FlushModel(*writer_, flushError);
            if (!flushed)
                KeepFirst(report_.error, flushError.empty() ? "cannot flush" : flushError);
            if (!writer_->StillAt(path_))
                KeepFirst(report_.error, "the file was moved or deleted while it was converted");
            // Complete only when every record it lists was written and is on
            // the disk; otherwise the next Convert finishes it.
            if (report_.error.empty() && !report_.interrupted &&
                report_.overwritten == static_cast<std::int32_t>(planned_)) {
                Reached(ConvertStep::ModelFlushed);
                MarkComplete();
            }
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
        if (!options_.dryRun)
            PruneJournalsNowAndThen(wroteJournal_ ? journal_.Path() : std::filesystem::path());
        return report_;
    }

  private:
    void Reached(ConvertStep step) const {
        if (options_.reached) options_.reached(step);
    }

    bool FlushModel(files::InPlaceWriter& writer, std::string& error) const {
        return options_.flush ? options_.flush(writer, error) : writer.Flush(error);
    }

    // Finds the journal of this file; false when there is no state folder
    // (and so no journal), with error saying so.
    bool LocateJournal(std::string& error) {
        if (located_) return true;
        const auto identity = files::IdentityOf(file_);
        if (!identity) {
            error = "cannot tell the file's identity";
            return false;
        }
        located_ = journal_.Locate(path_, *identity, error);
        return located_;
    }

    // Step 1: a journal of this file whose last entries are records belongs
    // to a Convert that did not finish (or an undo: its last mark says so).
    // Each of its records holds its filler, its original bytes, or (cut by a
    // crash) a mix of the two, and each that does not hold its filler gets
    // it. A journal that fits the file no more (another size, a record
    // holding other bytes) was overtaken by something else writing the file,
    // and is dropped.
    void FinishInterrupted() {
        std::string ignored;
        if (!LocateJournal(ignored)) return;
        standing_ = journal_.Find(file_);
        if (!standing_ || standing_->state == JournalState::Complete) return;
        std::vector<RecordHolds> holds;
        std::string readError;
        const Fit fit = FitOf(file_, *standing_, holds, readError);
        if (fit == Fit::ReadFailed) {
            report_.error = readError;
            blocked_ = true;
            return;
        }
        if (fit == Fit::Changed) {
            if (!options_.dryRun) journal_.Remove(ignored);
            standing_.reset();
            return;
        }
        report_.finishedInterrupted = true;
        report_.finished = std::count_if(holds.begin(), holds.end(),
                                         [](RecordHolds h) { return h != RecordHolds::Filler; });
        if (options_.dryRun) return;

        ReplayHooks replayHooks;
        replayHooks.flush = options_.flush;
        ReplayResult replayed = Replay(file_, *standing_, holds, ReplayWay::Forward, replayHooks);
        std::string error = std::move(replayed.error);
        bool done = error.empty();
        std::vector<std::uint8_t> mark;
        AppendCompleteEntry(mark, files::StampOf(file_));
        if (done && !(journal_.Reopen(*standing_, error) && journal_.Mark(mark, error))) {
            error = JournalError("cannot mark complete", journal_, error);
            done = false;
        }
        if (!done) {
            // Nothing more is written; the next Convert tries again.
            report_.error =
                error.empty() ? "cannot finish the convert that was interrupted" : error;
            blocked_ = true;
            return;
        }
        standing_ = journal_.Read();
        goesOn_ = standing_.has_value();
        wroteJournal_ = true;
    }

    // Step 2: reads every planned record back from the file, checks that it
    // still holds what the scan found, and writes the journal of the
    // overwrites with their original bytes. False, with the error set and
    // nothing written, when the file changed or the journal cannot be written.
    bool WriteJournal() {
        if (blocked_) return false;
        std::string error;
        if (!LocateJournal(error)) {
            report_.error = "cannot write the journal: " + error;
            return false;
        }
        std::vector<std::uint8_t> start;
        if (goesOn_) {
            auto whole = journal_.WholeEntries(*standing_);
            if (!whole) {
                report_.error = JournalError("cannot read", journal_, "it changed while in use");
                return false;
            }
            start = std::move(*whole);
        } else {
            AppendHeaderEntry(start, journal_.Model(), *files::IdentityOf(file_), file_.Size());
        }
        if (!journal_.Begin(start, error)) {
            report_.error = JournalError("cannot write", journal_, error);
            return false;
        }
        Reached(ConvertStep::JournalBegun);
        ReadBack readBack(file_, plan_.overwrites, planned_);
        for (std::size_t i = 0; i < planned_; ++i) {
            const Overwrite& overwrite = plan_.overwrites[i];
            const auto bytes = readBack.At(i, error);
            if (!error.empty()) {
                journal_.Abandon();
                report_.error = error;
                return false;
            }
            // Its own record where it was, and those under its filler.
            if (RecordAt(bytes) != overwrite.Kind() ||
                RecordsStartingIn(bytes, kRecordSize) != overwrite.Removes()) {
                journal_.Abandon();
                report_.error = kChangedWhileConverted;
                return false;
            }
            if (!journal_.Add(overwrite.Offset(),
                              bytes.first(FillerSize(overwrite.Offset(), file_.Size())), error)) {
                journal_.Abandon();
                report_.error = JournalError("cannot write", journal_, error);
                return false;
            }
        }
        if (!journal_.Commit(error)) {
            journal_.Abandon();
            report_.error = JournalError("cannot write", journal_, error);
            return false;
        }
        Reached(ConvertStep::JournalInPlace);
        wroteJournal_ = true;
        return true;
    }

    // Step 3, once the file is flushed.
    void MarkComplete() {
        std::vector<std::uint8_t> mark;
        AppendCompleteEntry(mark, files::StampOf(file_));
        std::string error;
        if (!journal_.Mark(mark, error))
            KeepFirst(report_.error, JournalError("cannot mark complete", journal_, error));
    }

    void RunPass() {
        ShowCheck(hooks_.showCounts, Saturated(left_));
        if (hooks_.setProgress) hooks_.setProgress(ProgressPosition(remaining_, total_));
        --remaining_;
        ++report_.passes;
    }

    bool WriteWhole(std::uint64_t offset) {
        const std::size_t size = FillerSize(offset, file_.Size());
        const RecordWriteSection whole(offset, size);
        if (options_.insideRecordWrite) options_.insideRecordWrite(report_.overwritten + 1);
        return WriteRecordBytes(*writer_, offset, std::span(kFiller).first(size), report_.error);
    }

    const std::filesystem::path& path_;
    const ConvertHooks& hooks_;
    const ConvertOptions& options_;
    ConvertReport report_;
    files::RegularFile file_;
    std::optional<files::InPlaceWriter> writer_;  // only when writing
    Plan plan_;
    Tally left_{};  // the records a fresh Check would count now
    std::int32_t total_ = 0;
    std::int32_t remaining_ = 0;
    std::size_t planned_ = 0;  // overwrites the passes make
    bool overwrite_ = false;   // passes overwrite (or, on a dry run, would)
    JournalFile journal_;
    bool located_ = false;
    std::optional<Journal> standing_;  // the journal found, once finished
    bool goesOn_ = false;        // this run finished an interrupted one and adds to its journal
    bool blocked_ = false;       // finishing failed: write nothing more
    bool wroteJournal_ = false;  // this run wrote or marked the journal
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

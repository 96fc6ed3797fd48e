#include "model/convert.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "files/fileidentity.h"
#include "files/runlock.h"
#include "model/journal.h"
#include "model/journalfile.h"
#include "model/plan.h"
#include "model/prune.h"
#include "model/recordsection.h"
#include "model/replay.h"
#include "model/scan.h"

namespace brennick {

namespace {

void KeepFirst(std::string& error, const std::string& next) {
    if (error.empty()) error = next;
}

const std::string kChangedWhileConverted =
    "cannot convert: the file changed while it was converted";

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

// Where a run of Convert stands with its journal and its file. A run begins
// at Reading, and its phases move it on only along these lines:
//
//   state      what holds                                 phase             next
//   Reading    nothing is written yet; a new journal      FinishInterrupted Blocked, Resumed,
//              begins with a header                                         Replacing
//                                                         WriteJournal      Journaled
//   Blocked    an interrupted Convert could not be        -
//              finished: the error is set and nothing
//              more is written
//   Resumed    an interrupted Convert was finished and    WriteJournal      Journaled
//              its journal marked complete; this run's
//              records go on in that journal
//   Replacing  as Resumed, but that journal cannot be     WriteJournal      Journaled
//              read back: a new one replaces it
//   Journaled  the journal of every planned record is     Flush             Flushed
//              flushed and in place: the passes write
//   Flushed    every planned record is written and on     MarkComplete      Complete
//              the disk
//   Complete   the journal is marked complete             -
//
// A phase that fails leaves the state as it was and sets the report's error.
// A run that writes no record (a dry run, a file that cannot be written, a
// refusal, nothing to overwrite) ends where its first phases left it. From
// Resumed on, this run has written or marked the journal.
enum class State { Reading, Blocked, Resumed, Replacing, Journaled, Flushed, Complete };

// One run of Convert, phase by phase (Run).
class ConvertRun {
  public:
    ConvertRun(const std::filesystem::path& path, const ConvertHooks& hooks,
               const ConvertOptions& options)
        : path_(path), hooks_(hooks), options_(options) {}

    ConvertReport Run() {
        std::string cannotWrite;
        const bool opened =
            OpenForConvert(path_, options_.dryRun, file_, report_.error, cannotWrite);
        if (opened && cannotWrite.empty()) FinishInterrupted();
        const files::FileStamp read = opened ? files::StampOf(file_) : files::FileStamp{};
        PlanPasses(opened);
        // The journal, or no write at all.
        if (planned_ > 0 && !options_.dryRun && !ReadyToWrite(cannotWrite, read)) planned_ = 0;
        OverwriteRecords();
        if (state_ == State::Journaled && report_.overwritten > 0) Flush();
        if (state_ == State::Flushed) MarkComplete();
        CloseAndShow();
        if (!options_.dryRun)
            PruneJournalsNowAndThen(WroteJournal() ? journal_.Path() : std::filesystem::path());
        return report_;
    }

  private:
    bool WroteJournal() const { return state_ >= State::Resumed; }

    void Reached(ConvertStep step) const {
        if (options_.reached) options_.reached(step);
    }

    bool FlushModel(files::InPlaceWriter& writer, std::string& error) const {
        return options_.flush ? options_.flush(writer, error) : writer.Flush(error);
    }

    // Finds the journal of this file (its path stays empty until then); false
    // when there is no state folder, and so no journal, with error saying so.
    bool LocateJournal(std::string& error) {
        if (!journal_.Path().empty()) return true;
        const auto identity = files::IdentityOf(file_);
        if (!identity) {
            error = "cannot tell the file's identity";
            return false;
        }
        return journal_.Locate(path_, *identity, error);
    }

    // Appends the complete mark, with the file's stamp now, to the journal
    // committed or reopened.
    bool MarkJournalComplete(std::string& error) {
        std::vector<std::uint8_t> mark;
        AppendCompleteEntry(mark, files::StampOf(file_));
        return journal_.Mark(mark, error);
    }

    // Phase: finish an interrupted run (step 1 of model/convert.h). Each
    // record of its journal holds its filler, its original bytes, or (cut by a
    // crash) a mix of the two, and each that does not hold its filler gets it.
    void FinishInterrupted() {
        std::vector<RecordHolds> holds;
        const std::optional<Journal> standing = InterruptedJournal(holds);
        if (!standing) return;
        report_.finishedInterrupted = true;
        report_.finished = std::count_if(holds.begin(), holds.end(),
                                         [](RecordHolds h) { return h != RecordHolds::Filler; });
        if (options_.dryRun) return;
        std::string error;
        if (!GiveFiller(*standing, holds, error)) {
            // Nothing more is written; the next Convert tries again.
            report_.error =
                error.empty() ? "cannot finish the convert that was interrupted" : error;
            state_ = State::Blocked;
            return;
        }
        standing_ = journal_.Read();
        state_ = standing_ ? State::Resumed : State::Replacing;
    }

    // The journal of this file whose last entries are records: a Convert that
    // did not finish (or an undo: its last mark says so), with what each of
    // its records holds now. A journal that fits the file no more (FitOf) was
    // overtaken by something else writing the file, and is dropped. Nothing,
    // too, when the file cannot be read (Blocked).
    std::optional<Journal> InterruptedJournal(std::vector<RecordHolds>& holds) {
        std::string ignored;
        if (!LocateJournal(ignored)) return std::nullopt;
        std::optional<Journal> standing = journal_.Find(file_);
        if (!standing || standing->state == JournalState::Complete) return std::nullopt;
        std::string readError;
        switch (FitOf(file_, *standing, holds, readError)) {
            case Fit::Fits:
                return standing;
            case Fit::ReadFailed:
                report_.error = readError;
                state_ = State::Blocked;
                return std::nullopt;
            case Fit::Changed:
                break;
        }
        if (!options_.dryRun) journal_.Remove(ignored);
        return std::nullopt;
    }

    // Gives filler to each journaled record that does not hold it, flushes
    // the file (model/replay.h) and marks the journal complete.
    bool GiveFiller(const Journal& standing, const std::vector<RecordHolds>& holds,
                    std::string& error) {
        ReplayHooks replayHooks;
        replayHooks.flush = options_.flush;
        ReplayResult replayed = Replay(file_, standing, holds, ReplayWay::Forward, replayHooks);
        if (!replayed.error.empty()) {
            error = std::move(replayed.error);
            return false;
        }
        if (journal_.Reopen(standing, error) && MarkJournalComplete(error)) return true;
        error = JournalError("cannot mark complete", journal_, error);
        return false;
    }

    // Phase: plan. Reads the file once and shows the opening Check; the
    // passes are to overwrite the records found, unless it could not be read.
    void PlanPasses(bool opened) {
        if (opened) plan_ = FindRecords(file_, report_.error);
        report_.before = Saturated(plan_.counts);
        left_ = plan_.counts;
        total_ = ShowCheck(hooks_.showCounts, report_.before);
        remaining_ = std::max(total_, 0);
        // The passes overwrite one record each, so no more than remaining.
        planned_ =
            std::min<std::size_t>(plan_.overwrites.size(), static_cast<std::size_t>(remaining_));
        if (!opened || !report_.error.empty()) planned_ = 0;
    }

    // Just before the first write: the file must be open for update, the
    // caller must agree, the file must be as it was read, and its journal
    // in place. False, with the error set, leaves the file as it is.
    bool ReadyToWrite(const std::string& cannotWrite, const files::FileStamp& read) {
        if (!cannotWrite.empty()) {
            report_.error = cannotWrite;
            return false;
        }
        if (options_.beforeFirstWrite && !options_.beforeFirstWrite(file_, report_.error)) {
            KeepFirst(report_.error, "refused before the first write");
            return false;
        }
        if (!(files::StampOf(file_) == read)) {
            // Written by someone else since it was read: the plan is stale.
            report_.error = kChangedWhileConverted;
            return false;
        }
        if (!WriteJournal()) return false;
        writer_.emplace(file_);
        return true;
    }

    // Phase: journal (step 2 of model/convert.h). False, with the error set
    // and nothing written, when the file changed or the journal cannot be
    // written.
    bool WriteJournal() {
        if (!BeginJournal()) return false;
        Reached(ConvertStep::JournalBegun);
        if (!JournalRecords()) return false;
        Reached(ConvertStep::JournalInPlace);
        state_ = State::Journaled;
        return true;
    }

    // Begins the new journal under its own name: with a header, or with the
    // whole entries of the journal this run goes on in.
    bool BeginJournal() {
        std::string error;
        if (!LocateJournal(error)) {
            report_.error = "cannot write the journal: " + error;
            return false;
        }
        std::vector<std::uint8_t> start;
        if (state_ == State::Resumed) {
            auto whole = journal_.WholeEntries(*standing_);
            if (!whole) {
                report_.error = JournalError("cannot read", journal_, "it changed while in use");
                return false;
            }
            start = std::move(*whole);
        } else {
            AppendHeaderEntry(start, journal_.Model(), *files::IdentityOf(file_), file_.Size());
        }
        if (journal_.Begin(start, error)) return true;
        report_.error = JournalError("cannot write", journal_, error);
        return false;
    }

    // Reads every planned record back from the file, checks that it still
    // holds what the scan found, adds its original bytes to the new journal,
    // and puts the journal in place.
    bool JournalRecords() {
        std::string error;
        ReadBack readBack(file_, plan_.overwrites, planned_);
        for (std::size_t i = 0; i < planned_; ++i) {
            const Overwrite& overwrite = plan_.overwrites[i];
            const auto bytes = readBack.At(i, error);
            if (!error.empty()) return AbandonJournal(error);
            if (!StillHolds(overwrite, bytes)) return AbandonJournal(kChangedWhileConverted);
            const std::size_t size = FillerSize(overwrite.Offset(), file_.Size());
            if (!journal_.Add(overwrite.Offset(), bytes.first(size), error))
                return AbandonJournal(JournalError("cannot write", journal_, error));
        }
        if (!journal_.Commit(error))
            return AbandonJournal(JournalError("cannot write", journal_, error));
        return true;
    }

    bool AbandonJournal(const std::string& error) {
        journal_.Abandon();
        report_.error = error;
        return false;
    }

    // Phase: write. The passes, each overwriting the first record left, in
    // file order; they write only once the journal is in place (on a dry run
    // they count what they would write).
    void OverwriteRecords() {
        for (std::size_t next = 0; next < planned_ && remaining_ > 0; ++next) {
            if (options_.stopRequested && options_.stopRequested()) {
                report_.interrupted = true;
                return;
            }
            RunPass();
            const Overwrite& record = plan_.overwrites[next];
            if (state_ == State::Journaled && !WriteWhole(record.Offset()))
                break;  // the file stays as it was left
            ++report_.overwritten;
            record.SubtractFrom(left_);
        }
        // Surplus passes: records that an earlier overwrite already wiped out,
        // or that a file we may not write keeps.
        while (remaining_ > 0) RunPass();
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

    // Phase: flush (step 3 of model/convert.h). Flushed only when every
    // planned record was written and is on the disk; otherwise the journal
    // stays as it is and the next Convert finishes it.
    void Flush() {
        std::string flushError;
        if (!FlushModel(*writer_, flushError))
            KeepFirst(report_.error, flushError.empty() ? "cannot flush" : flushError);
        if (!writer_->StillAt(path_))
            KeepFirst(report_.error, "the file was moved or deleted while it was converted");
        if (report_.error.empty() && !report_.interrupted &&
            report_.overwritten == static_cast<std::int32_t>(planned_)) {
            state_ = State::Flushed;
            Reached(ConvertStep::ModelFlushed);
        }
    }

    // Phase: mark complete, once the file is flushed.
    void MarkComplete() {
        std::string error;
        if (MarkJournalComplete(error))
            state_ = State::Complete;
        else
            KeepFirst(report_.error, JournalError("cannot mark complete", journal_, error));
    }

    // Closes the file and shows the closing Check: the counts from the list,
    // unless something went wrong and only the file itself can say what it
    // holds.
    void CloseAndShow() {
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
    }

    const std::filesystem::path& path_;
    const ConvertHooks& hooks_;
    const ConvertOptions& options_;
    ConvertReport report_;
    State state_ = State::Reading;
    files::RegularFile file_;
    JournalFile journal_;
    std::optional<Journal> standing_;  // Resumed: the journal this run goes on in
    Plan plan_;
    Tally left_{};  // the records a fresh Check would count now
    std::int32_t total_ = 0;
    std::int32_t remaining_ = 0;
    // Overwrites the passes make (on a dry run: would make); none when the
    // file may not be written.
    std::size_t planned_ = 0;
    std::optional<files::InPlaceWriter> writer_;  // Journaled on: the passes write through it
};

}  // namespace

ConvertReport RunConvert(const std::filesystem::path& path, const ConvertHooks& hooks,
                         const ConvertOptions& options) {
    return ConvertRun(path, hooks, options).Run();
}

}  // namespace brennick

#include "model/convert.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <vector>

#include "base/pathtext.h"
#include "files/fileidentity.h"
#include "files/runlock.h"
#include "model/journal.h"
#include "model/journalstore.h"
#include "model/plan.h"
#include "model/prune.h"
#include "model/recordsection.h"
#include "model/scan.h"
#include "model/serve.h"

namespace brennick {

namespace {

const std::string kChangedWhileConverted =
    "cannot convert: the file changed while it was converted";
const std::string kChangedByAnother =
    "cannot convert: the file was changed by another program while it was converted";

// Writes between two looks at the file's size: a file cut short by another
// program is seen before it could be grown back.
constexpr std::int32_t kWritesBetweenSizeChecks = 64;

// Opens the file for Convert: for update, with the lock that keeps every
// other Convert or undo of it out, or for reading on a dry run. A file that
// can be read but not written, or that another run holds, opens for reading,
// and cannotWrite says why (and unwritable of what kind).
bool OpenForConvert(const std::filesystem::path& path, bool dryRun, files::RegularFile& file,
                    std::string& error, std::string& cannotWrite, Failure& unwritable) {
    if (!dryRun) {
        if (file.Open(path, files::RegularFile::Mode::Update, cannotWrite)) {
            // A file system that cannot lock at all is converted as before.
            std::string lockError;
            if (files::TryLockForRun(file, lockError) != files::RunLock::HeldByAnother) return true;
            cannotWrite = files::kAnotherRun;
            unwritable = {FailureKind::AnotherRun, {}};
        } else {
            unwritable = FailureOfOpen(file.Refusal(), cannotWrite);
        }
    }
    return file.Open(path, files::RegularFile::Mode::Read, error);
}

bool SameOffsets(std::span<const JournalRecord> a, std::span<const JournalRecord> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const JournalRecord& x, const JournalRecord& y) {
                          return x.offset == y.offset && x.size == y.size;
                      });
}

// Whether writing the plan's filler is finishing what the journal began: each
// planned record is one of the journal's and holds its original bytes, and
// every other record of the journal holds its filler.
bool PlanFinishes(const Serving& serving, std::span<const FillerSpan> plan) {
    const auto& records = serving.Records();
    std::size_t p = 0;
    for (std::size_t r = 0; r < records.size(); ++r) {
        if (p < plan.size() && plan[p].offset == records[r].offset) {
            if (plan[p].size != records[r].size || serving.holds[r] != RecordHolds::Original)
                return false;
            ++p;
        } else if (serving.holds[r] != RecordHolds::Filler) {
            return false;
        }
    }
    return p == plan.size();
}

}  // namespace

// Where a run of Convert stands. A run begins at Reading, and its phases move
// it on only along these lines:
//
//   state      what holds                                   phase        next
//   Reading    nothing is kept or written                   Prepare      Refused, Ready,
//                                                                        Kept
//   Refused    nothing will be written: the error says why   -
//              (or there is nothing to write)
//   Ready      a dry run knows what it would write           -
//   Kept       the journal of every record to write is       Write        Writing
//              kept; its name is durable once the group's
//              folder is flushed
//   Writing    the records are being written                 Write        Flushed
//   Flushed    every record written is on the disk           Write        Complete
//   Complete   the file was hashed again and holds what      -
//              its journal says
//
// A phase that fails sets the report's error and writes nothing more.
enum class State { Reading, Refused, Ready, Kept, Writing, Flushed, Complete };

// What the passes write: the plan's records under a new journal (Journal),
// the plan's records under the journal that a cut-short run left (Finish), or
// the filler a journal lists wherever it is missing (FinishTorn).
enum class Mode { Journal, Finish, FinishTorn };

class ConvertRun {
  public:
    ConvertRun(const std::filesystem::path& path, const ConvertHooks& hooks,
               const ConvertOptions& options, JournalStore& store)
        : path_(path), hooks_(hooks), options_(options), store_(store) {}

    // Phase one: open, read, decide, keep the journal.
    void Prepare() {
        std::string cannotWrite;
        Failure unwritable;
        const bool opened =
            OpenForConvert(path_, options_.dryRun, file_, report_.error, cannotWrite, unwritable);
        if (!opened) {
            report_.failure = FailureOfOpen(file_.Refusal(), report_.error);
            return Refuse();
        }
        stamp_ = files::StampOf(file_);
        std::string planError;
        plan_ = FindRecords(file_, planError);
        report_.before = Saturated(plan_.counts);
        left_ = plan_.counts;
        if (!planError.empty()) {
            Fail(plan_.tooLarge ? Failure{FailureKind::TooLarge, {}}
                                : SystemFailure(FailureKind::ReadError, planError),
                 planError);
            return Refuse();
        }
        // Another run works on it: refused whatever the file holds.
        if (unwritable.kind == FailureKind::AnotherRun) {
            Fail(unwritable, cannotWrite);
            return Refuse();
        }
        if (!Decide() || targets_.empty()) return Refuse();
        if (!cannotWrite.empty()) {
            Fail(unwritable, cannotWrite);
            return Refuse();
        }
        if (options_.dryRun) {
            state_ = State::Ready;
            return;
        }
        if (KeepJournal()) state_ = State::Kept;
    }

    // Phase two, once the group's folder is flushed (flushError says why it
    // could not be, and then nothing is written).
    ConvertReport Write(const std::string& flushError) {
        if (state_ == State::Kept) {
            if (!flushError.empty()) {
                Fail(SystemFailure(FailureKind::JournalUnwritable, flushError),
                     JournalError("cannot write", store_, flushError));
            } else {
                Reached(ConvertStep::JournalDurable);
            }
        }
        total_ = ShowCheck(hooks_.showCounts, report_.before);
        remaining_ = std::max(total_, 0);
        const bool write = state_ == State::Kept && report_.error.empty() && ReadyToWrite();
        if (write) state_ = State::Writing;
        OverwriteRecords(write || state_ == State::Ready);
        // A dry run of a torn file: the run would give every journaled record
        // its filler, and the file the journal's key, the converted file's.
        if (state_ == State::Ready && mode_ == Mode::FinishTorn && !report_.interrupted)
            left_ = {};
        if (state_ == State::Writing && report_.overwritten > 0) Flush();
        if (state_ == State::Flushed) HashAgain();
        if (state_ == State::Complete) RemoveLegacy();
        CloseAndShow();
        return report_;
    }

  private:
    void Reached(ConvertStep step) const {
        if (options_.reached) options_.reached(step);
    }

    void Refuse() { state_ = State::Refused; }

    // The run's first failure is the one it reports.
    void Fail(const Failure& failure, const std::string& text) {
        FailOnce(report_.error, report_.failure, failure, text);
    }
    void Fail(FailureKind kind, const std::string& text) { Fail(Failure{kind, {}}, text); }
    // A failure the system reported, in the file-access text error.
    void FailSystem(FailureKind kind, const std::string& error) {
        Fail(SystemFailure(kind, error), error);
    }

    bool FlushModel(files::InPlaceWriter& writer, std::string& error) const {
        return options_.flush ? options_.flush(writer, error) : writer.Flush(error);
    }

    std::string FileName() const { return base::Utf8Of(path_.filename()); }

    // Decides what to write (model/convert.h); false, with the error set,
    // when nothing may be. Reads the journals only when one of the file's
    // size is there to be read.
    bool Decide() {
        const bool anyJournal = !store_.OfSize(file_.Size()).empty() ||
                                !store_.LegacyOfSize(file_.Size()).empty();
        if (plan_.overwrites.empty() && !anyJournal) return true;
        std::string error;
        if (!ReadingOf(file_, plan_, reading_, error)) {
            FailSystem(FailureKind::ReadError, error);
            return false;
        }
        if (anyJournal) {
            ModelView view(file_);
            found_ = FindServing(view, path_, reading_, store_);
            if (!found_.error.empty()) {
                FailSystem(FailureKind::ReadError, found_.error);
                return false;
            }
            if (!found_.damaged.empty()) {
                Fail(FailureKind::JournalDamaged,
                     DamagedJournalText(FileName(), *found_.damaged.front()));
                return false;
            }
        }
        const auto torn = std::find_if(found_.serving.begin(), found_.serving.end(),
                                       [](const Serving& s) { return s.torn; });
        if (torn != found_.serving.end()) return FinishTorn(*torn);
        if (reading_.spans.empty()) return true;  // converted already
        // Finishing writes no journal: the one that began it keeps the bytes
        // from before both runs. It is the file's own journal (its identity),
        // or, for a drive mounted again under another device number, the one
        // recorded at the file's path. Content alone never says it: another
        // model may hold filler where this one had a record.
        const auto identity = files::IdentityOf(file_);
        const std::filesystem::path recorded = RecordedPathOf(path_);
        for (const bool own : {true, false}) {
            for (const Serving& serving : found_.serving) {
                if (serving.byPathOnly || !PlanFinishes(serving, reading_.spans)) continue;
                const bool ownJournal = identity && IdentityIs(*serving.journal, *identity);
                const bool atItsPath = RecordedAt(*serving.journal, recorded);
                if (own ? !ownJournal : !atItsPath) continue;
                mode_ = Mode::Finish;
                serving_ = &serving;
                break;
            }
            if (serving_) break;
        }
        for (const FillerSpan& span : reading_.spans) targets_.push_back(span);
        if (serving_ && serving_->is == FileIs::PartlyConverted) {
            report_.finishedInterrupted = true;
            report_.finished = static_cast<std::int64_t>(targets_.size());
        }
        return true;
    }

    // A record torn by a crash: the journal's filler wherever it is missing,
    // if every journal that serves the file lists the same records.
    bool FinishTorn(const Serving& torn) {
        for (const Serving& other : found_.serving) {
            if (SameOffsets(other.Records(), torn.Records())) continue;
            Fail(FailureKind::JournalsDisagree,
                 std::to_string(found_.serving.size()) +
                     " journals could finish this file and they do not agree; nothing was "
                     "changed");
            return false;
        }
        mode_ = Mode::FinishTorn;
        serving_ = &torn;
        const auto& records = torn.Records();
        for (std::size_t i = 0; i < records.size(); ++i)
            if (torn.holds[i] != RecordHolds::Filler)
                targets_.push_back({records[i].offset, records[i].size});
        report_.finishedInterrupted = true;
        report_.finished = static_cast<std::int64_t>(targets_.size());
        return true;
    }

    // The journal of this run, kept: the one serving the file when this run
    // finishes it, else a new one of what the records hold now.
    bool KeepJournal() {
        Journal journal;
        if (serving_ && !serving_->journal->legacy) {
            journal = *serving_->journal->parsed.journal;
        } else if (serving_) {
            if (!FromLegacy(journal)) return false;
        } else if (!JournalOfPlan(journal)) {
            return false;
        }
        if (options_.reached)
            store_.beforeNaming = [this] { Reached(ConvertStep::JournalWritten); };
        std::string error;
        bool created = false;
        const bool kept = store_.Keep(journal, journalPath_, created, error);
        store_.beforeNaming = nullptr;
        if (!kept) {
            Fail(SystemFailure(FailureKind::JournalUnwritable, error),
                 JournalError("cannot write", store_, error));
            return false;
        }
        journal_ = std::move(journal);
        Reached(ConvertStep::JournalNamed);
        return true;
    }

    Journal Header() const {
        Journal journal;
        journal.modelSize = file_.Size();
        journal.key = reading_.key;
        journal.identity = files::IdentityOf(file_).value_or(files::FileIdentity{});
        journal.convertedAt = static_cast<std::int64_t>(std::time(nullptr));
        journal.model = RecordedPathOf(path_);
        return journal;
    }

    // A new journal: every planned record, read back from the file, must
    // still hold what the read found; its bytes now are its original.
    bool JournalOfPlan(Journal& journal) {
        journal = Header();
        journal.records.reserve(reading_.spans.size());
        ReadBack readBack(file_, plan_.overwrites, reading_.spans.size());
        std::string error;
        for (std::size_t i = 0; i < reading_.spans.size(); ++i) {
            const auto bytes = readBack.At(i, error);
            if (!error.empty()) {
                FailSystem(FailureKind::ReadError, error);
                return false;
            }
            if (!StillHolds(plan_.overwrites[i], bytes)) {
                Fail(FailureKind::ChangedSinceRead, kChangedWhileConverted);
                return false;
            }
            JournalRecord record;
            record.offset = reading_.spans[i].offset;
            record.size = static_cast<std::uint8_t>(reading_.spans[i].size);
            std::copy_n(bytes.begin(), record.size, record.original.begin());
            journal.records.push_back(record);
        }
        return true;
    }

    // A journal of 1.0.0 that serves the file, kept in the current format; the
    // old file goes once the new one is durable and the file converted.
    bool FromLegacy(Journal& journal) {
        journal = Header();
        journal.identity = serving_->journal->old->identity;
        journal.model = serving_->journal->old->model;
        if (!LegacyRecordsInFileOrder(*serving_->journal->old, journal.records)) {
            Fail(FailureKind::JournalDamaged, LegacyOverlapError(FileName()));
            return false;
        }
        const auto spans = FillerSpansOf(journal.records);
        std::string error;
        if (!KeyOf(file_, spans, journal.key, error)) {
            FailSystem(FailureKind::ReadError, error);
            return false;
        }
        legacyPath_ = serving_->journal->path;
        return true;
    }

    void RemoveLegacy() {
        if (legacyPath_.empty()) return;
        std::string ignored;
        store_.Remove(legacyPath_, ignored);
    }

    // Just before the first write: the caller must agree, and the file must
    // be as it was read, at the records to write too. False, with the error
    // set, leaves the file as it is.
    bool ReadyToWrite() {
        std::string refused;
        if (options_.beforeFirstWrite && !options_.beforeFirstWrite(file_, refused)) {
            Fail(SystemFailure(FailureKind::RefusedBeforeWriting, refused),
                 refused.empty() ? "refused before the first write" : refused);
            return false;
        }
        if (!(files::StampOf(file_) == stamp_) || !StillAsRead()) {
            Fail(FailureKind::ChangedSinceRead, kChangedWhileConverted);
            return false;
        }
        writer_.emplace(file_);
        return true;
    }

    bool StillAsRead() {
        std::string error;
        if (mode_ == Mode::FinishTorn) {
            std::vector<RecordHolds> holds;
            return InspectRecords(file_, serving_->Records(), holds, error) &&
                   holds == serving_->holds;
        }
        ReadBack readBack(file_, plan_.overwrites, targets_.size());
        for (std::size_t i = 0; i < targets_.size(); ++i) {
            const auto bytes = readBack.At(i, error);
            if (!error.empty() || !StillHolds(plan_.overwrites[i], bytes) ||
                !HoldsItsOriginal(targets_[i], bytes))
                return false;
        }
        return true;
    }

    // The record still holds the bytes the journal keeps as its original: a
    // byte changed inside it since it was read would go under the filler, and
    // undo would give back bytes the file no longer had.
    bool HoldsItsOriginal(const FillerSpan& target, std::span<const std::uint8_t> bytes) const {
        const auto& records = journal_.records;  // in file order
        const auto it = std::lower_bound(
            records.begin(), records.end(), target.offset,
            [](const JournalRecord& record, std::uint64_t offset) { return record.offset < offset; });
        if (it == records.end() || it->offset != target.offset || bytes.size() < it->size)
            return false;
        return std::equal(it->original.begin(), it->original.begin() + it->size, bytes.begin());
    }

    // The passes, each overwriting the next record, in file order; they write
    // only once the journal is durable (on a dry run they count what they
    // would write).
    void OverwriteRecords(bool counting) {
        std::size_t next = 0;
        std::size_t found = 0;  // FinishTorn: the first record found not yet overwritten
        const std::size_t targets = counting ? targets_.size() : 0;
        while (next < targets && (remaining_ > 0 || mode_ == Mode::FinishTorn)) {
            if (options_.stopRequested && options_.stopRequested()) {
                report_.interrupted = true;
                return;
            }
            if (remaining_ > 0) RunPass();
            if (state_ == State::Writing && !WriteWhole(targets_[next])) break;
            ++report_.overwritten;
            if (mode_ != Mode::FinishTorn)
                plan_.overwrites[next].SubtractFrom(left_);
            else
                found = SubtractWipedOut(targets_[next], found);
            ++next;
            if (options_.progress)
                options_.progress(report_.overwritten, static_cast<std::int64_t>(targets));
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

    // Finishing a torn file writes the journal's filler, not the plan's: the
    // records found that it wipes out are those whose opcode or code word
    // lies under it, so that each pass shows what a fresh Check would.
    std::size_t SubtractWipedOut(const FillerSpan& target, std::size_t from) {
        const auto& found = plan_.overwrites;
        while (from < found.size() && found[from].Offset() + 18 <= target.offset) ++from;
        while (from < found.size() && found[from].Offset() < target.offset + target.size) {
            found[from].SubtractFrom(left_);
            ++from;
        }
        return from;
    }

    bool WriteWhole(const FillerSpan& target) {
        if (report_.overwritten % kWritesBetweenSizeChecks == 0 && !SizeAsRead()) return false;
        const RecordWriteSection whole(target.offset, target.size);
        if (options_.insideRecordWrite) options_.insideRecordWrite(report_.overwritten + 1);
        std::string error;
        if (WriteRecordBytes(*writer_, target.offset, std::span(kFiller).first(target.size), error))
            return true;
        FailSystem(FailureKind::WriteError, error);
        return false;
    }

    // A file whose size changed under the run was changed by another program:
    // not one more byte goes to it.
    bool SizeAsRead() {
        if (files::StampOf(file_).size == file_.Size()) return true;
        Fail(FailureKind::ChangedByAnotherProgram, kChangedByAnother);
        return false;
    }

    // Flushed only when every record was written and is on the disk;
    // otherwise the journal stays as it is and the next Convert finishes it.
    void Flush() {
        std::string flushError;
        if (SizeAsRead() && !FlushModel(*writer_, flushError))
            Fail(SystemFailure(FailureKind::WriteError, flushError),
                 flushError.empty() ? "cannot flush" : flushError);
        if (!writer_->StillAt(path_))
            Fail(FailureKind::MovedOrDeleted,
                 "the file was moved or deleted while it was converted");
        if (report_.error.empty() && SizeAsRead() && !report_.interrupted &&
            report_.overwritten == static_cast<std::int32_t>(targets_.size())) {
            state_ = State::Flushed;
            Reached(ConvertStep::ModelFlushed);
        }
    }

    // Rule 13: the file, converted, must have its journal's key.
    void HashAgain() {
        ModelKey now;
        std::string error;
        if (!KeyOf(file_, {}, now, error)) {
            FailSystem(FailureKind::ReadError, error);
            return;
        }
        if (now == journal_.key) {
            state_ = State::Complete;
            if (mode_ == Mode::FinishTorn) left_ = {};
            return;
        }
        // Changed outside its records since it was read: the journal is kept
        // again under the key the file has now, so that it still serves it.
        Journal renamed = journal_;
        renamed.key = now;
        std::filesystem::path path;
        bool created = false;
        if (!store_.Keep(renamed, path, created, error) || !store_.FlushFolder(error)) {
            Fail(SystemFailure(FailureKind::JournalUnwritable, error),
                 JournalError("cannot write", store_, error));
            return;
        }
        // The journal under the stale key stays: another file of the group
        // may share it, and only the user removes a journal.
        state_ = State::Complete;
        if (mode_ == Mode::FinishTorn) left_ = {};
        report_.changedWhileConverted = true;
    }

    // Closes the file and shows the closing Check: the counts from the list,
    // unless something went wrong and only the file itself can say what it
    // holds.
    void CloseAndShow() {
        writer_.reset();
        std::string closeError;
        if (!file_.Close(closeError)) FailSystem(FailureKind::WriteError, closeError);
        report_.after = Saturated(left_);
        if ((!report_.error.empty() && !options_.dryRun) ||
            (mode_ == Mode::FinishTorn && state_ != State::Complete && !options_.dryRun)) {
            const ScanResult last = ScanFile(path_);
            report_.after = last.counts;
            Fail(last.failure, last.error);
        }
        ShowCheck(hooks_.showCounts, report_.after);
        if (hooks_.setProgress) hooks_.setProgress(0);
        if (hooks_.beep) hooks_.beep();
    }

    const std::filesystem::path path_;
    const ConvertHooks hooks_;
    const ConvertOptions options_;
    JournalStore& store_;
    ConvertReport report_;
    State state_ = State::Reading;
    Mode mode_ = Mode::Journal;
    files::RegularFile file_;
    files::FileStamp stamp_;
    Plan plan_;
    FileReading reading_;
    Found found_;
    const Serving* serving_ = nullptr;  // Finish, FinishTorn: the journal that serves
    std::vector<FillerSpan> targets_;   // what the passes write, in file order
    Journal journal_;                   // Kept on: this run's journal
    std::filesystem::path journalPath_;
    std::filesystem::path legacyPath_;  // a 1.0.0 journal to remove once its successor is durable
    Tally left_{};                      // the records a fresh Check would count now
    std::int32_t total_ = 0;
    std::int32_t remaining_ = 0;
    std::optional<files::InPlaceWriter> writer_;  // Writing on: the passes write through it
};

ConvertGroup::ConvertGroup(JournalStore& store) : store_(store) {}
ConvertGroup::~ConvertGroup() = default;

void ConvertGroup::Add(const std::filesystem::path& path, const ConvertHooks& hooks,
                       const ConvertOptions& options) {
    runs_.push_back(std::make_unique<ConvertRun>(path, hooks, options, store_));
    runs_.back()->Prepare();
}

ConvertReport ConvertGroup::Write(std::size_t i) {
    if (!flushed_) {
        flushed_ = true;
        store_.FlushFolder(flushError_);
    }
    ConvertReport report = runs_[i]->Write(flushError_);
    runs_[i].reset();  // closed: its lock goes
    return report;
}

ConvertReport RunConvert(const std::filesystem::path& path, const ConvertHooks& hooks,
                         const ConvertOptions& options, JournalStore* store) {
    JournalStore own;
    std::string noFolder;
    if (!store) {
        store = &own;
        own.Open(noFolder);
    }
    ConvertReport report;
    {
        ConvertGroup group(*store);
        group.Add(path, hooks, options);
        report = group.Write(0);
    }
    if (!options.dryRun) PruneJournalsNowAndThen();
    return report;
}

}  // namespace brennick

/*
 * Puts a model's original bytes back from its journal, and tells whether work on a model was cut
 * short. Both paths open the model, find its journal by path and identity, and go on only if FitOf
 * finds that the two fit. An undo then marks the journal, replays it backwards with a flush, and
 * removes it last, so that a run stopped during the replay leaves a journal to undo from again.
 */
#include "model/undo.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "files/fileidentity.h"
#include "files/regularfile.h"
#include "files/runlock.h"
#include "model/journal.h"
#include "model/journalfile.h"
#include "model/prune.h"
#include "model/replay.h"

namespace brennick {

namespace {

UndoReport Outcome(UndoResult result, std::string error = {}) {
    UndoReport report;
    report.result = result;
    report.error = std::move(error);
    return report;
}

}  // namespace

UndoReport RunUndo(const std::filesystem::path& path, const UndoOptions& options) {
    files::RegularFile file;
    std::string error;
    if (!file.Open(
            path,
            options.dryRun ? files::RegularFile::Mode::Read : files::RegularFile::Mode::Update,
            error))
        return Outcome(UndoResult::Failed, error);
    // Only a lock held by another run ends the undo here. A dry run writes nothing and takes no
    // lock.
    if (!options.dryRun && files::TryLockForRun(file, error) == files::RunLock::HeldByAnother)
        return Outcome(UndoResult::Failed, files::kAnotherRun);
    const auto identity = files::IdentityOf(file);
    if (!identity) return Outcome(UndoResult::Failed, "cannot tell the file's identity");
    JournalFile journal;
    // Without a state folder no Convert could have kept a journal.
    if (!journal.Locate(path, *identity, error))
        return Outcome(UndoResult::NothingToUndo, kNothingToUndo);
    const auto standing = journal.Find(file);
    if (!standing) return Outcome(UndoResult::NothingToUndo, kNothingToUndo);

    std::vector<RecordHolds> holds;
    switch (FitOf(file, *standing, holds, error)) {
        case Fit::Fits:
            break;
        case Fit::Changed:
            return Outcome(UndoResult::Changed, kChangedSinceConverted);
        case Fit::ReadFailed:
            return Outcome(UndoResult::Failed, error);
    }

    UndoReport report = Outcome(UndoResult::Restored);
    // Counts the records Replay will not skip: if 4 of 10 already hold their original bytes, this
    // is 6.
    report.restored = std::count_if(holds.begin(), holds.end(),
                                    [](RecordHolds h) { return h != RecordHolds::Original; });
    if (options.dryRun) return report;

    // From here on each record may hold either, and undo can be run again.
    if (standing->state != JournalState::Undoing) {
        // The mark goes in before the first write to the model, so if it fails the model is still
        // untouched. A journal already marked by an earlier undo needs no second one.
        std::vector<std::uint8_t> mark;
        AppendUndoingEntry(mark);
        if (!journal.Reopen(*standing, error) || !journal.Mark(mark, error))
            return Outcome(UndoResult::Failed, JournalError("cannot write", journal, error));
    }
    if (options.reached) options.reached(UndoStep::Marked);

    ReplayHooks hooks;
    hooks.stopRequested = options.stopRequested;
    hooks.insideRecordWrite = options.insideRecordWrite;
    hooks.flush = options.flush;
    ReplayResult replayed = Replay(file, *standing, holds, ReplayWay::Back, hooks);
    report.interrupted = replayed.interrupted;
    const std::int64_t written = replayed.written;
    error = std::move(replayed.error);
    // The bytes went into the open file, which may no longer be the one at path. Setting an error
    // here also keeps the journal, since the return below comes before Remove.
    if (error.empty() && written > 0 && !files::StillAt(file, path))
        error = "the file was moved or deleted while it was restored";
    if (error.empty() && report.interrupted)
        error = "stopped between two records after restoring " + std::to_string(written) + " of " +
                std::to_string(report.restored) +
                " records; every record is whole and the file is flushed; undo again to finish";
    if (!error.empty()) {
        report.result = UndoResult::Failed;
        // Until here this held the count planned; a failed undo reports the count really written.
        report.restored = written;
        report.error = error;
        return report;
    }
    if (options.reached) options.reached(UndoStep::ModelFlushed);
    // Only now, with the model flushed, can the original bytes in the journal be given up. If
    // removal fails, restored keeps its full count, as the model itself is done.
    if (!journal.Remove(error)) {
        report.result = UndoResult::Failed;
        report.error = "restored, but " + JournalError("cannot remove", journal, error);
        return report;
    }
    std::string closeError;
    file.Close(closeError);
    // No journal to pass over: this undo's own is already removed.
    PruneJournalsNowAndThen();
    return report;
}

std::optional<InterruptedWork> FindInterrupted(const std::filesystem::path& path) {
    files::RegularFile file;
    std::string error;
    if (!file.Open(path, files::RegularFile::Mode::Read, error)) return std::nullopt;
    // A run in progress is not one that was cut short.
    if (files::LockedByAnotherRun(file)) return std::nullopt;
    const auto identity = files::IdentityOf(file);
    if (!identity) return std::nullopt;
    JournalFile journal;
    if (!journal.Locate(path, *identity, error)) return std::nullopt;
    const auto standing = journal.Find(file);
    if (!standing || standing->state == JournalState::Complete) return std::nullopt;
    std::vector<RecordHolds> holds;
    if (FitOf(file, *standing, holds, error) != Fit::Fits) return std::nullopt;
    // The flag is true for an undo cut short and false for any other unfinished state. The count
    // takes in all the journal's records, not just those left to write.
    return InterruptedWork{standing->state == JournalState::Undoing,
                           static_cast<std::int64_t>(standing->records.size())};
}

}  // namespace brennick

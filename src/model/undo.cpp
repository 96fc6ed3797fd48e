#include "model/undo.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "files/fileidentity.h"
#include "files/regularfile.h"
#include "model/journal.h"
#include "model/recordsection.h"

namespace brennick {

namespace {

UndoReport Outcome(UndoResult result, std::string error = {}) {
    UndoReport report;
    report.result = result;
    report.error = std::move(error);
    return report;
}

// Whether each record holds what undo can take back: after a complete
// Convert exactly its filler; after one that did not finish, or an undo that
// did not, its filler, its original bytes or a mix of the two.
bool Undoable(const Journal& journal, const std::vector<RecordHolds>& holds) {
    const bool complete = journal.state == JournalState::Complete;
    return std::all_of(holds.begin(), holds.end(), [complete](RecordHolds h) {
        return complete ? h == RecordHolds::Filler : h != RecordHolds::Other;
    });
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
    const auto identity = files::IdentityOf(file);
    if (!identity) return Outcome(UndoResult::Failed, "cannot tell the file's identity");
    JournalFile journal;
    // Without a state folder no Convert could have kept a journal.
    if (!journal.Locate(path, *identity, error))
        return Outcome(UndoResult::NothingToUndo, kNothingToUndo);
    const auto standing = journal.Read();
    if (!standing) return Outcome(UndoResult::NothingToUndo, kNothingToUndo);

    std::vector<RecordHolds> holds;
    if (file.Size() != standing->modelSize)
        return Outcome(UndoResult::Changed, kChangedSinceConverted);
    if (!InspectRecords(file, *standing, holds, error)) return Outcome(UndoResult::Failed, error);
    if (!Undoable(*standing, holds)) return Outcome(UndoResult::Changed, kChangedSinceConverted);

    UndoReport report = Outcome(UndoResult::Restored);
    report.restored = std::count_if(holds.begin(), holds.end(),
                                    [](RecordHolds h) { return h != RecordHolds::Original; });
    if (options.dryRun) return report;

    // From here on each record may hold either, and undo can be run again.
    if (standing->state != JournalState::Undoing) {
        std::vector<std::uint8_t> mark;
        AppendUndoingEntry(mark);
        if (!journal.Reopen(*standing, error) || !journal.Mark(mark, error))
            return Outcome(UndoResult::Failed, JournalError("cannot write", journal, error));
    }
    if (options.reached) options.reached(UndoStep::Marked);

    // Last written, first restored: where records overlap, the bytes of the
    // earlier one come back last.
    files::InPlaceWriter writer(file);
    std::int64_t written = 0;
    for (std::size_t i = holds.size(); i-- > 0 && error.empty();) {
        if (holds[i] == RecordHolds::Original) continue;
        if (options.stopRequested && options.stopRequested()) {
            report.interrupted = true;
            break;
        }
        const JournalRecord& record = standing->records[i];
        const RecordWriteSection whole(record.offset, record.size);
        if (options.insideRecordWrite) options.insideRecordWrite(written + 1);
        if (WriteRecordBytes(writer, record.offset, record.Original(), error)) ++written;
    }
    std::string flushError;
    if (written > 0 &&
        !(options.flush ? options.flush(writer, flushError) : writer.Flush(flushError)) &&
        error.empty())
        error = flushError.empty() ? "cannot flush" : flushError;
    if (error.empty() && written > 0 && !writer.StillAt(path))
        error = "the file was moved or deleted while it was restored";
    if (error.empty() && report.interrupted)
        error = "stopped between two records after restoring " + std::to_string(written) + " of " +
                std::to_string(report.restored) +
                " records; every record is whole and the file is flushed; undo again to finish";
    if (!error.empty()) {
        report.result = UndoResult::Failed;
        report.restored = written;
        report.error = error;
        return report;
    }
    if (options.reached) options.reached(UndoStep::ModelFlushed);
    if (!journal.Remove(error)) {
        report.result = UndoResult::Failed;
        report.error = "restored, but " + JournalError("cannot remove", journal, error);
        return report;
    }
    std::string closeError;
    file.Close(closeError);
    PruneJournalsNowAndThen();
    return report;
}

std::optional<InterruptedWork> FindInterrupted(const std::filesystem::path& path) {
    const auto identity = files::IdentityAt(path);
    if (!identity) return std::nullopt;
    JournalFile journal;
    std::string error;
    if (!journal.Locate(path, *identity, error)) return std::nullopt;
    const auto standing = journal.Read();
    if (!standing || standing->state == JournalState::Complete) return std::nullopt;
    std::error_code failed;
    const auto size = std::filesystem::file_size(path, failed);
    if (failed || size != standing->modelSize) return std::nullopt;
    return InterruptedWork{standing->state == JournalState::Undoing,
                           static_cast<std::int64_t>(standing->records.size())};
}

}  // namespace brennick

/*
 * Walks the records and their holds in step, skips those already in the wanted state and writes
 * the others one at a time, each in its own section. A failure ends the loop through result.error,
 * while a stop request only sets interrupted; both paths still go on to the flush.
 */
#include "model/replay.h"

#include <algorithm>

#include "files/fileidentity.h"
#include "model/recordsection.h"

namespace brennick {

namespace {

// Writes between two looks at the model's size.
constexpr std::int64_t kWritesBetweenSizeChecks = 64;

bool SizeAsOpened(files::RegularFile& model, ReplayResult& result) {
    if (files::StampOf(model).size == model.Size()) return true;
    FailOnce(result.error, result.failure, {FailureKind::ChangedByAnotherProgram, {}},
             "the file was changed by another program while it was written");
    return false;
}

}  // namespace

ReplayResult Replay(files::RegularFile& model, std::span<const JournalRecord> records,
                    const std::vector<RecordHolds>& holds, ReplayWay way,
                    const RunHooks& hooks) {
    const bool forward = way == ReplayWay::Forward;
    const RecordHolds done = forward ? RecordHolds::Filler : RecordHolds::Original;
    files::InPlaceWriter writer(model);
    ReplayResult result;
    // The shorter list sets the bound: a record with no entry in holds is left untouched.
    const std::size_t count = std::min(holds.size(), records.size());
    // Counts only what is left to write: 5 records of which 2 already hold the wanted bytes give
    // 3, the number written reaches in a full run.
    const auto total =
        static_cast<std::int64_t>(count - static_cast<std::size_t>(std::count(
                                              holds.begin(), holds.begin() + static_cast<std::ptrdiff_t>(count), done)));
    for (std::size_t i = 0; i < count && result.error.empty(); ++i) {
        if (holds[i] == done) continue;
        if (hooks.stopRequested && hooks.stopRequested()) {
            result.interrupted = true;
            break;
        }
        // Goes by records written, not by i, so skipped ones don't count: the size is looked at
        // before the first write (0 % 64 == 0), then after 64, 128 and so on.
        if (result.written % kWritesBetweenSizeChecks == 0 && !SizeAsOpened(model, result)) break;
        const JournalRecord& record = records[i];
        const RecordWriteSection whole(record.offset, record.size);
        if (hooks.insideRecordWrite) hooks.insideRecordWrite(result.written + 1);
        std::string error;
        if (WriteRecordBytes(writer, record.offset, forward ? record.Filler() : record.Original(),
                             error))
            ++result.written;
        else
            FailOnce(result.error, result.failure, SystemFailure(FailureKind::WriteError, error),
                     error.empty() ? "cannot write" : error);
        // The section is still open here, so a held-back request to end the program also waits for
        // this hook.
        if (hooks.progress) hooks.progress(result.written, total);
    }
    // What was written is flushed, also when the size changed meanwhile.
    if (result.error.empty()) SizeAsOpened(model, result);
    std::string flushError;
    if (!(hooks.flush ? hooks.flush(writer, flushError) : writer.Flush(flushError)) &&
        result.error.empty())
        FailOnce(result.error, result.failure, SystemFailure(FailureKind::WriteError, flushError),
                 flushError.empty() ? "cannot flush" : flushError);
    // A second look, for a size that changed during the flush.
    if (result.error.empty()) SizeAsOpened(model, result);
    return result;
}

}  // namespace brennick

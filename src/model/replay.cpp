/*
 * Visits the records in the chosen direction, skips those that already hold the wanted bytes and
 * writes the others, each in its own section. A failed write or a stop request ends the loop, but
 * the flush still follows, and all of it is told in one result.
 */
#include "model/replay.h"

#include "model/recordsection.h"

namespace brennick {

ReplayResult Replay(files::RegularFile& model, const Journal& journal,
                    const std::vector<RecordHolds>& holds, ReplayWay way,
                    const ReplayHooks& hooks) {
    const bool forward = way == ReplayWay::Forward;
    const RecordHolds done = forward ? RecordHolds::Filler : RecordHolds::Original;
    files::InPlaceWriter writer(model);
    ReplayResult result;
    const std::size_t count = std::min(holds.size(), journal.records.size());
    for (std::size_t n = 0; n < count && result.error.empty(); ++n) {
        // Of three records, Forward visits 0, 1, 2 and Back 2, 1, 0.
        const std::size_t i = forward ? n : count - 1 - n;
        if (holds[i] == done) continue;
        if (hooks.stopRequested && hooks.stopRequested()) {
            result.interrupted = true;
            break;
        }
        const JournalRecord& record = journal.records[i];
        const RecordWriteSection whole(record.offset, record.size);
        if (hooks.insideRecordWrite) hooks.insideRecordWrite(result.written + 1);
        if (WriteRecordBytes(writer, record.offset, forward ? record.Filler() : record.Original(),
                             result.error))
            ++result.written;
    }
    std::string flushError;
    // The flush runs even after a failed write, whose error then stands before the flush's own.
    if (!(hooks.flush ? hooks.flush(writer, flushError) : writer.Flush(flushError)) &&
        result.error.empty())
        result.error = flushError.empty() ? "cannot flush" : flushError;
    return result;
}

}  // namespace brennick

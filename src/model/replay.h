// Writes a journal's records back into its model, one way or the other:
// forward gives each record its filler (finishing a Convert that was cut
// short), back gives each its original bytes (undo). Finishing and undo
// differ only in that.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "files/inplacewriter.h"
#include "files/regularfile.h"
#include "model/failure.h"
#include "model/journal.h"
#include "model/runhooks.h"

namespace brennick {

enum class ReplayWay {
    Forward,  // filler
    Back,     // original bytes
};

struct ReplayResult {
    std::int64_t written = 0;
    bool interrupted = false;
    std::string error;  // empty unless a write or the flush failed, or the file changed size
    Failure failure;    // the kind of error
};

// Writes every record whose holds does not already say it holds what this way
// writes, each whole, then flushes the model: always, even when nothing was
// left to write, since a run cut short may have written without flushing. A
// model whose size is no longer the one it was opened with was changed by
// another program: the replay stops writing as soon as it sees it.
ReplayResult Replay(files::RegularFile& model, std::span<const JournalRecord> records,
                    const std::vector<RecordHolds>& holds, ReplayWay way,
                    const RunHooks& hooks = {});

}  // namespace brennick

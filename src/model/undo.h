// Undo: gives a model back the bytes it had before Convert, from the journal
// that Convert kept (model/journal.h), whether it ran from the window or from
// the command line.
//
// The journal is the one that serves the file (model/serve.h): found by what
// the file holds, whatever its name, its folder or its drive now. Every
// journaled record regains its original bytes and nothing else is written:
// an edit made since, elsewhere in the file, stays, as long as the file keeps
// its size and its key. When journals that disagree serve the file, undo
// takes the one whose recorded identity is the file's, or else refuses and
// lists them, and the user names one (UndoOptions::journal).
//
// Undo writes each record whole and flushes the file. Cut short anywhere, it
// can be run again, and a Convert run instead converts the file again. The
// journal stays: a copy of the converted model can still be undone, and so
// can this file once converted again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/inplacewriter.h"
#include "model/failure.h"
#include "model/runhooks.h"

namespace brennick {

class JournalStore;

// What undo says when there is no journal for the file.
inline constexpr const char* kNothingToUndo = "nothing to undo";
inline constexpr const char* kChangedSinceConverted =
    "changed since it was converted; nothing was restored";

// The moments of an undo where a crash leaves the file in a state of its own
// (for tests that stop the program there).
enum class UndoStep {
    Chosen,        // the journal is chosen; nothing is restored yet
    ModelFlushed,  // every record is restored and flushed
};

struct ModelLook;  // model/serve.h

// The run hooks (model/runhooks.h), as Convert takes them.
struct UndoOptions : RunHooks {
    bool dryRun = false;  // check and count, write nothing
    // The id of the journal to undo with (model/journals.h), when the user
    // names one; empty: the one the rules choose.
    std::string journal;
    // What a Check just read of the file (model/serve.h), taken by a dry run
    // instead of reading it again while the file is as it was then.
    const ModelLook* look = nullptr;
    // For tests: called as undo reaches each step.
    std::function<void(UndoStep)> reached;
};

enum class UndoResult {
    Restored,       // every record holds its original bytes again (on a dry run: would)
    NothingToUndo,  // no journal serves the file, or it holds its bytes from before already
    Changed,        // the file is not as a Convert left it; nothing written
    Ambiguous,      // journals that disagree serve it: choices lists them; nothing written
    Failed,         // the file or a journal could not be read or written, or is damaged
};

struct UndoReport {
    UndoResult result = UndoResult::Failed;
    // Records given back their bytes (on a dry run: that would be); when undo
    // failed or was stopped, those it wrote before.
    std::int64_t restored = 0;
    bool interrupted = false;  // stopRequested ended it between two records
    // Empty when Restored; else why not.
    std::string error;
    Failure failure;  // the kind of error
    // Restored, but said beside it: the file was changed outside its records.
    std::string warning;
    // Ambiguous: the journals to choose from, each described and with its id.
    struct Choice {
        std::string id;
        std::string description;  // "converted DATE from PATH (journal ID)"
    };
    std::vector<Choice> choices;
};

// With a store of its own, or the one given, as it was listed last
// (JournalStore::Relist).
UndoReport RunUndo(const std::filesystem::path& path, const UndoOptions& options = {},
                   JournalStore* store = nullptr);

// What check says of a model's journals: the file is partly converted (a
// Convert or an undo was cut short), or a damaged journal fits it. Nothing
// when neither.
struct JournalNotice {
    bool damaged = false;      // else partly converted
    std::int64_t records = 0;  // the journal lists
    std::int64_t filler = 0;   // of those, holding filler now
    std::string journal;       // its id
};
std::optional<JournalNotice> InspectJournals(const std::filesystem::path& path,
                                             JournalStore* store = nullptr);

}  // namespace brennick

// Undo: gives a model back the bytes it had before its last Convert, from the
// journal that Convert kept (model/journal.h), whether it ran from the window
// or from the command line.
//
// The journal is found by the file's path and identity: a file copied, moved
// or saved anew since has none. Every journaled record regains its original
// bytes and nothing else is written: an edit made since, elsewhere in the
// file, stays. Undo refuses, writing nothing, when the file no longer holds
// at those offsets exactly what that Convert left there, or has another
// size. After a Convert that did not finish, or an undo that did not, each
// record may hold its filler, its original bytes or a mix of the two, and
// undo takes each back.
//
// Undo is crash-safe as Convert is: it first marks the journal (flushed),
// then writes each record whole, flushes the file and only then removes the
// journal. Cut short anywhere, it can be run again; a Convert run instead
// finishes the Convert again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "files/inplacewriter.h"

namespace brennick {

// What undo says when it cannot give anything back.
inline constexpr const char* kNothingToUndo = "nothing to undo";
inline constexpr const char* kChangedSinceConverted =
    "changed since it was converted; nothing was restored";

// The moments of an undo where a crash leaves the journal and the file in a
// state of their own (for tests that stop the program there).
enum class UndoStep {
    Marked,        // the journal says an undo began; nothing is restored yet
    ModelFlushed,  // every record is restored and flushed; the journal is still there
};

struct UndoOptions {
    bool dryRun = false;  // check and count, write nothing
    // Asked before each record is restored: true stops there, between two
    // records; the file is flushed and the journal kept, so that undo can
    // be run again.
    std::function<bool()> stopRequested;
    // Makes the restored bytes durable. Empty: writer.Flush.
    std::function<bool(files::InPlaceWriter& writer, std::string& error)> flush;
    // For tests: called inside the section that restores record number n
    // (1 for the first restored).
    std::function<void(std::int64_t n)> insideRecordWrite;
    // For tests: called as undo reaches each step.
    std::function<void(UndoStep)> reached;
};

enum class UndoResult {
    Restored,       // every record holds its original bytes again (on a dry run: would)
    NothingToUndo,  // no journal for this file
    Changed,        // the file is not as that Convert left it; nothing written
    Failed,         // the file or the journal could not be read or written
};

struct UndoReport {
    UndoResult result = UndoResult::Failed;
    // Records given back their bytes (on a dry run: that would be); when undo
    // failed or was stopped, those it wrote before.
    std::int64_t restored = 0;
    bool interrupted = false;  // stopRequested ended it between two records
    // Empty when Restored; else kNothingToUndo, kChangedSinceConverted, or why.
    std::string error;
};

UndoReport RunUndo(const std::filesystem::path& path, const UndoOptions& options = {});

// A Convert (or an undo) of the file at path that did not finish: what
// `check` names. Nothing when there is none, or its journal fits the file
// no more.
struct InterruptedWork {
    bool undo = false;         // an undo, not a Convert, was cut short
    std::int64_t records = 0;  // records its journal lists
};
std::optional<InterruptedWork> FindInterrupted(const std::filesystem::path& path);

}  // namespace brennick

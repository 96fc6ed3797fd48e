// Why a Check, a Convert or an undo did not do what was asked, as a kind that
// callers act on (the window puts each in its own words), beside the tool's
// English text in the report's error.
#pragma once

#include <string>

#include "files/regularfile.h"

namespace brennick {

enum class FailureKind {
    None,                     // no failure
    Missing,                  // no such file
    NotPermitted,             // the user may not read it
    Folder,                   // a folder
    NotAFile,                 // a device, a FIFO, anything but a regular file
    ReadOnly,                 // it may be read but not written
    InUseByAnotherProgram,    // another program holds it
    AnotherRun,               // another Convert or undo of it is running
    TooLarge,                 // a record lies beyond what a model may hold
    ChangedSinceRead,         // changed between the read and the writes
    ChangedByAnotherProgram,  // its size changed during the run
    MovedOrDeleted,           // moved or deleted during the run
    ChangedSinceConverted,    // undo: not as a Convert left it
    NothingToUndo,            // undo: no journal serves it
    AlreadyUndone,            // undo: it holds its bytes from before Convert already
    JournalNotServing,        // undo: the journal the user named does not serve it
    JournalsDisagree,         // journals that disagree serve it: one must be named
    JournalUnwritable,        // its journal cannot be kept
    JournalUnreadable,        // a journal of its size cannot be read
    JournalDamaged,           // the journal that fits it is damaged
    RefusedBeforeWriting,     // the caller's last step before the first write refused (--backup)
    Stopped,                  // stopped between two records when asked to
    ReadError,                // the system could not read it
    WriteError,               // the system could not write or flush it
};

// The last kind, for tables and tests that go through every one.
inline constexpr FailureKind kLastFailureKind = FailureKind::WriteError;

struct Failure {
    FailureKind kind = FailureKind::None;
    // The system's words, where the system gave the reason ("Input/output
    // error"); empty where the engine found it.
    std::string system;

    explicit operator bool() const { return kind != FailureKind::None; }
};

// The failure of a file that would not open, from the reason files gives
// (files/regularfile.h) and its error text.
Failure FailureOfOpen(files::OpenRefusal refusal, const std::string& error);

// A failure the system reported in the file-access error text error ("cannot
// read: Input/output error"): the system's words are kept beside the kind.
inline Failure SystemFailure(FailureKind kind, const std::string& error) {
    return {kind, files::SystemWordsOf(error)};
}

// Sets error and failure when neither is set yet: the first failure of a run
// is the one it reports.
inline void FailOnce(std::string& error, Failure& failure, const Failure& kind,
                     const std::string& text) {
    if (!error.empty()) return;
    error = text;
    failure = kind;
}

}  // namespace brennick

// The named moments of Convert and undo where a test stops the engine, one
// list for the crash tests' program (tests/model/crash_program.cpp) and the
// tool's (tests/cli/brennick_cli_armed.cpp). A point arms the engine's hooks
// so that an action of the test's runs there: ending the program at once, as
// kill -9 or a power cut would, or raising a request to end.
//
// Convert's points, in the order a run reaches them:
//   journal-written            a new journal is written and flushed under its
//                              private name, not named yet
//   journal-named              it has its name; the state folder is not
//                              flushed yet
//   journal-durable            the folder is flushed; the file is untouched
//   backup                     as the tool's backup copy begins (before
//                              before-write when there is no backup)
//   before-write               the file was backed up, before its first write
//   between-records:N          just before record N (1 for the first) is written
//   inside-record:N            inside the write of record N: a signal raised
//                              there waits until the record is whole, an end
//                              at once leaves it unwritten
//   inside-record:N:AT:BYTES   the same, with record N (at offset AT) torn
//                              first: its first BYTES bytes of filler written,
//                              as a write cut at a page boundary leaves it
//   model-flushed              every record written and flushed, the file
//                              not yet hashed again
// Undo's points:
//   undo-chosen                the journal is chosen; nothing is restored yet
//   undo-between:N             just before record N (1 for the first) is restored
//   undo-inside:N              inside the write of record N
//   undo-flushed               every record restored and flushed
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "model/convert.h"
#include "model/undo.h"

namespace brennick::test {

class StopPoint {
  public:
    // The point of that name; nothing for a name the list has not.
    static std::optional<StopPoint> Named(const std::string& name);

    const std::string& Name() const { return name_; }
    bool OfUndo() const;

    // Arms the options so that act runs at the point; the hooks they held
    // before keep running. A point of the other command arms nothing.
    void Arm(ConvertOptions& options, std::function<void()> act) const;
    void Arm(UndoOptions& options, std::function<void()> act) const;

  private:
    enum class Where {
        Backup,
        BeforeWrite,
        ConvertStep,
        BetweenRecords,
        InsideRecord,
        UndoStep,
        UndoBetween,
        UndoInside,
    };

    std::string name_;
    Where where_ = Where::ConvertStep;
    ConvertStep convertStep_ = ConvertStep::JournalWritten;
    UndoStep undoStep_ = UndoStep::Chosen;
    std::int64_t record_ = 0;  // N of the numbered points
    std::optional<std::uint64_t> tearAt_;
    std::size_t tearBytes_ = 0;
};

}  // namespace brennick::test

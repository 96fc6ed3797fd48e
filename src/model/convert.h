// Convert: overwrites every store reference record of a model with filler, in
// the passes and with the hooks of model/sequence.h, shared by the window and
// the command line.
//
// Convert reads the file once: that one read finds every record (the plan,
// model/plan.h), and the counts of each pass and the closing ones follow from
// that list, as a fresh scan would find them. Each record is written whole
// (model/recordsection.h), and the file is flushed to its disk before the
// closing Check is shown. Filler never reaches past the end of the file.
//
// Convert keeps a journal (model/journal.h) of the records it overwrites, so
// that it can be undone (model/undo.h) and so that a Convert cut short, even
// by a crash or a power cut, can be finished:
//
//   1. A journal of this file left by a Convert that did not finish is
//      finished first: every record it lists that does not hold its filler
//      (still as it was, or torn by a crash) gets it; the file is flushed and
//      the journal marked complete. Then Convert goes on as below, and what
//      it overwrites goes into that same journal.
//   2. Just before the first write, every planned record is read back from
//      the file and must still hold its opcode and code words: a file
//      rewritten since it was read is never written over, whatever its
//      timestamps say. The original bytes go into a new journal, which is
//      flushed and put in place (with its folder entry) before the file's
//      first byte changes. It replaces an earlier journal only then.
//   3. After the last record, the file is flushed and only then the journal
//      marked complete.
//
// If the journal cannot be written, Convert writes nothing and says why: the
// passes run as for a file that cannot be written. A Convert that finds
// nothing to overwrite leaves the journal as it was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "files/inplacewriter.h"
#include "files/regularfile.h"
#include "model/references.h"
#include "model/sequence.h"

namespace brennick {

// The moments of a Convert where a crash leaves the journal and the file in a
// state of their own (for tests that stop the program there).
enum class ConvertStep {
    JournalBegun,    // the new journal holds its first entries only, under its own name
    JournalInPlace,  // the journal is flushed and in place; the file is untouched
    ModelFlushed,    // every record is written and flushed; the journal is not yet complete
};

struct ConvertOptions {
    bool dryRun = false;  // run every hook, write nothing
    // Called once, with the file open for update, after the opening count and
    // before the first write; only when there is something to overwrite (never
    // on a dry run). Returning false leaves the file untouched: the passes run
    // as for a file that cannot be written, and error becomes the report's.
    std::function<bool(files::RegularFile& file, std::string& error)> beforeFirstWrite;
    // Asked before each record is written: true stops Convert there, between
    // two records, and the report says it was interrupted. The file is
    // flushed and closed as after a complete run.
    std::function<bool()> stopRequested;
    // Makes the bytes written durable; once, after the last write, only when
    // something was written. Empty: writer.Flush. A stand-in lets tests count
    // or fail the flush; a failed flush is a failed Convert.
    std::function<bool(files::InPlaceWriter& writer, std::string& error)> flush;
    // For tests: called inside the section that writes record number pass (1
    // for the first), where the requests to end the program wait.
    std::function<void(std::int32_t pass)> insideRecordWrite;
    // For tests: called as Convert reaches each step.
    std::function<void(ConvertStep)> reached;
};

struct ConvertReport {
    ReferenceCounts before;        // counts of the opening Check
    ReferenceCounts after;         // counts of the closing Check
    std::int32_t passes = 0;       // passes run
    std::int32_t overwritten = 0;  // records overwritten (or that would be, on a dry run)
    bool interrupted = false;      // stopRequested ended Convert between two records
    // A Convert of this file that had not finished was finished first (on a
    // dry run: would be); finished counts its records that did not yet hold
    // their filler.
    bool finishedInterrupted = false;
    std::int64_t finished = 0;
    std::string
        error;  // empty unless the file or its journal could not be read, written or flushed
};

// Opens the file for update (for reading only on a dry run), finishes an
// interrupted Convert of it, reads it once to count and find its records,
// journals and overwrites them through an InPlaceWriter, flushes, and shows
// the closing counts. A file that can be read but not written runs every
// pass and keeps its bytes; error says why. After any error the closing
// counts are read afresh from the file. A dry run reads the journal but
// writes nothing anywhere.
ConvertReport RunConvert(const std::filesystem::path& path, const ConvertHooks& hooks,
                         const ConvertOptions& options = {});

}  // namespace brennick

// Convert: overwrites every store reference record of a model with filler, in
// the passes and with the hooks of model/sequence.h, shared by the window and
// the command line.
//
// Convert reads the file once to find every record (the plan, model/plan.h);
// the counts of each pass and the closing ones follow from that list, as a
// fresh scan would find them. Each record is written whole
// (model/recordsection.h). Filler never reaches past the end of the file.
//
// Every Convert keeps a journal (model/journal.h) of the records it
// overwrites, so that it can be undone (model/undo.h) and, cut short even by
// a crash or a power cut, finished. Which journal serves a model is decided
// by what the model holds (model/serve.h). A run goes in two phases:
//
//   Prepare  opens the file for update and takes its run lock
//            (files/runlock.h; a file another run holds is refused, whatever
//            it holds), reads it once, and decides what to write:
//            - a record torn by a crash, under a journal that serves the
//              file: that journal's filler, where it is not yet;
//            - a file that a journal of this very file serves (its identity,
//              or its path for a drive mounted again under another device
//              number), holding its filler or its original bytes at every
//              journaled record (a Convert cut short between records, or one
//              undone): the filler still missing, under that journal;
//            - otherwise the records found, under a new journal of what they
//              hold now.
//            The journal is made durable (rules 6, 8 and 9 below) before
//            anything is written to the file.
//   Write    reads the file's stamp and the records to overwrite once more
//            (a file changed since it was read is never written over),
//            writes, flushes the file, and hashes it again: a file whose key
//            is not the journal's was changed outside its records meanwhile
//            (rule 13).
//
// 6. Before a model's first byte changes, these are durable: the journal's
//    header, every record this run will overwrite, its seal, and its name in
//    its folder. A journal is never written again, and stays after an
//    undo, so each copy of a converted model can be undone.
// 8. Identical journals are one file: a Convert whose journal exists already
//    writes none, and still flushes it and the folder before its first write.
// 9. Flushes. A model costs two (its journal, itself); a batch adds one flush
//    of each journals' folder it named a journal in (one per model size,
//    model/journalstore.h) for each group of at most 32 models journaled
//    together (ConvertGroup). Each model of a group stays open and locked
//    from its plan to its flush. Not syncfs: it misses models on other file
//    systems and waits for other programs' data.
// 11. Linear. A run lists the folder of a model size once, the first time a
//    model of that size comes; the journals it writes are never candidates
//    for its other files; it opens a journal only when one of a model's size
//    is new to it.
// 13. A key gone stale (the file changed outside its records between the read
//    and the first write) is found by hashing the model after its flush; its
//    journal is then kept again under the key the file has, and the run says
//    "the file changed while it was converted".
//
// If the journal cannot be kept, Convert writes nothing and says why: the
// passes run as for a file that cannot be written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/inplacewriter.h"
#include "files/regularfile.h"
#include "model/failure.h"
#include "model/references.h"
#include "model/runhooks.h"
#include "model/sequence.h"

namespace brennick {

class JournalStore;

// The moments of a Convert where a crash leaves the journal and the file in a
// state of their own (for tests that stop the program there).
enum class ConvertStep {
    JournalWritten,  // a new journal is written and flushed under its private name
    JournalNamed,    // it has its name; the folder is not flushed yet
    JournalDurable,  // the folder is flushed; the file is untouched
    ModelFlushed,    // every record is written and flushed; not hashed again yet
};

// The run hooks (model/runhooks.h): progress counts the records written
// against those to write, beside the passes' setProgress.
struct ConvertOptions : RunHooks {
    bool dryRun = false;  // run every hook, write nothing
    // Called once, with the file open for update, after the opening count and
    // before the first write; only when there is something to write (never
    // on a dry run). Returning false leaves the file untouched: the passes run
    // as for a file that cannot be written, and error becomes the report's.
    std::function<bool(files::RegularFile& file, std::string& error)> beforeFirstWrite;
    // For tests: called as Convert reaches each step.
    std::function<void(ConvertStep)> reached;
};

struct ConvertReport {
    ReferenceCounts before;        // counts of the opening Check
    ReferenceCounts after;         // counts of the closing Check
    std::int32_t passes = 0;       // passes run
    std::int32_t overwritten = 0;  // records overwritten (or that would be, on a dry run)
    bool interrupted = false;      // stopRequested ended Convert between two records
    // The file was partly converted (a Convert or undo cut short) and this
    // run finished it under the journal that serves it (on a dry run: would);
    // finished counts the records that did not yet hold their filler.
    bool finishedInterrupted = false;
    std::int64_t finished = 0;
    std::string
        error;  // empty unless the file or its journal could not be read, written or flushed
    Failure failure;  // the kind of error
    // Converted, but another program changed the file outside its records
    // while it was (rule 13): the changes stay, and the journal, kept anew
    // under the key the file has now, still serves it. The run succeeded.
    bool changedWhileConverted = false;
};

// What the tool says of a run with changedWhileConverted.
inline constexpr const char* kChangedWhileConvertedNote =
    "the file changed outside its records while it was converted: it is converted, those "
    "changes stay, and undo still gives back its records";

// Converts one file: a group of one, with a store of its own or the one given
// (a batch lists each journals' folder once; the window keeps one for its
// life and starts each run with JournalStore::Relist). A file that can be read but not
// written runs every pass and keeps its bytes; error says why. After any
// error the closing counts are read afresh from the file. A dry run reads the
// journals but writes nothing anywhere.
ConvertReport RunConvert(const std::filesystem::path& path, const ConvertHooks& hooks,
                         const ConvertOptions& options = {}, JournalStore* store = nullptr);

class ConvertRun;

// Converts files together: each is prepared (read, and its journal kept), the
// journals' folders are flushed once for all of them, and then each is
// written.
class ConvertGroup {
  public:
    static constexpr std::size_t kMost = 32;

    explicit ConvertGroup(JournalStore& store);
    ~ConvertGroup();
    ConvertGroup(const ConvertGroup&) = delete;
    ConvertGroup& operator=(const ConvertGroup&) = delete;

    // Prepares one more file; nothing is written to it yet.
    void Add(const std::filesystem::path& path, const ConvertHooks& hooks,
             const ConvertOptions& options);
    std::size_t Size() const { return runs_.size(); }
    bool Full() const { return runs_.size() >= kMost; }
    // Writes file i (in the order added), after the folder flush the first
    // call makes; each once.
    ConvertReport Write(std::size_t i);

  private:
    JournalStore& store_;
    std::vector<std::unique_ptr<ConvertRun>> runs_;
    bool flushed_ = false;
    std::string flushError_;
};

}  // namespace brennick

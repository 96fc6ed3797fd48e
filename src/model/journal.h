// The journal of a Convert: what lets an interrupted Convert be finished and
// a finished one be undone.
//
// Each model has at most one journal, in the user's state folder
// (files/statefolder.h), named after the model's identity
// (files/fileidentity.h): never beside the model. The name and the path in
// the header only help to find it; whether it belongs to a file is decided by
// its content (FitOf), so that a hard link, a rename or a drive mounted again
// still finds it, and a new file that happens to get a deleted one's identity
// is not taken for it. Only one run at a time works on a model
// (files/runlock.h). A journal is a sequence of entries, each whole with its own
// checksum:
//
//   header    the model's path, size and identity
//   record    the offset and the original bytes of one record that Convert
//             overwrites (20 bytes; fewer where the file ends)
//   complete  the model was flushed after the last record before it was
//             written; with the model's size and time of change then
//   undoing   an undo began: each record may hold its filler, its original
//             bytes or a mix of the two
//
// A journal whose last entry is a record belongs to a Convert that did not
// finish. A reader takes the journal up to its last whole entry with a good
// checksum: a tail torn by a crash is no error.
//
// On disk an entry is its kind (1 byte), the size of its payload (4 bytes),
// the payload and a CRC-32 of the three (4 bytes), numbers little-endian.
// A journal is written whole under a name of its own and then renamed into
// place (files/durablefile.h); only the marks are appended in place.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/durablefile.h"
#include "files/fileidentity.h"
#include "files/inplacewriter.h"
#include "files/regularfile.h"
#include "model/references.h"

namespace brennick {

struct JournalRecord {
    std::uint64_t offset = 0;
    std::uint8_t size = 0;  // 1 to 20
    std::array<std::uint8_t, kRecordSize> original{};

    std::span<const std::uint8_t> Original() const { return {original.data(), size}; }
    std::span<const std::uint8_t> Filler() const { return {kFiller.data(), size}; }
};

enum class JournalState {
    Converting,  // records follow the last mark: a Convert that did not finish
    Complete,
    Undoing,
};

struct Journal {
    std::filesystem::path model;  // where the model was when it was converted
    files::FileIdentity identity;
    std::uint64_t modelSize = 0;
    std::vector<JournalRecord> records;  // in the order they were written
    JournalState state = JournalState::Converting;
    files::FileStamp completed;    // the model's at the last complete mark
    std::uint64_t wholeBytes = 0;  // the length of the whole entries
};

// The entries, appended to out.
void AppendHeaderEntry(std::vector<std::uint8_t>& out, const std::filesystem::path& model,
                       const files::FileIdentity& identity, std::uint64_t modelSize);
void AppendRecordEntry(std::vector<std::uint8_t>& out, std::uint64_t offset,
                       std::span<const std::uint8_t> original);
void AppendCompleteEntry(std::vector<std::uint8_t>& out, const files::FileStamp& model);
void AppendUndoingEntry(std::vector<std::uint8_t>& out);

// The journal in bytes, up to its last whole entry; nothing when not even its
// header is whole and sound.
std::optional<Journal> ParseJournal(std::span<const std::uint8_t> bytes);

// What a journaled record of the model holds now.
enum class RecordHolds {
    Filler,    // what Convert wrote
    Original,  // the bytes from before Convert
    Mix,       // some bytes of each: a write that a crash cut short
    Other,     // something else: the file was changed by something else
};
RecordHolds Compare(const JournalRecord& record, std::span<const std::uint8_t> now);

// Reads what each journaled record holds in the open model. False, with error
// set, when a read fails; a record cut short by the end of the file is Other.
bool InspectRecords(files::RegularFile& model, const Journal& journal,
                    std::vector<RecordHolds>& holds, std::string& error);

// Whether a journal still fits the model open in file: the one rule that
// check, the finishing of an interrupted Convert and undo all go by. It fits
// when the model has the journal's size and every journaled record holds what
// that run can have left there: after a complete Convert exactly its filler;
// after one cut short, or an undo cut short, its filler, its original bytes or
// a mix of the two. Where the journal was found and under which name the model
// was opened are only hints; this decides. holds gets what each record holds.
enum class Fit {
    Fits,
    Changed,     // the file was changed by something else since
    ReadFailed,  // error says why
};
Fit FitOf(files::RegularFile& model, const Journal& journal, std::vector<RecordHolds>& holds,
          std::string& error);

// The journal file of one model, read, written anew, marked and removed.
class JournalFile {
  public:
    // The place of the journal of the model at this path, with this
    // identity. False, with error set, when there is no state folder.
    bool Locate(const std::filesystem::path& model, const files::FileIdentity& identity,
                std::string& error);
    const std::filesystem::path& Path() const { return path_; }
    const std::filesystem::path& Folder() const { return folder_; }
    // The model's path as journals hold it: absolute, links resolved.
    const std::filesystem::path& Model() const { return model_; }

    // The journal as it stands where Locate or Find put it: nothing when
    // there is none, or when it is no sound journal.
    std::optional<Journal> Read() const;
    // The journal of the model open in file, whatever name or mount the model
    // has now: the one named after its identity, or else one whose model had
    // the same file number on another device (a drive mounted again) or the
    // same path, if it fits the file (FitOf). Later calls act on the journal
    // found.
    std::optional<Journal> Find(files::RegularFile& model);

    // Writes a new journal under a name of its own, unique to this run and
    // never touched by another: first the bytes of start
    // (a header, or the whole entries of the journal it goes on from), then
    // each record added. Commit flushes it and puts it in place over the
    // earlier one; until then the earlier one stands, and Abandon removes the
    // new one.
    bool Begin(std::span<const std::uint8_t> start, std::string& error);
    bool Add(std::uint64_t offset, std::span<const std::uint8_t> original, std::string& error);
    bool Commit(std::string& error);
    void Abandon();

    // The whole entries of the journal as it stands, to begin one that goes
    // on from it; nothing when they cannot be read.
    std::optional<std::vector<std::uint8_t>> WholeEntries(const Journal& journal) const;

    // Opens the journal in place to add marks after its whole entries.
    bool Reopen(const Journal& journal, std::string& error);
    // Appends one mark (complete, undoing) to the journal committed or
    // reopened, and flushes it.
    bool Mark(std::span<const std::uint8_t> entry, std::string& error);
    // Removes the journal, durably.
    bool Remove(std::string& error);

  private:
    bool WritePending(std::string& error);

    std::filesystem::path folder_;
    std::filesystem::path path_;
    std::filesystem::path model_;
    files::FileIdentity identity_;
    std::filesystem::path pending_;  // the new journal until it is committed
    files::DurableFile file_;
    std::vector<std::uint8_t> buffer_;  // records not yet written
    std::uint64_t written_ = 0;         // bytes of the new journal written so far
};

// An error about the journal, naming its folder: "cannot write the journal in
// FOLDER: REASON" for doing "cannot write".
std::string JournalError(const std::string& doing, const JournalFile& journal,
                         const std::string& reason);

// Removes the journals that can serve no more, and only those whose model is
// truly gone: the model's folder can be reached (a drive that is unplugged or
// not mounted keeps its journals) and the model is missing there, or what
// stands there is plainly another file (another file number, and the journal
// fits it no more). Also those of a finished Convert whose model was changed
// since by something else (another size, or a record that no longer holds its
// filler), those that are not sound, and journals left half-written by a run
// that died. A journal of an interrupted Convert or undo is kept for at least
// 90 days, and one whose model another run holds is never touched. Returns
// the count removed.
std::size_t PruneJournals(const std::filesystem::path& current = {});

// PruneJournals, at most once a day and once per process: what a Convert or
// an undo that writes calls, passing over the journal it has just written.
// The day is counted from the time of change of the file "pruned" in the
// state folder, whichever way the clock has jumped since.
void PruneJournalsNowAndThen(const std::filesystem::path& current = {});

}  // namespace brennick

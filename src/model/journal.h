// The journal of a Convert: what lets an interrupted Convert be finished and
// a finished one be undone.
//
// Each model has at most one journal, in the user's state folder
// (files/statefolder.h), named after the model's identity
// (files/fileidentity.h): never beside the model. The name and the path in
// the header only help to find it; whether it belongs to a file is decided by
// its content (FitOf), so that a hard link, a rename or a drive mounted again
// still finds it, and a new file that happens to get a deleted one's identity
// is not taken for it unless it holds, at every journaled record, what that
// run left there (and then the journal serves it as it would the old one). Only one run at a time works on a model
// (files/runlock.h). A journal is a sequence of entries, each whole with its
// own checksum:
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
// place; only the marks are appended in place (model/journalfile.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/fileidentity.h"
#include "files/inplacewriter.h"
#include "files/regularfile.h"
#include "model/references.h"

namespace brennick {

// A journal larger than this is no journal of ours: even a model of 256 MiB
// with a record every 20 bytes needs half of it.
inline constexpr std::uint64_t kMostJournalBytes = std::uint64_t{1} << 30;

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

}  // namespace brennick

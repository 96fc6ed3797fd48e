// The journal of a Convert: the only copy of the bytes it overwrites, so that
// it can be undone and, cut short by a crash, finished.
//
// A journal is written whole and sealed before the model's first byte
// changes, and never written again: no marks, no state. What a model needs
// (filler, its bytes back, nothing) is read from the model itself, under the
// journal that serves it (model/serve.h). A journal is a sequence of
// entries, each with its own checksum:
//
//   header    the model's size and key (model/modelkey.h), its identity and
//             path when it was converted, and when
//   record    the offset and the original bytes of one record that Convert
//             overwrites (20 bytes; fewer where the file ends)
//   seal      the count of records and a digest of them: the journal is whole
//
// On disk an entry is its kind (1 byte), the size of its payload (4 bytes),
// the payload and a CRC-32 of the three (4 bytes), numbers little-endian.
// Anything after the header that is not a sound record or the one seal
// matching them, a seal missing, or bytes after it, is damage: a sealed
// journal that reads otherwise was changed by something else, and is never
// taken for a good one (model/journalstore.h).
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
#include "files/regularfile.h"
#include "model/modelkey.h"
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
    friend bool operator==(const JournalRecord& a, const JournalRecord& b) {
        return a.offset == b.offset && a.size == b.size &&
               std::equal(a.original.begin(), a.original.begin() + a.size, b.original.begin());
    }
};

struct Journal {
    std::uint64_t modelSize = 0;
    ModelKey key;
    files::FileIdentity identity;  // the model's, when it was converted
    std::int64_t convertedAt = 0;  // seconds since 1970-01-01 UTC
    std::filesystem::path model;   // where the model was then
    std::vector<JournalRecord> records;  // in file order
};

// The digest of a journal's records, its seal and the last part of its name.
std::uint64_t DigestOf(std::span<const JournalRecord> records);

// The spans a journal's filler covers, for KeyOf.
std::vector<FillerSpan> FillerSpansOf(std::span<const JournalRecord> records);

// The entries, appended to out: a journal is its header, its records and its
// seal (SealOf, over the same records).
void AppendHeaderEntry(std::vector<std::uint8_t>& out, const Journal& header);
void AppendRecordEntry(std::vector<std::uint8_t>& out, const JournalRecord& record);
void AppendSealEntry(std::vector<std::uint8_t>& out, std::uint64_t records, std::uint64_t digest);
// The whole journal.
std::vector<std::uint8_t> EncodeJournal(const Journal& journal);

struct ParsedJournal {
    // The header and the records that could be read, in order; nothing when
    // not even the header is whole and sound.
    std::optional<Journal> journal;
    // The journal is whole, sealed and sound. Otherwise what was read is all
    // that can be trusted of it.
    bool sealed = false;
};
ParsedJournal ParseJournal(std::span<const std::uint8_t> bytes);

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
bool InspectRecords(files::RegularFile& model, std::span<const JournalRecord> records,
                    std::vector<RecordHolds>& holds, std::string& error);

}  // namespace brennick

/*
 * Encodes the entries of a journal as checksummed bytes, parses such bytes back into a Journal,
 * and compares its records with what the model file holds now. The Append functions only add to
 * the caller's vector; nothing here writes to a file. ParseJournal works from the front and stops
 * at the first entry that is cut short or unsound, so the state comes from the last sound entry
 * after the header. FitOf reads the records' places in the model through InspectRecords and judges
 * the file by what Compare says of each.
 */
#include "model/journal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <system_error>
#include <type_traits>

#include "base/bytereader.h"
#include "base/pathtext.h"
#include "files/runlock.h"
#include "files/statefolder.h"

namespace brennick {

namespace {

// These values are the first byte of each entry on disk, so changing one makes existing journals
// unreadable.
enum class Kind : std::uint8_t { Header = 'H', Record = 'R', Complete = 'C', Undoing = 'U' };

constexpr std::array<std::uint8_t, 8> kMagic = {'B', 'R', 'N', 'K', 'J', 'R', 'N', 'L'};
constexpr std::uint16_t kVersion = 1;
// The same, with the high half of a 128-bit file ID after the file ID.
constexpr std::uint16_t kVersionWideId = 2;
// Kind, payload size, checksum.
constexpr std::size_t kEntryOverhead = 1 + 4 + 4;
// A header holds a path; nothing else comes near this.
constexpr std::uint32_t kMostPayload = 1u << 20;

// Entry i is the remainder of byte i after eight shifts, lowest bit first. For i = 128, seven
// shifts bring the bit down to 1 and the eighth leaves 0xEDB88320.
constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}();

// CRC-32 as zlib and PNG compute it.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (const std::uint8_t b : bytes) c = kCrcTable[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Appends one entry: kind, size, payload (written by fill), checksum.
template <typename Fill>
void AppendEntry(std::vector<std::uint8_t>& out, Kind kind, Fill fill) {
    const std::size_t start = out.size();
    out.push_back(static_cast<std::uint8_t>(kind));
    base::AppendLe(out, std::uint32_t{0});
    fill(out);
    // The size is known only after fill, and fill may have moved the vector's storage, so
    // out.data() is taken afresh here. The 5 bytes taken off are kind and size. This must come
    // before the checksum, which covers the size too.
    base::StoreLe(out.data() + start + 1, static_cast<std::uint32_t>(out.size() - start - 5));
    base::AppendLe(out, Crc32(std::span(out).subspan(start)));
}

// A path as its native code units, little-endian: bytes on Linux, UTF-16 on
// Windows. A journal is only ever read on the system that wrote it.
using PathUnit = std::filesystem::path::value_type;

void PutPath(std::vector<std::uint8_t>& out, const std::filesystem::path& path) {
    for (const PathUnit unit : path.native())
        base::AppendLe(out, static_cast<std::make_unsigned_t<PathUnit>>(unit));
}

std::optional<std::filesystem::path> GetPath(std::span<const std::uint8_t> bytes) {
    if (bytes.size() % sizeof(PathUnit) != 0) return std::nullopt;
    std::filesystem::path::string_type text;
    for (std::size_t i = 0; i < bytes.size(); i += sizeof(PathUnit))
        text.push_back(
            static_cast<PathUnit>(base::LoadLe<std::make_unsigned_t<PathUnit>>(bytes.data() + i)));
    return std::filesystem::path(std::move(text));
}

// Magic, version, model size, device and file ID: 34 bytes, or 42 with the high half of a wide ID.
// The path takes up the rest of the payload, so it needs no length of its own.
constexpr std::size_t kHeaderFixed = kMagic.size() + 2 + 8 + 8 + 8;

bool ReadHeader(std::span<const std::uint8_t> payload, Journal& journal) {
    if (payload.size() < kHeaderFixed || !std::equal(kMagic.begin(), kMagic.end(), payload.begin()))
        return false;
    const std::uint8_t* p = payload.data() + kMagic.size();
    const std::uint16_t version = base::Le16(p);
    if (version != kVersion && version != kVersionWideId) return false;
    const std::size_t fixed = kHeaderFixed + (version == kVersionWideId ? 8 : 0);
    if (payload.size() < fixed) return false;
    journal.modelSize = base::Le64(p + 2);
    journal.identity.device = base::Le64(p + 10);
    journal.identity.file = base::Le64(p + 18);
    if (version == kVersionWideId) journal.identity.fileHigh = base::Le64(p + 26);
    auto model = GetPath(payload.subspan(fixed));
    if (!model || model->empty()) return false;
    journal.model = std::move(*model);
    return true;
}

bool ReadRecord(std::span<const std::uint8_t> payload, Journal& journal) {
    if (payload.size() < 8 + 1 || payload.size() > 8 + kRecordSize) return false;
    JournalRecord record;
    record.offset = base::Le64(payload.data());
    record.size = static_cast<std::uint8_t>(payload.size() - 8);
    // The offset is tested first so that the subtraction cannot wrap. In a model of 100 bytes, a
    // record of 3 bytes at 98 is refused, as 3 > 2.
    if (record.offset > journal.modelSize || record.size > journal.modelSize - record.offset)
        return false;
    std::copy(payload.begin() + 8, payload.end(), record.original.begin());
    journal.records.push_back(record);
    return true;
}

}  // namespace

void AppendHeaderEntry(std::vector<std::uint8_t>& out, const std::filesystem::path& model,
                       const files::FileIdentity& identity, std::uint64_t modelSize) {
    AppendEntry(out, Kind::Header, [&](std::vector<std::uint8_t>& payload) {
        payload.insert(payload.end(), kMagic.begin(), kMagic.end());
        // The wider layout is used only when the high half is not zero. ReadHeader tells the two
        // apart by the version alone.
        const bool wide = identity.fileHigh != 0;
        base::AppendLe(payload, wide ? kVersionWideId : kVersion);
        base::AppendLe(payload, modelSize);
        base::AppendLe(payload, identity.device);
        base::AppendLe(payload, identity.file);
        if (wide) base::AppendLe(payload, identity.fileHigh);
        PutPath(payload, model);
    });
}

void AppendRecordEntry(std::vector<std::uint8_t>& out, std::uint64_t offset,
                       std::span<const std::uint8_t> original) {
    // The one entry written by the thousand: made on the stack, appended at once.
    original = original.first(std::min(original.size(), kRecordSize));
    std::array<std::uint8_t, 5 + 8 + kRecordSize + 4> entry{};
    // The payload is the offset and the original bytes, which start at 5 + 8 = 13. With 2 original
    // bytes it is 10 long, the checksum goes to 15, and 19 bytes are appended; the rest of the
    // array is left out.
    const std::size_t payload = 8 + original.size();
    entry[0] = static_cast<std::uint8_t>(Kind::Record);
    base::StoreLe(entry.data() + 1, static_cast<std::uint32_t>(payload));
    base::StoreLe(entry.data() + 5, offset);
    std::copy(original.begin(), original.end(), entry.begin() + 13);
    base::StoreLe(entry.data() + 5 + payload, Crc32(std::span(entry).first(5 + payload)));
    out.insert(out.end(), entry.begin(), entry.begin() + static_cast<std::ptrdiff_t>(payload + 9));
}

void AppendCompleteEntry(std::vector<std::uint8_t>& out, const files::FileStamp& model) {
    AppendEntry(out, Kind::Complete, [&](std::vector<std::uint8_t>& payload) {
        base::AppendLe(payload, model.size);
        base::AppendLe(payload, model.changed);
    });
}

void AppendUndoingEntry(std::vector<std::uint8_t>& out) {
    AppendEntry(out, Kind::Undoing, [](std::vector<std::uint8_t>&) {});
}

// Returns nothing unless the bytes begin with a sound header. A damaged or half-written tail is no
// failure: the entries before it still count, and wholeBytes says where they end.
std::optional<Journal> ParseJournal(std::span<const std::uint8_t> bytes) {
    Journal journal;
    // Records make up nearly all of a journal.
    journal.records.reserve(bytes.size() / (kEntryOverhead + 8 + kRecordSize));
    std::size_t at = 0;
    bool first = true;
    while (bytes.size() - at >= kEntryOverhead) {
        const std::uint8_t* entry = bytes.data() + at;
        const std::uint32_t size = base::Le32(entry + 1);
        // The loop condition keeps the subtraction from wrapping. This test must precede the
        // checksum, which is read from a place that depends on size.
        if (size > kMostPayload || size > bytes.size() - at - kEntryOverhead) break;
        const auto whole = bytes.subspan(at, 5 + std::size_t{size});
        if (base::Le32(entry + 5 + size) != Crc32(whole)) break;
        const auto payload = whole.subspan(5);
        const auto kind = static_cast<Kind>(entry[0]);
        // Breaks both when the first entry is no header and when a header turns up later.
        if (first != (kind == Kind::Header)) break;
        bool sound = true;
        switch (kind) {
            case Kind::Header:
                sound = ReadHeader(payload, journal);
                break;
            case Kind::Record:
                sound = ReadRecord(payload, journal);
                // A record after a complete mark opens the journal again: header, record,
                // complete, record ends as Converting, with both records listed.
                if (sound) journal.state = JournalState::Converting;
                break;
            case Kind::Complete:
                sound = payload.size() == 16;
                if (sound) {
                    journal.completed = {base::Le64(payload.data()),
                                         base::LoadLe<std::int64_t>(payload.data() + 8)};
                    journal.state = JournalState::Complete;
                }
                break;
            case Kind::Undoing:
                sound = payload.empty();
                if (sound) journal.state = JournalState::Undoing;
                break;
            default:
                sound = false;
        }
        if (!sound) break;
        first = false;
        at += whole.size() + 4;
        // Moved only past an entry that was sound, so it never counts part of one.
        journal.wholeBytes = at;
    }
    if (first) return std::nullopt;
    return journal;
}

// Filler is tested before original, so a record whose original bytes equal its filler counts as
// already overwritten. Mix means that each byte matches one of the two at its own place, as a torn
// write leaves it; a single byte that matches neither gives Other.
RecordHolds Compare(const JournalRecord& record, std::span<const std::uint8_t> now) {
    if (now.size() != record.size) return RecordHolds::Other;
    const auto filler = record.Filler();
    const auto original = record.Original();
    if (std::equal(now.begin(), now.end(), filler.begin())) return RecordHolds::Filler;
    if (std::equal(now.begin(), now.end(), original.begin())) return RecordHolds::Original;
    for (std::size_t i = 0; i < now.size(); ++i)
        if (now[i] != filler[i] && now[i] != original[i]) return RecordHolds::Other;
    return RecordHolds::Mix;
}

// Fills holds in step with journal.records, so holds[i] belongs to record i. After a failed read
// it has only the records before that one. Failure is told by error being set, so pass it in
// empty.
bool InspectRecords(files::RegularFile& model, const Journal& journal,
                    std::vector<RecordHolds>& holds, std::string& error) {
    holds.clear();
    holds.reserve(journal.records.size());
    std::array<std::uint8_t, kRecordSize> now{};
    for (const JournalRecord& record : journal.records) {
        const std::size_t got =
            model.ReadAt(record.offset, std::span(now).first(record.size), error);
        if (!error.empty()) return false;
        // A read that comes back short gives a span smaller than the record, which Compare reports
        // as Other.
        holds.push_back(Compare(record, std::span(now).first(got)));
    }
    return true;
}

Fit FitOf(files::RegularFile& model, const Journal& journal, std::vector<RecordHolds>& holds,
          std::string& error) {
    holds.clear();
    // A different size settles it without reading any record, and leaves holds empty.
    if (model.Size() != journal.modelSize) return Fit::Changed;
    if (!InspectRecords(model, journal, holds, error)) return Fit::ReadFailed;
    const bool complete = journal.state == JournalState::Complete;
    const bool fits = std::all_of(holds.begin(), holds.end(), [complete](RecordHolds h) {
        // A complete journal fits only if every record holds its filler. An unfinished one also
        // accepts original bytes and mixes, since its writes may have stopped anywhere. A journal
        // without records fits on size alone.
        return complete ? h == RecordHolds::Filler : h != RecordHolds::Other;
    });
    return fits ? Fit::Fits : Fit::Changed;
}

}  // namespace brennick

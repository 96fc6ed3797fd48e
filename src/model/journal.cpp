#include "model/journal.h"

#include <algorithm>

#include "base/bytereader.h"
#include "model/entries.h"
#include "model/hashing.h"

namespace brennick {

namespace {

enum Kind : std::uint8_t { kHeader = 'H', kRecord = 'R', kSeal = 'S' };

constexpr std::array<std::uint8_t, 8> kMagic = {'B', 'R', 'N', 'K', 'J', 'R', 'N', 'L'};
// 1 and 2 are the journals of 1.0.0 (model/legacyjournal.h).
constexpr std::uint16_t kVersion = 3;
constexpr std::size_t kHeaderFixed = kMagic.size() + 2 + 8 + 16 + 8 + 8 + 8 + 8;

bool ReadHeader(std::span<const std::uint8_t> payload, Journal& journal) {
    if (payload.size() < kHeaderFixed || !std::equal(kMagic.begin(), kMagic.end(), payload.begin()))
        return false;
    const std::uint8_t* p = payload.data() + kMagic.size();
    if (base::Le16(p) != kVersion) return false;
    journal.modelSize = base::Le64(p + 2);
    std::copy(p + 10, p + 26, journal.key.bytes.begin());
    journal.identity.device = base::Le64(p + 26);
    journal.identity.file = base::Le64(p + 34);
    journal.identity.fileHigh = base::Le64(p + 42);
    journal.convertedAt = base::LoadLe<std::int64_t>(p + 50);
    auto model = entries::GetPath(payload.subspan(kHeaderFixed));
    if (!model) return false;
    journal.model = std::move(*model);
    return true;
}

bool ReadRecord(std::span<const std::uint8_t> payload, Journal& journal) {
    if (payload.size() < 8 + 1 || payload.size() > 8 + kRecordSize) return false;
    JournalRecord record;
    record.offset = base::Le64(payload.data());
    record.size = static_cast<std::uint8_t>(payload.size() - 8);
    if (record.offset > journal.modelSize || record.size > journal.modelSize - record.offset)
        return false;
    // In file order, none overlapping: as Convert's plan makes them.
    if (!journal.records.empty()) {
        const JournalRecord& last = journal.records.back();
        if (record.offset < last.offset + last.size) return false;
    }
    std::copy(payload.begin() + 8, payload.end(), record.original.begin());
    journal.records.push_back(record);
    return true;
}

}  // namespace

std::uint64_t DigestOf(std::span<const JournalRecord> records) {
    Xxh3 hash(Xxh3::Width::Bits64);
    for (const JournalRecord& record : records) {
        std::array<std::uint8_t, 8 + 1 + kRecordSize> bytes{};
        base::StoreLe(bytes.data(), record.offset);
        bytes[8] = record.size;
        std::copy_n(record.original.begin(), record.size, bytes.begin() + 9);
        hash.Update(std::span(bytes).first(9 + std::size_t{record.size}));
    }
    return hash.Digest64();
}

std::vector<FillerSpan> FillerSpansOf(std::span<const JournalRecord> records) {
    std::vector<FillerSpan> spans;
    spans.reserve(records.size());
    for (const JournalRecord& record : records) spans.push_back({record.offset, record.size});
    return spans;
}

void AppendHeaderEntry(std::vector<std::uint8_t>& out, const Journal& header) {
    entries::Append(out, kHeader, [&](std::vector<std::uint8_t>& payload) {
        payload.insert(payload.end(), kMagic.begin(), kMagic.end());
        base::AppendLe(payload, kVersion);
        base::AppendLe(payload, header.modelSize);
        payload.insert(payload.end(), header.key.bytes.begin(), header.key.bytes.end());
        base::AppendLe(payload, header.identity.device);
        base::AppendLe(payload, header.identity.file);
        base::AppendLe(payload, header.identity.fileHigh);
        base::AppendLe(payload, header.convertedAt);
        entries::PutPath(payload, header.model);
    });
}

void AppendRecordEntry(std::vector<std::uint8_t>& out, const JournalRecord& record) {
    // The one entry written by the thousand: made on the stack, appended at once.
    std::array<std::uint8_t, 5 + 8 + kRecordSize + 4> entry{};
    const std::size_t payload = 8 + std::size_t{record.size};
    entry[0] = kRecord;
    base::StoreLe(entry.data() + 1, static_cast<std::uint32_t>(payload));
    base::StoreLe(entry.data() + 5, record.offset);
    std::copy_n(record.original.begin(), record.size, entry.begin() + 13);
    base::StoreLe(entry.data() + 5 + payload, entries::Crc32(std::span(entry).first(5 + payload)));
    out.insert(out.end(), entry.begin(), entry.begin() + static_cast<std::ptrdiff_t>(payload + 9));
}

void AppendSealEntry(std::vector<std::uint8_t>& out, std::uint64_t records, std::uint64_t digest) {
    entries::Append(out, kSeal, [&](std::vector<std::uint8_t>& payload) {
        base::AppendLe(payload, records);
        base::AppendLe(payload, digest);
    });
}

std::vector<std::uint8_t> EncodeJournal(const Journal& journal) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(256 + journal.records.size() * (entries::kOverhead + 8 + kRecordSize));
    AppendHeaderEntry(bytes, journal);
    for (const JournalRecord& record : journal.records) AppendRecordEntry(bytes, record);
    AppendSealEntry(bytes, journal.records.size(), DigestOf(journal.records));
    return bytes;
}

ParsedJournal ParseJournal(std::span<const std::uint8_t> bytes) {
    ParsedJournal parsed;
    const auto header = entries::Next(bytes);
    Journal journal;
    if (!header || header->kind != kHeader || !ReadHeader(header->payload, journal)) return parsed;
    // Records make up nearly all of a journal.
    journal.records.reserve(bytes.size() / (entries::kOverhead + 8 + kRecordSize));
    std::size_t at = header->size;
    while (true) {
        const auto entry = entries::Next(bytes.subspan(at));
        if (!entry) break;
        at += entry->size;
        if (entry->kind == kRecord) {
            if (!ReadRecord(entry->payload, journal)) break;
            continue;
        }
        parsed.sealed = entry->kind == kSeal && entry->payload.size() == 16 &&
                        at == bytes.size() &&
                        base::Le64(entry->payload.data()) == journal.records.size() &&
                        base::Le64(entry->payload.data() + 8) == DigestOf(journal.records);
        break;
    }
    parsed.journal = std::move(journal);
    return parsed;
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

bool InspectRecords(files::RegularFile& model, std::span<const JournalRecord> records,
                    std::vector<RecordHolds>& holds, std::string& error) {
    holds.clear();
    holds.reserve(records.size());
    std::array<std::uint8_t, kRecordSize> now{};
    for (const JournalRecord& record : records) {
        const std::size_t got =
            model.ReadAt(record.offset, std::span(now).first(record.size), error);
        if (!error.empty()) return false;
        holds.push_back(Compare(record, std::span(now).first(got)));
    }
    return true;
}

}  // namespace brennick

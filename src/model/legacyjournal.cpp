#include "model/legacyjournal.h"

#include <algorithm>
#include <unordered_map>

#include "base/bytereader.h"
#include "model/entries.h"

namespace brennick {

namespace {

enum Kind : std::uint8_t { kHeader = 'H', kRecord = 'R', kComplete = 'C', kUndoing = 'U' };

constexpr std::array<std::uint8_t, 8> kMagic = {'B', 'R', 'N', 'K', 'J', 'R', 'N', 'L'};
constexpr std::uint16_t kVersion = 1;
// The same, with the high half of a 128-bit file ID after the file ID.
constexpr std::uint16_t kVersionWideId = 2;
constexpr std::size_t kHeaderFixed = kMagic.size() + 2 + 8 + 8 + 8;

bool ReadHeader(std::span<const std::uint8_t> payload, LegacyJournal& journal) {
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
    auto model = entries::GetPath(payload.subspan(fixed));
    if (!model || model->empty()) return false;
    journal.model = std::move(*model);
    return true;
}

// The records read so far, by offset: what tells a record listed again.
using SeenRecords = std::unordered_map<std::uint64_t, std::size_t>;

bool SameRecord(const JournalRecord& a, const JournalRecord& b) {
    return a.offset == b.offset && a.size == b.size &&
           std::equal(a.original.begin(), a.original.begin() + a.size, b.original.begin());
}

bool ReadRecord(std::span<const std::uint8_t> payload, LegacyJournal& journal, SeenRecords& seen) {
    if (payload.size() < 8 + 1 || payload.size() > 8 + kRecordSize) return false;
    JournalRecord record;
    record.offset = base::Le64(payload.data());
    record.size = static_cast<std::uint8_t>(payload.size() - 8);
    if (record.offset > journal.modelSize || record.size > journal.modelSize - record.offset)
        return false;
    std::copy(payload.begin() + 8, payload.end(), record.original.begin());
    const auto [at, first] = seen.emplace(record.offset, journal.records.size());
    if (!first && SameRecord(journal.records[at->second], record)) return true;
    journal.records.push_back(record);
    return true;
}

}  // namespace

std::optional<LegacyJournal> ParseLegacyJournal(std::span<const std::uint8_t> bytes) {
    LegacyJournal journal;
    SeenRecords seen;
    std::size_t at = 0;
    bool first = true;
    while (const auto entry = entries::Next(bytes.subspan(at))) {
        if (first != (entry->kind == kHeader)) break;
        bool sound = true;
        switch (entry->kind) {
            case kHeader:
                sound = ReadHeader(entry->payload, journal);
                break;
            case kRecord:
                sound = ReadRecord(entry->payload, journal, seen);
                if (sound) journal.state = LegacyState::Converting;
                break;
            case kComplete:
                sound = entry->payload.size() == 16;
                if (sound) journal.state = LegacyState::Complete;
                break;
            case kUndoing:
                sound = entry->payload.empty();
                if (sound) journal.state = LegacyState::Undoing;
                break;
            default:
                sound = false;
        }
        if (!sound) break;
        first = false;
        at += entry->size;
    }
    if (first) return std::nullopt;
    return journal;
}

void AppendLegacyHeader(std::vector<std::uint8_t>& out, const std::filesystem::path& model,
                        const files::FileIdentity& identity, std::uint64_t modelSize) {
    entries::Append(out, kHeader, [&](std::vector<std::uint8_t>& payload) {
        payload.insert(payload.end(), kMagic.begin(), kMagic.end());
        const bool wide = identity.fileHigh != 0;
        base::AppendLe(payload, wide ? kVersionWideId : kVersion);
        base::AppendLe(payload, modelSize);
        base::AppendLe(payload, identity.device);
        base::AppendLe(payload, identity.file);
        if (wide) base::AppendLe(payload, identity.fileHigh);
        entries::PutPath(payload, model);
    });
}

void AppendLegacyRecord(std::vector<std::uint8_t>& out, const JournalRecord& record) {
    AppendRecordEntry(out, record);  // the same entry in both formats
}

void AppendLegacyComplete(std::vector<std::uint8_t>& out, const files::FileStamp& model) {
    entries::Append(out, kComplete, [&](std::vector<std::uint8_t>& payload) {
        base::AppendLe(payload, model.size);
        base::AppendLe(payload, model.changed);
    });
}

bool LegacyRecordsInFileOrder(const LegacyJournal& journal, std::vector<JournalRecord>& records) {
    records = journal.records;
    std::sort(records.begin(), records.end(),
              [](const JournalRecord& a, const JournalRecord& b) { return a.offset < b.offset; });
    for (std::size_t i = 1; i < records.size(); ++i)
        if (records[i].offset < records[i - 1].offset + records[i - 1].size) return false;
    return true;
}

std::string LegacyOverlapError(const std::string& fileName) {
    return "the journal of " + fileName +
           " from Brennick 1.0.0 lists records that overlap; nothing was changed";
}

bool LegacyFits(const LegacyJournal& journal, std::span<const RecordHolds> holds,
                std::uint64_t modelSize) {
    if (modelSize != journal.modelSize || holds.size() != journal.records.size()) return false;
    const bool complete = journal.state == LegacyState::Complete;
    return std::all_of(holds.begin(), holds.end(), [complete](RecordHolds h) {
        return complete ? h == RecordHolds::Filler : h != RecordHolds::Other;
    });
}

}  // namespace brennick

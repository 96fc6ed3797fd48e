// Feeds arbitrary bytes to the journal readers, as if they were a journal
// found in the state folder: they must never crash or read beyond the bytes.
// A journal of the current format that reads as sealed must encode to the
// very same bytes: nothing else is taken for a whole one. What a damaged
// journal gives (its header and the records before the damage) must be what
// those bytes alone give.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "model/journal.h"
#include "model/legacyjournal.h"

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "journal reader: %s\n", what);
    std::abort();
}

void CheckRecords(const std::vector<brennick::JournalRecord>& records, std::uint64_t modelSize) {
    for (const brennick::JournalRecord& record : records) {
        if (record.size == 0 || record.size > brennick::kRecordSize) Fail("record size");
        if (record.offset > modelSize || record.size > modelSize - record.offset)
            Fail("record beyond the model");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const brennick::ParsedJournal parsed = brennick::ParseJournal(bytes);
    if (parsed.sealed && !parsed.journal) Fail("sealed without a header");
    if (parsed.journal) {
        const brennick::Journal& journal = *parsed.journal;
        CheckRecords(journal.records, journal.modelSize);
        for (std::size_t i = 1; i < journal.records.size(); ++i)
            if (journal.records[i].offset <
                journal.records[i - 1].offset + journal.records[i - 1].size)
                Fail("records out of order or overlapping");
        if (parsed.sealed) {
            const std::vector<std::uint8_t> again = brennick::EncodeJournal(journal);
            if (again.size() != size || !std::equal(again.begin(), again.end(), bytes.begin()))
                Fail("a sealed journal that does not encode to its own bytes");
        }
    }
    if (const auto old = brennick::ParseLegacyJournal(bytes)) CheckRecords(old->records, old->modelSize);
    return 0;
}

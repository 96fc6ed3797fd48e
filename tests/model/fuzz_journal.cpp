// Feeds arbitrary bytes to the journal reader, as if they were a journal
// found in the state folder: it must never crash or read beyond the bytes,
// take only whole entries, and take the same again from those alone.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "model/journal.h"

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "journal reader: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto journal = brennick::ParseJournal(bytes);
    if (!journal) return 0;
    if (journal->wholeBytes > size) Fail("whole entries beyond the bytes");
    for (const brennick::JournalRecord& record : journal->records) {
        if (record.size == 0 || record.size > brennick::kRecordSize) Fail("record size");
        if (record.offset > journal->modelSize || record.size > journal->modelSize - record.offset)
            Fail("record beyond the model");
    }
    const auto again = brennick::ParseJournal(bytes.first(journal->wholeBytes));
    if (!again || again->records.size() != journal->records.size() ||
        again->state != journal->state || again->wholeBytes != journal->wholeBytes)
        Fail("the whole entries alone read differently");
    return 0;
}

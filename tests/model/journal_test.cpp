// The journal's format: entries read back as written, a tail torn or spoilt
// anywhere read up to its last whole entry, and what a record holds now.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/pathtext.h"
#include "model/journal.h"
#include "support/bytes.h"

namespace brennick {
namespace {

using test::Bytes;

const files::FileIdentity kIdentity{0x0801, 0x123456789ABCDEF0};

// Makes a record's bytes from a seed, so that records with different seeds differ and a mix-up
// between them shows. The size must be at least 2, because the first two bytes are set outright.
// Original(1) begins 0x63, 0x00, then 1 + 7 * 2 = 15, then 22; the cast keeps the low eight bits
// once the sum passes 255.
Bytes Original(std::uint8_t seed, std::size_t size = kRecordSize) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + 7 * i);
    bytes[0] = 0x63;
    bytes[1] = 0x00;
    return bytes;
}

// A journal of three records, then complete, then undoing, with the length
// after each entry.
struct Sample {
    Bytes bytes;
    // ends[i] is both where entry i stops and where entry i + 1 begins. The tests below use it to
    // work out which entries a cut or a changed byte leaves standing.
    std::vector<std::size_t> ends;  // header, record 1, 2, 3, complete, undoing
};

Sample MakeSample() {
    Sample sample;
    const std::filesystem::path model = base::PathFromUtf8("/models/Flügel.mdl");
    AppendHeaderEntry(sample.bytes, model, kIdentity, 8192);
    sample.ends.push_back(sample.bytes.size());
    AppendRecordEntry(sample.bytes, 100, Original(1));
    sample.ends.push_back(sample.bytes.size());
    // Ten bytes before the boundary at 4096, so this record crosses it.
    AppendRecordEntry(sample.bytes, 4086, Original(2));
    sample.ends.push_back(sample.bytes.size());
    // 8174 + 18 is exactly the model size of 8192 given in the header: the furthest a record may
    // reach.
    AppendRecordEntry(sample.bytes, 8174, Original(3, 18));  // the file ends 18 bytes on
    sample.ends.push_back(sample.bytes.size());
    AppendCompleteEntry(sample.bytes, files::FileStamp{8192, 1234567890123});
    sample.ends.push_back(sample.bytes.size());
    AppendUndoingEntry(sample.bytes);
    sample.ends.push_back(sample.bytes.size());
    return sample;
}

TEST(JournalFormat, ReadsBackWhatWasWritten) {
    const Sample sample = MakeSample();
    const auto journal = ParseJournal(sample.bytes);
    ASSERT_TRUE(journal.has_value());
    EXPECT_EQ(journal->model, base::PathFromUtf8("/models/Flügel.mdl"));
    EXPECT_EQ(journal->identity, kIdentity);
    EXPECT_EQ(journal->modelSize, 8192u);
    ASSERT_EQ(journal->records.size(), 3u);
    EXPECT_EQ(journal->records[1].offset, 4086u);
    EXPECT_EQ(Bytes(journal->records[1].Original().begin(), journal->records[1].Original().end()),
              Original(2));
    EXPECT_EQ(journal->records[2].size, 18);
    // The undoing entry after the complete one changes the state but must leave the stamp
    // readable.
    EXPECT_EQ(journal->completed, (files::FileStamp{8192, 1234567890123}));
    EXPECT_EQ(journal->state, JournalState::Undoing);
    EXPECT_EQ(journal->wholeBytes, sample.bytes.size());
}

TEST(JournalFormat, KeepsA128BitFileId) {
    // A file system with 128-bit file IDs: the header carries the high half
    // too; one with 64-bit IDs keeps the header it always had.
    for (const std::uint64_t high : {std::uint64_t{0}, std::uint64_t{0x0123456789abcdef}}) {
        files::FileIdentity identity = kIdentity;
        identity.fileHigh = high;
        Bytes bytes;
        AppendHeaderEntry(bytes, base::PathFromUtf8("/m.mdl"), identity, 40);
        AppendRecordEntry(bytes, 0, Original(1));
        const auto journal = ParseJournal(bytes);
        ASSERT_TRUE(journal.has_value());
        EXPECT_EQ(journal->identity, identity);
        EXPECT_EQ(journal->records.size(), 1u);
        // An entry opens with one byte and a 32-bit size, five bytes in all; eight bytes of magic
        // follow, which puts the version at index 13. Only a high half that is not zero may raise
        // it to 2.
        EXPECT_EQ(bytes[5 + 8], high == 0 ? 1 : 2);  // the version, after the magic
    }
}

TEST(JournalFormat, ATornTailIsReadUpToTheLastWholeEntry) {
    const Sample sample = MakeSample();
    const std::size_t header = sample.ends[0];
    // Starts at no bytes and includes the full length, so cuts inside an entry, right at its end
    // and no cut at all are covered.
    for (std::size_t length = 0; length <= sample.bytes.size(); ++length) {
        SCOPED_TRACE(length);
        const auto journal = ParseJournal(std::span(sample.bytes).first(length));
        if (length < header) {
            EXPECT_FALSE(journal.has_value()) << "no whole header, no journal";
            continue;
        }
        ASSERT_TRUE(journal.has_value());
        // Counts the entries after the header that fit wholly in the cut. With length one short of
        // ends[2], ends[1] fits and ends[2] does not, so whole is 1: one record is read and
        // wholeBytes is ends[1].
        std::size_t whole = 0;
        while (whole + 1 < sample.ends.size() && sample.ends[whole + 1] <= length) ++whole;
        EXPECT_EQ(journal->wholeBytes, sample.ends[whole]);
        // Entries 4 and 5 are the complete and undoing marks, which add no record, hence the cap
        // at 3.
        EXPECT_EQ(journal->records.size(), std::min<std::size_t>(whole, 3));
        const JournalState expected = whole == 5   ? JournalState::Undoing
                                      : whole == 4 ? JournalState::Complete
                                                   : JournalState::Converting;
        EXPECT_EQ(journal->state, expected);
    }
}

TEST(JournalFormat, ASpoiltByteEndsTheJournalAtItsEntry) {
    // Any byte changed (a torn sector, a bit gone bad) makes its entry's
    // checksum fail: the entries before it stand, that one and all after go.
    const Sample sample = MakeSample();
    for (std::size_t at = 0; at < sample.bytes.size(); ++at) {
        SCOPED_TRACE(at);
        Bytes spoilt = sample.bytes;
        // Flipping a bit guarantees a different value whatever the byte was, which writing a fixed
        // value would not.
        spoilt[at] ^= 0x10;
        const auto journal = ParseJournal(spoilt);
        if (at < sample.ends[0]) {
            EXPECT_FALSE(journal.has_value());
            continue;
        }
        ASSERT_TRUE(journal.has_value());
        // Finds the entry that holds the byte. The comparison is <= because a byte at ends[1] is
        // already the first of entry 2. The header was dealt with above, so entry is at least 1
        // and entry - 1 is a valid index; at lies below the last end, so the loop stops in time.
        std::size_t entry = 0;
        while (sample.ends[entry] <= at) ++entry;
        EXPECT_EQ(journal->wholeBytes, sample.ends[entry - 1]);
    }
}

// The append functions write whatever they are given, with a checksum that fits. Apart from the
// entry whose size is overwritten afterwards, it is therefore the reader's checks of the content
// that must refuse these entries, not the checksum.
TEST(JournalFormat, EntriesThatCannotBeRightAreNotRead) {
    struct Case {
        const char* name;
        Bytes bytes;
        // SIZE_MAX means that no journal at all may come back, as opposed to 0, a journal with a
        // good header and no records.
        std::size_t records;  // read before the entry at fault
    };
    std::vector<Case> cases;
    {
        Bytes bytes;
        AppendRecordEntry(bytes, 0, Original(1));
        cases.push_back({"no header first", bytes, SIZE_MAX});
    }
    {
        Bytes bytes;
        AppendHeaderEntry(bytes, "/m.mdl", kIdentity, 200);
        AppendRecordEntry(bytes, 0, Original(1));
        AppendRecordEntry(bytes, 190, Original(2));  // reaches past the model's end
        cases.push_back({"record beyond the model", bytes, 1});
    }
    {
        Bytes bytes;
        AppendHeaderEntry(bytes, "/m.mdl", kIdentity, 200);
        AppendRecordEntry(bytes, 0, {});
        cases.push_back({"record of no bytes", bytes, 0});
    }
    {
        Bytes bytes;
        AppendHeaderEntry(bytes, "/m.mdl", kIdentity, 200);
        AppendHeaderEntry(bytes, "/m.mdl", kIdentity, 200);
        // The first header still stands, so a journal is returned, but reading ends at the second.
        cases.push_back({"a second header", bytes, 0});
    }
    {
        Bytes bytes;
        AppendHeaderEntry(bytes, "/m.mdl", kIdentity, 200);
        const std::size_t at = bytes.size();
        AppendRecordEntry(bytes, 0, Original(1));
        // The value is close to the top of 32 bits: adding as little as 16 to it in 32-bit
        // arithmetic would wrap to 0 and make the entry seem to fit.
        test::Put32(bytes, at + 1, 0xFFFFFFF0);  // a size beyond the journal
        cases.push_back({"entry size beyond the end", bytes, 0});
    }
    {
        Bytes bytes;
        AppendHeaderEntry(bytes, "", kIdentity, 200);
        cases.push_back({"header without a path", bytes, SIZE_MAX});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto journal = ParseJournal(c.bytes);
        if (c.records == SIZE_MAX) {
            EXPECT_FALSE(journal.has_value());
            continue;
        }
        ASSERT_TRUE(journal.has_value());
        EXPECT_EQ(journal->records.size(), c.records);
    }
}

TEST(JournalFormat, WhatARecordHoldsNow) {
    JournalRecord record;
    record.offset = 0;
    record.size = 6;
    // Bytes 1 and 2 are the same in the original and in the filler 02 00 02 00 02 00, so they
    // cannot tell the two apart; the other four decide. In the "another byte" case the last byte
    // is 0x01, neither the filler's 0x00 nor the original's 0xDC, so the record holds something
    // else. The "cut short" case has only filler bytes, but three where the record has six, and
    // that too counts as other.
    const Bytes original = {0x63, 0x00, 0x02, 0x77, 0x8E, 0xDC};
    std::copy(original.begin(), original.end(), record.original.begin());
    struct Case {
        const char* name;
        Bytes now;
        RecordHolds holds;
    };
    const Case cases[] = {
        {"filler", {0x02, 0x00, 0x02, 0x00, 0x02, 0x00}, RecordHolds::Filler},
        {"original", original, RecordHolds::Original},
        {"torn: filler first", {0x02, 0x00, 0x02, 0x77, 0x8E, 0xDC}, RecordHolds::Mix},
        {"torn: original first", {0x63, 0x00, 0x02, 0x77, 0x02, 0x00}, RecordHolds::Mix},
        {"another byte", {0x02, 0x00, 0x02, 0x00, 0x02, 0x01}, RecordHolds::Other},
        {"cut short", {0x02, 0x00, 0x02}, RecordHolds::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Compare(record, c.now), c.holds);
    }
}

}  // namespace
}  // namespace brennick

// The journal's format: a sealed journal reads back as written; a journal cut
// short anywhere, or with any bit flipped, is never taken for a sealed one and
// gives only the records before the damage; the journals of 1.0.0 still read;
// keys, digests and names stay what journals on disk were named by.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/pathtext.h"
#include "files/regularfile.h"
#include "model/entries.h"
#include "model/hashing.h"
#include "model/journal.h"
#include "model/journalstore.h"
#include "model/legacyjournal.h"
#include "model/modelkey.h"
#include "support/bytes.h"
#include "support/model_bytes.h"
#include "support/test_files.h"

namespace brennick {
namespace {

using test::Bytes;

// The third value, fileHigh, is zero here. The 1.0.0 tests start from this identity and set
// fileHigh themselves where they need the wider form.
const files::FileIdentity kIdentity{0x0801, 0x123456789ABCDEF0, 0};

// Fills the record with a pattern that depends on seed, so records with different seeds differ:
// with seed 1, byte 2 is 1 + 14 = 15 and byte 3 is 22. A size below kRecordSize makes a record cut
// short by the model's end.
JournalRecord Record(std::uint64_t offset, std::uint8_t seed, std::size_t size = kRecordSize) {
    JournalRecord record;
    record.offset = offset;
    record.size = static_cast<std::uint8_t>(size);
    for (std::size_t i = 0; i < size; ++i)
        record.original[i] = static_cast<std::uint8_t>(seed + 7 * i);
    // Written after the pattern and over its first two bytes, so every record from here starts
    // with 63 00 and the seed shows only from byte 2 on.
    record.original[0] = 0x63;
    record.original[1] = 0x00;
    return record;
}

// The one journal that most format tests encode, cut or spoil. Its records must stay in rising
// order, apart from each other and within modelSize, or the journal would not parse as sealed.
// Their offsets, sizes and bytes also feed the digest pinned in KeysAndDigestsStayWhatTheyWere, so
// a change here changes that value.
Journal SampleJournal() {
    Journal journal;
    journal.modelSize = 8192;
    // Gives each key byte its own value, A0, A1 and so on, so bytes swapped, shifted or dropped on
    // the way through the format make the keys unequal.
    for (std::size_t i = 0; i < journal.key.bytes.size(); ++i)
        journal.key.bytes[i] = static_cast<std::uint8_t>(0xA0 + i);
    // All three values are non-zero, so a format that lost fileHigh would read back an unequal
    // identity.
    journal.identity = {0x0801, 0x123456789ABCDEF0, 0x0123456789ABCDEF};
    journal.convertedAt = 1798761600;  // 2027-01-01
    // The ü takes two bytes in UTF-8, so the path survives only if it is written and read in the
    // same encoding and its length is counted in bytes.
    journal.model = base::PathFromUtf8("/models/Flügel.mdl");
    // The last record ends at 8174 + 18 = 8192, exactly modelSize, which is the furthest a record
    // may reach.
    journal.records = {Record(100, 1), Record(4086, 2), Record(8174, 3, 18)};  // the last cut by the end
    return journal;
}

// The sample encoded, with the length after each entry: header, records, seal.
struct Encoded {
    Bytes bytes;
    std::vector<std::size_t> ends;
};

// Builds the journal entry by entry rather than through EncodeJournal, because only then is the
// length known after each one. ends gets five values: ends[0] closes the header, ends[1] to
// ends[3] the records, and ends[4] is the whole length. Each is exclusive, so it is also the
// offset where the next entry starts.
Encoded EncodeSample() {
    const Journal journal = SampleJournal();
    Encoded encoded;
    AppendHeaderEntry(encoded.bytes, journal);
    encoded.ends.push_back(encoded.bytes.size());
    for (const JournalRecord& record : journal.records) {
        AppendRecordEntry(encoded.bytes, record);
        encoded.ends.push_back(encoded.bytes.size());
    }
    // The seal comes last since it carries the number of records and the digest over all of them.
    AppendSealEntry(encoded.bytes, journal.records.size(), DigestOf(journal.records));
    encoded.ends.push_back(encoded.bytes.size());
    return encoded;
}

// The entry that byte at lies in: 0 the header, 1 to 3 the records, 4 the seal.
std::size_t EntryAt(const Encoded& encoded, std::size_t at) {
    // Needs at to be below encoded.bytes.size(); the last end is then greater than at and stops
    // the search before it leaves ends. An offset equal to ends[0] is the first byte of the first
    // record and gives 1.
    std::size_t entry = 0;
    while (encoded.ends[entry] <= at) ++entry;
    return entry;
}

// Checks that got is exactly the first count records of expected, which may itself hold more. That
// is how the tests say that only the records before the damage were read.
void ExpectRecordsAre(const std::vector<JournalRecord>& got,
                      const std::vector<JournalRecord>& expected, std::size_t count) {
    // Stops this helper on a wrong size, so the loop never indexes past got. It ends only the
    // helper; the calling test goes on to its next check.
    ASSERT_EQ(got.size(), count);
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(got[i], expected[i]) << "record " << i;
}

TEST(JournalFormat, ASealedJournalReadsBackAsWritten) {
    const Journal journal = SampleJournal();
    const Bytes bytes = EncodeJournal(journal);
    // Ties the two ways of encoding together: the cut and bit-flip tests use EncodeSample and its
    // ends, and speak for EncodeJournal only while both give the same bytes.
    EXPECT_EQ(bytes, EncodeSample().bytes) << "EncodeJournal is its entries in order";
    const ParsedJournal parsed = ParseJournal(bytes);
    // An assertion that ends the test, because the lines below dereference the optional.
    ASSERT_TRUE(parsed.journal.has_value());
    EXPECT_TRUE(parsed.sealed);
    EXPECT_EQ(parsed.journal->modelSize, journal.modelSize);
    EXPECT_EQ(parsed.journal->key, journal.key);
    EXPECT_EQ(parsed.journal->identity, journal.identity);
    EXPECT_EQ(parsed.journal->convertedAt, journal.convertedAt);
    EXPECT_EQ(parsed.journal->model, journal.model);
    ExpectRecordsAre(parsed.journal->records, journal.records, 3);
    // The short record must come back with its own size, not widened to a full record.
    EXPECT_EQ(parsed.journal->records[2].size, 18);
}

// What makes a journal whole is its seal, not its records: a header followed by a seal that counts
// zero is complete, while a header alone is a journal cut short.
TEST(JournalFormat, AJournalOfNoRecordsIsSealedToo) {
    Journal journal = SampleJournal();
    journal.records.clear();
    const ParsedJournal parsed = ParseJournal(EncodeJournal(journal));
    ASSERT_TRUE(parsed.journal.has_value());
    EXPECT_TRUE(parsed.sealed);
    EXPECT_TRUE(parsed.journal->records.empty());
}

TEST(JournalFormat, CutShortAnywhereItIsNotSealedAndKeepsTheRecordsBeforeTheCut) {
    const Encoded sample = EncodeSample();
    const auto records = SampleJournal().records;
    // Tries every proper prefix, from nothing up to one byte less than the whole. The full length
    // is left out because that one is sealed.
    for (std::size_t length = 0; length < sample.bytes.size(); ++length) {
        SCOPED_TRACE(length);
        const ParsedJournal parsed = ParseJournal(std::span(sample.bytes).first(length));
        EXPECT_FALSE(parsed.sealed);
        if (length < sample.ends[0]) {
            EXPECT_FALSE(parsed.journal.has_value()) << "no whole header, no journal";
            continue;
        }
        ASSERT_TRUE(parsed.journal.has_value());
        // Record k, counted from 0, ends at ends[k + 1], as ends[0] belongs to the header. A cut
        // exactly at ends[2] keeps two records, one byte less keeps one, and a cut inside the seal
        // keeps all three.
        std::size_t whole = 0;  // whole records before the cut
        while (whole < records.size() && sample.ends[whole + 1] <= length) ++whole;
        ExpectRecordsAre(parsed.journal->records, records, whole);
    }
}

TEST(JournalFormat, AFlippedBitAnywhereIsNeverTakenForASealedJournal) {
    // A torn sector, a bit gone bad, another program's write: the entry it
    // lies in fails its checksum, and only the records before it are read.
    const Encoded sample = EncodeSample();
    const auto records = SampleJournal().records;
    for (std::size_t at = 0; at < sample.bytes.size(); ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            SCOPED_TRACE("byte " + std::to_string(at) + " bit " + std::to_string(bit));
            // A fresh copy each time, so the spoilt journal differs from the sample in exactly one
            // bit.
            Bytes spoilt = sample.bytes;
            spoilt[at] ^= static_cast<std::uint8_t>(1u << bit);
            const ParsedJournal parsed = ParseJournal(spoilt);
            EXPECT_FALSE(parsed.sealed);
            const std::size_t entry = EntryAt(sample, at);
            // With the header spoilt there is no model, size or key to attach records to, so the
            // parser gives no journal at all, even though the entries after it are intact.
            if (entry == 0) {
                EXPECT_FALSE(parsed.journal.has_value());
                continue;
            }
            ASSERT_TRUE(parsed.journal.has_value());
            EXPECT_EQ(parsed.journal->model, SampleJournal().model);
            // Entry e is record number e, so e - 1 records lie before it: a flip in the second
            // record leaves one. A flip in the seal, entry 4, leaves all three, unsealed.
            ExpectRecordsAre(parsed.journal->records, records, std::min(entry - 1, records.size()));
        }
    }
}

TEST(JournalFormat, SoundEntriesThatDoNotMakeAWholeJournalAreNotSealed) {
    // Each entry with a good checksum, the whole still wrong: only a journal
    // exactly as EncodeJournal makes it is sealed.
    const Journal journal = SampleJournal();
    const auto& r = journal.records;
    // Starts every case with a sound header and lets add append the rest, so what a case shows
    // comes from the entries it adds and not from a bad start.
    const auto withEntries = [&](auto add) {
        Bytes bytes;
        AppendHeaderEntry(bytes, journal);
        add(bytes);
        return bytes;
    };
    // The same, with the three sample records already in place; the cases built on it differ only
    // in what follows the last record.
    const auto recordsThen = [&](auto add) {
        return withEntries([&](Bytes& bytes) {
            for (const JournalRecord& record : r) AppendRecordEntry(bytes, record);
            add(bytes);
        });
    };
    // The right seal for the three sample records. Cases that use it are wrong through what stands
    // around it.
    const auto seal = [&](Bytes& bytes) { AppendSealEntry(bytes, r.size(), DigestOf(r)); };
    struct Case {
        const char* name;
        Bytes bytes;
        // Counts the records accepted before the first entry that breaks a rule. Reading stops at
        // that entry, and what was read before it is kept.
        std::size_t records;  // read; SIZE_MAX: no journal at all
    };
    // The model ends at 8192, only 12 bytes after this offset, and the record is longer than that.
    JournalRecord beyond = Record(8180, 4);  // reaches past the model's end
    JournalRecord empty = Record(50, 5);
    empty.size = 0;
    const Case cases[] = {
        {"no seal", recordsThen([](Bytes&) {}), 3},
        {"a seal counting one record less",
         recordsThen([&](Bytes& b) { AppendSealEntry(b, r.size() - 1, DigestOf(r)); }), 3},
        {"a seal of other records",
         recordsThen([&](Bytes& b) { AppendSealEntry(b, r.size(), DigestOf(std::span(r).first(2))); }),
         3},
        {"a byte after the seal", recordsThen([&](Bytes& b) { seal(b), b.push_back(0); }), 3},
        {"two seals", recordsThen([&](Bytes& b) { seal(b), seal(b); }), 3},
        {"a record after the seal",
         withEntries([&](Bytes& b) {
             // The seal matches the one record before it in count and digest, so this would be a
             // whole journal if it ended there. The record that follows takes the sealed state
             // away and is not itself read.
             AppendRecordEntry(b, r[0]);
             AppendSealEntry(b, 1, DigestOf(std::span(r).first(1)));
             AppendRecordEntry(b, r[1]);
         }),
         1},
        {"records out of order",
         withEntries([&](Bytes& b) {
             // The digest below is taken in the order written, so count and digest both agree and
             // only the order is wrong. The record at 4086 is accepted, and the one at 100 is
             // refused because it goes back.
             AppendRecordEntry(b, r[1]);
             AppendRecordEntry(b, r[0]);
             AppendSealEntry(b, 2, DigestOf(std::vector{r[1], r[0]}));
         }),
         1},
        {"records overlapping",
         withEntries([&](Bytes& b) {
             // The second record starts at 110, inside the first, which begins at 100. Offsets
             // that merely rise are not enough; each record must start at or after the end of the
             // one before.
             AppendRecordEntry(b, r[0]);
             AppendRecordEntry(b, Record(r[0].offset + 10, 9));
         }),
         1},
        {"a record beyond the model",
         withEntries([&](Bytes& b) {
             AppendRecordEntry(b, r[0]);
             AppendRecordEntry(b, beyond);
             AppendSealEntry(b, 2, DigestOf(std::vector{r[0], beyond}));
         }),
         1},
        {"a record of no bytes",
         withEntries([&](Bytes& b) {
             // Refused although the seal counts and digests it correctly, so no records are left.
             AppendRecordEntry(b, empty);
             AppendSealEntry(b, 1, DigestOf(std::vector{empty}));
         }),
         0},
        {"a second header", withEntries([&](Bytes& b) { AppendHeaderEntry(b, journal), seal(b); }),
         0},
        {"no header first",
         [&] {
             Bytes bytes;
             AppendRecordEntry(bytes, r[0]);
             AppendSealEntry(bytes, 1, DigestOf(std::span(r).first(1)));
             return bytes;
         }(),
         SIZE_MAX},
        {"a journal of 1.0.0",
         [&] {
             // ParseJournal does not take the older format, even with a good header and record;
             // those bytes are for ParseLegacyJournal.
             Bytes bytes;
             AppendLegacyHeader(bytes, journal.model, kIdentity, journal.modelSize);
             AppendLegacyRecord(bytes, r[0]);
             return bytes;
         }(),
         SIZE_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedJournal parsed = ParseJournal(c.bytes);
        EXPECT_FALSE(parsed.sealed);
        if (c.records == SIZE_MAX) {
            EXPECT_FALSE(parsed.journal.has_value());
            continue;
        }
        ASSERT_TRUE(parsed.journal.has_value());
        EXPECT_EQ(parsed.journal->records.size(), c.records);
    }
}

TEST(JournalFormat, WhatARecordHoldsNow) {
    JournalRecord record;
    record.offset = 0;
    record.size = 6;
    // Bytes 1 and 2, 00 and 02, are the same in the original and in the filler, so they cannot
    // tell the two apart. Only the other four decide whether a record is filler, original or a
    // mix. In the case of another byte, the last one is 01, neither filler's 00 nor the original's
    // DC, which makes the whole record Other.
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
        // The length counts before the bytes do: three bytes that all match filler are still Other
        // for a record of six.
        EXPECT_EQ(Compare(record, c.now), c.holds);
    }
}

// The journals of 1.0.0: header (version 1, or 2 with a 128-bit file ID),
// records, a complete mark, an undoing mark; read up to the last whole entry.
TEST(LegacyJournalFormat, ReadsUpToTheLastWholeEntry) {
    const std::filesystem::path model = base::PathFromUtf8("/models/Flügel.mdl");
    const auto records = SampleJournal().records;
    // Zero gives a version 1 header and anything else version 2, so the whole check runs once for
    // each layout.
    for (const std::uint64_t high : {std::uint64_t{0}, std::uint64_t{0x0123456789abcdef}}) {
        SCOPED_TRACE(high);
        files::FileIdentity identity = kIdentity;
        identity.fileHigh = high;
        Bytes bytes;
        std::vector<std::size_t> ends;
        AppendLegacyHeader(bytes, model, identity, 8192);
        ends.push_back(bytes.size());
        for (const JournalRecord& record : records) {
            AppendLegacyRecord(bytes, record);
            ends.push_back(bytes.size());
        }
        AppendLegacyComplete(bytes, files::FileStamp{8192, 1234567890123});
        ends.push_back(bytes.size());
        // A mark with a tag and no payload, appended through the general entry writer.
        entries::Append(bytes, 'U', [](Bytes&) {});  // the undoing mark
        ends.push_back(bytes.size());
        EXPECT_EQ(bytes[5 + 8], high == 0 ? 1 : 2) << "the version, after the magic";

        // Runs up to and including the full length, unlike the test of the new format: there is no
        // seal here, so every prefix that holds the whole header is a readable journal.
        for (std::size_t length = 0; length <= bytes.size(); ++length) {
            SCOPED_TRACE(length);
            const auto journal = ParseLegacyJournal(std::span(bytes).first(length));
            if (length < ends[0]) {
                EXPECT_FALSE(journal.has_value());
                continue;
            }
            ASSERT_TRUE(journal.has_value());
            EXPECT_EQ(journal->model, model);
            EXPECT_EQ(journal->identity, identity);
            EXPECT_EQ(journal->modelSize, 8192u);
            // Counts whole entries after the header, marks included: 1 to 3 are records, 4 adds
            // the complete mark and 5 the undoing mark. That is why the record count below is
            // capped at 3, and why 4 and 5 pick the state.
            std::size_t whole = 0;
            while (whole + 1 < ends.size() && ends[whole + 1] <= length) ++whole;
            ExpectRecordsAre(journal->records, records, std::min<std::size_t>(whole, 3));
            EXPECT_EQ(journal->state, whole == 5   ? LegacyState::Undoing
                                      : whole == 4 ? LegacyState::Complete
                                                   : LegacyState::Converting);
        }
    }
}

// The model's size must match in every state. A complete journal then wants filler in each record,
// while one still converting or undoing also accepts original and half-written records, since a
// run may have stopped anywhere. Bytes that are neither make it unfit.
TEST(LegacyJournalFormat, FitsAsItsVersionJudgedIt) {
    LegacyJournal journal;
    journal.modelSize = 8192;
    journal.records = {Record(100, 1), Record(4086, 2)};
    using H = RecordHolds;
    struct Case {
        const char* name;
        LegacyState state;
        // One entry for each record of the journal, in the same order.
        std::vector<H> holds;
        std::uint64_t size;
        bool fits;
    };
    const Case cases[] = {
        {"complete, all filler", LegacyState::Complete, {H::Filler, H::Filler}, 8192, true},
        {"complete, one original", LegacyState::Complete, {H::Filler, H::Original}, 8192, false},
        {"complete, another size", LegacyState::Complete, {H::Filler, H::Filler}, 8193, false},
        {"converting, cut short", LegacyState::Converting, {H::Filler, H::Original}, 8192, true},
        {"converting, torn", LegacyState::Converting, {H::Mix, H::Original}, 8192, true},
        {"converting, all original", LegacyState::Converting, {H::Original, H::Original}, 8192,
         true},
        {"undoing, torn", LegacyState::Undoing, {H::Filler, H::Mix}, 8192, true},
        {"undoing, other bytes", LegacyState::Undoing, {H::Filler, H::Other}, 8192, false},
        {"converting, another size", LegacyState::Converting, {H::Filler, H::Filler}, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.state = c.state;
        EXPECT_EQ(LegacyFits(journal, c.holds, c.size), c.fits);
    }
}

// Keys and digests are in the names of journals on users' disks: the tag,
// the order of the bytes hashed and the hash never change.
TEST(JournalNames, KeysAndDigestsStayWhatTheyWere) {
    Bytes bytes(64);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 3);
    // The second span ends at 50 + 14 = 64, the end of the bytes, as a record cut short by the end
    // of a file does.
    const std::vector<FillerSpan> spans = {{4, 20}, {50, 14}};
    // XXH3-128 of the tag, the size (8 bytes, little-endian) and the bytes
    // with filler laid over, in its canonical byte order.
    EXPECT_EQ(HexOf(KeyOfBytes(bytes, spans)), "03506817e6ee1cb23715a15e2e5917e6");
    // Even with no bytes and no spans, the tag and the size of zero are hashed, so an empty model
    // has a fixed key too.
    EXPECT_EQ(HexOf(KeyOfBytes({}, {})), "60056f5ffcefd80583bfa33313a3193c");
    // XXH3-64 of each record's offset (8 bytes), size (1) and original bytes.
    EXPECT_EQ(DigestOf(SampleJournal().records), 0xdf41c489c10b7cf7u);
    // Size, key and digest in hex, zero-padded to 16, 32 and 16 digits: 8192 is 0x2000 and becomes
    // 0000000000002000.
    EXPECT_EQ(JournalNameOf(8192, KeyOfBytes(bytes, spans), 0x0123456789abcdefu),
              "0000000000002000-03506817e6ee1cb23715a15e2e5917e6-0123456789abcdef.undo");
    // Pins the hash function alone. If this holds while a value above fails, the bytes fed to the
    // hash have changed, not the hash.
    EXPECT_EQ(Hash64({}), 0x2d06800538d394c2u) << "XXH3-64 of nothing, seed 0";
}

TEST(JournalNames, TheKeyIsOfTheConvertedForm) {
    // Filler laid over: original and converted bytes share a key, a torn
    // record or a byte elsewhere changes it, and the size counts.
    Bytes original = test::QuietBytes(200, 7);
    test::PutRecord(original, 40, test::kBomb);
    Bytes converted = original;
    std::copy(kFiller.begin(), kFiller.end(), converted.begin() + 40);
    const std::vector<FillerSpan> spans = {{40, 20}};
    const ModelKey key = KeyOfBytes(converted, {});
    EXPECT_EQ(KeyOfBytes(original, spans), key);
    // Laying filler over filler changes nothing, so a file has the same key before Convert, after
    // it and halfway through. That lets a journal be found for a file in any of these states.
    EXPECT_EQ(KeyOfBytes(converted, spans), key);
    Bytes torn = original;
    std::copy_n(kFiller.begin(), 10, torn.begin() + 40);
    // Without the spans the ten original bytes still in the record are hashed as they are; with
    // them, in the next check, they are covered and the key is the same again.
    EXPECT_NE(KeyOfBytes(torn, {}), key);
    EXPECT_EQ(KeyOfBytes(torn, spans), key);
    Bytes edited = converted;
    // Byte 100 lies outside the span, which covers 40 to 59, so no filler hides the change.
    edited[100] ^= 1;
    EXPECT_NE(KeyOfBytes(edited, spans), key);
    Bytes longer = converted;
    longer.push_back(0);
    EXPECT_NE(KeyOfBytes(longer, spans), KeyOfBytes(converted, spans));
}

TEST(JournalNames, AFileHashesAsItsBytesDo) {
    // Read in pieces of 1 MiB: spans across a piece's end, at the file's
    // end, and none at all.
    const std::size_t mib = std::size_t{1} << 20;
    Bytes bytes = test::QuietBytes(2 * mib + 30, 3);
    // With pieces of 1 MiB, the first span lies inside a piece, the second has 8 bytes in one
    // piece and 12 in the next, the third ends exactly where a piece ends, and the last is cut to
    // 10 bytes by the end of the file at 2 MiB + 30.
    const std::vector<FillerSpan> spans = {{10, 20}, {mib - 8, 20}, {2 * mib - 20, 20},
                                           {2 * mib + 20, 10}};
    // The expected result made by hand: filler copied over each span in memory, so the key can be
    // checked without relying on how spans are applied.
    Bytes laid = bytes;
    for (const FillerSpan& span : spans)
        std::copy_n(kFiller.begin(), span.size, laid.begin() + static_cast<std::ptrdiff_t>(span.offset));
    test::TempDir dir;
    test::WriteBytes(dir / "m.mdl", bytes);
    files::RegularFile file;
    std::string error;
    ASSERT_TRUE(file.Open(dir / "m.mdl", files::RegularFile::Mode::Read, error)) << error;
    for (const bool withSpans : {false, true}) {
        SCOPED_TRACE(withSpans);
        ModelKey key;
        ASSERT_TRUE(KeyOf(file, withSpans ? std::span(spans) : std::span<const FillerSpan>(), key,
                          error))
            << error;
        // Checked in two ways: against bytes that already carry the filler, hashed without spans,
        // and against the untouched bytes hashed in memory with the same spans.
        EXPECT_EQ(key, KeyOfBytes(withSpans ? laid : bytes, {}));
        EXPECT_EQ(key, KeyOfBytes(bytes, withSpans ? std::span(spans) : std::span<const FillerSpan>()));
    }
}

TEST(JournalNames, WhatAStateFileIsByItsName) {
    const std::string name = JournalNameOf(0x3000, ModelKey{}, 0xfedcba9876543210u);
    EXPECT_EQ(name, "0000000000003000-00000000000000000000000000000000-fedcba9876543210.undo");
    struct Case {
        std::string name;
        StateFileKind kind;
    };
    const Case cases[] = {
        {name, StateFileKind::Journal},
        {name + ".0123456789abcdef.new", StateFileKind::Pending},
        {"0000000000000801-123456789abcdef0.journal", StateFileKind::LegacyJournal},
        {"0000000000003000-00000000000000000000000000000000-fedcba987654321.undo",
         StateFileKind::Other},
        {"0000000000003000-00000000000000000000000000000000-FEDCBA9876543210.undo",
         StateFileKind::Other},
        {"0000000000003000_00000000000000000000000000000000-fedcba9876543210.undo",
         StateFileKind::Other},
        {name + ".txt", StateFileKind::Other},
        {"pruned", StateFileKind::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing is created under /state, so the kind has to come from the name alone. The match
        // is exact: a digest one digit short, capital hex digits, an underscore for a hyphen or an
        // added ending each make it Other.
        EXPECT_EQ(KindOfStateFile(std::filesystem::path("/state") / c.name), c.kind);
    }
    // An id is twelve hex digits of the name, whatever folder holds it.
    const std::string id = JournalIdOf(std::filesystem::path("/state") / name);
    EXPECT_EQ(id.size(), 12u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(JournalIdOf(std::filesystem::path("/elsewhere") / name), id);
    // Both names begin alike, so an id that was just a piece cut from the front would be equal
    // here; it has to depend on the end of the name too.
    EXPECT_NE(JournalIdOf(std::filesystem::path("/state") / (name + "x")), id);
}

}  // namespace
}  // namespace brennick

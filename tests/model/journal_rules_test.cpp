// The rules that find, choose and keep journals (model/serve.h), each with a
// case that breaks a simpler design: journals named or pruned by where a
// model lives lose originals to a rename, a copy or a reused drive number;
// journals judged by content alone mix up models that convert alike.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files/fileidentity.h"
#include "model/convert.h"
#include "model/entries.h"
#include "model/journal.h"
#include "model/journals.h"
#include "model/journalstore.h"
#include "model/legacyjournal.h"
#include "model/modelkey.h"
#include "model/prune.h"
#include "model/scan.h"
#include "model/serve.h"
#include "model/undo.h"
#include "support/host.h"
#include "support/journal_files.h"
#include "support/model_bytes.h"
#include "support/state_folder.h"
#include "support/test_files.h"
#include "five_records.h"

namespace brennick {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::ReadBytes;
using test::TempDir;
using test::TestStateFolder;
using test::WriteBytes;

Bytes Converted(const Bytes& original) {
    TempDir dir;
    const TestStateFolder own;
    WriteBytes(dir / "c.mdl", original);
    EXPECT_EQ(RunConvert(dir / "c.mdl", {}).error, "");
    return ReadBytes(dir / "c.mdl");
}

// The journals of the current format.
std::vector<std::string> JournalNames(const TestStateFolder& state) {
    return test::StateFileNamesOf(state, {StateFileKind::Journal});
}
std::vector<fs::path> JournalFiles(const TestStateFolder& state) {
    return test::StateFilesOf(state, {StateFileKind::Journal});
}

// Makes every file in the state folder look a year old, and the last prune
// too, so that the next run that writes prunes.
void AgeStateFolder(const TestStateFolder& state) {
    const auto then = fs::file_time_type::clock::now() - std::chrono::hours(24 * 366);
    for (const auto& entry : fs::recursive_directory_iterator(state.Journals()))
        if (entry.is_regular_file()) fs::last_write_time(entry.path(), then);
}

class JournalRules : public ::testing::Test {
  protected:
    TestStateFolder state_;
    TempDir dir_;
};

// Keys live in journal names for good: the tag, the bytes hashed and the
// hash never change. (The answers were checked with another implementation
// of XXH3: python3-xxhash.)
TEST(ModelKey, KnownAnswers) {
    const Bytes empty;
    EXPECT_EQ(HexOf(KeyOfBytes(empty, {})), "60056f5ffcefd80583bfa33313a3193c");
    Bytes bytes(64, 0x5A);
    test::PutRecord(bytes, 10, test::kRocket);
    const FillerSpan span{10, 20};
    EXPECT_EQ(HexOf(KeyOfBytes(bytes, {&span, 1})), "7a12ddb3b3ba0cac7f8df4eb98492648");
    // The converted form is hashed: the file with filler laid over is the
    // converted file.
    Bytes converted = bytes;
    for (std::size_t i = 10; i < 30; i += 2) converted[i] = 0x02, converted[i + 1] = 0x00;
    EXPECT_EQ(KeyOfBytes(converted, {}), KeyOfBytes(bytes, {&span, 1}));
    ModelKey parsed;
    EXPECT_TRUE(ParseKey("7a12ddb3b3ba0cac7f8df4eb98492648", parsed));
    EXPECT_EQ(parsed, KeyOfBytes(bytes, {&span, 1}));
    EXPECT_FALSE(ParseKey("D51F98A03A9F8DD2390CF1F87E4DC4FE", parsed));
}

// A rename, a hard link whose first name is gone, the old name filled again
// with a copy of the original, a copy to another file system: each is found
// by what it holds, also after a prune that is due a year on, and every copy
// is undone.
TEST_F(JournalRules, NamesAndPlacesDoNotMatterAndPrunesKeepEveryJournal) {
    const Bytes original = test::FiveRecords();
    const Bytes converted = Converted(original);
    WriteBytes(dir_ / "plane.mdl", original);
    ASSERT_EQ(RunConvert(dir_ / "plane.mdl", {}).error, "");

    fs::rename(dir_ / "plane.mdl", dir_ / "plane-cfs2.mdl");
    fs::create_hard_link(dir_ / "plane-cfs2.mdl", dir_ / "linked.mdl");
    fs::remove(dir_ / "plane-cfs2.mdl");
    WriteBytes(dir_ / "plane.mdl", original);  // the old name filled again
    TempDir memory(test::MemoryFolder());
    fs::copy_file(dir_ / "linked.mdl", memory / "copy.mdl");

    for (int prune = 0; prune < 2; ++prune) {
        AgeStateFolder(state_);
        WriteBytes(dir_ / "other.mdl", test::Model(1, 0, 0));
        ASSERT_EQ(RunConvert(dir_ / "other.mdl", {}).error, "");
        EXPECT_EQ(PruneJournals(), 0u);
    }
    ASSERT_EQ(JournalNames(state_).size(), 2u);

    EXPECT_EQ(UndoResult::Restored, RunUndo(dir_ / "linked.mdl").result);
    EXPECT_EQ(ReadBytes(dir_ / "linked.mdl"), original);
    EXPECT_EQ(UndoResult::Restored, RunUndo(memory / "copy.mdl").result);
    EXPECT_EQ(ReadBytes(memory / "copy.mdl"), original);
    const UndoReport refilled = RunUndo(dir_ / "plane.mdl");
    EXPECT_EQ(refilled.result, UndoResult::NothingToUndo);
    EXPECT_EQ(refilled.error, "nothing to undo: plane.mdl already holds its bytes from before "
                              "Convert");
    // Converted again, the copy keeps the one journal there is.
    ASSERT_EQ(RunConvert(memory / "copy.mdl", {}).error, "");
    EXPECT_EQ(ReadBytes(memory / "copy.mdl"), converted);
    EXPECT_EQ(JournalNames(state_).size(), 2u);
}

// Two variants of one model that differ in one record's code convert to the
// same bytes: each undoes to its own bytes, by the identity its journal
// recorded. Moved to another drive (another identity), the variant is
// refused with both journals listed, and the user's choice undoes it.
TEST_F(JournalRules, VariantsThatConvertAlikeEachGetTheirOwnBytesBack) {
    Bytes rocket(4096, 0x5A);
    test::PutRecord(rocket, 64, test::kRocket);
    Bytes bomb = rocket;
    test::PutRecord(bomb, 64, test::kBomb);
    WriteBytes(dir_ / "rocket.mdl", rocket);
    WriteBytes(dir_ / "bomb.mdl", bomb);
    ASSERT_EQ(RunConvert(dir_ / "rocket.mdl", {}).error, "");
    ASSERT_EQ(RunConvert(dir_ / "bomb.mdl", {}).error, "");
    ASSERT_EQ(ReadBytes(dir_ / "rocket.mdl"), ReadBytes(dir_ / "bomb.mdl"));
    ASSERT_EQ(JournalNames(state_).size(), 2u);

    EXPECT_EQ(RunUndo(dir_ / "bomb.mdl").result, UndoResult::Restored);
    EXPECT_EQ(ReadBytes(dir_ / "bomb.mdl"), bomb);
    ASSERT_EQ(RunConvert(dir_ / "bomb.mdl", {}).error, "");

    // Another drive: a copy under a new identity, the first name gone.
    TempDir memory(test::MemoryFolder());
    fs::copy_file(dir_ / "rocket.mdl", memory / "rocket.mdl");
    fs::remove(dir_ / "rocket.mdl");
    const UndoReport asked = RunUndo(memory / "rocket.mdl");
    EXPECT_EQ(asked.result, UndoResult::Ambiguous);
    ASSERT_EQ(asked.choices.size(), 2u);
    EXPECT_NE(asked.error.find("2 journals could undo this file and they do not agree: converted "),
              std::string::npos)
        << asked.error;
    EXPECT_EQ(ReadBytes(memory / "rocket.mdl"), ReadBytes(dir_ / "bomb.mdl")) << "nothing written";
    for (const auto& choice : asked.choices) {
        if (choice.description.find("rocket.mdl") == std::string::npos) continue;
        UndoOptions chosen;
        chosen.journal = choice.id;
        EXPECT_EQ(RunUndo(memory / "rocket.mdl", chosen).result, UndoResult::Restored);
    }
    EXPECT_EQ(ReadBytes(memory / "rocket.mdl"), rocket);
    UndoOptions wrong;
    wrong.journal = "000000";
    EXPECT_EQ(RunUndo(dir_ / "bomb.mdl", wrong).result, UndoResult::Failed);
}

// One model has records at 64 and 128; the other the same record at 64 and
// ten filler words at 128: byte for byte the first, partly converted. Each
// undoes to its own bytes: the second never gets a drop tank it never had.
TEST_F(JournalRules, FillerWhereTheOtherHasARecord) {
    Bytes two(1024, 0x5A);
    test::PutRecord(two, 64, test::kBomb);
    test::PutRecord(two, 128, test::kDropTank);
    Bytes one = two;
    for (std::size_t i = 128; i < 148; i += 2) one[i] = 0x02, one[i + 1] = 0x00;
    WriteBytes(dir_ / "two.mdl", two);
    WriteBytes(dir_ / "one.mdl", one);
    ASSERT_EQ(RunConvert(dir_ / "two.mdl", {}).error, "");
    const ConvertReport second = RunConvert(dir_ / "one.mdl", {});
    ASSERT_EQ(second.error, "");
    EXPECT_FALSE(second.finishedInterrupted) << "another file, not the first one cut short";
    EXPECT_EQ(RunUndo(dir_ / "one.mdl").result, UndoResult::Restored);
    EXPECT_EQ(ReadBytes(dir_ / "one.mdl"), one);
    EXPECT_EQ(RunUndo(dir_ / "two.mdl").result, UndoResult::Restored);
    EXPECT_EQ(ReadBytes(dir_ / "two.mdl"), two);
    EXPECT_EQ(ScanFile(dir_ / "one.mdl").counts, (ReferenceCounts{0, 1, 0}));

    // With only the other converted, the one never converted looks like that
    // one cut short: undo names the journal and gives it no drop tank.
    const TestStateFolder fresh;
    WriteBytes(dir_ / "two.mdl", two);
    WriteBytes(dir_ / "one.mdl", one);
    ASSERT_EQ(RunConvert(dir_ / "two.mdl", {}).error, "");
    for (const bool dryRun : {true, false}) {
        UndoOptions options;
        options.dryRun = dryRun;
        const UndoReport asked = RunUndo(dir_ / "one.mdl", options);
        EXPECT_EQ(asked.result, UndoResult::Ambiguous) << asked.error;
        EXPECT_EQ(asked.choices.size(), 1u);
    }
    EXPECT_EQ(ReadBytes(dir_ / "one.mdl"), one);
}

// A journal cut down to its header lists no record, so it would fit every
// model of its size: only the model its name's key names is blocked.
TEST_F(JournalRules, AJournalCutToItsHeaderBlocksOnlyItsOwnModel) {
    const Bytes original = test::FiveRecords();
    WriteBytes(dir_ / "a.mdl", original);
    ASSERT_EQ(RunConvert(dir_ / "a.mdl", {}).error, "");
    const auto journals = JournalFiles(state_);
    ASSERT_EQ(journals.size(), 1u);
    const Bytes whole = ReadBytes(journals[0]);
    const auto first = [&](std::size_t n) {
        return Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    };
    std::size_t cut = whole.size();
    while (cut > 0) {
        const ParsedJournal parsed = ParseJournal(first(--cut));
        if (parsed.journal && parsed.journal->records.empty()) break;
    }
    ASSERT_GT(cut, 0u);
    WriteBytes(journals[0], first(cut));

    Bytes stranger = test::QuietBytes(original.size(), 77);
    test::PutRecord(stranger, 300, test::kRocket);
    WriteBytes(dir_ / "b.mdl", stranger);
    EXPECT_EQ(RunConvert(dir_ / "b.mdl", {}).error, "");
    EXPECT_EQ(RunUndo(dir_ / "b.mdl").result, UndoResult::Restored);
    EXPECT_EQ(ReadBytes(dir_ / "b.mdl"), stranger);

    const ConvertReport blocked = RunConvert(dir_ / "a.mdl", {});
    EXPECT_NE(blocked.error.find("is damaged"), std::string::npos) << blocked.error;
    EXPECT_EQ(RunUndo(dir_ / "a.mdl").result, UndoResult::Failed);
}

// A copy of a converted model, its own Convert cut short between records
// (so it is partly converted under the first file's journal), is converted
// again: that Convert keeps a journal of the records left, and undo goes
// back to where the copy was cut short. A second undo never says there is
// nothing to undo: it names the first file's journal, which takes it back to
// its original.
TEST_F(JournalRules, ACopyCutShortAndConvertedAgainIsNamedTheWayBack) {
    const Bytes original = test::FiveRecords();
    WriteBytes(dir_ / "first.mdl", original);
    ASSERT_EQ(RunConvert(dir_ / "first.mdl", {}).error, "");
    const Bytes cutShort = test::FirstOverwritten(2, original);
    WriteBytes(dir_ / "copy.mdl", cutShort);
    ASSERT_EQ(RunConvert(dir_ / "copy.mdl", {}).error, "");
    EXPECT_EQ(RunUndo(dir_ / "copy.mdl").result, UndoResult::Restored);
    EXPECT_EQ(ReadBytes(dir_ / "copy.mdl"), cutShort);

    const UndoReport asked = RunUndo(dir_ / "copy.mdl");
    EXPECT_EQ(asked.result, UndoResult::Ambiguous) << asked.error;
    ASSERT_EQ(asked.choices.size(), 1u);
    EXPECT_NE(asked.choices.front().description.find("first.mdl"), std::string::npos);
    EXPECT_EQ(ReadBytes(dir_ / "copy.mdl"), cutShort) << "nothing written";
    UndoOptions chosen;
    chosen.journal = asked.choices.front().id;
    EXPECT_EQ(RunUndo(dir_ / "copy.mdl", chosen).result, UndoResult::Restored);
    EXPECT_EQ(ReadBytes(dir_ / "copy.mdl"), original);
}

// A copy torn by a crash (a record half filler) next to an untouched copy:
// the untouched one is converted first and keeps the one journal; the torn
// one still finishes under it, and then undoes to the original.
TEST_F(JournalRules, ATornCopyFinishesUnderItsTwinsJournal) {
    const Bytes original = test::FiveRecords();
    const Bytes converted = Converted(original);
    WriteBytes(dir_ / "twin.mdl", original);
    ASSERT_EQ(RunConvert(dir_ / "twin.mdl", {}).error, "");
    // The first record whole, the second (across a page) with its first 6
    // bytes of filler only.
    Bytes torn = test::FirstOverwritten(1, original);
    const std::size_t at = test::kFiveAt[1];
    for (std::size_t i = 0; i < 6; i += 2) torn[at + i] = 0x02, torn[at + i + 1] = 0x00;
    WriteBytes(dir_ / "torn.mdl", torn);

    const auto notice = InspectJournals(dir_ / "torn.mdl");
    ASSERT_TRUE(notice.has_value());
    EXPECT_FALSE(notice->damaged);
    // A dry run says what the run does: it finishes the file, and leaves no
    // reference.
    ConvertOptions dry;
    dry.dryRun = true;
    const ConvertReport predicted = RunConvert(dir_ / "torn.mdl", {}, dry);
    EXPECT_EQ(predicted.error, "");
    EXPECT_TRUE(predicted.finishedInterrupted);
    EXPECT_EQ(predicted.finished, 4);
    EXPECT_EQ(predicted.after, ReferenceCounts{});
    EXPECT_EQ(ReadBytes(dir_ / "torn.mdl"), torn);
    const ConvertReport finish = RunConvert(dir_ / "torn.mdl", {});
    EXPECT_EQ(finish.error, "");
    EXPECT_TRUE(finish.finishedInterrupted);
    EXPECT_EQ(finish.finished, 4);
    EXPECT_EQ(ReadBytes(dir_ / "torn.mdl"), converted);
    EXPECT_FALSE(InspectJournals(dir_ / "torn.mdl").has_value());
    EXPECT_EQ(RunUndo(dir_ / "torn.mdl").result, UndoResult::Restored);
    EXPECT_EQ(ReadBytes(dir_ / "torn.mdl"), original);
    EXPECT_EQ(JournalNames(state_).size(), 1u);
}

// A flipped bit or a cut inside a sealed journal is damage: check names it,
// Convert and undo refuse and change nothing, the listing shows it, and
// once the user removes it the file is a stranger with nothing to undo.
TEST_F(JournalRules, ADamagedJournalBlocksTheFilesItFitsAndIsNeverHalfApplied) {
    const Bytes original = test::FiveRecords();
    struct Case {
        const char* name;
        void (*spoil)(Bytes&);
    };
    const Case cases[] = {
        {"a flipped bit in a record", [](Bytes& j) { j[j.size() - 60] ^= 0x10; }},
        {"a flipped bit in the seal", [](Bytes& j) { j[j.size() - 5] ^= 0x01; }},
        {"cut before the seal", [](Bytes& j) { j.resize(j.size() - 25); }},
        {"cut inside a record", [](Bytes& j) { j.resize(j.size() - 40); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TestStateFolder state;
        WriteBytes(dir_ / "m.mdl", original);
        ASSERT_EQ(RunConvert(dir_ / "m.mdl", {}).error, "");
        const Bytes converted = ReadBytes(dir_ / "m.mdl");
        ASSERT_EQ(JournalNames(state).size(), 1u);
        const fs::path journal = JournalFiles(state)[0];
        Bytes bytes = ReadBytes(journal);
        c.spoil(bytes);
        WriteBytes(journal, bytes);

        const auto notice = InspectJournals(dir_ / "m.mdl");
        ASSERT_TRUE(notice.has_value());
        EXPECT_TRUE(notice->damaged);
        const UndoReport undo = RunUndo(dir_ / "m.mdl");
        EXPECT_EQ(undo.result, UndoResult::Failed);
        EXPECT_NE(undo.error.find("the journal of m.mdl is damaged"), std::string::npos)
            << undo.error;
        EXPECT_EQ(undo.restored, 0);
        EXPECT_EQ(ReadBytes(dir_ / "m.mdl"), converted);

        // Partly converted, the file is refused by Convert too.
        WriteBytes(dir_ / "m.mdl", test::FirstOverwritten(2, original));
        const ConvertReport convert = RunConvert(dir_ / "m.mdl", {});
        EXPECT_NE(convert.error.find("the journal of m.mdl is damaged"), std::string::npos)
            << convert.error;
        EXPECT_EQ(ReadBytes(dir_ / "m.mdl"), test::FirstOverwritten(2, original));
        EXPECT_EQ(ReadBytes(journal), bytes) << "a damaged journal is never written";

        std::vector<JournalEntry> listed;
        std::string error;
        ASSERT_TRUE(ListJournals(listed, error)) << error;
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].kind, JournalEntry::Kind::Damaged);
        EXPECT_EQ(RemoveJournal(listed[0].id, false, error), RemoveResult::Needed);
        EXPECT_EQ(RemoveJournal(listed[0].id, true, error), RemoveResult::Removed);
    }
}

// A journal of another model of the same size blocks nothing, damaged or
// not: a model with a natural run of filler where the other had a record
// is converted and undone on its own.
TEST_F(JournalRules, StrangersOfTheSameSizeAreNeverServed) {
    Bytes first(512, 0x33);
    test::PutRecord(first, 200, test::kRocket);
    Bytes second(512, 0x44);
    for (std::size_t i = 200; i < 220; i += 2) second[i] = 0x02, second[i + 1] = 0x00;
    test::PutRecord(second, 300, test::kBomb);
    WriteBytes(dir_ / "first.mdl", first);
    WriteBytes(dir_ / "second.mdl", second);
    ASSERT_EQ(RunConvert(dir_ / "first.mdl", {}).error, "");
    EXPECT_FALSE(InspectJournals(dir_ / "second.mdl").has_value());
    // Filler at every record of the first's journal, but not its key: undo
    // does not take it for the second's, lists it and writes nothing.
    const UndoReport stranger = RunUndo(dir_ / "second.mdl");
    EXPECT_EQ(stranger.result, UndoResult::Ambiguous);
    EXPECT_EQ(stranger.choices.size(), 1u);
    EXPECT_EQ(ReadBytes(dir_ / "second.mdl"), second);
    const ConvertReport report = RunConvert(dir_ / "second.mdl", {});
    EXPECT_EQ(report.error, "");
    EXPECT_FALSE(report.finishedInterrupted);
    EXPECT_EQ(RunUndo(dir_ / "second.mdl").result, UndoResult::Restored);
    EXPECT_EQ(ReadBytes(dir_ / "second.mdl"), second);
}

// A journal of 1.0.0 still serves its model, beside a journal of a variant
// that converts alike; the first undo that writes keeps it in the current
// format and removes the old file only then. A dry run rewrites nothing.
TEST_F(JournalRules, AJournalOf100ServesAndIsKeptAnew) {
    Bytes rocket(2048, 0x5A);
    test::PutRecord(rocket, 64, test::kRocket);
    Bytes bomb = rocket;
    test::PutRecord(bomb, 64, test::kBomb);
    WriteBytes(dir_ / "bomb.mdl", bomb);
    ASSERT_EQ(RunConvert(dir_ / "bomb.mdl", {}).error, "");
    // The rocket variant, converted by 1.0.0: its journal named after its
    // identity, complete.
    const Bytes converted = ReadBytes(dir_ / "bomb.mdl");
    WriteBytes(dir_ / "rocket.mdl", converted);
    files::RegularFile open;
    std::string error;
    ASSERT_TRUE(open.Open(dir_ / "rocket.mdl", files::RegularFile::Mode::Read, error));
    const auto identity = files::IdentityOf(open);
    ASSERT_TRUE(identity.has_value());
    Bytes legacy;
    AppendLegacyHeader(legacy, fs::canonical(dir_ / "rocket.mdl"), *identity, rocket.size());
    JournalRecord record;
    record.offset = 64;
    record.size = 20;
    std::copy_n(rocket.begin() + 64, 20, record.original.begin());
    AppendLegacyRecord(legacy, record);
    AppendLegacyComplete(legacy, files::StampOf(open));
    open.Close(error);
    const fs::path old = state_.Journals() / "0000000000000801-000000000000000c.journal";
    WriteBytes(old, legacy);

    UndoOptions dry;
    dry.dryRun = true;
    EXPECT_EQ(RunUndo(dir_ / "rocket.mdl", dry).result, UndoResult::Restored);
    EXPECT_TRUE(fs::exists(old));
    EXPECT_EQ(RunUndo(dir_ / "rocket.mdl").result, UndoResult::Restored);
    EXPECT_EQ(ReadBytes(dir_ / "rocket.mdl"), rocket);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_EQ(JournalNames(state_).size(), 2u);
    // Kept anew, it serves as any journal does.
    ASSERT_EQ(RunConvert(dir_ / "rocket.mdl", {}).error, "");
    EXPECT_EQ(RunUndo(dir_ / "rocket.mdl").result, UndoResult::Restored);
    EXPECT_EQ(ReadBytes(dir_ / "rocket.mdl"), rocket);
    EXPECT_EQ(RunUndo(dir_ / "bomb.mdl").result, UndoResult::Restored);
    EXPECT_EQ(ReadBytes(dir_ / "bomb.mdl"), bomb);
}

// A journal of 1.0.0 may list a record again after a mark (its reader
// takes records after any mark): kept anew, it holds the record once, so the
// new journal is sound and the file can be converted and undone again. One that lists a
// record again with other bytes is refused by undo as by Convert, before
// anything is written.
TEST_F(JournalRules, AJournalOf100ThatListsARecordTwiceIsKeptAnewOnce) {
    Bytes original(2048, 0x5A);
    test::PutRecord(original, 64, test::kRocket);
    test::PutRecord(original, 512, test::kBomb);
    const Bytes converted = Converted(original);
    const auto legacyOf = [](const fs::path& model, const Bytes& bytes, bool overlapping) {
        files::RegularFile open;
        std::string error;
        EXPECT_TRUE(open.Open(model, files::RegularFile::Mode::Read, error));
        const auto identity = files::IdentityOf(open);
        EXPECT_TRUE(identity.has_value());
        Bytes legacy;
        AppendLegacyHeader(legacy, fs::canonical(model), identity.value_or(files::FileIdentity{}),
                           bytes.size());
        for (int pass = 0; pass < 2; ++pass) {
            for (const std::size_t at : {std::size_t{64}, std::size_t{512}}) {
                JournalRecord record;
                record.offset = at;
                record.size = 20;
                std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), 20,
                            record.original.begin());
                if (overlapping && pass == 1 && at == 512) record.original[4] ^= 1;
                AppendLegacyRecord(legacy, record);
            }
            AppendLegacyComplete(legacy, files::StampOf(open));
            if (pass == 0) entries::Append(legacy, 'U', [](std::vector<std::uint8_t>&) {});  // undoing
        }
        return legacy;
    };

    WriteBytes(dir_ / "plane.mdl", converted);
    const fs::path old = state_.Journals() / "0000000000000801-000000000000000d.journal";
    WriteBytes(old, legacyOf(dir_ / "plane.mdl", original, false));
    UndoOptions dry;
    dry.dryRun = true;
    EXPECT_EQ(RunUndo(dir_ / "plane.mdl", dry).restored, 2);
    const UndoReport undone = RunUndo(dir_ / "plane.mdl");
    EXPECT_EQ(undone.result, UndoResult::Restored) << undone.error;
    EXPECT_EQ(undone.restored, 2);
    EXPECT_EQ(ReadBytes(dir_ / "plane.mdl"), original);
    EXPECT_FALSE(fs::exists(old));
    std::vector<JournalEntry> listed;
    std::string error;
    ASSERT_TRUE(ListJournals(listed, error)) << error;
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.front().kind, JournalEntry::Kind::Sound);
    EXPECT_EQ(listed.front().records, 2);
    EXPECT_FALSE(InspectJournals(dir_ / "plane.mdl").has_value());
    ASSERT_EQ(RunConvert(dir_ / "plane.mdl", {}).error, "");
    EXPECT_EQ(ReadBytes(dir_ / "plane.mdl"), converted);
    EXPECT_EQ(RunUndo(dir_ / "plane.mdl").result, UndoResult::Restored);
    EXPECT_EQ(ReadBytes(dir_ / "plane.mdl"), original);

    // One record listed again with other bytes: undo refuses, as Convert
    // does, and writes no byte, also on a dry run.
    Bytes other = original;
    other[300] = 0x5B;
    const Bytes otherConverted = Converted(other);
    WriteBytes(dir_ / "overlap.mdl", otherConverted);
    const fs::path overlapping = state_.Journals() / "0000000000000801-000000000000000e.journal";
    WriteBytes(overlapping, legacyOf(dir_ / "overlap.mdl", other, true));
    const UndoReport predicted = RunUndo(dir_ / "overlap.mdl", dry);
    EXPECT_EQ(predicted.result, UndoResult::Failed);
    const UndoReport refused = RunUndo(dir_ / "overlap.mdl");
    EXPECT_EQ(refused.result, UndoResult::Failed);
    EXPECT_NE(refused.error.find("lists records that overlap"), std::string::npos)
        << refused.error;
    EXPECT_EQ(ReadBytes(dir_ / "overlap.mdl"), otherConverted);
    EXPECT_TRUE(fs::exists(overlapping));
    ASSERT_TRUE(ListJournals(listed, error)) << error;
    EXPECT_EQ(listed.size(), 2u) << "no journal kept anew";
}

// 1.0.0's prune removes every ".journal" it cannot read and every ".new"
// left an hour: nothing the current runs leave in the state folder, pending
// journals aside, has either name.
TEST_F(JournalRules, NothingKeptIsAFileThat100WouldPrune) {
    WriteBytes(dir_ / "a.mdl", test::FiveRecords());
    WriteBytes(dir_ / "b.mdl", test::Model(2, 1, 1));
    ASSERT_EQ(RunConvert(dir_ / "a.mdl", {}).error, "");
    ASSERT_EQ(RunConvert(dir_ / "b.mdl", {}).error, "");
    ASSERT_EQ(RunUndo(dir_ / "a.mdl").result, UndoResult::Restored);
    for (const std::string& name : state_.Files()) {
        EXPECT_FALSE(name.ends_with(".journal")) << name;
        EXPECT_FALSE(name.ends_with(".new")) << name;
    }
}

// A prune beside a Convert never takes its journal: pruning only removes
// what a dead run left unnamed for an hour.
TEST_F(JournalRules, APruneRacingAConvertTakesNothing) {
    const Bytes original = test::FiveRecords();
    std::atomic<bool> stop{false};
    std::thread pruner([&] {
        while (!stop) PruneJournals();
    });
    for (int i = 0; i < 40; ++i) {
        const fs::path path = dir_ / ("m" + std::to_string(i) + ".mdl");
        Bytes bytes = original;
        bytes[1] = static_cast<std::uint8_t>(i);  // each its own key
        WriteBytes(path, bytes);
        ASSERT_EQ(RunConvert(path, {}).error, "");
    }
    stop = true;
    pruner.join();
    EXPECT_EQ(JournalNames(state_).size(), 40u);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(RunUndo(dir_ / ("m" + std::to_string(i) + ".mdl")).result, UndoResult::Restored);
}

// A journal left under its private name by a run that died goes after an
// hour, and only then.
TEST_F(JournalRules, PendingJournalsOfDeadRunsGoAfterAnHour) {
    const fs::path folder = JournalsFolderIn(state_.Journals()) / "0000000000000010";
    fs::create_directories(folder);
    const fs::path fresh = folder / "x.undo.0123456789abcdef.new";
    const fs::path old = folder / "y.undo.fedcba9876543210.new";
    WriteBytes(fresh, Bytes(10, 1));
    WriteBytes(old, Bytes(10, 2));
    fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(2));
    EXPECT_EQ(PruneJournals(), 1u);
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_FALSE(fs::exists(old));
}

// Grouped, the files of a batch share the flushes of their journals' folders, and
// each is read back before its first write: a file changed between its plan
// and its write is refused, the others are converted.
TEST_F(JournalRules, AGroupWritesEachFileAsItWasRead) {
    const Bytes original = test::FiveRecords();
    JournalStore store;
    std::string error;
    ASSERT_TRUE(store.Open(error)) << error;
    std::vector<fs::path> paths;
    for (int i = 0; i < 3; ++i) {
        paths.push_back(dir_ / ("g" + std::to_string(i) + ".mdl"));
        Bytes bytes = original;
        bytes[3] = static_cast<std::uint8_t>(i);
        WriteBytes(paths.back(), bytes);
    }
    // The second file is changed behind the group's back, in place, with the
    // same size, after the group read it and wrote the first: through its
    // run's own handle, since on Windows the run keeps every other writer out.
    ConvertOptions changeIt;
    changeIt.beforeFirstWrite = [&](files::RegularFile& file, std::string& failure) {
        Bytes changed = ReadBytes(paths[1]);
        changed[test::kFiveAt[2] + 16] = 0x77;
        return file.WriteAt(0, changed, failure);
    };
    ConvertGroup group(store);
    for (std::size_t i = 0; i < paths.size(); ++i)
        group.Add(paths[i], {}, i == 1 ? changeIt : ConvertOptions{});
    EXPECT_EQ(group.Write(0).error, "");
    EXPECT_EQ(group.Write(1).error, "cannot convert: the file changed while it was converted");
    EXPECT_EQ(group.Write(2).error, "");
    EXPECT_EQ(ScanFile(paths[0]).counts, ReferenceCounts{});
    EXPECT_EQ(ScanFile(paths[2]).counts, ReferenceCounts{});
    EXPECT_NE(ScanFile(paths[1]).counts, ReferenceCounts{});
}

// The window's Check reads a model once for its counts and the key that its
// undo dry run then takes; a look from before a change is never taken for
// the file as it is now.
TEST_F(JournalRules, AnUndoDryRunTakesTheCheckLookOnlyWhileTheFileIsAsItWas) {
    const Bytes original = test::FiveRecords();
    const fs::path path = dir_ / "m.mdl";
    WriteBytes(path, original);
    const ModelLook before = LookAt(path);
    ASSERT_EQ(before.error, "");
    EXPECT_GT(before.counts.Total(), 0);
    ASSERT_EQ(RunConvert(path, {}).error, "");
    UndoOptions dry;
    dry.dryRun = true;
    const UndoReport plain = RunUndo(path, dry);
    ASSERT_EQ(plain.result, UndoResult::Restored);
    dry.look = &before;  // of the original: stale
    EXPECT_EQ(RunUndo(path, dry).restored, plain.restored);
    const ModelLook after = LookAt(path);
    EXPECT_EQ(after.counts.Total(), 0);
    dry.look = &after;
    EXPECT_EQ(RunUndo(path, dry).restored, plain.restored);
    // Of another file: a look says nothing of it.
    ASSERT_EQ(RunUndo(path).result, UndoResult::Restored);
    const ModelLook missing = LookAt(dir_ / "none.mdl");
    EXPECT_NE(missing.error, "");
    dry.look = &missing;
    EXPECT_EQ(RunUndo(path, dry).result, UndoResult::NothingToUndo);
    EXPECT_EQ(ReadBytes(path), original);
}

}  // namespace
}  // namespace brennick

// Every state a model's journal can be in, against every state the model can
// be found in: what check says, whether a Convert finishes a run cut short,
// and what undo does. The three agree, a real undo either gives the bytes
// back or writes nothing, and a real Convert followed by undo leads back to
// the bytes from before the first Convert that a journal still serves.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/fileidentity.h"
#include "five_records.h"
#include "model/convert.h"
#include "model/journal.h"
#include "model/journalstore.h"
#include "model/legacyjournal.h"
#include "model/undo.h"
#include "support/journal_files.h"
#include "support/state_folder.h"
#include "support/test_files.h"

namespace brennick {
namespace {

using test::Bytes;
using test::FirstOverwritten;
using test::FiveRecords;
using test::kFiveAt;
using test::ReadBytes;
using test::TempDir;
using test::TestStateFolder;
using test::WriteBytes;
namespace fs = std::filesystem;

enum class JournalIs {
    None,
    Pending,         // written under its private name by a run that died before naming it
    Sealed,          // sealed and named in the state folder
    Damaged,         // a bit flipped in its third record: the first two still read
    Legacy,          // a finished Convert's journal of 1.0.0
    LegacyCutShort,  // a 1.0.0 journal without its complete mark
};
enum class ModelIs {
    AsLeft,  // as a finished Convert left it
    Original,
    CutShort,  // a Convert stopped after two records
    TornMix,   // one record, then a crash half-way through the second
    OtherSize,
    ChangedElsewhere,  // converted, then a byte changed outside the records
    ChangedAtRecord,   // converted, then a byte changed in a record
};

const char* Name(JournalIs j) {
    const char* names[] = {"NoJournal",     "PendingJournal", "SealedJournal",
                           "DamagedJournal", "OldJournal",     "OldJournalCutShort"};
    return names[static_cast<int>(j)];
}
const char* Name(ModelIs m) {
    const char* names[] = {"ModelAsLeft",   "ModelOriginal",         "ModelCutShort",
                           "ModelTornMix",  "ModelOfAnotherSize",    "ModelChangedElsewhere",
                           "ModelChangedAtARecord"};
    return names[static_cast<int>(m)];
}

enum class CheckSays { Nothing, PartlyConverted, Damaged };
enum class UndoSays {
    Restored,
    NothingToUndo,    // no journal serves the file
    AlreadyOriginal,  // a journal serves it, and it holds its bytes from before
    Damaged,          // refused: the journal that fits it is damaged
};
// Where a real Convert followed by undo ends.
enum class Back {
    ToOriginal,       // the bytes from before the first Convert (with edits elsewhere kept)
    ToBeforeConvert,  // the bytes the file had before this Convert
};

struct Row {
    JournalIs journal;
    ModelIs model;
    CheckSays check;
    bool convertFinishes;  // a Convert finishes a run cut short
    UndoSays undo;
    Back back;
};

using C = CheckSays;
using U = UndoSays;
constexpr Back kOriginal = Back::ToOriginal;
constexpr Back kBefore = Back::ToBeforeConvert;

// A journal that serves nothing, or none: every file is one no Convert has
// touched.
#define NO_JOURNAL(j)                                                          \
    {j, ModelIs::AsLeft, C::Nothing, false, U::NothingToUndo, kBefore},        \
        {j, ModelIs::Original, C::Nothing, false, U::NothingToUndo, kBefore},  \
        {j, ModelIs::CutShort, C::Nothing, false, U::NothingToUndo, kBefore},  \
        {j, ModelIs::TornMix, C::Nothing, false, U::NothingToUndo, kBefore},   \
        {j, ModelIs::OtherSize, C::Nothing, false, U::NothingToUndo, kBefore}, \
        {j, ModelIs::ChangedElsewhere, C::Nothing, false, U::NothingToUndo, kBefore}, \
        {j, ModelIs::ChangedAtRecord, C::Nothing, false, U::NothingToUndo, kBefore}

const Row kRows[] = {
    NO_JOURNAL(JournalIs::None),
    NO_JOURNAL(JournalIs::Pending),
    // Serves every state whole overwrites leave; a torn record is finished;
    // an edit elsewhere stays (undo says so); another size or other bytes at
    // a record make another file.
    {JournalIs::Sealed, ModelIs::AsLeft, C::Nothing, false, U::Restored, kOriginal},
    {JournalIs::Sealed, ModelIs::Original, C::Nothing, false, U::AlreadyOriginal, kOriginal},
    {JournalIs::Sealed, ModelIs::CutShort, C::PartlyConverted, true, U::Restored, kOriginal},
    {JournalIs::Sealed, ModelIs::TornMix, C::PartlyConverted, true, U::Restored, kOriginal},
    {JournalIs::Sealed, ModelIs::OtherSize, C::Nothing, false, U::NothingToUndo, kBefore},
    {JournalIs::Sealed, ModelIs::ChangedElsewhere, C::Nothing, false, U::Restored, kOriginal},
    {JournalIs::Sealed, ModelIs::ChangedAtRecord, C::Nothing, false, U::NothingToUndo, kBefore},
    // Blocks every file its readable records fit, whatever it holds: nothing
    // is written until the user removes it.
    {JournalIs::Damaged, ModelIs::AsLeft, C::Damaged, false, U::Damaged, kBefore},
    {JournalIs::Damaged, ModelIs::Original, C::Damaged, false, U::Damaged, kBefore},
    {JournalIs::Damaged, ModelIs::CutShort, C::Damaged, false, U::Damaged, kBefore},
    {JournalIs::Damaged, ModelIs::TornMix, C::Damaged, false, U::Damaged, kBefore},
    {JournalIs::Damaged, ModelIs::OtherSize, C::Nothing, false, U::NothingToUndo, kBefore},
    {JournalIs::Damaged, ModelIs::ChangedElsewhere, C::Damaged, false, U::Damaged, kBefore},
    {JournalIs::Damaged, ModelIs::ChangedAtRecord, C::Nothing, false, U::NothingToUndo, kBefore},
    // As 1.0.0 judged: a finished Convert's journal fits only filler at every
    // record (and knows no key: an edit elsewhere goes unseen).
    {JournalIs::Legacy, ModelIs::AsLeft, C::Nothing, false, U::Restored, kOriginal},
    {JournalIs::Legacy, ModelIs::Original, C::Nothing, false, U::NothingToUndo, kBefore},
    {JournalIs::Legacy, ModelIs::CutShort, C::Nothing, false, U::NothingToUndo, kBefore},
    {JournalIs::Legacy, ModelIs::TornMix, C::Nothing, false, U::NothingToUndo, kBefore},
    {JournalIs::Legacy, ModelIs::OtherSize, C::Nothing, false, U::NothingToUndo, kBefore},
    {JournalIs::Legacy, ModelIs::ChangedElsewhere, C::Nothing, false, U::Restored, kOriginal},
    {JournalIs::Legacy, ModelIs::ChangedAtRecord, C::Nothing, false, U::NothingToUndo, kBefore},
    // One without its complete mark fits filler, originals or a mix.
    {JournalIs::LegacyCutShort, ModelIs::AsLeft, C::Nothing, false, U::Restored, kOriginal},
    {JournalIs::LegacyCutShort, ModelIs::Original, C::Nothing, false, U::AlreadyOriginal,
     kOriginal},
    {JournalIs::LegacyCutShort, ModelIs::CutShort, C::PartlyConverted, true, U::Restored,
     kOriginal},
    {JournalIs::LegacyCutShort, ModelIs::TornMix, C::PartlyConverted, true, U::Restored,
     kOriginal},
    {JournalIs::LegacyCutShort, ModelIs::OtherSize, C::Nothing, false, U::NothingToUndo, kBefore},
    {JournalIs::LegacyCutShort, ModelIs::ChangedElsewhere, C::Nothing, false, U::Restored,
     kOriginal},
    {JournalIs::LegacyCutShort, ModelIs::ChangedAtRecord, C::Nothing, false, U::NothingToUndo,
     kBefore},
};

// The one journal file in the state folder, of either format.
std::optional<fs::path> TheJournal(const TestStateFolder& state) {
    const auto journals = test::JournalFilesOf(state);
    if (journals.size() != 1) return std::nullopt;
    return journals.front();
}

std::size_t CountOf(const TestStateFolder& state, StateFileKind kind) {
    return test::StateFilesOf(state, {kind}).size();
}

void WriteLegacyJournal(const TestStateFolder& state, const fs::path& path, bool complete) {
    const auto identity = *files::IdentityAt(path);
    const Bytes original = FiveRecords();
    Bytes bytes;
    AppendLegacyHeader(bytes, fs::weakly_canonical(path), identity, original.size());
    for (const std::size_t at : kFiveAt) {
        JournalRecord record;
        record.offset = at;
        record.size = static_cast<std::uint8_t>(kRecordSize);
        std::copy_n(original.begin() + static_cast<std::ptrdiff_t>(at), kRecordSize,
                    record.original.begin());
        AppendLegacyRecord(bytes, record);
    }
    if (complete) AppendLegacyComplete(bytes, files::FileStamp{original.size(), 1});
    char name[64];
    std::snprintf(name, sizeof name, "%016llx-%016llx.journal",
                  static_cast<unsigned long long>(identity.device),
                  static_cast<unsigned long long>(identity.file));
    WriteBytes(state.Journals() / name, bytes);
}

// Leaves the model's journal in the state asked for: converted by a finished
// Convert first, its journal then changed.
void LeaveJournal(const fs::path& path, const TestStateFolder& state, JournalIs journal) {
    WriteBytes(path, FiveRecords());
    ASSERT_EQ(RunConvert(path, {}).error, "");
    const auto sealed = TheJournal(state);
    ASSERT_TRUE(sealed.has_value());
    switch (journal) {
        case JournalIs::None:
            fs::remove(*sealed);
            break;
        case JournalIs::Pending:
            fs::rename(*sealed, fs::path(*sealed) += ".0123456789abcdef.new");
            break;
        case JournalIs::Sealed:
            break;
        case JournalIs::Damaged: {
            Bytes bytes = ReadBytes(*sealed);
            const ParsedJournal parsed = ParseJournal(bytes);
            ASSERT_TRUE(parsed.sealed);
            Bytes header;
            AppendHeaderEntry(header, *parsed.journal);
            const std::size_t recordEntry = 5 + 8 + kRecordSize + 4;
            bytes.at(header.size() + 2 * recordEntry + 13) ^= 0x20;
            WriteBytes(*sealed, bytes);
            const ParsedJournal damaged = ParseJournal(bytes);
            ASSERT_FALSE(damaged.sealed);
            ASSERT_EQ(damaged.journal->records.size(), 2u);
            break;
        }
        case JournalIs::Legacy:
        case JournalIs::LegacyCutShort:
            fs::remove(*sealed);
            WriteLegacyJournal(state, path, journal == JournalIs::Legacy);
            break;
    }
}

// The model's bytes for the state asked for.
Bytes ModelBytes(ModelIs model) {
    Bytes bytes = FirstOverwritten(5);
    switch (model) {
        case ModelIs::AsLeft:
            break;
        case ModelIs::Original:
            bytes = FiveRecords();
            break;
        case ModelIs::CutShort:
            bytes = FirstOverwritten(2);
            break;
        case ModelIs::TornMix:
            // Record 2 crosses a page: its first page as filler, the rest not.
            bytes = FirstOverwritten(1);
            std::copy_n(kFiller.begin(), 4096 - kFiveAt[1], bytes.begin() + kFiveAt[1]);
            break;
        case ModelIs::OtherSize:
            bytes.push_back(0);
            break;
        case ModelIs::ChangedElsewhere:
            bytes[50] ^= 0xFF;
            break;
        case ModelIs::ChangedAtRecord:
            bytes[kFiveAt[0] + 8] = 0x55;
            break;
    }
    return bytes;
}

// What undo gives back when it restores: the original, with an edit made
// elsewhere kept.
Bytes OriginalOf(ModelIs model) {
    Bytes original = FiveRecords();
    if (model == ModelIs::ChangedElsewhere) original[50] ^= 0xFF;
    return original;
}

// Records of FiveRecords that the model holds as filler.
std::int64_t FillerIn(ModelIs model) { return model == ModelIs::CutShort ? 2 : 1; }

// One state on a fresh copy: its own state folder and model.
struct Fresh {
    explicit Fresh(const Row& row) {
        LeaveJournal(path, state, row.journal);
        WriteBytes(path, ModelBytes(row.model));
        before = ReadBytes(path);
    }
    TestStateFolder state;
    TempDir dir;
    fs::path path = dir / "m.mdl";
    Bytes before;
};

std::string Damaged(const TestStateFolder& state) {
    const auto journal = TheJournal(state);
    return "the journal of m.mdl is damaged (journal " +
           (journal ? JournalIdOf(*journal) : std::string("?")) + "); nothing was changed";
}

void ExpectUndoSays(const UndoReport& report, UndoSays says, const TestStateFolder& state) {
    switch (says) {
        case UndoSays::Restored:
            EXPECT_EQ(report.result, UndoResult::Restored) << report.error;
            EXPECT_EQ(report.error, "");
            break;
        case UndoSays::NothingToUndo:
            EXPECT_EQ(report.result, UndoResult::NothingToUndo);
            EXPECT_EQ(report.error, kNothingToUndo);
            break;
        case UndoSays::AlreadyOriginal:
            EXPECT_EQ(report.result, UndoResult::NothingToUndo);
            EXPECT_EQ(report.error,
                      std::string(kNothingToUndo) +
                          ": m.mdl already holds its bytes from before Convert");
            break;
        case UndoSays::Damaged:
            EXPECT_EQ(report.result, UndoResult::Failed);
            EXPECT_EQ(report.error, Damaged(state));
            break;
    }
}

// Checks one row; every field of it is looked at (AWrongRowFails).
void CheckRow(const Row& row) {
    {
        // Check, a dry-run Convert and a dry-run undo, on one copy: none writes.
        Fresh f(row);
        const auto notice = InspectJournals(f.path);
        switch (row.check) {
            case CheckSays::Nothing:
                EXPECT_FALSE(notice.has_value());
                break;
            case CheckSays::PartlyConverted:
                EXPECT_TRUE(notice.has_value() && !notice->damaged);
                if (notice) {
                    EXPECT_EQ(notice->records, 5);
                    EXPECT_EQ(notice->filler, FillerIn(row.model));
                }
                break;
            case CheckSays::Damaged:
                EXPECT_TRUE(notice.has_value() && notice->damaged);
                if (notice) {
                    EXPECT_EQ(notice->journal, JournalIdOf(*TheJournal(f.state)));
                }
                break;
        }
        ConvertOptions dry;
        dry.dryRun = true;
        const ConvertReport convert = RunConvert(f.path, {}, dry);
        EXPECT_EQ(convert.finishedInterrupted, row.convertFinishes);
        EXPECT_EQ(convert.error, row.check == CheckSays::Damaged ? Damaged(f.state) : "");
        UndoOptions dryUndo;
        dryUndo.dryRun = true;
        ExpectUndoSays(RunUndo(f.path, dryUndo), row.undo, f.state);
        EXPECT_EQ(ReadBytes(f.path), f.before);
    }
    {
        // Undo gives back every original byte, keeping an edit made
        // elsewhere, or writes nothing; the journal stays, in the new format
        // once undo wrote.
        Fresh f(row);
        const UndoReport undo = RunUndo(f.path);
        ExpectUndoSays(undo, row.undo, f.state);
        const bool restored = row.undo == UndoSays::Restored;
        EXPECT_EQ(ReadBytes(f.path), restored ? OriginalOf(row.model) : f.before);
        if (restored) {
            EXPECT_FALSE(InspectJournals(f.path).has_value());
            // Served still; but the key of a file edited elsewhere is its
            // journal's no more, unless undo kept the journal anew (1.0.0).
            const bool keyChanged =
                row.model == ModelIs::ChangedElsewhere && row.journal == JournalIs::Sealed;
            ExpectUndoSays(RunUndo(f.path),
                           keyChanged ? UndoSays::NothingToUndo : UndoSays::AlreadyOriginal,
                           f.state);
            EXPECT_EQ(CountOf(f.state, StateFileKind::Journal), 1u);
            EXPECT_EQ(CountOf(f.state, StateFileKind::LegacyJournal), 0u);
        }
    }
    {
        // Convert, then undo: back to the bytes from before the first Convert
        // that a journal serves, or else to those from before this one.
        Fresh f(row);
        const ConvertReport convert = RunConvert(f.path, {});
        EXPECT_EQ(convert.finishedInterrupted, row.convertFinishes);
        if (row.check == CheckSays::Damaged) {
            EXPECT_EQ(convert.error, Damaged(f.state));
            EXPECT_EQ(ReadBytes(f.path), f.before);
        } else {
            EXPECT_EQ(convert.error, "");
            EXPECT_FALSE(InspectJournals(f.path).has_value());
        }
        RunUndo(f.path);
        EXPECT_EQ(ReadBytes(f.path), row.back == Back::ToOriginal ? OriginalOf(row.model) : f.before);
    }
}

class JournalAndModel : public ::testing::TestWithParam<Row> {};

TEST_P(JournalAndModel, CheckConvertAndUndoAgree) { CheckRow(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Table, JournalAndModel, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& row) {
                             return std::string(Name(row.param.journal)) + "_" +
                                    Name(row.param.model);
                         });

TEST(JournalAndModelTable, HasEveryPairOnce) {
    std::vector<std::pair<JournalIs, ModelIs>> pairs;
    for (const Row& row : kRows) pairs.emplace_back(row.journal, row.model);
    std::sort(pairs.begin(), pairs.end());
    EXPECT_EQ(std::adjacent_find(pairs.begin(), pairs.end()), pairs.end());
    EXPECT_EQ(pairs.size(), 6u * 7u);
}

TEST(JournalAndModelTable, AWrongRowFails) {
    // Each field of a few rows, set to another value: the row no longer holds.
    const Row samples[] = {kRows[7 * 2 + 2], kRows[7 * 3 + 0], kRows[7 * 4 + 5], kRows[7 * 2 + 1]};
    for (const Row& sample : samples) {
        SCOPED_TRACE(std::string(Name(sample.journal)) + " " + Name(sample.model));
        std::vector<Row> wrong;
        for (const CheckSays check : {C::Nothing, C::PartlyConverted, C::Damaged})
            if (check != sample.check) wrong.push_back(sample), wrong.back().check = check;
        wrong.push_back(sample), wrong.back().convertFinishes = !sample.convertFinishes;
        for (const UndoSays undo : {U::Restored, U::NothingToUndo, U::AlreadyOriginal, U::Damaged})
            if (undo != sample.undo) wrong.push_back(sample), wrong.back().undo = undo;
        if (sample.model != ModelIs::Original)  // there both ends are the same bytes
            wrong.push_back(sample), wrong.back().back = sample.back == kOriginal ? kBefore : kOriginal;
        for (const Row& row : wrong) {
            ::testing::TestPartResultArray failures;
            {
                const ::testing::ScopedFakeTestPartResultReporter intercept(
                    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                    &failures);
                CheckRow(row);
            }
            EXPECT_GT(failures.size(), 0);
        }
    }
}

}  // namespace
}  // namespace brennick

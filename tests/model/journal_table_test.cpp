// Every state a model's journal can be in, against every state the model can
// be found in (converted, original, cut short between records, torn inside
// one, changed outside or inside its records, copied, renamed, a variant
// that converts alike): what check says, whether a Convert finishes a run
// cut short, and what undo and its dry run do. The three agree, a real undo
// either gives the bytes back or writes nothing, the journal stays, and a
// real Convert followed by undo leads back to the bytes from before the
// first Convert that a journal still serves, or is refused with nothing
// written.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/pathtext.h"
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
// The model converted as m.mdl, then left so:
enum class ModelIs {
    AsLeft,  // as a finished Convert left it
    Original,
    CutShort,  // a Convert stopped after two records
    TornMix,   // one record, then a crash half-way through the second
    OtherSize,
    ChangedElsewhere,  // converted, then a byte changed outside the records
    ChangedAtRecord,   // converted, then a byte changed in a record
    Copied,            // converted, then copied to another name (another identity)
    Renamed,           // converted, then renamed (the same identity)
    Variant,           // another file: the original of a variant whose first record differs
};
constexpr std::size_t kJournalStates = 6;
constexpr std::size_t kModelStates = 10;

const char* Name(JournalIs j) {
    const char* names[] = {"NoJournal",     "PendingJournal", "SealedJournal",
                           "DamagedJournal", "OldJournal",     "OldJournalCutShort"};
    return names[static_cast<int>(j)];
}
const char* Name(ModelIs m) {
    const char* names[] = {"ModelAsLeft",          "ModelOriginal",          "ModelCutShort",
                           "ModelTornMix",         "ModelOfAnotherSize",     "ModelChangedElsewhere",
                           "ModelChangedAtARecord", "ModelCopied",           "ModelRenamed",
                           "ModelVariant"};
    return names[static_cast<int>(m)];
}

enum class CheckSays { Nothing, PartlyConverted, Damaged };
enum class UndoSays {
    Restored,
    NothingToUndo,    // no journal serves the file, nor records its path
    AlreadyOriginal,  // a journal serves it, and it holds its bytes from before
    Changed,          // none serves it, but one records its path: changed since converted
    Damaged,          // refused: the journal that fits it is damaged
};
// Where a real Convert followed by undo ends.
enum class Back {
    ToOriginal,       // the bytes from before the first Convert (with edits elsewhere kept)
    ToBeforeConvert,  // the bytes the file had before this Convert
    // Undo refuses and the file stays converted: a damaged journal fits the
    // converted file, or two journals of this very file disagree.
    Refused,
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
using M = ModelIs;
using U = UndoSays;
constexpr Back kOriginal = Back::ToOriginal;
constexpr Back kBefore = Back::ToBeforeConvert;
constexpr Back kRefused = Back::Refused;

// A journal that serves nothing, or none: every file is one no Convert has
// touched.
#define NO_JOURNAL(j)                                                          \
    {j, M::AsLeft, C::Nothing, false, U::NothingToUndo, kBefore},              \
        {j, M::Original, C::Nothing, false, U::NothingToUndo, kBefore},        \
        {j, M::CutShort, C::Nothing, false, U::NothingToUndo, kBefore},        \
        {j, M::TornMix, C::Nothing, false, U::NothingToUndo, kBefore},         \
        {j, M::OtherSize, C::Nothing, false, U::NothingToUndo, kBefore},       \
        {j, M::ChangedElsewhere, C::Nothing, false, U::NothingToUndo, kBefore}, \
        {j, M::ChangedAtRecord, C::Nothing, false, U::NothingToUndo, kBefore}, \
        {j, M::Copied, C::Nothing, false, U::NothingToUndo, kBefore},          \
        {j, M::Renamed, C::Nothing, false, U::NothingToUndo, kBefore},         \
        {j, M::Variant, C::Nothing, false, U::NothingToUndo, kBefore}

const Row kRows[] = {
    NO_JOURNAL(JournalIs::None),
    NO_JOURNAL(JournalIs::Pending),
    // Serves every state whole overwrites leave, under any name; a torn
    // record is finished; an edit elsewhere stays (undo says so); another
    // size or other bytes at a record make another file, which undo calls
    // changed at the path the journal records. The variant, converted, gets
    // its own bytes back by the identity its own journal records.
    {JournalIs::Sealed, M::AsLeft, C::Nothing, false, U::Restored, kOriginal},
    {JournalIs::Sealed, M::Original, C::Nothing, false, U::AlreadyOriginal, kOriginal},
    {JournalIs::Sealed, M::CutShort, C::PartlyConverted, true, U::Restored, kOriginal},
    {JournalIs::Sealed, M::TornMix, C::PartlyConverted, true, U::Restored, kOriginal},
    {JournalIs::Sealed, M::OtherSize, C::Nothing, false, U::Changed, kBefore},
    {JournalIs::Sealed, M::ChangedElsewhere, C::Nothing, false, U::Restored, kOriginal},
    {JournalIs::Sealed, M::ChangedAtRecord, C::Nothing, false, U::Changed, kBefore},
    {JournalIs::Sealed, M::Copied, C::Nothing, false, U::Restored, kOriginal},
    {JournalIs::Sealed, M::Renamed, C::Nothing, false, U::Restored, kOriginal},
    {JournalIs::Sealed, M::Variant, C::Nothing, false, U::NothingToUndo, kBefore},
    // Blocks every file its readable records fit, whatever it holds and
    // whatever its name: nothing is written until the user removes it.
    {JournalIs::Damaged, M::AsLeft, C::Damaged, false, U::Damaged, kBefore},
    {JournalIs::Damaged, M::Original, C::Damaged, false, U::Damaged, kBefore},
    {JournalIs::Damaged, M::CutShort, C::Damaged, false, U::Damaged, kBefore},
    {JournalIs::Damaged, M::TornMix, C::Damaged, false, U::Damaged, kBefore},
    {JournalIs::Damaged, M::OtherSize, C::Nothing, false, U::Changed, kBefore},
    {JournalIs::Damaged, M::ChangedElsewhere, C::Damaged, false, U::Damaged, kBefore},
    {JournalIs::Damaged, M::ChangedAtRecord, C::Nothing, false, U::Changed, kBefore},
    {JournalIs::Damaged, M::Copied, C::Damaged, false, U::Damaged, kBefore},
    {JournalIs::Damaged, M::Renamed, C::Damaged, false, U::Damaged, kBefore},
    // Converted, the variant is byte for byte the model converted: the
    // damaged journal fits it then, and blocks its undo.
    {JournalIs::Damaged, M::Variant, C::Nothing, false, U::NothingToUndo, kRefused},
    // As 1.0.0 judged: a finished Convert's journal fits only filler at every
    // record, of the file whose identity it records (and knows no key: an
    // edit elsewhere goes unseen). A copy is another file to it.
    {JournalIs::Legacy, M::AsLeft, C::Nothing, false, U::Restored, kOriginal},
    {JournalIs::Legacy, M::Original, C::Nothing, false, U::Changed, kBefore},
    // Cut short since (by hand: 1.0.0 marked only what it finished), the file
    // is converted under a journal of its own; then both journals of this
    // very file serve and disagree, and undo asks.
    {JournalIs::Legacy, M::CutShort, C::Nothing, false, U::Changed, kRefused},
    {JournalIs::Legacy, M::TornMix, C::Nothing, false, U::Changed, kBefore},
    {JournalIs::Legacy, M::OtherSize, C::Nothing, false, U::Changed, kBefore},
    {JournalIs::Legacy, M::ChangedElsewhere, C::Nothing, false, U::Restored, kOriginal},
    {JournalIs::Legacy, M::ChangedAtRecord, C::Nothing, false, U::Changed, kBefore},
    {JournalIs::Legacy, M::Copied, C::Nothing, false, U::NothingToUndo, kBefore},
    {JournalIs::Legacy, M::Renamed, C::Nothing, false, U::Restored, kOriginal},
    {JournalIs::Legacy, M::Variant, C::Nothing, false, U::NothingToUndo, kBefore},
    // One without its complete mark fits filler, originals or a mix.
    {JournalIs::LegacyCutShort, M::AsLeft, C::Nothing, false, U::Restored, kOriginal},
    {JournalIs::LegacyCutShort, M::Original, C::Nothing, false, U::AlreadyOriginal, kOriginal},
    {JournalIs::LegacyCutShort, M::CutShort, C::PartlyConverted, true, U::Restored, kOriginal},
    {JournalIs::LegacyCutShort, M::TornMix, C::PartlyConverted, true, U::Restored, kOriginal},
    {JournalIs::LegacyCutShort, M::OtherSize, C::Nothing, false, U::Changed, kBefore},
    {JournalIs::LegacyCutShort, M::ChangedElsewhere, C::Nothing, false, U::Restored, kOriginal},
    {JournalIs::LegacyCutShort, M::ChangedAtRecord, C::Nothing, false, U::Changed, kBefore},
    {JournalIs::LegacyCutShort, M::Copied, C::Nothing, false, U::NothingToUndo, kBefore},
    {JournalIs::LegacyCutShort, M::Renamed, C::Nothing, false, U::Restored, kOriginal},
    {JournalIs::LegacyCutShort, M::Variant, C::Nothing, false, U::NothingToUndo, kBefore},
};

const Row& RowOf(JournalIs journal, ModelIs model) {
    for (const Row& row : kRows)
        if (row.journal == journal && row.model == model) return row;
    ADD_FAILURE() << "no row for " << Name(journal) << " " << Name(model);
    return kRows[0];
}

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
    test::WriteLegacyJournal(state, path, complete, *files::IdentityAt(path));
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

// The variant: FiveRecords with another code in its first record.
Bytes VariantBytes() {
    Bytes bytes = FiveRecords();
    test::PutRecord(bytes, kFiveAt[0], test::kBomb);
    return bytes;
}

// The model's bytes for the state asked for.
Bytes ModelBytes(ModelIs model) {
    Bytes bytes = FirstOverwritten(5);
    switch (model) {
        case M::AsLeft:
        case M::Copied:
        case M::Renamed:
            break;
        case M::Original:
            bytes = FiveRecords();
            break;
        case M::CutShort:
            bytes = FirstOverwritten(2);
            break;
        case M::TornMix:
            // Record 2 crosses a page: its first page as filler, the rest not.
            bytes = FirstOverwritten(1);
            std::copy_n(kFiller.begin(), 4096 - kFiveAt[1], bytes.begin() + kFiveAt[1]);
            break;
        case M::OtherSize:
            bytes.push_back(0);
            break;
        case M::ChangedElsewhere:
            bytes[50] ^= 0xFF;
            break;
        case M::ChangedAtRecord:
            bytes[kFiveAt[0] + 8] = 0x55;
            break;
        case M::Variant:
            bytes = VariantBytes();
            break;
    }
    return bytes;
}

// What undo gives back when it restores: the original, with an edit made
// elsewhere kept.
Bytes OriginalOf(ModelIs model) {
    Bytes original = FiveRecords();
    if (model == M::ChangedElsewhere) original[50] ^= 0xFF;
    if (model == M::Variant) original = VariantBytes();
    return original;
}

// Records of FiveRecords that the model holds as filler.
std::int64_t FillerIn(ModelIs model) { return model == M::CutShort ? 2 : 1; }

// One state on a fresh copy: its own state folder, and the model m.mdl
// converted, its journal left as asked, then the file under test left as
// asked (m.mdl itself, or another name).
struct Fresh {
    explicit Fresh(const Row& row) {
        const fs::path converted = dir / "m.mdl";
        LeaveJournal(converted, state, row.journal);
        if (const auto journal = TheJournal(state)) journalId = JournalIdOf(*journal);
        path = converted;
        switch (row.model) {
            case M::Copied:
                path = dir / "copy.mdl";
                fs::copy_file(converted, path);
                break;
            case M::Renamed:
                path = dir / "renamed.mdl";
                fs::rename(converted, path);
                break;
            case M::Variant:
                path = dir / "variant.mdl";
                WriteBytes(path, ModelBytes(row.model));
                break;
            default:
                WriteBytes(path, ModelBytes(row.model));
                break;
        }
        before = ReadBytes(path);
    }
    std::string Name() const { return base::Utf8Of(path.filename()); }
    TestStateFolder state;
    TempDir dir;
    fs::path path;
    Bytes before;
    std::string journalId;  // of the journal left, if one is listed
};

std::string Damaged(const Fresh& f) {
    return "the journal of " + f.Name() + " is damaged (journal " + f.journalId +
           "); nothing was changed";
}

void ExpectUndoSays(const UndoReport& report, UndoSays says, const Fresh& f) {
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
                          ": " + f.Name() + " already holds its bytes from before Convert");
            break;
        case UndoSays::Changed:
            EXPECT_EQ(report.result, UndoResult::Changed);
            EXPECT_EQ(report.error, kChangedSinceConverted);
            break;
        case UndoSays::Damaged:
            EXPECT_EQ(report.result, UndoResult::Failed);
            EXPECT_EQ(report.error, Damaged(f));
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
                    EXPECT_EQ(notice->journal, f.journalId);
                }
                break;
        }
        ConvertOptions dry;
        dry.dryRun = true;
        const ConvertReport convert = RunConvert(f.path, {}, dry);
        EXPECT_EQ(convert.finishedInterrupted, row.convertFinishes);
        EXPECT_EQ(convert.error, row.check == CheckSays::Damaged ? Damaged(f) : "");
        UndoOptions dryUndo;
        dryUndo.dryRun = true;
        ExpectUndoSays(RunUndo(f.path, dryUndo), row.undo, f);
        EXPECT_EQ(ReadBytes(f.path), f.before);
    }
    {
        // Undo gives back every original byte, keeping an edit made
        // elsewhere, or writes nothing; the journal stays, in the new format
        // once undo wrote.
        Fresh f(row);
        const UndoReport undo = RunUndo(f.path);
        ExpectUndoSays(undo, row.undo, f);
        const bool restored = row.undo == UndoSays::Restored;
        EXPECT_EQ(ReadBytes(f.path), restored ? OriginalOf(row.model) : f.before);
        if (restored) {
            EXPECT_FALSE(InspectJournals(f.path).has_value());
            // Served still; but the key of a file edited elsewhere is its
            // journal's no more, unless undo kept the journal anew (1.0.0):
            // the file at the journal's path has changed since.
            const bool keyChanged =
                row.model == M::ChangedElsewhere && row.journal == JournalIs::Sealed;
            ExpectUndoSays(RunUndo(f.path),
                           keyChanged ? UndoSays::Changed : UndoSays::AlreadyOriginal, f);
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
            EXPECT_EQ(convert.error, Damaged(f));
            EXPECT_EQ(ReadBytes(f.path), f.before);
        } else {
            EXPECT_EQ(convert.error, "");
            // Converted whole: check has nothing to say, unless a damaged
            // journal fits the converted file.
            const auto notice = InspectJournals(f.path);
            EXPECT_EQ(notice.has_value(),
                      row.back == Back::Refused && row.journal == JournalIs::Damaged);
        }
        const UndoReport undo = RunUndo(f.path);
        switch (row.back) {
            case Back::ToOriginal:
                EXPECT_EQ(ReadBytes(f.path), OriginalOf(row.model));
                break;
            case Back::ToBeforeConvert:
                EXPECT_EQ(ReadBytes(f.path), f.before);
                break;
            case Back::Refused:
                // Converted by this run, then refused: not "nothing to undo".
                EXPECT_EQ(convert.error, "");
                EXPECT_TRUE(undo.result == UndoResult::Ambiguous ||
                            (undo.result == UndoResult::Failed && undo.error == Damaged(f)))
                    << undo.error;
                EXPECT_EQ(undo.restored, 0);
                EXPECT_EQ(ReadBytes(f.path), FirstOverwritten(5));
                break;
        }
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
    EXPECT_EQ(pairs.size(), kJournalStates * kModelStates);
}

TEST(JournalAndModelTable, AWrongRowFails) {
    // Each field of a few rows, set to another value: the row no longer holds.
    const Row samples[] = {RowOf(JournalIs::Sealed, M::CutShort), RowOf(JournalIs::Damaged, M::AsLeft),
                           RowOf(JournalIs::Legacy, M::ChangedElsewhere),
                           RowOf(JournalIs::Sealed, M::Original), RowOf(JournalIs::Sealed, M::OtherSize),
                           RowOf(JournalIs::Legacy, M::Copied),
                           RowOf(JournalIs::Damaged, M::Variant)};
    for (const Row& sample : samples) {
        SCOPED_TRACE(std::string(Name(sample.journal)) + " " + Name(sample.model));
        std::vector<Row> wrong;
        for (const CheckSays check : {C::Nothing, C::PartlyConverted, C::Damaged})
            if (check != sample.check) wrong.push_back(sample), wrong.back().check = check;
        wrong.push_back(sample), wrong.back().convertFinishes = !sample.convertFinishes;
        for (const UndoSays undo :
             {U::Restored, U::NothingToUndo, U::AlreadyOriginal, U::Changed, U::Damaged})
            if (undo != sample.undo) wrong.push_back(sample), wrong.back().undo = undo;
        for (const Back back : {kOriginal, kBefore, kRefused})
            if (back != sample.back && !(sample.model == M::Original && back != kRefused &&
                                         sample.back != kRefused))  // the same bytes there
                wrong.push_back(sample), wrong.back().back = back;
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

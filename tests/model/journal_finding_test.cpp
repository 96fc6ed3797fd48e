// A journal is never lost or misapplied: one run per model at a time, the
// journal found by what the file holds whatever its name, its copies or its
// mount, and kept while the drive that holds its model is away.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "base/pathtext.h"
#include "files/fileidentity.h"
#include "files/regularfile.h"
#include "files/runlock.h"
#include "five_records.h"
#include "model/convert.h"
#include "model/journal.h"
#include "model/journalstore.h"
#include "model/prune.h"
#include "model/undo.h"
#include "support/journal_files.h"
#include "support/state_folder.h"
#include "support/test_files.h"

namespace brennick {
namespace {

using test::Bytes;
using test::FirstOverwritten;
using test::FiveRecords;
using test::ReadBytes;
using test::TempDir;
using test::TestStateFolder;
using test::WriteBytes;
namespace fs = std::filesystem;

// A Convert that stops after its first two records, as a crash would.
void ConvertTwoOfFive(const fs::path& model) {
    ConvertOptions options;
    options.stopRequested = [asked = 0]() mutable { return asked++ == 2; };
    ASSERT_TRUE(RunConvert(model, {}, options).interrupted);
}

std::vector<fs::path> JournalFiles(const TestStateFolder& state) {
    return test::StateFilesOf(state, {StateFileKind::Journal});
}

class JournalOfOneModel : public ::testing::Test {
  protected:
    TestStateFolder state_;
    TempDir dir_;
    fs::path path_ = dir_ / "m.mdl";
};

using OneRunAtATime = JournalOfOneModel;

TEST_F(OneRunAtATime, AnotherRunKeepsConvertAndUndoOutWhateverTheFileHolds) {
    struct Case {
        const char* name;
        std::size_t converted;  // records converted before
        bool partly;
    };
    const Case cases[] = {{"untouched", 0, false}, {"cut short", 2, true}, {"converted", 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestStateFolder state;
        WriteBytes(path_, FiveRecords());
        if (c.converted == 2) ConvertTwoOfFive(path_);
        if (c.converted == 5) {
            ASSERT_EQ(RunConvert(path_, {}).error, "");
        }
        const Bytes before = ReadBytes(path_);
        ASSERT_EQ(InspectJournals(path_).has_value(), c.partly);

        files::RegularFile other;
        std::string error;
        ASSERT_TRUE(other.Open(path_, files::RegularFile::Mode::Update, error)) << error;
        ASSERT_EQ(files::TryLockForRun(other, error), files::RunLock::Taken) << error;
        // A run in progress is no run cut short; neither Convert nor undo
        // touches the model meanwhile.
        EXPECT_FALSE(InspectJournals(path_).has_value());
        const ConvertReport convert = RunConvert(path_, {});
        EXPECT_EQ(convert.error, files::kAnotherRun);
        EXPECT_EQ(convert.overwritten, 0);
        const UndoReport undo = RunUndo(path_);
        EXPECT_EQ(undo.result, UndoResult::Failed);
        EXPECT_EQ(undo.error, files::kAnotherRun);
        EXPECT_EQ(ReadBytes(path_), before);

        ASSERT_TRUE(other.Close(error));
        EXPECT_EQ(InspectJournals(path_).has_value(), c.partly);
        if (c.converted > 0) {
            EXPECT_EQ(RunUndo(path_).result, UndoResult::Restored);
            EXPECT_EQ(ReadBytes(path_), FiveRecords());
        }
    }
}

// What a drive mounted again under another device number shows: the model
// keeps its bytes and its file number, its device number changes. Here the
// journal's recorded identity changes instead, which the search sees the
// same way.
void RecordAnotherDevice(const TestStateFolder& state) {
    const auto journals = JournalFiles(state);
    ASSERT_EQ(journals.size(), 1u);
    const ParsedJournal parsed = ParseJournal(ReadBytes(journals.front()));
    ASSERT_TRUE(parsed.sealed);
    Journal journal = *parsed.journal;
    journal.identity.device += 1;
    WriteBytes(journals.front(), EncodeJournal(journal));
}

// Found under any name or identity, a Convert cut short is what check
// reports and what a dry undo would undo whole. Run again, Convert finishes
// it under that journal when the journal is this very file's: its identity,
// or its path when a drive mounted again shows the file under another
// device number. A copy elsewhere may be another model that holds the same
// bytes, and is converted under a journal of its own of what it holds: its
// undo then gives back the bytes that Convert found, and the first journal,
// named, the rest.
TEST_F(JournalOfOneModel, AConvertCutShortIsFoundByWhatTheFileHolds) {
    struct Case {
        const char* name;
        // Gives the model's new name.
        std::function<fs::path(const fs::path&, const TestStateFolder&)> change;
        bool finishesFirst;  // under the first journal
    };
    const Case cases[] = {
        {"a hard link",
         [](const fs::path& model, const TestStateFolder&) {
             fs::create_hard_link(model, model.parent_path() / "alias.mdl");
             return model.parent_path() / "alias.mdl";
         },
         true},
        {"a rename",
         [](const fs::path& model, const TestStateFolder&) {
             fs::rename(model, model.parent_path() / "renamed.mdl");
             return model.parent_path() / "renamed.mdl";
         },
         true},
        {"a copy in another folder",
         [](const fs::path& model, const TestStateFolder&) {
             fs::create_directories(model.parent_path() / "elsewhere");
             fs::copy_file(model, model.parent_path() / "elsewhere" / "copy.mdl");
             return model.parent_path() / "elsewhere" / "copy.mdl";
         },
         false},
        {"another device number",
         [](const fs::path& model, const TestStateFolder& state) {
             RecordAnotherDevice(state);
             return model;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestStateFolder state;
        TempDir dir;
        WriteBytes(dir / "m.mdl", FiveRecords());
        ConvertTwoOfFive(dir / "m.mdl");
        const fs::path now = c.change(dir / "m.mdl", state);
        const auto notice = InspectJournals(now);
        ASSERT_TRUE(notice.has_value());
        EXPECT_FALSE(notice->damaged);
        EXPECT_EQ(notice->records, 5);
        EXPECT_EQ(notice->filler, 2);
        const std::string first = notice->journal;
        UndoOptions dry;
        dry.dryRun = true;
        const UndoReport wouldUndo = RunUndo(now, dry);
        if (c.finishesFirst) {
            EXPECT_EQ(wouldUndo.result, UndoResult::Restored);
            EXPECT_EQ(wouldUndo.restored, 2);
        } else {
            // Kept for another file: named, not taken (it may be another
            // model's).
            EXPECT_EQ(wouldUndo.result, UndoResult::Ambiguous);
            ASSERT_EQ(wouldUndo.choices.size(), 1u);
            EXPECT_EQ(wouldUndo.choices[0].id, first);
        }

        const ConvertReport convert = RunConvert(now, {});
        EXPECT_EQ(convert.error, "");
        EXPECT_EQ(convert.finishedInterrupted, c.finishesFirst);
        EXPECT_EQ(convert.overwritten, 3);
        EXPECT_EQ(ReadBytes(now), FirstOverwritten(5));
        EXPECT_FALSE(InspectJournals(now).has_value());
        EXPECT_EQ(JournalFiles(state).size(), c.finishesFirst ? 1u : 2u);
        const UndoReport undo = RunUndo(now);
        EXPECT_EQ(undo.result, UndoResult::Restored) << undo.error;
        if (c.finishesFirst) {
            // Undone whole; check and undo then agree that nothing is left.
            EXPECT_EQ(undo.restored, 5);
            EXPECT_EQ(ReadBytes(now), FiveRecords());
            EXPECT_FALSE(InspectJournals(now).has_value());
        } else {
            EXPECT_EQ(undo.restored, 3);
            EXPECT_EQ(ReadBytes(now), FirstOverwritten(2));
            // Its own journal has nothing more to give; the first one still
            // serves it, and check says so.
            const auto left = InspectJournals(now);
            ASSERT_TRUE(left.has_value());
            EXPECT_EQ(left->journal, first);
            EXPECT_EQ(left->filler, 2);
            UndoOptions named;
            named.journal = first;
            EXPECT_EQ(RunUndo(now, named).result, UndoResult::Restored);
            EXPECT_EQ(ReadBytes(now), FiveRecords());
        }
        const UndoReport again = RunUndo(now);
        EXPECT_EQ(again.result, UndoResult::NothingToUndo);
        EXPECT_EQ(again.error, std::string(kNothingToUndo) + ": " + base::Utf8Of(now.filename()) +
                                   " already holds its bytes from before Convert");
        EXPECT_EQ(JournalFiles(state).size(), c.finishesFirst ? 1u : 2u) << "undo keeps journals";
    }
}

TEST_F(JournalOfOneModel, UndoOfACutShortCopyGivesBackTheOriginal) {
    // The copy is not the file the journal was kept for: though it is the
    // only journal that serves it, a file partly converted under it may be
    // another model with filler where this one had a record, so undo names
    // it and writes nothing; named, it undoes the copy.
    WriteBytes(path_, FiveRecords());
    ConvertTwoOfFive(path_);
    fs::copy_file(path_, dir_ / "copy.mdl");
    const UndoReport asked = RunUndo(dir_ / "copy.mdl");
    EXPECT_EQ(asked.result, UndoResult::Ambiguous);
    EXPECT_NE(asked.error.find("kept for another file"), std::string::npos) << asked.error;
    ASSERT_EQ(asked.choices.size(), 1u);
    EXPECT_EQ(ReadBytes(dir_ / "copy.mdl"), ReadBytes(path_));
    UndoOptions named;
    named.journal = asked.choices[0].id;
    const UndoReport undo = RunUndo(dir_ / "copy.mdl", named);
    EXPECT_EQ(undo.result, UndoResult::Restored) << undo.error;
    EXPECT_EQ(undo.restored, 2);
    EXPECT_EQ(ReadBytes(dir_ / "copy.mdl"), FiveRecords());
    EXPECT_FALSE(InspectJournals(dir_ / "copy.mdl").has_value());
    EXPECT_EQ(ReadBytes(path_), FirstOverwritten(2)) << "the file itself as it was";
}

TEST_F(JournalOfOneModel, AnUnpluggedDriveKeepsItsJournals) {
    // A drive's folder that is not there says nothing about its models, and
    // nor does a model deleted: only the user removes a journal.
    const fs::path drive = dir_ / "drive";
    fs::create_directories(drive);
    const Bytes other = test::Model(3, 2, 1);  // of another size: no journal serves both
    WriteBytes(drive / "done.mdl", FiveRecords());
    WriteBytes(drive / "cut.mdl", other);
    ASSERT_EQ(RunConvert(drive / "done.mdl", {}).error, "");
    ConvertTwoOfFive(drive / "cut.mdl");
    const auto journals = test::StateFileNamesOf(state_);
    EXPECT_EQ(JournalFiles(state_).size(), 2u);
    fs::rename(drive, dir_ / "away");
    EXPECT_EQ(PruneJournals(), 0u);
    EXPECT_EQ(test::StateFileNamesOf(state_), journals);

    // Back again: both journals serve.
    fs::rename(dir_ / "away", drive);
    EXPECT_TRUE(InspectJournals(drive / "cut.mdl").has_value());
    EXPECT_EQ(RunUndo(drive / "done.mdl").result, UndoResult::Restored);
    EXPECT_EQ(RunUndo(drive / "cut.mdl").result, UndoResult::Restored);
    EXPECT_EQ(ReadBytes(drive / "done.mdl"), FiveRecords());
    EXPECT_EQ(ReadBytes(drive / "cut.mdl"), other);

    // Deleted: the journals stay, and serve a copy kept elsewhere.
    ASSERT_EQ(RunConvert(drive / "done.mdl", {}).error, "");
    fs::copy_file(drive / "done.mdl", dir_ / "kept.mdl");
    fs::remove(drive / "done.mdl");
    fs::remove(drive / "cut.mdl");
    EXPECT_EQ(PruneJournals(), 0u);
    EXPECT_EQ(JournalFiles(state_).size(), 2u);
    EXPECT_EQ(RunUndo(dir_ / "kept.mdl").result, UndoResult::Restored);
    EXPECT_EQ(ReadBytes(dir_ / "kept.mdl"), FiveRecords());
}

}  // namespace
}  // namespace brennick

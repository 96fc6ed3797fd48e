// Convert and undo ended at once, as by kill -9 or a crash, at each moment
// that leaves the file and its journal in a state of their own (a program
// of the tests that ends itself there, crash_program.cpp). Check then names
// the file exactly when it was left partly converted; the next Convert must
// give exactly what an uninterrupted Convert gives, and undo the original;
// an undo ended so can be run again, or the file converted instead.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/pathtext.h"
#include "model/convert.h"
#include "model/five_records.h"
#include "model/journalstore.h"
#include "model/prune.h"
#include "model/undo.h"
#include "support/host.h"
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

// Runs the program up to point, where it must end itself.
void CrashAt(const std::string& command, const std::filesystem::path& model,
             const std::string& point) {
    const test::ProgramResult run =
        test::RunProgram(BRENNICK_CRASH_PROGRAM, {command, base::Utf8Of(model), point});
    EXPECT_NE(run.out.find("at " + point), std::string::npos)
        << "the program never reached " << point << ": " << run.out << run.err;
    EXPECT_NE(run.status, 0);
}

class Crash : public ::testing::Test {
  protected:
    std::size_t Count(StateFileKind kind) const {
        return test::StateFilesOf(*state_, {kind}).size();
    }
    std::size_t JournalCount() const { return Count(StateFileKind::Journal); }

    std::unique_ptr<TestStateFolder> state_ = std::make_unique<TestStateFolder>();
    TempDir dir_;
    std::filesystem::path path_ = dir_ / "m.mdl";
};

TEST_F(Crash, DuringConvertTheNextConvertFinishesItAndUndoGoesBack) {
    // Records 2 and 3 cross a page boundary: torn there, their first part is
    // filler and the rest as it was.
    const std::string tornSecond =
        "inside-record:2:" + std::to_string(kFiveAt[1]) + ":" + std::to_string(4096 - kFiveAt[1]);
    const std::string tornThird =
        "inside-record:3:" + std::to_string(kFiveAt[2]) + ":" + std::to_string(8192 - kFiveAt[2]);
    Bytes tornSecondBytes = FirstOverwritten(1);
    std::copy_n(kFiller.begin(), 4096 - kFiveAt[1], tornSecondBytes.begin() + kFiveAt[1]);
    Bytes tornThirdBytes = FirstOverwritten(2);
    std::copy_n(kFiller.begin(), 8192 - kFiveAt[2], tornThirdBytes.begin() + kFiveAt[2]);
    struct Case {
        std::string point;
        Bytes left;    // what the crash leaves of the model
        bool partly;   // check names it, and the next Convert finishes it
        bool pending;  // a journal is left under its private name
        std::size_t journals;
    };
    const Case cases[] = {
        {"journal-written", FiveRecords(), false, true, 0},
        {"journal-named", FiveRecords(), false, false, 1},
        {"journal-durable", FiveRecords(), false, false, 1},
        {"backup", FiveRecords(), false, false, 1},
        {"before-write", FiveRecords(), false, false, 1},
        {"between-records:1", FiveRecords(), false, false, 1},
        {"inside-record:1", FiveRecords(), false, false, 1},
        {"between-records:4", FirstOverwritten(3), true, false, 1},
        {tornSecond, tornSecondBytes, true, false, 1},
        {tornThird, tornThirdBytes, true, false, 1},
        {"model-flushed", FirstOverwritten(5), false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        state_.reset();
        state_ = std::make_unique<TestStateFolder>();
        WriteBytes(path_, FiveRecords());
        CrashAt("convert", path_, c.point);
        EXPECT_EQ(ReadBytes(path_), c.left);
        EXPECT_EQ(JournalCount(), c.journals);
        EXPECT_EQ(Count(StateFileKind::Pending), c.pending ? 1u : 0u);
        const auto notice = InspectJournals(path_);
        ASSERT_EQ(notice.has_value(), c.partly);
        if (notice) {
            EXPECT_FALSE(notice->damaged);
            EXPECT_EQ(notice->records, 5);
        }

        const ConvertReport next = RunConvert(path_, {});
        EXPECT_EQ(next.error, "");
        EXPECT_EQ(next.finishedInterrupted, c.partly);
        EXPECT_EQ(ReadBytes(path_), FirstOverwritten(5)) << "as if never interrupted";
        EXPECT_FALSE(InspectJournals(path_).has_value());
        EXPECT_EQ(JournalCount(), 1u) << "the journal of the run cut short, or its twin";

        const UndoReport undo = RunUndo(path_);
        EXPECT_EQ(undo.result, UndoResult::Restored) << undo.error;
        EXPECT_EQ(ReadBytes(path_), FiveRecords());
        EXPECT_EQ(JournalCount(), 1u) << "undo keeps the journal";
        EXPECT_FALSE(InspectJournals(path_).has_value());
    }
}

TEST_F(Crash, WhileANewJournalIsWrittenTheEarlierOneStands) {
    // Converted once, a record added since; the second Convert ends while its
    // journal is being written, before it has its name. The first journal
    // still stands, so undo goes back to the very first bytes, the added
    // record included.
    WriteBytes(path_, FiveRecords());
    ASSERT_EQ(RunConvert(path_, {}).error, "");
    Bytes added = FirstOverwritten(5);
    test::PutRecord(added, 2000, test::kBomb);
    WriteBytes(path_, added);
    CrashAt("convert", path_, "journal-written");
    EXPECT_EQ(ReadBytes(path_), added);
    EXPECT_EQ(JournalCount(), 1u);
    EXPECT_EQ(Count(StateFileKind::Pending), 1u) << "the new one, under its private name";
    EXPECT_EQ(PruneJournals(), 0u) << "left less than an hour ago";
    EXPECT_FALSE(InspectJournals(path_).has_value());
    const UndoReport undo = RunUndo(path_);
    ASSERT_EQ(undo.result, UndoResult::Restored) << undo.error;
    EXPECT_NE(undo.warning, "") << "changed outside its records since";
    Bytes expected = FiveRecords();
    test::PutRecord(expected, 2000, test::kBomb);
    EXPECT_EQ(ReadBytes(path_), expected);
}

TEST_F(Crash, DuringUndoUndoOrConvertCanBeRunAgain) {
    struct Case {
        const char* point;
        std::size_t restored;  // records the crash left restored
    };
    const Case cases[] = {{"undo-chosen", 0},    {"undo-between:1", 0}, {"undo-inside:2", 1},
                          {"undo-between:3", 2}, {"undo-between:5", 4}, {"undo-flushed", 5}};
    for (const Case& c : cases) {
        for (const bool convertInstead : {false, true}) {
            SCOPED_TRACE(std::string(c.point) + (convertInstead ? ", then convert" : ", then undo"));
            state_.reset();
            state_ = std::make_unique<TestStateFolder>();
            WriteBytes(path_, FiveRecords());
            ASSERT_EQ(RunConvert(path_, {}).error, "");
            CrashAt("undo", path_, c.point);
            Bytes left = FiveRecords();
            for (std::size_t i = c.restored; i < 5; ++i)
                std::copy_n(kFiller.begin(), kRecordSize,
                            left.begin() + static_cast<std::ptrdiff_t>(kFiveAt[i]));
            EXPECT_EQ(ReadBytes(path_), left);
            const bool partly = c.restored > 0 && c.restored < 5;
            const auto notice = InspectJournals(path_);
            ASSERT_EQ(notice.has_value(), partly);
            if (notice) {
                EXPECT_EQ(notice->filler, static_cast<std::int64_t>(5 - c.restored));
            }
            if (convertInstead) {
                const ConvertReport convert = RunConvert(path_, {});
                EXPECT_EQ(convert.error, "");
                EXPECT_EQ(convert.finishedInterrupted, partly);
                EXPECT_EQ(ReadBytes(path_), FirstOverwritten(5));
            }
            const UndoReport undo = RunUndo(path_);
            if (!convertInstead && c.restored == 5) {
                EXPECT_EQ(undo.result, UndoResult::NothingToUndo);
            } else {
                EXPECT_EQ(undo.result, UndoResult::Restored) << undo.error;
            }
            EXPECT_EQ(ReadBytes(path_), FiveRecords());
            EXPECT_EQ(JournalCount(), 1u);
            EXPECT_FALSE(InspectJournals(path_).has_value());
        }
    }
}

}  // namespace
}  // namespace brennick

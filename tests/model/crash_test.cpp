// Convert and undo ended at once, as by kill -9 or a crash, at each moment
// that leaves the file and its journal in a state of their own (a program
// of the tests that ends itself there, crash_program.cpp). The next Convert
// must then give exactly what an uninterrupted Convert gives, and undo the
// original; an undo ended so can be run again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/pathtext.h"
#include "model/convert.h"
#include "model/five_records.h"
#include "model/undo.h"
#include "support/host.h"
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
    std::size_t JournalCount() const {
        std::size_t count = 0;
        for (const std::string& name : state_.Files())
            if (name.size() > 8 && name.substr(name.size() - 8) == ".journal") ++count;
        return count;
    }

    TestStateFolder state_;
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
    struct Case {
        std::string point;
        bool interrupted;  // the journal then says a Convert did not finish
    };
    const Case cases[] = {
        {"before-journal", false},   {"journal-begun", false},    {"journal-in-place", true},
        {"between-records:1", true}, {"between-records:4", true}, {tornSecond, true},
        {tornThird, true},           {"model-flushed", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        WriteBytes(path_, FiveRecords());
        CrashAt("convert", path_, c.point);
        const auto interrupted = FindInterrupted(path_);
        EXPECT_EQ(interrupted.has_value(), c.interrupted);

        const ConvertReport next = RunConvert(path_, {});
        EXPECT_EQ(next.error, "");
        EXPECT_EQ(next.finishedInterrupted, c.interrupted);
        EXPECT_EQ(ReadBytes(path_), FirstOverwritten(5)) << "as if never interrupted";
        EXPECT_FALSE(FindInterrupted(path_).has_value());
        EXPECT_EQ(JournalCount(), 1u);

        const UndoReport undo = RunUndo(path_);
        EXPECT_EQ(undo.result, UndoResult::Restored) << undo.error;
        EXPECT_EQ(ReadBytes(path_), FiveRecords());
        EXPECT_EQ(JournalCount(), 0u);
    }
}

TEST_F(Crash, WhileANewJournalIsWrittenTheEarlierOneStands) {
    // Converted once, a record added since; the second Convert ends while its
    // journal is being written. The first journal still stands, so undo goes
    // back to the very first bytes, the added record included.
    WriteBytes(path_, FiveRecords());
    ASSERT_EQ(RunConvert(path_, {}).error, "");
    Bytes added = FirstOverwritten(5);
    test::PutRecord(added, 2000, test::kBomb);
    WriteBytes(path_, added);
    CrashAt("convert", path_, "journal-begun");
    EXPECT_EQ(ReadBytes(path_), added);
    EXPECT_FALSE(FindInterrupted(path_).has_value());
    ASSERT_EQ(RunUndo(path_).result, UndoResult::Restored);
    Bytes expected = FiveRecords();
    test::PutRecord(expected, 2000, test::kBomb);
    EXPECT_EQ(ReadBytes(path_), expected);
}

TEST_F(Crash, DuringUndoUndoOrConvertCanBeRunAgain) {
    const char* points[] = {"undo-marked", "undo-between:1", "undo-between:3", "undo-flushed"};
    for (const char* point : points) {
        for (const bool convertInstead : {false, true}) {
            SCOPED_TRACE(std::string(point) + (convertInstead ? ", then convert" : ", then undo"));
            WriteBytes(path_, FiveRecords());
            ASSERT_EQ(RunConvert(path_, {}).error, "");
            CrashAt("undo", path_, point);
            const auto interrupted = FindInterrupted(path_);
            ASSERT_TRUE(interrupted.has_value());
            EXPECT_TRUE(interrupted->undo);
            if (convertInstead) {
                const ConvertReport convert = RunConvert(path_, {});
                EXPECT_EQ(convert.error, "");
                EXPECT_TRUE(convert.finishedInterrupted);
                EXPECT_EQ(ReadBytes(path_), FirstOverwritten(5));
            }
            const UndoReport undo = RunUndo(path_);
            EXPECT_EQ(undo.result, UndoResult::Restored) << undo.error;
            EXPECT_EQ(ReadBytes(path_), FiveRecords());
            EXPECT_EQ(JournalCount(), 0u);
        }
    }
}

}  // namespace
}  // namespace brennick

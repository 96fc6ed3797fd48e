// A journal is never lost or misapplied: one run per model at a time, the
// journal found by the file whatever its name or mount, and kept while the
// drive that holds its model is away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "files/fileidentity.h"
#include "files/regularfile.h"
#include "files/runlock.h"
#include "five_records.h"
#include "model/convert.h"
#include "model/journal.h"
#include "model/journalfile.h"
#include "model/prune.h"
#include "model/undo.h"
#include "support/state_folder.h"
#include "support/test_files.h"

namespace brennick {
namespace {

using test::Bytes;
using test::FiveRecords;
using test::ReadBytes;
using test::TempDir;
using test::TestStateFolder;
using test::WriteBytes;
namespace fs = std::filesystem;

// A Convert that stops after its first two records: its journal is left
// incomplete, as after a crash.
void ConvertTwoOfFive(const fs::path& model) {
    ConvertOptions options;
    options.stopRequested = [asked = 0]() mutable { return asked++ == 2; };
    ASSERT_TRUE(RunConvert(model, {}, options).interrupted);
}

class JournalOfOneModel : public ::testing::Test {
  protected:
    TestStateFolder state_;
    TempDir dir_;
    fs::path path_ = dir_ / "m.mdl";
};

using OneRunAtATime = JournalOfOneModel;

TEST_F(OneRunAtATime, AnotherRunWritesNothingAndSaysSo) {
    const Bytes original = FiveRecords();
    WriteBytes(path_, original);
    ConvertTwoOfFive(path_);
    const Bytes half = ReadBytes(path_);
    ASSERT_TRUE(FindInterrupted(path_).has_value());

    files::RegularFile other;
    std::string error;
    ASSERT_TRUE(other.Open(path_, files::RegularFile::Mode::Update, error)) << error;
    ASSERT_EQ(files::TryLockForRun(other, error), files::RunLock::Taken) << error;
    // A run in progress is no interrupted one; neither Convert nor undo
    // touches the model meanwhile.
    EXPECT_FALSE(FindInterrupted(path_).has_value());
    EXPECT_EQ(RunConvert(path_, {}).error, files::kAnotherRun);
    const UndoReport undo = RunUndo(path_);
    EXPECT_EQ(undo.result, UndoResult::Failed);
    EXPECT_EQ(undo.error, files::kAnotherRun);
    EXPECT_EQ(ReadBytes(path_), half);

    ASSERT_TRUE(other.Close(error));
    EXPECT_TRUE(FindInterrupted(path_).has_value());
    EXPECT_EQ(RunUndo(path_).result, UndoResult::Restored);
    EXPECT_EQ(ReadBytes(path_), original);
}

std::string Hex16(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// What a drive mounted again under another device number shows: the model
// keeps its file number, its device number changes. Here the journal is moved
// to the other device instead, which the search sees the same way.
void MoveJournalToAnotherDevice(const fs::path& model) {
    const auto identity = *files::IdentityAt(model);
    JournalFile journal;
    std::string error;
    ASSERT_TRUE(journal.Locate(model, identity, error)) << error;
    const auto standing = journal.Read();
    ASSERT_TRUE(standing.has_value());
    Bytes moved;
    const files::FileIdentity elsewhere{identity.device + 1, identity.file};
    AppendHeaderEntry(moved, standing->model, elsewhere, standing->modelSize);
    for (const JournalRecord& record : standing->records)
        AppendRecordEntry(moved, record.offset, record.Original());
    WriteBytes(
        journal.Folder() / (Hex16(elsewhere.device) + "-" + Hex16(elsewhere.file) + ".journal"),
        moved);
    fs::remove(journal.Path());
}

TEST_F(JournalOfOneModel, AnInterruptedConvertIsFoundUnderAnyName) {
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path&)> change;  // gives the model's new name
    };
    const Case cases[] = {
        {"a hard link",
         [](const fs::path& model) {
             fs::create_hard_link(model, model.parent_path() / "alias.mdl");
             return model.parent_path() / "alias.mdl";
         }},
        {"a rename",
         [](const fs::path& model) {
             fs::rename(model, model.parent_path() / "renamed.mdl");
             return model.parent_path() / "renamed.mdl";
         }},
        {"another device number",
         [](const fs::path& model) {
             MoveJournalToAnotherDevice(model);
             return model;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestStateFolder state;
        TempDir dir;
        const Bytes original = FiveRecords();
        WriteBytes(dir / "m.mdl", original);
        ConvertTwoOfFive(dir / "m.mdl");
        const fs::path now = c.change(dir / "m.mdl");
        const auto interrupted = FindInterrupted(now);
        ASSERT_TRUE(interrupted.has_value());
        EXPECT_EQ(interrupted->records, 5);
        // Finished, never replaced by a fresh journal; then undone whole.
        const ConvertReport convert = RunConvert(now, {});
        EXPECT_EQ(convert.error, "");
        EXPECT_TRUE(convert.finishedInterrupted);
        EXPECT_EQ(convert.finished, 3);
        EXPECT_EQ(RunUndo(now).result, UndoResult::Restored);
        EXPECT_EQ(ReadBytes(now), original);
    }
}

TEST_F(JournalOfOneModel, AnUnpluggedDriveKeepsItsJournals) {
    // A drive's folder that is not there says nothing about its models.
    const fs::path drive = dir_ / "drive";
    fs::create_directories(drive);
    const Bytes original = FiveRecords();
    WriteBytes(drive / "done.mdl", original);
    WriteBytes(drive / "cut.mdl", original);
    ASSERT_EQ(RunConvert(drive / "done.mdl", {}).error, "");
    ConvertTwoOfFive(drive / "cut.mdl");
    fs::rename(drive, dir_ / "away");
    EXPECT_EQ(PruneJournals(), 0u);

    // Back again: both journals serve.
    fs::rename(dir_ / "away", drive);
    EXPECT_EQ(RunUndo(drive / "done.mdl").result, UndoResult::Restored);
    EXPECT_EQ(RunUndo(drive / "cut.mdl").result, UndoResult::Restored);
    EXPECT_EQ(ReadBytes(drive / "done.mdl"), original);
    EXPECT_EQ(ReadBytes(drive / "cut.mdl"), original);

    // A model gone from a folder that is there: a finished Convert's journal
    // goes, an interrupted one's stays for its time.
    ASSERT_EQ(RunConvert(drive / "done.mdl", {}).error, "");
    ConvertTwoOfFive(drive / "cut.mdl");
    fs::remove(drive / "done.mdl");
    fs::remove(drive / "cut.mdl");
    EXPECT_EQ(PruneJournals(), 1u);
    const auto files = state_.Files();
    EXPECT_EQ(std::count_if(files.begin(), files.end(),
                            [](const std::string& name) { return name.ends_with(".journal"); }),
              1);
}

}  // namespace
}  // namespace brennick

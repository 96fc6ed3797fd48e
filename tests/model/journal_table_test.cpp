// Every state a journal can be left in, against every state its model can be
// found in: what check says, whether a Convert finishes an interrupted run,
// and what undo does. The three always agree, and each row's real undo (and
// real Convert followed by undo) either gives the bytes back or writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "files/fileidentity.h"
#include "five_records.h"
#include "model/convert.h"
#include "model/journal.h"
#include "model/journalfile.h"
#include "model/undo.h"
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

enum class JournalIs { None, BeingWritten, InPlace, Complete, Undoing, TornTail };
enum class ModelIs { AsLeft, Original, TornMix, OtherSize, ChangedElsewhere, ChangedAtRecord };

const char* Name(JournalIs j) {
    const char* names[] = {"no journal",       "journal being written", "journal in place",
                           "complete journal", "undoing journal",       "journal with a torn tail"};
    return names[static_cast<int>(j)];
}
const char* Name(ModelIs m) {
    const char* names[] = {"as the journal left it", "original",          "a torn mix",
                           "another size",           "changed elsewhere", "changed at a record"};
    return names[static_cast<int>(m)];
}

// Leaves the journal of path in the state asked for, and the model as the
// run cut short there left it.
void LeaveJournal(const fs::path& path, const TestStateFolder& state, JournalIs journal) {
    ConvertOptions stop;
    switch (journal) {
        case JournalIs::None:
            break;
        case JournalIs::BeingWritten: {
            // A run that died while writing its journal: only its private,
            // pending file is there.
            Bytes header;
            AppendHeaderEntry(header, path, *files::IdentityAt(path), ReadBytes(path).size());
            fs::create_directories(state.Journals());
            WriteBytes(state.Journals() / "0000000000000001-0000000000000001.journal.0.new",
                       header);
            break;
        }
        case JournalIs::InPlace:
            stop.stopRequested = [] { return true; };  // before the first record
            ASSERT_TRUE(RunConvert(path, {}, stop).interrupted);
            break;
        case JournalIs::Complete:
            ASSERT_EQ(RunConvert(path, {}).error, "");
            break;
        case JournalIs::Undoing: {
            ASSERT_EQ(RunConvert(path, {}).error, "");
            UndoOptions two;
            two.stopRequested = [asked = 0]() mutable { return asked++ == 2; };
            ASSERT_TRUE(RunUndo(path, two).interrupted);
            break;
        }
        case JournalIs::TornTail: {
            // The complete mark cut short by a crash.
            ASSERT_EQ(RunConvert(path, {}).error, "");
            JournalFile file;
            std::string error;
            ASSERT_TRUE(file.Locate(path, *files::IdentityAt(path), error));
            Bytes bytes = ReadBytes(file.Path());
            bytes.resize(bytes.size() - 5);
            WriteBytes(file.Path(), bytes);
            break;
        }
    }
}

// Changes the model as asked; what undo should give back, then.
Bytes ChangeModel(const fs::path& path, ModelIs model) {
    Bytes original = FiveRecords();
    Bytes bytes = ReadBytes(path);
    switch (model) {
        case ModelIs::AsLeft:
            break;
        case ModelIs::Original:
            bytes = original;
            break;
        case ModelIs::TornMix:
            // Record 2 crosses a page: its first page as filler, the rest not.
            bytes = FirstOverwritten(1);
            for (std::size_t b = 0; b < 10; b += 2) test::Put16(bytes, kFiveAt[1] + b, 0x0002);
            break;
        case ModelIs::OtherSize:
            bytes.push_back(0);
            original.push_back(0);
            break;
        case ModelIs::ChangedElsewhere:
            bytes[50] ^= 0xFF;
            original[50] ^= 0xFF;
            break;
        case ModelIs::ChangedAtRecord:
            bytes[kFiveAt[0] + 8] = 0x55;
            original[kFiveAt[0] + 8] = 0x55;
            break;
    }
    WriteBytes(path, bytes);
    return original;
}

struct Row {
    JournalIs journal;
    ModelIs model;
    bool checkSaysInterrupted;
    bool convertFinishes;
    UndoResult undo;
};

constexpr UndoResult kNothing = UndoResult::NothingToUndo;
constexpr UndoResult kBack = UndoResult::Restored;
constexpr UndoResult kChanged = UndoResult::Changed;

std::vector<Row> Rows() {
    std::vector<Row> rows;
    const ModelIs models[] = {ModelIs::AsLeft,           ModelIs::Original,
                              ModelIs::TornMix,          ModelIs::OtherSize,
                              ModelIs::ChangedElsewhere, ModelIs::ChangedAtRecord};
    // Without a journal, or with only a half-written one of a dead run, there
    // is nothing to finish or undo, whatever the model holds.
    for (const JournalIs j : {JournalIs::None, JournalIs::BeingWritten})
        for (const ModelIs m : models) rows.push_back({j, m, false, false, kNothing});
    // A run cut short: each record may hold its filler, its original bytes or
    // a mix; another size or other bytes at a record mean someone else wrote.
    for (const JournalIs j : {JournalIs::InPlace, JournalIs::Undoing, JournalIs::TornTail}) {
        rows.push_back({j, ModelIs::AsLeft, true, true, kBack});
        rows.push_back({j, ModelIs::Original, true, true, kBack});
        rows.push_back({j, ModelIs::TornMix, true, true, kBack});
        rows.push_back({j, ModelIs::OtherSize, false, false, kChanged});
        rows.push_back({j, ModelIs::ChangedElsewhere, true, true, kBack});
        rows.push_back({j, ModelIs::ChangedAtRecord, false, false, kChanged});
    }
    // A finished Convert: every record must hold its filler still.
    rows.push_back({JournalIs::Complete, ModelIs::AsLeft, false, false, kBack});
    rows.push_back({JournalIs::Complete, ModelIs::Original, false, false, kChanged});
    rows.push_back({JournalIs::Complete, ModelIs::TornMix, false, false, kChanged});
    rows.push_back({JournalIs::Complete, ModelIs::OtherSize, false, false, kChanged});
    rows.push_back({JournalIs::Complete, ModelIs::ChangedElsewhere, false, false, kBack});
    rows.push_back({JournalIs::Complete, ModelIs::ChangedAtRecord, false, false, kChanged});
    return rows;
}

TEST(JournalAndModel, CheckConvertAndUndoAgree) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE(std::string(Name(row.journal)) + ", model " + Name(row.model));
        // Each action on a fresh copy of the same state.
        const auto make = [&](TestStateFolder& state, const fs::path& path) {
            WriteBytes(path, FiveRecords());
            LeaveJournal(path, state, row.journal);
            return ChangeModel(path, row.model);
        };
        {
            TestStateFolder state;
            TempDir dir;
            make(state, dir / "m.mdl");
            EXPECT_EQ(FindInterrupted(dir / "m.mdl").has_value(), row.checkSaysInterrupted);
            ConvertOptions dry;
            dry.dryRun = true;
            EXPECT_EQ(RunConvert(dir / "m.mdl", {}, dry).finishedInterrupted, row.convertFinishes);
            UndoOptions dryUndo;
            dryUndo.dryRun = true;
            EXPECT_EQ(RunUndo(dir / "m.mdl", dryUndo).result, row.undo);
        }
        {
            // Undo gives back every original byte (and keeps an edit made
            // elsewhere), or writes nothing.
            TestStateFolder state;
            TempDir dir;
            const Bytes back = make(state, dir / "m.mdl");
            const Bytes before = ReadBytes(dir / "m.mdl");
            const UndoReport undo = RunUndo(dir / "m.mdl");
            EXPECT_EQ(undo.result, row.undo);
            EXPECT_EQ(ReadBytes(dir / "m.mdl"), undo.result == kBack ? back : before);
        }
        if (row.convertFinishes) {
            // Convert finishes the interrupted run in the same journal: undo
            // then leads back to the bytes from before both runs.
            TestStateFolder state;
            TempDir dir;
            const Bytes back = make(state, dir / "m.mdl");
            const ConvertReport convert = RunConvert(dir / "m.mdl", {});
            EXPECT_EQ(convert.error, "");
            EXPECT_TRUE(convert.finishedInterrupted);
            EXPECT_FALSE(FindInterrupted(dir / "m.mdl").has_value());
            EXPECT_EQ(RunUndo(dir / "m.mdl").result, kBack);
            EXPECT_EQ(ReadBytes(dir / "m.mdl"), back);
        }
    }
}

}  // namespace
}  // namespace brennick

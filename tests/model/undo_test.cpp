// The journal of Convert at work: undo gives back every byte and refuses a
// file changed since; a Convert that did not finish is finished by the next;
// a journal that cannot be written means no write; a file rewritten behind
// Convert's back is never written over; nothing appears beside the model.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/pathtext.h"
#include "files/fileidentity.h"
#include "model/convert.h"
#include "model/five_records.h"
#include "model/journal.h"
#include "model/journalfile.h"
#include "model/literal_engine.h"
#include "model/prune.h"
#include "model/undo.h"
#include "support/hook_recorder.h"
#include "support/host.h"
#include "support/model_bytes.h"
#include "support/state_folder.h"
#include "support/test_files.h"
#include "support/unwritable.h"

namespace brennick {
namespace {

using test::Bytes;
using test::FirstOverwritten;
using test::FiveRecords;
using test::HookRecorder;
using test::kFiveAt;
using test::ReadBytes;
using test::TempDir;
using test::TestStateFolder;
using test::WriteBytes;

const std::string kChangedWhileConverted =
    "cannot convert: the file changed while it was converted";

// The journals in the state folder (its other files are no journals).
std::vector<std::string> Journals(const TestStateFolder& state) {
    std::vector<std::string> journals;
    for (const std::string& name : state.Files())
        if (name.find(".journal") != std::string::npos) journals.push_back(name);
    return journals;
}

// 256 KiB with records in clusters and far apart: read back in several
// reads, joined where records lie close together.
Bytes SparseRecords() {
    Bytes bytes = test::QuietBytes(256 * 1024, 5);
    for (const std::size_t at : {1000u, 1100u, 40000u, 40040u, 100000u, 200000u, 262124u})
        test::PutRecord(bytes, at, test::kBomb);
    return bytes;
}

// What the literal engine leaves of these bytes.
Bytes ConvertedLiterally(const Bytes& bytes) {
    TempDir dir;
    WriteBytes(dir / "m.mdl", bytes);
    literal::RunConvert(dir / "m.mdl", {});
    return ReadBytes(dir / "m.mdl");
}

ConvertOptions StopAfter(int records) {
    ConvertOptions options;
    options.stopRequested = [asked = 0, records]() mutable { return asked++ == records; };
    return options;
}

class Journaled : public ::testing::Test {
  protected:
    TestStateFolder state_;
    TempDir dir_;
    std::filesystem::path path_ = dir_ / "m.mdl";
};

using Undo = Journaled;
using Finishing = Journaled;
using JournalOfConvert = Journaled;

TEST_F(Undo, GivesBackEveryByte) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    Bytes cutByTheEnd = test::QuietBytes(60, 4);
    test::PutRecord(cutByTheEnd, 40, test::kBomb);
    cutByTheEnd.resize(58);  // the record's code is the file's last word
    const Case cases[] = {
        {"records across pages and at the end", FiveRecords()},
        {"records far apart and in clusters", SparseRecords()},
        {"overlapping records", test::ModelBytes({test::kRocket, test::kBomb}, 0)},
        {"record cut short by the end of the file", cutByTheEnd},
        {"one of each", test::ModelBytes({test::kRocket, test::kBomb, test::kDropTank})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path_, c.bytes);
        const ConvertReport convert = RunConvert(path_, {});
        ASSERT_EQ(convert.error, "");
        EXPECT_EQ(ReadBytes(path_), ConvertedLiterally(c.bytes));
        EXPECT_EQ(Journals(state_).size(), 1u);

        const UndoReport undo = RunUndo(path_);
        EXPECT_EQ(undo.result, UndoResult::Restored) << undo.error;
        EXPECT_EQ(undo.error, "");
        EXPECT_EQ(undo.restored, convert.overwritten);
        EXPECT_EQ(ReadBytes(path_), c.bytes);
        EXPECT_TRUE(Journals(state_).empty()) << "after an undo the journal is gone";

        const UndoReport again = RunUndo(path_);
        EXPECT_EQ(again.result, UndoResult::NothingToUndo);
        EXPECT_EQ(again.error, kNothingToUndo);
        EXPECT_EQ(ReadBytes(path_), c.bytes);
    }
}

TEST_F(Undo, KeepsAnEditElsewhereInTheFile) {
    WriteBytes(path_, FiveRecords());
    ASSERT_EQ(RunConvert(path_, {}).error, "");
    Bytes edited = ReadBytes(path_);
    edited[50] ^= 0xFF;
    edited[5000] ^= 0xFF;
    WriteBytes(path_, edited);
    ASSERT_EQ(RunUndo(path_).result, UndoResult::Restored);
    Bytes expected = FiveRecords();
    expected[50] ^= 0xFF;
    expected[5000] ^= 0xFF;
    EXPECT_EQ(ReadBytes(path_), expected);
}

TEST_F(Undo, RefusesAFileChangedSinceItWasConvertedAndWritesNothing) {
    struct Case {
        const char* name;
        void (*change)(Bytes&);
    };
    const Case cases[] = {
        {"a record written over", [](Bytes& b) { b[kFiveAt[2] + 7] = 0x55; }},
        {"a record given back by hand",
         [](Bytes& b) {
             const Bytes original = FiveRecords();
             std::copy_n(original.begin() + kFiveAt[1], 20, b.begin() + kFiveAt[1]);
         }},
        {"a byte longer", [](Bytes& b) { b.push_back(0); }},
        {"two bytes shorter", [](Bytes& b) { b.resize(b.size() - 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path_, FiveRecords());
        ASSERT_EQ(RunConvert(path_, {}).error, "");
        Bytes changed = ReadBytes(path_);
        c.change(changed);
        WriteBytes(path_, changed);
        for (const bool dryRun : {true, false}) {
            UndoOptions options;
            options.dryRun = dryRun;
            const UndoReport undo = RunUndo(path_, options);
            EXPECT_EQ(undo.result, UndoResult::Changed);
            EXPECT_EQ(undo.error, kChangedSinceConverted);
            EXPECT_EQ(ReadBytes(path_), changed);
        }
        EXPECT_EQ(Journals(state_).size(), 1u) << "a refusal keeps the journal";
        for (const std::string& journal : Journals(state_))
            std::filesystem::remove(state_.Journals() / journal);
    }
}

TEST_F(Undo, NothingToUndoForAFileNoConvertChanged) {
    // Never converted; converted with nothing to overwrite; a copy of a
    // converted file (another file, whatever its bytes).
    WriteBytes(path_, FiveRecords());
    EXPECT_EQ(RunUndo(path_).error, kNothingToUndo);
    WriteBytes(dir_ / "plain.mdl", test::QuietBytes(300, 3));
    ASSERT_EQ(RunConvert(dir_ / "plain.mdl", {}).error, "");
    EXPECT_EQ(RunUndo(dir_ / "plain.mdl").error, kNothingToUndo);
    ASSERT_EQ(RunConvert(path_, {}).error, "");
    std::filesystem::copy_file(path_, dir_ / "copy.mdl");
    const UndoReport copy = RunUndo(dir_ / "copy.mdl");
    EXPECT_EQ(copy.result, UndoResult::NothingToUndo);
    EXPECT_EQ(ReadBytes(dir_ / "copy.mdl"), FirstOverwritten(5));
    const UndoReport missing = RunUndo(dir_ / "missing.mdl");
    EXPECT_EQ(missing.result, UndoResult::Failed);
    EXPECT_NE(missing.error, "");
}

TEST_F(Undo, DryRunCountsAndWritesNothing) {
    WriteBytes(path_, FiveRecords());
    ASSERT_EQ(RunConvert(path_, {}).error, "");
    UndoOptions options;
    options.dryRun = true;
    const UndoReport undo = RunUndo(path_, options);
    EXPECT_EQ(undo.result, UndoResult::Restored);
    EXPECT_EQ(undo.restored, 5);
    EXPECT_EQ(ReadBytes(path_), FirstOverwritten(5));
    EXPECT_EQ(Journals(state_).size(), 1u);
}

TEST_F(Undo, AnUndoCutShortCanBeRunAgainOrConvertedAgain) {
    for (const bool convertInstead : {false, true}) {
        SCOPED_TRACE(convertInstead ? "convert again" : "undo again");
        WriteBytes(path_, FiveRecords());
        ASSERT_EQ(RunConvert(path_, {}).error, "");
        UndoOptions stop;
        stop.stopRequested = [asked = 0]() mutable { return asked++ == 2; };
        const UndoReport cut = RunUndo(path_, stop);
        EXPECT_EQ(cut.result, UndoResult::Failed);
        EXPECT_TRUE(cut.interrupted);
        EXPECT_NE(cut.error, "");
        const auto interrupted = FindInterrupted(path_);
        ASSERT_TRUE(interrupted.has_value());
        EXPECT_TRUE(interrupted->undo);
        EXPECT_EQ(interrupted->records, 5);
        // A crash tore the next record: half of its bytes came back.
        Bytes torn = ReadBytes(path_);
        const Bytes original = FiveRecords();
        std::copy_n(original.begin() + kFiveAt[2], 10, torn.begin() + kFiveAt[2]);
        WriteBytes(path_, torn);

        if (convertInstead) {
            const ConvertReport convert = RunConvert(path_, {});
            EXPECT_EQ(convert.error, "");
            EXPECT_TRUE(convert.finishedInterrupted);
            EXPECT_EQ(convert.finished, 3);
            EXPECT_EQ(ReadBytes(path_), FirstOverwritten(5));
        }
        const UndoReport undo = RunUndo(path_);
        EXPECT_EQ(undo.result, UndoResult::Restored) << undo.error;
        EXPECT_EQ(ReadBytes(path_), FiveRecords());
        EXPECT_TRUE(Journals(state_).empty());
    }
}

TEST_F(JournalOfConvert, ALaterConvertKeepsOrReplacesIt) {
    // Nothing left to overwrite: the journal stays, undo goes back to the
    // original. Something new to overwrite: the new journal covers only that
    // Convert.
    WriteBytes(path_, FiveRecords());
    ASSERT_EQ(RunConvert(path_, {}).error, "");
    EXPECT_EQ(RunConvert(path_, {}).overwritten, 0);
    ASSERT_EQ(RunUndo(path_).result, UndoResult::Restored);
    EXPECT_EQ(ReadBytes(path_), FiveRecords());

    ASSERT_EQ(RunConvert(path_, {}).error, "");
    Bytes added = FirstOverwritten(5);
    test::PutRecord(added, 2000, test::kDropTank);
    WriteBytes(path_, added);
    const ConvertReport second = RunConvert(path_, {});
    EXPECT_EQ(second.overwritten, 1);
    EXPECT_EQ(Journals(state_).size(), 1u);
    ASSERT_EQ(RunUndo(path_).result, UndoResult::Restored);
    EXPECT_EQ(ReadBytes(path_), added) << "back to before the last Convert";
    EXPECT_EQ(RunUndo(path_).error, kNothingToUndo);
}

TEST_F(JournalOfConvert, NothingNewAppearsBesideTheModel) {
    WriteBytes(path_, FiveRecords());
    const auto before = test::NamesIn(dir_.path());
    ASSERT_EQ(RunConvert(path_, {}).error, "");
    EXPECT_EQ(test::NamesIn(dir_.path()), before);
    EXPECT_EQ(Journals(state_).size(), 1u);
    ASSERT_EQ(RunUndo(path_).result, UndoResult::Restored);
    EXPECT_EQ(test::NamesIn(dir_.path()), before);
}

// Each way a journal cannot be written: the passes run as for a file that
// cannot be written, the counts and the bytes stay, and the error names the
// journal.
enum class NoJournal { FileInTheWay, UnwritableFolder, FullDisk };

class JournalThatCannotBeWritten : public ::testing::TestWithParam<NoJournal> {
  protected:
    TestStateFolder state_;
    TempDir dir_;
};

TEST_P(JournalThatCannotBeWritten, MeansNoWrite) {
    const auto path = dir_ / "m.mdl";
    const Bytes before = test::ModelBytes({test::kRocket, test::kDropTank});
    WriteBytes(path, before);
    std::unique_ptr<TestStateFolder> elsewhere;
    std::unique_ptr<test::Unwritable> lock;
    std::unique_ptr<test::FileSizeLimit> limit;
    switch (GetParam()) {
        case NoJournal::FileInTheWay:
            WriteBytes(dir_ / "taken", {1});
            elsewhere = std::make_unique<TestStateFolder>(dir_ / "taken" / "state");
            break;
        case NoJournal::UnwritableFolder:
            std::filesystem::create_directories(state_.Journals());
            lock = std::make_unique<test::Unwritable>(state_.Journals());
            if (!lock->ok()) GTEST_SKIP() << lock->reason();
            break;
        case NoJournal::FullDisk:
            // No file may grow past 64 bytes: the model is smaller, a journal larger.
            limit = std::make_unique<test::FileSizeLimit>(64);
            if (!limit->ok()) GTEST_SKIP() << limit->reason();
            break;
    }
    HookRecorder recorder;
    const ConvertReport report = RunConvert(path, recorder.Hooks());
    limit.reset();
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"show 0 0 0", "show 1 0 1",  // opening Check
                                        "show 0 0 0", "show 1 0 1", "progress 100",  // pass 1
                                        "show 0 0 0", "show 1 0 1", "progress 50",   // pass 2
                                        "show 0 0 0", "show 1 0 1", "progress 0", "beep"}));
    EXPECT_NE(report.error.find("journal"), std::string::npos) << report.error;
    EXPECT_EQ(report.overwritten, 0);
    EXPECT_EQ(report.after, report.before);
    EXPECT_EQ(ReadBytes(path), before);
    lock.reset();
    EXPECT_TRUE(Journals(state_).empty());
}

INSTANTIATE_TEST_SUITE_P(JournalOfConvert, JournalThatCannotBeWritten,
                         ::testing::Values(NoJournal::FileInTheWay, NoJournal::UnwritableFolder,
                                           NoJournal::FullDisk),
                         [](const auto& row) {
                             switch (row.param) {
                                 case NoJournal::FileInTheWay:
                                     return "AFileWhereTheStateFolderShouldBe";
                                 case NoJournal::UnwritableFolder:
                                     return "AnUnwritableStateFolder";
                                 default:
                                     return "AFullDisk";
                             }
                         });

TEST_F(JournalOfConvert, AFileRewrittenBehindItsBackIsNeverWrittenOver) {
    // Another program rewrites the file while the backup is made: the same
    // size, the same time of change, a record moved by two bytes. Only
    // reading the records back shows it.
    struct Case {
        const char* name;
        Bytes before;
        std::size_t from;  // the record that moves
    };
    const Case cases[] = {
        {"the third of five", FiveRecords(), kFiveAt[2]},
        {"one far from the others", SparseRecords(), 200000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path_, c.before);
        Bytes moved = c.before;
        std::copy_n(c.before.begin() + static_cast<std::ptrdiff_t>(c.from), 20,
                    moved.begin() + static_cast<std::ptrdiff_t>(c.from + 2));
        moved[c.from] = 0x55;
        ConvertOptions options;
        options.beforeFirstWrite = [&](files::RegularFile& file, std::string& error) {
            const std::int64_t time = test::ModificationTime(path_);
            if (!file.WriteAt(0, moved, error)) return false;
            test::SetModificationTime(path_, time);
            EXPECT_EQ(test::ModificationTime(path_), time);
            return true;
        };
        const ConvertReport report = RunConvert(path_, {}, options);
        EXPECT_EQ(report.error, kChangedWhileConverted);
        EXPECT_EQ(report.overwritten, 0);
        EXPECT_EQ(ReadBytes(path_), moved);
        EXPECT_TRUE(Journals(state_).empty());
    }
}

TEST_F(JournalOfConvert, KeepsTheBytesReadBackNotThoseFirstRead) {
    // Rewritten in between, the records where they were: Convert goes on,
    // and undo gives back what the file held just before the first write.
    WriteBytes(path_, FiveRecords());
    Bytes rewritten = FiveRecords();
    rewritten[kFiveAt[1] + 5] ^= 0xFF;  // a byte of a record that is not looked at
    ConvertOptions options;
    options.beforeFirstWrite = [&](files::RegularFile& file, std::string& error) {
        const std::int64_t time = test::ModificationTime(path_);
        if (!file.WriteAt(0, rewritten, error)) return false;
        test::SetModificationTime(path_, time);
        return true;
    };
    ASSERT_EQ(RunConvert(path_, {}, options).error, "");
    EXPECT_EQ(ReadBytes(path_), FirstOverwritten(5));
    ASSERT_EQ(RunUndo(path_).result, UndoResult::Restored);
    EXPECT_EQ(ReadBytes(path_), rewritten);
}

TEST_F(Finishing, AConvertStoppedBetweenRecordsIsFinishedByTheNext) {
    WriteBytes(path_, FiveRecords());
    const ConvertReport stopped = RunConvert(path_, {}, StopAfter(2));
    EXPECT_TRUE(stopped.interrupted);
    const auto interrupted = FindInterrupted(path_);
    ASSERT_TRUE(interrupted.has_value());
    EXPECT_FALSE(interrupted->undo);
    EXPECT_EQ(interrupted->records, 5);

    ConvertOptions dryRun;
    dryRun.dryRun = true;
    const ConvertReport predicted = RunConvert(path_, {}, dryRun);
    EXPECT_TRUE(predicted.finishedInterrupted);
    EXPECT_EQ(predicted.finished, 3);
    EXPECT_EQ(ReadBytes(path_), FirstOverwritten(2));

    HookRecorder recorder;
    const ConvertReport next = RunConvert(path_, recorder.Hooks());
    EXPECT_EQ(next.error, "");
    EXPECT_TRUE(next.finishedInterrupted);
    EXPECT_EQ(next.finished, 3);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"show 0 0 0", "show 0 0 0", "show 0 0 0",
                                                        "show 0 0 0", "progress 0", "beep"}))
        << "finished before the opening Check, which finds nothing left";
    EXPECT_EQ(ReadBytes(path_), FirstOverwritten(5));
    EXPECT_FALSE(FindInterrupted(path_).has_value());
    ASSERT_EQ(RunUndo(path_).result, UndoResult::Restored);
    EXPECT_EQ(ReadBytes(path_), FiveRecords());
}

TEST_F(Finishing, TornRecordsEndAsIfNeverCut) {
    // A record across a page, with a second record whose opcode word lies in
    // its second half: torn after its first half, the first no longer counts
    // and the second shows; finishing must give exactly what an uninterrupted
    // Convert gives, not overwrite the second.
    Bytes bytes = test::QuietBytes(8192, 9);
    test::PutRecord(bytes, 4090, test::kRocket);
    test::PutRecord(bytes, 4100, test::kBomb);
    test::PutRecord(bytes, 6000, test::kDropTank);
    const Bytes expected = ConvertedLiterally(bytes);
    for (const std::size_t torn : {1u, 6u, 10u, 19u}) {
        SCOPED_TRACE(torn);
        WriteBytes(path_, bytes);
        // Journal in place, nothing written; then a crash in the first write.
        ASSERT_TRUE(RunConvert(path_, {}, StopAfter(0)).interrupted);
        Bytes cut = bytes;
        std::copy_n(kFiller.begin(), torn, cut.begin() + 4090);
        WriteBytes(path_, cut);
        const ConvertReport next = RunConvert(path_, {});
        EXPECT_EQ(next.error, "");
        EXPECT_EQ(next.finished, 2);
        EXPECT_EQ(ReadBytes(path_), expected);
        ASSERT_EQ(RunUndo(path_).result, UndoResult::Restored);
        EXPECT_EQ(ReadBytes(path_), bytes);
    }
}

TEST_F(Finishing, GoesOnInTheSameJournal) {
    // Stopped after two records; a record added elsewhere by hand. The next
    // Convert finishes the three, overwrites the new one, and undo goes back
    // to before the first Convert, the new record included.
    WriteBytes(path_, FiveRecords());
    ASSERT_TRUE(RunConvert(path_, {}, StopAfter(2)).interrupted);
    Bytes added = ReadBytes(path_);
    test::PutRecord(added, 2000, test::kDropTank);
    WriteBytes(path_, added);
    const ConvertReport next = RunConvert(path_, {});
    EXPECT_EQ(next.error, "");
    EXPECT_EQ(next.finished, 3);
    EXPECT_EQ(next.overwritten, 1);
    EXPECT_EQ(Journals(state_).size(), 1u);
    ASSERT_EQ(RunUndo(path_).result, UndoResult::Restored);
    Bytes expected = FiveRecords();
    test::PutRecord(expected, 2000, test::kDropTank);
    EXPECT_EQ(ReadBytes(path_), expected);
}

TEST_F(Finishing, AJournalThatFitsTheFileNoMoreIsDropped) {
    // Stopped, then the file rewritten in place by something else: the
    // journal's records hold other bytes now. Convert goes on as on a new
    // file, and undo gives back the rewritten one.
    WriteBytes(path_, FiveRecords());
    ASSERT_TRUE(RunConvert(path_, {}, StopAfter(2)).interrupted);
    Bytes other = test::QuietBytes(12 * 1024, 77);
    test::PutRecord(other, 300, test::kBomb);
    other[kFiveAt[0]] = 0x55;
    WriteBytes(path_, other);
    const ConvertReport next = RunConvert(path_, {});
    EXPECT_EQ(next.error, "");
    EXPECT_FALSE(next.finishedInterrupted);
    EXPECT_EQ(next.overwritten, 1);
    ASSERT_EQ(RunUndo(path_).result, UndoResult::Restored);
    EXPECT_EQ(ReadBytes(path_), other);
}

using Pruning = Journaled;

TEST_F(Pruning, DropsWhatCanServeNoMoreAndKeepsTheRest) {
    // Every model is converted first, so that none takes the identity of
    // one deleted before it.
    const char* names[] = {"untouched.mdl", "edited.mdl",   "interrupted.mdl",
                           "deleted.mdl",   "replaced.mdl", "overwritten.mdl"};
    std::map<std::string, std::string> journal;
    for (const char* name : names) {
        WriteBytes(dir_ / name, FiveRecords());
        const bool stop = std::string(name) == "interrupted.mdl";
        ASSERT_EQ(RunConvert(dir_ / name, {}, StopAfter(stop ? 1 : 5)).interrupted, stop);
        JournalFile file;
        std::string error;
        ASSERT_TRUE(file.Locate(dir_ / name, *files::IdentityAt(dir_ / name), error)) << error;
        journal[name] = base::Utf8Of(file.Path().filename());
    }
    const auto change = [&](const char* name, std::size_t at) {
        Bytes bytes = ReadBytes(dir_ / name);
        bytes[at] = 0x55;
        WriteBytes(dir_ / name, bytes);
    };
    // Kept: a model edited away from its records; a Convert that did not
    // finish, whatever happened to its model since.
    change("edited.mdl", 50);
    change("interrupted.mdl", kFiveAt[3]);
    // Dropped: the model deleted; saved anew under its name with its records
    // back (another file, which the journal no longer fits); a record written
    // over by something else.
    std::filesystem::remove(dir_ / "deleted.mdl");
    WriteBytes(dir_ / "new.tmp", FiveRecords());
    std::filesystem::rename(dir_ / "new.tmp", dir_ / "replaced.mdl");
    change("overwritten.mdl", kFiveAt[0] + 4);
    // Dropped: a file named as a journal that is none, and a journal left
    // unfinished by a crash long ago; kept: one being written now, and what
    // is not named as a journal.
    const auto& folder = state_.Journals();
    WriteBytes(folder / "0000000000000001-0000000000000002.journal", {1, 2, 3});
    WriteBytes(folder / "0000000000000001-0000000000000003.journal.new", {1});
    WriteBytes(folder / "0000000000000001-0000000000000004.journal.new", {1});
    std::filesystem::last_write_time(
        folder / "0000000000000001-0000000000000004.journal.new",
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));
    WriteBytes(folder / "notes.txt", {1});

    EXPECT_EQ(PruneJournals(), 5u);
    std::vector<std::string> kept = {journal["untouched.mdl"], journal["edited.mdl"],
                                     journal["interrupted.mdl"],
                                     "0000000000000001-0000000000000003.journal.new", "notes.txt"};
    std::sort(kept.begin(), kept.end());
    std::vector<std::string> left = state_.Files();
    left.erase(std::remove(left.begin(), left.end(), "pruned"), left.end());
    EXPECT_EQ(left, kept);
    EXPECT_EQ(RunUndo(dir_ / "edited.mdl").result, UndoResult::Restored);
}

TEST_F(Pruning, RunsOnceADayAfterAConvert) {
    // A journal whose model is gone; a Convert in a program of its own then
    // prunes, unless the last pruning is less than a day old, whichever way
    // the clock has jumped since (a time in the future counts as that far in
    // the past).
    struct Case {
        const char* name;
        int hoursAgo;
        bool prunes;
    };
    const Case cases[] = {{"pruned just now", 0, false},
                          {"pruned a day ago", 25, true},
                          {"clock set back a day since", -25, true}};
    WriteBytes(path_, test::QuietBytes(100, 1));
    const auto marker = state_.Journals() / "pruned";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir_ / "gone.mdl", FiveRecords());
        ASSERT_EQ(RunConvert(dir_ / "gone.mdl", {}).error, "");
        std::filesystem::remove(dir_ / "gone.mdl");
        WriteBytes(marker, {});
        std::filesystem::last_write_time(
            marker, std::filesystem::file_time_type::clock::now() - std::chrono::hours(c.hoursAgo));
        const test::ProgramResult run = test::RunProgram(
            BRENNICK_CRASH_PROGRAM, {"convert", base::Utf8Of(path_), "between-records:1"});
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(Journals(state_).size(), c.prunes ? 0u : 1u);
        for (const auto& journal : Journals(state_))
            std::filesystem::remove(state_.Journals() / journal);
    }
    EXPECT_LT(
        std::filesystem::file_time_type::clock::now() - std::filesystem::last_write_time(marker),
        std::chrono::hours(1));
}

}  // namespace
}  // namespace brennick

// The journal of Convert at work: undo gives back every byte, of the file and
// of every copy, and the journal stays; a Convert that did not finish is
// finished by the next; a journal that cannot be written means no write; a
// file rewritten behind Convert's back is never written over; journals that
// disagree are never chosen between by guess; only the user removes a
// journal, and pruning takes only what dead runs left half-written.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "base/pathtext.h"
#include "files/fileidentity.h"
#include "model/convert.h"
#include "model/five_records.h"
#include "model/journal.h"
#include "model/journals.h"
#include "model/journalstore.h"
#include "model/legacyjournal.h"
#include "model/literal_engine.h"
#include "model/prune.h"
#include "model/undo.h"
#include "support/hook_recorder.h"
#include "support/host.h"
#include "support/journal_files.h"
#include "support/model_bytes.h"
#include "support/state_folder.h"
#include "support/test_files.h"
#include "support/unwritable.h"

namespace brennick {
namespace {

using test::Bytes;
using test::FirstOverwritten;
using test::FiveRecords;
using test::WriteLegacyJournal;
using test::HookRecorder;
using test::kFiveAt;
using test::ReadBytes;
using test::TempDir;
using test::TestStateFolder;
using test::WriteBytes;
namespace fs = std::filesystem;

const std::string kChangedWhileConverted =
    "cannot convert: the file changed while it was converted";

std::string AlreadyOriginal(const std::string& name) {
    return std::string(kNothingToUndo) + ": " + name + " already holds its bytes from before Convert";
}

// The journals kept, of either format, by name.
std::vector<std::string> Journals(const TestStateFolder& state) {
    return test::JournalNamesOf(state);
}

// What runs that died leave half-written.
std::vector<std::string> Pending(const TestStateFolder& state) {
    return test::StateFileNamesOf(state, {StateFileKind::Pending});
}

// 256 KiB with records in clusters and far apart: read back in several
// reads, joined where records lie close together.
Bytes SparseRecords() {
    Bytes bytes = test::QuietBytes(256 * 1024, 5);
    for (const std::size_t at : {1000u, 1100u, 40000u, 40040u, 100000u, 200000u, 262124u})
        test::PutRecord(bytes, at, test::kBomb);
    return bytes;
}

// What the literal engine leaves of these bytes, and the hooks it calls.
Bytes ConvertedLiterally(const Bytes& bytes, std::vector<std::string>* calls = nullptr) {
    TempDir dir;
    WriteBytes(dir / "m.mdl", bytes);
    HookRecorder recorder;
    literal::RunConvert(dir / "m.mdl", recorder.Hooks());
    if (calls) *calls = recorder.calls;
    return ReadBytes(dir / "m.mdl");
}

ConvertOptions StopAfter(int records) {
    ConvertOptions options;
    options.stopRequested = [asked = 0, records]() mutable { return asked++ == records; };
    return options;
}

UndoOptions DryRun() {
    UndoOptions options;
    options.dryRun = true;
    return options;
}


class Journaled : public ::testing::Test {
  protected:
    TestStateFolder state_;
    TempDir dir_;
    fs::path path_ = dir_ / "m.mdl";
};

using Undo = Journaled;
using Finishing = Journaled;
using JournalOfConvert = Journaled;

TEST_F(Undo, GivesBackEveryByteAndKeepsTheJournal) {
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
        {"records side by side", test::ModelBytes({test::kRocket, test::kBomb}, 0)},
        {"record cut short by the end of the file", cutByTheEnd},
        {"one of each", test::ModelBytes({test::kRocket, test::kBomb, test::kDropTank})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestStateFolder state;
        WriteBytes(path_, c.bytes);
        const ConvertReport convert = RunConvert(path_, {});
        ASSERT_EQ(convert.error, "");
        EXPECT_EQ(ReadBytes(path_), ConvertedLiterally(c.bytes));
        ASSERT_EQ(Journals(state).size(), 1u);
        const std::string journal = Journals(state).front();

        const UndoReport undo = RunUndo(path_);
        EXPECT_EQ(undo.result, UndoResult::Restored) << undo.error;
        EXPECT_EQ(undo.error, "");
        EXPECT_EQ(undo.warning, "");
        EXPECT_EQ(undo.restored, convert.overwritten);
        EXPECT_EQ(ReadBytes(path_), c.bytes);
        EXPECT_EQ(Journals(state), std::vector{journal}) << "undo never removes the journal";

        const UndoReport again = RunUndo(path_);
        EXPECT_EQ(again.result, UndoResult::NothingToUndo);
        EXPECT_EQ(again.error, AlreadyOriginal("m.mdl"));
        EXPECT_EQ(ReadBytes(path_), c.bytes);

        // Converted again: the same journal, the one file it was.
        ASSERT_EQ(RunConvert(path_, {}).error, "");
        EXPECT_EQ(Journals(state), std::vector{journal});
        EXPECT_EQ(RunUndo(path_).result, UndoResult::Restored);
        EXPECT_EQ(ReadBytes(path_), c.bytes);
    }
}

TEST_F(Undo, GivesBackEveryCopyAndEveryName) {
    // Found by what the file holds: a copy, a hard link, a rename, each
    // undone with the one journal, which stays for the next.
    WriteBytes(path_, FiveRecords());
    ASSERT_EQ(RunConvert(path_, {}).error, "");
    fs::copy_file(path_, dir_ / "copy.mdl");
    fs::copy_file(path_, dir_ / "other copy.mdl");
    fs::create_hard_link(path_, dir_ / "link.mdl");
    fs::rename(path_, dir_ / "renamed.mdl");
    for (const char* name : {"copy.mdl", "renamed.mdl", "other copy.mdl"}) {
        SCOPED_TRACE(name);
        const UndoReport undo = RunUndo(dir_ / name);
        EXPECT_EQ(undo.result, UndoResult::Restored) << undo.error;
        EXPECT_EQ(undo.restored, 5);
        EXPECT_EQ(ReadBytes(dir_ / name), FiveRecords());
    }
    EXPECT_EQ(RunUndo(dir_ / "link.mdl").error, AlreadyOriginal("link.mdl"));
    EXPECT_EQ(Journals(state_).size(), 1u);
}

TEST_F(Undo, KeepsAnEditElsewhereInTheFileAndSaysSo) {
    WriteBytes(path_, FiveRecords());
    ASSERT_EQ(RunConvert(path_, {}).error, "");
    Bytes edited = ReadBytes(path_);
    edited[50] ^= 0xFF;
    edited[5000] ^= 0xFF;
    WriteBytes(path_, edited);
    const UndoReport dry = RunUndo(path_, DryRun());
    EXPECT_EQ(dry.result, UndoResult::Restored);
    EXPECT_EQ(ReadBytes(path_), edited);
    const UndoReport undo = RunUndo(path_);
    ASSERT_EQ(undo.result, UndoResult::Restored) << undo.error;
    EXPECT_NE(undo.warning.find("changed outside its records"), std::string::npos) << undo.warning;
    Bytes expected = FiveRecords();
    expected[50] ^= 0xFF;
    expected[5000] ^= 0xFF;
    EXPECT_EQ(ReadBytes(path_), expected);
}

TEST_F(Undo, ACopyEditedElsewhereIsUndoneOnlyWithTheJournalNamed) {
    // Its key is not the journal's and the journal was kept for another
    // file: undo asks, and the journal named restores it.
    WriteBytes(path_, FiveRecords());
    ASSERT_EQ(RunConvert(path_, {}).error, "");
    Bytes edited = ReadBytes(path_);
    edited[50] ^= 0xFF;
    const fs::path copy = dir_ / "sub" / "copy.mdl";
    WriteBytes(copy, edited);
    const UndoReport asks = RunUndo(copy);
    EXPECT_EQ(asks.result, UndoResult::Ambiguous) << asks.error;
    ASSERT_EQ(asks.choices.size(), 1u);
    EXPECT_EQ(ReadBytes(copy), edited);

    UndoOptions named;
    named.journal = asks.choices.front().id;
    const UndoReport undo = RunUndo(copy, named);
    EXPECT_EQ(undo.result, UndoResult::Restored) << undo.error;
    Bytes expected = FiveRecords();
    expected[50] ^= 0xFF;
    EXPECT_EQ(ReadBytes(copy), expected);
}

// No journal serves the file: undo writes nothing. Where a journal records
// the file's path, the file was converted and has changed since; anywhere
// else (the same bytes under another name) there is nothing to undo.
TEST_F(Undo, NothingToUndoWhereNoJournalServesAndNothingIsWritten) {
    struct Case {
        const char* name;
        bool convert;  // converted first
        void (*change)(Bytes&);
    };
    const Case cases[] = {
        {"never converted", false, [](Bytes&) {}},
        {"converted, then a record written over", true, [](Bytes& b) { b[kFiveAt[2] + 7] = 0x55; }},
        {"converted, then a byte longer", true, [](Bytes& b) { b.push_back(0); }},
        {"converted, then two bytes shorter", true, [](Bytes& b) { b.resize(b.size() - 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestStateFolder state;
        WriteBytes(path_, FiveRecords());
        if (c.convert) {
            ASSERT_EQ(RunConvert(path_, {}).error, "");
        }
        Bytes changed = ReadBytes(path_);
        c.change(changed);
        WriteBytes(path_, changed);
        WriteBytes(dir_ / "elsewhere.mdl", changed);
        for (const bool dryRun : {true, false}) {
            SCOPED_TRACE(dryRun ? "dry run" : "undo");
            UndoOptions options;
            options.dryRun = dryRun;
            const UndoReport undo = RunUndo(path_, options);
            EXPECT_EQ(undo.result, c.convert ? UndoResult::Changed : UndoResult::NothingToUndo);
            EXPECT_EQ(undo.error, c.convert ? kChangedSinceConverted : kNothingToUndo);
            EXPECT_EQ(undo.restored, 0);
            EXPECT_EQ(ReadBytes(path_), changed);
            const UndoReport elsewhere = RunUndo(dir_ / "elsewhere.mdl", options);
            EXPECT_EQ(elsewhere.result, UndoResult::NothingToUndo);
            EXPECT_EQ(elsewhere.error, kNothingToUndo);
            EXPECT_EQ(ReadBytes(dir_ / "elsewhere.mdl"), changed);
        }
        EXPECT_EQ(Journals(state).size(), c.convert ? 1u : 0u) << "a refusal keeps the journal";
        fs::remove(dir_ / "elsewhere.mdl");
    }
    // A file with no record keeps no journal; a file that is not there fails.
    TestStateFolder state;
    WriteBytes(dir_ / "plain.mdl", test::QuietBytes(300, 3));
    ASSERT_EQ(RunConvert(dir_ / "plain.mdl", {}).error, "");
    EXPECT_TRUE(Journals(state).empty());
    EXPECT_EQ(RunUndo(dir_ / "plain.mdl").error, kNothingToUndo);
    const UndoReport missing = RunUndo(dir_ / "missing.mdl");
    EXPECT_EQ(missing.result, UndoResult::Failed);
    EXPECT_NE(missing.error, "");
}

TEST_F(Undo, DryRunCountsAndWritesNothing) {
    WriteBytes(path_, FiveRecords());
    ASSERT_TRUE(RunConvert(path_, {}, StopAfter(3)).interrupted);
    const UndoReport undo = RunUndo(path_, DryRun());
    EXPECT_EQ(undo.result, UndoResult::Restored);
    EXPECT_EQ(undo.restored, 3);
    EXPECT_EQ(ReadBytes(path_), FirstOverwritten(3));
    EXPECT_EQ(Journals(state_).size(), 1u);
}

TEST_F(Undo, AnUndoCutShortCanBeRunAgainOrConvertedAgain) {
    for (const bool convertInstead : {false, true}) {
        SCOPED_TRACE(convertInstead ? "convert again" : "undo again");
        TestStateFolder state;
        WriteBytes(path_, FiveRecords());
        ASSERT_EQ(RunConvert(path_, {}).error, "");
        UndoOptions stop;
        stop.stopRequested = [asked = 0]() mutable { return asked++ == 2; };
        const UndoReport cut = RunUndo(path_, stop);
        EXPECT_EQ(cut.result, UndoResult::Failed);
        EXPECT_TRUE(cut.interrupted);
        EXPECT_EQ(cut.restored, 2);
        EXPECT_NE(cut.error, "");
        const auto notice = InspectJournals(path_);
        ASSERT_TRUE(notice.has_value());
        EXPECT_FALSE(notice->damaged);
        EXPECT_EQ(notice->records, 5);
        EXPECT_EQ(notice->filler, 3);
        // A crash tore the next record: half of its bytes came back.
        Bytes torn = ReadBytes(path_);
        const Bytes original = FiveRecords();
        std::copy_n(original.begin() + kFiveAt[2], 10, torn.begin() + kFiveAt[2]);
        WriteBytes(path_, torn);
        ASSERT_TRUE(InspectJournals(path_).has_value());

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
        EXPECT_FALSE(InspectJournals(path_).has_value());
        EXPECT_EQ(Journals(state).size(), 1u);
    }
}

TEST_F(Undo, JournalsThatDisagreeAreNeverChosenBetweenByGuess) {
    // Two models that convert alike: each journal serves either converted
    // file. The file a journal was kept for is undone with it; a copy of
    // neither is refused with the list, and undone with the journal named.
    const Bytes first = FiveRecords();
    Bytes second = FiveRecords();
    test::Put16(second, kFiveAt[0] + 16, test::kDropTank);
    ASSERT_NE(first, second);
    WriteBytes(dir_ / "first.mdl", first);
    WriteBytes(dir_ / "second.mdl", second);
    ASSERT_EQ(RunConvert(dir_ / "first.mdl", {}).error, "");
    ASSERT_EQ(RunConvert(dir_ / "second.mdl", {}).error, "");
    ASSERT_EQ(ReadBytes(dir_ / "first.mdl"), ReadBytes(dir_ / "second.mdl"));
    EXPECT_EQ(Journals(state_).size(), 2u);
    fs::copy_file(dir_ / "first.mdl", dir_ / "copy.mdl");

    for (const bool dryRun : {true, false}) {
        UndoOptions options;
        options.dryRun = dryRun;
        const UndoReport asks = RunUndo(dir_ / "copy.mdl", options);
        EXPECT_EQ(asks.result, UndoResult::Ambiguous);
        EXPECT_EQ(asks.choices.size(), 2u);
        EXPECT_NE(asks.error.find("nothing was restored"), std::string::npos) << asks.error;
        for (const auto& choice : asks.choices)
            EXPECT_NE(asks.error.find(choice.description), std::string::npos);
        EXPECT_EQ(ReadBytes(dir_ / "copy.mdl"), FirstOverwritten(5));
    }
    EXPECT_EQ(RunUndo(dir_ / "first.mdl").result, UndoResult::Restored);
    EXPECT_EQ(ReadBytes(dir_ / "first.mdl"), first);
    EXPECT_EQ(RunUndo(dir_ / "second.mdl").result, UndoResult::Restored);
    EXPECT_EQ(ReadBytes(dir_ / "second.mdl"), second);

    // The copy, with each journal by name; a name that serves it not fails.
    const auto choices = RunUndo(dir_ / "copy.mdl").choices;
    ASSERT_EQ(choices.size(), 2u);
    for (const auto& choice : choices) {
        SCOPED_TRACE(choice.description);
        UndoOptions named;
        named.journal = choice.id;
        WriteBytes(dir_ / "copy.mdl", FirstOverwritten(5));
        ASSERT_EQ(RunUndo(dir_ / "copy.mdl", named).result, UndoResult::Restored);
        const Bytes back = ReadBytes(dir_ / "copy.mdl");
        EXPECT_TRUE(back == first || back == second);
        EXPECT_NE(choice.description.find(back == first ? "first.mdl" : "second.mdl"),
                  std::string::npos);
    }
    UndoOptions unknown;
    unknown.journal = "abcdefabcdef";
    const UndoReport none = RunUndo(dir_ / "copy.mdl", unknown);
    EXPECT_EQ(none.result, UndoResult::Failed);
    EXPECT_NE(none.error, "");
}

TEST_F(Undo, TwoModelsWithTheSameRecordsShareOneJournal) {
    WriteBytes(dir_ / "a.mdl", FiveRecords());
    WriteBytes(dir_ / "b.mdl", FiveRecords());
    ASSERT_EQ(RunConvert(dir_ / "a.mdl", {}).error, "");
    ASSERT_EQ(RunConvert(dir_ / "b.mdl", {}).error, "");
    EXPECT_EQ(Journals(state_).size(), 1u);
    for (const char* name : {"a.mdl", "b.mdl"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(RunUndo(dir_ / name).result, UndoResult::Restored);
        EXPECT_EQ(ReadBytes(dir_ / name), FiveRecords());
    }
}

TEST_F(JournalOfConvert, ALaterConvertKeepsItOrKeepsOneOfItsOwn) {
    // Nothing left to overwrite: the journal stays, undo goes back to the
    // original. A record added since: the next Convert keeps a journal of
    // that record, and undo goes back to before that Convert.
    WriteBytes(path_, FiveRecords());
    ASSERT_EQ(RunConvert(path_, {}).error, "");
    const auto first = Journals(state_);
    EXPECT_EQ(RunConvert(path_, {}).overwritten, 0);
    EXPECT_EQ(Journals(state_), first);
    ASSERT_EQ(RunUndo(path_).result, UndoResult::Restored);
    EXPECT_EQ(ReadBytes(path_), FiveRecords());

    ASSERT_EQ(RunConvert(path_, {}).error, "");
    Bytes added = FirstOverwritten(5);
    test::PutRecord(added, 2000, test::kDropTank);
    WriteBytes(path_, added);
    const ConvertReport second = RunConvert(path_, {});
    EXPECT_EQ(second.error, "");
    EXPECT_EQ(second.overwritten, 1);
    EXPECT_FALSE(second.finishedInterrupted);
    EXPECT_EQ(Journals(state_).size(), 2u);
    ASSERT_EQ(RunUndo(path_).result, UndoResult::Restored);
    EXPECT_EQ(ReadBytes(path_), added) << "back to before the last Convert";
    EXPECT_EQ(RunUndo(path_).error, AlreadyOriginal("m.mdl"));
}

TEST_F(JournalOfConvert, NothingNewAppearsBesideTheModel) {
    WriteBytes(path_, FiveRecords());
    const auto before = test::NamesIn(dir_.path());
    ASSERT_EQ(RunConvert(path_, {}).error, "");
    EXPECT_EQ(test::NamesIn(dir_.path()), before);
    EXPECT_EQ(Journals(state_).size(), 1u);
    EXPECT_TRUE(Pending(state_).empty());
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
    EXPECT_TRUE(Pending(state_).empty()) << "nothing half-written stays";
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

// Rewrites path with bytes through the open file, leaving its size and time
// of change as they were: only reading the bytes back shows it.
bool RewriteBehindItsBack(files::RegularFile& file, const fs::path& path, const Bytes& bytes,
                          std::string& error) {
    const std::int64_t time = test::ModificationTime(path);
    if (!file.WriteAt(0, bytes, error)) return false;
    test::SetModificationTime(path, time);
    EXPECT_EQ(test::ModificationTime(path), time);
    return true;
}

TEST_F(JournalOfConvert, AFileRewrittenBehindItsBackIsNeverWrittenOver) {
    // Another program rewrites the file after its journal is kept: the same
    // size, the same time of change, and at a record something else, a
    // record moved or one byte inside it. Nothing is written, and the
    // journal kept serves the file as it was read, never the rewritten one:
    // undo finds the file at the journal's path changed since.
    struct Case {
        const char* name;
        Bytes before;
        std::size_t at;  // the record changed
        bool moved;      // moved by two bytes; else one byte inside it changed
        int cutShort;    // records a first Convert wrote before it stopped (then finished)
    };
    const Case cases[] = {
        {"the third of five moved", FiveRecords(), kFiveAt[2], true, 0},
        {"one far from the others moved", SparseRecords(), 200000, true, 0},
        {"a byte inside the second of five", FiveRecords(), kFiveAt[1] + 5, false, 0},
        {"a byte inside the last of five", FiveRecords(), kFiveAt[4] + 10, false, 0},
        {"a byte inside the fourth, finishing", FiveRecords(), kFiveAt[3] + 9, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestStateFolder state;
        WriteBytes(path_, c.before);
        if (c.cutShort > 0) {
            ASSERT_TRUE(RunConvert(path_, {}, StopAfter(c.cutShort)).interrupted);
        }
        const Bytes read = ReadBytes(path_);
        Bytes rewritten = read;
        if (c.moved) {
            std::copy_n(read.begin() + static_cast<std::ptrdiff_t>(c.at), 20,
                        rewritten.begin() + static_cast<std::ptrdiff_t>(c.at + 2));
            rewritten[c.at] = 0x55;
        } else {
            rewritten[c.at] ^= 0xFF;
        }
        ConvertOptions options;
        options.beforeFirstWrite = [&](files::RegularFile& file, std::string& error) {
            return RewriteBehindItsBack(file, path_, rewritten, error);
        };
        const ConvertReport report = RunConvert(path_, {}, options);
        EXPECT_EQ(report.error, kChangedWhileConverted);
        EXPECT_EQ(report.overwritten, 0);
        EXPECT_EQ(ReadBytes(path_), rewritten);
        const UndoReport undo = RunUndo(path_);
        EXPECT_EQ(undo.result, UndoResult::Changed);
        EXPECT_EQ(undo.error, kChangedSinceConverted);
        EXPECT_EQ(ReadBytes(path_), rewritten);
        EXPECT_EQ(Journals(state).size(), 1u);
    }
}

TEST_F(JournalOfConvert, AFileChangedOutsideItsRecordsWhileConvertedStaysServed) {
    // Rewritten away from its records between the read and the first write:
    // Convert says so, and its journal is kept under the key the file has
    // now, so that undo still gives the records back (the change stays).
    WriteBytes(path_, FiveRecords());
    Bytes rewritten = FiveRecords();
    rewritten[50] ^= 0xFF;
    ConvertOptions options;
    options.beforeFirstWrite = [&](files::RegularFile& file, std::string& error) {
        return RewriteBehindItsBack(file, path_, rewritten, error);
    };
    const ConvertReport report = RunConvert(path_, {}, options);
    EXPECT_EQ(report.error, "");
    EXPECT_TRUE(report.changedWhileConverted);
    EXPECT_EQ(report.after, ReferenceCounts{});
    EXPECT_EQ(ReadBytes(path_), FirstOverwritten(5, rewritten));
    EXPECT_EQ(Journals(state_).size(), 2u) << "the journal under the stale key stays";
    const UndoReport undo = RunUndo(path_);
    EXPECT_EQ(undo.result, UndoResult::Restored) << undo.error;
    EXPECT_EQ(undo.warning, "");
    EXPECT_EQ(ReadBytes(path_), rewritten);
}

TEST_F(Finishing, AConvertStoppedBetweenRecordsIsFinishedByTheNext) {
    WriteBytes(path_, FiveRecords());
    const ConvertReport stopped = RunConvert(path_, {}, StopAfter(2));
    EXPECT_TRUE(stopped.interrupted);
    const auto notice = InspectJournals(path_);
    ASSERT_TRUE(notice.has_value());
    EXPECT_FALSE(notice->damaged);
    EXPECT_EQ(notice->records, 5);
    EXPECT_EQ(notice->filler, 2);
    EXPECT_EQ(notice->journal, JournalIdOf(Journals(state_).at(0)));

    ConvertOptions dryRun;
    dryRun.dryRun = true;
    const ConvertReport predicted = RunConvert(path_, {}, dryRun);
    EXPECT_TRUE(predicted.finishedInterrupted);
    EXPECT_EQ(predicted.finished, 3);
    EXPECT_EQ(ReadBytes(path_), FirstOverwritten(2));

    // The records left are converted as on any file, under the same journal.
    std::vector<std::string> literally;
    ConvertedLiterally(FirstOverwritten(2), &literally);
    HookRecorder recorder;
    const ConvertReport next = RunConvert(path_, recorder.Hooks());
    EXPECT_EQ(next.error, "");
    EXPECT_TRUE(next.finishedInterrupted);
    EXPECT_EQ(next.finished, 3);
    EXPECT_EQ(recorder.calls, literally);
    EXPECT_EQ(ReadBytes(path_), FirstOverwritten(5));
    EXPECT_FALSE(InspectJournals(path_).has_value());
    EXPECT_EQ(Journals(state_).size(), 1u);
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
        TestStateFolder state;
        WriteBytes(path_, bytes);
        // Journal in place, nothing written; then a crash in the first write.
        ASSERT_TRUE(RunConvert(path_, {}, StopAfter(0)).interrupted);
        Bytes cut = bytes;
        std::copy_n(kFiller.begin(), torn, cut.begin() + 4090);
        WriteBytes(path_, cut);
        const auto notice = InspectJournals(path_);
        ASSERT_TRUE(notice.has_value());
        EXPECT_EQ(notice->records, 2);
        HookRecorder recorder;
        const ConvertReport next = RunConvert(path_, recorder.Hooks());
        EXPECT_EQ(next.error, "");
        EXPECT_TRUE(next.finishedInterrupted);
        EXPECT_EQ(next.finished, 2);
        EXPECT_EQ(ReadBytes(path_), expected);
        // Each pass shows what a fresh Check of the file would: the bomb
        // that shows in the torn rocket goes with the rocket's filler.
        const std::vector<std::string> shown =
            torn <= 10 ? std::vector<std::string>{"show 0 0 0", "show 0 1 1", "show 0 0 0",
                                                  "show 0 1 1", "progress 100", "show 0 0 0",
                                                  "show 0 0 1", "progress 50", "show 0 0 0",
                                                  "show 0 0 0", "progress 0", "beep"}
                       : std::vector<std::string>{"show 0 0 0", "show 0 0 1", "show 0 0 0",
                                                  "show 0 0 1", "progress 100", "show 0 0 0",
                                                  "show 0 0 0", "progress 0", "beep"};
        EXPECT_EQ(recorder.calls, shown);
        EXPECT_FALSE(InspectJournals(path_).has_value());
        ASSERT_EQ(RunUndo(path_).result, UndoResult::Restored);
        EXPECT_EQ(ReadBytes(path_), bytes);
        EXPECT_EQ(Journals(state).size(), 1u);
    }
}

TEST_F(Finishing, ARecordAddedSinceMakesAJournalOfItsOwn) {
    // Stopped after two records; a record added elsewhere by hand. The file
    // no longer has the journal's key: the next Convert converts what it
    // finds under a journal of its own, and undo goes back to before it.
    WriteBytes(path_, FiveRecords());
    ASSERT_TRUE(RunConvert(path_, {}, StopAfter(2)).interrupted);
    Bytes added = ReadBytes(path_);
    test::PutRecord(added, 2000, test::kDropTank);
    WriteBytes(path_, added);
    EXPECT_FALSE(InspectJournals(path_).has_value());
    const ConvertReport next = RunConvert(path_, {});
    EXPECT_EQ(next.error, "");
    EXPECT_FALSE(next.finishedInterrupted);
    EXPECT_EQ(next.overwritten, 4);
    EXPECT_EQ(ReadBytes(path_), ConvertedLiterally(added));
    EXPECT_EQ(Journals(state_).size(), 2u);
    ASSERT_EQ(RunUndo(path_).result, UndoResult::Restored);
    EXPECT_EQ(ReadBytes(path_), added);
}

TEST_F(Finishing, AJournalThatFitsTheFileNoMoreIsPassedOver) {
    // Stopped, then the file rewritten in place by something else: the
    // journal's records hold other bytes now. Convert goes on as on a new
    // file, and undo gives back the rewritten one.
    WriteBytes(path_, FiveRecords());
    ASSERT_TRUE(RunConvert(path_, {}, StopAfter(2)).interrupted);
    Bytes other = test::QuietBytes(12 * 1024, 77);
    test::PutRecord(other, 300, test::kBomb);
    other[kFiveAt[0]] = 0x55;
    WriteBytes(path_, other);
    EXPECT_FALSE(InspectJournals(path_).has_value());
    const ConvertReport next = RunConvert(path_, {});
    EXPECT_EQ(next.error, "");
    EXPECT_FALSE(next.finishedInterrupted);
    EXPECT_EQ(next.overwritten, 1);
    ASSERT_EQ(RunUndo(path_).result, UndoResult::Restored);
    EXPECT_EQ(ReadBytes(path_), other);
    EXPECT_EQ(Journals(state_).size(), 2u);
}

using OneZeroZeroJournal = Journaled;

TEST_F(OneZeroZeroJournal, StillServesAndTheFirstWriteKeepsItInTheNewFormat) {
    struct Case {
        const char* name;
        bool complete;
        Bytes model;
        bool convert;  // convert first (finishing it), then undo
    };
    const Case cases[] = {
        {"a finished Convert, undone", true, FirstOverwritten(5), false},
        {"a Convert cut short, undone", false, FirstOverwritten(2), false},
        {"a Convert cut short, finished, then undone", false, FirstOverwritten(2), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestStateFolder state;
        WriteBytes(path_, c.model);
        WriteLegacyJournal(state, path_, c.complete, *files::IdentityAt(path_));
        ASSERT_EQ(Journals(state).size(), 1u);
        EXPECT_EQ(InspectJournals(path_).has_value(), !c.complete);
        EXPECT_EQ(RunUndo(path_, DryRun()).result, UndoResult::Restored);
        EXPECT_EQ(Journals(state).size(), 1u) << "a dry run writes no journal";
        EXPECT_TRUE(Journals(state).front().ends_with(".journal"));
        if (c.convert) {
            const ConvertReport convert = RunConvert(path_, {});
            EXPECT_EQ(convert.error, "");
            EXPECT_TRUE(convert.finishedInterrupted);
            EXPECT_EQ(convert.finished, 3);
            EXPECT_EQ(ReadBytes(path_), FirstOverwritten(5));
            ASSERT_EQ(Journals(state).size(), 1u);
            EXPECT_TRUE(Journals(state).front().ends_with(".undo"));
        }
        const UndoReport undo = RunUndo(path_);
        EXPECT_EQ(undo.result, UndoResult::Restored) << undo.error;
        EXPECT_EQ(ReadBytes(path_), FiveRecords());
        ASSERT_EQ(Journals(state).size(), 1u);
        EXPECT_TRUE(Journals(state).front().ends_with(".undo")) << "kept in the new format";
        // The journal in the new format serves a copy too.
        ASSERT_EQ(RunConvert(path_, {}).error, "");
        // Removed first: the Windows build's copy_file does not replace.
        fs::remove(dir_ / "copy.mdl");
        fs::copy_file(path_, dir_ / "copy.mdl");
        EXPECT_EQ(RunUndo(dir_ / "copy.mdl").result, UndoResult::Restored);
        EXPECT_EQ(ReadBytes(dir_ / "copy.mdl"), FiveRecords());
    }
}

TEST_F(OneZeroZeroJournal, ServesByItsRecordedPathAloneOnlyWhenAsked) {
    // Kept for another identity (the file saved anew since, or restored from
    // a backup), at this path: undo asks, and the journal named restores it.
    WriteBytes(path_, FirstOverwritten(5));
    // Another device: no file here can have that identity (a file number
    // one on might be the next file made).
    files::FileIdentity other = *files::IdentityAt(path_);
    other.device += 1;
    WriteLegacyJournal(state_, path_, true, other);
    const UndoReport asks = RunUndo(path_);
    EXPECT_EQ(asks.result, UndoResult::Ambiguous) << asks.error;
    ASSERT_EQ(asks.choices.size(), 1u);
    EXPECT_EQ(ReadBytes(path_), FirstOverwritten(5));
    UndoOptions named;
    named.journal = asks.choices.front().id;
    EXPECT_EQ(RunUndo(path_, named).result, UndoResult::Restored);
    EXPECT_EQ(ReadBytes(path_), FiveRecords());

    // At another path and for another identity it serves nothing.
    TestStateFolder state;
    WriteBytes(dir_ / "elsewhere.mdl", FirstOverwritten(5));
    files::FileIdentity stranger = *files::IdentityAt(dir_ / "elsewhere.mdl");
    stranger.device += 1;
    WriteLegacyJournal(state, path_, true, stranger);
    EXPECT_EQ(RunUndo(dir_ / "elsewhere.mdl").result, UndoResult::NothingToUndo);
}

// A journal that something else damaged blocks the file it fits: wherever
// the bit flipped, in its header, a record or its seal, check names it, and
// Convert and undo refuse and write nothing. The file here was cut short
// after two records: a Convert that went on under a journal of its own
// would lose the way back for those two.
TEST_F(Journaled, ADamagedJournalBlocksTheFileItFitsWhereverTheBitFlipped) {
    WriteBytes(path_, FiveRecords());
    ASSERT_TRUE(RunConvert(path_, {}, StopAfter(2)).interrupted);
    const Bytes model = ReadBytes(path_);
    ASSERT_EQ(Journals(state_).size(), 1u);
    const fs::path journal = test::JournalFilesOf(state_).front();
    const Bytes sound = ReadBytes(journal);
    const std::string id = JournalIdOf(journal);
    const std::string refusal =
        "the journal of m.mdl is damaged (journal " + id + "); nothing was changed";
    // The bytes where a flipped bit goes unnoticed, as ranges.
    std::string unnoticed;
    std::size_t from = SIZE_MAX;
    const auto note = [&](std::size_t at, bool noticed) {
        if (!noticed && from == SIZE_MAX) from = at;
        if ((noticed || at + 1 == sound.size()) && from != SIZE_MAX) {
            const std::size_t to = noticed ? at - 1 : at;
            unnoticed += (unnoticed.empty() ? "" : ", ") + std::to_string(from) +
                         (to == from ? "" : "-" + std::to_string(to));
            from = SIZE_MAX;
        }
    };
    for (std::size_t at = 0; at < sound.size(); ++at) {
        for (const fs::path& file : test::StateFilesOf(state_)) fs::remove(file);
        Bytes spoilt = sound;
        spoilt[at] ^= 0x04;
        WriteBytes(journal, spoilt);
        WriteBytes(path_, model);
        const auto notice = InspectJournals(path_);
        const ConvertReport convert = RunConvert(path_, {});
        const UndoReport undo = RunUndo(path_);
        note(at, notice && notice->damaged && notice->journal == id && convert.error == refusal &&
                     undo.result == UndoResult::Failed && undo.error == refusal &&
                     ReadBytes(path_) == model);
    }
    EXPECT_EQ(unnoticed, "") << "bytes of " << sound.size() << " where a flipped bit goes unnoticed";
}

TEST(Journals, AreListedAndRemovedByTheUserAlone) {
    TestStateFolder state;
    TempDir dir;
    WriteBytes(dir / "done.mdl", FiveRecords());
    ASSERT_EQ(RunConvert(dir / "done.mdl", {}).error, "");
    Bytes other = FiveRecords();
    test::Put16(other, kFiveAt[4] + 16, test::kRocket);
    WriteBytes(dir / "cut.mdl", other);
    ASSERT_TRUE(RunConvert(dir / "cut.mdl", {}, StopAfter(2)).interrupted);
    WriteLegacyJournal(state, dir / "old.mdl", true, {7, 8, 0});
    WriteBytes(test::JournalFolderOf(state, 5) / JournalNameOf(5, ModelKey{}, 6), {1, 2, 3});  // no journal

    std::vector<JournalEntry> listed;
    std::string error;
    ASSERT_TRUE(ListJournals(listed, error)) << error;
    ASSERT_EQ(listed.size(), 4u);
    std::string done, cut, old, junk;
    for (const JournalEntry& entry : listed) {
        SCOPED_TRACE(base::Utf8Of(entry.file));
        EXPECT_EQ(entry.id, JournalIdOf(entry.file));
        EXPECT_EQ(entry.bytes, fs::file_size(entry.file));
        if (entry.model == fs::weakly_canonical(dir / "done.mdl")) {
            done = entry.id;
            EXPECT_EQ(entry.kind, JournalEntry::Kind::Sound);
            EXPECT_EQ(entry.records, 5);
            EXPECT_EQ(entry.modelSize, FiveRecords().size());
            EXPECT_GT(entry.convertedAt, 0);
        } else if (entry.model == fs::weakly_canonical(dir / "cut.mdl")) {
            cut = entry.id;
            EXPECT_EQ(entry.kind, JournalEntry::Kind::Sound);
        } else if (entry.kind == JournalEntry::Kind::Legacy) {
            old = entry.id;
            EXPECT_EQ(entry.records, 5);
        } else {
            junk = entry.id;
            EXPECT_EQ(entry.kind, JournalEntry::Kind::Damaged);
        }
    }
    ASSERT_FALSE(done.empty() || cut.empty() || old.empty() || junk.empty());

    EXPECT_EQ(RemoveJournal("abcdefabcdef", false, error), RemoveResult::NotFound);
    EXPECT_EQ(RemoveJournal(done.substr(0, 5), false, error), RemoveResult::NotFound)
        << "fewer than six digits name none";
    // The partly converted file still needs its journal: only forced.
    EXPECT_EQ(RemoveJournal(cut, false, error), RemoveResult::Needed);
    EXPECT_EQ(Journals(state).size(), 4u);
    EXPECT_EQ(RemoveJournal(cut.substr(0, 8), true, error), RemoveResult::Removed) << error;
    for (const std::string& id : {done, old, junk})
        EXPECT_EQ(RemoveJournal(id, false, error), RemoveResult::Removed) << error;
    EXPECT_TRUE(Journals(state).empty());
    EXPECT_EQ(RunUndo(dir / "done.mdl").error, kNothingToUndo);
}

using Pruning = Journaled;

TEST_F(Pruning, TakesOnlyWhatDeadRunsLeftHalfWrittenLongAgo) {
    // Journals stay whatever became of their models: deleted, edited, cut
    // short, kept by 1.0.0; so does what is not a journal of ours.
    for (const char* name : {"deleted.mdl", "edited.mdl"}) {
        WriteBytes(dir_ / name, FiveRecords());
        ASSERT_EQ(RunConvert(dir_ / name, {}).error, "");
    }
    fs::remove(dir_ / "deleted.mdl");
    Bytes edited = ReadBytes(dir_ / "edited.mdl");
    edited[kFiveAt[0] + 4] = 0x55;
    WriteBytes(dir_ / "edited.mdl", edited);
    Bytes other = FiveRecords();
    test::Put16(other, kFiveAt[4] + 16, test::kRocket);
    WriteBytes(dir_ / "cut.mdl", other);
    ASSERT_TRUE(RunConvert(dir_ / "cut.mdl", {}, StopAfter(1)).interrupted);
    WriteLegacyJournal(state_, dir_ / "gone.mdl", true, {7, 8, 0});
    const fs::path folder = test::JournalFolderOf(state_, 5);
    const std::string name = JournalNameOf(5, ModelKey{}, 6);
    WriteBytes(folder / name, {1, 2, 3});
    const auto now = fs::file_time_type::clock::now();
    struct Pending {
        std::string file;
        fs::file_time_type changed;
        bool pruned;
    };
    const Pending pending[] = {
        {name + ".0000000000000001.new", now, false},
        {name + ".0000000000000002.new", now - std::chrono::minutes(50), false},
        {name + ".0000000000000003.new", now - std::chrono::hours(2), true},
        {name + ".0000000000000004.new", now + std::chrono::hours(2), true},  // the clock set back
    };
    for (const Pending& p : pending) {
        WriteBytes(folder / p.file, {1});
        fs::last_write_time(folder / p.file, p.changed);
    }
    WriteBytes(folder / "notes.txt", {1});
    std::vector<std::string> kept = test::StateFileNamesOf(state_);
    std::erase_if(kept, [&](const std::string& file) {
        return std::any_of(std::begin(pending), std::end(pending),
                           [&](const Pending& p) { return p.pruned && p.file == file; });
    });

    EXPECT_EQ(PruneJournals(), 2u);
    EXPECT_EQ(test::StateFileNamesOf(state_), kept);
    EXPECT_EQ(Journals(state_).size(), 4u) << "deleted.mdl and edited.mdl share one";
    EXPECT_TRUE(InspectJournals(dir_ / "cut.mdl").has_value());
}

TEST_F(Pruning, RunsOnceADayAfterAConvert) {
    // A journal half-written by a run that died long ago; a Convert in a
    // program of its own then prunes, unless the last pruning is less than a
    // day old, whichever way the clock has jumped since (a time in the
    // future counts as that far in the past).
    struct Case {
        const char* name;
        int hoursAgo;
        bool prunes;
    };
    const Case cases[] = {{"pruned just now", 0, false},
                          {"pruned a day ago", 25, true},
                          {"clock set back a day since", -25, true}};
    WriteBytes(path_, test::QuietBytes(100, 1));
    fs::create_directories(state_.Journals());
    const auto marker = state_.Journals() / "pruned";
    const auto left =
        test::JournalFolderOf(state_, 5) / (JournalNameOf(5, ModelKey{}, 6) + ".00000000000000aa.new");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(left, {1});
        fs::last_write_time(left, fs::file_time_type::clock::now() - std::chrono::hours(2));
        WriteBytes(marker, {});
        fs::last_write_time(marker,
                            fs::file_time_type::clock::now() - std::chrono::hours(c.hoursAgo));
        const test::ProgramResult run = test::RunProgram(
            BRENNICK_CRASH_PROGRAM, {"convert", base::Utf8Of(path_), "between-records:1"});
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(fs::exists(left), !c.prunes);
        fs::remove(left);
    }
    EXPECT_LT(fs::file_time_type::clock::now() - fs::last_write_time(marker), std::chrono::hours(1));
}

}  // namespace
}  // namespace brennick

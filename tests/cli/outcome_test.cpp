// Every run says what happened: runs that another run, another program or an
// ending of the tool cut across, and what the tool (and the engine beneath
// it) then reports and leaves. A model another run holds is refused whatever
// it holds; a model cut short during a run is never grown back; --backup
// after a killed Convert copies what the file held; a backup copy left by a
// killed run goes with the next run; a Convert stopped before its first write
// leaves nothing that calls the model interrupted; undo of a folder passes
// over the models that had nothing to convert.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/pathtext.h"
#include "cli/backup.h"
#include "files/regularfile.h"
#include "files/runlock.h"
#include "model/convert.h"
#include "model/failure.h"
#include "model/undo.h"
#include "support/cli.h"
#include "support/host.h"
#include "support/model_bytes.h"
#include "support/state_folder.h"
#include "support/test_files.h"

namespace brennick {
namespace {

using test::Bytes;
using test::Cli;
using test::JsonLines;
using test::ProgramResult;
using test::ReadBytes;
using test::TempDir;
using test::TestStateFolder;
using test::WriteBytes;

namespace fs = std::filesystem;

std::string S(const fs::path& path) { return base::Utf8Of(path); }

// The run lock of a model, taken as another Brennick run takes it: through a
// file of its own, so that every run of the tool (and every run of the
// engine in this process) finds the model held.
class HeldByAnotherRun {
  public:
    explicit HeldByAnotherRun(const fs::path& model) {
        std::string error;
        EXPECT_TRUE(file_.Open(model, files::RegularFile::Mode::Update, error)) << error;
        EXPECT_EQ(files::TryLockForRun(file_, error), files::RunLock::Taken) << error;
    }

  private:
    files::RegularFile file_;
};

// The counts of a JSON row of check, or of a convert row's "before" or "after".
std::vector<int> Counts(const nlohmann::json& counts) {
    return {counts["rocket"].get<int>(), counts["bomb"].get<int>(), counts["droptank"].get<int>()};
}

// A convert that found the model held by another run: refused with that
// reason and an error status, whatever the model holds, and nothing written.
TEST(Outcome, ConvertIsRefusedWhileAnotherRunHoldsTheModel) {
    for (const bool converted : {false, true}) {
        SCOPED_TRACE(converted ? "a converted model" : "an original model");
        TestStateFolder state;
        TempDir dir;
        const fs::path model = dir / "m.mdl";
        WriteBytes(model, test::Model(2, 1, 1));
        if (converted) {
            ASSERT_EQ(Cli({"convert", S(model)}).status, 0);
        }
        const Bytes before = ReadBytes(model);
        const HeldByAnotherRun other(model);

        const ProgramResult run = Cli({"convert", S(model)});
        EXPECT_EQ(run.status, 1);
        const std::string said = "brennick-cli: " + S(model) + ": " + files::kAnotherRun;
        EXPECT_EQ(run.err.rfind(said, 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(ReadBytes(model), before);

        const ConvertReport report = RunConvert(model, {});
        EXPECT_EQ(report.failure.kind, FailureKind::AnotherRun);
        EXPECT_EQ(report.error, files::kAnotherRun);
        EXPECT_EQ(ReadBytes(model), before);
    }
}

// A model another program cuts short while a run writes it: the run stops
// writing where it first sees the size changed (before the first write, at
// the next group of writes, before the flush), reports it as changed by
// another program and leaves the file at the size the other program gave it.
TEST(Outcome, AModelCutShortDuringARunIsNeverGrownBack) {
    // 100 rockets, 40 bytes apart from offset 10; the last ends at 3990, the
    // file at 4030.
    const Bytes original = test::Model(100, 0, 0);
    enum class Run { Convert, Finish, Undo };
    const struct {
        const char* name;
        Run run;
        int atAsk;            // cut as the run asks whether to stop for the n-th time
        std::uint64_t size;   // what the other program leaves
        std::int64_t writes;  // records the run writes all the same
    } cases[] = {
        {"convert, before its first write", Run::Convert, 1, 2000, 0},
        {"convert, at the next group of writes", Run::Convert, 65, 2000, 64},
        {"convert, after the last write, before the flush", Run::Convert, 100, 4010, 100},
        {"finishing a killed convert, before its first write", Run::Finish, 1, 2000, 0},
#ifndef _WIN32
        // On Windows a model an undo holds open can be written by no other
        // program, which never cuts it short.
        {"undo, before its first write", Run::Undo, 1, 2000, 0},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestStateFolder state;
        TempDir dir;
        const fs::path model = dir / "m.mdl";
        WriteBytes(model, original);
        if (c.run == Run::Undo) {
            ASSERT_EQ(RunConvert(model, {}).error, "");
        }
        if (c.run == Run::Finish) {
            ASSERT_NE(test::CliStoppedAt("kill", "between-records:3", {"convert", S(model)}).status,
                      0);
        }
        // The other program cuts the file through the run's own handle where
        // it has it (on Windows no other handle may write it).
        files::RegularFile* running = nullptr;
        int asked = 0;
        const auto cut = [&] {
            if (++asked != c.atAsk) return false;
            if (running)
                test::ResizeThrough(*running, c.size);
            else
                fs::resize_file(model, c.size);
            return false;
        };
        Failure failure;
        std::int64_t written = 0;
        if (c.run == Run::Undo) {
            UndoOptions options;
            options.stopRequested = cut;
            const UndoReport report = RunUndo(model, options);
            failure = report.failure;
            written = report.restored;
            EXPECT_EQ(report.result, UndoResult::Failed);
        } else {
            ConvertOptions options;
            options.beforeFirstWrite = [&](files::RegularFile& file, std::string&) {
                running = &file;
                return true;
            };
            options.stopRequested = cut;
            const ConvertReport report = RunConvert(model, {}, options);
            failure = report.failure;
            written = report.overwritten;
            EXPECT_NE(report.error, "");
            EXPECT_EQ(report.finishedInterrupted, c.run == Run::Finish);
        }
        EXPECT_EQ(failure.kind, FailureKind::ChangedByAnotherProgram);
        EXPECT_EQ(written, c.writes);
        EXPECT_EQ(fs::file_size(model), c.size);
    }
}

// A Convert killed part way, then convert --backup: the backup holds what the
// file held as the run began, and so do the counts before.
TEST(Outcome, BackupAfterAKilledConvertCopiesWhatTheFileHeld) {
    TestStateFolder state;
    TempDir dir;
    const fs::path model = dir / "m.mdl";
    WriteBytes(model, test::Model(3, 2, 1));
    EXPECT_NE(test::CliStoppedAt("kill", "between-records:3", {"convert", S(model)}).status, 0);
    const Bytes half = ReadBytes(model);
    const auto checked = JsonLines(Cli({"check", "--json", S(model)}).out);
    ASSERT_EQ(checked.size(), 1u);

    const ProgramResult run = Cli({"convert", "--backup", "--json", S(model)});
    EXPECT_EQ(run.status, 0) << run.err;
    const auto rows = JsonLines(run.out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Counts(rows[0]["before"]), Counts(checked[0]));
    EXPECT_EQ(Counts(rows[0]["before"]), (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(Counts(rows[0]["after"]), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(ReadBytes(cli::BackupPath(model)), half);
}

// convert --backup killed part way through its copy leaves the partial copy
// beside the model; the next convert or undo of the model removes it, but
// not while another run holds the model (it may be writing it).
TEST(Outcome, ABackupCopyLeftByAKilledRunGoesWithTheNextRun) {
    // Larger than the 64 KiB the killed copy gets through.
    Bytes original = test::QuietBytes(300 * 1024, 3);
    test::PutRecord(original, 1000, test::kRocket);
    test::PutRecord(original, 200 * 1024, test::kBomb);
    const struct {
        std::vector<std::string> next;
        int status;
        bool held;  // another run holds the model meanwhile
        bool left;  // the partial copy is still there after
    } cases[] = {
        {{"convert"}, 0, false, false},
        {{"convert", "--backup"}, 0, false, false},
        {{"undo"}, 1, false, false},  // nothing to undo: no Convert wrote to it
        {{"convert"}, 1, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.next.back() + (c.held ? " (held)" : ""));
        TestStateFolder state;
        TempDir dir;
        const fs::path model = dir / "m.mdl";
        WriteBytes(model, original);
        const ProgramResult killed =
            test::CliStoppedAt("kill-in-copy", "backup", {"convert", "--backup", S(model)});
        if (killed.status == 3) GTEST_SKIP() << killed.err;
        EXPECT_EQ(killed.status, -1) << "ended by a signal";
        EXPECT_EQ(ReadBytes(model), original);
        ASSERT_TRUE(fs::is_regular_file(cli::PartialBackupPath(model)));
        EXPECT_FALSE(fs::exists(cli::BackupPath(model)));

        std::vector<std::string> args = c.next;
        args.push_back(S(model));
        {
            std::optional<HeldByAnotherRun> other;
            if (c.held) other.emplace(model);
            const ProgramResult next = Cli(args);
            EXPECT_EQ(next.status, c.status) << next.err;
        }
        EXPECT_EQ(fs::exists(cli::PartialBackupPath(model)), c.left);
        if (c.next.size() > 1) {
            EXPECT_EQ(ReadBytes(cli::BackupPath(model)), original);
        }
    }
}

// A Convert stopped before its first write, at each moment up to it: nothing
// was changed, and after it check names no interruption and undo has nothing
// to undo.
TEST(Outcome, AConvertStoppedBeforeItsFirstWriteLeavesNoAlarm) {
    const Bytes original = test::Model(2, 1, 1);
    const std::vector<test::InterruptWay> ways = test::InterruptWays();
    ASSERT_FALSE(ways.empty());
    for (const char* point : {"journal-written", "journal-named", "journal-durable", "before-write",
                              "between-records:1"}) {
        for (const test::InterruptWay& way : ways) {
            SCOPED_TRACE(std::string(point) + " " + way.name);
            TestStateFolder state;
            TempDir dir;
            const fs::path model = dir / "m.mdl";
            WriteBytes(model, original);
            const ProgramResult stopped =
                test::CliStoppedAt(std::to_string(way.number), point, {"convert", S(model)});
            EXPECT_EQ(stopped.status, 128 + way.number);
            EXPECT_NE(stopped.err.find("nothing was changed"), std::string::npos) << stopped.err;
            EXPECT_EQ(ReadBytes(model), original);

            const ProgramResult check = Cli({"check", S(model)});
            EXPECT_EQ(check.status, 0);
            EXPECT_EQ(check.err, "");
            const ProgramResult undo = Cli({"undo", "-n", S(model)});
            EXPECT_EQ(undo.status, 1);
            EXPECT_EQ(undo.out, "");
            EXPECT_NE(undo.err.find("nothing to undo"), std::string::npos) << undo.err;
            EXPECT_EQ(undo.err.find("would restore"), std::string::npos) << undo.err;
            EXPECT_FALSE(InspectJournals(model).has_value());
        }
    }
}

// convert DIR, then undo DIR: the models that had nothing to convert have
// nothing to undo, which in a folder is no failure. Named alone, such a model
// is still an error.
TEST(Outcome, UndoOfAFolderPassesOverModelsWithNothingToUndo) {
    TestStateFolder state;
    TempDir dir;
    const Bytes withRecords = test::Model(1, 1, 0);
    const Bytes without = test::QuietBytes(500, 4);
    WriteBytes(dir / "a.mdl", withRecords);
    WriteBytes(dir / "b.mdl", without);
    WriteBytes(dir / "c.mdl", without);
    ASSERT_EQ(Cli({"convert", S(dir.path())}).status, 0);

    const ProgramResult undo = Cli({"undo", S(dir.path())});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(undo.out, S(dir / "a.mdl") + ": restored 2 records\n" + S(dir / "b.mdl") +
                            ": nothing to undo\n" + S(dir / "c.mdl") + ": nothing to undo\n");
    EXPECT_EQ(undo.err, "brennick-cli: 3 files: 1 restored, 2 with nothing to undo, 0 failed\n");
    EXPECT_EQ(ReadBytes(dir / "a.mdl"), withRecords);

    const ProgramResult alone = Cli({"undo", S(dir / "b.mdl")});
    EXPECT_EQ(alone.status, 1);
    EXPECT_EQ(alone.err, "brennick-cli: " + S(dir / "b.mdl") + ": nothing to undo\n");
}

}  // namespace
}  // namespace brennick

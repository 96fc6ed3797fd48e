// How Convert writes: in place, each record whole, flushed before the closing
// counts, stopped between two records on request; and what it does when the
// file changes or shrinks underneath it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/fileidentity.h"
#include "files/inplacewriter.h"
#include "model/caught_interrupt.h"
#include "model/convert.h"
#include "model/undo.h"
#include "model/convert_both.h"
#include "model/five_records.h"
#include "model/recordsection.h"
#include "model/scan.h"
#include "support/hook_recorder.h"
#include "support/host.h"
#include "support/model_bytes.h"
#include "support/state_folder.h"
#include "support/test_files.h"

namespace brennick {
namespace {

using test::Bytes;
using test::FirstOverwritten;
using test::FiveRecords;
using test::HookRecorder;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

namespace fs = std::filesystem;

// Stands in for the flush Convert would make, so a test can count the calls and choose the
// outcome. With fail empty the real writer is flushed; otherwise nothing is flushed and fail comes
// back as the error.
struct CountingFlush {
    int calls = 0;
    std::string fail;  // a failure to report instead of flushing

    // The returned function holds a pointer to this object, so the object must stay alive and in
    // place for the whole RunConvert it is handed to.
    std::function<bool(files::InPlaceWriter&, std::string&)> Seam() {
        return [this](files::InPlaceWriter& writer, std::string& error) {
            // Counted before the outcome is known, so a refused flush shows in calls as well.
            ++calls;
            if (!fail.empty()) {
                error = fail;
                return false;
            }
            return writer.Flush(error);
        };
    }
};

TEST(Writes, FlushOnceBeforeTheClosingCountsAndOnlyAfterAWrite) {
    TempDir dir;
    const auto path = dir / "m.mdl";
    struct Case {
        const char* name;
        Bytes bytes;
        bool dryRun;
        int flushes;
    };
    const Case cases[] = {
        {"records", FiveRecords(), false, 1},
        {"dry run", FiveRecords(), true, 0},
        {"no records", test::QuietBytes(300, 2), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, c.bytes);
        CountingFlush flush;
        HookRecorder recorder;
        // Starts at -1, a count no flush can give, so the cases that expect 0 still fail if the
        // progress is never set back to 0.
        int flushesBeforeClosing = -1;
        ConvertHooks hooks = recorder.Hooks();
        // Takes the place of the recorder's own setProgress. Each return to position 0 overwrites
        // the value, so the last one before RunConvert ends is what the test compares.
        hooks.setProgress = [&](int position) {
            if (position == 0) flushesBeforeClosing = flush.calls;
        };
        ConvertOptions options;
        options.dryRun = c.dryRun;
        options.flush = flush.Seam();
        const ConvertReport report = RunConvert(path, hooks, options);
        EXPECT_EQ(report.error, "");
        EXPECT_EQ(flush.calls, c.flushes);
        EXPECT_EQ(flushesBeforeClosing, c.flushes);
    }
}

TEST(Writes, AFailedFlushIsAFailedConvert) {
    TempDir dir;
    const auto path = dir / "m.mdl";
    WriteBytes(path, FiveRecords());
    CountingFlush flush;
    flush.fail = "cannot flush: No space left on device";
    ConvertOptions options;
    options.flush = flush.Seam();
    const ConvertReport report = RunConvert(path, {}, options);
    EXPECT_EQ(flush.calls, 1);
    EXPECT_EQ(report.error, flush.fail);
    // The records are in the file before the flush is tried, so its failure does not take back the
    // count of five.
    EXPECT_EQ(report.overwritten, 5);
    EXPECT_EQ(report.after, ReferenceCounts{}) << "read afresh from the file";
}

// Replacing the file by a new one under the same name would show in each check here: another
// identity, a link count of 1, and link.mdl still holding the old bytes.
TEST(Writes, InPlaceTheFileKeepsItsIdentityLinksAndPermissions) {
    TempDir dir;
    const auto path = dir / "m.mdl";
    WriteBytes(path, FiveRecords());
    // Windows keeps the write bit alone, which must stay on here.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_hard_link(path, dir / "link.mdl");
    const auto identity = files::IdentityAt(path);
    ASSERT_TRUE(identity.has_value());
    // Read back from the file, not taken from the call above, because the system may keep fewer
    // bits than were asked for.
    const fs::perms permissions = fs::status(path).permissions();
    EXPECT_EQ(RunConvert(path, {}).error, "");
    EXPECT_EQ(files::IdentityAt(path), identity);
    EXPECT_EQ(test::LinkCount(path), 2u);
    EXPECT_EQ(fs::status(path).permissions(), permissions);
    EXPECT_EQ(ReadBytes(dir / "link.mdl"), FirstOverwritten(5));
}

TEST(Writes, StopRequestEndsBetweenTwoRecords) {
    TempDir dir;
    const auto path = dir / "m.mdl";
    for (const int stopAfter : {0, 1, 3, 5}) {
        SCOPED_TRACE(stopAfter);
        // Each run stands alone: the next would finish this one.
        const test::TestStateFolder state;
        WriteBytes(path, FiveRecords());
        int asked = 0;
        CountingFlush flush;
        ConvertOptions options;
        options.flush = flush.Seam();
        // Says yes once, on the call whose number, counted from 0, equals stopAfter. With 3, calls
        // 0, 1 and 2 let three records through and the fourth call stops the run. With 5, the five
        // records use up calls 0 to 4, so the run ends by itself and is not interrupted.
        options.stopRequested = [&] { return asked++ == stopAfter; };
        HookRecorder recorder;
        const ConvertReport report = RunConvert(path, recorder.Hooks(), options);
        EXPECT_EQ(report.interrupted, stopAfter < 5);
        EXPECT_EQ(report.error, "");
        EXPECT_EQ(report.overwritten, stopAfter);
        EXPECT_EQ(report.passes, stopAfter);
        // A run stopped before its first record has written nothing, so it has nothing to flush; a
        // run stopped later still flushes what it wrote.
        EXPECT_EQ(flush.calls, stopAfter > 0 ? 1 : 0);
        EXPECT_EQ(ReadBytes(path), FirstOverwritten(static_cast<std::size_t>(stopAfter)));
        EXPECT_EQ(report.after, ScanFile(path).counts) << "the closing counts are the file's";
        // Guards the back() below, which must not be called on an empty list.
        ASSERT_GE(recorder.calls.size(), 4u);
        EXPECT_EQ(recorder.calls.back(), "beep");
    }
}

TEST(Writes, OnlyWritesAcrossAPageNeedTheSignalsHeld) {
    struct Case {
        std::uint64_t offset;
        std::size_t size;
        bool crosses;
    };
    // The cases sit on both sides of the 4096-byte boundaries: 20 bytes at 4076 end at 4095 and
    // stay in one page, while 20 bytes at 4078 end at 4097 and cross. The empty write starts
    // exactly on a boundary, where taking offset + size - 1 as its last byte would land in the
    // page before and wrongly report a crossing.
    const Case cases[] = {
        {0, 20, false},    {4076, 20, false}, {4078, 20, true},
        {4094, 20, true},  {4096, 20, false}, {8190, 18, true},
        {8172, 20, false}, {8174, 20, true},  {1u << 30, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(CrossesPage(c.offset, c.size), c.crosses);
    }
}

TEST(Writes, SignalsWaitUntilTheRecordIsWritten) {
    // A request to end raised while a record across a page boundary is
    // written (the second record) is handled once the record is whole;
    // Convert then stops at the next record boundary.
    TempDir dir;
    const auto path = dir / "m.mdl";
    WriteBytes(path, FiveRecords());
    test::CaughtInterrupt interrupt;
    std::vector<int> seenInside;
    ConvertOptions options;
    options.insideRecordWrite = [&](std::int64_t pass) {
        // Raised before Arrived is read, so the second entry of seenInside would be 1 if the
        // handler ran at once. That the list has two entries also shows that no third record was
        // begun.
        if (pass == 2) interrupt.Raise();
        seenInside.push_back(interrupt.Arrived() ? 1 : 0);
    };
    options.stopRequested = [&] { return interrupt.Arrived(); };
    const ConvertReport report = RunConvert(path, {}, options);
    EXPECT_EQ(seenInside, (std::vector<int>{0, 0})) << "the handler ran inside a record write";
    EXPECT_TRUE(report.interrupted);
    EXPECT_EQ(report.overwritten, 2);
    EXPECT_EQ(ReadBytes(path), FirstOverwritten(2));
}

// Convert, finishing and undo take one set of run hooks: the same stop
// request ends each between two records, and progress counts each one's
// records written against those to write.
TEST(Writes, ConvertFinishingAndUndoTakeTheSameRunHooks) {
    // One state folder serves all the runs below, because the second must find the first one
    // unfinished and complete it.
    const test::TestStateFolder state;
    TempDir dir;
    const auto path = dir / "m.mdl";
    WriteBytes(path, FiveRecords());
    // Takes the RunHooks part of either options type. The stop follows from the progress reported:
    // it is refused while done is empty and granted once the last number is stopAt, so progress
    // must be reported after a record and before the next request is asked. Both hooks refer to
    // done, which must outlive the run.
    const auto drive = [](RunHooks& hooks, std::vector<std::int64_t>& done, std::int64_t stopAt) {
        hooks.progress = [&done](std::int64_t n, std::int64_t total) {
            done.push_back(n);
            EXPECT_EQ(total, 5);
        };
        hooks.stopRequested = [&done, stopAt] {
            return !done.empty() && done.back() == stopAt;
        };
    };
    std::vector<std::int64_t> converted;
    ConvertOptions convert;
    drive(convert, converted, 2);
    EXPECT_TRUE(RunConvert(path, {}, convert).interrupted);
    EXPECT_EQ(converted, (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(ReadBytes(path), FirstOverwritten(2));

    // Finishing counts the records still to write.
    std::vector<std::int64_t> finished;
    ConvertOptions finish;
    finish.progress = [&finished](std::int64_t n, std::int64_t total) {
        finished.push_back(n);
        // Two of the five records were written by the stopped run, which leaves 5 - 2 = 3, and the
        // numbering starts again at 1.
        EXPECT_EQ(total, 3);
    };
    const ConvertReport report = RunConvert(path, {}, finish);
    EXPECT_TRUE(report.finishedInterrupted);
    EXPECT_EQ(finished, (std::vector<std::int64_t>{1, 2, 3}));

    std::vector<std::int64_t> restored;
    UndoOptions undo;
    // The finished file has all five records overwritten, so undo counts towards 5 again, although
    // two runs wrote them.
    drive(undo, restored, 3);
    EXPECT_TRUE(RunUndo(path, undo).interrupted);
    EXPECT_EQ(restored, (std::vector<std::int64_t>{1, 2, 3}));
    // Without a stop hook, the second undo restores the remaining two records and brings back the
    // original bytes.
    EXPECT_EQ(RunUndo(path).result, UndoResult::Restored);
    EXPECT_EQ(ReadBytes(path), FiveRecords());
}

TEST(Writes, AFileThatShrinksUnderneathIsAnErrorNotACrash) {
    TempDir dir;
    const auto path = dir / "m.mdl";
    WriteBytes(path, FiveRecords());
    ConvertOptions options;
    // Returning true lets Convert go on as if nothing had happened, so the error has to come from
    // its own dealings with the emptied file.
    options.beforeFirstWrite = [&](files::RegularFile& file, std::string&) {
        test::ResizeThrough(file, 0);
        return true;
    };
    HookRecorder recorder;
    const ConvertReport report = RunConvert(path, recorder.Hooks(), options);
    EXPECT_NE(report.error, "");
    EXPECT_EQ(report.overwritten, 0);
    EXPECT_EQ(report.after, ReferenceCounts{});
    // A write past the new end would make the file grow again; a size of 0 shows that none took
    // place.
    EXPECT_EQ(ReadBytes(path).size(), 0u);
    EXPECT_EQ(recorder.calls.back(), "beep");
}

TEST(Writes, AFileChangedAfterItWasReadIsLeftAlone) {
    // Another program changes the third record while the backup is made:
    // Convert writes nothing rather than write over bytes it did not count.
    TempDir dir;
    const auto path = dir / "m.mdl";
    Bytes changed = FiveRecords();
    // The word at 8190 fills the last two bytes before the page boundary at 8192.
    test::Put16(changed, 8192 - 2, 0x0064);
    WriteBytes(path, FiveRecords());
    ConvertOptions options;
    options.beforeFirstWrite = [&](files::RegularFile& file, std::string& error) {
        // Since the length and the identity stay the same, a check of those two alone would miss
        // the change.
        return file.WriteAt(0, changed, error);  // same length, same file
    };
    const ConvertReport report = RunConvert(path, {}, options);
    EXPECT_EQ(report.error, "cannot convert: the file changed while it was converted");
    EXPECT_EQ(report.overwritten, 0);
    EXPECT_EQ(ReadBytes(path), changed);
    // The counts describe the file as it now is: 2 + 2 + 0 = 4, one fewer than the five records it
    // began with.
    EXPECT_EQ(report.after, (ReferenceCounts{2, 2, 0}));
}

TEST(Writes, MatchesTheLiteralEngineOnRecordsAcrossPages) {
    // The result is also held to FirstOverwritten(5), the bytes the in-place test expects.
    const test::ConvertRun run = test::ConvertBoth(FiveRecords());
    EXPECT_EQ(run.report.error, "");
    EXPECT_EQ(run.after, FirstOverwritten(5));
}

}  // namespace
}  // namespace brennick

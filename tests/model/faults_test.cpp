// Files that cannot be read or written: each gives a clear outcome, never a
// hang, an endless read or a changed file, and the caller hears why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/pathtext.h"
#include "model/convert.h"
#include "model/scan.h"
#include "support/hook_recorder.h"
#include "support/host.h"
#include "support/model_bytes.h"
#include "support/test_files.h"
#include "support/unwritable.h"

namespace brennick {
namespace {

using test::Bytes;
using test::HookRecorder;
using test::ReadBytes;
using test::TempDir;
using test::Unwritable;
using test::WithPermissions;
using test::WriteBytes;

// The two records cover 0 to 19 and 40 to 59 and do not overlap, so the opening count of 2 means
// two passes, each with a record to overwrite. The expected call lists below depend on this.
Bytes TwoRecords() {
    Bytes bytes = test::QuietBytes(80, 1);
    test::PutRecord(bytes, 0, test::kRocket);
    test::PutRecord(bytes, 40, test::kDropTank);
    return bytes;
}

// What a run shows when no write succeeds: the counts never fall from 1 0 1, yet the bar still
// moves from 100 to 50 to 0, because it follows the passes and not the records overwritten.
const std::vector<std::string> kUnchangedTwoPasses = {
    "show 0 0 0", "show 1 0 1",                  // opening Check
    "show 0 0 0", "show 1 0 1", "progress 100",  // pass 1
    "show 0 0 0", "show 1 0 1", "progress 50",   // pass 2
    "show 0 0 0", "show 1 0 1", "progress 0",   "beep"};

// An opening and a closing Check, each showing zeros twice over, with no pass between them since
// the opening total is 0.
const std::vector<std::string> kNothingOpened = {"show 0 0 0", "show 0 0 0", "show 0 0 0",
                                                 "show 0 0 0", "progress 0", "beep"};

// These paths must fail the same way whether or not writing is intended, so each is tried as a
// real run and as a dry run. CountReferences returns bare zeros and has no way to report the
// reason; callers that need to tell an unreadable path from a file without records must use
// ScanFile and its error.
TEST(Faults, PathsThatAreNoRegularFileCannotBeOpened) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder.mdl");
    std::vector<std::filesystem::path> paths = {"", dir / "missing.mdl", dir / "folder.mdl"};
    for (const auto& device : test::Devices(dir.path())) paths.push_back(device);
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        const ScanResult scan = ScanFile(path);
        EXPECT_NE(scan.error, "");
        EXPECT_EQ(scan.counts, ReferenceCounts{});
        EXPECT_EQ(CountReferences(path), ReferenceCounts{});
        for (const bool dryRun : {false, true}) {
            HookRecorder recorder;
            ConvertOptions options;
            options.dryRun = dryRun;
            const ConvertReport report = RunConvert(path, recorder.Hooks(), options);
            EXPECT_NE(report.error, "");
            EXPECT_EQ(report.passes, 0);
            EXPECT_EQ(recorder.calls, kNothingOpened);
        }
    }
}

// Each way a file cannot be written: every pass still runs and reports the
// file unchanged, and reading it still works.
class UnwritableFile : public ::testing::TestWithParam<Unwritable::Way> {};

// The error is set although all passes ran, so callers must look at it and not take the closing
// beep for success.
TEST_P(UnwritableFile, RunsEveryPassAndKeepsItsBytes) {
    TempDir dir;
    const auto path = dir / "locked.mdl";
    const Bytes before = TwoRecords();
    WriteBytes(path, before);
    // The lock stays in force through every check below, including the read back and the last
    // scan. Being declared after dir, it is destroyed first, while the file still exists.
    const Unwritable lock(path, GetParam());
    if (!lock.ok()) GTEST_SKIP() << lock.reason();
    HookRecorder recorder;
    const ConvertReport report = RunConvert(path, recorder.Hooks());
    EXPECT_EQ(recorder.calls, kUnchangedTwoPasses);
    EXPECT_NE(report.error, "");
    EXPECT_EQ(report.after, report.before);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(ScanFile(path).error, "") << "an unwritable file can still be read";
}

// The generator's strings become part of the test names, where googletest accepts only letters,
// digits and underscores and requires each to be unique.
INSTANTIATE_TEST_SUITE_P(Faults, UnwritableFile,
                         ::testing::Values(Unwritable::Way::ImmutableFlag,
                                           Unwritable::Way::PermissionBits,
                                           Unwritable::Way::HeldOpen),
                         [](const auto& row) {
                             switch (row.param) {
                                 case Unwritable::Way::ImmutableFlag:
                                     return "ImmutableFlag";
                                 case Unwritable::Way::PermissionBits:
                                     return "NoWritePermission";
                                 // Stands for HeldOpen. A further value added to the list above
                                 // needs its own case, or it would end up with this same name and
                                 // clash.
                                 default:
                                     return "HeldOpenForReadingOnly";
                             }
                         });

// The scan result and the recorder live outside the inner block, so they can be checked once the
// permission guard is gone. An unreadable file must look to the hooks just like a missing one:
// zeros and no passes.
TEST(Faults, FileWithoutReadPermissionGivesZeros) {
    TempDir dir;
    const auto path = dir / "secret.mdl";
    WriteBytes(path, TwoRecords());
    ScanResult scan;
    HookRecorder recorder;
    {
        const WithPermissions unreadable(path, std::filesystem::perms::none);
        if (!unreadable.ok()) GTEST_SKIP() << unreadable.reason();
        scan = ScanFile(path);
        RunConvert(path, recorder.Hooks());
    }
    EXPECT_NE(scan.error, "");
    EXPECT_EQ(scan.counts, ReferenceCounts{});
    EXPECT_EQ(recorder.calls, kNothingOpened);
}

TEST(Faults, FailedWriteIsReported) {
    // The file turns unwritable after it was opened for update, so the first
    // write itself fails.
    TempDir dir;
    const auto path = dir / "m.mdl";
    const Bytes before = TwoRecords();
    WriteBytes(path, before);
    // Held outside the callback so that the file stays unwritable for the rest of the run. A local
    // lock would be destroyed when the callback returns, before the first write is tried.
    std::unique_ptr<Unwritable> lock;
    ConvertOptions options;
    options.beforeFirstWrite = [&](files::RegularFile&, std::string&) {
        lock = std::make_unique<Unwritable>(path, Unwritable::Way::FailWrites);
        // If the lock cannot be made, returning false refuses the write, so the run ends without
        // touching the file and the test is then skipped.
        return lock->ok();
    };
    HookRecorder recorder;
    const ConvertReport report = RunConvert(path, recorder.Hooks(), options);
    // Shows that the callback ran at all, and must come before the pointer is used in the next
    // line.
    ASSERT_TRUE(lock);
    if (!lock->ok()) GTEST_SKIP() << lock->reason();
    EXPECT_NE(report.error, "");
    // A failed write does not count as an overwrite, and the second pass still runs and shows the
    // same counts.
    EXPECT_EQ(report.overwritten, 0);
    EXPECT_EQ(recorder.calls, kUnchangedTwoPasses);
    EXPECT_EQ(ReadBytes(path), before);
}

// The callback removes the file by name while Convert has it open, then returns true so that the
// writes go ahead. Where removal succeeds, the open handle still works and only the closing Check,
// which opens the path again, notices the loss.
TEST(Faults, FileThatVanishesDuringConvertIsReported) {
    TempDir dir;
    const auto path = dir / "m.mdl";
    WriteBytes(path, TwoRecords());
    ConvertOptions options;
    bool removed = false;
    options.beforeFirstWrite = [&](files::RegularFile&, std::string&) {
        std::error_code ec;
        removed = std::filesystem::remove(path, ec);
        return true;
    };
    const ConvertReport report = RunConvert(path, {}, options);
    if (!removed) {
        // Windows removes no file that is open without shared deletion: the
        // convert simply goes on.
        EXPECT_EQ(report.error, "");
        // Zeros are expected in both outcomes: here because the records were overwritten, below
        // because a file that cannot be opened counts as zeros. Only the error tells the two
        // apart.
        EXPECT_EQ(report.after, ReferenceCounts{});
        return;
    }
    EXPECT_NE(report.error, "") << "the closing Check cannot find the file";
    EXPECT_EQ(report.after, ReferenceCounts{});
}

// Each name has to survive the whole round trip: creating the file, counting, converting in place
// and the closing Check, which all use the same path. The last name holds the byte E9 followed by
// a plain letter, which is not valid UTF-8, so the conversion to a path must cope with such input
// too.
TEST(Faults, NamesOutsideAscii) {
    TempDir dir;
    // UTF-8 names, and a name in a single-byte code page that is no UTF-8.
    for (const std::string name : {"Flügelmodell_Ω.mdl", "機体.mdl", "\xE9t\xE9.mdl"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path path = dir.path() / base::PathFromUtf8(name);
        WriteBytes(path, TwoRecords());
        EXPECT_EQ(CountReferences(path), (ReferenceCounts{1, 0, 1}));
        const ConvertReport report = RunConvert(path, {});
        EXPECT_EQ(report.error, "");
        EXPECT_EQ(report.after, ReferenceCounts{});
        EXPECT_EQ(ReadBytes(path).size(), TwoRecords().size());
    }
}

// Opening for reading succeeds, so the refusal has to come from WriteAt itself, as a false result
// with a reason. The single zero byte would replace the first byte of the rocket's opcode word if
// it were written.
TEST(Faults, WriteToAFileOpenedForReadingFails) {
    TempDir dir;
    const auto path = dir / "m.mdl";
    WriteBytes(path, TwoRecords());
    files::RegularFile file;
    std::string error;
    ASSERT_TRUE(file.Open(path, files::RegularFile::Mode::Read, error)) << error;
    const std::uint8_t byte = 0;
    EXPECT_FALSE(file.WriteAt(0, std::span(&byte, 1), error));
    EXPECT_NE(error, "");
}

}  // namespace
}  // namespace brennick

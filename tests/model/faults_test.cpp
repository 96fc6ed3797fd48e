// Files that cannot be read or written: each gives a clear outcome, never a
// hang, an endless read or a changed file, and the caller hears why.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "model/commands.h"
#include "model/scan.h"
#include "support/hook_recorder.h"
#include "support/immutable.h"
#include "support/model_bytes.h"
#include "support/test_files.h"

namespace brennick {
namespace {

using test::Bytes;
using test::HookRecorder;
using test::ImmutableFile;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

Bytes TwoRecords() {
    Bytes bytes = test::QuietBytes(80, 1);
    test::PutRecord(bytes, 0, test::kRocket);
    test::PutRecord(bytes, 40, test::kDropTank);
    return bytes;
}

const std::vector<std::string> kUnchangedTwoPasses = {
    "show 0 0 0", "show 1 0 1",                  // opening Check
    "show 0 0 0", "show 1 0 1", "progress 100",  // pass 1
    "show 0 0 0", "show 1 0 1", "progress 50",   // pass 2
    "show 0 0 0", "show 1 0 1", "progress 0",   "beep"};

const std::vector<std::string> kNothingOpened = {"show 0 0 0", "show 0 0 0", "show 0 0 0",
                                                 "show 0 0 0", "progress 0", "beep"};

// Drops the effective user to nobody for its lifetime.
class AsNobody {
  public:
    AsNobody() { ok_ = ::seteuid(65534) == 0; }
    ~AsNobody() {
        if (ok_ && ::seteuid(0) != 0) std::abort();
    }
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;
    bool ok() const { return ok_; }

  private:
    bool ok_ = false;
};

TEST(Faults, PathsThatAreNoRegularFileCannotBeOpened) {
    TempDir dir;
    const auto fifo = dir / "pipe.mdl";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::filesystem::create_directory(dir / "folder.mdl");
    const std::vector<std::filesystem::path> paths = {"",   dir / "missing.mdl", dir / "folder.mdl",
                                                      fifo, "/dev/zero",         "/dev/null"};
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        const ScanResult scan = ScanFile(path);
        EXPECT_NE(scan.error, "");
        EXPECT_EQ(scan.counts, ReferenceCounts{});
        EXPECT_EQ(CountReferences(path), ReferenceCounts{});
        EXPECT_EQ(StripFirstReference(path).overwritten, false);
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

TEST(Faults, ImmutableFileRunsEveryPassAndKeepsItsBytes) {
    TempDir dir;
    const auto path = dir / "locked.mdl";
    const Bytes before = TwoRecords();
    WriteBytes(path, before);
    ImmutableFile lock(path);
    ASSERT_EQ(lock.error(), "") << "chattr +i needs root (CAP_LINUX_IMMUTABLE)";
    HookRecorder recorder;
    const ConvertReport report = RunConvert(path, recorder.Hooks());
    EXPECT_EQ(recorder.calls, kUnchangedTwoPasses);
    EXPECT_NE(report.error, "");
    EXPECT_EQ(report.after, report.before);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_NE(StripFirstReference(path).error, "");
    EXPECT_EQ(ScanFile(path).error, "") << "an immutable file can still be read";
}

TEST(Faults, FileWithoutWritePermissionRunsEveryPass) {
    TempDir dir;
    const auto path = dir / "readonly.mdl";
    const Bytes before = TwoRecords();
    WriteBytes(path, before);
    ::chmod(path.c_str(), 0644);
    HookRecorder recorder;
    ConvertReport report;
    {
        AsNobody nobody;
        ASSERT_TRUE(nobody.ok());
        report = RunConvert(path, recorder.Hooks());
    }
    EXPECT_EQ(recorder.calls, kUnchangedTwoPasses);
    EXPECT_NE(report.error, "");
    EXPECT_EQ(ReadBytes(path), before);
}

TEST(Faults, FileWithoutReadPermissionGivesZeros) {
    TempDir dir;
    const auto path = dir / "secret.mdl";
    WriteBytes(path, TwoRecords());
    ::chmod(path.c_str(), 0600);
    ScanResult scan;
    HookRecorder recorder;
    {
        AsNobody nobody;
        ASSERT_TRUE(nobody.ok());
        scan = ScanFile(path);
        RunConvert(path, recorder.Hooks());
    }
    EXPECT_NE(scan.error, "");
    EXPECT_EQ(scan.counts, ReferenceCounts{});
    EXPECT_EQ(recorder.calls, kNothingOpened);
}

TEST(Faults, FailedWriteIsReported) {
    // The file turns immutable after it was opened for update, so the first
    // write itself fails.
    TempDir dir;
    const auto path = dir / "m.mdl";
    const Bytes before = TwoRecords();
    WriteBytes(path, before);
    std::unique_ptr<ImmutableFile> lock;
    ConvertOptions options;
    options.beforeFirstWrite = [&](formats::RegularFile&, std::string&) {
        lock = std::make_unique<ImmutableFile>(path);
        return lock->error().empty();
    };
    HookRecorder recorder;
    const ConvertReport report = RunConvert(path, recorder.Hooks(), options);
    ASSERT_TRUE(lock && lock->error().empty()) << "chattr +i needs root";
    EXPECT_NE(report.error, "");
    EXPECT_EQ(report.overwritten, 0);
    EXPECT_EQ(recorder.calls, kUnchangedTwoPasses);
    EXPECT_EQ(ReadBytes(path), before);
}

TEST(Faults, FileThatVanishesDuringConvertIsReported) {
    TempDir dir;
    const auto path = dir / "m.mdl";
    WriteBytes(path, TwoRecords());
    ConvertOptions options;
    options.beforeFirstWrite = [&](formats::RegularFile&, std::string&) {
        std::filesystem::remove(path);
        return true;
    };
    const ConvertReport report = RunConvert(path, {}, options);
    EXPECT_NE(report.error, "") << "the closing Check cannot find the file";
    EXPECT_EQ(report.after, ReferenceCounts{});
}

TEST(Faults, NamesOutsideAscii) {
    TempDir dir;
    // UTF-8 names, and a name in a single-byte code page that is no UTF-8.
    for (const std::string name : {"Flügelmodell_Ω.mdl", "機体.mdl", "\xE9t\xE9.mdl"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path path = dir.path() / name;
        WriteBytes(path, TwoRecords());
        EXPECT_EQ(CountReferences(path), (ReferenceCounts{1, 0, 1}));
        const ConvertReport report = RunConvert(path, {});
        EXPECT_EQ(report.error, "");
        EXPECT_EQ(report.after, ReferenceCounts{});
        EXPECT_EQ(ReadBytes(path).size(), TwoRecords().size());
    }
}

TEST(Faults, WriteToAFileOpenedForReadingFails) {
    TempDir dir;
    const auto path = dir / "m.mdl";
    WriteBytes(path, TwoRecords());
    formats::RegularFile file;
    std::string error;
    ASSERT_TRUE(file.Open(path, formats::RegularFile::Mode::Read, error)) << error;
    const std::uint8_t byte = 0;
    EXPECT_FALSE(file.WriteAt(0, std::span(&byte, 1), error));
    EXPECT_NE(error, "");
}

}  // namespace
}  // namespace brennick

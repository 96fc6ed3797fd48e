// Windows: a file open for update keeps every other writer out, so the run
// lock is taken before the file is opened for update and given back after it
// is closed. The second of two runs then names the first whenever it comes,
// and a run that holds the lock names another program that holds the file.
#include "files/runlock.h"

#include <gtest/gtest.h>

#include <string>

#include "files/regularfile.h"
#include "support/host.h"
#include "support/test_files.h"

namespace brennick::files {
namespace {

using test::TempDir;
using test::WriteBytes;
using Mode = RegularFile::Mode;

TEST(RunLock, OpeningForUpdateHoldsTheLockUntilTheFileCloses) {
    TempDir dir;
    const auto path = dir / "m.mdl";
    WriteBytes(path, {1, 2, 3});
    std::string error;
    RegularFile first;
    ASSERT_TRUE(first.Open(path, Mode::Update, error)) << error;
    // No TryLockForRun yet: the open took the lock already.
    RegularFile reader;
    ASSERT_TRUE(reader.Open(path, Mode::Read, error)) << error;
    EXPECT_TRUE(LockedByAnotherRun(reader));
    RegularFile second;
    EXPECT_FALSE(second.Open(path, Mode::Update, error));
    EXPECT_EQ(error, kAnotherRun);
    EXPECT_EQ(TryLockForRun(first, error), RunLock::Taken) << error;

    ASSERT_TRUE(first.Close(error)) << error;
    EXPECT_FALSE(LockedByAnotherRun(reader));
    EXPECT_TRUE(second.Open(path, Mode::Update, error)) << error;
}

TEST(RunLock, ARunKeptOutByAnotherProgramNamesItAndGivesTheLockBack) {
    TempDir dir;
    const auto path = dir / "m.mdl";
    WriteBytes(path, {1, 2, 3});
    std::string error;
    RegularFile reader;
    ASSERT_TRUE(reader.Open(path, Mode::Read, error)) << error;
    {
        const test::HeldForWriting held(path);
        ASSERT_TRUE(held.ok()) << held.reason();
        RegularFile run;
        EXPECT_FALSE(run.Open(path, Mode::Update, error));
        EXPECT_EQ(error, kInUseByAnotherProgram);
        EXPECT_FALSE(LockedByAnotherRun(reader));
    }
    RegularFile run;
    EXPECT_TRUE(run.Open(path, Mode::Update, error)) << error;
}

}  // namespace
}  // namespace brennick::files

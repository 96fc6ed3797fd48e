// The lock that lets one Convert or undo at a time work on a file.
#include "files/runlock.h"

#include <gtest/gtest.h>

#include <string>

#include "files/regularfile.h"
#include "support/test_files.h"

namespace brennick::files {
namespace {

using test::TempDir;
using test::WriteBytes;
using Mode = RegularFile::Mode;

// The second of two runs learns that a run holds the file (on Windows its
// very open for update says so), a reader sees the lock, and the lock is free
// as soon as the first run's file is closed.
TEST(RunLock, TheSecondOfTwoRunsNamesTheFirstUntilItCloses) {
    TempDir dir;
    const auto path = dir / "m.mdl";
    WriteBytes(path, {1, 2, 3});
    std::string error;
    RegularFile first;
    ASSERT_TRUE(first.Open(path, Mode::Update, error)) << error;
    ASSERT_EQ(TryLockForRun(first, error), RunLock::Taken) << error;
    EXPECT_FALSE(LockedByAnotherRun(first));

    RegularFile second;
    if (second.Open(path, Mode::Update, error)) {
        EXPECT_EQ(TryLockForRun(second, error), RunLock::HeldByAnother) << error;
        second.Close(error);
    } else {
        EXPECT_EQ(error, kAnotherRun);
    }
    RegularFile reader;
    ASSERT_TRUE(reader.Open(path, Mode::Read, error)) << error;
    EXPECT_TRUE(LockedByAnotherRun(reader));

    ASSERT_TRUE(first.Close(error)) << error;
    EXPECT_FALSE(LockedByAnotherRun(reader));
    ASSERT_TRUE(second.Open(path, Mode::Update, error)) << error;
    EXPECT_EQ(TryLockForRun(second, error), RunLock::Taken) << error;
}

}  // namespace
}  // namespace brennick::files

/*
 * Checks RegularFile and ReadWholeFile against real files in a temporary folder: what opening
 * refuses and in which words, how reads and writes at offsets behave, and where the size cap lies.
 * A test writes known bytes, opens them through RegularFile, and then compares the error text, the
 * bytes read or the bytes left on disk. Open reports a failure as false and puts the reason in a
 * string that the caller passes in. Tests that need the host to lock a file skip themselves where
 * it cannot.
 */
#include "files/regularfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/runlock.h"
#include "support/host.h"
#include "support/test_files.h"
#include "support/unwritable.h"

namespace brennick::files {
namespace {

using test::Bytes;
using test::TempDir;
using test::WriteBytes;
using Mode = RegularFile::Mode;

TEST(RegularFile, WhatIsNoRegularFileFailsAtOnceWithItsReason) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    struct Case {
        std::filesystem::path path;
        std::string error;
    };
    std::vector<Case> cases = {
        {"", "no file given"},
        {dir / "missing", "cannot open: " + test::NoSuchFile()},
        {dir / "folder", "cannot open: is a folder"},
    };
    // A FIFO without a writer among them: opening must not wait for one.
    for (const auto& device : test::Devices(dir.path()))
        cases.push_back({device, "cannot open: not a regular file"});
    for (const Case& c : cases) {
        // Both modes must give the same reason, so what a path is has to be settled apart from
        // whether it may be written.
        for (const Mode mode : {Mode::Read, Mode::Update}) {
            SCOPED_TRACE(c.path);
            RegularFile file;
            std::string error;
            EXPECT_FALSE(file.Open(c.path, mode, error));
            EXPECT_EQ(error, c.error);
            EXPECT_FALSE(file.IsOpen());
        }
    }
    for (const auto& device : test::Devices(dir / "folder"))
        EXPECT_FALSE(ReadWholeFile(device, 100));
    // ReadWholeFile gives no error text, so only the absence of a value can be checked. The cap of
    // 100 leaves size out of the question.
    EXPECT_FALSE(ReadWholeFile(dir / "folder", 100));
}

TEST(RegularFile, UnwritableFileOpensForReadingOnly) {
    TempDir dir;
    WriteBytes(dir / "locked", {1, 2});
    const test::Unwritable locked(dir / "locked");
    // Where the helper could not lock the file, nothing would refuse the open for update and the
    // checks below would mean nothing.
    if (!locked.ok()) GTEST_SKIP() << locked.reason();
    RegularFile file;
    std::string error;
    EXPECT_FALSE(file.Open(dir / "locked", Mode::Update, error));
    EXPECT_EQ(error, locked.refusal()) << locked.how();
    // The object is the one whose Open just failed: a refused open must leave it fit for another
    // try.
    EXPECT_TRUE(file.Open(dir / "locked", Mode::Read, error));
}

// Windows: a file open for update has no other writer. One that another
// program holds open for writing (letting others write too) is refused with
// the words the tool and the window show, and still opens for reading.
TEST(RegularFile, OpenForUpdateItHasNoOtherWriter) {
    TempDir dir;
    const auto path = dir / "m.mdl";
    WriteBytes(path, {1, 2, 3});
    std::string error;
    {
        // The hold ends with this block. It must be gone before the open for update further down,
        // which would be refused otherwise.
        const test::HeldForWriting held(path);
        if (!held.ok()) GTEST_SKIP() << held.reason();
        RegularFile file;
        EXPECT_FALSE(file.Open(path, Mode::Update, error));
        EXPECT_EQ(error, kInUseByAnotherProgram);
        EXPECT_TRUE(file.Open(path, Mode::Read, error)) << error;
    }
    RegularFile file;
    ASSERT_TRUE(file.Open(path, Mode::Update, error)) << error;
    EXPECT_FALSE(test::HeldForWriting(path).ok()) << "another program could write it";
    RegularFile reader;
    EXPECT_TRUE(reader.Open(path, Mode::Read, error)) << error;
    ASSERT_TRUE(file.Close(error)) << error;
    // Closing must give up the claim on the file, so the same attempt that failed two steps
    // earlier now works.
    EXPECT_TRUE(test::HeldForWriting(path).ok());
    EXPECT_EQ(test::ReadBytes(path), (Bytes{1, 2, 3}));
}

TEST(RegularFile, ReadsAndWritesAtAbsoluteOffsetsAndMovesItsHandle) {
    TempDir dir;
    WriteBytes(dir / "six", {0, 1, 2, 3, 4, 5});
    RegularFile opened;
    std::string error;
    ASSERT_TRUE(opened.Open(dir / "six", Mode::Update, error)) << error;
    // The handle passes to the new object, and the old one must count as closed, or both would
    // close the same handle.
    RegularFile file = std::move(opened);
    EXPECT_FALSE(opened.IsOpen());
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Size(), 6u);

    const std::uint8_t patch[] = {9, 9};
    EXPECT_TRUE(file.WriteAt(3, patch, error)) << error;
    Bytes buffer(8, 0xEE);
    // The write turned 0 1 2 3 4 5 into 0 1 2 9 9 5. Eight bytes are asked for at offset 2, but
    // only 6 - 2 = 4 are left: 2 9 9 5.
    EXPECT_EQ(file.ReadAt(2, buffer, error), 4u);  // cut short by the end of the file
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 4), (Bytes{2, 9, 9, 5}));
    // Reading right at the end or far past it is a read of zero bytes, not a failure, so the error
    // text stays empty.
    EXPECT_EQ(file.ReadAt(6, buffer, error), 0u);
    EXPECT_EQ(file.ReadAt(1000, buffer, error), 0u);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(file.Close(error));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(test::ReadBytes(dir / "six"), (Bytes{0, 1, 2, 9, 9, 5}));
}

TEST(RegularFile, WholeFilesAreReadUpToTheCap) {
    TempDir dir;
    const Bytes five{1, 2, 3, 4, 5};
    WriteBytes(dir / "five", five);
    WriteBytes(dir / "empty", {});
    EXPECT_EQ(ReadWholeFile(dir / "five", 5), five);
    EXPECT_EQ(ReadWholeFile(dir / "five", 1000), five);
    // The cap is inclusive: five bytes fit a cap of 5. With a cap of 4 there is no result at all,
    // not the first four bytes.
    EXPECT_FALSE(ReadWholeFile(dir / "five", 4));
    // An empty file gives an empty buffer, even under a cap of 0, and so differs from a missing
    // file, which gives no value.
    EXPECT_EQ(ReadWholeFile(dir / "empty", 0), Bytes{});
    EXPECT_FALSE(ReadWholeFile(dir / "missing", 1000));
}

}  // namespace
}  // namespace brennick::files

// Files of the program's own written to survive a crash, and the identity
// that ties a journal to its model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/durablefile.h"
#include "files/fileidentity.h"
#include "files/regularfile.h"
#include "support/test_files.h"

namespace brennick::files {
namespace {

using test::Bytes;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Copies the characters alone, without a closing zero, so sizes and comparisons match the visible
// text.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(DurableFile, ANewFileReplacesTheOldOnlyWhenPutInPlace) {
    TempDir dir;
    const auto target = dir / "j.journal";
    const auto pending = dir / "j.journal.new";
    WriteBytes(target, Text("old"));
    // Create() has to empty an existing file. If it merely wrote from the start, the 9 bytes of
    // "new bytes" would be followed by the rest of this longer text.
    WriteBytes(pending, Text("leftover of a crash, longer than the new one"));
    DurableFile file;
    std::string error;
    ASSERT_TRUE(file.Create(pending, error)) << error;
    ASSERT_TRUE(file.Append(Text("new "), error)) << error;
    ASSERT_TRUE(file.Append(Text("bytes"), error)) << error;
    ASSERT_TRUE(file.Flush(error)) << error;
    EXPECT_EQ(ReadBytes(target), Text("old")) << "the old file stands until the rename";
    ASSERT_TRUE(file.ReplaceOver(pending, target, error)) << error;
    EXPECT_EQ(ReadBytes(target), Text("new bytes"));
    // The pending name is gone, so the file was moved over the target and not copied.
    EXPECT_EQ(test::NamesIn(dir.path()), std::vector<std::string>{"j.journal"});
    // The file stays open across the rename and goes on growing in its new place.
    ASSERT_TRUE(file.Append(Text("!"), error)) << error;
    ASSERT_TRUE(file.Flush(error)) << error;
    ASSERT_TRUE(file.Close(error)) << error;
    EXPECT_EQ(ReadBytes(target), Text("new bytes!"));

    // A file no longer open is put in place by name alone.
    WriteBytes(pending, Text("newer"));
    ASSERT_TRUE(ReplaceDurably(pending, target, error)) << error;
    EXPECT_EQ(ReadBytes(target), Text("newer"));
    EXPECT_EQ(test::NamesIn(dir.path()), std::vector<std::string>{"j.journal"});
}

TEST(DurableFile, AppendingAgainCutsOffATornTail) {
    TempDir dir;
    const auto path = dir / "j.journal";
    struct Case {
        const char* name;
        std::string before;
        // Number of bytes kept from the start of the file; what follows is cut off before anything
        // is appended.
        std::uint64_t keep;
        std::string after;
    };
    // "whole|" is 6 bytes long, so keeping 6 of "whole|torn" drops "torn", and "mark" lands right
    // behind the bar. Keeping 6 of 6 cuts nothing, and keeping 0 leaves just "mark".
    const Case cases[] = {
        {"torn tail", "whole|torn", 6, "whole|mark"},
        {"nothing torn", "whole|", 6, "whole|mark"},
        {"keep nothing", "x", 0, "mark"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, Text(c.before));
        DurableFile file;
        std::string error;
        ASSERT_TRUE(file.OpenToAppend(path, c.keep, error)) << error;
        ASSERT_TRUE(file.Append(Text("mark"), error)) << error;
        ASSERT_TRUE(file.Flush(error)) << error;
        // Closed before the bytes are read back and before the next case writes the same path
        // again.
        ASSERT_TRUE(file.Close(error)) << error;
        EXPECT_EQ(ReadBytes(path), Text(c.after));
    }
}

TEST(DurableFile, FailuresAreReportedNotThrown) {
    TempDir dir;
    WriteBytes(dir / "file", Text("x"));
    std::filesystem::create_directory(dir / "folder");
    DurableFile file;
    std::string error;
    EXPECT_FALSE(file.OpenToAppend(dir / "missing", 0, error));
    EXPECT_NE(error, "");
    // The message is cleared between calls, so that an earlier failure can't satisfy the next
    // check for one.
    error.clear();
    EXPECT_FALSE(file.OpenToAppend(dir / "folder", 0, error));
    EXPECT_NE(error, "");
    error.clear();
    // "file" is a regular file, so no path below it can be created.
    EXPECT_FALSE(file.Create(dir / "file" / "below a file", error));
    EXPECT_NE(error, "");
    error.clear();
    // The opens above all failed, and a failed open must leave the object with no file to write
    // to.
    EXPECT_FALSE(file.Append(Text("x"), error)) << "nothing is open";
    EXPECT_NE(error, "");
    error.clear();
    EXPECT_FALSE(ReplaceDurably(dir / "missing", dir / "file", error));
    EXPECT_NE(error, "");
    // A replacement that fails for want of a source must leave the target's bytes alone.
    EXPECT_EQ(ReadBytes(dir / "file"), Text("x"));
    error.clear();
    EXPECT_TRUE(RemoveDurably(dir / "missing", error)) << "a file already gone is no error";
    EXPECT_TRUE(RemoveDurably(dir / "file", error)) << error;
    EXPECT_FALSE(std::filesystem::exists(dir / "file"));
}

// A file made beside its target takes the target's name only when that name
// is free: what stands there stays, and the new file goes either way.
TEST(DurableFile, APublishedFileNeverReplacesOne) {
    struct Case {
        const char* name;
        bool taken;  // a file with the target's name is there first
    };
    for (const Case c : {Case{"a free name", false}, Case{"a name taken", true}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto target = dir / "m.mdl.bak";
        WriteBytes(dir / "m.mdl", Text("model"));
        // A mode set on purpose gives CopyPermissionsOf() something to carry over; the published
        // file is compared with it at the end.
        std::filesystem::permissions(dir / "m.mdl", std::filesystem::perms(0640));
        if (c.taken) WriteBytes(target, Text("earlier"));
        // The name given here is the one that error messages use, as in "cannot name backup: ".
        DurableFile file("backup");
        std::string error;
        ASSERT_TRUE(file.CreateBeside(target, error)) << error;
        // The new file stands under a third name until it is published: with the model that makes
        // 2 entries, or 3 when the target is already there.
        EXPECT_EQ(test::NamesIn(dir.path()).size(), c.taken ? 3u : 2u) << "a name of its own";
        ASSERT_TRUE(file.Append(Text("copy"), error)) << error;
        ASSERT_TRUE(file.CopyPermissionsOf(dir / "m.mdl", error)) << error;
        ASSERT_TRUE(file.Flush(error)) << error;
        bool alreadyExists = false;
        // A taken name makes this return false and sets alreadyExists, so a caller can tell that
        // case from other failures.
        EXPECT_EQ(file.PublishAs(target, alreadyExists, error), !c.taken) << error;
        EXPECT_EQ(alreadyExists, c.taken);
        EXPECT_EQ(ReadBytes(target), Text(c.taken ? "earlier" : "copy"));
        // The same two names in both cases: the temporary one is gone whether or not publishing
        // worked.
        EXPECT_EQ(test::NamesIn(dir.path()), (std::vector<std::string>{"m.mdl", "m.mdl.bak"}));
        if (c.taken) {
            // rfind with position 0 can match only at the start, so this tests the beginning of
            // the message and leaves the system's wording after it open.
            EXPECT_EQ(error.rfind("cannot name backup: ", 0), 0u) << error;
        } else {
            EXPECT_EQ(std::filesystem::status(target).permissions(),
                      std::filesystem::status(dir / "m.mdl").permissions());
        }
    }
}

// A file made beside its target and never published leaves nothing behind.
TEST(DurableFile, AnUnpublishedFileGoesWithItsObject) {
    TempDir dir;
    std::string error;
    {
        // The inner block ends the object's life while its file is unpublished; the destructor has
        // to remove the file.
        DurableFile file;
        ASSERT_TRUE(file.CreateBeside(dir / "a.bak", error)) << error;
        ASSERT_TRUE(file.Append(Text("half"), error)) << error;
    }
    EXPECT_EQ(test::NamesIn(dir.path()), std::vector<std::string>{});
    DurableFile file;
    ASSERT_TRUE(file.CreateBeside(dir / "a.bak", error)) << error;
    // Does on request what the destructor did above. Afterwards the object has no file, so
    // publishing fails and creates nothing.
    file.Discard();
    EXPECT_EQ(test::NamesIn(dir.path()), std::vector<std::string>{});
    bool alreadyExists = false;
    EXPECT_FALSE(file.PublishAs(dir / "a.bak", alreadyExists, error)) << "nothing to publish";
    EXPECT_FALSE(std::filesystem::exists(dir / "a.bak"));
    DurableFile missing("backup");
    // Unlike MakePrivateFolder(), CreateBeside() doesn't make the folder above; it fails if that
    // is missing.
    EXPECT_FALSE(missing.CreateBeside(dir / "no such folder" / "a.bak", error));
    EXPECT_EQ(error.rfind("cannot create backup: ", 0), 0u) << error;
}

TEST(DurableFile, PrivateFoldersAreMadeWithTheFoldersAbove) {
    TempDir dir;
    std::string error;
    const auto deep = dir / "a" / "b" / "c";
    ASSERT_TRUE(MakePrivateFolder(deep, error)) << error;
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    EXPECT_TRUE(MakePrivateFolder(deep, error)) << "a folder that exists is fine";
    WriteBytes(dir / "taken", Text("x"));
    // An existing folder counts as success, but a regular file under that name does not, nor does
    // a path leading through one.
    EXPECT_FALSE(MakePrivateFolder(dir / "taken", error));
    EXPECT_FALSE(MakePrivateFolder(dir / "taken" / "below", error));
    EXPECT_NE(error, "");
}

TEST(FileIdentity, FollowsTheFileNotItsName) {
    TempDir dir;
    const auto path = dir / "m.mdl";
    WriteBytes(path, Text("model"));
    RegularFile file;
    std::string error;
    ASSERT_TRUE(file.Open(path, RegularFile::Mode::Update, error)) << error;
    // Taken from the open file; the checks below compare it with what IdentityAt() finds under a
    // path at that moment.
    const auto open = IdentityOf(file);
    ASSERT_TRUE(open.has_value());
    EXPECT_EQ(IdentityAt(path), open);
    ASSERT_TRUE(file.WriteAt(0, Text("M"), error)) << error;
    EXPECT_EQ(IdentityAt(path), open) << "a write in place keeps it";
    ASSERT_TRUE(file.Close(error)) << error;

    // The copy has the same bytes, so a difference here shows that identity doesn't come from the
    // contents.
    std::filesystem::copy_file(path, dir / "copy.mdl");
    EXPECT_NE(IdentityAt(dir / "copy.mdl"), open) << "a copy is another file";
    std::filesystem::rename(path, dir / "moved.mdl");
    EXPECT_EQ(IdentityAt(dir / "moved.mdl"), open) << "a renamed file is the same";
    EXPECT_FALSE(IdentityAt(path).has_value());
    // Saved anew under the old name: another file.
    WriteBytes(dir / "saved.tmp", Text("model"));
    // The new file was written while the old one still existed under moved.mdl, so the two had
    // separate identities at the same time. The rename then carries the new one to the old name.
    std::filesystem::rename(dir / "saved.tmp", dir / "moved.mdl");
    EXPECT_NE(IdentityAt(dir / "moved.mdl"), open);
}

}  // namespace
}  // namespace brennick::files

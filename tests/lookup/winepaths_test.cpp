/*
 * Builds a small Wine prefix in a temporary folder and checks how Windows paths, network shares
 * and shortcuts are turned into host paths in it. The fixture makes the tree anew for each test,
 * so a test may add its own folders and shortcuts. The mapping tests hand the prefix to
 * MapWindowsPath; the last two write .lnk files and call ResolveShortcut, which must first find
 * the prefix, from the shortcut's own place or from the environment given as second argument.
 */
#include "lookup/winepaths.h"

#include <gtest/gtest.h>

#include "support/lnk_builder.h"
#include "support/test_files.h"

namespace brennick::lookup {
namespace {

namespace fs = std::filesystem;

class WinePrefix : public ::testing::Test {
  protected:
    void SetUp() override {
        prefix_ = root_ / "pfx";
        fs::create_directories(prefix_ / "dosdevices");
        fs::create_directories(prefix_ / "drive_c" / "Games" / "CFS2");
        fs::create_directories(prefix_ / "drive_c" / "users" / "pilot" / "Desktop");
        fs::create_directories(prefix_ / "drive_c" / "Spiele");
        fs::create_directories(root_ / "share" / "tools");
        fs::create_symlink("../drive_c", prefix_ / "dosdevices" / "c:");
        fs::create_directories(prefix_ / "dosdevices" / "unc" / "server");
        // A relative link target would be looked up from the link's own folder, so this one works
        // only while root_ is absolute.
        fs::create_directory_symlink(root_ / "share",
                                     prefix_ / "dosdevices" / "unc" / "server" / "share");
        Touch(prefix_ / "drive_c" / "Games" / "CFS2" / "cfs2.exe");
        // UTF-8 for a small a-umlaut; the table below asks for the capital (C3 84), so matching
        // must ignore case beyond ASCII.
        Touch(prefix_ / "drive_c" / "Spiele" / "\xC3\xA4rger.exe");
        Touch(root_ / "share" / "tools" / "run.bat");
        // Needs the folder to exist, as canonical throws otherwise. Paths compare as text, so
        // links above the temporary folder must be resolved here for the expected paths to match.
        drive_ = fs::canonical(prefix_ / "drive_c");
    }
    static void Touch(const fs::path& file) { test::WriteBytes(file, {'x'}); }

    fs::path WriteLnk(const fs::path& file, const test::LnkLayout& layout) {
        test::WriteBytes(file, test::BuildLnk(layout).bytes);
        return file;
    }

    test::TempDir temp_;
    // Reads temp_, so it must stay declared after it: members are initialised in order of
    // declaration.
    const fs::path root_ = temp_.path();
    fs::path prefix_, drive_;
};

TEST_F(WinePrefix, MapsDrivePathsThroughDosDevices) {
    struct Case {
        const char* windowsPath;
        std::optional<fs::path> expected;  // relative to drive C
    };
    const Case cases[] = {
        {"C:\\Games\\CFS2\\cfs2.exe", "Games/CFS2/cfs2.exe"},
        {"c:\\games\\cfs2\\CFS2.EXE", "Games/CFS2/cfs2.exe"},
        {"C:/Games/CFS2/", "Games/CFS2"},
        {"C:\\Games\\\\CFS2\\.\\cfs2.exe", "Games/CFS2/cfs2.exe"},
        {"C:\\Games\\..\\..\\Games\\CFS2", "Games/CFS2"},  // ".." stops at the drive's root
        {"C:\\SPIELE\\\xC3\x84RGER.EXE", "Spiele/\xC3\xA4rger.exe"},
        {"C:\\", ""},
        {"C:", ""},
        {"C:\\Games\\CFS1\\cfs.exe", std::nullopt},      // missing folder
        {"C:\\Games\\CFS2\\cfs2.exe\\x", std::nullopt},  // a file used as a folder
        {"D:\\Games", std::nullopt},                     // drive not mapped
        {"Games\\CFS2", std::nullopt},                   // relative
        {"\\Games\\CFS2", std::nullopt},                 // no drive
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto mapped = MapWindowsPath(c.windowsPath, prefix_);
        if (!c.expected) {
            EXPECT_FALSE(mapped) << c.windowsPath << " -> " << mapped.value_or("");
            continue;
        }
        ASSERT_TRUE(mapped) << c.windowsPath;
        // Appending an empty path would add a trailing separator, and "drive_c/" does not compare
        // equal to "drive_c".
        const fs::path want = c.expected->empty() ? drive_ : drive_ / *c.expected;
        EXPECT_EQ(*mapped, want) << c.windowsPath;
    }
}

TEST_F(WinePrefix, MapsNetworkSharesThroughUnc) {
    const auto mapped = MapWindowsPath("\\\\SERVER\\share\\Tools\\run.bat", prefix_);
    ASSERT_TRUE(mapped);
    // Compares the file itself, not the spelling, so a result that still runs through the share
    // link passes too.
    EXPECT_TRUE(fs::equivalent(*mapped, root_ / "share" / "tools" / "run.bat"));
}

TEST_F(WinePrefix, FindsThePrefixAboveTheShortcutFirst) {
    const fs::path other = root_ / "other";
    fs::create_directories(other / "dosdevices");
    fs::create_directories(root_ / "home" / ".wine" / "dosdevices");
    // Neither shortcut is created: the search has to work from the path alone.
    const fs::path inside = prefix_ / "drive_c" / "users" / "pilot" / "Desktop" / "game.lnk";
    const fs::path outside = root_ / "elsewhere" / "game.lnk";

    // Both environment entries would serve here as well, so this shows that the folders above the
    // shortcut win.
    EXPECT_EQ(FindWinePrefix(inside, {other, root_ / "home"}), prefix_);
    EXPECT_EQ(FindWinePrefix(outside, {other, root_ / "home"}), other);
    // An empty first entry is passed over, and .wine under the second is taken.
    EXPECT_EQ(FindWinePrefix(outside, {{}, root_ / "home"}), root_ / "home" / ".wine");
    EXPECT_EQ(FindWinePrefix(outside, {root_ / "nowine", root_ / "nohome"}), std::nullopt);
    EXPECT_EQ(FindWinePrefix(outside, {}), std::nullopt);
}

TEST_F(WinePrefix, ResolvesAShortcutToHostPaths) {
    test::LnkLayout layout;
    layout.localBasePath = u"C:\\GAMES\\CFS2\\cfs2.exe";
    layout.workingDir = u"c:\\games\\cfs2";
    const fs::path lnk =
        WriteLnk(prefix_ / "drive_c" / "users" / "pilot" / "Desktop" / "CFS2.lnk", layout);
    // With an empty environment, the prefix can come only from the folders above the shortcut.
    const auto resolved = ResolveShortcut(lnk, {});
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->target, drive_ / "Games" / "CFS2" / "cfs2.exe");
    EXPECT_EQ(resolved->workingDir, drive_ / "Games" / "CFS2");

    layout.workingDir.reset();
    const auto noDir = ResolveShortcut(WriteLnk(lnk, layout), {});
    ASSERT_TRUE(noDir);
    // A shortcut without a working folder still resolves; the field stays empty and is not filled
    // from the target's folder.
    EXPECT_EQ(noDir->workingDir, fs::path());
}

TEST_F(WinePrefix, FailsWhenSomethingCannotBeMapped) {
    const fs::path desktop = prefix_ / "drive_c" / "users" / "pilot" / "Desktop";
    test::LnkLayout missingTarget;
    missingTarget.localBasePath = u"C:\\Games\\CFS1\\cfs.exe";
    test::LnkLayout missingDir;
    // This target exists, so only the working folder can cause the failure.
    missingDir.localBasePath = u"C:\\Games\\CFS2\\cfs2.exe";
    missingDir.workingDir = u"C:\\Gone";
    test::LnkLayout noTarget;
    noTarget.linkInfo = false;
    noTarget.workingDir = u"C:\\Games";

    EXPECT_FALSE(ResolveShortcut(WriteLnk(desktop / "a.lnk", missingTarget), {}));
    EXPECT_FALSE(ResolveShortcut(WriteLnk(desktop / "b.lnk", missingDir), {}));
    EXPECT_FALSE(ResolveShortcut(WriteLnk(desktop / "c.lnk", noTarget), {}));
    // Outside any prefix, with none in the environment.
    test::LnkLayout good;
    good.localBasePath = u"C:\\Games\\CFS2\\cfs2.exe";
    EXPECT_FALSE(ResolveShortcut(WriteLnk(root_ / "loose" / "d.lnk", good), {}));
    // The same shortcut as in the line before; only the prefix in the environment makes it
    // resolve.
    EXPECT_TRUE(ResolveShortcut(root_ / "loose" / "d.lnk", {prefix_, {}}));
    // Not a shortcut at all.
    Touch(desktop / "e.lnk");
    EXPECT_FALSE(ResolveShortcut(desktop / "e.lnk", {}));
}

}  // namespace
}  // namespace brennick::lookup

/*
 * Checks the shell-link reader, which takes a shortcut's target and working folder out of its
 * bytes. A test describes a shortcut as an LnkLayout, BuildLnk turns that into bytes along with
 * the positions of the parts, and Parse reads them back. The later tests damage or shorten those
 * bytes, and the reader must then refuse them or still give valid text. The ShellLinkFile tests go
 * through ReadShellLink instead, which opens the file itself and applies the size cap. The last
 * test keeps the fuzzer's seed files equal to the samples.
 */
#include "formats/shelllink.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "base/unicode.h"
#include "support/host.h"
#include "support/lnk_builder.h"
#include "support/test_files.h"

namespace brennick::formats {
namespace {

namespace fs = std::filesystem;
using base::IsValidUtf8;

using test::BuildLnk;
using test::BuiltLnk;
using test::LnkLayout;

// Takes a vector, so that tests can pass built bytes directly and Parse({}) stands for an input of
// no bytes.
std::optional<ShellLink> Parse(const std::vector<std::uint8_t>& bytes) {
    return ParseShellLink(bytes);
}

// Fills the ID list, both parts of the target and all five strings, so the reader has to step over
// each optional part to reach the next. Tests take this layout and change one thing in it.
LnkLayout FullAnsiLayout() {
    LnkLayout layout;
    layout.idListItems = {0x04, 0x00, 0xAA, 0xBB, 0x00, 0x00};
    layout.localBasePath = u"C:\\Games\\CFS2\\";
    layout.commonPathSuffix = u"cfs2.exe";
    layout.name = u"Combat";
    layout.relativePath = u".\\cfs2.exe";
    layout.workingDir = u"C:\\Games\\CFS2";
    layout.arguments = u"-x";
    layout.iconLocation = u"C:\\Games\\CFS2\\cfs2.exe";
    return layout;
}

TEST(ShellLink, ReadsTheSampleShapes) {
    struct Expected {
        const char* target;
        const char* workingDir;
    };
    const std::map<std::string, Expected> expected = {
        {"ansi", {"C:\\Games\\CFS2\\cfs2.exe", "C:\\Games\\CFS2"}},
        {"unicode",
         {"C:\\Spiele\\Flugzeug\xC3\xA4\xE2\x82\xAC\\start.exe",
          "C:\\Spiele\\Flugzeug\xC3\xA4\xE2\x82\xAC"}},
        {"network", {"\\\\server\\share\\tools\\run.bat", ""}},
        {"noinfo", {"", "D:\\"}},
    };
    // The at() calls below throw for a name the table lacks, so a new sample needs its expected
    // paths there as well. An empty expected string means that the shortcut parses but has no such
    // path.
    for (const auto& [name, layout] : test::SampleLnks()) {
        const auto link = Parse(BuildLnk(layout).bytes);
        ASSERT_TRUE(link) << name;
        EXPECT_EQ(link->targetPath, expected.at(name).target) << name;
        EXPECT_EQ(link->workingDir, expected.at(name).workingDir) << name;
    }
}

// The working folder is the third of the five strings: it is found only when
// the two before it are read in order and with their own lengths.
TEST(ShellLink, ReadsTheWorkingFolderAmongAllStrings) {
    // The lengths count characters, not bytes: the same text takes twice the room in UTF-16. A
    // reader that took one for the other would land in the middle of a string and miss the working
    // folder.
    for (const bool unicode : {false, true}) {
        LnkLayout layout = FullAnsiLayout();
        layout.unicodeStrings = unicode;
        const auto link = Parse(BuildLnk(layout).bytes);
        ASSERT_TRUE(link) << unicode;
        EXPECT_EQ(link->targetPath, "C:\\Games\\CFS2\\cfs2.exe");
        EXPECT_EQ(link->workingDir, "C:\\Games\\CFS2");
    }
}

TEST(ShellLink, JoinsBasePathAndSuffixWithOneSeparator) {
    struct Case {
        std::u16string base, suffix;
        const char* target;
    };
    const Case cases[] = {
        {u"C:\\Games", u"cfs2.exe", "C:\\Games\\cfs2.exe"},
        {u"C:\\Games\\", u"cfs2.exe", "C:\\Games\\cfs2.exe"},
        {u"C:\\Games", u"\\cfs2.exe", "C:\\Games\\cfs2.exe"},
        {u"C:\\Games\\", u"\\cfs2.exe", "C:\\Games\\cfs2.exe"},
        {u"C:\\Games\\cfs2.exe", u"", "C:\\Games\\cfs2.exe"},
        {u"C:\\", u"", "C:\\"},
        {u"", u"cfs2.exe", ""},  // no base path: nothing to join to
    };
    for (const Case& c : cases) {
        // The link info can carry its paths as eight-bit text or as UTF-16, and both forms must
        // join alike.
        for (const bool unicodeInfo : {false, true}) {
            LnkLayout layout;
            layout.localBasePath = c.base;
            layout.commonPathSuffix = c.suffix;
            layout.unicodeLinkInfo = unicodeInfo;
            const auto link = Parse(BuildLnk(layout).bytes);
            ASSERT_TRUE(link);
            EXPECT_EQ(link->targetPath, c.target) << c.target << " " << unicodeInfo;
        }
    }
}

TEST(ShellLink, DecodesEightBitTextAsWindows1252) {
    EXPECT_EQ(Windows1252ToUtf8("abc"), "abc");
    EXPECT_EQ(Windows1252ToUtf8("\x80"), "\xE2\x82\xAC");  // euro sign
    EXPECT_EQ(Windows1252ToUtf8("\x81"), "\xC2\x81");      // unassigned: the C1 control
    EXPECT_EQ(Windows1252ToUtf8("\x9F"), "\xC5\xB8");      // Y with diaeresis
    // From 0xA0 on the byte is the code point itself: 0xE4 is U+00E4, in UTF-8 C3 A4. Only 0x80 to
    // 0x9F, tried above, need a table.
    EXPECT_EQ(Windows1252ToUtf8("\xE4\xFF"), "\xC3\xA4\xC3\xBF");

    // The same decoding through a whole shortcut, since the link info and the strings are separate
    // places where eight-bit text is read.
    LnkLayout layout;
    layout.localBasePath = u"C:\\Flugzeug\u00E4\u20AC\\x.exe";
    layout.workingDir = u"C:\\Flugzeug\u00E4\u20AC";
    const auto link = Parse(BuildLnk(layout).bytes);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->targetPath, "C:\\Flugzeug\xC3\xA4\xE2\x82\xAC\\x.exe");
    EXPECT_EQ(link->workingDir, "C:\\Flugzeug\xC3\xA4\xE2\x82\xAC");
}

TEST(ShellLink, DecodesSurrogatePairsAndReplacesLoneOnes) {
    LnkLayout layout;
    layout.unicodeStrings = true;
    layout.linkInfo = false;
    // D83D DE00 is a pair: 0x10000 + (0x3D << 10) + 0x200 = U+1F600, in UTF-8 F0 9F 98 80. The
    // D800 has no partner and becomes U+FFFD. It is added as a char16_t because a b right after a
    // hex escape would be read as one more digit.
    layout.workingDir = std::u16string(u"a\xD83D\xDE00") + char16_t{0xD800} + u"b";
    const auto link = Parse(BuildLnk(layout).bytes);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->workingDir,
              "a\xF0\x9F\x98\x80\xEF\xBF\xBD"
              "b");
}

TEST(ShellLink, ForceNoLinkInfoIgnoresTheLinkInfo) {
    LnkLayout layout = FullAnsiLayout();
    layout.extraFlags = shell_link_flags::kForceNoLinkInfo;
    const auto link = Parse(BuildLnk(layout).bytes);
    ASSERT_TRUE(link);
    // Only the target comes from the link info, so it alone goes empty; the strings that follow
    // are still read.
    EXPECT_EQ(link->targetPath, "");
    EXPECT_EQ(link->workingDir, "C:\\Games\\CFS2");
}

TEST(ShellLink, RejectsWhatIsNotAShellLink) {
    auto bytes = BuildLnk(FullAnsiLayout()).bytes;
    EXPECT_FALSE(Parse({}));
    auto wrongSize = bytes;
    // The header starts with its own size, 0x4C in little-endian order. This makes it 0x4D, one
    // too many.
    wrongSize[0] = 0x4D;
    EXPECT_FALSE(Parse(wrongSize));
    auto wrongClass = bytes;
    // The class identifier follows the four size bytes. A single wrong bit in it must be enough
    // for a refusal.
    wrongClass[4] ^= 1;
    EXPECT_FALSE(Parse(wrongClass));
    // One byte less than the header of 0x4C bytes.
    EXPECT_FALSE(Parse(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 0x4B)));
}

// Every prefix is copied into a buffer of its own size, so that the sanitizer
// catches any read past its end.
TEST(ShellLink, TruncatedAtEveryLengthFailsOrReadsTheSame) {
    auto layouts = test::SampleLnks();
    layouts.emplace_back("full", FullAnsiLayout());
    for (const auto& [name, layout] : layouts) {
        const auto bytes = BuildLnk(layout).bytes;
        const auto full = Parse(bytes);
        ASSERT_TRUE(full) << name;
        // With a shortcut of 200 bytes, the lengths 0 to 195 must fail. The lengths 196 to 199 cut
        // only into the four bytes at the end, so they may parse, but must then give the same
        // paths as the whole.
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            const std::vector<std::uint8_t> prefix(bytes.begin(),
                                                   bytes.begin() + static_cast<std::ptrdiff_t>(n));
            const auto link = Parse(prefix);
            // Only the extra-data terminator may go missing without harm.
            if (n + 4 < bytes.size()) {
                EXPECT_FALSE(link) << name << " cut at " << n;
            } else if (link) {
                EXPECT_EQ(link->targetPath, full->targetPath) << name << " cut at " << n;
                EXPECT_EQ(link->workingDir, full->workingDir) << name << " cut at " << n;
            }
        }
    }
}

using test::Get32;
using test::Put32;

TEST(ShellLink, RejectsOneCorruptField) {
    // The flag unicodeInfo chooses a link info with UTF-16 paths, which some rows need for the
    // fields they damage. The function apply gets the bytes to change and the built shortcut,
    // which knows where its parts lie.
    struct Corruption {
        const char* what;
        bool unicodeInfo;
        std::function<void(std::vector<std::uint8_t>&, const BuiltLnk&)> apply;
    };
    // Within the link info, the block size is at 0, the header size at 4, the base path offset at
    // 16, the suffix offset at 24 and their UTF-16 forms at 28 and 32. These offsets count from
    // the start of the block, so one equal to the block size points just past it. The byte before
    // the string data is the last of the block and belongs to the suffix's terminator; in UTF-16,
    // spoiling one of its two bytes is enough.
    const Corruption corruptions[] = {
        {"id list past the end", false, [](auto& b, auto&) { b[0x4C] = 0xFF, b[0x4D] = 0xFF; }},
        {"link info size past the end", false,
         [](auto& b, auto& l) { Put32(b, l.linkInfoPos, 0xFFFFFFF0u); }},
        {"link info size below its header", false,
         [](auto& b, auto& l) { Put32(b, l.linkInfoPos, 0x10); }},
        {"link info header too small", false,
         [](auto& b, auto& l) { Put32(b, l.linkInfoPos + 4, 0x18); }},
        {"local base path offset outside", false,
         [](auto& b, auto& l) { Put32(b, l.linkInfoPos + 16, Get32(b, l.linkInfoPos)); }},
        {"local base path offset huge", false,
         [](auto& b, auto& l) { Put32(b, l.linkInfoPos + 16, 0xFFFFFFFFu); }},
        {"suffix offset outside", false,
         [](auto& b, auto& l) { Put32(b, l.linkInfoPos + 24, Get32(b, l.linkInfoPos) + 1); }},
        {"unicode base path offset outside", true,
         [](auto& b, auto& l) { Put32(b, l.linkInfoPos + 28, 0x7FFFFFFFu); }},
        {"unicode suffix offset outside", true,
         [](auto& b, auto& l) { Put32(b, l.linkInfoPos + 32, Get32(b, l.linkInfoPos) - 1); }},
        {"suffix without terminator", false,
         [](auto& b, auto& l) { b[l.stringDataPos - 1] = 'x'; }},
        {"unicode suffix without terminator", true,
         [](auto& b, auto& l) { b[l.stringDataPos - 1] = 'x'; }},
        {"string count past the end", false,
         [](auto& b, auto& l) { b[l.stringDataPos] = 0xFF, b[l.stringDataPos + 1] = 0xFF; }},
    };
    for (const Corruption& c : corruptions) {
        LnkLayout layout = FullAnsiLayout();
        layout.unicodeLinkInfo = c.unicodeInfo;
        const BuiltLnk built = BuildLnk(layout);
        // Each row damages a fresh copy, so a refusal can only come from that one change.
        auto bytes = built.bytes;
        c.apply(bytes, built);
        EXPECT_FALSE(Parse(bytes)) << c.what;
    }
}

// One byte set to an extreme either makes the shortcut unreadable or gives
// paths that are UTF-8 made of the file's own text (never more than three
// bytes for each byte read); a byte of the header fields the reader passes
// over (attributes, times, size, icon, show command, hot key, reserved)
// changes nothing.
TEST(ShellLink, EveryByteSetToExtremesFailsOrGivesText) {
    // The size takes 4 bytes, the class identifier 16 and the flags 4, which makes 24 or 0x18.
    // What follows up to 0x4C is the part of the header that the reader passes over.
    constexpr std::size_t kFlagsEnd = 0x18;
    constexpr std::size_t kHeaderEnd = 0x4C;
    for (const auto& [name, layout] : test::SampleLnks()) {
        const auto bytes = BuildLnk(layout).bytes;
        const auto original = Parse(bytes);
        ASSERT_TRUE(original) << name;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            for (const int value : {0x00, 0x7F, 0x80, 0xFF}) {
                auto changed = bytes;
                changed[i] = static_cast<std::uint8_t>(value);
                const auto link = Parse(changed);
                const std::string where =
                    name + " byte " + std::to_string(i) + " = " + std::to_string(value);
                // In this range a refusal would be wrong too, so the result must be there and
                // equal the original. The weaker checks below are for the other bytes.
                if (i >= kFlagsEnd && i < kHeaderEnd) {
                    ASSERT_TRUE(link) << where;
                    EXPECT_EQ(link->targetPath, original->targetPath) << where;
                    EXPECT_EQ(link->workingDir, original->workingDir) << where;
                    continue;
                }
                // Outside that range a refusal is a good answer; only a result that was given has
                // to hold up.
                if (!link) continue;
                EXPECT_TRUE(IsValidUtf8(link->targetPath)) << where;
                EXPECT_TRUE(IsValidUtf8(link->workingDir)) << where;
                EXPECT_LE(link->targetPath.size() + link->workingDir.size(), 3 * bytes.size())
                    << where;
            }
        }
    }
}

// Gives each test a folder of its own for ReadShellLink, which takes a path where Parse takes
// bytes.
class ShellLinkFile : public ::testing::Test {
  protected:
    // Returns the path, so that writing a file and reading it fit in one expression.
    fs::path Write(const std::string& name, const test::Bytes& bytes) {
        test::WriteBytes(dir_ / name, bytes);
        return dir_ / name;
    }

    test::TempDir dir_;
};

TEST_F(ShellLinkFile, ReadsARegularFile) {
    const auto link = ReadShellLink(Write("game.lnk", BuildLnk(FullAnsiLayout()).bytes));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->targetPath, "C:\\Games\\CFS2\\cfs2.exe");
}

TEST_F(ShellLinkFile, RefusesWhatIsNotASmallRegularFile) {
    EXPECT_FALSE(ReadShellLink(dir_ / "missing.lnk"));
    EXPECT_FALSE(ReadShellLink(dir_.path()));
    for (const auto& device : test::Devices(dir_.path()))
        EXPECT_FALSE(ReadShellLink(device)) << device;  // a FIFO: must not wait for a writer

    // A valid shortcut followed by padding that takes it over the size cap.
    auto bytes = BuildLnk(FullAnsiLayout()).bytes;
    // Growing the file adds zero bytes after the shortcut's end, which the reader must ignore. The
    // cap itself is still allowed, so the two reads differ by one byte of size and by nothing
    // else.
    const auto atCap = Write("cap.lnk", bytes);
    std::filesystem::resize_file(atCap, kMaxShellLinkFileSize);
    EXPECT_TRUE(ReadShellLink(atCap));
    std::filesystem::resize_file(atCap, kMaxShellLinkFileSize + 1);
    EXPECT_FALSE(ReadShellLink(atCap));
}

// The fuzzer's seed files are the sample shortcuts. Run with
// BRENNICK_UPDATE_LNK_CORPUS=1 to write them after changing the samples.
TEST(ShellLink, SeedCorpusMatchesTheSamples) {
    const fs::path corpus = BRENNICK_LNK_CORPUS;
    // Only the presence of the variable counts: setting it to 0 also rewrites the files.
    const bool update = std::getenv("BRENNICK_UPDATE_LNK_CORPUS") != nullptr;
    for (const auto& [name, layout] : test::SampleLnks()) {
        const auto bytes = BuildLnk(layout).bytes;
        const fs::path file = corpus / (name + ".lnk");
        // Writing comes before the comparison, so an updating run also checks that the files read
        // back as written. In a normal run a changed sample fails here until its seed file is
        // renewed.
        if (update) test::WriteBytes(file, bytes);
        EXPECT_EQ(test::ReadBytes(file), bytes) << file;
    }
}

}  // namespace
}  // namespace brennick::formats

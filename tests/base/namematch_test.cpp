#include "base/namematch.h"

#include <gtest/gtest.h>

#include "base/pathtext.h"
#include "support/host.h"
#include "support/test_files.h"

namespace brennick::base {
namespace {

namespace fs = std::filesystem;

// The library search used to fold ASCII letters only, and the Wine mapping
// Latin-1, Latin Extended-A, basic Greek and basic Cyrillic by hand; for the
// same two names they could disagree. Both now compare as Windows does.
TEST(NameMatch, ComparesAsWindowsDoes) {
    struct Case {
        const char* a;
        const char* b;
        bool searchBefore;   // the library search's old answer
        bool mappingBefore;  // the Wine mapping's old answer
        bool now;
    };
    const Case cases[] = {
        {"CFS2.EXE", "cfs2.exe", true, true, true},
        {"Program Files", "PROGRAM FILES", true, true, true},
        {"cfs2.exe", "cfs1.exe", false, false, false},
        {"\xC3\x84rger.dll", "\xC3\xA4RGER.DLL", false, true, true},  // Ärger, äRGER
        {"\xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         "\xC5\x82\xC3\x93"
         "D\xC5\xB9",
         false, true, true},  // Łódź, łÓDŹ
        {"\xD0\x9C\xD0\x98\xD0\x93", "\xD0\xBC\xD0\xB8\xD0\xB3", false, true, true},  // МИГ, миг
        {"\xC3\xBF", "\xC5\xB8", false, true, true},                                  // ÿ, Ÿ
        {"\xCF\x82", "\xCE\xA3", false, false, true},          // final ς, Σ
        {"\xD2\x91", "\xD2\x90", false, false, true},          // ґ, Ґ
        {"\xC7\x85", "\xC7\x86", false, false, true},          // ǅ, ǆ
        {"\xEF\xBD\x81", "\xEF\xBC\xA1", false, false, true},  // full-width ａ, Ａ
        {"\xC2\xB5", "\xCE\x9C", false, false, true},          // micro sign, Greek Μ
        {"\xC4\xB0", "\xC4\xB1", false, true, false},          // İ, ı: two letters
        {"\xC4\xB1", "I", false, false, false},                // dotless ı keeps its case
        {"\xC5\xBF", "S", false, false, false},                // long ſ too
        {"stra\xC3\x9F"
         "e",
         "STRASSE", false, false, false},                   // ß is one unit, SS two
        {"\xC3\x9F", "\xE1\xBA\x9E", false, false, false},  // ß has no single upper case
        {"\xE2\x84\xAA", "k", false, false, false},         // Kelvin sign
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", false, false, false},  // beyond U+FFFF
        // Bytes that are not UTF-8 match only themselves; the text around
        // them still matches without regard to case.
        {"A\xE4.dll", "a\xE4.DLL", true, true, true},
        {"\xE4", "\xC4", false, false, false},
        {"\xC3\xA4", "\xE4", false, false, false},  // ä, and the byte of its Latin-1 form
        {"a", "a\xC3", false, false, false},
        {"", "", true, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SameNameIgnoringCase(c.a, c.b), c.now) << c.a << " / " << c.b;
        EXPECT_EQ(SameNameIgnoringCase(c.b, c.a), c.now) << c.b << " / " << c.a;
    }
}

TEST(NameMatch, UpperCasesOneUnitAtATime) {
    struct Case {
        char16_t unit, upper;
    };
    const Case cases[] = {
        {u'a', u'A'},     {u'z', u'Z'},     {u'A', u'A'},     {u'{', u'{'},     {0x00E0, 0x00C0},
        {0x00F7, 0x00F7}, {0x00FF, 0x0178}, {0x0101, 0x0100}, {0x0100, 0x0100}, {0x0131, 0x0131},
        {0x017F, 0x017F}, {0x03C2, 0x03A3}, {0x0450, 0x0400}, {0x1F80, 0x1F88}, {0xFF41, 0xFF21},
        {0xD801, 0xD801}, {0xDC28, 0xDC28}, {0xFFFF, 0xFFFF}, {0x0000, 0x0000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<int>(UpperCaseUnit(c.unit)), static_cast<int>(c.upper))
            << std::hex << static_cast<int>(c.unit);
}

// Of several spellings the smallest wins, among the entries the caller takes.
TEST(NameMatch, FindsAnEntryInAnotherCase) {
    test::TempDir dir;
    test::WriteBytes(dir.path() / "Halvane.DLL", {'x'});
    fs::create_directory(dir.path() / PathFromUtf8("\xC3\x84rger"));
    EXPECT_EQ(FindIgnoringCase(dir.path(), "halvane.dll"), dir.path() / "Halvane.DLL");
    EXPECT_EQ(FindIgnoringCase(dir.path(), "\xC3\xA4RGER"),
              dir.path() / PathFromUtf8("\xC3\x84rger"));
    const auto files = [](const fs::path& p) { return fs::is_regular_file(p); };
    EXPECT_FALSE(FindIgnoringCase(dir.path(), "\xC3\xA4RGER", files));
    EXPECT_FALSE(FindIgnoringCase(dir.path(), "halvane.dl"));
    EXPECT_FALSE(FindIgnoringCase(dir.path() / "missing", "halvane.dll"));
    // A folder that ignores case (Windows) cannot hold a second spelling.
    if (!test::CaseSensitiveNames()) return;
    test::WriteBytes(dir.path() / "HALVANE.dll", {'x'});
    test::WriteBytes(dir.path() / "halvane.dlL", {'x'});
    EXPECT_EQ(FindIgnoringCase(dir.path(), "halvane.dll"), dir.path() / "HALVANE.dll");
    EXPECT_EQ(FindIgnoringCase(dir.path(), "halvane.dll",
                               [](const fs::path& p) { return p.filename() != "HALVANE.dll"; }),
              dir.path() / "Halvane.DLL");
}

}  // namespace
}  // namespace brennick::base

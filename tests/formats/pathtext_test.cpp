/*
 * Checks the conversions between UTF-8 text, file paths and UTF-16. Names outside ASCII must
 * survive the way into a path and back, and valid text must convert the same in both directions.
 * Invalid input does not fail: U+FFFD takes the place of what cannot be decoded.
 */
#include "formats/pathtext.h"

#include <gtest/gtest.h>

#include <string>

namespace brennick::formats {
namespace {

namespace fs = std::filesystem;

TEST(PathText, NamesOutsideAsciiRoundTrip) {
    for (const char* name : {"plain.mdl", "Flügel Ω.mdl", "Флюгель Ω.mdl", "Bf 109 – Emil €.mdl",
                             "名前.mdl", "\xF0\x9F\x9B\xA9 plane.mdl"}) {
        SCOPED_TRACE(name);
        const fs::path path = PathFromUtf8(name);
        EXPECT_EQ(Utf8Of(path), name);
        // The same name as the compiler spells it in UTF-8.
        const std::string text(name);
        // The char8_t string is taken as UTF-8 on every platform, whereas Windows reads a plain
        // char string in its own code page.
        EXPECT_EQ(path, fs::path(std::u8string(text.begin(), text.end())));
    }
    EXPECT_EQ(Utf8Of(PathFromUtf8("dir/sub/a.mdl").filename()), "a.mdl");
}

TEST(PathText, Utf16ConversionsReplaceWhatIsNotText) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    const Case valid[] = {
        {"", u""},
        {"abc", u"abc"},
        {"\xC3\xA4\xE2\x82\xAC", u"\u00E4\u20AC"},
        {"\xF0\x9F\x9B\xA9", u"\U0001F6E9"},
    };
    for (const Case& c : valid) {
        EXPECT_EQ(Utf16FromUtf8(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(Utf8FromUtf16(c.utf16), c.utf8) << c.utf8;
    }
    // A cut-off sequence gives one U+FFFD, while the overlong form and the encoded surrogate give
    // one for each byte: ED A0 80 becomes three.
    const Case invalidUtf8[] = {
        {"\xE9t\xE9", u"\uFFFDt\uFFFD"},          // Latin-1
        {"\xC3", u"\uFFFD"},                      // cut short
        {"\xC0\xAF", u"\uFFFD\uFFFD"},            // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // a surrogate
    };
    for (const Case& c : invalidUtf8) EXPECT_EQ(Utf16FromUtf8(c.utf8), c.utf16) << c.utf8;
    // The expected text is in two literals because a hex escape takes in every hex digit after it,
    // and b is one.
    EXPECT_EQ(Utf8FromUtf16(std::u16string{u'a', char16_t(0xD800), u'b'}),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(Utf8FromUtf16(std::u16string{char16_t(0xDC00)}), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace brennick::formats

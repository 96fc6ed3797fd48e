#include "base/unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace brennick::base {
namespace {

// Each character at the edges of the UTF-8 lengths, and each way a sequence
// can fail: every failure takes exactly one byte, so the text after it is
// read from the next byte on.
TEST(Unicode, DecodesOneUtf8CharacterAtATime) {
    struct Case {
        std::string bytes;
        char32_t value;
        std::size_t length;
        bool valid;
    };
    const Case cases[] = {
        {"A", U'A', 1, true},
        {"\x7F", 0x7F, 1, true},
        {"\xC2\x80", 0x80, 2, true},
        {"\xDF\xBF", 0x7FF, 2, true},
        {"\xE0\xA0\x80", 0x800, 3, true},
        {"\xED\x9F\xBF", 0xD7FF, 3, true},
        {"\xEE\x80\x80", 0xE000, 3, true},
        {"\xEF\xBF\xBF", 0xFFFF, 3, true},
        {"\xF0\x90\x80\x80", 0x10000, 4, true},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
        {"\x80", 0x80, 1, false},              // a continuation byte alone
        {"\xC0\x80", 0xC0, 1, false},          // overlong NUL
        {"\xC1\xBF", 0xC1, 1, false},          // overlong
        {"\xE0\x9F\xBF", 0xE0, 1, false},      // overlong
        {"\xF0\x8F\xBF\xBF", 0xF0, 1, false},  // overlong
        {"\xED\xA0\x80", 0xED, 1, false},      // a surrogate's form
        {"\xED\xBF\xBF", 0xED, 1, false},
        {"\xF4\x90\x80\x80", 0xF4, 1, false},  // past U+10FFFF
        {"\xF8\x88\x80\x80\x80", 0xF8, 1, false},
        {"\xFF", 0xFF, 1, false},
        {"\xE2\x82", 0xE2, 1, false},   // cut short
        {"\xE2\x82!", 0xE2, 1, false},  // broken off
        {"\xF0\x9F\x98", 0xF0, 1, false},
    };
    for (const Case& c : cases) {
        const DecodedChar got = DecodeUtf8(c.bytes, 0);
        EXPECT_EQ(got.value, c.value) << c.bytes;
        EXPECT_EQ(got.length, c.length) << c.bytes;
        EXPECT_EQ(got.valid, c.valid) << c.bytes;
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
    }
    // From the middle of a text, and never past its end.
    const std::string text = "a\xC3\xA4\xC3";
    EXPECT_EQ(DecodeUtf8(text, 1).value, 0xE4u);
    EXPECT_FALSE(DecodeUtf8(std::string_view(text).substr(0, 2), 1).valid);
    EXPECT_FALSE(DecodeUtf8(text, 3).valid);
    EXPECT_TRUE(IsValidUtf8(""));
    EXPECT_FALSE(IsValidUtf8("ok\xC3"));
}

TEST(Unicode, DecodesUtf16PairsAndMarksLoneSurrogates) {
    const std::u16string text = {u'a', 0xD83D, 0xDE00, 0xDC00, 0xD800, u'b', 0xDBFF};
    const DecodedChar expected[] = {
        {U'a', 1, true},    {0x1F600, 2, true}, {0xDC00, 1, false},
        {0xD800, 1, false}, {U'b', 1, true},    {0xDBFF, 1, false},
    };
    std::size_t at = 0;
    for (const DecodedChar& want : expected) {
        ASSERT_LT(at, text.size());
        const DecodedChar got = DecodeUtf16(text, at);
        EXPECT_EQ(got.value, want.value) << at;
        EXPECT_EQ(got.length, want.length) << at;
        EXPECT_EQ(got.valid, want.valid) << at;
        at += got.length;
    }
    EXPECT_EQ(at, text.size());
}

// One table for both directions: valid text converts the same way whatever
// the caller asks; what is not valid becomes what it asks for.
TEST(Unicode, ConvertsAsTheCallerAsks) {
    struct Case {
        std::string utf8;
        std::u16string replaced, escaped, kept;
    };
    const Case fromUtf8[] = {
        {"", u"", u"", u""},
        {"abc", u"abc", u"abc", u"abc"},
        {"\xC3\xA4\xE2\x82\xAC", u"\u00E4\u20AC", u"\u00E4\u20AC", u"\u00E4\u20AC"},
        {"\xF0\x9F\x9B\xA9", u"\U0001F6E9", u"\U0001F6E9", u"\U0001F6E9"},
        {"\xE9t\xE9", u"\uFFFDt\uFFFD", u"\\xe9t\\xe9", u"\uFFFDt\uFFFD"},  // Latin-1
        {"\xC3", u"\uFFFD", u"\\xc3", u"\uFFFD"},                           // cut short
        {"\xC0\xAF", u"\uFFFD\uFFFD", u"\\xc0\\xaf", u"\uFFFD\uFFFD"},      // overlong
        // A lone surrogate's three-byte form: only Keep takes it as one.
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", u"\\xed\\xa0\\x80", std::u16string{0xD800}},
        {"a\xED\xBF\xBFz", u"a\uFFFD\uFFFD\uFFFDz", u"a\\xed\\xbf\\xbfz",
         std::u16string{u'a', 0xDFFF, u'z'}},
        {"\xED\xA0", u"\uFFFD\uFFFD", u"\\xed\\xa0", u"\uFFFD\uFFFD"},
    };
    for (const Case& c : fromUtf8) {
        EXPECT_EQ(Utf16FromUtf8(c.utf8, InvalidText::Replace), c.replaced) << c.utf8;
        EXPECT_EQ(Utf16FromUtf8(c.utf8, InvalidText::Escape), c.escaped) << c.utf8;
        EXPECT_EQ(Utf16FromUtf8(c.utf8, InvalidText::Keep), c.kept) << c.utf8;
    }

    struct Back {
        std::u16string utf16;
        std::string replaced, escaped, kept;
    };
    const Back fromUtf16[] = {
        {u"", "", "", ""},
        {u"\u00E4\u20AC\U0001F6E9", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x9B\xA9",
         "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x9B\xA9", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x9B\xA9"},
        {{u'a', 0xD800, u'b'},
         "a\xEF\xBF\xBD"
         "b",
         "a\\ud800b",
         "a\xED\xA0\x80"
         "b"},
        {{0xDC00}, "\xEF\xBF\xBD", "\\udc00", "\xED\xB0\x80"},
        {{0xDC00, 0xD800},
         "\xEF\xBF\xBD\xEF\xBF\xBD",
         "\\udc00\\ud800",
         "\xED\xB0\x80\xED\xA0\x80"},  // a pair the wrong way round
        {{0xD83D, 0xD83D, 0xDE00},
         "\xEF\xBF\xBD\xF0\x9F\x98\x80",
         "\\ud83d\xF0\x9F\x98\x80",
         "\xED\xA0\xBD\xF0\x9F\x98\x80"},
    };
    for (const Back& c : fromUtf16) {
        EXPECT_EQ(Utf8FromUtf16(c.utf16, InvalidText::Replace), c.replaced) << c.replaced;
        EXPECT_EQ(Utf8FromUtf16(c.utf16, InvalidText::Escape), c.escaped) << c.escaped;
        EXPECT_EQ(Utf8FromUtf16(c.utf16, InvalidText::Keep), c.kept) << c.escaped;
        // Keep loses nothing on the way there and back.
        EXPECT_EQ(Utf16FromUtf8(c.kept, InvalidText::Keep), c.utf16) << c.escaped;
    }
}

}  // namespace
}  // namespace brennick::base

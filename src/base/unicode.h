// UTF-8 and UTF-16: the one decoder and the one encoder of each, which every
// conversion between them and every reader of names goes through.
//
// Input is not always valid text: a name on Linux is any bytes, a name on
// Windows any 16-bit units, and a file may hold anything. What is not valid is
// a byte that starts no shortest-form UTF-8 sequence of a character (so also
// the three-byte form of a surrogate), and a UTF-16 surrogate without its
// partner. Each is taken on its own, one byte or one unit at a time, and each
// caller says what becomes of it. Plain C++: no Qt.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brennick::base {

// What a conversion does with a byte or a unit that is not valid text.
enum class InvalidText {
    Replace,  // U+FFFD in its place
    Escape,   // the text "\xNN" for a byte, "\uNNNN" for a unit (lower-case hex)
    // Carried across as far as the other form can hold it: a lone surrogate
    // becomes its three-byte form in UTF-8 (WTF-8), and that form becomes the
    // lone surrogate again in UTF-16, so that any Windows name survives the
    // way there and back. A byte that is not UTF-8 has no UTF-16 form: U+FFFD.
    Keep,
};

// One step of decoding: the character at a position and what it takes.
struct DecodedChar {
    char32_t value = 0;      // the code point; when not valid, the byte or the unit itself
    std::size_t length = 1;  // bytes (UTF-8) or units (UTF-16) taken; 1 when not valid
    bool valid = true;
};

// The character that starts at text[at]; at must be below text.size().
DecodedChar DecodeUtf8(std::string_view text, std::size_t at);
DecodedChar DecodeUtf16(std::u16string_view text, std::size_t at);

// True when every byte is part of a valid UTF-8 character.
bool IsValidUtf8(std::string_view text);

// Append one code point (at most U+10FFFF). A surrogate code point gets the
// three-byte form in UTF-8 and stands alone in UTF-16: only Keep asks for that.
void AppendUtf8(std::string& out, char32_t c);
void AppendUtf16(std::u16string& out, char32_t c);

std::u16string Utf16FromUtf8(std::string_view text, InvalidText invalid);
std::string Utf8FromUtf16(std::u16string_view text, InvalidText invalid);

}  // namespace brennick::base

/*
 * Decodes and encodes UTF-8 and UTF-16 one character at a time. The two converters loop over a
 * decoder, advance by the length it reports, and hand valid characters to the encoder of the other
 * form. Invalid input comes back as a single byte or unit, which the converter replaces, escapes
 * or keeps as its caller asked.
 */
#include "base/unicode.h"

#include <cstdint>

namespace brennick::base {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

constexpr char kHexDigits[] = "0123456789abcdef";

// "\xNN" for a byte, "\uNNNN" for a unit, as code points.
template <typename Append>
void AppendEscape(char32_t value, bool byte, Append append) {
    append(U'\\');
    append(byte ? U'x' : U'u');
    // Highest hex digit first: a byte uses shifts 4 and 0, a unit 12, 8, 4 and 0, so byte 0xE9
    // becomes "\xe9".
    for (int shift = byte ? 4 : 12; shift >= 0; shift -= 4)
        append(static_cast<char32_t>(kHexDigits[(value >> shift) & 0xF]));
}

// The three-byte form of a surrogate at text[at], which only WTF-8 allows.
bool IsSurrogateForm(std::string_view text, std::size_t at) {
    if (at + 3 > text.size()) return false;
    const auto b0 = static_cast<std::uint8_t>(text[at]);
    const auto b1 = static_cast<std::uint8_t>(text[at + 1]);
    const auto b2 = static_cast<std::uint8_t>(text[at + 2]);
    // ED followed by A0 to BF encodes exactly U+D800 to U+DFFF.
    return b0 == 0xED && b1 >= 0xA0 && b1 <= 0xBF && (b2 & 0xC0) == 0x80;
}

}  // namespace

DecodedChar DecodeUtf8(std::string_view text, std::size_t at) {
    const auto lead = static_cast<std::uint8_t>(text[at]);
    // Shared by each failure below; its length of 1 lets the caller resume at the very next byte.
    const DecodedChar invalid{lead, 1, false};
    if (lead < 0x80) return {lead, 1, true};
    std::size_t length = 0;
    char32_t c = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        // least is the smallest code point that needs this many bytes. It rejects overlong forms:
        // C0 80 decodes to 0, which is below 0x80.
        length = 2, c = lead & 0x1Fu, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0Fu, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07u, least = 0x10000;
    } else {
        return invalid;
    }
    // Cannot wrap around, since at is below text.size(); it also keeps the loop inside the text.
    if (length > text.size() - at) return invalid;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<std::uint8_t>(text[at + k]);
        if ((next & 0xC0) != 0x80) return invalid;
        c = (c << 6) | (next & 0x3Fu);
    }
    if (c < least || c > 0x10FFFF || IsSurrogate(c)) return invalid;
    return {c, length, true};
}

DecodedChar DecodeUtf16(std::u16string_view text, std::size_t at) {
    const char32_t unit = text[at];
    if (!IsSurrogate(unit)) return {unit, 1, true};
    if (unit <= 0xDBFF && at + 1 < text.size()) {
        const char32_t low = text[at + 1];
        // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
        if (low >= 0xDC00 && low <= 0xDFFF)
            return {0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), 2, true};
    }
    // A low surrogate that comes first, or a high one without a low one after it.
    return {unit, 1, false};
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const DecodedChar c = DecodeUtf8(text, i);
        if (!c.valid) return false;
        i += c.length;
    }
    return true;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // Surrogate code points also take this branch, which gives Keep its three-byte form.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void AppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        // The reverse of DecodeUtf16: U+1F600 leaves 0xF600, whose upper bits 0x3D and lower bits
        // 0x200 give D83D DE00.
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

std::u16string Utf16FromUtf8(std::string_view text, InvalidText invalid) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const DecodedChar c = DecodeUtf8(text, i);
        i += c.length;
        if (c.valid) {
            AppendUtf16(out, c.value);
        } else if (invalid == InvalidText::Escape) {
            AppendEscape(c.value, true,
                         [&](char32_t e) { out.push_back(static_cast<char16_t>(e)); });
        } else if (invalid == InvalidText::Keep && IsSurrogateForm(text, i - 1)) {
            // i has already moved past the lead byte, so the lead is at i - 1 and its two
            // followers at i and i + 1.
            const auto b1 = static_cast<std::uint8_t>(text[i]);
            const auto b2 = static_cast<std::uint8_t>(text[i + 1]);
            // ED A0 80 gives 0xD000 | 0x800 | 0, the lone surrogate D800.
            out.push_back(static_cast<char16_t>(0xD000 | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu)));
            // Skips the two followers, which would otherwise each decode as invalid and add a
            // U+FFFD.
            i += 2;
        } else {
            out.push_back(static_cast<char16_t>(kReplacement));
        }
    }
    return out;
}

std::string Utf8FromUtf16(std::u16string_view text, InvalidText invalid) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const DecodedChar c = DecodeUtf16(text, i);
        i += c.length;
        // Under Keep a lone surrogate is encoded like any other value below 0x10000.
        if (c.valid || invalid == InvalidText::Keep) {
            AppendUtf8(out, c.value);
        } else if (invalid == InvalidText::Escape) {
            AppendEscape(c.value, false, [&](char32_t e) { out.push_back(static_cast<char>(e)); });
        } else {
            AppendUtf8(out, kReplacement);
        }
    }
    return out;
}

}  // namespace brennick::base

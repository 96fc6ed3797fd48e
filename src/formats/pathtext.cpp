/*
 * Converts paths and text between UTF-8 and UTF-16 one code point at a time. Decoding and encoding
 * are separate steps, so invalid input is replaced while decoding and the encoders see only whole
 * code points. The path functions pick a branch by the system's path type: bytes pass through
 * unchanged, wide paths take the UTF-16 route.
 */
#include "formats/pathtext.h"

#include <cstdint>
#include <type_traits>

namespace brennick::formats {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        // U+1F600 leaves 0xF600, whose upper ten bits (0x3D) give D83D and lower ten (0x200) give
        // DE00.
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

// The next code point of UTF-8 text at i; U+FFFD for each byte that does not
// start a valid, shortest-form sequence.
char32_t NextFromUtf8(std::string_view text, std::size_t& i) {
    // The lead byte is consumed before any check, so every return moves i forward and the caller's
    // loop ends.
    const auto lead = static_cast<std::uint8_t>(text[i++]);
    if (lead < 0x80) return lead;
    std::size_t more = 0;
    char32_t c = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        more = 1, c = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        more = 2, c = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        more = 3, c = lead & 0x07, least = 0x10000;
    } else {
        return kReplacement;
    }
    // On failure i stays just after the lead byte, so the bytes behind it are decoded afresh: E2
    // 41 gives U+FFFD, then "A".
    if (i + more > text.size()) return kReplacement;
    for (std::size_t k = 0; k < more; ++k) {
        const auto next = static_cast<std::uint8_t>(text[i + k]);
        if ((next & 0xC0) != 0x80) return kReplacement;
        c = (c << 6) | (next & 0x3F);
    }
    // The bytes C0 AF would decode to 0x2F, below the least value for two bytes, and are refused
    // as an overlong form.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kReplacement;
    i += more;
    return c;
}

// Chosen by the native string type of paths: bytes, or UTF-16 in wchar_t.
template <typename Native>
std::filesystem::path FromUtf8(std::string_view text) {
    // This must be a template: only then is the branch not taken left uncompiled for the other
    // path type.
    if constexpr (std::is_same_v<typename Native::value_type, char>) {
        return std::filesystem::path(Native(text));
    } else {
        const std::u16string utf16 = Utf16FromUtf8(text);
        return std::filesystem::path(Native(utf16.begin(), utf16.end()));
    }
}

template <typename Native>
std::string ToUtf8(const Native& native) {
    if constexpr (std::is_same_v<typename Native::value_type, char>) {
        return native;
    } else {
        return Utf8FromUtf16(std::u16string(native.begin(), native.end()));
    }
}

}  // namespace

// The value is not checked here, so c must be at most 0x10FFFF. U+20AC takes three bytes: E2 82
// AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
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

std::u16string Utf16FromUtf8(std::string_view text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) AppendUtf16(out, NextFromUtf8(text, i));
    return out;
}

std::string Utf8FromUtf16(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size()) {
            const char32_t low = text[i + 1];
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600; the extra step of i
                // skips the low half.
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        AppendUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit);
    }
    return out;
}

std::filesystem::path PathFromUtf8(std::string_view text) {
    return FromUtf8<std::filesystem::path::string_type>(text);
}

std::string Utf8Of(const std::filesystem::path& path) {
    return ToUtf8<std::filesystem::path::string_type>(path.native());
}

}  // namespace brennick::formats

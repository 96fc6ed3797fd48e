#include "cli/terminal_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace brennick::cli {

namespace {

// Decodes one UTF-8 character at text[i]; returns its length, or 0 when the
// bytes there are not UTF-8 (overlong forms and surrogates included).
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& cp) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char b0 = byte(0);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t length = 0;
    char32_t min = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

// Characters that move the cursor, switch the terminal's modes or reorder
// and break what follows, though some of them print nothing.
bool MustEscape(char32_t cp) {
    return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F) || cp == 0x200E || cp == 0x200F ||
           (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0x061C;
}

std::string Escape(char32_t cp) {
    switch (cp) {
        case '\n':
            return "\\n";
        case '\t':
            return "\\t";
        case '\r':
            return "\\r";
        default:
            break;
    }
    char buffer[12];
    if (cp < 0x80)
        std::snprintf(buffer, sizeof buffer, "\\x%02x", static_cast<unsigned>(cp));
    else
        std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(cp));
    return buffer;
}

// Wide characters take two columns; the ranges are the common East Asian
// wide and full-width blocks and the emoji.
bool IsWide(char32_t cp) {
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) ||
           (cp >= 0x3041 && cp <= 0x33FF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
           (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA000 && cp <= 0xA4CF) ||
           (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
           (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1F64F) ||
           (cp >= 0x1F900 && cp <= 0x1F9FF) || (cp >= 0x20000 && cp <= 0x3FFFD);
}

bool IsHexDigits(std::string_view text, std::size_t from, std::size_t count) {
    if (from + count > text.size()) return false;
    for (std::size_t k = from; k < from + count; ++k)
        if (std::isxdigit(static_cast<unsigned char>(text[k])) == 0) return false;
    return true;
}

// The length of the escape that starts at shown[i], or 0 when none does.
std::size_t EscapeLength(std::string_view shown, std::size_t i) {
    if (shown[i] != '\\' || i + 1 >= shown.size()) return 0;
    switch (shown[i + 1]) {
        case 'n':
        case 't':
        case 'r':
            return 2;
        case 'x':
            return IsHexDigits(shown, i + 2, 2) ? 4 : 0;
        case 'u':
            return IsHexDigits(shown, i + 2, 4) ? 6 : 0;
        default:
            return 0;
    }
}

}  // namespace

std::string EscapeForTerminal(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t length = DecodeUtf8(text, i, cp);
        if (length == 0) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02x",
                          static_cast<unsigned>(static_cast<unsigned char>(text[i])));
            shown += buffer;
            ++i;
            continue;
        }
        if (MustEscape(cp))
            shown += Escape(cp);
        else
            shown.append(text.substr(i, length));
        i += length;
    }
    return shown;
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t length = DecodeUtf8(text, i, cp);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::vector<TextPiece> SplitShownText(std::string_view shown) {
    std::vector<TextPiece> pieces;
    for (std::size_t i = 0; i < shown.size();) {
        std::size_t length = 1;
        int columns = 1;
        char32_t cp = 0;
        if (const std::size_t escape = EscapeLength(shown, i); escape > 0) {
            length = escape;
            columns = static_cast<int>(escape);
        } else if (const std::size_t decoded = DecodeUtf8(shown, i, cp); decoded > 0) {
            length = decoded;
            columns = IsWide(cp) ? 2 : 1;
        }
        pieces.push_back({shown.substr(i, length), columns});
        i += length;
    }
    return pieces;
}

std::string ShortenInTheMiddle(std::string_view shown, int columns) {
    const std::vector<TextPiece> pieces = SplitShownText(shown);
    int total = 0;
    for (const TextPiece& piece : pieces) total += piece.columns;
    if (total <= columns) return std::string(shown);
    static constexpr std::string_view kGap = "...";
    const int room = columns - static_cast<int>(kGap.size());
    if (room <= 0)
        return std::string(kGap.substr(0, static_cast<std::size_t>(std::max(columns, 0))));
    // The end of a path names the file: give it two thirds of the room.
    const int headRoom = room / 3;
    std::size_t head = 0;
    int used = 0;
    while (head < pieces.size() && used + pieces[head].columns <= headRoom)
        used += pieces[head++].columns;
    std::size_t tail = pieces.size();
    while (tail > head && used + pieces[tail - 1].columns <= room) used += pieces[--tail].columns;
    std::string out;
    for (std::size_t i = 0; i < head; ++i) out.append(pieces[i].text);
    out.append(kGap);
    for (std::size_t i = tail; i < pieces.size(); ++i) out.append(pieces[i].text);
    return out;
}

}  // namespace brennick::cli

#include "cli/terminal_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "base/unicode.h"

namespace brennick::cli {

namespace {

// Characters that move the cursor, switch the terminal's modes or reorder
// and break what follows, though some of them print nothing.
bool MustEscape(char32_t cp) {
    return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F) || cp == 0x200E || cp == 0x200F ||
           (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0x061C;
}

// "\n", "\t", "\r"; "\xNN" for the other characters below U+0080 and for a
// byte that is no UTF-8; "\uNNNN" for the rest.
std::string Escape(char32_t cp, bool byte) {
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
    if (byte || cp < 0x80)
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
        const base::DecodedChar c = base::DecodeUtf8(text, i);
        if (!c.valid || MustEscape(c.value))
            shown += Escape(c.value, !c.valid);
        else
            shown.append(text.substr(i, c.length));
        i += c.length;
    }
    return shown;
}

std::vector<TextPiece> SplitShownText(std::string_view shown) {
    std::vector<TextPiece> pieces;
    for (std::size_t i = 0; i < shown.size();) {
        std::size_t length = 1;
        int columns = 1;
        if (const std::size_t escape = EscapeLength(shown, i); escape > 0) {
            length = escape;
            columns = static_cast<int>(escape);
        } else if (const base::DecodedChar c = base::DecodeUtf8(shown, i); c.valid) {
            length = c.length;
            columns = IsWide(c.value) ? 2 : 1;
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

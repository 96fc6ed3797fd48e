// Text that is safe to show at a terminal: names and messages never carry a
// byte that would drive it, and the width a text takes is known.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace brennick::cli {

// The text with every control character shown as an escape: "\n", "\t",
// "\r", and "\xNN" for the other C0 controls, DEL and bytes that are not
// UTF-8; "\uNNNN" for the C1 controls and the invisible marks that reorder
// or break lines (U+200E, U+202A..U+202E, U+2066..U+2069, U+2028, ...).
// Backslashes stay as they are, so Windows paths read as usual.
std::string EscapeForTerminal(std::string_view text);

// A shown text cut into the pieces that must stay whole: each escape and each
// character, with the columns it takes (2 for wide East Asian characters and
// emoji). Expects text that EscapeForTerminal made.
struct TextPiece {
    std::string_view text;
    int columns = 1;
};
std::vector<TextPiece> SplitShownText(std::string_view shown);

// The shown text cut to at most columns, by dropping pieces from its middle
// and putting "..." in their place. Never cuts an escape or a character.
std::string ShortenInTheMiddle(std::string_view shown, int columns);

}  // namespace brennick::cli

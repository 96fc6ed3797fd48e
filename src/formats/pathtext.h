// Paths to and from UTF-8 text, the encoding of every text the programs show,
// take as arguments or store. On Linux a path's bytes are kept as they are
// (a name that is no UTF-8 still names its file); on Windows, where paths are
// UTF-16, text that is no valid UTF-8 or UTF-16 is replaced by U+FFFD rather
// than lost or thrown at the caller. Never use path::string() or a path built
// from a narrow string for this: with MinGW both go through the ANSI code page.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace brennick::formats {

std::filesystem::path PathFromUtf8(std::string_view text);
std::string Utf8Of(const std::filesystem::path& path);

// The conversions Windows paths go through, on every system: each byte that
// starts no valid UTF-8 sequence, and each lone surrogate, becomes U+FFFD.
std::u16string Utf16FromUtf8(std::string_view text);
std::string Utf8FromUtf16(std::u16string_view text);

// Appends one code point to UTF-8 text.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace brennick::formats

// Paths to and from UTF-8 text, the encoding of every text the programs show,
// take as arguments or store. On Linux a path's bytes are kept as they are
// (a name that is no UTF-8 still names its file); on Windows, where paths are
// UTF-16, what is not valid text becomes what the caller asks for
// (base/unicode.h): by default U+FFFD, rather than lost or thrown at the
// caller. Never use path::string() or a path built from a narrow string for
// this: with MinGW both go through the ANSI code page.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/unicode.h"

namespace brennick::base {

std::filesystem::path PathFromUtf8(std::string_view text,
                                   InvalidText invalid = InvalidText::Replace);
std::string Utf8Of(const std::filesystem::path& path, InvalidText invalid = InvalidText::Replace);

}  // namespace brennick::base

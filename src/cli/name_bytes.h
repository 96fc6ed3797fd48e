// A file name as bytes, for showing it and for JSON: on POSIX the name's own
// bytes; on Windows its UTF-16 turned into WTF-8 (UTF-8 that keeps a lone
// surrogate as its three-byte form), so no name is lost on the way.
#pragma once

#include <filesystem>
#include <string>

#include "cli/terminal_text.h"

namespace brennick::cli {

std::string NameBytes(const std::filesystem::path& path);

// The name as it may go to a terminal: control characters escaped.
inline std::string ShownName(const std::filesystem::path& path) {
    return EscapeForTerminal(NameBytes(path));
}

}  // namespace brennick::cli

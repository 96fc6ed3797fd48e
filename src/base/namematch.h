// File names compared as Windows compares them: without regard to case, by
// upper-casing each UTF-16 unit of both names through one fixed table that
// gives one unit for one unit (so "ß" does not match "SS", and a character
// beyond U+FFFF matches only itself). Both the library search and the mapping
// of a shortcut's Windows paths into a Wine prefix find names this way on
// hosts whose file names keep case apart.
//
// Names are UTF-8. A byte that is not part of a UTF-8 character matches only
// the same byte, while the text around it still matches without regard to
// case. Plain C++: no Qt.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace brennick::base {

// One UTF-16 unit in upper case, as Windows' table gives it.
char16_t UpperCaseUnit(char16_t unit);

bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// The entry of folder whose name matches name without regard to case, among
// those that `accept` takes (every entry when it is empty); of several, the
// one whose name is the smallest, whatever order the folder lists them in.
// Nothing when there is none or the folder cannot be read.
std::optional<std::filesystem::path> FindIgnoringCase(
    const std::filesystem::path& folder, std::string_view name,
    const std::function<bool(const std::filesystem::path&)>& accept = {});

}  // namespace brennick::base

// The user's language as the system names it (a Windows LANGID), which the
// system prefers among a version record's languages; nothing where the system
// has no such setting. One source file per system.
#pragma once

#include <cstdint>
#include <optional>

namespace brennick::formats {

std::optional<std::uint32_t> UserLanguage();

}  // namespace brennick::formats

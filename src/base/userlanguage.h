// The user's language as the system names it (a Windows LANGID), which the
// version-record reader takes after the neutral language when a record comes
// in several; nothing where the system has no such setting. One source file
// per system.
#pragma once

#include <cstdint>
#include <optional>

namespace brennick::base {

std::optional<std::uint32_t> UserLanguage();

}  // namespace brennick::base

/*
 * Gives no language, so callers must do without one.
 */
#include "formats/userlanguage.h"

namespace brennick::formats {

std::optional<std::uint32_t> UserLanguage() { return std::nullopt; }

}  // namespace brennick::formats

/*
 * Gives no language, so callers must handle the empty optional.
 */
#include "base/userlanguage.h"

namespace brennick::base {

std::optional<std::uint32_t> UserLanguage() { return std::nullopt; }

}  // namespace brennick::base

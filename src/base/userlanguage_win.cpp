/*
 * Gives the user's default Windows LANGID, widened to 32 bits.
 */
#include "base/userlanguage.h"

#include "base/win32.h"

namespace brennick::base {

std::optional<std::uint32_t> UserLanguage() { return GetUserDefaultLangID(); }

}  // namespace brennick::base

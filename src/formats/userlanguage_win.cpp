/*
 * Returns the LANGID that Windows holds as the user's default.
 */
#include "formats/userlanguage.h"

#include "formats/win32.h"

namespace brennick::formats {

std::optional<std::uint32_t> UserLanguage() { return GetUserDefaultLangID(); }

}  // namespace brennick::formats

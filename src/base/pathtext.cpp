/*
 * Converts between paths and UTF-8 by looking at the character type of the platform's native path
 * string. Byte paths are copied unchanged, so the InvalidText choice has no effect on them; wide
 * paths go through the UTF-16 converters.
 */
#include "base/pathtext.h"

#include <type_traits>

namespace brennick::base {

namespace {

// Chosen by the native string type of paths: bytes, or UTF-16 in wchar_t.
template <typename Native>
std::filesystem::path FromUtf8(std::string_view text, [[maybe_unused]] InvalidText invalid) {
    // The test sits in a template so that the branch for the other platform is discarded without
    // being instantiated.
    if constexpr (std::is_same_v<typename Native::value_type, char>) {
        return std::filesystem::path(Native(text));
    } else {
        // char16_t and wchar_t are distinct types, so the units are copied one by one.
        const std::u16string utf16 = Utf16FromUtf8(text, invalid);
        return std::filesystem::path(Native(utf16.begin(), utf16.end()));
    }
}

template <typename Native>
std::string ToUtf8(const Native& native, [[maybe_unused]] InvalidText invalid) {
    if constexpr (std::is_same_v<typename Native::value_type, char>) {
        return native;
    } else {
        return Utf8FromUtf16(std::u16string(native.begin(), native.end()), invalid);
    }
}

}  // namespace

std::filesystem::path PathFromUtf8(std::string_view text, InvalidText invalid) {
    return FromUtf8<std::filesystem::path::string_type>(text, invalid);
}

std::string Utf8Of(const std::filesystem::path& path, InvalidText invalid) {
    return ToUtf8<std::filesystem::path::string_type>(path.native(), invalid);
}

}  // namespace brennick::base

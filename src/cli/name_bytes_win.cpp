/*
 * Turns a path's UTF-16 into bytes, joining each surrogate pair into one code point before it is
 * encoded.
 */
#include "cli/name_bytes.h"
#include "formats/pathtext.h"

namespace brennick::cli {

std::string NameBytes(const std::filesystem::path& path) {
    const std::wstring& name = path.native();
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char32_t unit = static_cast<char16_t>(name[i]);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < name.size()) {
            const char32_t next = static_cast<char16_t>(name[i + 1]);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the extra step of i then
                // skips the second half.
                formats::AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                ++i;
                continue;
            }
        }
        formats::AppendUtf8(out, unit);  // a lone surrogate keeps its own code
    }
    return out;
}

}  // namespace brennick::cli

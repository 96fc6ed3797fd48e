/*
 * Builds the file-name members of a JSON row and turns rows into single lines; only a name that
 * fails the UTF-8 check is also encoded in base64.
 */
#include "cli/json_name.h"

#include <algorithm>
#include <cstdint>

#include "cli/name_bytes.h"
#include "cli/terminal_text.h"

namespace brennick::cli {

std::string Base64(std::string_view bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        // Missing bytes count as zero, so the group always holds 24 bits: the single byte "M"
        // (0x4D) gives "TQ==".
        for (std::size_t k = 0; k < 3; ++k)
            group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k)
            out.push_back(k <= n ? kDigits[(group >> (18 - 6 * k)) & 0x3F] : '=');
    }
    return out;
}

void PutFileName(Json& row, const std::filesystem::path& file) {
    const std::string bytes = NameBytes(file);
    row["file"] = bytes;
    // JsonLine replaces the invalid bytes in "file", so the exact ones must travel separately.
    if (!IsValidUtf8(bytes)) row["file_base64"] = Base64(bytes);
}

std::string JsonLine(const Json& json) {
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace brennick::cli

#include "model/entries.h"

#include <array>
#include <type_traits>

namespace brennick::entries {

namespace {

constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}();

using PathUnit = std::filesystem::path::value_type;

}  // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (const std::uint8_t b : bytes) c = kCrcTable[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::optional<Entry> Next(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kOverhead) return std::nullopt;
    const std::uint32_t size = base::Le32(bytes.data() + 1);
    if (size > kMostPayload || size > bytes.size() - kOverhead) return std::nullopt;
    const auto whole = bytes.first(5 + std::size_t{size});
    if (base::Le32(bytes.data() + 5 + size) != Crc32(whole)) return std::nullopt;
    return Entry{bytes[0], whole.subspan(5), whole.size() + 4};
}

void PutPath(std::vector<std::uint8_t>& out, const std::filesystem::path& path) {
    for (const PathUnit unit : path.native())
        base::AppendLe(out, static_cast<std::make_unsigned_t<PathUnit>>(unit));
}

std::optional<std::filesystem::path> GetPath(std::span<const std::uint8_t> bytes) {
    if (bytes.size() % sizeof(PathUnit) != 0) return std::nullopt;
    std::filesystem::path::string_type text;
    for (std::size_t i = 0; i < bytes.size(); i += sizeof(PathUnit))
        text.push_back(
            static_cast<PathUnit>(base::LoadLe<std::make_unsigned_t<PathUnit>>(bytes.data() + i)));
    return std::filesystem::path(std::move(text));
}

}  // namespace brennick::entries

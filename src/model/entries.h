// The framing that journals of every version share: an entry is its kind (1
// byte), the size of its payload (4 bytes), the payload and a CRC-32 of the
// three (4 bytes), numbers little-endian. Paths are kept as their native code
// units: bytes on Linux, UTF-16 on Windows (a journal is only ever read on the
// system that wrote it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace brennick::entries {

// Kind, payload size, checksum.
inline constexpr std::size_t kOverhead = 1 + 4 + 4;
// A header holds a path; nothing else comes near this.
inline constexpr std::uint32_t kMostPayload = 1u << 20;

// CRC-32 as zlib and PNG compute it.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes);

// Appends an entry of kind whose payload is what fill appends.
template <typename Fill>
void Append(std::vector<std::uint8_t>& out, std::uint8_t kind, Fill fill);

// The entry at the start of bytes, if it is whole with a good checksum.
struct Entry {
    std::uint8_t kind = 0;
    std::span<const std::uint8_t> payload;
    std::size_t size = 0;  // of the whole entry
};
std::optional<Entry> Next(std::span<const std::uint8_t> bytes);

void PutPath(std::vector<std::uint8_t>& out, const std::filesystem::path& path);
std::optional<std::filesystem::path> GetPath(std::span<const std::uint8_t> bytes);

}  // namespace brennick::entries

#include "base/bytereader.h"

namespace brennick::entries {

template <typename Fill>
void Append(std::vector<std::uint8_t>& out, std::uint8_t kind, Fill fill) {
    const std::size_t start = out.size();
    out.push_back(kind);
    base::AppendLe(out, std::uint32_t{0});
    fill(out);
    base::StoreLe(out.data() + start + 1, static_cast<std::uint32_t>(out.size() - start - 5));
    base::AppendLe(out, Crc32(std::span(out).subspan(start)));
}

}  // namespace brennick::entries

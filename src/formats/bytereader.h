// A bounds-checked view of little-endian bytes, the one way the readers of
// outside formats (version records, shell links) look at bytes they cannot
// trust. Positions and lengths are 64-bit, so an offset plus a length taken
// from a file never wraps around; a read that does not lie wholly inside the
// view gives nothing, never a byte from outside it. A part of a view is a view
// of its own, with positions counted from its start and reads held to its end.
// Plain C++: no Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace brennick::formats {

// Whether [pos, pos + length) lies within size bytes.
constexpr bool FitsWithin(std::uint64_t pos, std::uint64_t length, std::uint64_t size) {
    return pos <= size && length <= size - pos;
}

class ByteReader {
  public:
    ByteReader() = default;
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::uint64_t size() const { return bytes_.size(); }
    std::span<const std::uint8_t> bytes() const { return bytes_; }
    std::string_view chars() const {
        return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()};
    }

    bool Has(std::uint64_t pos, std::uint64_t length) const {
        return FitsWithin(pos, length, size());
    }

    std::optional<std::uint8_t> U8(std::uint64_t pos) const {
        if (!Has(pos, 1)) return std::nullopt;
        return At(pos);
    }

    std::optional<std::uint16_t> U16(std::uint64_t pos) const {
        if (!Has(pos, 2)) return std::nullopt;
        return static_cast<std::uint16_t>(At(pos) | (At(pos + 1) << 8));
    }

    std::optional<std::uint32_t> U32(std::uint64_t pos) const {
        if (!Has(pos, 4)) return std::nullopt;
        return static_cast<std::uint32_t>(At(pos)) |
               (static_cast<std::uint32_t>(At(pos + 1)) << 8) |
               (static_cast<std::uint32_t>(At(pos + 2)) << 16) |
               (static_cast<std::uint32_t>(At(pos + 3)) << 24);
    }

    // The length bytes at pos, as a view of their own.
    std::optional<ByteReader> Sub(std::uint64_t pos, std::uint64_t length) const {
        if (!Has(pos, length)) return std::nullopt;
        return ByteReader(
            bytes_.subspan(static_cast<std::size_t>(pos), static_cast<std::size_t>(length)));
    }

    // Everything from pos to the end.
    std::optional<ByteReader> From(std::uint64_t pos) const {
        if (pos > size()) return std::nullopt;
        return Sub(pos, size() - pos);
    }

  private:
    std::uint8_t At(std::uint64_t pos) const { return bytes_[static_cast<std::size_t>(pos)]; }

    std::span<const std::uint8_t> bytes_;
};

}  // namespace brennick::formats

// Little-endian numbers in bytes: the one place the project reads and writes
// them. Two layers:
//
//   LoadLe, StoreLe, AppendLe  for bytes known to be there (the scan of a
//                              model, a record's code word, the journal's
//                              own entries): one load or store each, as
//                              fast as a hand-written one
//   ByteReader                 a bounds-checked view, the one way the readers
//                              of outside formats (version records, shell
//                              links) look at bytes they cannot trust
//
// A ByteReader's positions and lengths are 64-bit, so an offset plus a length
// taken from a file never wraps around; a read that does not lie wholly
// inside the view gives nothing, never a byte from outside it. A part of a
// view is a view of its own, with positions counted from its start and reads
// held to its end. Plain C++: no Qt.
#pragma once

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace brennick::base {

// The integer of type T whose sizeof(T) bytes start at p, little-endian.
template <std::integral T>
T LoadLe(const std::uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        T value;
        std::memcpy(&value, p, sizeof value);
        return value;
    } else {
        std::make_unsigned_t<T> value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            value |= static_cast<std::make_unsigned_t<T>>(static_cast<std::make_unsigned_t<T>>(p[i])
                                                          << (8 * i));
        return static_cast<T>(value);
    }
}

inline std::uint16_t Le16(const std::uint8_t* p) { return LoadLe<std::uint16_t>(p); }
inline std::uint32_t Le32(const std::uint8_t* p) { return LoadLe<std::uint32_t>(p); }
inline std::uint64_t Le64(const std::uint8_t* p) { return LoadLe<std::uint64_t>(p); }

// Writes value as sizeof(T) bytes at p, little-endian.
template <std::integral T>
void StoreLe(std::uint8_t* p, T value) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &value, sizeof value);
    } else {
        const auto bits = static_cast<std::make_unsigned_t<T>>(value);
        for (std::size_t i = 0; i < sizeof(T); ++i)
            p[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
}

// Appends value as sizeof(T) bytes to out, little-endian.
template <std::integral T>
void AppendLe(std::vector<std::uint8_t>& out, T value) {
    std::uint8_t bytes[sizeof(T)];
    StoreLe(bytes, value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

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

    std::optional<std::uint8_t> U8(std::uint64_t pos) const { return Read<std::uint8_t>(pos); }
    std::optional<std::uint16_t> U16(std::uint64_t pos) const { return Read<std::uint16_t>(pos); }
    std::optional<std::uint32_t> U32(std::uint64_t pos) const { return Read<std::uint32_t>(pos); }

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
    template <typename T>
    std::optional<T> Read(std::uint64_t pos) const {
        if (!Has(pos, sizeof(T))) return std::nullopt;
        return LoadLe<T>(bytes_.data() + static_cast<std::size_t>(pos));
    }

    std::span<const std::uint8_t> bytes_;
};

}  // namespace brennick::base

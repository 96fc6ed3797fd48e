// Byte strings for the tests and the one little-endian reader and writer of
// words in them, shared by the model, PE and shortcut builders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brennick::test {

using Bytes = std::vector<std::uint8_t>;

// Writes over bytes already there; an offset past the end is a bug in the
// test and throws (std::out_of_range).
inline void Put16(Bytes& bytes, std::size_t offset, std::uint16_t value) {
    bytes.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
    bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
}

inline void Put32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    Put16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
    Put16(bytes, offset, static_cast<std::uint16_t>(value & 0xFFFF));
}

inline void Append16(Bytes& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void Append32(Bytes& bytes, std::uint32_t value) {
    Append16(bytes, static_cast<std::uint16_t>(value & 0xFFFF));
    Append16(bytes, static_cast<std::uint16_t>(value >> 16));
}

inline std::uint16_t Get16(const Bytes& bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes.at(offset) | (bytes.at(offset + 1) << 8));
}

inline std::uint32_t Get32(const Bytes& bytes, std::size_t offset) {
    return Get16(bytes, offset) | (std::uint32_t{Get16(bytes, offset + 2)} << 16);
}

}  // namespace brennick::test

// Building model file contents with reference records planted where a test
// wants them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace brennick::test {

inline constexpr std::uint16_t kRocket = 0xDC8E;
inline constexpr std::uint16_t kBomb = 0xDC8F;
inline constexpr std::uint16_t kDropTank = 0xDC90;

inline void PutWord(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t word) {
    if (bytes.size() < offset + 2) bytes.resize(offset + 2);
    bytes[offset] = static_cast<std::uint8_t>(word & 0xFF);
    bytes[offset + 1] = static_cast<std::uint8_t>(word >> 8);
}

// The opcode word at offset and the code 16 bytes on; the file is extended
// to hold the whole 20-byte record unless cut says where it ends.
inline void PutRecord(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t code) {
    if (bytes.size() < offset + 20) bytes.resize(offset + 20);
    PutWord(bytes, offset, 0x0063);
    PutWord(bytes, offset + 16, code);
}

// Random bytes that hold no opcode word at an even offset, so that every
// record in the file is one a test planted.
inline std::vector<std::uint8_t> QuietBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    for (std::size_t i = 0; i + 1 < size; i += 2)
        if (bytes[i] == 0x63 && bytes[i + 1] == 0x00) bytes[i + 1] = 0x01;
    return bytes;
}

}  // namespace brennick::test

// Model file contents with reference records planted where a test wants
// them: the one builder of model files for every test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "support/bytes.h"

namespace brennick::test {

inline constexpr std::uint16_t kRocket = 0xDC8E;
inline constexpr std::uint16_t kBomb = 0xDC8F;
inline constexpr std::uint16_t kDropTank = 0xDC90;

// A record: the opcode word 63 00 at offset and the code 16 bytes on. The
// file is extended to hold the whole 20-byte record.
inline void PutRecord(Bytes& bytes, std::size_t offset, std::uint16_t code) {
    if (bytes.size() < offset + 20) bytes.resize(offset + 20);
    Put16(bytes, offset, 0x0063);
    Put16(bytes, offset + 16, code);
}

// Random bytes that hold no opcode word at an even offset, so that every
// record in the file is one a test planted.
inline Bytes QuietBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    for (std::size_t i = 0; i + 1 < size; i += 2)
        if (bytes[i] == 0x63 && bytes[i + 1] == 0x00) bytes[i + 1] = 0x01;
    return bytes;
}

// A model of quiet bytes holding the given numbers of records, 40 bytes
// apart from offset 10: the rockets first, then the bombs, then the drop tanks.
inline Bytes Model(std::size_t rockets, std::size_t bombs, std::size_t dropTanks) {
    Bytes bytes = QuietBytes(40 * (rockets + bombs + dropTanks) + 30, 9);
    std::size_t at = 10;
    for (std::size_t i = 0; i < rockets; ++i, at += 40) PutRecord(bytes, at, kRocket);
    for (std::size_t i = 0; i < bombs; ++i, at += 40) PutRecord(bytes, at, kBomb);
    for (std::size_t i = 0; i < dropTanks; ++i, at += 40) PutRecord(bytes, at, kDropTank);
    return bytes;
}

// Records in the order given, each a zero-filled record with `gap` bytes of
// 0x11 before it, and `gap` more at the end. With an even gap every record
// starts at an even offset: record i at gap + i * (20 + gap).
inline Bytes ModelBytes(const std::vector<std::uint16_t>& codes, std::size_t gap = 6) {
    Bytes bytes;
    for (const std::uint16_t code : codes) {
        bytes.resize(bytes.size() + gap, 0x11);
        const std::size_t at = bytes.size();
        PutRecord(bytes, at, code);
    }
    bytes.resize(bytes.size() + gap, 0x11);
    return bytes;
}

}  // namespace brennick::test

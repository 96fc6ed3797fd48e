// A model of 12 KiB with five store records, three of them across a 4 KiB
// page boundary and the last one ending where the file does: the fixture of
// the tests of how Convert writes, keeps its journal and comes back from a
// crash.
#pragma once

#include <array>
#include <cstddef>

#include "support/model_bytes.h"

namespace brennick::test {

inline constexpr std::array<std::size_t, 5> kFiveAt = {100, 4096 - 10, 8192 - 2, 8192 + 40,
                                                       12 * 1024 - 20};

inline Bytes FiveRecords() {
    Bytes bytes = QuietBytes(12 * 1024, 21);
    const std::uint16_t code[] = {kRocket, kBomb, kDropTank, kRocket, kBomb};
    for (std::size_t i = 0; i < kFiveAt.size(); ++i) PutRecord(bytes, kFiveAt[i], code[i]);
    return bytes;
}

// The bytes of FiveRecords after Convert overwrote its first n records.
inline Bytes FirstOverwritten(std::size_t n, Bytes bytes = FiveRecords()) {
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t b = 0; b < 20; b += 2) Put16(bytes, kFiveAt[i] + b, 0x0002);
    return bytes;
}

}  // namespace brennick::test

// The reference record: the one piece of a model file that Brennick reads.
//
// A reference record is 20 bytes at an even offset: the opcode word 0x0063,
// 14 bytes we do not look at, the 16-bit reference code, and 2 more bytes.
// Three codes call up stores: a rocket, a bomb and a drop tank.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace brennick {

inline constexpr std::uint16_t kOpcodeWord = 0x0063;
inline constexpr std::uint16_t kRocketCode = 0xDC8E;
inline constexpr std::uint16_t kBombCode = 0xDC8F;
inline constexpr std::uint16_t kDropTankCode = 0xDC90;
inline constexpr std::uint16_t kFillerWord = 0x0002;  // the drawing code's no-op

inline constexpr std::size_t kRecordSize = 20;
inline constexpr std::size_t kCodeOffset = 16;

// What Convert writes over a record: ten filler words (02 00 ten times), cut
// short where the file ends.
inline constexpr std::array<std::uint8_t, kRecordSize> kFiller = [] {
    std::array<std::uint8_t, kRecordSize> filler{};
    for (std::size_t i = 0; i < filler.size(); i += 2) {
        filler[i] = static_cast<std::uint8_t>(kFillerWord & 0xFF);
        filler[i + 1] = static_cast<std::uint8_t>(kFillerWord >> 8);
    }
    return filler;
}();

enum class StoreKind : std::uint8_t { Rocket, Bomb, DropTank };

// The store a reference code calls up, if it is one of the three.
constexpr std::optional<StoreKind> ClassifyCode(std::uint16_t code) {
    // One range test: code - 0xDC8E, taken as unsigned, below 3.
    const auto index = static_cast<std::uint16_t>(code - kRocketCode);
    if (index >= 3) return std::nullopt;
    return static_cast<StoreKind>(index);
}

struct ReferenceCounts {
    std::int32_t Rocket = 0;
    std::int32_t Bomb = 0;
    std::int32_t DropTank = 0;

    // The sum, without overflow.
    std::int64_t Total() const {
        return std::int64_t{Rocket} + std::int64_t{Bomb} + std::int64_t{DropTank};
    }

    std::int32_t& operator[](StoreKind kind) {
        switch (kind) {
            case StoreKind::Rocket:
                return Rocket;
            case StoreKind::Bomb:
                return Bomb;
            case StoreKind::DropTank:
                break;
        }
        return DropTank;
    }

    friend bool operator==(const ReferenceCounts&, const ReferenceCounts&) = default;
};

// Counts per kind (rocket, bomb, drop tank), wide enough for any file.
using Tally = std::array<std::int64_t, 3>;

// The counts as ReferenceCounts holds them: each saturated at INT32_MAX.
constexpr ReferenceCounts Saturated(const Tally& tally) {
    constexpr std::int64_t kMax = INT32_MAX;
    return ReferenceCounts{static_cast<std::int32_t>(std::min(tally[0], kMax)),
                           static_cast<std::int32_t>(std::min(tally[1], kMax)),
                           static_cast<std::int32_t>(std::min(tally[2], kMax))};
}

}  // namespace brennick

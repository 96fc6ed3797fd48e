// The reference record: the one piece of a model file that Brennick reads.
//
// A reference record is 20 bytes at an even offset: the opcode word 0x0063,
// 14 bytes we do not look at, the 16-bit reference code, and 2 more bytes.
// Three codes call up stores: a rocket, a bomb and a drop tank.
#pragma once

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

}  // namespace brennick

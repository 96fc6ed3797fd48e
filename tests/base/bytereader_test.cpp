#include "base/bytereader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace brennick::base {
namespace {

constexpr std::uint64_t kHuge = std::numeric_limits<std::uint64_t>::max();

// Reads at and past the end of a view, and offsets that would wrap around
// if they were added up without care.
TEST(ByteReader, ReadsLittleEndianOnlyWithinTheView) {
    const std::vector<std::uint8_t> bytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    const ByteReader in(bytes);
    EXPECT_EQ(in.U8(5), 0x06);
    EXPECT_EQ(in.U16(4), 0x0605);
    EXPECT_EQ(in.U32(2), 0x06050403u);
    struct Past {
        std::uint64_t pos;
        int width;
    };
    for (const Past p : {Past{6, 1}, Past{5, 2}, Past{3, 4}, Past{kHuge, 1}, Past{kHuge - 1, 2},
                         Past{kHuge - 3, 4}}) {
        const bool read = p.width == 1   ? in.U8(p.pos).has_value()
                          : p.width == 2 ? in.U16(p.pos).has_value()
                                         : in.U32(p.pos).has_value();
        EXPECT_FALSE(read) << p.pos << " width " << p.width;
    }
    EXPECT_TRUE(in.Has(6, 0));
    EXPECT_FALSE(in.Has(7, 0));
    EXPECT_FALSE(in.Has(2, kHuge - 1));  // 2 + (2^64 - 2) wraps to 0
    EXPECT_FALSE(ByteReader().U8(0));
    EXPECT_TRUE(FitsWithin(0, 0, 0));
    EXPECT_FALSE(FitsWithin(1, kHuge, 8));
}

// A part counts its positions from its own start and ends where it ends,
// even where the whole has more bytes after it.
TEST(ByteReader, PartsAreViewsOfTheirOwn) {
    const std::vector<std::uint8_t> bytes = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
    const ByteReader in(bytes);
    const auto part = in.Sub(2, 4);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->size(), 4u);
    EXPECT_EQ(part->U16(0), 0x1312);
    EXPECT_EQ(part->U32(0), 0x15141312u);
    EXPECT_FALSE(part->U16(3));  // 0x16 lies outside the part
    EXPECT_FALSE(part->Sub(1, 4));
    EXPECT_EQ(part->Sub(1, 2)->U16(0), 0x1413);
    EXPECT_EQ(part->chars(), std::string_view("\x12\x13\x14\x15"));

    EXPECT_EQ(in.From(6)->U16(0), 0x1716);
    EXPECT_EQ(in.From(8)->size(), 0u);
    EXPECT_FALSE(in.From(9));
    EXPECT_FALSE(in.Sub(8, 1));
    EXPECT_FALSE(in.Sub(4, kHuge));
    EXPECT_FALSE(in.Sub(kHuge, 2));
}

// The loads and stores for bytes known to be there: little-endian whatever
// the processor, signed types as their two's complement.
TEST(LittleEndian, LoadsStoresAndAppends) {
    const std::vector<std::uint8_t> bytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88};
    EXPECT_EQ(Le16(bytes.data()), 0x0201);
    EXPECT_EQ(Le32(bytes.data() + 1), 0x05040302u);
    EXPECT_EQ(Le64(bytes.data()), 0x8807060504030201u);
    EXPECT_EQ(LoadLe<std::int64_t>(bytes.data()), static_cast<std::int64_t>(0x8807060504030201u));
    EXPECT_EQ(LoadLe<std::int16_t>(bytes.data() + 6), static_cast<std::int16_t>(0x8807));

    std::vector<std::uint8_t> out(3, 0xEE);
    StoreLe(out.data(), std::uint16_t{0xA1B2});
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0xB2, 0xA1, 0xEE}));
    AppendLe(out, std::uint32_t{0x11223344});
    AppendLe(out, std::int64_t{-2});
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0xB2, 0xA1, 0xEE, 0x44, 0x33, 0x22, 0x11, 0xFE, 0xFF,
                                              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Le32(out.data() + 3), 0x11223344u);
}

}  // namespace
}  // namespace brennick::base

#include "formats/bytereader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace brennick::formats {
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

}  // namespace
}  // namespace brennick::formats

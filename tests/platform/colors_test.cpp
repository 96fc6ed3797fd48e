// TColor values: plain colours in Windows byte order, system colours from the palette.
#include <gtest/gtest.h>

#include <QMetaEnum>
#include <QPalette>
#include <cstdio>
#include <string>

#include "platform/colors.h"

namespace brennick::platform {
namespace {

QPalette DistinctPalette() {
    QPalette palette;
    int shade = 10;
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            palette.setColor(group, static_cast<QPalette::ColorRole>(role),
                             QColor(shade, 255 - shade, group * 40));
        }
        shade += 9;
    }
    return palette;
}

struct ColorCase {
    TColor color;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

class SystemColorTest : public ::testing::TestWithParam<ColorCase> {};

TEST_P(SystemColorTest, ComesFromThePaletteRole) {
    const QPalette palette = DistinctPalette();
    const ColorCase& c = GetParam();
    EXPECT_EQ(ResolveColor(c.color, palette), palette.color(c.group, c.role));
}

INSTANTIATE_TEST_SUITE_P(
    Roles, SystemColorTest,
    ::testing::Values(ColorCase{cl3DDkShadow, QPalette::Active, QPalette::Shadow},
                      ColorCase{cl3DLight, QPalette::Active, QPalette::Midlight},
                      ColorCase{clWindow, QPalette::Active, QPalette::Base},
                      ColorCase{clWindowText, QPalette::Active, QPalette::WindowText},
                      ColorCase{0x8000000Fu, QPalette::Active, QPalette::Button},  // face
                      ColorCase{0x80000010u, QPalette::Active, QPalette::Dark},    // shadow
                      ColorCase{0x80000014u, QPalette::Active, QPalette::Light},   // highlight
                      ColorCase{0x8000000Du, QPalette::Active, QPalette::Highlight},
                      ColorCase{0x80000011u, QPalette::Disabled, QPalette::Text},  // grey text
                      ColorCase{0x80000018u, QPalette::Active, QPalette::ToolTipBase},
                      // Only the low byte of a system colour counts.
                      ColorCase{0x8FFF0016u, QPalette::Active, QPalette::Midlight}),
    // The role and the colour's value, as in "Midlight_80000016".
    [](const ::testing::TestParamInfo<ColorCase>& row) {
        char value[9];
        std::snprintf(value, sizeof value, "%08X", row.param.color);
        return std::string(QMetaEnum::fromType<QPalette::ColorRole>().valueToKey(row.param.role)) +
               "_" + value;
    });

// Plain colours are 0x00BBGGRR; the top byte of a plain colour is not part of
// it. A system index past the table, or the unused 0x19, is black.
TEST(ColorsTest, PlainColoursAreBlueGreenRedAndUnknownSystemColoursBlack) {
    const QPalette palette = DistinctPalette();
    const struct {
        TColor color;
        QColor expected;
    } cases[] = {
        {0x00336699u, QColor(0x99, 0x66, 0x33)}, {0x000000FFu, QColor(255, 0, 0)},
        {0x00FF0000u, QColor(0, 0, 255)},        {0x02336699u, QColor(0x99, 0x66, 0x33)},
        {0x80000019u, QColor(0, 0, 0)},          {0x800000FFu, QColor(0, 0, 0)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResolveColor(c.color, palette), c.expected) << std::hex << c.color;
    }
    EXPECT_FALSE(IsSystemColor(0x02336699u));
    EXPECT_TRUE(IsSystemColor(clWindow));
}

TEST(ColorsTest, ColorToTColorRoundTrips) {
    EXPECT_EQ(ColorToTColor(QColor(0x99, 0x66, 0x33)), 0x00336699u);
    EXPECT_EQ(ResolveColor(ColorToTColor(QColor(1, 2, 3)), QPalette()), QColor(1, 2, 3));
}

}  // namespace
}  // namespace brennick::platform

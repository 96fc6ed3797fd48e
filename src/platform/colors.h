// Colours as the controls' properties hold them.
//
// A TColor is 32 bits. With the top bit clear it is a plain colour, stored as
// 0x00BBGGRR (the top byte is ignored). With the top bit set its low byte
// names a system colour, looked up when drawing in the palette of the widget
// being painted, so that the controls follow the desktop's theme. The table
// of system colours and their palette roles is in colors.cpp.
#pragma once

#include <QColor>
#include <QPalette>
#include <cstdint>

namespace brennick::platform {

using TColor = std::uint32_t;

// The system colours the controls use.
inline constexpr TColor clWindow = 0x80000005;      // Base
inline constexpr TColor clWindowText = 0x80000008;  // WindowText
inline constexpr TColor cl3DDkShadow = 0x80000015;  // Shadow
inline constexpr TColor cl3DLight = 0x80000016;     // Midlight

// Whether the value names a system colour rather than a plain one.
constexpr bool IsSystemColor(TColor color) { return (color & 0x80000000u) != 0; }

// The plain colour that a TColor stands for, system colours taken from the
// palette (see colors.cpp); an unknown system index gives black.
QColor ResolveColor(TColor color, const QPalette& palette);

// A plain TColor (0x00BBGGRR) for an RGB colour; alpha is dropped.
TColor ColorToTColor(const QColor& color);

}  // namespace brennick::platform

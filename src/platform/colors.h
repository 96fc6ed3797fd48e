// Colour values of the Windows class library and how they are drawn here.
//
// A TColor is 32 bits. With the top bit clear it is a plain colour in Windows
// byte order, 0x00BBGGRR (the top byte is ignored). With the top bit set its low
// byte names a system colour, which is looked up when drawing: here in the
// palette of the widget being painted, so that the controls follow the desktop's
// theme instead of fixed values.
//
//   TColor                  value        palette role (current colour group)
//   ----------------------  -----------  ---------------------------------------
//   clScrollBar             0x80000000   Button
//   clBackground            0x80000001   Window   (desktop background)
//   clActiveCaption         0x80000002   Highlight
//   clInactiveCaption       0x80000003   Highlight of the Inactive group
//   clMenu                  0x80000004   Window
//   clWindow                0x80000005   Base
//   clWindowFrame           0x80000006   WindowText
//   clMenuText              0x80000007   WindowText
//   clWindowText            0x80000008   WindowText
//   clCaptionText           0x80000009   HighlightedText
//   clActiveBorder          0x8000000A   Window
//   clInactiveBorder        0x8000000B   Window
//   clAppWorkSpace          0x8000000C   Dark
//   clHighlight             0x8000000D   Highlight
//   clHighlightText         0x8000000E   HighlightedText
//   clBtnFace               0x8000000F   Button
//   clBtnShadow             0x80000010   Dark
//   clGrayText              0x80000011   Text of the Disabled group
//   clBtnText               0x80000012   ButtonText
//   clInactiveCaptionText   0x80000013   HighlightedText of the Inactive group
//   clBtnHighlight          0x80000014   Light
//   cl3DDkShadow            0x80000015   Shadow
//   cl3DLight               0x80000016   Midlight
//   clInfoText              0x80000017   ToolTipText
//   clInfoBk                0x80000018   ToolTipBase
//   clHotLight              0x8000001A   Link
//   clGradientActiveCaption 0x8000001B   Highlight
//   clGradientInactiveCap.  0x8000001C   Highlight of the Inactive group
//   clMenuHighlight         0x8000001D   Highlight
//   clMenuBar               0x8000001E   Window
//   any other system index               black (what Windows gives for an
//                                        index it does not know)
#pragma once

#include <QColor>
#include <QPalette>
#include <cstdint>
#include <iterator>

namespace brennick::platform {

using TColor = std::uint32_t;

inline constexpr TColor clScrollBar = 0x80000000;
inline constexpr TColor clBackground = 0x80000001;
inline constexpr TColor clActiveCaption = 0x80000002;
inline constexpr TColor clInactiveCaption = 0x80000003;
inline constexpr TColor clMenu = 0x80000004;
inline constexpr TColor clWindow = 0x80000005;
inline constexpr TColor clWindowFrame = 0x80000006;
inline constexpr TColor clMenuText = 0x80000007;
inline constexpr TColor clWindowText = 0x80000008;
inline constexpr TColor clCaptionText = 0x80000009;
inline constexpr TColor clActiveBorder = 0x8000000A;
inline constexpr TColor clInactiveBorder = 0x8000000B;
inline constexpr TColor clAppWorkSpace = 0x8000000C;
inline constexpr TColor clHighlight = 0x8000000D;
inline constexpr TColor clHighlightText = 0x8000000E;
inline constexpr TColor clBtnFace = 0x8000000F;
inline constexpr TColor clBtnShadow = 0x80000010;
inline constexpr TColor clGrayText = 0x80000011;
inline constexpr TColor clBtnText = 0x80000012;
inline constexpr TColor clInactiveCaptionText = 0x80000013;
inline constexpr TColor clBtnHighlight = 0x80000014;
inline constexpr TColor cl3DDkShadow = 0x80000015;
inline constexpr TColor cl3DLight = 0x80000016;
inline constexpr TColor clInfoText = 0x80000017;
inline constexpr TColor clInfoBk = 0x80000018;
inline constexpr TColor clHotLight = 0x8000001A;
inline constexpr TColor clGradientActiveCaption = 0x8000001B;
inline constexpr TColor clGradientInactiveCaption = 0x8000001C;
inline constexpr TColor clMenuHighlight = 0x8000001D;
inline constexpr TColor clMenuBar = 0x8000001E;

// A few plain colours, in Windows byte order.
inline constexpr TColor clBlack = 0x00000000;
inline constexpr TColor clWhite = 0x00FFFFFF;
inline constexpr TColor clRed = 0x000000FF;
inline constexpr TColor clLime = 0x0000FF00;
inline constexpr TColor clBlue = 0x00FF0000;

// Whether the value names a system colour rather than a plain one.
constexpr bool IsSystemColor(TColor color) { return (color & 0x80000000u) != 0; }

// The plain colour that a TColor stands for, system colours taken from the
// palette as the table above says.
QColor ResolveColor(TColor color, const QPalette& palette);

// A plain TColor (0x00BBGGRR) for an RGB colour; alpha is dropped.
TColor ColorToTColor(const QColor& color);

}  // namespace brennick::platform

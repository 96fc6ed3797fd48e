#include "platform/colors.h"

#include <iterator>

namespace brennick::platform {

namespace {

struct SystemRole {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// The system colours, indexed by the low byte of a TColor with its top bit
// set, and the palette role each is drawn with. An index past the end, or
// 0x19, is black.
constexpr QPalette::ColorGroup kCur = QPalette::Current;
constexpr SystemRole kSystemRoles[] = {
    {kCur, QPalette::Button},                         // 0x00 clScrollBar
    {kCur, QPalette::Window},                         // 0x01 clBackground
    {kCur, QPalette::Highlight},                      // 0x02 clActiveCaption
    {QPalette::Inactive, QPalette::Highlight},        // 0x03 clInactiveCaption
    {kCur, QPalette::Window},                         // 0x04 clMenu
    {kCur, QPalette::Base},                           // 0x05 clWindow
    {kCur, QPalette::WindowText},                     // 0x06 clWindowFrame
    {kCur, QPalette::WindowText},                     // 0x07 clMenuText
    {kCur, QPalette::WindowText},                     // 0x08 clWindowText
    {kCur, QPalette::HighlightedText},                // 0x09 clCaptionText
    {kCur, QPalette::Window},                         // 0x0A clActiveBorder
    {kCur, QPalette::Window},                         // 0x0B clInactiveBorder
    {kCur, QPalette::Dark},                           // 0x0C clAppWorkSpace
    {kCur, QPalette::Highlight},                      // 0x0D clHighlight
    {kCur, QPalette::HighlightedText},                // 0x0E clHighlightText
    {kCur, QPalette::Button},                         // 0x0F clBtnFace
    {kCur, QPalette::Dark},                           // 0x10 clBtnShadow
    {QPalette::Disabled, QPalette::Text},             // 0x11 clGrayText
    {kCur, QPalette::ButtonText},                     // 0x12 clBtnText
    {QPalette::Inactive, QPalette::HighlightedText},  // 0x13 clInactiveCaptionText
    {kCur, QPalette::Light},                          // 0x14 clBtnHighlight
    {kCur, QPalette::Shadow},                         // 0x15 cl3DDkShadow
    {kCur, QPalette::Midlight},                       // 0x16 cl3DLight
    {kCur, QPalette::ToolTipText},                    // 0x17 clInfoText
    {kCur, QPalette::ToolTipBase},                    // 0x18 clInfoBk
    {kCur, QPalette::NoRole},                         // 0x19 (unused index)
    {kCur, QPalette::Link},                           // 0x1A clHotLight
    {kCur, QPalette::Highlight},                      // 0x1B clGradientActiveCaption
    {QPalette::Inactive, QPalette::Highlight},        // 0x1C clGradientInactiveCaption
    {kCur, QPalette::Highlight},                      // 0x1D clMenuHighlight
    {kCur, QPalette::Window},                         // 0x1E clMenuBar
};

}  // namespace

QColor ResolveColor(TColor color, const QPalette& palette) {
    if (!IsSystemColor(color)) {
        return QColor(static_cast<int>(color & 0xFFu), static_cast<int>((color >> 8) & 0xFFu),
                      static_cast<int>((color >> 16) & 0xFFu));
    }
    const TColor index = color & 0xFFu;
    // Only the low byte of a system colour counts.
    if (index >= std::size(kSystemRoles) || kSystemRoles[index].role == QPalette::NoRole) {
        return QColor(0, 0, 0);
    }
    const SystemRole& entry = kSystemRoles[index];
    return palette.color(entry.group, entry.role);
}

TColor ColorToTColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    return static_cast<TColor>(rgb.red()) | (static_cast<TColor>(rgb.green()) << 8) |
           (static_cast<TColor>(rgb.blue()) << 16);
}

}  // namespace brennick::platform

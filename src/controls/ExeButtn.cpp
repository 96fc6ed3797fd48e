#include "controls/ExeButtn.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <string>

#include "lookup/winepaths.h"
#include "platform/colors.h"
#include "platform/icons.h"
#include "platform/pathrules.h"
#include "platform/shell.h"

namespace platform = brennick::platform;
namespace lookup = brennick::lookup;

TExeButton::TExeButton(QWidget* parent) : TCustomControl(parent) {}

TExeButton::~TExeButton() = default;

void TExeButton::SetIcon(const QIcon& icon) {
    FIcon = icon;
    FSmallIcon = platform::SmallIconCopy(FIcon);
}

void TExeButton::SetFileName(const QString& name) {
    if (name == FFileName) return;
    FFileName = name;
    // Full case mapping can change the length ("ß" becomes "SS"), so the
    // caption below loses the extension as it was written, not as upper-cased.
    const QString ext = platform::ExtractFileExt(name);
    FFileExt = ext.toUpper();
    TargetPath = name;
    FIcon = platform::AssociatedIcon(TargetPath);
    FSmallIcon = platform::SmallIconCopy(FIcon);
    FCaption = platform::ExtractFileName(name);
    FFilePath = platform::ExtractFilePath(name);
    FCaption.chop(ext.size());
    UpdateLayout();
}

void TExeButton::SetCaption(const QString& text) {
    if (text == FCaption) return;
    FCaption = text;
    UpdateLayout();
}

void TExeButton::SetFlag(int index, bool value) {
    switch (index) {
        case kAuto:
            FAuto = value;
            break;
        case kAutoRun:
            FAutoRun = value;
            break;
        case kShowIcon:
            FShowIcon = value;
            break;
        case kShowLabel:
            FShowLabel = value;
            break;
        case kLargeIcon:
            FLargeIcon = value;
            break;
        case kDown:
            FDown = value;
            break;
        default:
            break;
    }
    UpdateLayout();
}

void TExeButton::UpdateLayout() {
    FIconSize = FLargeIcon ? 32 : 16;
    if (FAuto) {
        resize(width(), FIconSize + 8);
        int w = height();  // the height the control actually took
        if (FShowLabel) {
            w += FLabelWidth;
            if (!FShowIcon) w -= FIconSize;
        }
        resize(w, height());
    }
    Repaint();
}

void TExeButton::Launch() {
    if (FFileExt == QLatin1String(".LNK")) {
        const auto resolved = lookup::ResolveShortcut(platform::ToFsPath(FFileName));
        if (!resolved) return;
        TargetPath = platform::FromFsPath(resolved->target);
        WorkingDir = platform::FromFsPath(resolved->workingDir);
        platform::ShellOpenFile(TargetPath, WorkingDir);
        return;
    }
    platform::ShellOpenFile(FFileName, FFilePath);
}

void TExeButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseDown(button, shift, x, y);
    if (button == mbRight) return;
    FDown = FLatch ? !FDown : true;
    Repaint();
}

void TExeButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseUp(button, shift, x, y);
    if (button == mbRight) return;
    if (!FLatch) FDown = false;
    Repaint();
    // Strictly inside: the frame's first column and row do not count.
    if (FAutoRun && x > 0 && x < width() && y > 0 && y < height()) Launch();
}

void TExeButton::Paint(QPainter& canvas) {
    const int w = width();
    const int h = height();
    canvas.setFont(font());

    // Frame, as a one-pixel pen draws it from (0, h): up the left column and
    // along the top row in the first colour, down the right column and back
    // along the bottom row in the second, each line without its end point.
    const QColor light = ResolveColor(platform::cl3DLight);
    const QColor dark = ResolveColor(platform::cl3DDkShadow);
    const QColor& first = FDown ? dark : light;
    const QColor& second = FDown ? light : dark;
    canvas.fillRect(0, 0, 1, h, first);
    canvas.fillRect(0, 0, w - 1, 1, first);
    canvas.fillRect(w - 1, 0, 1, h, second);
    canvas.fillRect(1, h - 1, w - 1, 1, second);

    if (FShowLabel && !FCaption.isEmpty()) PaintCaption(canvas);

    if (FShowIcon) {
        const QIcon& icon = FLargeIcon ? FIcon : FSmallIcon;
        if (!icon.isNull()) {
            const QRect target(FIconLeft, FIconTop, FIconSize, FIconSize);
            canvas.drawPixmap(target, icon.pixmap(target.size()));
        }
    }
}

void TExeButton::PaintCaption(QPainter& canvas) {
    const QFontMetrics metrics(canvas.font());
    // Work on code points, so that shortening never splits a character.
    std::u32string text;
    for (const uint c : FCaption.toUcs4()) text.push_back(static_cast<char32_t>(c));
    auto toQString = [](const std::u32string& chars) {
        return QString::fromUcs4(chars.data(), static_cast<qsizetype>(chars.size()));
    };
    auto measure = [&](const std::u32string& chars) {
        return metrics.horizontalAdvance(toQString(chars));
    };

    const int area = width() - 8 - (FShowIcon ? FIconSize : 0);
    const int y = (height() - metrics.height()) / 2;
    int w = measure(text);
    int x = (area - w) / 2;
    if (x < 0) x = 0;
    // Shorten from the end; while more than 4 characters remain the last two
    // become dots. With no room at all the text runs out: draw nothing then.
    while (w + x > area && !text.empty()) {
        text.pop_back();
        if (text.size() > 4) {
            text[text.size() - 1] = U'.';
            text[text.size() - 2] = U'.';
        }
        w = measure(text);
    }
    if (text.empty()) return;
    if (FShowIcon) x += FIconSize;

    // Opaque text: the background of the text's box in the control's colour.
    const QString shown = toQString(text);
    canvas.fillRect(x + 4, y, w, metrics.height(), BackgroundColor());
    canvas.setPen(ResolveColor(platform::clWindowText));
    canvas.drawText(QPoint(x + 4, y + metrics.ascent()), shown);
}

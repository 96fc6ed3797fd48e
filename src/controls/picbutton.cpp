#include "controls/picbutton.h"

#include <QPainter>
#include <array>

namespace {

// Fills the pixels of an axis-parallel line from `from` up to, but not
// including, `to`, in either direction: the way a one-pixel pen draws a line.
void DrawHalfEdge(QPainter& canvas, QPoint from, QPoint to, const QColor& color) {
    if (from.y() == to.y()) {
        if (to.x() > from.x()) {
            canvas.fillRect(from.x(), from.y(), to.x() - from.x(), 1, color);
        } else if (to.x() < from.x()) {
            canvas.fillRect(to.x() + 1, from.y(), from.x() - to.x(), 1, color);
        }
    } else if (from.x() == to.x()) {
        if (to.y() > from.y()) {
            canvas.fillRect(from.x(), from.y(), 1, to.y() - from.y(), color);
        } else {
            canvas.fillRect(from.x(), to.y() + 1, 1, from.y() - to.y(), color);
        }
    }
}

}  // namespace

TPicButton::TPicButton(QWidget* parent) : TCustomControl(parent) {}

TPicButton::~TPicButton() = default;

void TPicButton::SetFlag(int index, bool value) {
    switch (index) {
        case kLatch:
            FLatch = value;
            break;
        case kDown:
            FDown = value;
            break;
        case kBorder:
            FBorder = value;
            break;
        case kStretch:
            FStretch = value;
            break;
        case kRockerLR:
            FRockerLR = value;
            break;
        case kRockerUD:
            FRockerUD = value;
            break;
        case kHighlight:
            FHighlight = value;
            break;
        default:
            break;
    }
    RedrawFace();
}

void TPicButton::RedrawFace() { Repaint(); }

void TPicButton::AssignBitmap(const QPixmap& source) {
    FBitmap = source.copy();  // a picture of our own: later changes to the source stay there
    RedrawFace();
}

void TPicButton::ReleaseGrab() {
    releaseMouse();
    HoverCaptured = false;
}

void TPicButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseDown(button, shift, x, y);
    PressX = x;
    if (button == mbRight) {
        return;
    }
    FDown = FLatch ? !FDown : true;
    Repaint();
    if (FDropDownMenu.isNull() || !FDown) {
        return;
    }
    const QPointer<TPicButton> alive(this);
    const QPointer<QMenu> menu = FDropDownMenu;
    menu->exec(mapToGlobal(QPoint(0, height())));
    if (alive.isNull()) {
        return;  // the control went away while its menu was open
    }
    FDown = false;
    ReleaseGrab();
    Repaint();
}

void TPicButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TCustomControl::MouseUp(button, shift, x, y);
    if (button == mbRight) {
        return;
    }
    if (!FLatch) {
        FDown = false;
    }
    ReleaseGrab();
    Repaint();
}

void TPicButton::MouseMove(TShiftState shift, int x, int y) {
    if (!FHighlight) {
        TCustomControl::MouseMove(shift, x, y);
        return;
    }
    if (!HoverCaptured) {
        grabMouse();
        HoverCaptured = true;
        HoverPaint = true;
        Repaint();
        HoverPaint = false;
    }
    if (x < 0 || y < 0 || x > width() || y > height()) {
        ReleaseGrab();
        Repaint();
        return;
    }
    TCustomControl::MouseMove(shift, x, y);
}

void TPicButton::Paint(QPainter& canvas) {
    const int w = width();
    const int h = height();

    // The picture's place: a square from the height, or the picture centred.
    int left = 2;
    int top = 2;
    int right = h - 4;
    int bottom = h - 4;
    if (!FStretch) {
        left = (w - FBitmap.width()) / 2;
        top = (h - FBitmap.height()) / 2;
        right = left + FBitmap.width();
        bottom = top + FBitmap.height();
    }

    // Eight half-edges, lit on the left and top when up, sunken when down; a
    // down rocker sinks only the half that was pressed.
    std::array<TColor, 8> edge{};
    if (!FDown) {
        edge = {FColorLight, FColorLight, FColorLight, FColorLight,
                FColorDark,  FColorDark,  FColorDark,  FColorDark};
    } else {
        edge = {FColorDark,  FColorDark,  FColorDark,  FColorDark,
                FColorLight, FColorLight, FColorLight, FColorLight};
        if (FRockerLR) {
            if (PressX < w / 2) {
                FClickLeft = true;
                edge[3] = FColorLight;
                edge[4] = edge[5] = edge[6] = FColorDark;
            } else {
                FClickLeft = false;
                edge[0] = edge[1] = edge[2] = FColorLight;
                edge[7] = FColorDark;
            }
        }
    }
    std::array<QColor, 8> colors;
    const bool hidden = !FBorder && !HoverPaint && !FDown;
    for (std::size_t i = 0; i < edge.size(); ++i) {
        colors[i] = hidden ? BackgroundColor() : ResolveColor(edge[i]);
    }

    // One path around the control from its bottom-left pixel, upwards first.
    const std::array<QPoint, 9> path = {
        QPoint(0, h - 1),     QPoint(0, h / 2),     QPoint(0, 0),
        QPoint(w / 2, 0),     QPoint(w - 1, 0),     QPoint(w - 1, h / 2),
        QPoint(w - 1, h - 1), QPoint(w / 2, h - 1), QPoint(0, h - 1),
    };
    for (std::size_t i = 0; i < colors.size(); ++i) {
        DrawHalfEdge(canvas, path[i], path[i + 1], colors[i]);
    }

    // The picture goes over the frame; an empty one draws nothing.
    if (FBitmap.isNull() || right <= left || bottom <= top) {
        return;
    }
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
    canvas.drawPixmap(QRect(left, top, right - left, bottom - top), FBitmap);
}

/*
 * Turns Qt's paint, mouse, context-menu and tool tip events into the simpler hooks that derived
 * controls override. A press goes through Press, which arms FClicked and calls MouseDown; the
 * matching release disarms it, calls Click when the pointer is still inside, and then calls
 * MouseUp. PerformClick sends synthetic events down the same path, so it needs no click logic of
 * its own. Painting clears the background first, then hands the same painter to Paint.
 */
#include "controls/customcontrol.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

#include "controls/accessible.h"

namespace {

// On false, out is left unwritten, so callers must test the result before they read the button.
bool ToMouseButton(Qt::MouseButton button, TCustomControl::TMouseButton* out) {
    switch (button) {
        case Qt::LeftButton:
            *out = TCustomControl::mbLeft;
            return true;
        case Qt::RightButton:
            *out = TCustomControl::mbRight;
            return true;
        case Qt::MiddleButton:
            *out = TCustomControl::mbMiddle;
            return true;
        default:
            return false;
    }
}

TCustomControl::TShiftState ShiftState(const QMouseEvent* event) {
    TCustomControl::TShiftState shift;
    const Qt::KeyboardModifiers keys = event->modifiers();
    shift.setFlag(TCustomControl::ssShift, keys.testFlag(Qt::ShiftModifier));
    shift.setFlag(TCustomControl::ssAlt, keys.testFlag(Qt::AltModifier));
    shift.setFlag(TCustomControl::ssCtrl, keys.testFlag(Qt::ControlModifier));
    // Qt's buttons() is the state after the event: a left press carries ssLeft, while the left
    // release that ends it does not.
    const Qt::MouseButtons buttons = event->buttons();
    shift.setFlag(TCustomControl::ssLeft, buttons.testFlag(Qt::LeftButton));
    shift.setFlag(TCustomControl::ssRight, buttons.testFlag(Qt::RightButton));
    shift.setFlag(TCustomControl::ssMiddle, buttons.testFlag(Qt::MiddleButton));
    return shift;
}

// Rounds to the nearest pixel: in a control 40 wide, x = 39.6 becomes 40, which is already outside
// rect() and so gives no click.
QPoint ClientPoint(const QMouseEvent* event) { return event->position().toPoint(); }

}  // namespace

TCustomControl::TCustomControl(QWidget* parent) : QWidget(parent) {
    // TPicButton's hover highlighting starts from moves made with no button held, so it depends on
    // this.
    setMouseTracking(true);
    brennick::controls::InstallAccessibility();
}

TCustomControl::~TCustomControl() = default;

void TCustomControl::setColor(TColor color) {
    FColor = color;
    FParentColor = false;
    // Only schedules a paint, unlike Repaint(), so several property writes in a row can share one.
    update();
}

void TCustomControl::setParentColor(bool value) {
    FParentColor = value;
    update();
}

QColor TCustomControl::BackgroundColor() const {
    // With ParentColor the control draws no background of its own: the parent
    // shows through exactly as it painted itself.
    if (FParentColor) return QColor(Qt::transparent);
    return ResolveColor(FColor);
}

QColor TCustomControl::ResolveColor(TColor color) const {
    return brennick::platform::ResolveColor(color, palette());
}

bool TCustomControl::ShowHint() const {
    if (!FParentShowHint) {
        return FShowHint;
    }
    const QWidget* parent = parentWidget();
    if (parent == nullptr) {
        return FShowHint;
    }
    // A parent that is itself a TCustomControl answers through its own ShowHint(), so the lookup
    // climbs until an ancestor settles it.
    const QVariant inherited = parent->property("ShowHint");
    return inherited.isValid() ? inherited.toBool() : true;
}

void TCustomControl::setShowHint(bool value) {
    FShowHint = value;
    FParentShowHint = false;
}

void TCustomControl::Repaint() {
    if (isVisible()) {
        repaint();
    }
}

void TCustomControl::PerformClick() {
    if (!isEnabled()) return;
    // Integer halves give a whole pixel: a width of 41 gives x = 20.
    const QPointF centre(width() / 2, height() / 2);
    const QPointF global = mapToGlobal(centre);
    const QPointer<TCustomControl> alive(this);
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // Delivery is synchronous: a menu that MouseDown opens with exec() has closed before the
    // release below is sent.
    QApplication::sendEvent(this, &press);
    if (alive.isNull()) return;  // a handler destroyed it
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(this, &release);
}

void TCustomControl::Paint(QPainter& /*canvas*/) {}

void TCustomControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    emit OnMouseDown(button, shift, x, y);
}

void TCustomControl::MouseMove(TShiftState shift, int x, int y) { emit OnMouseMove(shift, x, y); }

void TCustomControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    emit OnMouseUp(button, shift, x, y);
}

void TCustomControl::Click() { emit OnClick(); }

void TCustomControl::paintEvent(QPaintEvent* /*event*/) {
    QPainter canvas(this);
    const QColor background = BackgroundColor();
    // ParentColor yields alpha 0, so the fill is skipped and the parent's pixels stay.
    if (background.alpha() != 0) canvas.fillRect(rect(), background);
    Paint(canvas);
}

void TCustomControl::Press(QMouseEvent* event, bool doubleClick) {
    TMouseButton button;
    if (!ToMouseButton(event->button(), &button)) {
        event->ignore();
        return;
    }
    event->accept();
    TShiftState shift = ShiftState(event);
    shift.setFlag(ssDouble, doubleClick);
    if (button == mbLeft) {
        // Set before MouseDown, which may run handlers or a menu's event loop. Qt sends a double
        // click as press, release, double-click, release; the third event clears the flag, so the
        // last release raises no click.
        FClicked = !doubleClick;
    }
    const QPoint point = ClientPoint(event);
    MouseDown(button, shift, point.x(), point.y());
}

void TCustomControl::mousePressEvent(QMouseEvent* event) { Press(event, false); }

void TCustomControl::mouseDoubleClickEvent(QMouseEvent* event) { Press(event, true); }

void TCustomControl::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    const QPoint point = ClientPoint(event);
    MouseMove(ShiftState(event), point.x(), point.y());
}

void TCustomControl::mouseReleaseEvent(QMouseEvent* event) {
    TMouseButton button;
    if (!ToMouseButton(event->button(), &button)) {
        event->ignore();
        return;
    }
    event->accept();
    const QPoint point = ClientPoint(event);
    const TShiftState shift = ShiftState(event);
    if (button == mbLeft && FClicked) {
        // Cleared before Click() and also when the pointer is outside, so one press gives at most
        // one click and dragging off cancels it.
        FClicked = false;
        if (rect().contains(point)) {
            const QPointer<TCustomControl> alive(this);
            Click();
            if (alive.isNull()) {
                return;  // an OnClick handler destroyed the control
            }
        }
    }
    // Runs after Click(), so a TPicButton with neither Latch nor a menu still reads as Down inside
    // an OnClick handler.
    MouseUp(button, shift, point.x(), point.y());
}

void TCustomControl::contextMenuEvent(QContextMenuEvent* event) {
    if (FPopupMenu.isNull()) {
        // An ignored request goes on to the parent widget, which may have a menu of its own.
        event->ignore();
        return;
    }
    event->accept();
    // popup() returns at once, unlike exec(), so no nested event loop runs inside this handler.
    FPopupMenu->popup(event->globalPos());
}

bool TCustomControl::event(QEvent* event) {
    // Hint is stored as the widget's toolTip, which QWidget::event would show by itself. Stopping
    // the event here keeps the text in place for screen readers while nothing pops up.
    if (event->type() == QEvent::ToolTip && !ShowHint()) {
        QToolTip::hideText();
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

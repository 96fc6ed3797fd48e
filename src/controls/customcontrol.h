// TCustomControl: the common base of the custom-drawn controls. A widget that
// draws its background (or lets its parent show through), repaints at once on
// request, and turns Qt's mouse events into press, move and release hooks
// with a click notification.
//
//  - Color / ParentColor: with ParentColor true (the default) the control
//    draws no background of its own, so the parent shows through exactly as
//    the parent and its style painted it (a tab page drawn lighter than its
//    palette, for example). Otherwise the whole client area is cleared to
//    Color before every paint. Writing Color turns ParentColor off.
//  - Repaint(): the immediate repaint. The whole client area is painted before
//    the call returns. Nothing can be painted while the control is not
//    visible, that is, while it or one of its parents has not been shown yet
//    or is hidden (a form being set up, for example); then Repaint() does
//    nothing.
//  - Mouse hooks: MouseDown, MouseMove and MouseUp receive the button (left,
//    right or middle; other buttons are ignored), the shift state and the
//    client position. The base hooks raise the signals OnMouseDown,
//    OnMouseMove and OnMouseUp; a control's override calls the base first.
//  - Click: a left press on the control followed by a left release inside the
//    client rectangle (0 <= x < width, 0 <= y < height) calls Click(), which
//    raises OnClick, before the release reaches MouseUp. The second press of a
//    double click reaches MouseDown with ssDouble set; its release raises no
//    OnClick. While a button is held Qt sends every move and the release to
//    the control that took the press.
//  - Hint / ShowHint / ParentShowHint: the tool tip. With ParentShowHint true
//    (the default) ShowHint follows the parent's "ShowHint" property when the
//    parent has one and is true under any other parent; a control without a
//    parent uses its own value. Writing ShowHint turns ParentShowHint off.
//  - PopupMenu: a context menu opened at the pointer by the right button (Qt's
//    context-menu request). It is not owned; a menu that is destroyed is
//    forgotten.
//  - Mouse tracking is on, so that moves arrive without a button held.
//  - Screen readers see the two button controls as push buttons with a
//    "Press" action (controls/accessible.h); PerformClick() is that action.
//
// Signal handlers must not delete the control while it is handling the event;
// use deleteLater().
//
// The properties Designer shows are Qt properties with capitalised names
// (Color, Hint, ...). Their setters are named setXxx, the form uic expects;
// the constructor's values are the defaults, so a form stores only what
// differs from them.
#pragma once

#include <QMenu>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "platform/colors.h"

class QPainter;

class TCustomControl : public QWidget {
    Q_OBJECT
    Q_PROPERTY(brennick::platform::TColor Color READ Color WRITE setColor)
    Q_PROPERTY(bool ParentColor READ ParentColor WRITE setParentColor)
    Q_PROPERTY(QString Hint READ Hint WRITE setHint)
    Q_PROPERTY(bool ShowHint READ ShowHint WRITE setShowHint)
    Q_PROPERTY(bool ParentShowHint READ ParentShowHint WRITE setParentShowHint)
    Q_PROPERTY(QMenu* PopupMenu READ PopupMenu WRITE setPopupMenu DESIGNABLE false STORED false)

  public:
    using TColor = brennick::platform::TColor;

    // The mouse button a press or release hook reports.
    enum TMouseButton { mbLeft, mbRight, mbMiddle };
    Q_ENUM(TMouseButton)

    // Keys and buttons held during a mouse event; ssDouble marks the second
    // press of a double click.
    enum TShiftFlag {
        ssShift = 0x01,
        ssAlt = 0x02,
        ssCtrl = 0x04,
        ssLeft = 0x08,
        ssRight = 0x10,
        ssMiddle = 0x20,
        ssDouble = 0x40,
    };
    Q_DECLARE_FLAGS(TShiftState, TShiftFlag)
    Q_FLAG(TShiftState)

    explicit TCustomControl(QWidget* parent = nullptr);
    ~TCustomControl() override;

    // The background colour (default clWindow); writing it turns ParentColor
    // off and repaints.
    TColor Color() const { return FColor; }
    void setColor(TColor color);
    // Whether the parent shows through instead of Color (default true).
    bool ParentColor() const { return FParentColor; }
    void setParentColor(bool value);
    // What the background is cleared to: Color as drawn, or transparent with
    // ParentColor. Parts drawn "in the background colour" use it too.
    QColor BackgroundColor() const;
    // A TColor as drawn on this control (system colours from its palette).
    QColor ResolveColor(TColor color) const;

    // The tool tip text, shown only while ShowHint is true. Screen readers
    // read it as the control's description.
    QString Hint() const { return toolTip(); }
    void setHint(const QString& hint) { setToolTip(hint); }
    // Whether the tool tip shows; writing it turns ParentShowHint off.
    bool ShowHint() const;
    void setShowHint(bool value);
    // Whether ShowHint follows the parent's (default true).
    bool ParentShowHint() const { return FParentShowHint; }
    void setParentShowHint(bool value) { FParentShowHint = value; }

    // The right button's context menu; not owned.
    QMenu* PopupMenu() const { return FPopupMenu; }
    void setPopupMenu(QMenu* menu) { FPopupMenu = menu; }

    // Paints the whole control before returning; nothing while it is not
    // visible.
    void Repaint();

    // What a left click at the control's centre does, for screen readers and
    // other programs that press the control without a pointer: a press and a
    // release there, through the same hooks and signals as the mouse's.
    // Nothing while the control is disabled, as for the mouse.
    void PerformClick();

  signals:
    // A left click on the control (see Click above).
    void OnClick();
    // The mouse hooks' notifications, raised before the control reacts.
    void OnMouseDown(TCustomControl::TMouseButton button, TCustomControl::TShiftState shift, int x,
                     int y);
    void OnMouseMove(TCustomControl::TShiftState shift, int x, int y);
    void OnMouseUp(TCustomControl::TMouseButton button, TCustomControl::TShiftState shift, int x,
                   int y);

  protected:
    // Draws the face; the background has already been cleared to the colour.
    virtual void Paint(QPainter& canvas);
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void Click();

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void Press(QMouseEvent* event, bool doubleClick);

    TColor FColor = brennick::platform::clWindow;
    bool FParentColor = true;
    bool FShowHint = false;
    bool FParentShowHint = true;
    bool FClicked = false;
    QPointer<QMenu> FPopupMenu;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TCustomControl::TShiftState)

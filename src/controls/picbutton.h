// TPicButton: a custom-drawn push-button showing one picture inside a
// one-pixel, two-tone frame. Its flags make it a momentary button, a latching
// button, a drop-down button that opens a menu below itself, or a left/right
// rocker that reports which half was pressed. While the pointer is over it the
// control grabs the pointer, and the paint made when it takes that grab draws
// the frame even when the frame is otherwise hidden.
#pragma once

#include <QMenu>
#include <QPixmap>
#include <QPointer>

#include "controls/customcontrol.h"

class TPicButton : public TCustomControl {
    Q_OBJECT
    Q_PROPERTY(
        QMenu* DropDownMenu READ DropDownMenu WRITE setDropDownMenu DESIGNABLE false STORED false)
    Q_PROPERTY(QPixmap Bitmap READ Bitmap WRITE setBitmap)
    Q_PROPERTY(bool Latch READ Latch WRITE setLatch)
    Q_PROPERTY(bool Highlight READ Highlight WRITE setHighlight)
    Q_PROPERTY(bool Down READ Down WRITE setDown)
    Q_PROPERTY(bool Border READ Border WRITE setBorder)
    Q_PROPERTY(bool Stretch READ Stretch WRITE setStretch)
    Q_PROPERTY(bool RockerLR READ RockerLR WRITE setRockerLR)
    Q_PROPERTY(bool RockerUD READ RockerUD WRITE setRockerUD)
    Q_PROPERTY(bool ClickLeft READ ClickLeft STORED false)
    Q_PROPERTY(brennick::platform::TColor ColorDark READ ColorDark WRITE setColorDark)
    Q_PROPERTY(brennick::platform::TColor ColorLight READ ColorLight WRITE setColorLight)

  public:
    // The indexes SetFlag takes for the boolean properties.
    enum FlagIndex {
        kLatch = 1,
        kDown = 2,
        kBorder = 3,
        kStretch = 5,
        kRockerLR = 6,
        kRockerUD = 7,
        kHighlight = 8,
    };

    // A momentary button with a frame, a stretched picture (none yet) and
    // hover highlighting.
    explicit TPicButton(QWidget* parent = nullptr);
    ~TPicButton() override;

    // The menu a press opens below the control, if any. Not owned; one that is
    // destroyed is forgotten.
    QMenu* DropDownMenu() const { return FDropDownMenu; }
    void setDropDownMenu(QMenu* menu) { FDropDownMenu = menu; }

    // The owned picture itself: changes made to it in place show at the next
    // paint. Writing the property copies the source (AssignBitmap).
    QPixmap& Bitmap() { return FBitmap; }
    const QPixmap& Bitmap() const { return FBitmap; }
    void setBitmap(const QPixmap& source) { AssignBitmap(source); }

    // Latch: each press toggles Down instead of holding it (default false).
    bool Latch() const { return FLatch; }
    void setLatch(bool value) { SetFlag(kLatch, value); }
    // Highlight: track the pointer over the control and draw the frame when
    // the hovering begins, even with Border off (default true).
    bool Highlight() const { return FHighlight; }
    void setHighlight(bool value) { SetFlag(kHighlight, value); }
    // Down: drawn pressed, the frame sunken.
    bool Down() const { return FDown; }
    void setDown(bool value) { SetFlag(kDown, value); }
    // Border: the frame shows while the button is up (default true).
    bool Border() const { return FBorder; }
    void setBorder(bool value) { SetFlag(kBorder, value); }
    // Stretch: the picture fills a square from the control's height; off, it
    // is drawn unscaled and centred (default true).
    bool Stretch() const { return FStretch; }
    void setStretch(bool value) { SetFlag(kStretch, value); }
    // RockerLR: a press sinks only the half it lands on; ClickLeft says which.
    bool RockerLR() const { return FRockerLR; }
    void setRockerLR(bool value) { SetFlag(kRockerLR, value); }
    // Held and stored only: nothing in drawing or pointer handling uses it.
    bool RockerUD() const { return FRockerUD; }
    void setRockerUD(bool value) { SetFlag(kRockerUD, value); }
    // Whether the last paint of a down rocker found the press on the left half.
    bool ClickLeft() const { return FClickLeft; }

    // The colours of the shadowed and the lit half-edges; writing one only
    // stores it, and the new colour shows at the next paint.
    TColor ColorDark() const { return FColorDark; }
    void setColorDark(TColor color) { FColorDark = color; }
    TColor ColorLight() const { return FColorLight; }
    void setColorLight(TColor color) { FColorLight = color; }

    // Stores value in the flag that index names, then repaints, also when the
    // value did not change. Writing Down only changes the look. An unknown
    // index stores nothing (the repaint still happens).
    virtual void SetFlag(int index, bool value);
    // Repaints the control at once.
    virtual void RedrawFace();
    // Copies the source into the owned picture, then repaints.
    virtual void AssignBitmap(const QPixmap& source);

    // True only during the paint made when hover tracking takes the grab.
    bool HoverPaint = false;
    // Client x of the last press of any mouse button.
    int PressX = 0;
    // Whether the control holds the pointer grab it took for hover tracking.
    bool HoverCaptured = false;

  protected:
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Paint(QPainter& canvas) override;

  private:
    void ReleaseGrab();

    QPointer<QMenu> FDropDownMenu;
    QPixmap FBitmap;
    bool FLatch = false;
    bool FDown = false;
    bool FBorder = true;
    bool FStretch = true;
    bool FRockerLR = false;
    bool FRockerUD = false;
    bool FHighlight = true;
    bool FClickLeft = false;
    TColor FColorDark = brennick::platform::cl3DDkShadow;
    TColor FColorLight = brennick::platform::cl3DLight;
};

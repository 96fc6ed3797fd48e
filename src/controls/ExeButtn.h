// TExeButton: a small button that shows an icon and a one-line caption inside
// a one-pixel 3-D frame, presses like a button (optionally latching) and, with
// AutoRun on, opens a file when the mouse button is released over it: an
// ordinary file with the program the desktop associates with it, a shortcut
// (".LNK") through the shortcut's target and working folder.
//
// Setting FileName fills in the icon (the desktop's icon for the file), the
// caption (the file name without its extension), the folder and the
// extension. Every failure (no icon, a shortcut that cannot be read or mapped,
// an open request that fails) is silent.
//
// Shortcuts are read by the program's own reader. Outside Windows, a
// shortcut's Windows paths are mapped through the Wine prefix that holds it
// (see winepaths.h); when no mapping applies nothing is opened.
#pragma once

#include <QIcon>
#include <QString>

#include "controls/customcontrol.h"

class TExeButton : public TCustomControl {
    Q_OBJECT
    Q_PROPERTY(QIcon Icon READ Icon WRITE setIcon)
    Q_PROPERTY(QString FileName READ FileName WRITE setFileName)
    Q_PROPERTY(QString FilePath READ FilePath STORED false)
    Q_PROPERTY(QString FileExt READ FileExt WRITE setFileExt)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(bool Latch READ Latch WRITE setLatch)
    Q_PROPERTY(bool Down READ Down WRITE setDown)
    Q_PROPERTY(bool Auto READ Auto WRITE setAuto)
    Q_PROPERTY(bool AutoRun READ AutoRun WRITE setAutoRun)
    Q_PROPERTY(bool ShowIcon READ ShowIcon WRITE setShowIcon)
    Q_PROPERTY(bool ShowLabel READ ShowLabel WRITE setShowLabel)
    Q_PROPERTY(bool LargeIcon READ LargeIcon WRITE setLargeIcon)

  public:
    // The indexes SetFlag takes for the boolean properties.
    enum FlagIndex {
        kAuto = 1,
        kAutoRun = 2,
        kShowIcon = 3,
        kShowLabel = 4,
        kLargeIcon = 5,
        kDown = 6,
    };

    // A raised button with a large icon and a label, no file, no auto size.
    explicit TExeButton(QWidget* parent = nullptr);
    ~TExeButton() override;

    // The owned icon itself: changes made to it in place leave SmallIcon as it
    // was until the next SetIcon or SetFileName. Writing copies (SetIcon).
    QIcon& Icon() { return FIcon; }
    const QIcon& Icon() const { return FIcon; }
    void setIcon(const QIcon& icon) { SetIcon(icon); }
    // The 16x16 copy of Icon, drawn when LargeIcon is false.
    const QIcon& SmallIcon() const { return FSmallIcon; }

    // The file the button stands for and opens; writing it fills in the icon,
    // Caption, FilePath and FileExt (SetFileName).
    const QString& FileName() const { return FFileName; }
    void setFileName(const QString& name) { SetFileName(name); }
    // The folder part of FileName, with its trailing separator.
    const QString& FilePath() const { return FFilePath; }
    // The extension of FileName with its dot, in upper case. Writing stores
    // the value and does nothing else.
    const QString& FileExt() const { return FFileExt; }
    void setFileExt(const QString& ext) { FFileExt = ext; }
    // The label text, shortened with dots to fit when drawn.
    const QString& Caption() const { return FCaption; }
    void setCaption(const QString& text) { SetCaption(text); }

    // Latch: each press toggles Down instead of holding it. Writing it only
    // stores it.
    bool Latch() const { return FLatch; }
    void setLatch(bool value) { FLatch = value; }
    // Down: drawn pressed, the frame sunken.
    bool Down() const { return FDown; }
    void setDown(bool value) { SetFlag(kDown, value); }
    // Auto: the control sizes itself to its icon and label.
    bool Auto() const { return FAuto; }
    void setAuto(bool value) { SetFlag(kAuto, value); }
    // AutoRun: a release over the control opens FileName (Launch).
    bool AutoRun() const { return FAutoRun; }
    void setAutoRun(bool value) { SetFlag(kAutoRun, value); }
    // ShowIcon, ShowLabel: which of icon and label are drawn (both by default).
    bool ShowIcon() const { return FShowIcon; }
    void setShowIcon(bool value) { SetFlag(kShowIcon, value); }
    bool ShowLabel() const { return FShowLabel; }
    void setShowLabel(bool value) { SetFlag(kShowLabel, value); }
    // LargeIcon: a 32x32 icon, else the 16x16 SmallIcon (default true).
    bool LargeIcon() const { return FLargeIcon; }
    void setLargeIcon(bool value) { SetFlag(kLargeIcon, value); }

    // Icon edge in pixels: 32 with LargeIcon, else 16 (set by UpdateLayout).
    int IconSize() const { return FIconSize; }
    // Where the icon is drawn, in client pixels (4, 4).
    int IconLeft() const { return FIconLeft; }
    int IconTop() const { return FIconTop; }
    // The width auto size adds for the caption.
    int LabelWidth() const { return FLabelWidth; }

    // Nothing when text equals Caption; otherwise stores it and re-lays out.
    virtual void SetCaption(const QString& text);
    // Nothing when name equals FileName. Otherwise derives FileExt, the icon,
    // SmallIcon, Caption and FilePath from it, then re-lays out.
    virtual void SetFileName(const QString& name);
    // Stores value in the flag that index names (kAuto ... kDown; any other
    // index stores nothing), then re-lays out and repaints, also when the value
    // did not change.
    virtual void SetFlag(int index, bool value);
    // Icon size from LargeIcon, the auto size when Auto is on, then an
    // immediate repaint.
    virtual void UpdateLayout();
    // Copies the icon and makes SmallIcon from it; no layout, no repaint.
    virtual void SetIcon(const QIcon& icon);

    // Opens FileName: a shortcut (FileExt ".LNK") through its target and
    // working folder, any other file with its associated program in FilePath.
    void Launch();

    // TargetPath: the file name last handed to the icon lookup, then the
    // target of the last shortcut opened; WorkingDir: that shortcut's working
    // folder.
    QString TargetPath;
    QString WorkingDir;

  protected:
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Paint(QPainter& canvas) override;

  private:
    void PaintCaption(QPainter& canvas);

    QIcon FIcon;
    QIcon FSmallIcon;
    bool FAuto = false;
    bool FAutoRun = false;
    bool FLargeIcon = true;
    int FIconSize = 32;
    int FIconLeft = 4;
    int FIconTop = 4;
    int FLabelWidth = 64;
    bool FShowIcon = true;
    bool FShowLabel = true;
    bool FDown = false;
    bool FLatch = false;
    QString FFileName;
    QString FFilePath;
    QString FFileExt;
    QString FCaption;
};

// What screen readers find in the custom controls. Qt hands every widget to
// the desktop's accessibility interface (AT-SPI on Linux, UI Automation on
// Windows); a widget that paints itself would show there as a nameless filler.
// TPicButton and TExeButton show as push buttons instead:
//
//  - name: the widget's accessibleName when one is set, else the caption
//    (TExeButton's Caption), else the hint;
//  - description: the hint;
//  - state: "pressed" while the control is drawn down, "unavailable" while it
//    is disabled (and Qt's usual states besides);
//  - actions: "Press", which does what a left click at the control's centre
//    does (PerformClick), offered only while the control is enabled.
//
// The interfaces come from a factory that every control installs the first
// time one is made, so programs and Designer forms that place the controls
// get them without a call of their own.
#pragma once

#include <QAccessibleWidget>
#include <QStringList>

class TCustomControl;

namespace brennick::controls {

class ControlAccessible : public QAccessibleWidget {
  public:
    explicit ControlAccessible(TCustomControl* control);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

  private:
    TCustomControl* control() const;
};

// Installs the factory of the interfaces above, once per program (and once
// per plugin that carries its own copy of the controls).
void InstallAccessibility();

}  // namespace brennick::controls

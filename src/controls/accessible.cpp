/*
 * Presents the two button controls to assistive technology through Qt's accessibility layer. After
 * InstallAccessibility, Qt calls Factory with an object and gets a ControlAccessible for a button,
 * or null for anything else. That interface keeps no state of its own: name, pressed state and
 * actions are read from the control at each query, and a press action goes to its PerformClick.
 */
#include "controls/accessible.h"

#include <QAccessible>

#include "controls/ExeButtn.h"
#include "controls/customcontrol.h"
#include "controls/picbutton.h"

namespace brennick::controls {

namespace {

// Only our own two controls: a qobject_cast also keeps apart the copies of
// them that a plugin may carry beside the program's own.
bool IsButton(QObject* object) {
    return qobject_cast<TPicButton*>(object) != nullptr ||
           qobject_cast<TExeButton*>(object) != nullptr;
}

QAccessibleInterface* Factory(const QString& /*className*/, QObject* object) {
    // Null tells Qt that this factory does not handle the object, so others can be tried.
    if (!IsButton(object)) return nullptr;
    // The cast relies on IsButton: both accepted classes derive from TCustomControl. Qt takes
    // ownership of the new interface.
    return new ControlAccessible(static_cast<TCustomControl*>(object));
}

QString CaptionOf(QObject* control) {
    if (const auto* exe = qobject_cast<TExeButton*>(control)) return exe->Caption();
    // Only TExeButton gives a caption here; for a TPicButton the empty result makes the name fall
    // back to the hint.
    return {};
}

bool DownOf(QObject* control) {
    if (const auto* pic = qobject_cast<TPicButton*>(control)) return pic->Down();
    if (const auto* exe = qobject_cast<TExeButton*>(control)) return exe->Down();
    return false;
}

}  // namespace

ControlAccessible::ControlAccessible(TCustomControl* control)
    : QAccessibleWidget(control, QAccessible::Button) {}

TCustomControl* ControlAccessible::control() const {
    // Holds because the constructor takes nothing but a TCustomControl.
    return static_cast<TCustomControl*>(widget());
}

QString ControlAccessible::text(QAccessible::Text t) const {
    switch (t) {
        case QAccessible::Name: {
            // A name set explicitly wins, then the caption, then the hint: a TExeButton for
            // "Editor.exe" with no accessible name is called "Editor".
            if (!control()->accessibleName().isEmpty()) return control()->accessibleName();
            const QString caption = CaptionOf(control());
            return caption.isEmpty() ? control()->Hint() : caption;
        }
        case QAccessible::Description:
            if (!control()->accessibleDescription().isEmpty())
                return control()->accessibleDescription();
            return control()->Hint();
        default:
            return QAccessibleWidget::text(t);
    }
}

QAccessible::State ControlAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    // Qt's widget state knows nothing of Down, so it is added here; a latched button therefore
    // reads as pressed until it is toggled back.
    s.pressed = DownOf(control());
    return s;
}

QStringList ControlAccessible::actionNames() const {
    QStringList names;
    // A disabled control does not offer the press action, though the base class's actions are
    // still listed.
    if (control()->isEnabled()) names << pressAction();
    return names + QAccessibleWidget::actionNames();
}

void ControlAccessible::doAction(const QString& actionName) {
    if (actionName == pressAction()) {
        control()->PerformClick();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

// Further calls do nothing: the local static is built once, on the first call, so the factory is
// installed a single time.
void InstallAccessibility() {
    // Removed again when the program or the plugin is unloaded, so that Qt
    // never calls into code that has gone.
    static const struct Registration {
        Registration() { QAccessible::installFactory(&Factory); }
        ~Registration() { QAccessible::removeFactory(&Factory); }
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
    } registration;
}

}  // namespace brennick::controls

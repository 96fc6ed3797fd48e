/*
 * Puts an event filter on a button that turns a plain Return or Enter press into click() and
 * consumes the key.
 */
#include "platform/keys.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>

namespace brennick::platform {

namespace {

// Watches one button as its child, so it goes with the button.
class ReturnClicks : public QObject {
  public:
    explicit ReturnClicks(QAbstractButton* button) : QObject(button) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || watched != parent()) return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button == nullptr) return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        const bool isReturn = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter on the number pad carries KeypadModifier, so that flag is masked out; Ctrl+Return
        // still passes through to the button.
        if (!isReturn || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        event->accept();
        // A repeat from a held key is consumed too, but does not click.
        if (!key->isAutoRepeat() && button->isEnabled()) button->click();
        return true;
    }
};

}  // namespace

void ClickOnReturn(QAbstractButton* button) {
    button->installEventFilter(new ReturnClicks(button));
}

}  // namespace brennick::platform

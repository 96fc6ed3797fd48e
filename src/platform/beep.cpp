/*
 * Sounds the alert through QApplication unless a replacement handler is installed; both functions
 * work on the one static slot, which starts empty.
 */
#include "platform/beep.h"

#include <QApplication>
#include <utility>

namespace brennick::platform {

namespace {

std::function<void()>& Handler() {
    static std::function<void()> handler;
    return handler;
}

}  // namespace

void MessageBeep() {
    if (const auto& handler = Handler()) {
        handler();
        return;
    }
    QApplication::beep();
}

std::function<void()> SetBeepHandler(std::function<void()> handler) {
    return std::exchange(Handler(), std::move(handler));
}

}  // namespace brennick::platform

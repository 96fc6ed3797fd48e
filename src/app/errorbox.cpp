/*
 * Runs an action and turns whatever it throws into a message, which goes to a replaceable handler
 * or, when that is empty, to a modal box over the active window.
 */
#include "app/errorbox.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>
#include <utility>

namespace brennick {

namespace {

// The static lives inside the function so that it is built on first use, whatever the order in
// which other globals are initialised.
std::function<void(const QString&)>& Handler() {
    static std::function<void(const QString&)> handler;
    return handler;
}

}  // namespace

void ShowErrorBox(const QString& message) {
    if (const auto& handler = Handler()) {
        handler(message);
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), QGuiApplication::applicationDisplayName(),
                          message);
}

bool RunShowingErrors(const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const std::exception& error) {
        ShowErrorBox(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowErrorBox(QStringLiteral("Unexpected error"));
    }
    return false;
}

std::function<void(const QString&)> SetErrorBoxHandler(
    std::function<void(const QString&)> handler) {
    return std::exchange(Handler(), std::move(handler));
}

}  // namespace brennick

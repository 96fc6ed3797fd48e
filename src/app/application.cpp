/*
 * Event delivery runs inside the error-box wrapper; when a handler throws, the event is reported
 * as not handled.
 */
#include "app/application.h"

#include "app/errorbox.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    brennick::RunShowingErrors([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

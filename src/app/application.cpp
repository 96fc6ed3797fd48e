#include "app/application.h"

#include <exception>

#include "app/errorbox.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        brennick::ShowErrorBox(brennick::ExceptionMessage(error));
    } catch (...) {
        brennick::ShowErrorBox(QStringLiteral("Unexpected error"));
    }
    return false;
}

// The application object: a QApplication that shows an exception escaping
// an event handler in the error box and carries on with the event loop.
#pragma once

#include <QApplication>

class TApplication : public QApplication {
    Q_OBJECT

  public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// Builds a form with both controls from the installed headers and library,
// clicks the picture button, presses it as a screen reader does, and checks
// that the installed Designer plugin loads as one.
//   consumer PLUGIN
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QPluginLoader>
#include <cstdio>

#include "controls/ExeButtn.h"
#include "controls/picbutton.h"

// Returns 2 for wrong usage, 1 at the first failed check with its reason on stderr, and 0 once
// every check has passed. The argument count is tested after QApplication is built, because
// QApplication takes argc by reference and removes the options it knows: "consumer -platform
// offscreen PLUGIN" still leaves a count of 2.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: consumer PLUGIN\n");
        return 2;
    }

    QWidget form;
    form.resize(200, 120);
    // The form owns both controls and deletes them. It is declared after app, so it is destroyed
    // while the application still exists.
    auto* button = new TPicButton(&form);
    button->setGeometry(16, 16, 49, 41);
    QPixmap picture(32, 32);
    picture.fill(Qt::darkGreen);
    button->setBitmap(picture);
    auto* launcher = new TExeButton(&form);
    launcher->setGeometry(80, 16, 40, 40);
    launcher->setCaption(QStringLiteral("Notes"));
    int clicks = 0;
    QObject::connect(button, &TCustomControl::OnClick, [&clicks] { ++clicks; });
    form.show();
    QApplication::processEvents();

    // Local to the button, and within its 49 by 41 pixels. Each event also needs the same point in
    // global coordinates.
    const QPointF inside(10, 10);
    QMouseEvent press(QEvent::MouseButtonPress, inside, button->mapToGlobal(inside), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, inside, button->mapToGlobal(inside),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers before it returns, so clicks can be read straight after the release.
    QApplication::sendEvent(button, &press);
    QApplication::sendEvent(button, &release);
    if (clicks != 1) {
        std::fprintf(stderr, "the picture button reported %d clicks, not 1\n", clicks);
        return 1;
    }

    // Screen readers find both as push buttons, and pressing one is a click.
    for (QWidget* control : {static_cast<QWidget*>(button), static_cast<QWidget*>(launcher)}) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
        if (iface == nullptr || iface->role() != QAccessible::Button) {
            std::fprintf(stderr, "%s is no push button to a screen reader\n",
                         control->metaObject()->className());
            return 1;
        }
    }
    // The loop above has shown that this interface exists. The same counter is still connected, so
    // it goes from 1 to 2.
    QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    if (clicks != 2) {
        std::fprintf(stderr, "the press action reported %d clicks in all, not 2\n", clicks);
        return 1;
    }

    // The IID is read from the metadata first, so load() is not attempted on a plugin of another
    // kind.
    QPluginLoader plugin(QString::fromLocal8Bit(argv[1]));
    const QString iid = plugin.metaData().value(QStringLiteral("IID")).toString();
    if (iid != QStringLiteral("org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface") ||
        !plugin.load()) {
        std::fprintf(stderr, "the Designer plugin did not load: %s (IID \"%s\")\n",
                     qPrintable(plugin.errorString()), qPrintable(iid));
        return 1;
    }
    std::printf("controls ok\n");
    return 0;
}

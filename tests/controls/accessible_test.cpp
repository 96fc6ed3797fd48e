// What a screen reader finds in the custom controls, through the interfaces
// Qt hands to AT-SPI and UI Automation: role, name, description, state, and a
// "Press" action that does what a click does.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QApplication>
#include <QtTest>

#include "controls/ExeButtn.h"
#include "controls/picbutton.h"
#include "platform/shell.h"

using brennick::platform::ShellRequest;

namespace {

// Lets one test body serve both control classes: a data row carries the kind as a column, and Make
// turns it into an object.
enum class Kind { Picture, File };

// Makes a control of the kind asked for, with a few settings written as its
// form would: "Latch", "Down", "RockerLR", "AutoRun", "Disabled".
TCustomControl* Make(Kind kind, const QStringList& settings, QWidget* parent) {
    TCustomControl* control = nullptr;
    if (kind == Kind::Picture) {
        control = new TPicButton(parent);
    } else {
        // The file control needs a target for the rows that set AutoRun; init swaps the shell
        // opener for one that just notes the request, so the path need not exist.
        auto* file = new TExeButton(parent);
        file->setFileName(QStringLiteral("/games/Readme.txt"));
        control = file;
    }
    // Settings are applied in list order, so {"Latch", "Down"} sets Latch before Down. "Disabled"
    // is a word of this helper and goes to setEnabled. The rest must spell a declared property
    // exactly, because setProperty with an unknown name makes a dynamic property instead of
    // failing here.
    for (const QString& setting : settings) {
        if (setting == QLatin1String("Disabled")) {
            control->setEnabled(false);
        } else {
            control->setProperty(qPrintable(setting), true);
        }
    }
    // From (10,10) the control reaches x 58 and y 50, inside the 100 by 80 and 120 by 100 hosts
    // used below, so points aimed at it land in the window.
    control->setGeometry(10, 10, 49, 41);
    return control;
}

// Reads Down by name through the meta-object, so the base pointer is enough for either class.
QString DownOf(const TCustomControl* control) {
    return control->property("Down").toBool() ? QStringLiteral("down") : QStringLiteral("up");
}

// Writes down what a control reports, in order, with Down at each step.
void Record(TCustomControl* control, QStringList* log) {
    // Builds a handler tagged with the signal's name. Both lambdas capture by value because the
    // connections outlive Record. What they copy of the log is its pointer, so the list must live
    // as long as the control can still emit.
    const auto hook = [=](const char* what) {
        return [=](TCustomControl::TMouseButton b, TCustomControl::TShiftState s, int x, int y) {
            *log << QStringLiteral("%1 %2 %3 %4,%5 %6")
                        .arg(QLatin1String(what))
                        .arg(int(b))
                        .arg(int(s))
                        .arg(x)
                        .arg(y)
                        .arg(DownOf(control));
        };
    };
    // Control and handler share a thread, so the handler runs during the emission and DownOf gives
    // the state at that instant, not the one after the whole click.
    QObject::connect(control, &TCustomControl::OnMouseDown, control, hook("press"));
    // The click entry holds no button or position, just "click down" or "click up".
    QObject::connect(control, &TCustomControl::OnClick, control,
                     [=] { *log << QStringLiteral("click %1").arg(DownOf(control)); });
    QObject::connect(control, &TCustomControl::OnMouseUp, control, hook("release"));
}

}  // namespace

// Qt Test runs init and cleanup around every data row, so a row starts with an empty request list
// and a fresh opener.
class AccessibleTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        requests_.clear();
        brennick::platform::SetShellOpener([this](const ShellRequest& request) {
            requests_.append(request.target);
            return true;
        });
    }
    void cleanup() { brennick::platform::SetShellOpener({}); }

    // Name: an accessible name set on the control, else the caption, else the
    // hint. Description: the hint.
    void nameAndDescription_data() {
        // Caption, hint and accessibleName are what the test sets; name and description are what
        // it expects back. Values in a row must follow the order of these columns.
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("accessibleName");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::newRow("picture, hint") << Kind::Picture << ""
                                       << "Contact"
                                       << ""
                                       << "Contact"
                                       << "Contact";
        QTest::newRow("picture, nothing") << Kind::Picture << ""
                                          << ""
                                          << ""
                                          << ""
                                          << "";
        // The control's own name wins over the hint as the name, but the hint still serves as the
        // description.
        QTest::newRow("picture, own name") << Kind::Picture << ""
                                           << "Contact"
                                           << "Mail us"
                                           << "Mail us"
                                           << "Contact";
        QTest::newRow("file, caption") << Kind::File << "Brennick"
                                       << ""
                                       << ""
                                       << "Brennick"
                                       << "";
        // With both set, the caption gives the name and the hint moves to the description alone.
        QTest::newRow("file, caption and hint") << Kind::File << "Notes"
                                                << "Opens the notes"
                                                << ""
                                                << "Notes"
                                                << "Opens the notes";
        QTest::newRow("file, hint only") << Kind::File << ""
                                         << "Opens the notes"
                                         << ""
                                         << "Opens the notes"
                                         << "Opens the notes";
        QTest::newRow("file, own name") << Kind::File << "Notes"
                                        << ""
                                        << "Release notes"
                                        << "Release notes"
                                        << "";
    }
    void nameAndDescription() {
        QFETCH(Kind, kind);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QFETCH(QString, accessibleName);
        QFETCH(QString, name);
        QFETCH(QString, description);
        QWidget host;
        TCustomControl* control = Make(kind, {}, &host);
        // Picture rows leave the caption empty and the cast yields null for them, so the caption
        // is set on file controls alone.
        if (auto* file = qobject_cast<TExeButton*>(control)) file->setCaption(caption);
        control->setHint(hint);
        control->setAccessibleName(accessibleName);
        // Qt keeps the interface in its own cache, so the test must not delete it.
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
        QVERIFY(iface != nullptr);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QCOMPARE(iface->text(QAccessible::Description), description);
    }

    // Pressed while drawn down, whether held by the mouse or set; unavailable,
    // and without its action, while disabled.
    void state_data() {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("picture") << Kind::Picture;
        QTest::newRow("file") << Kind::File;
    }
    void state() {
        QFETCH(Kind, kind);
        QWidget host;
        host.resize(100, 80);
        TCustomControl* control = Make(kind, {}, &host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
        QVERIFY(iface != nullptr);
        // Checked while up first, so that the pressed state below is shown to come from the mouse
        // press.
        QVERIFY(!iface->state().pressed);
        QTest::mousePress(control, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(iface->state().pressed);
        // Latch is not set here, so letting go brings the control up again.
        QTest::mouseRelease(control, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!iface->state().pressed);
        // No mouse is involved this time: setting Down from code has to show as pressed as well.
        control->setProperty("Down", true);
        QVERIFY(iface->state().pressed);

        QVERIFY(!iface->state().disabled);
        QVERIFY(iface->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
        // The action names are asked for again after this, since the list has to follow the
        // enabled state on the same interface object.
        control->setEnabled(false);
        QVERIFY(iface->state().disabled);
        QVERIFY(!iface->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
    }

    // The press action against a real click at the control's centre, on two
    // controls set up alike: the same signals in the same order, with the same
    // arguments, the same files opened and the same state afterwards.
    void pressActionIsAClick_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QStringList>("settings");
        // How many files the press should open: 1 where AutoRun is set on an enabled file control,
        // otherwise 0.
        QTest::addColumn<int>("opens");
        QTest::newRow("picture") << Kind::Picture << QStringList() << 0;
        QTest::newRow("picture, latched") << Kind::Picture << QStringList({"Latch"}) << 0;
        QTest::newRow("picture, latched and down")
            << Kind::Picture << QStringList({"Latch", "Down"}) << 0;
        QTest::newRow("picture, rocker") << Kind::Picture << QStringList({"RockerLR"}) << 0;
        QTest::newRow("file") << Kind::File << QStringList() << 0;
        QTest::newRow("file, opened on release") << Kind::File << QStringList({"AutoRun"}) << 1;
        QTest::newRow("file, latched and down")
            << Kind::File << QStringList({"Latch", "Down", "AutoRun"}) << 1;
        QTest::newRow("disabled") << Kind::File << QStringList({"AutoRun", "Disabled"}) << 0;
    }
    void pressActionIsAClick() {
        QFETCH(Kind, kind);
        QFETCH(QStringList, settings);
        QFETCH(int, opens);
        struct Outcome {
            QStringList log;
            QStringList opened;
            QString down;
            bool clickLeft = false;
        };
        // Builds a new host and control for each call, so a latch flipped by the click cannot
        // carry over into the action's run.
        const auto run = [&](bool byAction) {
            Outcome outcome;
            QWidget host;
            host.setGeometry(100, 100, 120, 100);
            TCustomControl* control = Make(kind, settings, &host);
            host.show();
            if (!QTest::qWaitForWindowExposed(&host)) return outcome;
            // For the 49 by 41 control this is (24,20), which mapTo turns into (34,30) in the
            // host.
            const QPoint centre(control->width() / 2, control->height() / 2);
            // The pointer comes to the control first, as it would for a click.
            QTest::mouseMove(host.windowHandle(), control->mapTo(&host, centre));
            // Cleared here because init runs once per row while this lambda runs twice. Recording
            // also starts after the pointer has arrived, so the log holds just the press itself.
            requests_.clear();
            Record(control, &outcome.log);
            if (byAction) {
                // The outcome is read as soon as doAction returns, so the action has to finish its
                // signals and file opening before then.
                QAccessible::queryAccessibleInterface(control)->actionInterface()->doAction(
                    QAccessibleActionInterface::pressAction());
            } else {
                // The click goes to the window rather than straight to the control, so Qt finds
                // the receiver by position, as with a user's click.
                QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {},
                                  control->mapTo(&host, centre));
            }
            outcome.opened = requests_;
            outcome.down = DownOf(control);
            outcome.clickLeft = control->property("ClickLeft").toBool();
            return outcome;
        };
        // The real click is the reference that the action's outcome is compared with, field by
        // field.
        const Outcome clicked = run(false);
        const Outcome pressed = run(true);
        QCOMPARE(pressed.log, clicked.log);
        QCOMPARE(pressed.opened, clicked.opened);
        QCOMPARE(pressed.down, clicked.down);
        QCOMPARE(pressed.clickLeft, clicked.clickLeft);
        // Equal outcomes alone would also hold if neither run opened anything, so the number is
        // checked against the row too.
        QCOMPARE(pressed.opened.size(), opens);
        // An enabled control reports the press, the click and the release.
        QCOMPARE(pressed.log.size(), settings.contains("Disabled") ? 0 : 3);
    }

  private:
    QStringList requests_;
};

QTEST_MAIN(AccessibleTest)
#include "accessible_test.moc"

// What a screen reader finds in the main window: the "?" button by what it
// does, each count labelled by its caption, the progress bar named and
// following Convert, Undo Convert as a menu item with its shortcut, and the
// window's messages as alerts.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "app/mainform.h"
#include "model/references.h"
#include "platform/beep.h"
#include "support/qt_support.h"
#include "support/state_folder.h"

using brennick::test::IsolatedSettings;
using brennick::test::TestStateFolder;

class MainFormAccessibleTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        settings_ = std::make_unique<IsolatedSettings>();
        state_ = std::make_unique<TestStateFolder>();
        brennick::platform::SetBeepHandler([] {});
    }
    void cleanup() {
        brennick::platform::SetBeepHandler({});
        state_.reset();
        settings_.reset();
    }

    void fileButtonIsNamedAfterItsMenuItem() {
        TForm1 form;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(form.Button1);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Select MDL File"));
        QCOMPARE(iface->text(QAccessible::Name), form.Load1->text());
        QCOMPARE(form.Button1->text(), QStringLiteral("?"));  // the caption stays
    }

    void countsAreLabelledByTheirCaptions_data() {
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("caption");
        QTest::newRow("rockets") << "Label3"
                                 << "Rocket References";
        QTest::newRow("bombs") << "Label5"
                               << "Bomb References";
        QTest::newRow("drop tanks") << "Label7"
                                    << "Droptank References";
    }
    void countsAreLabelledByTheirCaptions() {
        QFETCH(QString, count);
        QFETCH(QString, caption);
        TForm1 form;
        form.ShowReferenceCounts(12, 12, 12);
        auto* label = form.findChild<QLabel*>(count);
        QVERIFY(label);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(label);
        QVERIFY(iface);
        // The count reads as what it shows, labelled by the caption beside it.
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("12   "));
        const auto labels = iface->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first->text(QAccessible::Name), caption);
    }

    // The bar's name, and the position a screen reader reads at each step of
    // Convert, while the window is kept from its event loop.
    void progressBarIsNamedAndFollowsConvert() {
        QTemporaryDir models;
        const QString path = models.filePath(QStringLiteral("three.mdl"));
        brennick::test::WriteFile(
            path, brennick::test::ModelWith(
                      {brennick::kRocketCode, brennick::kBombCode, brennick::kDropTankCode}));
        TForm1 form;
        form.ChooseModel(path);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(form.ProgressBar1);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::ProgressBar);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Convert Progress"));
        QAccessibleValueInterface* value = iface->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->minimumValue().toInt(), 0);
        QCOMPARE(value->maximumValue().toInt(), 100);
        QList<int> read;
        connect(form.ProgressBar1, &QProgressBar::valueChanged, this,
                [&] { read.append(value->currentValue().toInt()); });
        form.Button2->click();
        QCOMPARE(read, QList<int>({100, 66, 33, 0}));
    }

    // Undo Convert among the File menu's items, with its shortcut, dimmed
    // until the chosen model has a Convert to undo, and pressed as a click.
    void undoConvertIsAMenuItemWithItsShortcut() {
        QTemporaryDir models;
        const QString path = models.filePath(QStringLiteral("two.mdl"));
        const QByteArray before =
            brennick::test::ModelWith({brennick::kRocketCode, brennick::kBombCode});
        brennick::test::WriteFile(path, before);
        TForm1 form;
        QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(form.File1);
        QVERIFY(menu);
        QAccessibleInterface* item = nullptr;
        QStringList items;
        for (int i = 0; i < menu->childCount(); ++i) {
            items << menu->child(i)->text(QAccessible::Name);
            if (items.back() == QStringLiteral("Undo Convert")) item = menu->child(i);
        }
        QCOMPARE(items, QStringList({"Select MDL File", "Check Current MDL", "Convert MDL",
                                     "Undo Convert", "", "Exit"}));
        QVERIFY(item);
        QCOMPARE(item->role(), QAccessible::MenuItem);
        QCOMPARE(item->text(QAccessible::Accelerator),
                 QKeySequence(Qt::CTRL | Qt::Key_Z).toString(QKeySequence::NativeText));
        QVERIFY(item->state().disabled);

        form.ChooseModel(path);
        QVERIFY(item->state().disabled);  // never converted
        form.Button2->click();
        QVERIFY(!item->state().disabled);
        QAccessibleActionInterface* actions = item->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(brennick::test::ReadFile(path), before);
        QVERIFY(item->state().disabled);
    }

    // The window's own message box, as shipped: an alert named by the
    // program, whose value and text are the message.
    void messagesAreReadAsAlerts_data() {
        QTest::addColumn<int>("icon");
        QTest::newRow("why a run changed nothing") << int(QMessageBox::Warning);
        QTest::newRow("an interrupted Convert") << int(QMessageBox::Information);
    }
    void messagesAreReadAsAlerts() {
        QFETCH(int, icon);
        const QString text = QStringLiteral(
            "Brennick could not convert <b>a.mdl: it is read-only. Nothing was changed.");
        TForm1 form;
        QStringList read;
        QTimer look;  // until the box shows: a box left open would block the test
        connect(&look, &QTimer::timeout, &form, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            look.stop();
            QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(box);
            read << QString::number(alert->role()) << alert->text(QAccessible::Name)
                 << alert->text(QAccessible::Value);
            for (int i = 0; i < alert->childCount(); ++i)
                if (alert->child(i)->role() == QAccessible::StaticText)
                    read << alert->child(i)->text(QAccessible::Name);
            box->accept();
        });
        look.start(0);
        form.ShowMessage(static_cast<QMessageBox::Icon>(icon), text);  // returns once closed
        QCOMPARE(read,
                 QStringList({QString::number(QAccessible::AlertMessage), "Brennick", text, text}));
    }

  private:
    std::unique_ptr<IsolatedSettings> settings_;
    std::unique_ptr<TestStateFolder> state_;
};

QTEST_MAIN(MainFormAccessibleTest)
#include "accessible_test.moc"

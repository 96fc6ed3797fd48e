// What a screen reader finds in the main window: the "?" button by what it
// does, each count labelled by its caption, the progress bar named and
// following Convert.
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/mainform.h"
#include "model/references.h"
#include "platform/beep.h"
#include "support/qt_support.h"

using brennick::test::IsolatedSettings;

class MainFormAccessibleTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        settings_ = std::make_unique<IsolatedSettings>();
        brennick::platform::SetBeepHandler([] {});
    }
    void cleanup() {
        brennick::platform::SetBeepHandler({});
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

  private:
    std::unique_ptr<IsolatedSettings> settings_;
};

QTEST_MAIN(MainFormAccessibleTest)
#include "accessible_test.moc"

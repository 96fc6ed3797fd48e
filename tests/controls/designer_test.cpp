// The Designer plugin loads and offers both controls in the group "Halvane";
// a form that places them compiles through uic and sets their properties.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QPluginLoader>
#include <QtTest>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <algorithm>
#include <memory>

#include "controls/picbutton.h"
#include "support/control_defaults.h"
#include "ui_picform.h"

// One test loads the built plugin as Designer would and checks each entry it offers; the other
// builds a form from the uic-generated header and compares its button with the stored values and
// the defaults.
class DesignerTest : public QObject {
    Q_OBJECT

  private slots:
    void pluginOffersTheControl_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("includeFile");
        QTest::newRow("TPicButton")
            << QStringLiteral("TPicButton") << QStringLiteral("controls/picbutton.h");
        QTest::newRow("TExeButton")
            << QStringLiteral("TExeButton") << QStringLiteral("controls/ExeButtn.h");
    }

    void pluginOffersTheControl() {
        QFETCH(QString, name);
        QFETCH(QString, includeFile);
        // What Designer compares a form against.
        const auto defaults = name == QLatin1String("TPicButton")
                                  ? brennick::test::PicButtonDefaults()
                                  : brennick::test::ExeButtonDefaults();
        QPluginLoader loader(QStringLiteral(BRENNICK_DESIGNER_PLUGIN));
        QVERIFY2(loader.load(), qPrintable(loader.errorString()));
        // The cast succeeds only if the plugin's root object declares the collection interface.
        auto* collection =
            qobject_cast<QDesignerCustomWidgetCollectionInterface*>(loader.instance());
        QVERIFY(collection != nullptr);
        QDesignerCustomWidgetInterface* entry = nullptr;
        QSet<QByteArray> icons;
        // The loop does not stop at the wanted entry, so the group and icon checks cover the whole
        // collection on each data row.
        for (QDesignerCustomWidgetInterface* candidate : collection->customWidgets()) {
            QCOMPARE(candidate->group(), QStringLiteral("Halvane"));
            if (candidate->name() == name) entry = candidate;
            // Each control has an icon of its own in the widget box.
            const QIcon icon = candidate->icon();
            QVERIFY(!icon.isNull());
            // A fixed size and pixel format make the raw bytes of two icons comparable.
            const QImage image =
                icon.pixmap(22, 22).toImage().convertToFormat(QImage::Format_ARGB32);
            // QByteArray copies the pixels here, which it must, as the image dies at the end of
            // this pass.
            icons.insert(
                QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
        }
        // Identical icons collapse into one set element: two controls sharing a picture would give
        // 1 against 2.
        QCOMPARE(icons.size(), collection->customWidgets().size());
        QVERIFY(entry != nullptr);
        QCOMPARE(entry->includeFile(), includeFile);
        QVERIFY(!entry->isContainer());
        QVERIFY(entry->domXml().contains(QStringLiteral("class=\"%1\"").arg(name)));
        // Created without a parent, so the unique_ptr is the sole owner.
        std::unique_ptr<QWidget> widget(entry->createWidget(nullptr));
        QVERIFY(widget != nullptr);
        // Compares class names up the inheritance chain. The plugin carries its own copy of the
        // class, so a cast to this program's type is not something to rely on.
        QVERIFY(widget->inherits(qPrintable(name)));
        // Has to come before Hint is set below, as that changes a property from its default.
        const QString mismatch = brennick::test::DefaultsMismatch(*widget, defaults);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

        // The plugin's own copy of the control is a push button to a screen
        // reader too, named by its hint.
        widget->setProperty("Hint", QStringLiteral("Open"));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget.get());
        QVERIFY(iface != nullptr);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Open"));
        QVERIFY(iface->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
    }

    void formSetsTheStoredProperties() {
        QWidget form;
        Ui::PicForm ui;
        // Creates the button as a child of the form, which then owns it; ui merely holds pointers.
        ui.setupUi(&form);
        TPicButton* button = ui.LinkButton;
        // What the form stores (writing ShowHint turns ParentShowHint off);
        // everything else keeps its default.
        const std::vector<brennick::test::PropertyValue> stored = {
            {"Latch", true},
            {"Border", false},
            {"Stretch", false},
            {"RockerUD", true},
            {"ColorLight", QVariant::fromValue(brennick::platform::TColor{0x00FF8000})},
            {"Hint", QStringLiteral("Visit the web site")},
            {"ShowHint", true},
            {"ParentShowHint", false},
        };
        for (const auto& expected : stored)
            QVERIFY2(brennick::test::Holds(*button, expected), expected.name);
        // Goes through the full table of defaults and skips the names listed in stored. Latch, for
        // example, is skipped here because it was already checked as true above. qstrcmp compares
        // the text of the names, where == would compare pointers.
        for (const auto& row : brennick::test::PicButtonDefaults()) {
            const bool isStored = std::any_of(stored.begin(), stored.end(), [&](const auto& s) {
                return qstrcmp(s.name, row.name) == 0;
            });
            if (!isStored) QVERIFY2(brennick::test::Holds(*button, row), row.name);
        }
        // The size is not in the stored list, so it gets a check of its own.
        QCOMPARE(button->size(), QSize(49, 41));
    }
};

QTEST_MAIN(DesignerTest)
#include "designer_test.moc"

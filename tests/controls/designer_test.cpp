// The Designer plugin loads and offers the controls in the group "Halvane";
// a form that places them compiles through uic and sets their properties.
#include <QPluginLoader>
#include <QtTest>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <memory>

#include "controls/picbutton.h"
#include "ui_picform.h"

class DesignerTest : public QObject {
    Q_OBJECT

  private slots:
    void pluginOffersThePicButton() {
        QPluginLoader loader(QStringLiteral(BRENNICK_DESIGNER_PLUGIN));
        QVERIFY2(loader.load(), qPrintable(loader.errorString()));
        auto* collection =
            qobject_cast<QDesignerCustomWidgetCollectionInterface*>(loader.instance());
        QVERIFY(collection != nullptr);
        QDesignerCustomWidgetInterface* entry = nullptr;
        for (QDesignerCustomWidgetInterface* candidate : collection->customWidgets()) {
            QCOMPARE(candidate->group(), QStringLiteral("Halvane"));
            if (candidate->name() == QStringLiteral("TPicButton")) {
                entry = candidate;
            }
        }
        QVERIFY(entry != nullptr);
        QCOMPARE(entry->includeFile(), QStringLiteral("controls/picbutton.h"));
        QVERIFY(!entry->isContainer());
        QVERIFY(entry->domXml().contains(QStringLiteral("class=\"TPicButton\"")));
        std::unique_ptr<QWidget> widget(entry->createWidget(nullptr));
        QVERIFY(widget != nullptr);
        QVERIFY(widget->inherits("TPicButton"));
        // Designer stores what differs from a fresh instance: the defaults.
        QCOMPARE(widget->property("Border"), QVariant(true));
        QCOMPARE(widget->property("Latch"), QVariant(false));
    }

    void formSetsTheStoredProperties() {
        QWidget form;
        Ui::PicForm ui;
        ui.setupUi(&form);
        TPicButton* button = ui.LinkButton;
        QVERIFY(button->Latch());
        QVERIFY(!button->Border());
        QVERIFY(!button->Stretch());
        QVERIFY(button->RockerUD());
        QCOMPARE(button->ColorLight(), brennick::platform::TColor{0x00FF8000});
        QCOMPARE(button->Hint(), QStringLiteral("Visit the web site"));
        QVERIFY(button->ShowHint());
        QCOMPARE(button->size(), QSize(49, 41));
        // Properties the form does not store keep their defaults.
        QVERIFY(button->Highlight());
        QCOMPARE(button->ColorDark(), brennick::platform::cl3DDkShadow);
    }
};

QTEST_MAIN(DesignerTest)
#include "designer_test.moc"

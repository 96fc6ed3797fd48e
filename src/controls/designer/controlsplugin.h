// Qt Designer plugin for the custom controls: one collection, one entry per
// control, all in the widget box group "Halvane".
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <functional>

// One control as Designer sees it.
class ControlPlugin : public QObject, public QDesignerCustomWidgetInterface {
    Q_OBJECT
    Q_INTERFACES(QDesignerCustomWidgetInterface)

  public:
    using Factory = std::function<QWidget*(QWidget* parent)>;

    // className must be the exact C++ class name, since domXml() writes it as the widget's class.
    // It also supplies the instance name with its first letter dropped: "TPicButton" gives
    // "PicButton".
    ControlPlugin(QString className, QString includeFile, QString toolTip, QSize size, QIcon icon,
                  Factory factory, QObject* parent);

    QString name() const override { return m_className; }
    QString group() const override;
    QString toolTip() const override { return m_toolTip; }
    QString whatsThis() const override { return m_toolTip; }
    // The path uic writes into the #include of generated form code, so it must resolve from the
    // include directories of programs using the control.
    QString includeFile() const override { return m_includeFile; }
    QIcon icon() const override { return m_icon; }
    // False keeps Designer from letting other widgets be dropped inside the control.
    bool isContainer() const override { return false; }
    QWidget* createWidget(QWidget* parent) override { return m_factory(parent); }
    bool isInitialized() const override { return m_initialized; }
    // The controls need nothing from the form editor, so only the flag changes.
    void initialize(QDesignerFormEditorInterface* /*core*/) override { m_initialized = true; }
    QString domXml() const override;

  private:
    QString m_className;
    QString m_includeFile;
    QString m_toolTip;
    // Used only for the geometry in domXml().
    QSize m_size;
    QIcon m_icon;
    Factory m_factory;
    bool m_initialized = false;
};

// The plugin's entry point: the list of controls.
class ControlsCollection : public QObject, public QDesignerCustomWidgetCollectionInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface")
    Q_INTERFACES(QDesignerCustomWidgetCollectionInterface)

  public:
    explicit ControlsCollection(QObject* parent = nullptr);

    // The list is copied but the entries are not; they still belong to this collection.
    QList<QDesignerCustomWidgetInterface*> customWidgets() const override { return m_widgets; }

  private:
    // Control is fixed at compile time inside the lambda, which lets one ControlPlugin class
    // create either control. It needs a constructor taking a QWidget* parent. Nothing checks that
    // className matches Control, so the two must be kept in step by hand.
    template <typename Control>
    void Add(const char* className, const char* includeFile, const char* toolTip, QSize size,
             const QIcon& icon) {
        m_widgets.append(new ControlPlugin(
            QString::fromLatin1(className), QString::fromLatin1(includeFile),
            QString::fromLatin1(toolTip), size, icon,
            [](QWidget* parent) -> QWidget* { return new Control(parent); }, this));
    }

    // Filled in the constructor. The pointers do not own; each entry is a QObject child of the
    // collection and is deleted with it.
    QList<QDesignerCustomWidgetInterface*> m_widgets;
};

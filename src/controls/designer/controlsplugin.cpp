#include "controls/designer/controlsplugin.h"

#include <utility>

#include "controls/ExeButtn.h"
#include "controls/picbutton.h"

namespace {
const char* const kGroup = "Halvane";
}

ControlPlugin::ControlPlugin(QString className, QString includeFile, QString toolTip, QSize size,
                             Factory factory, QObject* parent)
    : QObject(parent),
      m_className(std::move(className)),
      m_includeFile(std::move(includeFile)),
      m_toolTip(std::move(toolTip)),
      m_size(size),
      m_factory(std::move(factory)) {}

QString ControlPlugin::group() const { return QString::fromLatin1(kGroup); }

QString ControlPlugin::domXml() const {
    // The name Designer gives a new instance, and its size when dropped on a form.
    QString objectName = m_className.mid(1);
    return QStringLiteral(
               "<ui language=\"c++\">\n"
               " <widget class=\"%1\" name=\"%2\">\n"
               "  <property name=\"geometry\">\n"
               "   <rect><x>0</x><y>0</y><width>%3</width><height>%4</height></rect>\n"
               "  </property>\n"
               " </widget>\n"
               "</ui>\n")
        .arg(m_className, objectName)
        .arg(m_size.width())
        .arg(m_size.height());
}

ControlsCollection::ControlsCollection(QObject* parent) : QObject(parent) {
    // One line per control, with its header included above.
    Add<TPicButton>("TPicButton", "controls/picbutton.h", "Push-button showing a picture",
                    QSize(40, 40));
    Add<TExeButton>("TExeButton", "controls/ExeButtn.h",
                    "Icon button that opens a file or shortcut", QSize(104, 40));
}

#include "controls/designer/controlsplugin.h"

#include <QPainter>
#include <QPixmap>
#include <utility>

#include "controls/ExeButtn.h"
#include "controls/picbutton.h"

namespace {

const char* const kGroup = "Halvane";

// The widget box draws its icons 22 pixels square.
constexpr int kIconSize = 22;

// A one-pixel raised frame on the edge of the square.
void RaisedFrame(QPainter& painter, const QRect& r) {
    painter.fillRect(r.left(), r.top(), r.width() - 1, 1, Qt::white);
    painter.fillRect(r.left(), r.top(), 1, r.height() - 1, Qt::white);
    painter.fillRect(r.left() + 1, r.bottom(), r.width() - 1, 1, QColor(64, 64, 64));
    painter.fillRect(r.right(), r.top() + 1, 1, r.height() - 1, QColor(64, 64, 64));
}

// The picture button: a small landscape inside a raised frame.
QIcon PicButtonIcon() {
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(QColor(212, 208, 200));
    QPainter painter(&pixmap);
    const QRect picture(4, 4, 14, 14);
    painter.fillRect(picture, QColor(120, 180, 235));                               // sky
    painter.fillRect(picture.left(), 12, picture.width(), 6, QColor(60, 150, 60));  // field
    painter.fillRect(13, 6, 3, 3, QColor(250, 210, 40));                            // sun
    RaisedFrame(painter, pixmap.rect());
    return QIcon(pixmap);
}

// The file-launch button: a program icon beside two lines of caption, inside
// a raised frame.
QIcon ExeButtonIcon() {
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(QColor(212, 208, 200));
    QPainter painter(&pixmap);
    painter.fillRect(3, 6, 9, 10, Qt::white);           // a window...
    painter.fillRect(3, 6, 9, 3, QColor(20, 60, 160));  // ...with its title bar
    painter.setPen(QColor(20, 20, 20));
    painter.drawRect(3, 6, 8, 9);
    painter.fillRect(14, 9, 5, 1, QColor(20, 20, 20));  // the caption
    painter.fillRect(14, 12, 4, 1, QColor(20, 20, 20));
    RaisedFrame(painter, pixmap.rect());
    return QIcon(pixmap);
}

}  // namespace

ControlPlugin::ControlPlugin(QString className, QString includeFile, QString toolTip, QSize size,
                             QIcon icon, Factory factory, QObject* parent)
    : QObject(parent),
      m_className(std::move(className)),
      m_includeFile(std::move(includeFile)),
      m_toolTip(std::move(toolTip)),
      m_size(size),
      m_icon(std::move(icon)),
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
                    QSize(40, 40), PicButtonIcon());
    Add<TExeButton>("TExeButton", "controls/ExeButtn.h",
                    "Icon button that opens a file or shortcut", QSize(104, 40), ExeButtonIcon());
}

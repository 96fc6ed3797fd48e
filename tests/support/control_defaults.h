// What a new control holds in each property Designer shows. These are also
// the defaults a form is compared against: a form stores only the properties
// that differ from them. One table per control, shared by the controls' own
// tests and the Designer tests.
#pragma once

#include <QIcon>
#include <QMenu>
#include <QMetaObject>
#include <QMetaProperty>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

#include "platform/colors.h"

namespace brennick::test {

struct PropertyValue {
    const char* name;
    QVariant value;
};

// A control's own properties, in their order, then those of the common base.
inline std::vector<PropertyValue> WithBaseDefaults(std::vector<PropertyValue> own) {
    using namespace brennick::platform;
    own.insert(own.end(), {
                              {"Color", QVariant::fromValue(clWindow)},
                              {"ParentColor", true},
                              {"Hint", QString()},
                              {"ShowHint", false},
                              {"ParentShowHint", true},
                              {"PopupMenu", QVariant::fromValue<QMenu*>(nullptr)},
                          });
    return own;
}

// The Qt properties TPicButton shows, with the values of a new one.
inline std::vector<PropertyValue> PicButtonDefaults() {
    using namespace brennick::platform;
    return WithBaseDefaults({
        {"DropDownMenu", QVariant::fromValue<QMenu*>(nullptr)},
        {"Bitmap", QPixmap()},
        {"Latch", false},
        {"Highlight", true},
        {"Down", false},
        {"Border", true},
        {"Stretch", true},
        {"RockerLR", false},
        {"RockerUD", false},
        {"ClickLeft", false},
        {"ColorDark", QVariant::fromValue(cl3DDkShadow)},
        {"ColorLight", QVariant::fromValue(cl3DLight)},
    });
}

// The Qt properties TExeButton shows, with the values of a new one.
inline std::vector<PropertyValue> ExeButtonDefaults() {
    return WithBaseDefaults({
        {"Icon", QIcon()},
        {"FileName", QString()},
        {"FilePath", QString()},
        {"FileExt", QString()},
        {"Caption", QString()},
        {"Latch", false},
        {"Down", false},
        {"Auto", false},
        {"AutoRun", false},
        {"ShowIcon", true},
        {"ShowLabel", true},
        {"LargeIcon", true},
    });
}

// Whether a property holds the value: pictures and icons compare by being
// empty, as neither type compares its pixels.
inline bool Holds(const QObject& control, const PropertyValue& expected) {
    const QVariant actual = control.property(expected.name);
    if (!actual.isValid()) return false;
    if (expected.value.typeId() == QMetaType::QPixmap)
        return actual.value<QPixmap>().isNull() == expected.value.value<QPixmap>().isNull();
    if (expected.value.typeId() == QMetaType::QIcon)
        return actual.value<QIcon>().isNull() == expected.value.value<QIcon>().isNull();
    return actual == expected.value;
}

// What differs between a control and its table: a property that does not
// hold its value, or the control's own properties (those its class adds to
// the common base) not named first in the table in their order, as a form
// stores them. Empty when nothing differs.
inline QString DefaultsMismatch(const QObject& control, const std::vector<PropertyValue>& table) {
    for (const PropertyValue& expected : table)
        if (!Holds(control, expected))
            return QStringLiteral("%1 is %2")
                .arg(QLatin1String(expected.name), control.property(expected.name).toString());
    const QMetaObject& meta = *control.metaObject();
    QStringList own, listed;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        own << QString::fromLatin1(meta.property(i).name());
    for (std::size_t i = 0; i < table.size() && listed.size() < own.size(); ++i)
        listed << QString::fromLatin1(table[i].name);
    if (own != listed)
        return QStringLiteral("own properties %1, table %2").arg(own.join(u','), listed.join(u','));
    return {};
}

}  // namespace brennick::test

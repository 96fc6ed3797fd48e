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
#include <QVariant>
#include <vector>

#include "platform/colors.h"

namespace brennick::test {

struct PropertyValue {
    const char* name;
    QVariant value;
};

// The Qt properties TPicButton shows, with the values of a new one.
inline std::vector<PropertyValue> PicButtonDefaults() {
    using namespace brennick::platform;
    return {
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
        {"Color", QVariant::fromValue(clWindow)},
        {"ParentColor", true},
        {"Hint", QString()},
        {"ShowHint", false},
        {"ParentShowHint", true},
        {"PopupMenu", QVariant::fromValue<QMenu*>(nullptr)},
    };
}

// The Qt properties TExeButton shows, in the order a form stores its own
// ones, then those of the common base, with the values of a new one.
inline std::vector<PropertyValue> ExeButtonDefaults() {
    using namespace brennick::platform;
    return {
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
        {"Color", QVariant::fromValue(clWindow)},
        {"ParentColor", true},
        {"Hint", QString()},
        {"ShowHint", false},
        {"ParentShowHint", true},
        {"PopupMenu", QVariant::fromValue<QMenu*>(nullptr)},
    };
}

// The names of the properties a class adds to its base, in their order.
inline std::vector<QString> OwnProperties(const QMetaObject& meta) {
    std::vector<QString> names;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        names.push_back(QString::fromLatin1(meta.property(i).name()));
    return names;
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

}  // namespace brennick::test

#include "platform/settings.h"

#include <QSettings>
#include <QVariant>
#include <memory>

namespace brennick::platform {

ERegistryException::ERegistryException(const QString& message)
    : std::runtime_error(message.toStdString()) {}

QString ERegistryException::Message() const { return QString::fromUtf8(what()); }

namespace {

QString Key(const QString& section, const QString& name) { return section + u'/' + name; }

std::optional<SettingsPlace>& PlaceForTesting() {
    static std::optional<SettingsPlace> place;
    return place;
}

std::unique_ptr<QSettings> Open(const QString& organisation) {
    const SettingsPlace place =
        PlaceForTesting().value_or(SettingsPlaceOf(organisation, ThisSystem()));
    if (place.name.isEmpty())
        return std::make_unique<QSettings>(place.format, QSettings::UserScope, organisation);
    return std::make_unique<QSettings>(place.name, place.format);
}

}  // namespace

SettingsPlace SettingsPlaceOf(const QString& organisation, SettingsSystem system) {
    if (system == SettingsSystem::Windows)
        return {QSettings::NativeFormat,
                QStringLiteral("HKEY_CURRENT_USER\\Software\\") + organisation};
    return {QSettings::NativeFormat, {}};
}

SettingsSystem ThisSystem() {
    return BRENNICK_WINDOWS ? SettingsSystem::Windows : SettingsSystem::Other;
}

void SetSettingsPlaceForTesting(std::optional<SettingsPlace> place) {
    PlaceForTesting() = std::move(place);
}

// Each operation works on a fresh QSettings: its status() is sticky, so a
// store that failed once would otherwise keep failing after the cause is gone.
// QSettings shares the parsed file between its objects, so this costs little.

RegIniFile::RegIniFile(QString organisation) : organisation_(std::move(organisation)) {}

QString RegIniFile::ReadString(const QString& section, const QString& name,
                               const QString& defaultValue) const {
    const auto settings = Open(organisation_);
    if (!settings->contains(Key(section, name))) return defaultValue;
    const QVariant value = settings->value(Key(section, name));
    // An INI line "Load=a,b" without quotes parses as a list, "@Invalid()" as
    // no value at all; a registry value may be a number or binary data. Only a
    // plain string is a folder.
    if (value.typeId() != QMetaType::QString)
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
    return value.toString();
}

void RegIniFile::WriteString(const QString& section, const QString& name, const QString& value) {
    const auto store = Open(organisation_);
    QSettings& settings = *store;
    const bool sectionExists = settings.childGroups().contains(section);
    const auto fail = [&] {
        if (!sectionExists)
            throw ERegistryException(QStringLiteral("Failed to create key %1").arg(section));
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(name));
    };
    if (!settings.isWritable()) fail();
    settings.setValue(Key(section, name), value);
    settings.sync();
    // FormatError only says that parts of an existing file could not be read;
    // the write itself went through.
    if (settings.status() == QSettings::AccessError) fail();
}

QString RegIniFile::Location() const { return Open(organisation_)->fileName(); }

}  // namespace brennick::platform

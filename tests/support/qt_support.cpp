#include "support/qt_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "platform/pathrules.h"
#include "platform/settings.h"
#include "support/model_bytes.h"

namespace brennick::test {

QByteArray ModelWith(const std::vector<std::uint16_t>& codes, std::size_t gap) {
    const Bytes bytes = ModelBytes(codes, gap);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::filesystem::path FsPath(const QString& path) { return platform::ToFsPath(path); }

IsolatedSettings::IsolatedSettings() {
    QDir().mkpath(Folder());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Folder());
    // Windows keeps the store in the registry, where no folder can be given:
    // there the tests use an INI file of the same name and layout instead.
    if (platform::ThisSystem() == platform::SettingsSystem::Windows)
        platform::SetSettingsPlaceForTesting(platform::SettingsPlace{QSettings::IniFormat, File()});
}

IsolatedSettings::~IsolatedSettings() {
    // QSettings keeps parsed files around; make sure nothing from this folder
    // is written later by an object of another test.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QDir::tempPath());
    platform::SetSettingsPlaceForTesting(std::nullopt);
}

QString IsolatedSettings::Folder() const {
    return QDir::fromNativeSeparators(platform::FromFsPath(dir_ / "config"));
}

QString IsolatedSettings::File() const { return Folder() + QStringLiteral("/Halvane.conf"); }

void IsolatedSettings::WriteRaw(const QByteArray& text) const { WriteFile(File(), text); }

QByteArray IsolatedSettings::ReadRaw() const { return ReadFile(File()); }

QString IsolatedSettings::Value(const QString& key) const {
    return QSettings(File(), QSettings::IniFormat).value(key).toString();
}

}  // namespace brennick::test

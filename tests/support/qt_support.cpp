#include "support/qt_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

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

std::filesystem::path FsPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

IsolatedSettings::IsolatedSettings() {
    QDir().mkpath(Folder());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Folder());
}

IsolatedSettings::~IsolatedSettings() {
    // QSettings keeps parsed files around; make sure nothing from this folder
    // is written later by an object of another test.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QDir::tempPath());
}

QString IsolatedSettings::Folder() const { return QFile::decodeName((dir_ / "config").c_str()); }

QString IsolatedSettings::File() const { return Folder() + QStringLiteral("/Halvane.conf"); }

void IsolatedSettings::WriteRaw(const QByteArray& text) const { WriteFile(File(), text); }

QByteArray IsolatedSettings::ReadRaw() const { return ReadFile(File()); }

}  // namespace brennick::test

#include "support/qt_support.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <cstdlib>
#include <utility>

namespace brennick::test {

QByteArray ModelWith(const std::vector<std::uint16_t>& codes, int gap) {
    QByteArray bytes;
    for (std::uint16_t code : codes) {
        bytes.append(QByteArray(gap, '\x11'));
        QByteArray record(20, '\0');
        record[0] = '\x63';
        record[16] = static_cast<char>(code & 0xFF);
        record[17] = static_cast<char>(code >> 8);
        bytes.append(record);
    }
    bytes.append(QByteArray(gap, '\x11'));
    return bytes;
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

IsolatedSettings::IsolatedSettings() {
    QDir().mkpath(Folder());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Folder());
}

IsolatedSettings::~IsolatedSettings() {
    // QSettings keeps parsed files around; make sure nothing from this folder
    // is written later by an object of another test.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QDir::tempPath());
}

QString IsolatedSettings::Folder() const { return dir_.filePath(QStringLiteral("config")); }

QString IsolatedSettings::File() const { return Folder() + QStringLiteral("/Halvane.conf"); }

void IsolatedSettings::WriteRaw(const QByteArray& text) const { WriteFile(File(), text); }

QByteArray IsolatedSettings::ReadRaw() const { return ReadFile(File()); }

int Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted() || !process.waitForFinished(30000)) return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

Unwritable::Unwritable(QString path) : path_(std::move(path)) {
    if (geteuid() != 0) {
        // Permission bits are enough for an ordinary user.
        QFile::setPermissions(path_,
                              QFile::permissions(path_) & ~(QFile::WriteOwner | QFile::WriteUser |
                                                            QFile::WriteGroup | QFile::WriteOther));
        ok_ = true;
        how_ = QStringLiteral("permission bits");
        return;
    }
    if (Run(QStringLiteral("chattr"), {QStringLiteral("+i"), path_}) == 0) {
        immutable_ = ok_ = true;
        how_ = QStringLiteral("chattr +i");
        return;
    }
    // The file system has no immutable flag: act as nobody, for whom the
    // place is readable but not writable.
    const QFileInfo info(path_);
    QFile::setPermissions(path_,
                          info.isDir() ? QFile::Permissions(0x7755) : QFile::Permissions(0x6644));
    if (!info.isDir()) QFile::setPermissions(info.absolutePath(), QFile::Permissions(0x7755));
    if (seteuid(65534) == 0) {
        droppedUid_ = ok_ = true;
        how_ = QStringLiteral("seteuid(65534)");
    }
}

Unwritable::~Unwritable() {
    if (droppedUid_) {
        if (seteuid(0) != 0) std::abort();
    }
    if (immutable_) Run(QStringLiteral("chattr"), {QStringLiteral("-i"), path_});
    if (ok_ && !immutable_ && !droppedUid_)
        QFile::setPermissions(path_, QFile::permissions(path_) | QFile::WriteOwner);
}

}  // namespace brennick::test

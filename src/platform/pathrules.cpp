#include "platform/pathrules.h"

#include <QDir>
#include <QFile>

namespace brennick::platform {

bool IsPathDelimiter(QChar c) {
#ifdef Q_OS_WIN
    return c == u'\\' || c == u'/' || c == u':';
#else
    return c == u'/';
#endif
}

namespace {

qsizetype LastDelimiter(const QString& path) {
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (IsPathDelimiter(path[i])) return i;
    return -1;
}

}  // namespace

QString ExtractFilePath(const QString& path) { return path.left(LastDelimiter(path) + 1); }

QString ExtractFileName(const QString& path) { return path.mid(LastDelimiter(path) + 1); }

QString ExtractFileExt(const QString& path) {
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0 || dot < LastDelimiter(path)) return {};
    return path.mid(dot);
}

QString DialogFolder(const QString& folder) {
    if (folder.size() <= 1) return folder;
    const QChar last = folder.back();
#ifdef Q_OS_WIN
    const bool separator = last == u'\\' || last == u'/';
    if (!separator || folder[folder.size() - 2] == u':') return folder;
#else
    if (last != u'/') return folder;
#endif
    return folder.left(folder.size() - 1);
}

QString DefaultFolder() {
#ifdef Q_OS_WIN
    return QStringLiteral("c:\\");
#else
    return QDir::homePath();
#endif
}

std::filesystem::path ToFsPath(const QString& path) {
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString FromFsPath(const std::filesystem::path& path) {
#ifdef Q_OS_WIN
    return QString::fromStdWString(path.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

}  // namespace brennick::platform

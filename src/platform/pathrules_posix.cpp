// Linux: only "/" delimits, and paths are bytes in the file system's encoding.
#include <QDir>
#include <QFile>

#include "platform/pathrules.h"

namespace brennick::platform {

bool IsPathDelimiter(QChar c) { return c == u'/'; }

QString DialogFolder(const QString& folder) {
    if (folder.size() <= 1 || folder.back() != u'/') return folder;
    return folder.left(folder.size() - 1);
}

bool ProgramNamesAreLowerCase() { return true; }

QString DefaultFolder() { return QDir::homePath(); }

std::filesystem::path ToFsPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString FromFsPath(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

}  // namespace brennick::platform

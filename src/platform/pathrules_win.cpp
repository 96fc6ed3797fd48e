// Windows: "\", "/" and a drive's ":" delimit, and paths are UTF-16.
#include "platform/pathrules.h"

namespace brennick::platform {

bool IsPathDelimiter(QChar c) { return c == u'\\' || c == u'/' || c == u':'; }

QString DialogFolder(const QString& folder) {
    // Also guarantees that the index size() - 2 below is valid.
    if (folder.size() <= 1) return folder;
    const QChar last = folder.back();
    const bool separator = last == u'\\' || last == u'/';
    // "c:\" stays whole, because "c:" alone means the current folder of that drive; "c:\tmp\"
    // becomes "c:\tmp".
    if (!separator || folder[folder.size() - 2] == u':') return folder;
    return folder.left(folder.size() - 1);
}

bool ProgramNamesAreLowerCase() { return false; }

QString DefaultFolder() { return QStringLiteral("c:\\"); }

// Wide strings are the native form of a path here, so no code page conversion takes part.
std::filesystem::path ToFsPath(const QString& path) {
    return std::filesystem::path(path.toStdWString());
}

QString FromFsPath(const std::filesystem::path& path) {
    return QString::fromStdWString(path.native());
}

}  // namespace brennick::platform

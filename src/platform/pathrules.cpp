/*
 * Splits a path at its last delimiter, as IsPathDelimiter defines it.
 */
#include "platform/pathrules.h"

namespace brennick::platform {

namespace {

qsizetype LastDelimiter(const QString& path) {
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (IsPathDelimiter(path[i])) return i;
    // The callers add 1, so no delimiter gives left(0), empty, and mid(0), the whole text.
    return -1;
}

}  // namespace

QString ExtractFilePath(const QString& path) { return path.left(LastDelimiter(path) + 1); }

QString ExtractFileName(const QString& path) { return path.mid(LastDelimiter(path) + 1); }

QString ExtractFileExt(const QString& path) {
    const qsizetype dot = path.lastIndexOf(u'.');
    // In "a.b/c" the dot at 1 precedes the delimiter at 3.
    if (dot < 0 || dot < LastDelimiter(path)) return {};
    return path.mid(dot);
}

}  // namespace brennick::platform

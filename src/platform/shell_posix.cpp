// Linux: xdg-open, started directly (never through a shell) in the folder.
#include <QProcess>

#include "platform/shell_native.h"

namespace brennick::platform::native {

bool OpenFile(const QString& file, const QString& workingDir) {
    // A name that starts with "-" would read as an option to xdg-open.
    QString target = file;
    if (target.startsWith(u'-')) target.prepend(QStringLiteral("./"));
    return QProcess::startDetached(QStringLiteral("xdg-open"), {target}, workingDir);
}

}  // namespace brennick::platform::native

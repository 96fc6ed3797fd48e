/*
 * Fetches a file's desktop icon and flattens an icon to one small pixmap.
 */
#include "platform/icons.h"

#include "platform/pathrules.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QPixmap>
#include <filesystem>
#include <system_error>

namespace brennick::platform {

QIcon AssociatedIcon(const QString& file) {
    if (file.isEmpty()) return {};
    std::error_code ec;
    // With an error_code a failed lookup does not throw; it counts as not existing.
    if (!std::filesystem::exists(ToFsPath(file), ec)) return {};
    const QFileIconProvider provider;
    return provider.icon(QFileInfo(file));
}

QIcon SmallIconCopy(const QIcon& icon) {
    if (icon.isNull()) return {};
    // QIcon does not enlarge, so pixmap() may return less than was asked.
    const QPixmap small =
        icon.pixmap(QSize(16, 16)).scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (small.isNull()) return {};
    return QIcon(small);
}

}  // namespace brennick::platform

// Icons for files: the desktop's icon for a file and its 16x16 copy.
#pragma once

#include <QIcon>
#include <QString>

namespace brennick::platform {

// The desktop's icon for a file: its own icon or that of the program that
// opens it. A null icon when the path does not exist (or is empty).
QIcon AssociatedIcon(const QString& file);

// A 16x16 copy of an icon: one 16x16 image made from the icon as it is now,
// so later changes to the icon do not reach the copy. Null for a null icon.
QIcon SmallIconCopy(const QIcon& icon);

}  // namespace brennick::platform

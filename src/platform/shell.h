// Opening files and addresses through the desktop.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace brennick::platform {

struct ShellRequest {
    enum class Kind { File, Url };
    Kind kind = Kind::File;
    QString target;      // a file path, or an address for Kind::Url
    QString workingDir;  // the folder the opening program starts in (files only)
};

// Opens a file with the program the desktop associates with it, started in
// workingDir. On Linux: xdg-open, started directly (never through a shell)
// with the path as its one argument. Returns whether the request was handed on.
bool ShellOpenFile(const QString& file, const QString& workingDir);

// Opens a web or mailto: address with the desktop's handler for it.
bool ShellOpenUrl(const QUrl& url);

// Tests replace the desktop with their own opener; an empty one restores the
// desktop. Returns the opener that was in place.
using ShellOpener = std::function<bool(const ShellRequest&)>;
ShellOpener SetShellOpener(ShellOpener opener);

}  // namespace brennick::platform

/*
 * Turns files and addresses into a ShellRequest and hands it to one replaceable opener or, when
 * that is empty, to the desktop: QDesktopServices for addresses, the native OpenFile for files.
 * The opener is a function-local static shared by both entry points, so it stays in force until it
 * is replaced.
 */
#include "platform/shell.h"

#include <QDesktopServices>

#include "platform/shell_native.h"

namespace brennick::platform {

namespace {

ShellOpener& Opener() {
    static ShellOpener opener;
    return opener;
}

bool DesktopOpen(const ShellRequest& request) {
    if (request.kind == ShellRequest::Kind::Url)
        return QDesktopServices::openUrl(QUrl(request.target));
    if (request.target.isEmpty()) return false;
    return native::OpenFile(request.target, request.workingDir);
}

bool Open(const ShellRequest& request) {
    if (const ShellOpener& opener = Opener()) return opener(request);
    return DesktopOpen(request);
}

}  // namespace

bool ShellOpenFile(const QString& file, const QString& workingDir) {
    return Open({ShellRequest::Kind::File, file, workingDir});
}

bool ShellOpenUrl(const QUrl& url) {
    return Open({ShellRequest::Kind::Url, url.toString(QUrl::FullyEncoded), {}});
}

ShellOpener SetShellOpener(ShellOpener opener) {
    return std::exchange(Opener(), std::move(opener));
}

}  // namespace brennick::platform

#include "platform/shell.h"

#include <QDesktopServices>
#include <QProcess>

#ifdef Q_OS_WIN
#include "formats/win32.h"
// shellapi.h needs windows.h before it.
#include <shellapi.h>
#endif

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
#ifdef Q_OS_WIN
    const std::wstring file = request.target.toStdWString();
    const std::wstring dir = request.workingDir.toStdWString();
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, dir.empty() ? nullptr : dir.c_str(),
                      SW_SHOWNORMAL));
    return result > 32;
#else
    // A name that starts with "-" would read as an option to xdg-open.
    QString target = request.target;
    if (target.startsWith(u'-')) target.prepend(QStringLiteral("./"));
    return QProcess::startDetached(QStringLiteral("xdg-open"), {target}, request.workingDir);
#endif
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

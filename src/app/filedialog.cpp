#include "app/filedialog.h"

#include <QDir>
#include <QFileDialog>
#include <QList>
#include <QUrl>
#include <utility>

#include "app/filedialog_native.h"
#include "lookup/modelplaces.h"
#include "platform/pathrules.h"

namespace brennick {

std::optional<QString> ShowQtFileDialog(const TFileDialog& dialog, QWidget* parent,
                                        const QStringList& places) {
    QFileDialog box(parent);
    const bool open = dialog.kind() == TFileDialog::Kind::Open;
    box.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    box.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!dialog.Filter.isEmpty()) box.setNameFilter(dialog.Filter);
    box.setDefaultSuffix(dialog.DefaultExt);
    box.setDirectory(dialog.InitialDir());
    if (!dialog.FileName.isEmpty()) box.selectFile(platform::ExtractFileName(dialog.FileName));

    // The places after the side bar's own, each once. Qt keeps the side bar
    // for every program's dialogs when one closes: the places are taken out
    // again before that, and whatever the user changed there stays.
    QList<QUrl> sideBar = box.sidebarUrls();
    QList<QUrl> added;
    for (const QString& place : places) {
        // As the side bar writes a folder, so that it is found there again.
        const QUrl url = QUrl::fromLocalFile(QDir::cleanPath(place));
        if (sideBar.contains(url) || added.contains(url)) continue;
        added.append(url);
    }
    box.setSidebarUrls(sideBar + added);
    const int result = box.exec();
    sideBar = box.sidebarUrls();
    sideBar.removeIf([&added](const QUrl& url) { return added.contains(url); });
    box.setSidebarUrls(sideBar);

    if (result != QDialog::Accepted) return std::nullopt;
    const QStringList files = box.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return files.front();
}

}  // namespace brennick

namespace {

TFileDialog::Chooser& CurrentChooser() {
    static TFileDialog::Chooser chooser;
    return chooser;
}

// Where models are likely to be, as the dialogs take folders.
QStringList ModelPlaces() {
    QStringList places;
    for (const std::filesystem::path& place : brennick::lookup::ModelPlaces())
        places.append(QDir::fromNativeSeparators(brennick::platform::FromFsPath(place)));
    return places;
}

}  // namespace

TFileDialog::TFileDialog(Kind kind) : kind_(kind) {}

void TFileDialog::SetInitialDir(const QString& folder) {
    initialDir_ = brennick::platform::DialogFolder(folder);
}

bool TFileDialog::Execute(QWidget* parent) {
    const Chooser& chooser = CurrentChooser();
    const std::optional<QString> chosen =
        chooser ? chooser(*this) : brennick::ShowFileDialog(*this, parent, ModelPlaces());
    if (!chosen || chosen->isEmpty()) return false;
    FileName = *chosen;
    return true;
}

TFileDialog::Chooser TFileDialog::SetChooser(Chooser chooser) {
    return std::exchange(CurrentChooser(), std::move(chooser));
}

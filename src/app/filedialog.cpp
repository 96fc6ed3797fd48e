/*
 * Fills a fresh Qt file dialog from the remembered settings, or asks a replacement chooser
 * instead, and stores the path only when one came back. The same object can be shown repeatedly,
 * starting each time from the folder and file name it holds by then.
 */
#include "app/filedialog.h"

#include <QFileDialog>
#include <utility>

#include "platform/pathrules.h"

namespace {

TFileDialog::Chooser& CurrentChooser() {
    static TFileDialog::Chooser chooser;
    return chooser;
}

std::optional<QString> ShowQtDialog(const TFileDialog& dialog, QWidget* parent) {
    QFileDialog box(parent);
    const bool open = dialog.kind() == TFileDialog::Kind::Open;
    box.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    box.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!dialog.Filter.isEmpty()) box.setNameFilter(dialog.Filter);
    box.setDefaultSuffix(dialog.DefaultExt);
    box.setDirectory(dialog.InitialDir());
    // Only the name is preselected, so the box stays in InitialDir even when FileName lies in
    // another folder.
    if (!dialog.FileName.isEmpty())
        box.selectFile(brennick::platform::ExtractFileName(dialog.FileName));
    if (box.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = box.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return files.front();
}

}  // namespace

TFileDialog::TFileDialog(Kind kind) : kind_(kind) {}

void TFileDialog::SetInitialDir(const QString& folder) {
    initialDir_ = brennick::platform::DialogFolder(folder);
}

bool TFileDialog::Execute(QWidget* parent) {
    const Chooser& chooser = CurrentChooser();
    const std::optional<QString> chosen = chooser ? chooser(*this) : ShowQtDialog(*this, parent);
    // An empty path counts as a cancel, so a chooser cannot clear FileName.
    if (!chosen || chosen->isEmpty()) return false;
    FileName = *chosen;
    return true;
}

TFileDialog::Chooser TFileDialog::SetChooser(Chooser chooser) {
    return std::exchange(CurrentChooser(), std::move(chooser));
}

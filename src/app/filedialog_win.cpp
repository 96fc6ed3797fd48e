// On Windows the dialogs are the system's own, as Qt shows them, with the
// places added to the list on their left (IFileDialog::AddPlace, which Qt
// does not offer). Where the system's dialog cannot be made, Qt's own is
// shown instead.
#include <QCoreApplication>
#include <QDir>
#include <QWidget>
#include <string>
#include <vector>

#include "app/filedialog_native.h"
#include "base/win32.h"
#include "platform/pathrules.h"

#include <shobjidl.h>

namespace brennick {

namespace {

// A COM object, released when it goes.
template <typename Interface>
class Com {
  public:
    Com() = default;
    ~Com() {
        if (object_ != nullptr) object_->Release();
    }
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;

    Interface** Put() { return &object_; }
    Interface* operator->() const { return object_; }
    Interface* get() const { return object_; }

  private:
    Interface* object_ = nullptr;
};

std::wstring Wide(const QString& text) { return text.toStdWString(); }

// The shell's item for a folder or file; empty when there is none.
bool ShellItem(const QString& path, Com<IShellItem>& item) {
    const std::wstring native = Wide(QDir::toNativeSeparators(path));
    return SUCCEEDED(SHCreateItemFromParsingName(native.c_str(), nullptr, IID_IShellItem,
                                                 reinterpret_cast<void**>(item.Put())));
}

// Qt's name filters ("Aircraft Model (*.mdl)", several joined by ";;") as
// the dialog's file types, as Qt gives them to it: each whole filter names
// a type, its patterns are those in its last brackets, ";" between them.
struct FileType {
    std::wstring name;
    std::wstring patterns;
};

std::vector<FileType> FileTypes(const QString& filter) {
    std::vector<FileType> types;
    for (const QString& entry : filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
        const qsizetype open = entry.lastIndexOf(QLatin1Char('('));
        const qsizetype close = entry.lastIndexOf(QLatin1Char(')'));
        QString patterns =
            open >= 0 && close > open ? entry.mid(open + 1, close - open - 1) : entry;
        patterns = patterns.simplified().replace(QLatin1Char(' '), QLatin1Char(';'));
        types.push_back({Wide(entry), Wide(patterns)});
    }
    return types;
}

// The system's dialog: the chosen path, nothing for a cancel; made false when
// the dialog could not be shown at all.
std::optional<QString> ShowSystemDialog(const TFileDialog& dialog, QWidget* parent,
                                        const QStringList& places, bool& shown) {
    shown = false;
    const bool open = dialog.kind() == TFileDialog::Kind::Open;
    Com<IFileDialog> box;
    if (FAILED(CoCreateInstance(open ? CLSID_FileOpenDialog : CLSID_FileSaveDialog, nullptr,
                                CLSCTX_INPROC_SERVER, IID_IFileDialog,
                                reinterpret_cast<void**>(box.Put()))))
        return std::nullopt;

    // What Qt's dialog asks of it: file system paths only, an existing file
    // to open, a prompt before a file is overwritten; Qt's own title.
    FILEOPENDIALOGOPTIONS options = 0;
    box->GetOptions(&options);
    options |= FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST;
    options |= open ? FOS_FILEMUSTEXIST : FOS_OVERWRITEPROMPT | FOS_NOREADONLYRETURN;
    box->SetOptions(options);
    const std::wstring title =
        Wide(QCoreApplication::translate("QFileDialog", open ? "Open" : "Save As"));
    box->SetTitle(title.c_str());

    const std::vector<FileType> types = FileTypes(dialog.Filter);
    std::vector<COMDLG_FILTERSPEC> filters;
    for (const FileType& type : types)
        filters.push_back({type.name.c_str(), type.patterns.c_str()});
    if (!filters.empty()) box->SetFileTypes(static_cast<UINT>(filters.size()), filters.data());
    const std::wstring suffix = Wide(dialog.DefaultExt);
    if (!suffix.empty()) box->SetDefaultExtension(suffix.c_str());

    if (Com<IShellItem> folder;
        !dialog.InitialDir().isEmpty() && ShellItem(dialog.InitialDir(), folder))
        box->SetFolder(folder.get());
    const std::wstring name = Wide(platform::ExtractFileName(dialog.FileName));
    if (!name.empty()) box->SetFileName(name.c_str());
    for (const QString& place : places)
        if (Com<IShellItem> item; ShellItem(place, item)) box->AddPlace(item.get(), FDAP_BOTTOM);

    HWND owner = parent != nullptr ? reinterpret_cast<HWND>(parent->window()->winId()) : nullptr;
    const HRESULT result = box->Show(owner);
    if (result == HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
        shown = true;
        return std::nullopt;
    }
    if (FAILED(result)) return std::nullopt;
    shown = true;
    Com<IShellItem> chosen;
    if (FAILED(box->GetResult(chosen.Put()))) return std::nullopt;
    PWSTR path = nullptr;
    if (FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path)) || path == nullptr)
        return std::nullopt;
    const QString text = QString::fromWCharArray(path);
    CoTaskMemFree(path);
    // As Qt's dialog gives a path.
    return QDir::fromNativeSeparators(text);
}

}  // namespace

std::optional<QString> ShowFileDialog(const TFileDialog& dialog, QWidget* parent,
                                      const QStringList& places) {
    // Qt's window has made this thread a COM apartment already; a call that
    // adds one more use of it gives it back afterwards.
    const HRESULT apartment = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bool shown = false;
    std::optional<QString> chosen = ShowSystemDialog(dialog, parent, places, shown);
    if (SUCCEEDED(apartment)) CoUninitialize();
    if (!shown) chosen = ShowQtFileDialog(dialog, parent, places);
    return chosen;
}

}  // namespace brennick

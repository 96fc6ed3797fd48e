// The open and save dialogs of the main window: what they remember between
// showings (folder, file name, extension, filter) and how they are shown.
#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

class TFileDialog {
  public:
    enum class Kind { Open, Save };

    explicit TFileDialog(Kind kind);

    // The full path of the chosen file; empty until a file has been chosen.
    QString FileName;
    // Appended when the user types a name without an extension (no dot).
    QString DefaultExt;
    // Qt's filter text, for example "Aircraft Model (*.mdl)".
    QString Filter;

    Kind kind() const { return kind_; }

    // The folder the dialog starts in. It is kept without a trailing
    // separator unless the separator is the whole folder or a drive's root.
    const QString& InitialDir() const { return initialDir_; }
    void SetInitialDir(const QString& folder);

    // Shows the dialog. On a choice FileName becomes the chosen path and the
    // result is true; on cancel nothing changes and the result is false.
    bool Execute(QWidget* parent);

    // Tests choose without a dialog: the chooser gets the dialog and returns the
    // chosen path, or nothing for a cancel. An empty chooser restores the real
    // dialog. Returns the chooser that was in place.
    using Chooser = std::function<std::optional<QString>(const TFileDialog&)>;
    static Chooser SetChooser(Chooser chooser);

  private:
    Kind kind_;
    QString initialDir_;
};

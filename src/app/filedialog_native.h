// How each system shows the main window's file dialogs
// (filedialog_posix.cpp, filedialog_win.cpp), and the dialog they share.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "app/filedialog.h"

class QWidget;

namespace brennick {

// Shows the dialog as this system does, with the places (folders, "/"
// between names) offered beside its own. The chosen path, or nothing for a
// cancel.
std::optional<QString> ShowFileDialog(const TFileDialog& dialog, QWidget* parent,
                                      const QStringList& places);

// Qt's own dialog, the places added to its side bar after those it has.
std::optional<QString> ShowQtFileDialog(const TFileDialog& dialog, QWidget* parent,
                                        const QStringList& places);

}  // namespace brennick

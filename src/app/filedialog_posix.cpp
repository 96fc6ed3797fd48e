// Outside Windows the dialogs are Qt's, with the places in their side bar.
#include "app/filedialog_native.h"

namespace brennick {

std::optional<QString> ShowFileDialog(const TFileDialog& dialog, QWidget* parent,
                                      const QStringList& places) {
    return ShowQtFileDialog(dialog, parent, places);
}

}  // namespace brennick

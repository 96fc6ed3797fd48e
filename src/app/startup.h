// Start-up of the window program.
#pragma once

#include <QString>
#include <QStringList>

class QApplication;

namespace brennick {

// The model file named on the command line (the arguments after the
// program's name, Qt's own options already taken out): the first argument,
// made absolute against the current folder; empty when there is none or it is
// empty. Further arguments are ignored.
QString ModelArgument(const QStringList& arguments);

// Creates the main window and the hidden About window, takes the model file
// named in `arguments` (see ModelArgument) as if chosen in the open dialog,
// shows the main window and runs the event loop until the main window has
// closed. An exception on the way is shown in the error box and ends the run.
// Returns the exit code, which is 0 in every case.
int RunProgram(QApplication& app, const QStringList& arguments = {});

}  // namespace brennick

// Start-up of the window program.
#pragma once

class QApplication;

namespace brennick {

// Creates the main window and the hidden About window, shows the main window
// and runs the event loop until the main window has closed. An exception on
// the way is shown in the error box and ends the run. Returns the exit code,
// which is 0 in every case.
int RunProgram(QApplication& app);

}  // namespace brennick

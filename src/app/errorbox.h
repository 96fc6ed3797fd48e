// The program's standard error box, and the one place where the window
// program catches exceptions: the event loop, the start-up, the menu and
// button handlers and the close of the main window all run through
// RunShowingErrors.
#pragma once

#include <QString>
#include <functional>

namespace brennick {

// Shows the message in a modal critical message box titled with the
// application's name.
void ShowErrorBox(const QString& message);

// Runs action; an exception it throws is shown in the error box ("Unexpected
// error" for one that is not a std::exception) and goes no further. Returns
// false when that happened. Exceptions never unwind through Qt's own frames.
bool RunShowingErrors(const std::function<void()>& action);

// Tests collect the messages instead of showing a box; an empty handler
// restores the box. Returns the handler that was in place.
std::function<void(const QString&)> SetErrorBoxHandler(std::function<void(const QString&)> handler);

}  // namespace brennick

// The program's standard error box, where exceptions that reach the event
// loop or the start-up end up.
#pragma once

#include <QString>
#include <exception>
#include <functional>

namespace brennick {

// Shows the message in a modal critical message box titled with the
// application's name.
void ShowErrorBox(const QString& message);

// The message of an exception, as the box shows it.
QString ExceptionMessage(const std::exception& error);

// Tests collect the messages instead of showing a box; an empty handler
// restores the box. Returns the handler that was in place.
std::function<void(const QString&)> SetErrorBoxHandler(std::function<void(const QString&)> handler);

}  // namespace brennick

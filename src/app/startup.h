// Start-up of the window program.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QApplication;

namespace brennick {

// What the command line asks of the window program (the arguments after the
// program's name): the first "-h", "--help" or "--version" before any "--"
// asks for the help or the version line instead of the window.
enum class Asked { Window, Help, Version };
Asked WhatIsAsked(const std::vector<std::string>& arguments);

// What `brennick --help` prints.
std::string ProgramHelp();

// Answers a command line that asks for the help or the version line, as
// brennick-cli does: prints it on standard output ("brennick 1.0.0" for
// version 1.0.0) and returns the exit status, 0, or 1 with the reason on
// standard error when it could not be written. Nothing when the command line
// asks for the window. Called before Qt starts, so that it needs no display.
std::optional<int> AnswerWithoutWindow(int argc, char** argv, std::string_view version);

// The model file named on the command line (the arguments after the
// program's name, Qt's own options already taken out): the first argument,
// or the one after a first "--", made absolute against the current folder;
// empty when there is none or it is empty. Further arguments are ignored.
QString ModelArgument(const QStringList& arguments);

// Creates the main window and the hidden About window, takes the model file
// named in `arguments` (see ModelArgument) as if chosen in the open dialog,
// shows the main window and runs the event loop until the main window has
// closed. An exception on the way is shown in the error box and ends the run.
// Returns the exit code, which is 0 in every case.
int RunProgram(QApplication& app, const QStringList& arguments = {});

}  // namespace brennick

/*
 * Handles the program's start: it answers help and version requests as plain text, or else builds
 * the windows and runs the event loop. WhatIsAsked sorts the arguments, AnswerWithoutWindow prints
 * and gives an exit code, and RunProgram opens the main window with the model that ModelArgument
 * finds.
 */
#include "app/startup.h"

#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <memory>

#include "about/aboutform.h"
#include "app/console.h"
#include "app/errorbox.h"
#include "app/mainform.h"

namespace brennick {

// The first match wins, wherever it stands: "old.mdl --help" asks for help, while "-- --help" asks
// for the window, because the scan ends at "--".
Asked WhatIsAsked(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--") break;
        if (argument == "-h" || argument == "--help") return Asked::Help;
        if (argument == "--version") return Asked::Version;
    }
    return Asked::Window;
}

std::string ProgramHelp() {
    return "Usage: brennick [--] [MODEL.mdl]\n"
           "Count and remove the rocket, bomb and drop-tank references of an aircraft\n"
           "model file (.mdl) of Combat Flight Simulator, in a window.\n"
           "\n"
           "  MODEL.mdl            start with this model file chosen, as if picked with ?\n"
           "                       (a file manager's \"Open with\" does this); further\n"
           "                       arguments are ignored\n"
           "  -h, --help           print this help and exit\n"
           "  --version            print the program's version and exit\n"
           "\n"
           "Put -- before a model whose name starts with '-': brennick -- -old.mdl\n"
           "The usual options of Qt programs, such as -platform, are taken too.\n"
           "brennick-cli does Check, Convert and undo from the command line, for files\n"
           "and whole folders: brennick-cli --help\n";
}

std::optional<int> AnswerWithoutWindow(int argc, char** argv, std::string_view version) {
    // The options looked for are ASCII: the arguments' code page does not matter.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const Asked asked = WhatIsAsked(arguments);
    // No value means that nothing was printed and the window is wanted; 0 and 1 are exit codes.
    if (asked == Asked::Window) return std::nullopt;
    const std::string text =
        asked == Asked::Help ? ProgramHelp() : "brennick " + std::string(version) + "\n";
    std::string error;
    if (WriteToStandardOutput(text, error)) return 0;
    std::fprintf(stderr, "brennick: cannot write to standard output: %s\n", error.c_str());
    return 1;
}

QString ModelArgument(const QStringList& arguments) {
    // A leading "--" is skipped: "--", "-old.mdl" gives the second, and "--" alone gives an empty
    // result.
    const qsizetype at = !arguments.isEmpty() && arguments.front() == QStringLiteral("--") ? 1 : 0;
    if (arguments.size() <= at || arguments.at(at).isEmpty()) return {};
    // Not cleaned of "..": through a link to a folder, ".." leads where the
    // system says, not where the text suggests.
    return QFileInfo(arguments.at(at)).absoluteFilePath();
}

int RunProgram(QApplication& app, const QStringList& arguments) {
    std::unique_ptr<TForm1> mainWindow;
    std::unique_ptr<TAboutForm> about;
    RunShowingErrors([&] {
        mainWindow = std::make_unique<TForm1>();
        // Set before ChooseModel and the event loop run, so that code reached from there finds the
        // window through Form1.
        Form1 = mainWindow.get();
        app.setWindowIcon(mainWindow->windowIcon());
        about = std::make_unique<TAboutForm>();
        AboutForm = about.get();
        // Without a model argument the path is empty, and ChooseModel then changes nothing.
        mainWindow->ChooseModel(ModelArgument(arguments));
        mainWindow->show();
        QApplication::exec();
    });
    // Cleared while both windows still exist; the unique_ptrs destroy them on return, about first,
    // so neither global is left dangling.
    AboutForm = nullptr;
    Form1 = nullptr;
    return 0;
}

}  // namespace brennick

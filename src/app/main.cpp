// brennick: the window program. Its one argument, optional, is a model file to
// start with, as if chosen in the open dialog ("Open with" from a file
// manager); further arguments are ignored. Qt's own options (such as
// -platform) are taken by the application object first. --help and
// --version print and exit before any window (or display) is needed.
#include "app/application.h"
#include "app/startup.h"

#ifndef BRENNICK_VERSION
#error "BRENNICK_VERSION is set by the build"
#endif

int main(int argc, char* argv[]) {
    if (const auto status = brennick::AnswerWithoutWindow(argc, argv, BRENNICK_VERSION))
        return *status;
    TApplication app(argc, argv);
    return brennick::RunProgram(app, TApplication::arguments().mid(1));
}

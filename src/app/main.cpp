// brennick: the window program. Its one argument, optional, is a model file to
// start with, as if chosen in the open dialog ("Open with" from a file
// manager); further arguments are ignored. Qt's own options (such as
// -platform) are taken by the application object first.
#include "app/application.h"
#include "app/startup.h"

int main(int argc, char* argv[]) {
    TApplication app(argc, argv);
    return brennick::RunProgram(app, TApplication::arguments().mid(1));
}

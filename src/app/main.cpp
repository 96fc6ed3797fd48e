// brennick: the window program. It takes no arguments of its own; Qt's own
// (such as -platform) are taken by the application object.
#include "app/application.h"
#include "app/startup.h"

int main(int argc, char* argv[]) {
    TApplication app(argc, argv);
    return brennick::RunProgram(app);
}

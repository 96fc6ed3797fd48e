#include "app/startup.h"

#include <QApplication>
#include <QFileInfo>
#include <memory>

#include "about/aboutform.h"
#include "app/errorbox.h"
#include "app/mainform.h"

namespace brennick {

QString ModelArgument(const QStringList& arguments) {
    if (arguments.isEmpty() || arguments.front().isEmpty()) return {};
    // Not cleaned of "..": through a link to a folder, ".." leads where the
    // system says, not where the text suggests.
    return QFileInfo(arguments.front()).absoluteFilePath();
}

int RunProgram(QApplication& app, const QStringList& arguments) {
    std::unique_ptr<TForm1> mainWindow;
    std::unique_ptr<TAboutForm> about;
    RunShowingErrors([&] {
        mainWindow = std::make_unique<TForm1>();
        Form1 = mainWindow.get();
        app.setWindowIcon(mainWindow->windowIcon());
        about = std::make_unique<TAboutForm>();
        AboutForm = about.get();
        mainWindow->ChooseModel(ModelArgument(arguments));
        mainWindow->show();
        QApplication::exec();
    });
    AboutForm = nullptr;
    Form1 = nullptr;
    return 0;
}

}  // namespace brennick

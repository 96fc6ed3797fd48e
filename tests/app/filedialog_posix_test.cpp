// The main window's file dialogs as Qt shows them outside Windows: where a
// made-up home holds Wine prefixes, their drive C and the simulator's
// aircraft folders follow the side bar's own places, while the dialog keeps
// its title, filter, options and starting folder; the places never reach
// the side bar Qt keeps for every program.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <functional>
#include <memory>
#include <optional>

#include "app/filedialog.h"
#include "support/qt_support.h"

using brennick::test::IsolatedSettings;
using brennick::test::WriteFile;

namespace {

// What the dialog showed.
struct Shown {
    QList<QUrl> sideBar;
    QString folder;
    QString title;
    QStringList filters;
    QString suffix;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    QFileDialog::Options options;
};

// Sets an environment variable for the life of the object (empty: unset).
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

QUrl Folder(const QString& path) { return QUrl::fromLocalFile(path); }

}  // namespace

class FileDialogTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void placesFollowTheSideBarsOwn_data();
    void placesFollowTheSideBarsOwn();
    void aPlaceTheUserKeepsStaysTheirs();

  private:
    // Shows the real dialog of that kind and hands it to `act` once it is
    // up, then returns what it showed; chosen is what Execute gave.
    Shown ShowDialog(TFileDialog& dialog, const std::function<void(QFileDialog&)>& act,
                     bool& chosen);
    QStringList StoredSideBar() const;

    std::unique_ptr<IsolatedSettings> settings_;  // Qt's own settings go there too
    std::unique_ptr<QTemporaryDir> root_;
    QString home_, models_;
    std::unique_ptr<ScopedEnv> homeEnv_, prefixEnv_;
};

void FileDialogTest::init() {
    settings_ = std::make_unique<IsolatedSettings>();
    root_ = std::make_unique<QTemporaryDir>();
    home_ = root_->filePath(QStringLiteral("home"));
    models_ = root_->filePath(QStringLiteral("models"));
    QVERIFY(QDir().mkpath(home_));
    WriteFile(models_ + QStringLiteral("/a.mdl"), QByteArray(64, '\x11'));
    homeEnv_ = std::make_unique<ScopedEnv>("HOME", QFile::encodeName(home_));
    prefixEnv_ = std::make_unique<ScopedEnv>("WINEPREFIX", QByteArray());
}

void FileDialogTest::cleanup() {
    prefixEnv_.reset();
    homeEnv_.reset();
    root_.reset();
    settings_.reset();
}

Shown FileDialogTest::ShowDialog(TFileDialog& dialog, const std::function<void(QFileDialog&)>& act,
                                 bool& chosen) {
    Shown shown;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (box == nullptr) return;  // Execute then returns at once, and seen stays false
        seen = true;
        shown = {box->sidebarUrls(), box->directory().path(), box->windowTitle(),
                 box->nameFilters(), box->defaultSuffix(),    box->fileMode(),
                 box->acceptMode(),  box->options()};
        act(*box);
    });
    chosen = dialog.Execute(nullptr);
    if (!seen) qWarning("no file dialog showed");
    return shown;
}

QStringList FileDialogTest::StoredSideBar() const {
    QSettings qt(QSettings::UserScope, QStringLiteral("QtProject"));
    return qt.value(QStringLiteral("FileDialog/shortcuts")).toStringList();
}

void FileDialogTest::placesFollowTheSideBarsOwn_data() {
    QTest::addColumn<QStringList>("folders");  // made below the root; "@" stands for the home
    QTest::addColumn<QString>("winePrefix");   // below the root; empty: not set
    QTest::addColumn<QStringList>("places");   // what follows the side bar's own
    QTest::addColumn<int>("kind");

    const QString cfs2 =
        QStringLiteral("drive_c/Program Files/Microsoft Games/Combat Flight Simulator 2/Aircraft");
    const QString cfs1 = QStringLiteral(
        "drive_c/Program Files (x86)/Microsoft Games/Combat Flight Simulator/Aircraft");
    const int open = static_cast<int>(TFileDialog::Kind::Open);
    QTest::newRow("no Wine") << QStringList() << QString() << QStringList() << open;
    QTest::newRow("the default prefix with the second edition")
        << QStringList{"@/.wine/" + cfs2} << QString()
        << QStringList{"@/.wine/drive_c", "@/.wine/" + cfs2} << open;
    QTest::newRow("WINEPREFIX, then the default prefix")
        << QStringList{"@/.wine/drive_c/windows", "games/" + cfs1} << QStringLiteral("games")
        << QStringList{"games/drive_c", "games/" + cfs1, "@/.wine/drive_c"} << open;
    QTest::newRow("the save dialog too") << QStringList{"@/.wine/" + cfs2} << QString()
                                         << QStringList{"@/.wine/drive_c", "@/.wine/" + cfs2}
                                         << static_cast<int>(TFileDialog::Kind::Save);
}

void FileDialogTest::placesFollowTheSideBarsOwn() {
    QFETCH(QStringList, folders);
    QFETCH(QString, winePrefix);
    QFETCH(QStringList, places);
    QFETCH(int, kind);
    const auto underRoot = [this](QString relative) {
        relative.replace(QStringLiteral("@"), QStringLiteral("home"));
        return root_->filePath(relative);
    };
    const auto dialogOfThisKind = [&] {
        auto dialog = std::make_unique<TFileDialog>(static_cast<TFileDialog::Kind>(kind));
        dialog->Filter = QStringLiteral("Aircraft Model (*.mdl)");
        dialog->DefaultExt = QStringLiteral("mdl");
        dialog->SetInitialDir(models_);
        return dialog;
    };

    // The dialog as it is with no Wine at all: the side bar's own places.
    auto plain = dialogOfThisKind();
    bool chosen = true;
    const Shown before = ShowDialog(
        *plain, [](QFileDialog& box) { box.reject(); }, chosen);
    QVERIFY(!chosen);
    QVERIFY(!before.sideBar.isEmpty());

    for (const QString& folder : folders) QVERIFY(QDir().mkpath(underRoot(folder)));
    const ScopedEnv prefix("WINEPREFIX", winePrefix.isEmpty()
                                             ? QByteArray()
                                             : QFile::encodeName(underRoot(winePrefix)));
    auto dialog = dialogOfThisKind();
    // An existing model to open, a new name to save under (an existing one
    // would bring up the question whether to replace it).
    const bool opening = kind == static_cast<int>(TFileDialog::Kind::Open);
    const QString model = models_ + (opening ? QStringLiteral("/a.mdl") : QStringLiteral("/b.mdl"));
    const Shown shown = ShowDialog(
        *dialog,
        [&](QFileDialog& box) {
            box.selectFile(model);
            static_cast<QDialog&>(box).accept();  // as its Open button does
        },
        chosen);

    QList<QUrl> expected = before.sideBar;
    for (const QString& place : places) expected.append(Folder(underRoot(place)));
    QCOMPARE(shown.sideBar, expected);
    // Everything else as it was: the remembered folder first.
    QCOMPARE(shown.folder, models_);
    QCOMPARE(shown.folder, before.folder);
    QCOMPARE(shown.title, before.title);
    QCOMPARE(shown.title, opening ? QStringLiteral("Open") : QStringLiteral("Save As"));
    QCOMPARE(shown.filters, QStringList{QStringLiteral("Aircraft Model (*.mdl)")});
    QCOMPARE(shown.suffix, QStringLiteral("mdl"));
    QCOMPARE(shown.fileMode, before.fileMode);
    QCOMPARE(shown.acceptMode, before.acceptMode);
    QCOMPARE(shown.options, before.options);
    QCOMPARE(shown.options, QFileDialog().options());
    // A choice comes back as ever.
    QVERIFY(chosen);
    QCOMPARE(dialog->FileName, model);

    // Qt keeps the side bar for every program's dialogs: without the places.
    QStringList own;
    for (const QUrl& url : before.sideBar) own.append(url.toString());
    QCOMPARE(StoredSideBar(), own);
}

// A place the user put in the side bar before is theirs: shown once, and
// kept when the dialog goes.
void FileDialogTest::aPlaceTheUserKeepsStaysTheirs() {
    const QString drive = home_ + QStringLiteral("/.wine/drive_c");
    QVERIFY(QDir().mkpath(drive));
    const QStringList theirs = {QUrl(QStringLiteral("file:")).toString(), Folder(drive).toString(),
                                Folder(models_).toString()};
    {
        QSettings qt(QSettings::UserScope, QStringLiteral("QtProject"));
        // As Qt stores them: it reads the places back only with the width.
        qt.setValue(QStringLiteral("FileDialog/shortcuts"), theirs);
        qt.setValue(QStringLiteral("FileDialog/sidebarWidth"), 90);
    }
    TFileDialog dialog(TFileDialog::Kind::Open);
    dialog.SetInitialDir(models_);
    bool chosen = true;
    const Shown shown = ShowDialog(
        dialog, [](QFileDialog& box) { box.reject(); }, chosen);
    QVERIFY(!chosen);
    QStringList sideBar;
    for (const QUrl& url : shown.sideBar) sideBar.append(url.toString());
    QCOMPARE(sideBar, theirs);
    QCOMPARE(StoredSideBar(), theirs);
}

QTEST_MAIN(FileDialogTest)
#include "filedialog_posix_test.moc"

// The main window: choosing, checking, converting and undoing a model file from
// the buttons and the menu, the messages when a run does not do what was
// asked, the About window, start-up, and the remembered folders.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QWindow>
#include <QtTest>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "about/aboutform.h"
#include "app/application.h"
#include "app/elidedlabel.h"
#include "app/errorbox.h"
#include "app/filedialog.h"
#include "app/mainform.h"
#include "app/runmessages.h"
#include "app/startup.h"
#include "files/regularfile.h"
#include "files/runlock.h"
#include "model/convert.h"
#include "model/references.h"
#include "model/undo.h"
#include "platform/beep.h"
#include "platform/pathrules.h"
#include "support/qt_support.h"
#include "support/state_folder.h"
#include "support/unwritable.h"

using brennick::kBombCode;
using brennick::kDropTankCode;
using brennick::kRocketCode;
using brennick::test::FsPath;
using brennick::test::IsolatedSettings;
using brennick::test::ModelWith;
using brennick::test::ReadFile;
using brennick::test::TestStateFolder;
using brennick::test::Unwritable;
using brennick::test::WriteFile;

namespace {

// The exact text the About test expects in Description and in the label, leading line break
// included. The adjacent literals join with nothing between them, so the blank before the closing
// quote in "Drop " is what keeps it apart from "Tank".
const QString kDescription = QStringLiteral(
    "\nProgram to Convert Default CFS1 MDL files removing all calls to the Rocket, Bomb or Drop "
    "Tank\n\nThis will stop them appearing when similar Items are selected in CFS2 Loadouts");

// The dialog "chooses" these paths in turn; an empty one is a cancel.
void ChooseInTurn(const QStringList& answers) {
    // The chooser stays installed after this function returns, so the queue has to outlive it. The
    // shared pointer also lets copies of the callable use up one and the same list.
    auto queue = std::make_shared<QStringList>(answers);
    // With {path, QString()} the first showing gives path, the second a cancel. Once the list is
    // used up, later showings are cancels too, so the chooser from init, which ends the program,
    // is not reached.
    TFileDialog::SetChooser([queue](const TFileDialog&) -> std::optional<QString> {
        // The list is tested for being empty before front() is read, because front() of an empty
        // list is undefined.
        if (queue->isEmpty() || queue->front().isEmpty()) {
            // A cancel uses up its entry, so the showing after it gets the next answer in the
            // list.
            if (!queue->isEmpty()) queue->removeFirst();
            return std::nullopt;
        }
        return queue->takeFirst();
    });
}

// Rockets, bombs and drop tanks, in that order, with their blanks untrimmed. A label reads "0"
// before the first Check and "0   " after one that found nothing, so comparing the raw text tells
// the two states apart.
QStringList Counts(const TForm1& form) {
    return {form.Label3->text(), form.Label5->text(), form.Label7->text()};
}

// Records what a widget shows each time it is painted.
class PaintRecorder : public QObject {
  public:
    // The values in the order they were painted, with equal neighbours kept once. Paints of 1, 1
    // and 0 give "1", "0", while a value that comes back after another one is listed again.
    QStringList painted;

  protected:
    // The filter runs before the widget handles its paint event and reads the value it is about to
    // draw. It knows labels and progress bars, and any other widget would be recorded as an empty
    // string.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            QString shown;
            if (auto* label = qobject_cast<QLabel*>(watched)) shown = label->text();
            if (auto* bar = qobject_cast<QProgressBar*>(watched))
                shown = QString::number(bar->value());
            // The system may ask for the same content to be painted more than once. Dropping equal
            // neighbours makes the list depend on what was shown and not on how often it was
            // drawn.
            if (painted.isEmpty() || painted.back() != shown) painted.append(shown);
        }
        // False passes the event on to the widget. True would swallow it, and the watched widget
        // would no longer paint.
        return false;
    }
};

// The model file with its records overwritten by filler, as Convert leaves it
// (records of 20 bytes, each after a gap of 6).
QByteArray Converted(QByteArray model, int records) {
    // Two bytes repeated ten times make 20 bytes, exactly one record, so putting the filler in
    // does not move the bytes behind it.
    const QByteArray filler = QByteArray::fromHex("0200").repeated(10);
    // Record n starts at 6 + 26n, so the first three lie at 6, 32 and 58. The model came in by
    // value, so the caller's original stays as it was.
    for (int record = 0; record < records; ++record) model.replace(6 + record * 26, 20, filler);
    return model;
}

// Whether a message is the one expected, where "…" in expected stands for
// any text (a folder, the system's words).
bool MessageMatches(const QString& expected, const QString& shown) {
    // The split comes before the escaping. The text around each "…" is made literal and the pieces
    // are then joined by a real wildcard, so "(…)." becomes an opening bracket, any text, a
    // closing bracket and a full stop.
    QStringList parts = expected.split(QStringLiteral("\u2026"));
    for (QString& part : parts) part = QRegularExpression::escape(part);
    // The anchored pattern has to match the whole message, so words before or after the expected
    // text fail. The wildcard does not cross a line break, which is the default for a dot.
    return QRegularExpression(QRegularExpression::anchoredPattern(parts.join(QStringLiteral(".*"))))
        .match(shown)
        .hasMatch();
}

// What a read-only model is called: as root on Linux it is made so with the
// immutable flag, as another user with its permission bits; on Windows a
// model that another program holds open refuses writing the same way.
#ifdef _WIN32
const QString kReadOnly = QStringLiteral("it is in use by another program");
#else
const QString kReadOnly = QStringLiteral("it is read-only");
#endif

// Throws out of its event handler: a std::exception for the first user event type and a plain int
// for the next. The last test posts one of each to itself to see what the application does with an
// exception that leaves an event handler.
class Thrower : public QObject {
  protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) throw std::runtime_error("Failed to set data for 'X'");
        if (event->type() == QEvent::User + 1) throw 42;  // not a std::exception
        return QObject::event(event);
    }
};

}  // namespace

// Each private slot is a test, run in the order of declaration, and a slot ending in _data
// supplies the rows of the test it is named after. The tests drive real TForm1 windows, while the
// file dialog, the error box and the beep go through handlers that init installs and a test may
// replace. The members are rebuilt for every row, so no row sees the files or settings of another.
class MainFormTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls init before and cleanup after each test, and for a test with data around each
    // row.
    void init();
    void cleanup();

    void windowLayout();
    void choosingAFile_data();
    void choosingAFile();
    void cancelKeepsTheEarlierChoice();
    void checkShowsCountsWithThreeBlanks();
    void checkOfAModelItCannotReadSaysSoOnce_data();
    void checkOfAModelItCannotReadSaysSoOnce();
    void convertCountsDownRepaintsAndBeepsOnce();
    void convertWithoutAJournalChangesNothing_data();
    void convertWithoutAJournalChangesNothing();
    void convertCanBeUndone();
    void undoConvertAndWhatTheWindowSays_data();
    void undoConvertAndWhatTheWindowSays();
    void undoCountsDownChecksAndBeepsOnce();
    void undoConvertFromTheKeyboard();
    void undoAsksWhichJournalWhenTheyDisagree();
    void convertWithNoModelSaysNothing();
    void inputDuringARunIsDropped_data();
    void inputDuringARunIsDropped();
    void interruptedModelAtStartUpIsNamedOnceTheWindowShows();
    void reasonsInTheWindowsWords_data();
    void reasonsInTheWindowsWords();
    void everyFailureKindHasWindowWords();
    void messagesSayHowFarARunGot_data();
    void messagesSayHowFarARunGot();
    void runsThatWorkedOnAFileChangedMeanwhileSaySo();
    void menuItemsBehaveAsButtons_data();
    void menuItemsBehaveAsButtons();
    void aboutShowsTheDescriptionEachTime();
    void keyboardOrder();
    void returnOnTheFocusedButton_data();
    void returnOnTheFocusedButton();
    void fileNameShowsAsPlainText();
    void longNameLosesItsMiddle_data();
    void longNameLosesItsMiddle();
    void startingWithAModel_data();
    void startingWithAModel();
    void droppingAModel_data();
    void droppingAModel();
    void aDropIsACopyNeverAMove_data();
    void aDropIsACopyNeverAMove();

    void firstStartRecordsProgramAndOffersTheDefaultFolder();
    void foldersSurviveARestart_data();
    void foldersSurviveARestart();
    void storedFoldersComeBackInDialogForm();
    void valueOfTheWrongKindStopsTheStart_data();
    void valueOfTheWrongKindStopsTheStart();
    void unwritableSettingsStopTheStart_data();
    void unwritableSettingsStopTheStart();
    void unwritableSettingsKeepTheWindowOpenAtClose_data();
    void unwritableSettingsKeepTheWindowOpenAtClose();

    void startUpRunsUntilTheMainWindowCloses();
    void exceptionInTheEventLoopIsShownAndTheLoopGoesOn();

  private:
    // Only builds the path below this row's temporary folder. Nothing is created, which tests of
    // missing models rely on.
    QString ModelPath(const QString& relative) const { return models_->filePath(relative); }

    // A value of the program's section in the isolated store.
    QString StoredValue(const QString& name) const {
        // "Load" is looked up as "Brennick/Load", the section the window writes to. Reading the
        // store directly shows what was saved and not what a window still holds in memory.
        return settings_->Value(QStringLiteral("Brennick/") + name);
    }

    // Has to exist before a TForm1 is built, since the window reads and writes its settings in its
    // constructor.
    std::unique_ptr<IsolatedSettings> settings_;
    std::unique_ptr<QTemporaryDir> models_;
    std::unique_ptr<TestStateFolder> state_;  // where Convert keeps its journals
    // Texts handed to the error box handler since init, in order. Messages that a window shows
    // through its ShowMessage hook do not come here, so a test can tell the two channels apart.
    QStringList errors_;
    // Counted by the handler from init. Tests set it back to 0 after their preparations, and one
    // of them installs a handler of its own that leaves this count alone.
    int beeps_ = 0;
};

// The three folders are made first and the handlers follow, all before a test builds its window.
void MainFormTest::init() {
    settings_ = std::make_unique<IsolatedSettings>();
    state_ = std::make_unique<TestStateFolder>();
    models_ = std::make_unique<QTemporaryDir>();
    errors_.clear();
    beeps_ = 0;
    // The handler captures this test object and collects the text where a box would have shown, so
    // a test can compare the complete list of errors.
    brennick::SetErrorBoxHandler([this](const QString& message) { errors_.append(message); });
    brennick::platform::SetBeepHandler([this] { ++beeps_; });
    // A test that opens the dialog without setting answers ends the whole program here with a
    // message. A real dialog would wait for a user who is not there.
    TFileDialog::SetChooser([](const TFileDialog&) -> std::optional<QString> {
        qFatal("a test showed the file dialog without choosing");
    });
}

// The handlers go first. Tests leave behind choosers and beep handlers that refer to their own
// local variables, which are gone once the test has returned. The folders then go in the reverse
// of the order in which init made them.
void MainFormTest::cleanup() {
    TFileDialog::SetChooser({});
    brennick::platform::SetBeepHandler({});
    brennick::SetErrorBoxHandler({});
    models_.reset();
    state_.reset();
    settings_.reset();
}

// Pins the geometry, the texts and the keyboard order of the window as it first shows, with no
// model chosen.
void MainFormTest::windowLayout() {
    TForm1 form;
    form.show();
    // The geometry is read only after the window is on the screen, when its layout and the height
    // of its menu bar have settled.
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QCOMPARE(form.windowTitle(), QStringLiteral("Brennick"));
    QCOMPARE(form.centralWidget()->size(), QSize(317, 140));
    QCOMPARE(form.centralWidget()->y(), form.menuBar()->height());
    // Equal smallest and largest sizes are what make the window one that cannot be resized.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    // The two flags are joined into one mask, so either button alone is enough to fail the check.
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));

    // Geometry in the pixels of the parent. Button3 ends at 216 + 97 = 313 and the progress bar at
    // 8 + 305 = 313, the same right edge that the long-name test holds the model's name to.
    const struct {
        QWidget* widget;
        QRect geometry;
    } fixed[] = {
        {form.Button1, {8, 8, 33, 25}},       {form.Button2, {8, 112, 105, 25}},
        {form.Button3, {216, 112, 97, 25}},   {form.Button4, {120, 112, 89, 25}},
        {form.ProgressBar1, {8, 96, 305, 9}},
    };
    for (const auto& control : fixed) QCOMPARE(control.widget->geometry(), control.geometry);

    // Captions end at x = 145 and counts begin at x = 160, whatever the font.
    for (QLabel* caption : {form.Label2, form.Label4, form.Label6}) {
        // QRect::right() is the last pixel inside, left + width - 1, so 1 is added to get the edge
        // itself. The captions share this edge, and a wider font may move only their left side.
        QCOMPARE(caption->geometry().right() + 1, 145);
        QVERIFY(caption->width() >= caption->fontMetrics().horizontalAdvance(caption->text()));
    }
    for (QLabel* count : {form.Label3, form.Label5, form.Label7}) QCOMPARE(count->x(), 160);
    QCOMPARE(QList<int>({form.Label2->y(), form.Label4->y(), form.Label6->y()}),
             QList<int>({40, 56, 72}));
    // The text shown before a model is chosen has to fit too, in whatever font the system gives.
    QVERIFY(form.Label1->width() >=
            form.Label1->fontMetrics().horizontalAdvance(form.Label1->text()));

    // Tab order: ?, Convert, Exit, Check, and round again.
    QList<QWidget*> tabOrder;
    // The focus chain is a ring that also holds widgets Tab does not stop at, and those are
    // skipped. Five stops are collected for four buttons: the fifth has to be Button1 again, which
    // shows that the ring closes with nothing else in it.
    for (QWidget* w = form.Button1; tabOrder.size() < 5; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus) tabOrder.append(w);
    QCOMPARE(tabOrder, QList<QWidget*>(
                           {form.Button1, form.Button2, form.Button3, form.Button4, form.Button1}));

    // The blanks after the word belong to the title and are compared with it.
    QCOMPARE(form.File1->title(), QStringLiteral("File     "));
    // A separator has no text of its own to compare, so it is listed as "-". The texts are taken
    // raw, and an "&" marking an access key would show up as a difference.
    QStringList items;
    for (QAction* action : form.File1->actions())
        items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(items, QStringList({"Select MDL File", "Check Current MDL", "Convert MDL",
                                 "Undo Convert", "-", "Exit"}));
    // About has to be the last entry of the menu bar itself and is no item of the File menu.
    QCOMPARE(form.MainMenu1->actions().back()->text(), QStringLiteral("About"));
    // Undo Convert alone has a shortcut, and waits for a model with a journal.
    for (QAction* action : form.findChildren<QAction*>())
        QCOMPARE(action->shortcut(),
                 action == form.Undo1 ? QKeySequence(Qt::CTRL | Qt::Key_Z) : QKeySequence());
    QVERIFY(!form.Undo1->isEnabled());
    QVERIFY(!form.windowIcon().isNull());
    // For an icon without sizes, value(0) gives an invalid size, so the comparison fails cleanly
    // where indexing an empty list would not.
    QCOMPARE(form.windowIcon().availableSizes().value(0), QSize(32, 32));
}

void MainFormTest::choosingAFile_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("model");  // empty: the file does not exist
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("counts");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("message");  // shown once the event loop comes round

    // Twelve rockets give a count of two digits, to which the three blanks are added as to one of
    // a single digit. With the three drop tanks the total is 15.
    std::vector<std::uint16_t> twelveRockets(12, kRocketCode);
    twelveRockets.insert(twelveRockets.end(), {kDropTankCode, kDropTankCode, kDropTankCode});
    QTest::newRow("sub-folder") << QStringLiteral("<models>/Spitfire Mk IX/spit9.mdl")
                                << ModelWith(twelveRockets)
                                << QStringLiteral("<models>/Spitfire Mk IX")
                                << QStringLiteral("spit9.mdl")
                                << QStringList({"12   ", "0   ", "3   "}) << 15 << QString();
    // The folder of a file directly below the root has to come out as "/" and not as an empty
    // text. The file does not exist, so this row also covers a choice that cannot be checked: the
    // name and folder are taken, the counts are zeros, and one message follows.
    QTest::newRow("root folder")
        << QStringLiteral("/brennick-no-such-model.mdl") << QByteArray() << QStringLiteral("/")
        << QStringLiteral("brennick-no-such-model.mdl") << QStringList({"0   ", "0   ", "0   "})
        << 0
        << QStringLiteral(
               "Brennick could not check brennick-no-such-model.mdl: there is no such file.");
}

// One choice through the "?" button has to reach both dialogs, the name label, the counts and the
// total.
void MainFormTest::choosingAFile() {
    QFETCH(QString, path);
    QFETCH(QByteArray, model);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QStringList, counts);
    QFETCH(int, total);
    QFETCH(QString, message);
    path.replace(QStringLiteral("<models>"), models_->path());
    folder.replace(QStringLiteral("<models>"), models_->path());
    // A row without model bytes leaves the path without a file.
    if (!model.isEmpty()) WriteFile(path, model);

    TForm1 form;
    QStringList messages;
    // Takes the place of the window's message box, so the texts can be compared and no box waits
    // to be closed.
    form.ShowMessage = [&](QMessageBox::Icon, const QString& text) { messages << text; };
    QString startedIn;
    // The chooser also notes the folder the dialog would open in, before the choice itself changes
    // that folder.
    TFileDialog::SetChooser([&](const TFileDialog& dialog) -> std::optional<QString> {
        startedIn = dialog.InitialDir();
        return path;
    });
    form.Button1->click();

    // The settings are fresh for this row, so nothing is remembered and the dialog starts in the
    // default folder.
    QCOMPARE(startedIn, brennick::platform::DefaultFolder());
    QCOMPARE(form.load->FileName, path);
    QCOMPARE(form.load->InitialDir(), folder);
    QCOMPARE(form.save->InitialDir(), folder);
    QCOMPARE(form.save->FileName, path);
    QCOMPARE(form.Label1->text(), name);
    QCOMPARE(Counts(form), counts);
    QCOMPARE(form.TotalReferences, total);
    // Nothing may be shown while the click is still being handled. The message comes when the
    // event loop next turns, so this check has to stand before processEvents and the next one
    // after it.
    QCOMPARE(messages, QStringList());
    QCoreApplication::processEvents();
    QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList({message}));
}

// After a cancel, the paths, folder, name and counts all have to be those of the choice before it.
void MainFormTest::cancelKeepsTheEarlierChoice() {
    const QString path = ModelPath(QStringLiteral("hurricane.mdl"));
    WriteFile(path, ModelWith({kBombCode, kBombCode, kRocketCode}));
    TForm1 form;
    ChooseInTurn({path, QString()});
    form.Button1->click();
    // Kept from the first choice. The file on disk is emptied next, so labels that still show
    // these counts prove that the cancel did not lead to another Check.
    const QStringList shown = Counts(form);

    WriteFile(path, ModelWith({}));  // a Check now would show zeros
    form.Button1->click();           // cancelled

    QCOMPARE(form.load->FileName, path);
    QCOMPARE(form.save->FileName, path);
    QCOMPARE(form.load->InitialDir(), models_->path());
    QCOMPARE(form.Label1->text(), QStringLiteral("hurricane.mdl"));
    QCOMPARE(Counts(form), shown);
    // Compared with fixed numbers as well: had the first choice read nothing, zeros would have
    // equalled zeros above and the test would have passed for the wrong reason.
    QCOMPARE(shown, QStringList({"1   ", "2   ", "0   "}));
    QCOMPARE(form.TotalReferences, 3);
}

void MainFormTest::checkShowsCountsWithThreeBlanks() {
    TForm1 form;
    // Before the first Check the labels show their plain caption.
    QCOMPARE(Counts(form), QStringList({"0", "0", "0"}));
    // A value that no Check here could give. The total has to be reset by the Check, and could not
    // pass by having been 0 from the start.
    form.TotalReferences = 99;

    form.Button4->click();  // no file chosen yet
    QCOMPARE(Counts(form), QStringList({"0   ", "0   ", "0   "}));
    QCOMPARE(form.TotalReferences, 0);

    const QString path = ModelPath(QStringLiteral("p51.mdl"));
    WriteFile(path, ModelWith(std::vector<std::uint16_t>(12, kBombCode)));
    // The name is set without the dialog, which shows that Check works on load->FileName as it
    // stands when the button is pressed.
    form.load->FileName = path;
    form.Button4->click();
    QCOMPARE(Counts(form), QStringList({"0   ", "12   ", "0   "}));
    QCOMPARE(form.TotalReferences, 12);
    // The call returns the sum of its three counts: 2 + 3 + 4 = 9.
    QCOMPARE(form.ShowReferenceCounts(2, 3, 4), 9);
}

// Check of a model the window cannot read names it, once, in its message
// box, instead of showing zero counts in silence.
namespace {

// How the model comes to be out of reach. The value decides whether the file is written at all,
// what happens to it after it was chosen, and which command runs into it.
enum class Unread {
    Typed,          // a name typed in the open dialog that names no file
    MovedAway,      // chosen, then moved away; then Check
    Folder,         // a folder chosen (its name ends in .mdl)
    Unreadable,     // chosen, then made unreadable; then Check
    UndoMovedAway,  // converted, then moved away; then Undo Convert
};

}  // namespace

// Lets the enum travel in a test data column. It has to stand outside any namespace and before the
// first function that names the type in addColumn or QFETCH.
Q_DECLARE_METATYPE(Unread)

void MainFormTest::checkOfAModelItCannotReadSaysSoOnce_data() {
    QTest::addColumn<Unread>("how");
    QTest::addColumn<QString>("message");
    QTest::newRow("a typed name") << Unread::Typed
                                  << "Brennick could not check m.mdl: there is no such file.";
    QTest::newRow("moved away") << Unread::MovedAway
                                << "Brennick could not check m.mdl: there is no such file.";
    QTest::newRow("a folder") << Unread::Folder
                              << "Brennick could not check m.mdl: it is a folder.";
    QTest::newRow("unreadable") << Unread::Unreadable
                                << "Brennick could not check m.mdl: you may not read it.";
    QTest::newRow("undo of a model moved away")
        << Unread::UndoMovedAway
        << "Brennick could not undo the Convert of m.mdl: there is no such file. Nothing was "
           "changed.";
}

// All the ways end in the same state: one warning, zeros in the labels, a total of 0 and Undo
// Convert disabled.
void MainFormTest::checkOfAModelItCannotReadSaysSoOnce() {
    QFETCH(Unread, how);
    QFETCH(QString, message);
    const QString path = ModelPath(QStringLiteral("m.mdl"));
    // Makes a folder with the model's own name, so the extension looks right and only the kind of
    // entry is wrong.
    if (how == Unread::Folder) QVERIFY(QDir().mkpath(path));
    if (how != Unread::Typed && how != Unread::Folder)
        WriteFile(path, ModelWith({kRocketCode, kBombCode}));
    TForm1 form;
    QStringList shown;
    form.ShowMessage = [&](QMessageBox::Icon icon, const QString& text) {
        // The leading "1" stands for the warning icon. Icon and text are thus compared together,
        // and the length of the list shows that the message came just once.
        shown << QString::number(icon == QMessageBox::Warning) + QStringLiteral(" ") + text;
    };
    ChooseInTurn({path});
    form.Button1->click();
    // For the typed name and the folder the message is already due here, from the choice itself.
    // The other cases read the model without trouble at this point.
    QCoreApplication::processEvents();
    // The undo case needs a finished Convert, whose journal enables Undo Convert while the model
    // is still in its place.
    if (how == Unread::UndoMovedAway) form.Button2->click();

    // Declared outside the branch, so that the permissions stay away until the command and its
    // message are done.
    std::unique_ptr<brennick::test::WithPermissions> unreadable;
    if (how == Unread::MovedAway || how == Unread::UndoMovedAway)
        QVERIFY(QFile::rename(path, ModelPath(QStringLiteral("elsewhere.mdl"))));
    if (how == Unread::Unreadable) {
        unreadable = std::make_unique<brennick::test::WithPermissions>(
            FsPath(path), std::filesystem::perms::none);
        // Where taking the permissions away has no effect, the row is skipped with the reason,
        // since the file could still be read.
        if (!unreadable->ok()) QSKIP(unreadable->reason().c_str());
    }
    if (how == Unread::UndoMovedAway) {
        QVERIFY(form.Undo1->isEnabled());  // worked out before the model went
        form.Undo1->trigger();
    } else if (how == Unread::MovedAway || how == Unread::Unreadable) {
        form.Button4->click();
    }
    QCoreApplication::processEvents();
    unreadable.reset();

    QCOMPARE(shown, QStringList({"1 " + message}));
    // In the cases that start with a readable model, the labels showed one rocket and one bomb
    // after the choice. Zeros here mean that the failed command cleared those counts.
    QCOMPARE(Counts(form), QStringList({"0   ", "0   ", "0   "}));
    QCOMPARE(form.TotalReferences, 0);
    QVERIFY(!form.Undo1->isEnabled());
    QVERIFY(errors_.isEmpty());
}

// The model holds one reference of each kind, so a Convert makes three passes that can be followed
// in the bar and the labels.
void MainFormTest::convertCountsDownRepaintsAndBeepsOnce() {
    const QString path = ModelPath(QStringLiteral("zero.mdl"));
    const QByteArray before = ModelWith({kRocketCode, kBombCode, kDropTankCode});
    WriteFile(path, before);

    TForm1 form;
    form.show();
    // Only a window on the screen gets paint events, and the recorders below depend on them.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    ChooseInTurn({path});
    form.Button1->click();

    // Connected after the model was chosen, so the list holds the moves of the Convert alone.
    QList<int> positions;
    connect(form.ProgressBar1, &QProgressBar::valueChanged, this,
            [&](int value) { positions.append(value); });
    PaintRecorder bombs;
    PaintRecorder bar;
    form.Label5->installEventFilter(&bombs);
    form.ProgressBar1->installEventFilter(&bar);

    form.Button2->click();  // no event is processed until it returns

    // The share of references still to go, in whole percent: 3 of 3 is 100, 2 of 3 is 66, 1 of 3
    // is 33, and 0 ends the run. The signal comes only when the value changes, so no value is
    // listed twice in a row.
    QCOMPARE(positions, QList<int>({100, 66, 33, 0}));
    QCOMPARE(beeps_, 1);
    // Every Check shows zeros and then the bombs left before the pass; each
    // was painted at once, while Convert kept the window from its event loop.
    QCOMPARE(bombs.painted, QStringList({"0   ", "1   ", "0   ", "1   ", "0   ", "1   ", "0   "}));
    // The same four values as the signal gave: each position was drawn before the next one
    // replaced it.
    QCOMPARE(bar.painted, QStringList({"100", "66", "33", "0"}));
    QCOMPARE(Counts(form), QStringList({"0   ", "0   ", "0   "}));
    QCOMPARE(form.TotalReferences, 0);

    // The whole file is compared, so besides the filler in the records the gaps between them have
    // to be unchanged, byte for byte.
    QByteArray expected = before;
    const QByteArray filler = QByteArray::fromHex("0200").repeated(10);
    for (int record = 0; record < 3; ++record) expected.replace(6 + record * 26, 20, filler);
    QCOMPARE(ReadFile(path), expected);
}

void MainFormTest::convertWithoutAJournalChangesNothing_data() {
    QTest::addColumn<bool>("fileInTheWay");
    QTest::newRow("a file where the state folder should be") << true;
    QTest::newRow("an unwritable state folder") << false;
}

void MainFormTest::convertWithoutAJournalChangesNothing() {
    // Convert writes nothing it could not undo: the passes run as for a file
    // that cannot be written, and then one message says why.
    QFETCH(bool, fileInTheWay);
    // One rocket and two bombs make three passes, none of which may change the file.
    const QString path = ModelPath(QStringLiteral("spitfire.mdl"));
    const QByteArray before = ModelWith({kRocketCode, kBombCode, kBombCode});
    WriteFile(path, before);
    // Both guards are declared out here so that they last until the end of the test, with the
    // window and its Convert inside their life.
    std::unique_ptr<TestStateFolder> elsewhere;
    std::unique_ptr<Unwritable> locked;
    if (fileInTheWay) {
        WriteFile(ModelPath(QStringLiteral("taken")), "x");
        // The state folder is asked for below a plain file, a place where no folder can be made.
        elsewhere =
            std::make_unique<TestStateFolder>(FsPath(ModelPath(QStringLiteral("taken"))) / "state");
    } else {
        // The journals' folder has to exist before it can be locked.
        std::filesystem::create_directories(state_->Journals());
        locked = std::make_unique<Unwritable>(state_->Journals());
        if (!locked->ok()) QSKIP(locked->reason().c_str());
    }

    TForm1 form;
    QStringList messages;
    form.ShowMessage = [&](QMessageBox::Icon, const QString& text) { messages << text; };
    ChooseInTurn({path});
    form.Button1->click();
    QList<int> positions;
    connect(form.ProgressBar1, &QProgressBar::valueChanged, this,
            [&](int value) { positions.append(value); });
    form.Button2->click();

    // The bar counts down to 0 as in a Convert that works, although each pass leaves its record in
    // place.
    QCOMPARE(positions, QList<int>({100, 66, 33, 0}));
    // The counts are back at what the file holds, not at the zeros that a finished Convert would
    // show.
    QCOMPARE(Counts(form), QStringList({"1   ", "2   ", "0   "}));
    QCOMPARE(form.TotalReferences, 3);
    QCOMPARE(beeps_, 1);
    QVERIFY(errors_.isEmpty());
    // Three passes fail for the same reason, but the user is told once, after the run.
    QCOMPARE(messages.size(), 1);
    QVERIFY2(MessageMatches(QStringLiteral("Brennick could not convert spitfire.mdl: its journal "
                                           "cannot be written (\u2026). Nothing was changed."),
                            messages.value(0)),
             qPrintable(messages.value(0)));
    // The proof of "Nothing was changed" in the message: every byte is as it was.
    QCOMPARE(ReadFile(path), before);
}

// Convert runs from the window and the undo through the engine, which is given only the path. What
// the window leaves on disk therefore has to be enough to go back.
void MainFormTest::convertCanBeUndone() {
    const QString path = ModelPath(QStringLiteral("zero.mdl"));
    const QByteArray before = ModelWith({kRocketCode, kDropTankCode});
    WriteFile(path, before);
    TForm1 form;
    ChooseInTurn({path});
    form.Button1->click();
    form.Button2->click();
    QCOMPARE(Counts(form), QStringList({"0   ", "0   ", "0   "}));
    // Without this check, a Convert that did nothing would make the undo below look right.
    QVERIFY(ReadFile(path) != before);
    const brennick::UndoReport undo = brennick::RunUndo(FsPath(path));
    QCOMPARE(undo.error, std::string());
    QCOMPARE(ReadFile(path), before);
}

// Undo Convert and the window's messages, one case per row: how the model
// and its journal stand when it is chosen, what happens to them after that
// (the window works them out again only at its own commands), which command
// runs, and what the window then shows and the model holds.
namespace {

// The state is built with the engine before the window exists, so the window meets it as it would
// a file left over from an earlier run.
enum class Before {
    Plain,               // never converted
    Converted,           // a finished Convert's journal stands
    InterruptedConvert,  // a Convert stopped after its first record
    InterruptedUndo,     // an undo stopped after its first record
    NoStateFolder,       // a file lies where the state folder would be
};

// Applied after the model was chosen and before the command. What the window worked out at the
// choice is then out of date, and the command has to find the true state itself.
enum class Meanwhile {
    Nothing,
    ReadOnly,           // the model cannot be written (on Windows: held open)
    StateFolderLocked,  // the journals' folder cannot be written
    Changed,            // a record rewritten, same size, time of change put back
    UndoneElsewhere,    // brennick-cli undo (the engine) gave the bytes back
    AnotherRunHolds,    // another run holds the model's run lock during the command
};

// The run lock of a model, taken as another run takes it: through a file of
// its own (the lock belongs to that file, not to the process).
class HeldByAnotherRun {
  public:
    // Opens the model first and tries for the lock only if that worked. Either failure leaves its
    // words in reason_, and success leaves reason_ empty.
    explicit HeldByAnotherRun(const std::filesystem::path& model) {
        std::string error;
        if (!file_.Open(model, brennick::files::RegularFile::Mode::Update, error) ||
            brennick::files::TryLockForRun(file_, error) != brennick::files::RunLock::Taken)
            reason_ = "cannot take the model's run lock: " + error;
    }
    // Empty means that the lock is held. The test has to look before it runs the command, since
    // without the lock the command would simply work.
    const std::string& reason() const { return reason_; }

  private:
    // The lock belongs to this open file, so it has to stay a member. A file local to the
    // constructor would be gone before the command ran.
    brennick::files::RegularFile file_;
    std::string reason_;
};

// What the file has to hold after the command. AsBefore refers to the bytes read after the change
// made meanwhile, so it fits a model that was altered or restored in between as well.
enum class Holds {
    Original,   // the bytes from before any Convert
    Converted,  // every record holds filler
    AsBefore,   // what it held just before the command
};

}  // namespace

// The three enums are columns of the table below, so Qt has to know them before it.
Q_DECLARE_METATYPE(Before)
Q_DECLARE_METATYPE(Meanwhile)
Q_DECLARE_METATYPE(Holds)

void MainFormTest::undoConvertAndWhatTheWindowSays_data() {
    // The columns follow the course of one row: the state on disk, what the window shows on
    // choosing the model, what happens next, the command, and then the message, the bytes and the
    // state of Undo Convert.
    QTest::addColumn<Before>("before");
    QTest::addColumn<bool>("enabled");  // Undo Convert, once the model is chosen
    QTest::addColumn<QString>("notice");
    QTest::addColumn<Meanwhile>("meanwhile");
    QTest::addColumn<bool>("undo");  // File › Undo Convert, else Convert
    QTest::addColumn<QString>("message");
    QTest::addColumn<Holds>("holds");
    QTest::addColumn<bool>("enabledAfter");

    // A Convert or an undo cut short leaves the model partly converted:
    // the window names it so, and either command goes on from there.
    const QString convertInterrupted = QStringLiteral(
        "m.mdl is partly converted: a Convert or an undo of it was cut short. Convert finishes "
        "the Convert; File \u203a Undo Convert gives back the model from before.");
    // An undo cut short leaves the same kind of half-done file as a Convert cut short, and the
    // window uses one text for both.
    const QString undoInterrupted = convertInterrupted;
    // The "…" covers the system's reason, which differs between the two ways of keeping the
    // journal from being written.
    const QString journal = QStringLiteral(
        "Brennick could not convert m.mdl: its journal cannot be written (\u2026). Nothing was "
        "changed.");

    // Undo Convert goes from disabled to enabled, because the run leaves a journal that can give
    // the model back. The next row is the opposite: after the undo there is nothing left to give
    // back.
    QTest::newRow("a Convert that works")
        << Before::Plain << false << QString() << Meanwhile::Nothing << false << QString()
        << Holds::Converted << true;
    QTest::newRow("an Undo that works")
        << Before::Converted << true << QString() << Meanwhile::Nothing << true << QString()
        << Holds::Original << false;
    QTest::newRow("Convert of a read-only model")
        << Before::Plain << false << QString() << Meanwhile::ReadOnly << false
        << "Brennick could not convert m.mdl: " + kReadOnly + ". Nothing was changed."
        << Holds::AsBefore << false;
    // A failed undo keeps Undo Convert enabled. The journal still fits the unchanged file, so the
    // user can try again once the model can be written.
    QTest::newRow("Undo of a read-only model")
        << Before::Converted << true << QString() << Meanwhile::ReadOnly << true
        << "Brennick could not undo the Convert of m.mdl: " + kReadOnly + ". Nothing was changed."
        << Holds::AsBefore << true;
    QTest::newRow("a file where the state folder should be")
        << Before::NoStateFolder << false << QString() << Meanwhile::Nothing << false << journal
        << Holds::AsBefore << false;
    QTest::newRow("an unwritable state folder")
        << Before::Plain << false << QString() << Meanwhile::StateFolderLocked << false << journal
        << Holds::AsBefore << false;
    // Undo Convert is enabled from the time of the choice, but the bytes no longer fit the
    // journal. The command refuses, and the item is disabled from then on.
    QTest::newRow("changed since it was converted")
        << Before::Converted << true << QString() << Meanwhile::Changed << true
        << QStringLiteral(
               "Brennick could not undo the Convert of m.mdl: it changed since it was converted. "
               "Nothing was changed.")
        << Holds::AsBefore << false;
    // The command finds the original bytes already there. It writes nothing, says so, and leaves
    // Undo Convert disabled.
    QTest::newRow("nothing to undo")
        << Before::Converted << true << QString() << Meanwhile::UndoneElsewhere << true
        << QStringLiteral(
               "Brennick could not undo the Convert of m.mdl: it already holds its bytes from "
               "before the Convert. Nothing was changed.")
        << Holds::AsBefore << false;
    const QString anotherRun =
        QStringLiteral("another Convert or undo of it is running. Nothing was changed.");
    // In the three rows with another run, nothing is written and Undo Convert stays as it was
    // before the command: disabled for the original model, enabled for the converted one.
    QTest::newRow("Convert of an original model another run holds")
        << Before::Plain << false << QString() << Meanwhile::AnotherRunHolds << false
        << "Brennick could not convert m.mdl: " + anotherRun << Holds::AsBefore << false;
    // A converted model has no references left to overwrite, yet the message about the other run
    // still has to come.
    QTest::newRow("Convert of a converted model another run holds")
        << Before::Converted << true << QString() << Meanwhile::AnotherRunHolds << false
        << "Brennick could not convert m.mdl: " + anotherRun << Holds::AsBefore << true;
    QTest::newRow("Undo of a model another run holds")
        << Before::Converted << true << QString() << Meanwhile::AnotherRunHolds << true
        << "Brennick could not undo the Convert of m.mdl: " + anotherRun << Holds::AsBefore << true;
    // The last four rows pair both interruptions with both commands. The command alone decides the
    // result: Convert ends with every record converted, Undo Convert with the original bytes,
    // whichever run was cut short.
    QTest::newRow("interrupted Convert, Convert finishes it")
        << Before::InterruptedConvert << true << convertInterrupted << Meanwhile::Nothing << false
        << QString() << Holds::Converted << true;
    QTest::newRow("interrupted Convert, Undo goes back")
        << Before::InterruptedConvert << true << convertInterrupted << Meanwhile::Nothing << true
        << QString() << Holds::Original << false;
    QTest::newRow("interrupted undo, Undo finishes it")
        << Before::InterruptedUndo << true << undoInterrupted << Meanwhile::Nothing << true
        << QString() << Holds::Original << false;
    QTest::newRow("interrupted undo, Convert converts again")
        << Before::InterruptedUndo << true << undoInterrupted << Meanwhile::Nothing << false
        << QString() << Holds::Converted << true;
}

// The order of the steps matters: build the state on disk, choose the model, check the notice,
// change things behind the window's back, run the command, and only then compare messages and
// bytes.
void MainFormTest::undoConvertAndWhatTheWindowSays() {
    QFETCH(Before, before);
    QFETCH(bool, enabled);
    QFETCH(QString, notice);
    QFETCH(Meanwhile, meanwhile);
    QFETCH(bool, undo);
    QFETCH(QString, message);
    QFETCH(Holds, holds);
    QFETCH(bool, enabledAfter);

    const QString path = ModelPath(QStringLiteral("m.mdl"));
    const QByteArray original = ModelWith({kRocketCode, kBombCode, kDropTankCode});
    WriteFile(path, original);
    // Stops a run after its first record.
    const auto afterOne = [] { return [asked = 0]() mutable { return asked++ >= 1; }; };
    std::unique_ptr<TestStateFolder> elsewhere;
    if (before == Before::NoStateFolder) {
        WriteFile(ModelPath(QStringLiteral("taken")), "x");
        // Held until the end of the test, because the window looks for its journals in this folder
        // whenever a command runs.
        elsewhere =
            std::make_unique<TestStateFolder>(FsPath(ModelPath(QStringLiteral("taken"))) / "state");
    }
    // The interrupted undo needs a complete Convert first. Only the interrupted Convert is given a
    // stop, so the other states get a run that goes to its end.
    if (before != Before::Plain && before != Before::NoStateFolder) {
        brennick::ConvertOptions options;
        // Each call of afterOne gives a new counter. The first question is answered with no (0 >=
        // 1), the second with yes (1 >= 1), so one record is written and the run stops before the
        // next.
        if (before == Before::InterruptedConvert) options.stopRequested = afterOne();
        const brennick::ConvertReport report = brennick::RunConvert(FsPath(path), {}, options);
        // Guards the preparation: a stop that came too late or not at all would leave a different
        // state on disk from the one the row is named after.
        QCOMPARE(report.interrupted, before == Before::InterruptedConvert);
    }
    if (before == Before::InterruptedUndo) {
        brennick::UndoOptions options;
        options.stopRequested = afterOne();
        QVERIFY(brennick::RunUndo(FsPath(path), options).interrupted);
    }

    TForm1 form;
    // One list for both, so that the order of beep and message can be checked as well as their
    // number.
    QStringList shown;  // beeps and messages, in turn
    form.ShowMessage = [&](QMessageBox::Icon icon, const QString& text) {
        shown << (icon == QMessageBox::Information ? QStringLiteral("information: ")
                  : icon == QMessageBox::Warning   ? QStringLiteral("warning: ")
                                                   : QStringLiteral("other: ")) +
                     text;
    };
    // Replaces the handler from init, so beeps_ stays at 0 in this test and the beeps go into the
    // shared list.
    brennick::platform::SetBeepHandler([&] { shown << QStringLiteral("beep"); });
    ChooseInTurn({path});
    form.Button1->click();
    QCOMPARE(form.Undo1->isEnabled(), enabled);
    QCOMPARE(shown, QStringList());  // the notice waits for the event loop
    // Two rounds, so that a message which the first round only puts in the queue is seen here and
    // not mistaken for one from the command.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(shown, notice.isEmpty() ? QStringList() : QStringList({"information: " + notice}));
    // From here the list belongs to the command: entry 0 has to be its beep and entry 1 its
    // message, if there is one.
    shown.clear();

    std::unique_ptr<Unwritable> locked;
    if (meanwhile == Meanwhile::ReadOnly) locked = std::make_unique<Unwritable>(FsPath(path));
    if (meanwhile == Meanwhile::StateFolderLocked) {
        std::filesystem::create_directories(state_->Journals());
        locked = std::make_unique<Unwritable>(state_->Journals());
    }
    // The row is skipped if the lock has no effect, because the command would then succeed and the
    // expected failure could not come.
    if (locked && !locked->ok()) QSKIP(locked->reason().c_str());
    if (meanwhile == Meanwhile::Changed) {
        // Size and time of change both stay the same, so only reading the bytes can show that the
        // file is another. Offset 32 is 6 + 26, the start of the second record.
        const auto when = std::filesystem::last_write_time(FsPath(path));
        QByteArray changed = ReadFile(path);
        changed.replace(32, 20, QByteArray(20, '\x33'));
        WriteFile(path, changed);
        std::filesystem::last_write_time(FsPath(path), when);
    }
    if (meanwhile == Meanwhile::UndoneElsewhere)
        QCOMPARE(brennick::RunUndo(FsPath(path)).error, std::string());
    // Empty unless the row needs it, because making the object already takes the lock.
    std::optional<HeldByAnotherRun> held;
    if (meanwhile == Meanwhile::AnotherRunHolds) {
        held.emplace(FsPath(path));
        if (!held->reason().empty()) QFAIL(held->reason().c_str());
    }
    // Read after the changes made meanwhile and just before the command, so rows with AsBefore
    // show what the command itself did to the file.
    const QByteArray beforeTheCommand = ReadFile(path);

    // The window has not looked again since the model was chosen.
    if (undo) QVERIFY(form.Undo1->isEnabled());
    (undo ? form.Undo1 : form.SaveAs1)->trigger();
    // The locks are lifted before the bytes are read back and before the closing Check, so that
    // neither can fail because of the lock.
    locked.reset();
    held.reset();

    // The beep comes first and whether or not the command worked, as the mark that the run is
    // over.
    QCOMPARE(shown.value(0), QStringLiteral("beep"));
    // One entry for the beep, and a second only where a message is expected. A message shown
    // twice, or a second beep, would make the list too long.
    QCOMPARE(shown.size(), message.isEmpty() ? 1 : 2);
    if (!message.isEmpty())
        QVERIFY2(MessageMatches("warning: " + message, shown.value(1)), qPrintable(shown.value(1)));
    const QByteArray expected = holds == Holds::Original    ? original
                                : holds == Holds::Converted ? Converted(original, 3)
                                                            : beforeTheCommand;
    // Compared as hex text, so that a failure prints readable bytes.
    QCOMPARE(ReadFile(path).toHex(), expected.toHex());
    QCOMPARE(form.Undo1->isEnabled(), enabledAfter);
    // What a fresh Check shows is what the window shows.
    const QStringList counts = Counts(form);
    // The counts were taken before this click. A Check that changes them would mean that the
    // command had left outdated numbers in the window.
    form.Button4->click();
    QCOMPARE(Counts(form), counts);
    QVERIFY(errors_.isEmpty());
}

// The counterpart of the Convert test: the same three records and the same countdown, but in the
// labels only the closing Check shows.
void MainFormTest::undoCountsDownChecksAndBeepsOnce() {
    const QString path = ModelPath(QStringLiteral("zero.mdl"));
    const QByteArray before = ModelWith({kRocketCode, kBombCode, kDropTankCode});
    WriteFile(path, before);
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    ChooseInTurn({path});
    form.Button1->click();
    form.Button2->click();
    QVERIFY(form.Undo1->isEnabled());
    // Forgets the beep of the Convert that prepared the model.
    beeps_ = 0;

    // The recorders are attached after the Convert, whose own countdown would otherwise stand at
    // the head of each list.
    QList<int> positions;
    connect(form.ProgressBar1, &QProgressBar::valueChanged, this,
            [&](int value) { positions.append(value); });
    PaintRecorder bombs;
    PaintRecorder bar;
    form.Label5->installEventFilter(&bombs);
    form.ProgressBar1->installEventFilter(&bar);

    form.Undo1->trigger();  // no event is processed until it returns

    // As Convert counts down: the bar before each record, then the closing
    // Check (zeros, then the counts given back), each painted at once.
    QCOMPARE(positions, QList<int>({100, 66, 33, 0}));
    QCOMPARE(bar.painted, QStringList({"100", "66", "33", "0"}));
    // Only one pair is listed, where a Convert of the same model repaints this label before every
    // pass.
    QCOMPARE(bombs.painted, QStringList({"0   ", "1   "}));
    QCOMPARE(Counts(form), QStringList({"1   ", "1   ", "1   "}));
    QCOMPARE(form.TotalReferences, 3);
    QCOMPARE(beeps_, 1);
    QCOMPARE(ReadFile(path), before);
    QVERIFY(!form.Undo1->isEnabled());
}

void MainFormTest::undoAsksWhichJournalWhenTheyDisagree() {
    // A copy of a model whose Convert was cut short: the journal was kept
    // for the other file, so Undo Convert asks before it takes it.
    const QString first = ModelPath(QStringLiteral("first.mdl"));
    const QString copy = ModelPath(QStringLiteral("copy.mdl"));
    const QByteArray before = ModelWith({kRocketCode, kBombCode, kDropTankCode});
    WriteFile(first, before);
    brennick::ConvertOptions stopAfterOne;
    // The counter lives in the lambda itself: no to the first question, yes to the second, so
    // exactly one record is converted before the run stops.
    stopAfterOne.stopRequested = [asked = 0]() mutable { return asked++ >= 1; };
    QVERIFY(brennick::RunConvert(FsPath(first), {}, stopAfterOne).interrupted);
    // The copy has the same half-converted bytes under another name, so content speaks for the
    // journal and the path against it.
    WriteFile(copy, ReadFile(first));
    // Kept so that the end of the test can show that the undo really changed the copy.
    const QByteArray cut = ReadFile(copy);

    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    ChooseInTurn({copy});
    form.Button1->click();
    QVERIFY(form.Undo1->isEnabled());
    QStringList offered;
    // The trigger below does not return while a dialog is open, so the answer has to come from
    // inside the dialog's own event loop. A timer of 0 looks again at every turn until it finds
    // one.
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
        // A message box in front would hold up the run, so it is closed first and the next turn
        // looks for the question.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            box->accept();
            return;
        }
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        // Stops a second answer. Once the list is filled the question counts as answered, even if
        // the timer fires again before the dialog has gone.
        if (!dialog || !offered.isEmpty()) return;
        offered = dialog->comboBoxItems();
        // Takes the first journal offered by its text and confirms, as a user choosing from the
        // list would.
        dialog->setTextValue(offered.value(0));
        dialog->accept();
    });
    answer.start(0);
    form.Undo1->trigger();
    answer.stop();
    // There is a single candidate and still a question. The other file's name in the entry lets
    // the user see whose journal it is.
    QCOMPARE(offered.size(), 1);
    QVERIFY(offered[0].contains(QStringLiteral("first.mdl")));
    QCOMPARE(ReadFile(copy), before);
    QVERIFY(cut != before);
}

void MainFormTest::undoConvertFromTheKeyboard() {
    // Ctrl+Z, and the File menu walked with the arrow keys, as the other items.
    const QString path = ModelPath(QStringLiteral("keys.mdl"));
    const QByteArray before = ModelWith({kRocketCode, kBombCode});
    WriteFile(path, before);
    TForm1 form;
    form.show();
    // Shortcuts and key presses reach only the active window, so the test asks for that state and
    // then waits for it.
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    ChooseInTurn({path});
    form.Button1->click();

    QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);  // disabled: nothing happens
    QCOMPARE(beeps_, 0);
    form.Button2->click();
    QVERIFY(ReadFile(path) != before);
    QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(ReadFile(path), before);
    // One beep for the Convert and one for the undo. The first Ctrl+Z, pressed while the item was
    // disabled, added none.
    QCOMPARE(beeps_, 2);

    form.Button2->click();
    QVERIFY(ReadFile(path) != before);
    // Opens the File menu from the menu bar, as moving onto it with the keyboard does. The arrow
    // keys are then sent to the opened menu.
    form.MainMenu1->setActiveAction(form.File1->menuAction());
    QTRY_VERIFY(form.File1->isVisible());
    QStringList walked;
    // The menu has five commands and a separator, so six steps go once round it. The limit ends
    // the walk if Undo Convert cannot be reached.
    while (form.File1->activeAction() != form.Undo1 && walked.size() < 6) {
        QTest::keyClick(form.File1, Qt::Key_Down);
        walked << (form.File1->activeAction() ? form.File1->activeAction()->text() : QString());
    }
    QCOMPARE(walked,
             QStringList({"Select MDL File", "Check Current MDL", "Convert MDL", "Undo Convert"}));
    // Return runs the item the walk stopped on. The bytes are the proof that it was Undo Convert.
    QTest::keyClick(form.File1, Qt::Key_Return);
    QCOMPARE(ReadFile(path), before);
    QVERIFY(form.close());
}

void MainFormTest::convertWithNoModelSaysNothing() {
    TForm1 form;
    QStringList messages;
    form.ShowMessage = [&](QMessageBox::Icon, const QString& text) { messages << text; };
    form.Button2->click();
    form.Undo1->trigger();  // disabled: nothing
    // The beep comes from the Convert alone, which signals its end even with nothing to do. The
    // disabled item stays silent.
    QCOMPARE(beeps_, 1);
    QCOMPARE(messages, QStringList());
    QVERIFY(!form.Undo1->isEnabled());
}

// A Convert or an undo keeps the window from its event loop. Input that
// comes meanwhile is never acted on: the controls are disabled while the run
// goes on, and what was queued is dropped when it ends. Each row queues one
// kind of input from inside the run (where the bar moves) and then lets the
// event loop come round.
namespace {

// The kinds of input tried in the middle of a run. Most are put in the event queue and would be
// acted on only after the run, while Ctrl+Z and the menu items act at once, during it.
enum class Queued {
    ClickOnChoose,  // a click on "?", which would open the file dialog
    ClickOnConvert,
    ClickOnCheck,
    ClickOnExit,
    SpaceOnFocused,  // Space on the button that has the focus
    CloseBox,
    CtrlZ,      // Ctrl+Z, at once (a shortcut cannot wait in the queue)
    MenuItems,  // each File menu item chosen, at once
    DropOfAModel,  // another model dropped on the window
};

// Queues a press and its release, which the button sees as a click only when the event loop next
// turns. The queue owns posted events and deletes them, so they are made with new. After the
// release no button is down, which is why the two differ in their last button state.
void PostClick(QWidget* target) {
    const QPointF at(5, 5);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QCoreApplication::postEvent(
            target,
            new QMouseEvent(type, at, target->mapToGlobal(at), Qt::LeftButton,
                            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                            Qt::NoModifier));
    }
}

}  // namespace

Q_DECLARE_METATYPE(Queued)

void MainFormTest::inputDuringARunIsDropped_data() {
    QTest::addColumn<bool>("undo");  // the run: Undo Convert, else Convert
    QTest::addColumn<Queued>("queued");
    // Nine kinds of input, each tried during a Convert and during an undo, make 18 rows.
    const std::pair<Queued, const char*> inputs[] = {
        {Queued::ClickOnChoose, "a click on ?"},
        {Queued::ClickOnConvert, "a click on Convert"},
        {Queued::ClickOnCheck, "a click on Check"},
        {Queued::ClickOnExit, "a click on Exit"},
        {Queued::SpaceOnFocused, "Space on the focused button"},
        {Queued::CloseBox, "the close box"},
        {Queued::CtrlZ, "Ctrl+Z"},
        {Queued::MenuItems, "the menu items"},
        {Queued::DropOfAModel, "a model dropped"},
    };
    for (const auto& [queued, name] : inputs) {
        QTest::addRow("Convert, %s", name) << false << queued;
        QTest::addRow("Undo Convert, %s", name) << true << queued;
    }
}

// The run is started with a key, the input arrives at the first move of the bar, and afterwards
// only the run itself may have left a trace.
void MainFormTest::inputDuringARunIsDropped() {
    QFETCH(bool, undo);
    QFETCH(Queued, queued);
    const QString path = ModelPath(QStringLiteral("busy.mdl"));
    const QByteArray original = ModelWith({kRocketCode, kBombCode, kDropTankCode});
    WriteFile(path, original);
    TForm1 form;
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    ChooseInTurn({path});
    form.Button1->click();
    // The undo rows need a converted model, which also means that the file holds filler when the
    // run starts.
    if (undo) form.Button2->click();
    const QByteArray before = ReadFile(path);
    int dialogs = 0;
    // Counts openings and cancels them. It replaces the chooser with fixed answers, so a click on
    // "?" that slips through shows up as a number.
    TFileDialog::SetChooser([&](const TFileDialog&) -> std::optional<QString> {
        ++dialogs;
        return std::nullopt;
    });
    beeps_ = 0;

    // Every command the window could carry out, as it carries it out.
    QStringList done;
    // The signals are noted by object name. The command that starts the run sends one too, so the
    // list has to end up with exactly that one entry.
    const QList<QPushButton*> buttons = {form.Button1, form.Button2, form.Button3, form.Button4};
    for (QPushButton* button : buttons)
        connect(button, &QPushButton::clicked, this,
                [&done, button] { done << button->objectName(); });
    const QList<QAction*> items = {form.Load1, form.Save1, form.SaveAs1,
                                   form.Undo1, form.Exit1, form.About1};
    for (QAction* item : items)
        connect(item, &QAction::triggered, this, [&done, item] { done << item->objectName(); });

    const QString other = ModelPath(QStringLiteral("dropped.mdl"));
    WriteFile(other, original);
    // The drop events hold only a pointer to this data, so it has to live until the queue has been
    // emptied. As a local of the whole test it does.
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(other)});

    QStringList enabledDuring;
    // The bar moves several times in a run, and the input is to be queued at the first move alone.
    bool queuedOnce = false;
    connect(form.ProgressBar1, &QProgressBar::valueChanged, this, [&] {
        if (queuedOnce) return;
        queuedOnce = true;
        // Looked at from inside the run, the one moment when the controls have to be disabled.
        // Before and after it they are enabled.
        for (QPushButton* button : buttons)
            if (button->isEnabled()) enabledDuring << button->objectName();
        for (QAction* item : items)
            if (item->isEnabled()) enabledDuring << item->objectName();
        if (form.File1->menuAction()->isEnabled()) enabledDuring << QStringLiteral("File menu");
        switch (queued) {
            case Queued::ClickOnChoose:
                PostClick(form.Button1);
                break;
            case Queued::ClickOnConvert:
                PostClick(form.Button2);
                break;
            case Queued::ClickOnCheck:
                PostClick(form.Button4);
                break;
            case Queued::ClickOnExit:
                PostClick(form.Button3);
                break;
            case Queued::SpaceOnFocused:
                // The press and the release of the key are both needed, since a button clicks on
                // the release of Space.
                for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
                    QCoreApplication::postEvent(
                        form.Button2,
                        new QKeyEvent(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")));
                break;
            case Queued::CloseBox:
                // Sent to the native window object, where a click on the close box arrives from
                // the system, and not to the widget.
                QCoreApplication::postEvent(form.windowHandle(), new QCloseEvent);
                break;
            case Queued::CtrlZ:
                QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);
                break;
            case Queued::MenuItems:
                // Triggering a disabled action does nothing, so none of these may reach the list
                // of commands carried out.
                for (QAction* item : items) item->trigger();
                break;
            case Queued::DropOfAModel:
                // The drag has to enter before it can drop, so the events are queued in the order
                // in which a real one sends them.
                QCoreApplication::postEvent(
                    &form, new QDragEnterEvent(QPoint(150, 60), Qt::CopyAction, &dropped,
                                               Qt::LeftButton, Qt::NoModifier));
                QCoreApplication::postEvent(
                    &form, new QDropEvent(QPointF(150, 60), Qt::CopyAction, &dropped,
                                          Qt::LeftButton, Qt::NoModifier));
                break;
        }
    });

    // Started from the keyboard, as a user would: Space on Convert, Ctrl+Z.
    form.Button2->setFocus();
    // Each run starts from a key, so the focus is on Convert in both cases and can be compared at
    // the end.
    if (undo) {
        QVERIFY(form.Undo1->isEnabled());
        QTest::keyClick(&form, Qt::Key_Z, Qt::ControlModifier);
    } else {
        QTest::keyClick(form.Button2, Qt::Key_Space);
    }
    // If the bar had not moved, no input would have been queued and the checks below would prove
    // nothing.
    QVERIFY(queuedOnce);
    // Several rounds, because one event may queue others and a single round might leave a late
    // effect unseen.
    for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();

    QCOMPARE(enabledDuring, QStringList());
    // Only the command that was asked for. Any input that got through would add its own name here.
    QCOMPARE(done, QStringList({undo ? QStringLiteral("Undo1") : QStringLiteral("Button2")}));
    QCOMPARE(dialogs, 0);
    // A second run would have beeped again.
    QCOMPARE(beeps_, 1);
    QVERIFY(form.isVisible());
    // The dropped model was not taken either: the path is still that of the first one.
    QCOMPARE(form.load->FileName, path);
    QCOMPARE(ReadFile(path).toHex(), (undo ? original : Converted(before, 3)).toHex());
    // Afterwards the window takes input again, where the run left the focus.
    QCOMPARE(QApplication::focusWidget(), form.Button2);
    for (QPushButton* button : buttons) QVERIFY(button->isEnabled());
    // After a Convert every item is enabled. After an undo Undo Convert is not, because nothing is
    // left to give back.
    for (QAction* item : items) QCOMPARE(item->isEnabled(), item != form.Undo1 || !undo);
    // The dropping has to end with the run: a click queued now is acted on, and Check appears as
    // the second command in the list.
    PostClick(form.Button4);
    QCoreApplication::processEvents();
    QCOMPARE(done.value(1), QStringLiteral("Button4"));
    QVERIFY(form.close());
}

void MainFormTest::interruptedModelAtStartUpIsNamedOnceTheWindowShows() {
    // Started with a model whose Convert was cut short ("Open with"): the
    // window's own message box names it once the window shows.
    const QString path = ModelPath(QStringLiteral("cut short.mdl"));
    WriteFile(path, ModelWith({kRocketCode, kBombCode}));
    brennick::ConvertOptions options;
    options.stopRequested = [asked = 0]() mutable { return asked++ >= 1; };
    // Makes sure the file really is half converted before the program starts on it.
    QVERIFY(brennick::RunConvert(FsPath(path), {}, options).interrupted);

    QStringList seen;
    QTimer look;  // until the box shows: a box left open would block the test
    connect(&look, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        // The four entries are whether the main window shows, the title, the text, and whether the
        // icon is that for information. The first one is the point of the test: the box may not
        // come before the window.
        seen << QString::number(Form1 && Form1->isVisible()) << box->windowTitle() << box->text()
             << QString::number(box->icon() == QMessageBox::Information);
        box->accept();
        // Exactly four entries mean that this was the first box. The click on Exit waits for a
        // later turn, after the box has been told to close. A second box would bring eight entries
        // and fail the comparison.
        if (seen.size() == 4) QTimer::singleShot(0, Form1, [] { Form1->Button3->click(); });
    });
    look.start(0);
    // Returns only once the main window has closed, so the timer above has to do all the work
    // while it runs.
    QCOMPARE(brennick::RunProgram(*qApp, {path}), 0);
    QCOMPARE(seen, QStringList({"1", "Brennick",
                                "cut short.mdl is partly converted: a Convert or an undo of it was "
                                "cut short. Convert finishes the Convert; File \u203a Undo "
                                "Convert gives back the model from before.",
                                "1"}));
}

void MainFormTest::reasonsInTheWindowsWords_data() {
    // Each kind of failure the engine reports, with the system's words it may
    // carry, and the window's words for it.
    QTest::addColumn<int>("kind");
    // The system's words as the engine passes them on. Most rows expect the window to leave them
    // out. Only an unwritable journal and the errors in reading or writing show them, in brackets.
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("reason");
    using K = brennick::FailureKind;
    // Takes the kind as a number, so the enum needs no registration with Qt, and both texts as
    // UTF-8.
    const auto row = [](const char* name, K kind, const char* system, const char* reason) {
        QTest::newRow(name) << static_cast<int>(kind) << QString::fromUtf8(system)
                            << QString::fromUtf8(reason);
    };
    row("read-only", K::ReadOnly, "Permission denied", "it is read-only");
    row("in use", K::InUseByAnotherProgram, "", "it is in use by another program");
    row("another run", K::AnotherRun, "", "another Convert or undo of it is running");
    row("missing", K::Missing, "No such file or directory", "there is no such file");
    row("may not read", K::NotPermitted, "Permission denied", "you may not read it");
    row("a folder", K::Folder, "is a folder", "it is a folder");
    row("a device", K::NotAFile, "not a regular file", "it is not a regular file");
    row("changed since read", K::ChangedSinceRead, "", "it changed since it was read");
    row("changed by another program", K::ChangedByAnotherProgram, "",
        "another program changed it while Brennick worked on it");
    row("changed since converted", K::ChangedSinceConverted, "",
        "it changed since it was converted");
    row("nothing to undo", K::NothingToUndo, "", "there is nothing to undo");
    row("journal unwritable", K::JournalUnwritable, "No space left on device",
        "its journal cannot be written (No space left on device)");
    row("journal damaged", K::JournalDamaged, "", "its journal is damaged");
    row("journals disagree", K::JournalsDisagree, "",
        "more than one journal could serve it, and they do not agree");
    row("read error", K::ReadError, "Input/output error",
        "it could not be read (Input/output error)");
    row("write error", K::WriteError, "No space left on device",
        "it could not be written (No space left on device)");
    // Without words from the system the brackets have to go too, so that no empty pair is shown.
    row("write error, no words", K::WriteError, "", "it could not be written");
}

void MainFormTest::reasonsInTheWindowsWords() {
    QFETCH(int, kind);
    QFETCH(QString, system);
    QFETCH(QString, reason);
    const brennick::Failure failure{static_cast<brennick::FailureKind>(kind), system.toStdString()};
    QCOMPARE(brennick::WindowReason(failure), reason);
}

// Every kind the engine can report has words of its own in the window: none
// falls back to the words for no kind, and no two kinds share words.
void MainFormTest::everyFailureKindHasWindowWords() {
    const QString fallback = brennick::WindowReason({});
    QSet<QString> seen;
    // Starts at 1 because 0 is no failure, and ends at kLastFailureKind. That constant has to name
    // the last kind, or kinds added behind it would go untested. A gap in the numbers would meet
    // the fallback text and fail.
    for (int kind = 1; kind <= static_cast<int>(brennick::kLastFailureKind); ++kind) {
        const QString words =
            brennick::WindowReason({static_cast<brennick::FailureKind>(kind), {}});
        QVERIFY2(!words.isEmpty() && words != fallback, qPrintable(QString::number(kind)));
        QVERIFY2(!seen.contains(words), qPrintable(words));
        seen.insert(words);
    }
}

// The name in these messages looks like markup and has to appear just as it is spelled.
void MainFormTest::messagesSayHowFarARunGot_data() {
    QTest::addColumn<bool>("undo");
    QTest::addColumn<int>("written");  // records written before the run stopped
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("message");
    using K = brennick::FailureKind;
    QTest::newRow("Convert, nothing written")
        << false << 0 << static_cast<int>(K::ReadError) << "Input/output error"
        << "Brennick could not convert <b>.mdl: it could not be read (Input/output error). "
           "Nothing was changed.";
    // The count decides the ending. With 2 records written the message says how far the run got
    // and offers both ways on, while with none it says that nothing was changed.
    QTest::newRow("Convert, some written")
        << false << 2 << static_cast<int>(K::WriteError) << "No space left on device"
        << "Brennick could not convert <b>.mdl: it could not be written (No space left on "
           "device). It overwrote 2 records before it stopped; Convert again to finish, or "
           "File › Undo Convert to go back.";
    // No failure gives an empty message, which means that the window shows nothing.
    QTest::newRow("Convert that works") << false << 3 << static_cast<int>(K::None) << ""
                                        << "";
    // One record takes the singular here, against the "2 records" of the Convert row.
    QTest::newRow("Undo, some written")
        << true << 1 << static_cast<int>(K::WriteError) << "No space left on device"
        << "Brennick could not undo the Convert of <b>.mdl: it could not be written (No space "
           "left on device). It gave 1 record back their bytes before it stopped; File › "
           "Undo Convert again finishes it.";
    QTest::newRow("Undo, changed by another program")
        << true << 0 << static_cast<int>(K::ChangedByAnotherProgram) << ""
        << "Brennick could not undo the Convert of <b>.mdl: another program changed it while "
           "Brennick worked on it. Nothing was changed.";
}

void MainFormTest::messagesSayHowFarARunGot() {
    QFETCH(bool, undo);
    QFETCH(int, written);
    QFETCH(int, kind);
    QFETCH(QString, system);
    QFETCH(QString, message);
    const QString name = QStringLiteral("<b>.mdl");
    // Rebuilt from the plain columns, since only the number of the kind and the system's words
    // travel in the table.
    const brennick::Failure failure{static_cast<brennick::FailureKind>(kind), system.toStdString()};
    // The engine's text beside the kind is the tool's: the window never reads it.
    const std::string toolText = failure ? "text the window does not show" : "";
    if (undo) {
        brennick::UndoReport report;
        // The undo rows of the table are all failures, so the result is set to match in each of
        // them.
        report.result = brennick::UndoResult::Failed;
        report.restored = written;
        report.failure = failure;
        report.error = toolText;
        QCOMPARE(brennick::UndoMessage(name, report), message);
    } else {
        brennick::ConvertReport report;
        // One reference of each kind, three in all. The row that works writes three, so nothing is
        // left over.
        report.before = {1, 1, 1};
        report.overwritten = written;
        report.failure = failure;
        report.error = toolText;
        QCOMPARE(brennick::ConvertMessage(name, report), message);
    }
}

void MainFormTest::runsThatWorkedOnAFileChangedMeanwhileSaySo() {
    const QString name = QStringLiteral("m.mdl");
    brennick::ConvertReport converted;
    converted.overwritten = 3;
    // The same report without the flag gives no message, so the text below can only come from the
    // flag.
    QCOMPARE(brennick::ConvertMessage(name, converted), QString());
    converted.changedWhileConverted = true;
    QCOMPARE(brennick::ConvertMessage(name, converted),
             QStringLiteral("Brennick converted m.mdl, but another program changed it outside its "
                            "records while it was converted. Those changes stay, and File \u203a "
                            "Undo Convert still gives back the records."));
    brennick::UndoReport undone;
    undone.result = brennick::UndoResult::Restored;
    undone.restored = 3;
    QCOMPARE(brennick::UndoMessage(name, undone), QString());
    // The engine's warning only switches the message on. The words shown are the window's own and
    // not the text stored here.
    undone.warning = "the file was changed outside its records";
    QCOMPARE(brennick::UndoMessage(name, undone),
             QStringLiteral("Brennick undid the Convert of m.mdl, but the file had been changed "
                            "outside its records since it was converted. Those changes stay."));
}

void MainFormTest::menuItemsBehaveAsButtons_data() {
    // The object names of the menu item and of the button that has to do the same, looked up in
    // each new window.
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("button");
    QTest::newRow("Select MDL File") << "Load1"
                                     << "Button1";
    QTest::newRow("Check Current MDL") << "Save1"
                                       << "Button4";
    QTest::newRow("Convert MDL") << "SaveAs1"
                                 << "Button2";
    QTest::newRow("Exit") << "Exit1"
                          << "Button3";
}

void MainFormTest::menuItemsBehaveAsButtons() {
    QFETCH(QString, item);
    QFETCH(QString, button);
    // Nothing is the control: its outcome has to differ from that of the command, or two commands
    // that both did nothing would count as equal.
    enum class Via { Nothing, Menu, Button };

    // A file is chosen; then it changes on disk, and a second file waits to be
    // chosen. The outcome lists everything the window and the files show.
    const auto run = [&](Via via) {
        // Both files are written anew for each run, so a Convert in one run does not change the
        // start of the next.
        const QString first = ModelPath(QStringLiteral("first.mdl"));
        const QString second = ModelPath(QStringLiteral("second.mdl"));
        WriteFile(first, ModelWith({kRocketCode, kRocketCode}));
        WriteFile(second, ModelWith({kDropTankCode}));
        TForm1 form;
        form.show();
        // The lambda returns a value, so the Qt Test macros, which leave by a plain return, cannot
        // be used in it. The failure goes into the outcome instead.
        if (!QTest::qWaitForWindowExposed(&form)) return QStringList({"not exposed"});
        // The first answer serves the choice below. The second is there for the command under
        // test, in case that opens the dialog.
        ChooseInTurn({first, second});
        form.Button1->click();
        // Changed behind the window's back, so that a Check has something to show: two rockets
        // before, three bombs after.
        WriteFile(first, ModelWith({kBombCode, kBombCode, kBombCode}));
        beeps_ = 0;
        QList<int> positions;
        // The window is given as the receiver, so the connection ends with it.
        connect(form.ProgressBar1, &QProgressBar::valueChanged, &form,
                [&](int value) { positions.append(value); });

        if (via == Via::Menu) form.findChild<QAction*>(item)->trigger();
        if (via == Via::Button)
            QTest::mouseClick(form.findChild<QPushButton*>(button), Qt::LeftButton);

        QStringList outcome = {form.Label1->text(), form.load->FileName};
        outcome += Counts(form);
        // The file goes in as hex and the moves of the bar follow, so a difference anywhere in
        // window, sound, file or progress makes the lists unequal.
        outcome << QString::number(form.TotalReferences) << QString::number(beeps_)
                << QString::number(form.isVisible()) << ReadFile(first).toHex();
        for (int position : positions) outcome << QString::number(position);
        return outcome;
    };

    const QStringList viaMenu = run(Via::Menu);
    QCOMPARE(viaMenu, run(Via::Button));
    QVERIFY2(viaMenu != run(Via::Nothing), "the command changed nothing");
}

void MainFormTest::aboutShowsTheDescriptionEachTime() {
    TForm1 form;
    TAboutForm about;
    // The menu item shows whatever this global points to. It points to a local window here and is
    // cleared below, before that window goes.
    AboutForm = &about;
    QStringList shown;
    for (int round = 0; round < 2; ++round) {
        // Emptied in each round, so that the second showing has to fill in the text again and
        // cannot live on the first.
        about.Description.clear();
        // Set before the trigger, which returns only after the window has closed. The look and the
        // closing click happen inside the modal loop.
        QTimer::singleShot(0, &about, [&] {
            // A window that is not modal or not visible adds an empty text, and the comparison at
            // the end then fails.
            shown.append(about.isModal() && about.isVisible() ? about.Label1->text() : QString());
            about.Button1->click();
        });
        form.About1->trigger();  // returns once the window has closed
        QVERIFY(!about.isVisible());
        QCOMPARE(about.Description, kDescription);
    }
    AboutForm = nullptr;
    QCOMPARE(shown, QStringList({kDescription, kDescription}));
    // The blank after the word is part of the title.
    QCOMPARE(about.windowTitle(), QStringLiteral("About "));
}

void MainFormTest::keyboardOrder() {
    // From "?", Tab runs ?, Convert, Exit, Check and round again; Shift+Tab the
    // other way. Escape does nothing.
    TForm1 form;
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(QApplication::focusWidget(), form.Button1);
    const auto walk = [](Qt::KeyboardModifiers modifiers) {
        QStringList order;
        for (int i = 0; i < 4; ++i) {
            // Each key goes to the widget that has the focus at that moment, so the walk follows
            // the focus as a user's keys would.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
            order << QApplication::focusWidget()->objectName();
        }
        return order;
    };
    QCOMPARE(walk(Qt::NoModifier), QStringList({"Button2", "Button3", "Button4", "Button1"}));
    // Four steps of Tab ended on the button they began with, so this walk starts there too and
    // runs through the same ring backwards.
    QCOMPARE(walk(Qt::ShiftModifier), QStringList({"Button4", "Button3", "Button2", "Button1"}));
    QTest::keyClick(form.Button1, Qt::Key_Escape);
    QVERIFY(form.isVisible());
    QCOMPARE(QApplication::focusWidget(), form.Button1);
    QVERIFY(form.close());
}

void MainFormTest::returnOnTheFocusedButton_data() {
    // The focused button answers Return (and Enter and Space) as a click,
    // though no button is a default button.
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("outcome");
    // Three keys on four buttons make 12 rows, each with the trace that button leaves.
    for (const auto& [key, name] :
         {std::pair{Qt::Key_Return, "Return"}, std::pair{Qt::Key_Enter, "Enter"},
          std::pair{Qt::Key_Space, "Space"}}) {
        QTest::addRow("? %s", name) << "Button1" << int(key) << "chose";
        QTest::addRow("Check %s", name) << "Button4" << int(key) << "checked";
        QTest::addRow("Convert %s", name) << "Button2" << int(key) << "converted";
        QTest::addRow("Exit %s", name) << "Button3" << int(key) << "closed";
    }
}

void MainFormTest::returnOnTheFocusedButton() {
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(QString, outcome);
    const QString path = ModelPath(QStringLiteral("mosquito.mdl"));
    WriteFile(path, ModelWith({kRocketCode, kBombCode}));
    TForm1 form;
    // The name is set without a Check, so the labels keep their first "0" until the key under test
    // changes them.
    form.load->FileName = path;
    bool chose = false;
    // Notes that the dialog was asked for and cancels it, so the "?" rows leave the window
    // otherwise unchanged.
    TFileDialog::SetChooser([&chose](const TFileDialog&) -> std::optional<QString> {
        chose = true;
        return std::nullopt;
    });
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto* target = form.findChild<QPushButton*>(button);
    QVERIFY(target);
    QVERIFY(!target->isDefault() && !target->autoDefault());
    target->setFocus();
    QTest::keyClick(target, static_cast<Qt::Key>(key));

    QCOMPARE(chose, outcome == QStringLiteral("chose"));
    QCOMPARE(form.isVisible(), outcome != QStringLiteral("closed"));
    // Three different texts tell the outcomes apart: counts for a Check, zeros with blanks for a
    // Convert, and the first captions where neither ran.
    QCOMPARE(Counts(form),
             outcome == QStringLiteral("checked")     ? QStringList({"1   ", "1   ", "0   "})
             : outcome == QStringLiteral("converted") ? QStringList({"0   ", "0   ", "0   "})
                                                      : QStringList({"0", "0", "0"}));
    QCOMPARE(beeps_, outcome == QStringLiteral("converted") ? 1 : 0);
    if (form.isVisible()) QVERIFY(form.close());
}

void MainFormTest::fileNameShowsAsPlainText() {
    // A model named like markup shows its name as it is spelled.
    const QString name = QStringLiteral("<h1>big<b>bold &amp; more.mdl");
    const QString path = ModelPath(name);
    WriteFile(path, ModelWith({kRocketCode}));
    TForm1 form;
    ChooseInTurn({path});
    form.Button1->click();
    QCOMPARE(form.Label1->text(), name);
    // Goes through all labels of the window, so one added later is held to the same rule.
    for (QLabel* label : form.findChildren<QLabel*>()) {
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }
    // Measured for the name as spelled, with its tags. Read as markup it would lose them and take
    // another width.
    QVERIFY(form.Label1->width() >= form.Label1->fontMetrics().horizontalAdvance(name));
}

void MainFormTest::longNameLosesItsMiddle_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("cut");
    QTest::newRow("fits") << QStringLiteral("spit9.mdl") << false;
    QTest::newRow("too long")
        << QStringLiteral(
               "Supermarine Spitfire Mk IX (No. 401 Squadron RCAF, summer 1943) "
               "with clipped wings and the desert filter.mdl")
        << true;
    // A name of 12 x 9 + 8 = 116 characters without a blank, so the shortening cannot depend on
    // finding a place between words.
    QTest::newRow("one word, too long")
        << QString(QStringLiteral("Hurricane").repeated(12) + QStringLiteral("_IIc.mdl")) << true;
}

// The model's name stays where it is, as wide as its text up to the right
// edge of the buttons; a longer name loses its middle to "…", keeping its
// start and its end. The whole name is still the label's text (messages and
// screen readers use it), and the whole path is its tool tip and its
// description for screen readers.
void MainFormTest::longNameLosesItsMiddle() {
    QFETCH(QString, name);
    QFETCH(bool, cut);
    const QString path = ModelPath(name);
    WriteFile(path, ModelWith({kRocketCode}));
    const QString other = ModelPath(QStringLiteral("b.mdl"));
    // The second model has a short name, to see whether the label recovers from the first.
    WriteFile(other, ModelWith({}));
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    ChooseInTurn({path, other});
    form.Button1->click();

    // Null if the window used a plain label, and the test then stops before it asks for shownText.
    auto* label = qobject_cast<brennick::MiddleElidedLabel*>(form.Label1);
    QVERIFY(label);
    QCOMPARE(label->text(), name);
    // From 48 to the limit of 313 leaves at most 265 pixels for the name.
    QCOMPARE(label->pos(), QPoint(48, 12));
    QVERIFY(label->geometry().right() + 1 <= 313);
    const QString shown = label->shownText();
    QVERIFY(label->fontMetrics().horizontalAdvance(shown) <= label->width());
    if (cut) {
        // A shortened name has to use the room up to the limit, while one that fits may end before
        // it.
        QCOMPARE(label->geometry().right() + 1, 313);
        // The names in the table contain no "…" themselves, so two parts mean that the text was
        // cut in exactly one place.
        const QStringList ends = shown.split(QChar(0x2026));
        QCOMPARE(ends.size(), 2);
        QVERIFY2(name.startsWith(ends[0]) && name.endsWith(ends[1]), qPrintable(shown));
        // At least ten characters stay at either end, so both the start of the name and its ending
        // remain readable.
        QVERIFY2(ends[0].size() >= 10 && ends[1].size() >= 10, qPrintable(shown));
    } else {
        QCOMPARE(shown, name);
        QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(name));
    }
    // It paints what it says it shows, as a plain label of that text does.
    QLabel plain(label->parentWidget());
    // The comparison label has the same parent, text and geometry, and so the same font and
    // colours. The two pictures can then be compared pixel by pixel.
    plain.setTextFormat(Qt::PlainText);
    plain.setText(shown);
    plain.setGeometry(label->geometry());
    QCOMPARE(label->grab().toImage(), plain.grab().toImage());

    // Users see the path in the system's own spelling, with backslashes on Windows.
    const QString whole = QDir::toNativeSeparators(path);
    QCOMPARE(label->toolTip(), whole);
    // Asks for what a screen reader would be given: the whole name as the name and the whole path
    // as the description.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(label);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(iface->text(QAccessible::Description), whole);
    // Stands in for a mouse that rests on the label. The tip may take a moment to show, so the
    // next check keeps trying for a while.
    QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), label->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(label, &hover);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), whole);
    // Taken away again, so that the tip of the first model is not still there when the second is
    // chosen.
    QToolTip::hideText();

    // The next model's name takes the label as the first found it.
    form.Button1->click();
    QCOMPARE(label->text(), QStringLiteral("b.mdl"));
    QCOMPARE(label->shownText(), label->text());
    // Narrower than the 265 pixels a long name takes, so the label has shrunk back to its text.
    QVERIFY(label->width() < 313 - 48);
    QCOMPARE(label->toolTip(), QDir::toNativeSeparators(other));
    QVERIFY(form.close());
}

void MainFormTest::startingWithAModel_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("path");  // the model file taken; empty: none
    QTest::addColumn<QStringList>("counts");
    QTest::addColumn<QString>("message");  // in a box, once the window shows

    // "0" without blanks means that no Check has run, so these counts fit only starts without a
    // model. Zeros with blanks are those of a Check that read nothing.
    const QStringList none = {"0", "0", "0"};
    const QStringList bf109 = {"2   ", "1   ", "0   "};
    const QStringList zeros = {"0   ", "0   ", "0   "};
    QTest::newRow("no argument") << QStringList() << QString() << none << QString();
    QTest::newRow("empty argument") << QStringList({""}) << QString() << none << QString();
    QTest::newRow("model in a sub-folder") << QStringList({"<models>/Bf 109/bf109.mdl"})
                                           << "<models>/Bf 109/bf109.mdl" << bf109 << QString();
    QTest::newRow("relative to the current folder")
        << QStringList({"Bf 109/bf109.mdl"}) << "<models>/Bf 109/bf109.mdl" << bf109 << QString();
    QTest::newRow("extra arguments ignored")
        << QStringList({"<models>/Bf 109/bf109.mdl", "<models>/other.mdl", "--flag"})
        << "<models>/Bf 109/bf109.mdl" << bf109 << QString();
    // The path is taken although there is no file: name and folder are set as for a real model,
    // and the message says why the counts are zeros.
    QTest::newRow("file that cannot be read")
        << QStringList({"<models>/missing/gone.mdl"}) << "<models>/missing/gone.mdl" << zeros
        << "Brennick could not check gone.mdl: there is no such file.";
    // The folder counts as the chosen file here, so the remembered folder is the one above it.
    QTest::newRow("a folder") << QStringList({"<models>/Bf 109"}) << "<models>/Bf 109" << zeros
                              << "Brennick could not check Bf 109: it is a folder.";
    // The "--" itself is not taken as a model. What follows it is a file name even with a dash in
    // front.
    QTest::newRow("a name that starts with a dash, after --")
        << QStringList({"--", "-other.mdl"}) << "<models>/-other.mdl"
        << QStringList({"0   ", "0   ", "1   "}) << QString();
    QTest::newRow("--help after --") << QStringList({"--", "--help"}) << "<models>/--help" << zeros
                                     << "Brennick could not check --help: there is no such file.";
}

// Start-up with command-line arguments ("Open with" from a file manager): the
// model file is taken as if chosen in the open dialog, and the folder memory
// stores its folder at exit.
void MainFormTest::startingWithAModel() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, path);
    QFETCH(QStringList, counts);
    QFETCH(QString, message);
    for (QString& argument : arguments)
        argument.replace(QStringLiteral("<models>"), models_->path());
    path.replace(QStringLiteral("<models>"), models_->path());
    WriteFile(ModelPath(QStringLiteral("Bf 109/bf109.mdl")),
              ModelWith({kRocketCode, kBombCode, kRocketCode}));
    WriteFile(ModelPath(QStringLiteral("other.mdl")), ModelWith({kDropTankCode}));
    WriteFile(ModelPath(QStringLiteral("-other.mdl")), ModelWith({kDropTankCode}));
    // What both dialogs and the store have to hold when no model was given.
    const QString home = brennick::platform::DialogFolder(brennick::platform::DefaultFolder());
    const QString folder = path.isEmpty() ? home : QFileInfo(path).absolutePath();

    // The relative argument works only with the models' folder as the current one. The old folder
    // is set again right after the run, ahead of the checks, since a failed check leaves the test
    // at once.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(models_->path()));
    QStringList seen;
    QStringList boxes;  // the message boxes shown, each closed as it shows
    // RunProgram does not return while the window is open, so a timer looks in at each turn of its
    // event loop, closes boxes, notes what the window shows and finally leaves it.
    QTimer look;
    connect(&look, &QTimer::timeout, this, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes << box->text();
            box->accept();
            return;
        }
        // A message the start-up owes is seen before the window is left.
        if (!seen.isEmpty() || !Form1 || !Form1->isVisible()) return;
        // Waits for the message a row expects. Leaving earlier would end the program with the box
        // never shown.
        if (!message.isEmpty() && boxes.isEmpty()) return;
        // Noted while the window lives, because it is gone when RunProgram returns. The filled
        // list also keeps this from running twice.
        seen << Form1->load->FileName << Form1->save->FileName << Form1->load->InitialDir()
             << Form1->save->InitialDir() << Form1->Label1->text() << Counts(*Form1)
             << QString::number(Form1->TotalReferences);
        Form1->Button3->click();
    });
    look.start(0);
    const int exitCode = brennick::RunProgram(*qApp, arguments);
    look.stop();
    QDir::setCurrent(before);

    QCOMPARE(exitCode, 0);
    QCOMPARE(boxes, message.isEmpty() ? QStringList() : QStringList({message}));
    QStringList expected = {
        path, path, folder, folder,
        path.isEmpty() ? QStringLiteral("No Model Selected") : QFileInfo(path).fileName()};
    expected << counts;
    // The total has to agree with the labels: "2   ", "1   " and "0   " are trimmed and add up to
    // 3.
    int total = 0;
    for (const QString& count : counts) total += count.trimmed().toInt();
    expected << QString::number(total);
    QCOMPARE(seen, expected);
    // Both folders are stored when the program ends, even when no model was opened and they are
    // still the default.
    QCOMPARE(StoredValue(QStringLiteral("Load")), QDir::toNativeSeparators(folder));
    QCOMPARE(StoredValue(QStringLiteral("Save")), QDir::toNativeSeparators(folder));
    QVERIFY(errors_.isEmpty());
}

void MainFormTest::droppingAModel_data() {
    QTest::addColumn<QStringList>("dropped");  // local files, or addresses with "://"
    QTest::addColumn<QString>("taken");        // empty: the drop is refused

    QTest::newRow("model file") << QStringList({"<models>/a/spit.mdl"}) << "<models>/a/spit.mdl";
    QTest::newRow("upper-case extension")
        << QStringList({"<models>/a/SPIT.MDL"}) << "<models>/a/SPIT.MDL";
    // The text file is passed over and the first model in the order of the drop is taken, not the
    // later one.
    QTest::newRow("first model among other files")
        << QStringList({"<models>/notes.txt", "<models>/a/spit.mdl", "<models>/b.mdl"})
        << "<models>/a/spit.mdl";
    QTest::newRow("not a model") << QStringList({"<models>/notes.txt"}) << QString();
    // The whole name is "mdl", without a dot, so it is a name that reads like the extension but
    // has none.
    QTest::newRow("no extension") << QStringList({"<models>/mdl"}) << QString();
    // Ends in the right extension but is not a local file, so the drop is refused.
    QTest::newRow("remote address")
        << QStringList({"https://www.halvane.example/spit.mdl"}) << QString();
}

void MainFormTest::droppingAModel() {
    QFETCH(QStringList, dropped);
    QFETCH(QString, taken);
    taken.replace(QStringLiteral("<models>"), models_->path());
    QList<QUrl> urls;
    // The loop variable is a copy on purpose: the placeholder is replaced in it, and the table's
    // own list stays as it was.
    for (QString item : dropped) {
        item.replace(QStringLiteral("<models>"), models_->path());
        urls.append(item.contains(QStringLiteral("://")) ? QUrl(item) : QUrl::fromLocalFile(item));
        if (!item.contains(QStringLiteral("://")))
            WriteFile(item, ModelWith({kBombCode, kDropTankCode}));
    }

    TForm1 form;
    QVERIFY(form.acceptDrops());
    // Remembered before the drop, so that a refused one can be shown to have left the folder
    // alone.
    const QString home = form.load->InitialDir();
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(150, 60), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Sent directly, so the window has answered when the call returns and the event can be asked
    // at once.
    QCoreApplication::sendEvent(&form, &enter);
    QCOMPARE(enter.isAccepted(), !taken.isEmpty());
    // The drop is sent even after the entering drag was refused. The window has to turn it down
    // again and cannot lean on its earlier answer.
    QDropEvent drop(QPointF(150, 60), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &drop);

    if (taken.isEmpty()) {
        QCOMPARE(form.load->FileName, QString());
        QCOMPARE(form.save->FileName, QString());
        QCOMPARE(form.load->InitialDir(), home);
        QCOMPARE(form.Label1->text(), QStringLiteral("No Model Selected"));
        QCOMPARE(Counts(form), QStringList({"0", "0", "0"}));
        return;
    }
    const QString folder = QFileInfo(taken).absolutePath();
    QCOMPARE(form.load->FileName, taken);
    QCOMPARE(form.save->FileName, taken);
    QCOMPARE(form.load->InitialDir(), folder);
    QCOMPARE(form.save->InitialDir(), folder);
    QCOMPARE(form.Label1->text(), QFileInfo(taken).fileName());
    // Each local file in the drop was written with one bomb and one drop tank, which gives a total
    // of 2.
    QCOMPARE(Counts(form), QStringList({"0   ", "1   ", "1   "}));
    QCOMPARE(form.TotalReferences, 2);
    QVERIFY(form.close());
    QCOMPARE(StoredValue(QStringLiteral("Load")), QDir::toNativeSeparators(folder));
}

void MainFormTest::aDropIsACopyNeverAMove_data() {
    // A source that is told Move deletes its file once the drop is over; a
    // source proposes Move when Shift is held (Explorer does).
    QTest::addColumn<Qt::DropActions>("offered");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<Qt::DropAction>("proposed");  // what the source asks for
    QTest::addColumn<Qt::DropAction>("taken");     // IgnoreAction: refused

    const Qt::DropActions all = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    // Where Copy is among the offers it is taken, whatever the source proposes. The next two rows
    // vary only the proposal.
    QTest::newRow("copy, move or link; Move proposed")
        << all << Qt::KeyboardModifiers(Qt::ShiftModifier) << Qt::MoveAction << Qt::CopyAction;
    QTest::newRow("copy, move or link; Copy proposed")
        << all << Qt::KeyboardModifiers(Qt::NoModifier) << Qt::CopyAction << Qt::CopyAction;
    QTest::newRow("copy, move or link; Link proposed")
        << all << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier) << Qt::LinkAction
        << Qt::CopyAction;
    // Copy is not offered, so the answer is Link, the remaining action that leaves the source's
    // file in place.
    QTest::newRow("move or link; Move proposed")
        << (Qt::MoveAction | Qt::LinkAction) << Qt::KeyboardModifiers(Qt::ShiftModifier)
        << Qt::MoveAction << Qt::LinkAction;
    // Only Move is offered, so the whole drag is refused and the window stays without a model.
    QTest::newRow("move alone") << Qt::DropActions(Qt::MoveAction)
                                << Qt::KeyboardModifiers(Qt::NoModifier) << Qt::MoveAction
                                << Qt::IgnoreAction;
}

void MainFormTest::aDropIsACopyNeverAMove() {
    QFETCH(Qt::DropActions, offered);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(Qt::DropAction, proposed);
    QFETCH(Qt::DropAction, taken);
    const QString path = ModelPath(QStringLiteral("drag/spit.mdl"));
    WriteFile(path, ModelWith({kBombCode}));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    TForm1 form;

    QStringList answers;  // what the window answered each event, in turn
    // Turns an answer into text. The action counts only if the event was accepted, since a refused
    // event still carries one.
    const auto answer = [](const QDropEvent& event) {
        return event.isAccepted() ? QString::number(event.dropAction()) : QStringLiteral("refused");
    };
    QDragEnterEvent enter(QPoint(150, 60), offered, &data, Qt::LeftButton, modifiers);
    // Qt works out the proposal from the offers and the keys held. Checking it here and for the
    // later events makes sure that the row tests the case it is named after.
    QCOMPARE(enter.proposedAction(), proposed);
    QCoreApplication::sendEvent(&form, &enter);
    answers << answer(enter);
    QDragMoveEvent move(QPoint(160, 60), offered, &data, Qt::LeftButton, modifiers);
    QCOMPARE(move.proposedAction(), proposed);
    QCoreApplication::sendEvent(&form, &move);
    answers << answer(move);
    QDropEvent drop(QPointF(160, 60), offered, &data, Qt::LeftButton, modifiers);
    QCOMPARE(drop.proposedAction(), proposed);
    QCoreApplication::sendEvent(&form, &drop);
    answers << answer(drop);

    const QString expected =
        taken == Qt::IgnoreAction ? QStringLiteral("refused") : QString::number(taken);
    // Entering, moving and dropping have to give the same answer, so the source sees no other
    // action at any stage.
    QCOMPARE(answers, QStringList({expected, expected, expected}));
    QCOMPARE(form.load->FileName, taken == Qt::IgnoreAction ? QString() : path);
    QCOMPARE(Counts(form), taken == Qt::IgnoreAction ? QStringList({"0", "0", "0"})
                                                     : QStringList({"0   ", "1   ", "0   "}));
    QVERIFY(QFile::exists(path));
}

void MainFormTest::firstStartRecordsProgramAndOffersTheDefaultFolder() {
    // A true first start: the settings file does not exist until the window is built.
    QVERIFY(!QFile::exists(settings_->File()));
    auto form = std::make_unique<TForm1>();
    // Written by the constructor already, before the window is shown or closed.
    QCOMPARE(StoredValue(QStringLiteral("Program")),
             QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
    QVERIFY(ReadFile(settings_->File()).contains("[Brennick]"));
    const QString home = brennick::platform::DialogFolder(brennick::platform::DefaultFolder());
    QCOMPARE(form->load->InitialDir(), home);
    QCOMPARE(form->save->InitialDir(), home);

    QVERIFY(form->close());  // the close box: same as Exit
    // The settings are let go at a close that worked. The test with unwritable settings shows the
    // other case, where they stay.
    QCOMPARE(form->Settings, nullptr);
    QCOMPARE(StoredValue(QStringLiteral("Load")), QDir::toNativeSeparators(home));
    QCOMPARE(StoredValue(QStringLiteral("Save")), QDir::toNativeSeparators(home));
    QVERIFY(errors_.isEmpty());
}

// The names hold characters that have a meaning of their own in an INI file, such as commas,
// quotes, semicolons and equals signs. Written without care they would come back changed or as a
// list.
void MainFormTest::foldersSurviveARestart_data() {
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain") << "Models";
    QTest::newRow("comma") << "Bf 109, Fw 190";
    QTest::newRow("quotes and semicolon") << "a \"b\"; c=d";
    QTest::newRow("non-ASCII") << QString::fromUtf8("Flugzeuge/Größe «Ü»");
}

void MainFormTest::foldersSurviveARestart() {
    QFETCH(QString, folder);
    const QString full = ModelPath(folder);
    const QString path = full + QStringLiteral("/model.mdl");
    WriteFile(path, ModelWith({kRocketCode}));
    {
        // The first window lives only in this block. The second one can therefore know the folder
        // from the settings file alone.
        TForm1 form;
        ChooseInTurn({path});
        form.Load1->trigger();
        form.Exit1->trigger();
        QVERIFY(!form.isVisible());
        QVERIFY(errors_.isEmpty());
    }
    QCOMPARE(StoredValue(QStringLiteral("Load")), QDir::toNativeSeparators(full));
    QCOMPARE(StoredValue(QStringLiteral("Save")), QDir::toNativeSeparators(full));

    TForm1 again;
    // Read back as stored: in the system's own form.
    QCOMPARE(again.load->InitialDir(), QDir::toNativeSeparators(full));
    QCOMPARE(again.save->InitialDir(), QDir::toNativeSeparators(full));
    QString startedIn;
    TFileDialog::SetChooser([&](const TFileDialog& dialog) -> std::optional<QString> {
        startedIn = dialog.InitialDir();
        return std::nullopt;
    });
    // The remembered folder has to reach the dialog the user sees, and not just the member checked
    // above.
    again.Button1->click();
    QCOMPARE(startedIn, QDir::toNativeSeparators(full));
}

void MainFormTest::storedFoldersComeBackInDialogForm() {
    // Written by hand with three traps: a folder with a slash at its end, an empty value, and the
    // path of another program. The slash is dropped, the empty value stays empty, and the path is
    // replaced by that of the running program.
    settings_->WriteRaw("[Brennick]\nLoad=/srv/models/\nSave=\"\"\nProgram=/elsewhere/brennick\n");
    TForm1 form;
    QCOMPARE(StoredValue(QStringLiteral("Program")),
             QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
    QCOMPARE(form.load->InitialDir(), QStringLiteral("/srv/models"));
    QCOMPARE(form.save->InitialDir(), QString());  // an empty value is not the default
    QVERIFY(form.close());
    QCOMPARE(StoredValue(QStringLiteral("Load")),
             QDir::toNativeSeparators(QStringLiteral("/srv/models")));
    QCOMPARE(StoredValue(QStringLiteral("Save")), QString());
}

void MainFormTest::valueOfTheWrongKindStopsTheStart_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("message");
    // Qt reads an unquoted comma in an INI file as a list of texts, so the value is no longer a
    // single text.
    QTest::newRow("unquoted list in Load")
        << QByteArray("[Brennick]\nLoad=a,b\n") << "Invalid data type for 'Load'";
    // Load is in order here, so the error has to name the second value.
    QTest::newRow("unquoted list in Save")
        << QByteArray("[Brennick]\nLoad=/a\nSave=c, d\n") << "Invalid data type for 'Save'";
    QTest::newRow("binary data") << QByteArray("[Brennick]\nLoad=@ByteArray(/a)\n")
                                 << "Invalid data type for 'Load'";
    QTest::newRow("no value at all")
        << QByteArray("[Brennick]\nLoad=@Invalid()\n") << "Invalid data type for 'Load'";
}

void MainFormTest::valueOfTheWrongKindStopsTheStart() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, message);
    settings_->WriteRaw(stored);
    // The window's constructor is what throws. An exception of any other type is not caught here
    // and fails the test.
    try {
        TForm1 form;
        QFAIL("the window was built");
    } catch (const brennick::platform::ERegistryException& error) {
        QCOMPARE(error.Message(), message);
    }
}

void MainFormTest::unwritableSettingsStopTheStart_data() {
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QString>("message");
    // Without a file the section has to be created first, which fails in a locked folder. With a
    // file in place the first thing to fail is the writing of the program's path.
    QTest::newRow("first start, folder unwritable") << false << "Failed to create key Brennick";
    QTest::newRow("file unwritable") << true << "Failed to set data for 'Program'";
}

void MainFormTest::unwritableSettingsStopTheStart() {
    QFETCH(bool, fileExists);
    QFETCH(QString, message);
    if (fileExists) settings_->WriteRaw("[Brennick]\nLoad=/models\n");
    // Read before the lock, to be compared after both attempts to start.
    const QByteArray storedBefore = settings_->ReadRaw();
    {
        // The lock lasts for this block, which holds both the bare constructor and the whole
        // program. It is lifted before the settings are read again.
        const Unwritable locked(FsPath(fileExists ? settings_->File() : settings_->Folder()));
        if (!locked.ok()) QSKIP(locked.reason().c_str());
        qInfo("settings made unwritable with %s", locked.how().c_str());

        try {
            TForm1 form;
            QFAIL("the window was built");
        } catch (const brennick::platform::ERegistryException& error) {
            QCOMPARE(error.Message(), message);
        }

        // The program shows the error, never shows its window, and ends with 0.
        QCOMPARE(brennick::RunProgram(*qApp), 0);
        // One entry, from RunProgram. The constructor called directly above threw its error to the
        // test and showed nothing.
        QCOMPARE(errors_, QStringList({message}));
        QCOMPARE(Form1, nullptr);
        QCOMPARE(AboutForm, nullptr);
    }
    // Neither attempt may leave a half-written section or lose the folder that was stored.
    QCOMPARE(settings_->ReadRaw(), storedBefore);
}

void MainFormTest::unwritableSettingsKeepTheWindowOpenAtClose_data() {
    QTest::addColumn<bool>("lockFolder");
    QTest::newRow("file unwritable") << false;
    QTest::newRow("folder unwritable") << true;
}

void MainFormTest::unwritableSettingsKeepTheWindowOpenAtClose() {
    QFETCH(bool, lockFolder);
    const QString path = ModelPath(QStringLiteral("spit.mdl"));
    WriteFile(path, ModelWith({kRocketCode}));
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    ChooseInTurn({path});
    form.Button1->click();
    {
        // Locked only after the window was built and a model chosen, so that the start works and
        // the close is the first to fail.
        const Unwritable locked(FsPath(lockFolder ? settings_->Folder() : settings_->File()));
        if (!locked.ok()) QSKIP(locked.reason().c_str());
        qInfo("settings made unwritable with %s", locked.how().c_str());
        form.Button3->click();  // Exit
        QVERIFY(form.isVisible());
        // The settings are still held, which is what lets a later close store the folders.
        QVERIFY(form.Settings != nullptr);
        // Only the first of the two folders is named: the attempt ends with the first failure and
        // shows one error, not one for each value.
        QCOMPARE(errors_, QStringList({"Failed to set data for 'Load'"}));
        QVERIFY(!form.close());  // the close box fails the same way
        QCOMPARE(errors_.size(), 2);
    }
    QVERIFY(form.close());  // a later close tries again
    // The close that worked adds no error to the two from before.
    QCOMPARE(errors_.size(), 2);
    QCOMPARE(StoredValue(QStringLiteral("Load")), QDir::toNativeSeparators(models_->path()));
    QCOMPARE(StoredValue(QStringLiteral("Save")), QDir::toNativeSeparators(models_->path()));
}

void MainFormTest::startUpRunsUntilTheMainWindowCloses() {
    QStringList seen;
    // Set before the program starts and carried out once its event loop turns, when both windows
    // should exist.
    QTimer::singleShot(0, [&] {
        // The pointers are tested before they are used, so a missing window gives "0" in the list.
        // The About window has to exist by now but stay hidden.
        seen << QString::number(Form1 && Form1->isVisible())
             << QString::number(AboutForm && !AboutForm->isVisible())
             << QString::number(QApplication::windowIcon().isNull());
        Form1->Button3->click();
    });
    // Ends the event loop with code 1 if closing the window does not, so that a fault here fails
    // the test after 20 seconds where it would otherwise hang.
    QTimer failsafe;
    failsafe.setSingleShot(true);
    connect(&failsafe, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    failsafe.start(20000);

    QCOMPARE(brennick::RunProgram(*qApp), 0);
    // A timer that is still running means that the loop ended because the window closed and not
    // because of the time limit.
    QVERIFY2(failsafe.isActive(), "closing the main window did not end the event loop");
    QCOMPARE(seen, QStringList({"1", "1", "0"}));
    QCOMPARE(Form1, nullptr);
    QCOMPARE(StoredValue(QStringLiteral("Load")),
             QDir::toNativeSeparators(
                 brennick::platform::DialogFolder(brennick::platform::DefaultFolder())));
    QVERIFY(errors_.isEmpty());
}

void MainFormTest::exceptionInTheEventLoopIsShownAndTheLoopGoesOn() {
    Thrower thrower;
    // Both events are posted, so the exceptions are thrown while the event loop delivers them and
    // not in the test's own call.
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::Type(QEvent::User + 1)));
    bool later = false;
    // Comes after the posted events and so shows that the loop survived both exceptions.
    QTimer::singleShot(0, [&] { later = true; });
    QTRY_VERIFY(later);
    // A std::exception is shown with its own words. Anything else thrown has none to offer and
    // gets the general text.
    QCOMPARE(errors_, QStringList({"Failed to set data for 'X'", "Unexpected error"}));
}

int main(int argc, char* argv[]) {
    // The tests run under the program's own application class, not a plain QApplication, because
    // the exception test depends on how that class delivers events.
    TApplication app(argc, argv);
    MainFormTest test;
    // The number of failed tests becomes the exit status, so 0 means that all passed.
    return QTest::qExec(&test, argc, argv);
}

#include "mainform_test.moc"

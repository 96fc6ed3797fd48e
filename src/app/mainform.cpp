#include "app/mainform.h"

#include <QAction>
#include <QInputDialog>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <algorithm>
#include <functional>

#include "about/aboutform.h"
#include "app/elidedlabel.h"
#include "app/errorbox.h"
#include "app/runmessages.h"
#include "model/convert.h"
#include "model/scan.h"
#include "model/undo.h"
#include "platform/beep.h"
#include "platform/fonts.h"
#include "platform/keys.h"
#include "platform/pathrules.h"

const QString ProgramName = QStringLiteral("Brennick");
TForm1* Form1 = nullptr;

// The resource file is compiled into a static library: register it by hand.
// Q_INIT_RESOURCE must be used outside any namespace.
static void InitResources() { Q_INIT_RESOURCE(brennick); }

namespace {

constexpr int kClientWidth = 317;
constexpr int kClientHeight = 140;
constexpr int kCaptionRight = 145;  // where the right-justified captions end
constexpr int kClientRight = 313;   // where the buttons and the bar end on the right

const QString kDescription = QStringLiteral(
    "\nProgram to Convert Default CFS1 MDL files removing all calls to the Rocket, Bomb or Drop "
    "Tank\n\nThis will stop them appearing when similar Items are selected in CFS2 Loadouts");

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, int left, int top,
                  QLabel* label = nullptr) {
    if (label == nullptr) label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // Plain text: a file name such as "<b>bold.mdl" shows as it is spelled.
    label->setTextFormat(Qt::PlainText);
    label->setText(caption);
    label->move(left, top);
    label->adjustSize();
    return label;
}

// A caption whose right edge stays at kCaptionRight whatever the font's widths.
QLabel* MakeRightLabel(QWidget* parent, const char* name, const QString& caption, int top) {
    QLabel* label = MakeLabel(parent, name, caption, 0, top);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The left edge follows from the measured width: a caption 100 pixels wide starts at 145 - 100
    // = 45.
    label->move(kCaptionRight - label->width(), top);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int left,
                        int top, int width, int height) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(left, top, width, height);
    button->setAutoDefault(false);
    button->setDefault(false);
    // No default button, yet the focused one answers Return.
    brennick::platform::ClickOnReturn(button);
    return button;
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint),
      load(std::make_unique<TFileDialog>(TFileDialog::Kind::Open)),
      save(std::make_unique<TFileDialog>(TFileDialog::Kind::Save)) {
    InitResources();
    // Without a state folder (no home folder) there are no journals to read.
    std::string noFolder;
    journals_ = std::make_unique<brennick::JournalStore>();
    look_ = std::make_unique<brennick::ModelLook>();
    journals_->Open(noFolder);
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Brennick"));
    setWindowIcon(QIcon(QStringLiteral(":/brennick/brennick.xpm")));
    setFont(brennick::platform::FormFont());

    ShowMessage = [this](QMessageBox::Icon icon, const QString& text) {
        QMessageBox box(icon, ProgramName, text, QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);  // a model's name shows as it is spelled
        box.exec();
    };

    load->DefaultExt = QStringLiteral("mdl");
    load->Filter = QStringLiteral("Aircraft Model (*.mdl)");

    BuildMenu();
    BuildControls();
    // The window keeps the size of its menu bar plus the client area.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    setAcceptDrops(true);

    OpenSettings();
}

TForm1::~TForm1() = default;

void TForm1::BuildMenu() {
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    // Keeps the bar inside the window on desktops that would otherwise move it to a shared bar of
    // their own.
    MainMenu1->setNativeMenuBar(false);

    File1 = MainMenu1->addMenu(QStringLiteral("File     "));
    File1->setObjectName(QStringLiteral("File1"));
    File1->menuAction()->setObjectName(QStringLiteral("File1"));

    // Creates, names and connects one item. Taking a member pointer lets menu items and buttons
    // share a handler: Load1 and Button1 both end in loaditClick. The handler receives the window
    // as its Sender, not the action that was triggered.
    const auto item = [this](const char* name, const QString& caption,
                             void (TForm1::*handler)(QObject*)) {
        QAction* action = File1->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, [this, handler] {
            brennick::RunShowingErrors([this, handler] { (this->*handler)(this); });
        });
        return action;
    };
    Load1 = item("Load1", QStringLiteral("Select MDL File"), &TForm1::loaditClick);
    Save1 = item("Save1", QStringLiteral("Check Current MDL"), &TForm1::Button4Click);
    SaveAs1 = item("SaveAs1", QStringLiteral("Convert MDL"), &TForm1::Button2Click);
    Undo1 = item("Undo1", QStringLiteral("Undo Convert"), &TForm1::Undo1Click);
    Undo1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    Undo1->setEnabled(false);  // no model chosen yet
    N1 = File1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    Exit1 = item("Exit1", QStringLiteral("Exit"), &TForm1::Button3Click);

    About1 = MainMenu1->addAction(QStringLiteral("About"));
    About1->setObjectName(QStringLiteral("About1"));
    connect(About1, &QAction::triggered, this,
            [this] { brennick::RunShowingErrors([this] { About1Click(this); }); });
}

void TForm1::BuildControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);

    const auto bind = [this](QPushButton* button, void (TForm1::*handler)(QObject*)) {
        connect(button, &QPushButton::clicked, this, [this, handler] {
            brennick::RunShowingErrors([this, handler] { (this->*handler)(this); });
        });
    };

    Button1 = MakeButton(client, "Button1", QStringLiteral("?"), 8, 8, 33, 25);
    // The model's name: as wide as its text, up to the right edge of the
    // buttons below; a longer name loses its middle.
    Label1 = MakeLabel(client, "Label1", QStringLiteral("No Model Selected"), 48, 12,
                       new brennick::MiddleElidedLabel(client));
    Label1->setMaximumWidth(kClientRight - Label1->x());
    Button2 = MakeButton(client, "Button2", QStringLiteral("Convert"), 8, 112, 105, 25);
    Button3 = MakeButton(client, "Button3", QStringLiteral("Exit"), 216, 112, 97, 25);
    Label2 = MakeRightLabel(client, "Label2", QStringLiteral("Rocket References"), 40);
    Label3 = MakeLabel(client, "Label3", QStringLiteral("0"), 160, 40);
    Label4 = MakeRightLabel(client, "Label4", QStringLiteral("Bomb References"), 56);
    Label5 = MakeLabel(client, "Label5", QStringLiteral("0"), 160, 56);
    Label6 = MakeRightLabel(client, "Label6", QStringLiteral("Droptank References"), 72);
    Label7 = MakeLabel(client, "Label7", QStringLiteral("0"), 160, 72);
    Button4 = MakeButton(client, "Button4", QStringLiteral("Check"), 120, 112, 89, 25);

    ProgressBar1 = new QProgressBar(client);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(8, 96, 305, 9);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    // For screen readers: "?" says what it does, in the menu item's words;
    // each count is labelled by its caption; the bar has a name and reports
    // its position itself. None of it shows on the window.
    Button1->setAccessibleName(Load1->text());
    Label2->setBuddy(Label3);
    Label4->setBuddy(Label5);
    Label6->setBuddy(Label7);
    ProgressBar1->setAccessibleName(QStringLiteral("Convert Progress"));

    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, Button4);
    Button1->setFocus();

    bind(Button1, &TForm1::loaditClick);
    bind(Button2, &TForm1::Button2Click);
    bind(Button3, &TForm1::Button3Click);
    bind(Button4, &TForm1::Button4Click);
}

void TForm1::OpenSettings() {
    Settings = std::make_unique<brennick::platform::RegIniFile>(QStringLiteral("Halvane"));
    // Paths are stored as the system writes them ("C:\\Games" on Windows).
    Settings->WriteString(ProgramName, QStringLiteral("Program"),
                          QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
    const QString fallback = brennick::platform::DefaultFolder();
    // Both folders go through SetInitialDir, so a stored path with a trailing separator is brought
    // to the form the dialogs keep.
    load->SetInitialDir(Settings->ReadString(ProgramName, QStringLiteral("Load"), fallback));
    save->SetInitialDir(Settings->ReadString(ProgramName, QStringLiteral("Save"), fallback));
}

void TForm1::SetCount(QLabel* label, std::int32_t count) {
    label->setText(QString::number(count) + QStringLiteral("   "));
    label->adjustSize();
    // Painted now and not merely scheduled: the counts change inside a running handler, and an
    // ordinary update would wait until that handler returned to the event loop.
    label->repaint();
}

std::int32_t TForm1::ShowReferenceCounts(std::int32_t Rocket, std::int32_t Bomb,
                                         std::int32_t DropTank) {
    // Label3, Label5 and Label7 hold the numbers; Label2, Label4 and Label6 are their captions.
    SetCount(Label3, Rocket);
    SetCount(Label5, Bomb);
    SetCount(Label7, DropTank);
    return brennick::TotalOf(brennick::ReferenceCounts{Rocket, Bomb, DropTank});
}

// Takes a percentage. The bar's range is 0 to 100, and Qt ignores a value outside it, so callers
// scale their position first. The repaint shows each step while the calling handler is still at
// work.
void TForm1::SetProgress(int position) {
    ProgressBar1->setValue(position);
    ProgressBar1->repaint();
}

void TForm1::ChooseModel(const QString& path) {
    if (path.isEmpty()) return;
    load->FileName = path;
    load->SetInitialDir(brennick::platform::ExtractFilePath(load->FileName));
    save->SetInitialDir(load->InitialDir());
    save->FileName = load->FileName;
    Label1->setText(brennick::platform::ExtractFileName(load->FileName));
    Label1->adjustSize();
    // The whole path, for a name shown cut and for screen readers.
    const QString wholePath = QDir::toNativeSeparators(load->FileName);
    Label1->setToolTip(wholePath);
    Label1->setAccessibleDescription(wholePath);
    QString message = Check();
    QMessageBox::Icon icon = QMessageBox::Warning;
    if (message.isEmpty()) {
        journals_->Relist();
        const auto interrupted = brennick::InspectJournals(
            brennick::platform::ToFsPath(load->FileName), journals_.get());
        if (!interrupted) return;
        message = brennick::JournalNoticeText(Label1->text(), *interrupted);
        icon = QMessageBox::Information;
    }
    // Said once the window's own events come round again: after a drop has
    // ended, and at start-up once the window shows.
    QMetaObject::invokeMethod(
        this,
        [this, icon, message] { brennick::RunShowingErrors([&] { ShowMessage(icon, message); }); },
        Qt::QueuedConnection);
}

QString TForm1::DroppedModel(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        if (brennick::platform::ExtractFileExt(path).compare(QStringLiteral(".mdl"),
                                                             Qt::CaseInsensitive) == 0)
            return path;
    }
    return {};
}

void TForm1::loaditClick(QObject* /*Sender*/) {
    // A cancel leaves the current model, its counts and the Undo item as they were.
    if (!load->Execute(this)) return;
    // The argument is load->FileName itself, passed by reference, so ChooseModel's first
    // assignment copies the string onto itself and changes nothing.
    ChooseModel(load->FileName);
}

void TForm1::Button4Click(QObject* /*Sender*/) {
    const QString message = Check();
    if (!message.isEmpty()) ShowMessage(QMessageBox::Warning, message);
}

QString TForm1::Check() {
    // As RunCheck shows them: zeros first, then the counts read. The read is
    // kept for the undo dry run that follows.
    ShowReferenceCounts(0, 0, 0);
    *look_ = load->FileName.isEmpty()
                 ? brennick::ModelLook{}
                 : brennick::LookAt(brennick::platform::ToFsPath(load->FileName));
    TotalReferences =
        ShowReferenceCounts(look_->counts.Rocket, look_->counts.Bomb, look_->counts.DropTank);
    UpdateUndo();
    if (!look_->failure) return {};
    return brennick::CheckMessage(Label1->text(), look_->failure);
}

void TForm1::UpdateUndo() {
    journals_->Relist();
    brennick::UndoOptions dryRun;
    dryRun.dryRun = true;
    dryRun.look = look_.get();
    // Also when journals that disagree could undo it: Undo Convert then asks
    // which (UndoChoosing).
    undoAvailable_ = false;
    if (!load->FileName.isEmpty()) {
        const brennick::UndoReport report = brennick::RunUndo(
            brennick::platform::ToFsPath(load->FileName), dryRun, journals_.get());
        undoAvailable_ = report.restored > 0 || (report.result == brennick::UndoResult::Ambiguous &&
                                                 !report.choices.empty());
    }
    Undo1->setEnabled(undoAvailable_ && !running_);
}

void TForm1::Button2Click(QObject* /*Sender*/) {
    QString message;
    RunWithoutInput([&] {
        brennick::ConvertHooks hooks;
        hooks.showCounts = [this](const brennick::ReferenceCounts& counts) {
            TotalReferences = ShowReferenceCounts(counts.Rocket, counts.Bomb, counts.DropTank);
            return TotalReferences;
        };
        hooks.setProgress = [this](int position) { SetProgress(position); };
        hooks.beep = [] { brennick::platform::MessageBeep(); };
        journals_->Relist();
        const brennick::ConvertReport report = brennick::RunConvert(
            brennick::platform::ToFsPath(load->FileName), hooks, {}, journals_.get());
        UpdateUndo();
        // With no model chosen there was nothing to ask for.
        if (!load->FileName.isEmpty()) message = brennick::ConvertMessage(Label1->text(), report);
    });
    if (!message.isEmpty()) ShowMessage(QMessageBox::Warning, message);
}

void TForm1::Undo1Click(QObject* /*Sender*/) {
    if (load->FileName.isEmpty()) return;
    QString message;
    RunWithoutInput([&] {
        const std::filesystem::path path = brennick::platform::ToFsPath(load->FileName);
        brennick::UndoOptions options;
        // The bar counts down as Convert's does, from 100.
        options.progress = [this](std::int64_t done, std::int64_t total) {
            SetProgress(static_cast<int>((total - done) * 100 / std::max<std::int64_t>(total, 1)));
        };
        SetProgress(100);
        const brennick::UndoReport report = UndoChoosing(path, options);
        // The closing Check, which also works out Undo Convert again.
        const QString checkMessage = Check();
        SetProgress(0);
        brennick::platform::MessageBeep();
        // One message: why undo failed, else why the closing Check could not read.
        message = brennick::UndoMessage(Label1->text(), report);
        if (message.isEmpty()) message = checkMessage;
    });
    if (!message.isEmpty()) ShowMessage(QMessageBox::Warning, message);
}

brennick::UndoReport TForm1::UndoChoosing(const std::filesystem::path& path,
                                          brennick::UndoOptions options) {
    journals_->Relist();
    brennick::UndoReport report = brennick::RunUndo(path, options, journals_.get());
    if (report.result != brennick::UndoResult::Ambiguous || report.choices.empty()) return report;
    QStringList items;
    for (const auto& choice : report.choices)
        items << QString::fromStdString(choice.description);
    bool chosen = false;
    const QString item = QInputDialog::getItem(
        this, ProgramName,
        QStringLiteral("More than one journal could undo the Convert of %1, and they do not "
                       "give back the same bytes. Choose the one to undo with:")
            .arg(Label1->text()),
        items, 0, false, &chosen);
    if (!chosen) return report;
    options.journal = report.choices[static_cast<std::size_t>(items.indexOf(item))].id;
    journals_->Relist();
    return brennick::RunUndo(path, options, journals_.get());
}

void TForm1::RunWithoutInput(const std::function<void()>& run) {
    // Undoes what the run changed in the window, also when it throws.
    struct Running {
        TForm1& form;
        QPointer<QWidget> focus;
        explicit Running(TForm1& f) : form(f), focus(f.focusWidget()) {
            form.running_ = true;
            form.EnableControls();
        }
        ~Running() {
            // What came while the run kept the window from its event loop (a
            // click, a key, a shortcut, the close box, a drop) is delivered
            // now, to controls and a window that take none of it, and so is
            // dropped.
            QCoreApplication::processEvents();
            form.running_ = false;
            form.EnableControls();
            if (QWidget* widget = focus.get(); widget != nullptr && widget->isEnabled())
                widget->setFocus();
        }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
    } running(*this);
    run();
}

void TForm1::EnableControls() {
    const bool enabled = !running_;
    for (QPushButton* button : {Button1, Button2, Button3, Button4}) button->setEnabled(enabled);
    for (QAction* action : {File1->menuAction(), Load1, Save1, SaveAs1, Exit1, About1})
        action->setEnabled(enabled);
    Undo1->setEnabled(enabled && undoAvailable_);
    if (!running_) return;
    // The run keeps the window from its event loop: shown dimmed at once.
    for (QPushButton* button : {Button1, Button2, Button3, Button4}) button->repaint();
    MainMenu1->repaint();
}

// Goes through closeEvent, so Exit stores the folders just as the title bar's close box does.
void TForm1::Button3Click(QObject* /*Sender*/) { close(); }

void TForm1::About1Click(QObject* /*Sender*/) {
    // With no About window the menu item does nothing.
    if (!AboutForm) return;
    AboutForm->Description = kDescription;
    AboutForm->exec();
}

void TForm1::FormClose(QObject* /*Sender*/) {
    // A window closed once and shown again finds its settings reopened.
    if (!Settings)
        Settings = std::make_unique<brennick::platform::RegIniFile>(QStringLiteral("Halvane"));
    Settings->WriteString(ProgramName, QStringLiteral("Load"),
                          QDir::toNativeSeparators(load->InitialDir()));
    Settings->WriteString(ProgramName, QStringLiteral("Save"),
                          QDir::toNativeSeparators(save->InitialDir()));
    // Reached only when both writes have returned, so an empty Settings means the folders were
    // stored.
    Settings.reset();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The close box pressed while a run kept the window busy is dropped with
    // the rest of what came meanwhile.
    if (running_) {
        event->ignore();
        return;
    }
    if (!brennick::RunShowingErrors([this] { FormClose(this); })) {
        // The folders could not be stored: the window stays open, and the
        // next close tries again.
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TForm1::showEvent(QShowEvent* event) {
    // Later showings skip the placing, so the window stays where the user has moved it.
    if (!placed_) {
        placed_ = true;
        // Centred on the screen at the first showing.
        if (const QScreen* screen =
                this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
            // The first showing can come before the layout has given the window its final size, so
            // the larger of hint and current size is used in each direction. On an area 1920 wide
            // that starts at 0, the centre is 959, and a frame 317 wide then starts at 959 - 158 =
            // 801.
            QRect frame(QPoint(), sizeHint().expandedTo(size()));
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    QMainWindow::showEvent(event);
}

namespace {

// A drop is taken as a copy (or, where the source offers no copy, a link) and
// never as a move, whatever the source proposes: a source that is told Move
// deletes its file once the drop is over (Explorer proposes Move when Shift is
// held). A source that offers Move alone is refused. Returns whether the drop
// is taken.
bool TakeAsCopy(QDropEvent* event) {
    const Qt::DropActions offered = event->possibleActions();
    const Qt::DropAction action = offered.testFlag(Qt::CopyAction)   ? Qt::CopyAction
                                  : offered.testFlag(Qt::LinkAction) ? Qt::LinkAction
                                                                     : Qt::IgnoreAction;
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return false;
    }
    event->setDropAction(action);
    event->accept();
    return true;
}

}  // namespace

// While a run works, nothing is taken: a drop that came meanwhile is
// dropped with the other input.
void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (!running_ && !DroppedModel(event->mimeData()).isEmpty()) TakeAsCopy(event);
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    if (!running_ && !DroppedModel(event->mimeData()).isEmpty()) TakeAsCopy(event);
}

void TForm1::dropEvent(QDropEvent* event) {
    const QString path = DroppedModel(event->mimeData());
    if (running_ || path.isEmpty() || !TakeAsCopy(event)) return;
    brennick::RunShowingErrors([this, &path] { ChooseModel(path); });
}

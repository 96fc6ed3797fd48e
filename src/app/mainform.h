// The main window: choose a model file, count its store references (Check),
// strip them (Convert), give them back (Undo Convert), show About, leave. The
// folders of the two file dialogs are remembered per user between runs.
#pragma once

#include <QMainWindow>
#include <QMessageBox>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/filedialog.h"
#include "model/journalstore.h"
#include "model/serve.h"
#include "model/undo.h"
#include "platform/settings.h"

class QAction;
class QCloseEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QMimeData;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QShowEvent;

// The program's name; also the section of the remembered folders.
extern const QString ProgramName;

class TForm1 : public QMainWindow {
    Q_OBJECT

  public:
    // Builds the window and its controls, records where the program lies and
    // reads the remembered folders. Throws brennick::platform::ERegistryException
    // when the settings cannot be written or hold a value of the wrong kind.
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    std::unique_ptr<TFileDialog> load;
    std::unique_ptr<TFileDialog> save;
    QMenuBar* MainMenu1;
    QMenu* File1;
    QAction* Load1;
    QAction* Save1;
    QAction* SaveAs1;
    QAction* Undo1;
    QAction* About1;
    QPushButton* Button1;
    QLabel* Label1;
    QPushButton* Button2;
    QPushButton* Button3;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QPushButton* Button4;
    QProgressBar* ProgressBar1;
    QAction* N1;
    QAction* Exit1;
    std::unique_ptr<brennick::platform::RegIniFile> Settings;
    std::int32_t TotalReferences = 0;
    // Shows one message of the window's: why a Convert or an undo did not do
    // what was asked (a warning), or that the chosen model's last Convert was
    // interrupted (information). A modal message box titled "Brennick" over
    // this window; tests put their own function here.
    std::function<void(QMessageBox::Icon icon, const QString& text)> ShowMessage;

    // Shows the three counts, each followed by three blanks, painted at once;
    // returns their sum.
    std::int32_t ShowReferenceCounts(std::int32_t Rocket, std::int32_t Bomb, std::int32_t DropTank);

    // Takes a model file as if it had been chosen in the open dialog: both
    // dialogs start in its folder, the save dialog takes the path, Label1 shows
    // the file's name, and Check runs. A file that cannot be read shows zero
    // counts, and a message names it and says why; when the model's last
    // Convert or undo was interrupted, a message says so and what Convert and
    // Undo Convert do then. Either is shown as soon as the event loop comes
    // round. An empty path changes nothing.
    void ChooseModel(const QString& path);
    // The first local .mdl file (any letter case) among dropped items; empty
    // when there is none.
    static QString DroppedModel(const QMimeData* data);

    void loaditClick(QObject* Sender);  // choose a model file, then Check
    // Check; then Undo Convert is enabled when undo would take the model's
    // journal (as `brennick-cli undo --dry-run` would say). A model that
    // cannot be read (gone, never there, unreadable, a folder) shows zero
    // counts, and a message names it and says why.
    void Button4Click(QObject* Sender);
    // Convert; a message says why, when it did not convert the chosen model.
    // While it runs, and while Undo Convert runs, the window takes no input:
    // its buttons and menu items are disabled (and shown so at once), and
    // what was clicked or typed meanwhile, the close box included, is
    // dropped rather than acted on once the run is over.
    void Button2Click(QObject* Sender);
    // Undo Convert: gives the chosen model back its bytes from before its last
    // Convert, as `brennick-cli undo` does. The bar counts down as records are
    // given back, a closing Check shows the counts, the computer beeps, and a
    // message says why, when undo did not give them back.
    void Undo1Click(QObject* Sender);
    void Button3Click(QObject* Sender);  // Exit
    void About1Click(QObject* Sender);   // About
    // Writes the folders back and frees Settings; throws on a settings error,
    // in which case Settings stays.
    void FormClose(QObject* Sender);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // A model file dropped on the window is taken as if chosen in the dialog.
    // The drop is a copy (or a link, where the source offers no copy), never
    // a move, whatever the source proposes: the source keeps its file.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void BuildControls();
    void BuildMenu();
    void OpenSettings();
    // Check of the chosen model, without a message: shows the counts, works
    // out Undo Convert again and returns what the window says when the model
    // could not be read (empty when it could, or none is chosen).
    QString Check();
    void SetCount(QLabel* label, std::int32_t count);
    void SetProgress(int position);
    void UpdateUndo();
    // Runs a Convert or an undo with the window's controls disabled; then
    // drops the input that came meanwhile and enables them again.
    void RunWithoutInput(const std::function<void()>& run);
    // Every control enabled, but while a run goes on; Undo Convert only when
    // undo would take the model's journal.
    void EnableControls();
    // Undo with the journal the user picks, when several could serve.
    brennick::UndoReport UndoChoosing(const std::filesystem::path& path,
                                      brennick::UndoOptions options);

    bool placed_ = false;
    bool running_ = false;        // a Convert or an undo is running
    bool undoAvailable_ = false;  // what UpdateUndo found
    // The journals, kept for the window's life: each is read once.
    std::unique_ptr<brennick::JournalStore> journals_;
    // What the last Check read, for the undo dry run that follows it.
    std::unique_ptr<brennick::ModelLook> look_;
};

// The main window, while the program runs.
extern TForm1* Form1;

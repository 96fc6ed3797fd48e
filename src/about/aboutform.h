// The About window: the program's icon, name, version and description, the
// versions of the maker's libraries found on this machine, the maker's links
// and the program's copyright notice, on four pages.
//
// One instance lives for the whole run, created hidden at start-up. The main
// window writes Description before each showing and shows it modally (exec()).
// Between showings the window keeps what the user left: the page selected, the
// text typed into its boxes and the look of ExeButton1; restoring it from
// minimised keeps everything, its place too. Escape does nothing; "Close"
// (clicked, or Space or Return while it has the focus), the links and the
// title-bar close box close it.
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <utility>

#include "ui_AboutForm.h"

class TAboutForm : public QDialog, public Ui::TAboutForm {
    Q_OBJECT

  public:
    explicit TAboutForm(QWidget* parent = nullptr);

    // What the program does; shown in Label1 each time the window is shown.
    QString Description;

    // The maker's web site and contact address, opened by the link buttons.
    static const QUrl& WebsiteUrl();
    static const QUrl& ContactUrl();

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // The four library rows: the library's name and its version box.
    std::array<std::pair<QLabel*, QLineEdit*>, 4> LibraryRows() const;
    void PlaceLabels();
    void NameForScreenReaders();
    void FormShow(QObject* Sender);
    void Button1Click(QObject* Sender);
    void Button2Click(QObject* Sender);
    void PicButton2Click(QObject* Sender);
};

// The one About window, created hidden at start-up.
extern TAboutForm* AboutForm;

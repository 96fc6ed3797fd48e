// The About window: the program's description and the maker's details.
// One instance lives for the whole run; the main window writes Description
// before each showing and shows it modally.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

class TAboutForm : public QDialog {
    Q_OBJECT

  public:
    explicit TAboutForm(QWidget* parent = nullptr);

    QLabel* Label1;
    QPushButton* Button1;

    // What the program does; shown in Label1 each time the window is shown.
    QString Description;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void FormShow(QObject* Sender);
    void Button1Click(QObject* Sender);
};

// The one About window, created hidden at start-up.
extern TAboutForm* AboutForm;

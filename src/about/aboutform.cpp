#include "aboutform.h"

#include <QLabel>
#include <QPushButton>

TAboutForm* AboutForm = nullptr;

TAboutForm::TAboutForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About "));
    setFixedSize(406, 256);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 72, 225, 153);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Button1 = new QPushButton(QStringLiteral("Close"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(272, 216, 105, 25);
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(this); });
}

void TAboutForm::showEvent(QShowEvent* event) {
    FormShow(this);
    QDialog::showEvent(event);
}

void TAboutForm::FormShow(QObject* /*Sender*/) { Label1->setText(Description); }

void TAboutForm::Button1Click(QObject* /*Sender*/) { close(); }

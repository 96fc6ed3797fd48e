#include "about/aboutform.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QUrl>
#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "about/apptitle.h"
#include "lookup/versiontexts.h"
#include "platform/fonts.h"
#include "platform/keys.h"
#include "platform/pathrules.h"
#include "platform/shell.h"

TAboutForm* AboutForm = nullptr;

// The pictures live in this static library; its resources must be registered
// by hand (outside any namespace).
static void InitAboutResources() { Q_INIT_RESOURCE(about); }

namespace {

// Labels that size themselves to their text, keeping their top left.
void SizeToText(QLabel* label) { label->resize(label->sizeHint()); }

// A right-aligned label that sizes itself to its text and keeps its right edge.
void SizeToTextRight(QLabel* label, int right) {
    SizeToText(label);
    label->move(right - label->width(), label->y());
}

// Where a line edit draws its text's baseline, from the edit's top: a line of
// the font centred in the style's contents rectangle, as QLineEdit places it.
int TextBaseline(const QLineEdit* edit) {
    QStyleOptionFrame panel;
    panel.initFrom(edit);
    panel.rect = edit->rect();
    panel.lineWidth = edit->hasFrame()
                          ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, edit)
                          : 0;
    panel.midLineWidth = 0;
    panel.state |= QStyle::State_Sunken;
    panel.features = QStyleOptionFrame::None;
    const QRect contents = edit->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &panel, edit)
                               .marginsRemoved(edit->textMargins());
    const QFontMetrics metrics = edit->fontMetrics();
    return contents.y() + (contents.height() - metrics.height() + 1) / 2 + metrics.ascent();
}

// A label whose single line of text sits on the same baseline as the edit's.
void AlignBaselines(QLabel* label, const QLineEdit* edit) {
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    label->move(label->x(), edit->y() + TextBaseline(edit) - label->fontMetrics().ascent());
}

}  // namespace

const QUrl& TAboutForm::WebsiteUrl() {
    static const QUrl url(QStringLiteral("https://www.halvane.example/"));
    return url;
}

const QUrl& TAboutForm::ContactUrl() {
    static const QUrl url(QStringLiteral("mailto:contact@halvane.example"));
    return url;
}

TAboutForm::TAboutForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    InitAboutResources();
    setupUi(this);
    setFont(brennick::platform::FormFont());
    setFixedSize(406, 256);

    // The promotional text is centred line by line, also what is typed into it,
    // on the page's own background.
    QTextCursor all(Memo3->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    all.mergeBlockFormat(centred);
    Memo3->viewport()->setAutoFillBackground(false);
    Memo3->setAutoFillBackground(false);

    // The copyright notice keeps its own black text.
    Memo2->setFont(brennick::platform::FormFont());
    QPalette notice = Memo2->palette();
    notice.setColor(QPalette::Text, Qt::black);
    Memo2->setPalette(notice);

    PlaceLabels();
    NameForScreenReaders();

    // Keyboard order: "Close" first, then the page control and the controls of
    // the page shown, in the order they were made (Edit1 to Edit4 on the DLLs
    // page). The order of making gives that cycle already; Close starts it.
    // Tab leaves the two text boxes instead of typing into them, and Return
    // on a focused Close closes, though Close is no default button.
    Button1->setFocus();
    brennick::platform::ClickOnReturn(Button1);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
    connect(PicButton3, &TPicButton::OnClick, this, [this] { Button2Click(PicButton3); });
    connect(PicButton4, &TPicButton::OnClick, this, [this] { Button2Click(PicButton4); });
    connect(PicButton2, &TPicButton::OnClick, this, [this] { PicButton2Click(PicButton2); });

    Description.clear();
    // The program's icon and title, read once: the window never refreshes them.
    ExeButton1->SetIcon(QApplication::windowIcon());
    ExeButton1->SetCaption(brennick::DefaultApplicationTitle());
}

std::array<std::pair<QLabel*, QLineEdit*>, 4> TAboutForm::LibraryRows() const {
    return {{{Label7, Edit1}, {Label8, Edit2}, {Label9, Edit3}, {Label10, Edit4}}};
}

void TAboutForm::PlaceLabels() {
    // The library names end at x = 99, beside their boxes, their text on the
    // boxes' baseline.
    for (const auto& [label, edit] : LibraryRows()) {
        SizeToTextRight(label, 99);
        AlignBaselines(label, edit);
    }
    SizeToText(Label2);
    // The two fixed-size notes on the DLLs page grow downwards, into free
    // space, where the substitute font needs a further line.
    for (QLabel* note : {Label11, Label12}) {
        note->resize(note->width(), std::max(note->height(), note->heightForWidth(note->width())));
    }
}

void TAboutForm::NameForScreenReaders() {
    // Each version box is named after its library and labelled by the name
    // beside it; the text boxes and the large picture get names of their own.
    // The page tabs and the buttons are read by their captions and hints.
    const auto rows = LibraryRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& [label, edit] = rows[i];
        const std::string_view library = brennick::lookup::kMakerLibraries[i];
        edit->setAccessibleName(
            QString::fromUtf8(library.data(), static_cast<qsizetype>(library.size())) +
            QStringLiteral(" version"));
        label->setBuddy(edit);
    }
    Memo3->setAccessibleName(QStringLiteral("About Halvane Graphics"));
    Memo2->setAccessibleName(QStringLiteral("Copyright Notice"));
    PicButton1->setAccessibleName(QStringLiteral("Halvane Graphics"));
}

void TAboutForm::showEvent(QShowEvent* event) {
    // A spontaneous show comes from the window system, as when the minimised
    // window is restored: the window keeps its texts and its place then.
    if (!event->spontaneous()) {
        FormShow(this);
        // Centred on the screen at every showing.
        if (const QScreen* where = screen()) {
            const QRect area = where->availableGeometry();
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
    }
    QDialog::showEvent(event);
}

void TAboutForm::keyPressEvent(QKeyEvent* event) {
    // The window has no cancel button: Escape leaves it open.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TAboutForm::FormShow(QObject* /*Sender*/) {
    namespace lookup = brennick::lookup;
    namespace platform = brennick::platform;

    const QString programFile = QCoreApplication::applicationFilePath();
    const std::filesystem::path program = platform::ToFsPath(programFile);
    Label2->setText(QString::fromStdString(lookup::ProgramVersionLine(program)));
    SizeToText(Label2);

    Label1->setText(Description);

    // Each row is worked out again: a library installed or removed since the
    // last showing shows as it is now, and what was typed there goes.
    const lookup::LookupContext ctx = lookup::HostLookupContext(program);
    const auto rows = LibraryRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QLineEdit* edit = rows[i].second;
        const std::string_view library = lookup::kMakerLibraries[i];
        edit->setText(QString::fromStdString(lookup::LibraryRow(library, ctx)));
        // The start shows: a long text keeps its major number in view.
        edit->setCursorPosition(0);
    }
}

void TAboutForm::Button1Click(QObject* /*Sender*/) { close(); }

void TAboutForm::Button2Click(QObject* /*Sender*/) {
    // A failure to open the address is not reported; the window closes anyway.
    brennick::platform::ShellOpenUrl(WebsiteUrl());
    close();
}

void TAboutForm::PicButton2Click(QObject* /*Sender*/) {
    brennick::platform::ShellOpenUrl(ContactUrl());
    close();
}

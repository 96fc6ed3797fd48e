// The About window: version rows, description, links, closing, the program
// title and what persists between showings.
#include <QtTest/qtestspontaneevent.h>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "about/aboutform.h"
#include "about/apptitle.h"
#include "lookup/versiontexts.h"
#include "platform/shell.h"
#include "support/pe_builder.h"

using brennick::platform::ShellRequest;
using brennick::test::FourPartVersion;

namespace {

// Writes a PE file whose version record carries the given versions.
void WritePe(const QString& path, FourPartVersion product) {
    // Product and file version are set alike, so the text a test expects does not depend on which
    // of the two is read.
    brennick::test::VersionRecordFields fields;
    fields.product = product;
    fields.file = product;
    brennick::test::PeSpec pe;
    pe.resources.push_back(brennick::test::VersionResource(fields));
    const std::vector<std::uint8_t> bytes = brennick::test::BuildPe(pe).bytes;
    QFile out(path);
    // A failed QVERIFY returns from this helper only: the failure is recorded, but the calling
    // test carries on without the file.
    QVERIFY(out.open(QIODevice::WriteOnly));
    // The QFile closes when it goes out of scope, so the bytes are written out by the time the
    // caller looks the file up.
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

// A PE file with no resources at all.
void WritePeWithoutRecord(const QString& path) {
    brennick::test::PeSpec pe;
    pe.resourceSection = false;
    const std::vector<std::uint8_t> bytes = brennick::test::BuildPe(pe).bytes;
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

// Records what the window asks the desktop to open, and answers with `result`.
struct OpenerRecorder {
    explicit OpenerRecorder(bool result) {
        // The opener keeps a pointer to this recorder, so the recorder must stay at its address
        // while it is installed: do not copy or move it. Recorders may be nested as long as they
        // end in reverse order, since each one puts back the opener it found.
        previous = brennick::platform::SetShellOpener([this, result](const ShellRequest& r) {
            requests.push_back(r);
            return result;
        });
    }
    // Without this the global opener would go on pointing at a destroyed recorder, and later tests
    // would never get the desktop back.
    ~OpenerRecorder() { brennick::platform::SetShellOpener(previous); }
    std::vector<ShellRequest> requests;
    brennick::platform::ShellOpener previous;
};

// Runs the window modally and calls `during` once it is showing; returns the
// result of exec(), or -1 when the window was still open after `during`
// (it is then closed through "Close").
int RunModal(TAboutForm& form, const std::function<void()>& during) {
    bool stillOpen = false;
    // The timer is queued before exec() and can only fire once exec() runs its event loop, by
    // which time the window is shown. A QVERIFY that fails inside `during` leaves only that
    // callback, so the code after it still closes the window and exec() cannot hang.
    QTimer::singleShot(0, &form, [&] {
        during();
        // Work that `during` has left in the event queue gets its turn here, so that a window
        // about to close is not counted as still open.
        QCoreApplication::processEvents();
        if (form.isVisible()) {
            stillOpen = true;
            QTest::mouseClick(form.Button1, Qt::LeftButton);
        }
    });
    const int result = form.exec();
    // QDialog's own results are 0 for Rejected and 1 for Accepted, so -1 cannot be mistaken for
    // either. A test that expects Rejected thereby also checks that the window closed without the
    // help of the click above.
    return stillOpen ? -1 : result;
}

// Sets an environment variable for the length of a scope.
class ScopedEnv {
  public:
    // The old state is read in the initialisers, before the body overwrites it. Only the pointer
    // to the name is kept, so the name must outlive the object, as a string literal does.
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnv() {
        // A variable that was unset and one that was set but empty both come back empty from
        // qgetenv, so had_ decides whether to restore a value or remove the variable.
        if (had_) {
            qputenv(name_, old_);
        } else {
            qunsetenv(name_);
        }
    }

  private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

}  // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data", if there is one. The tests build their own TAboutForm, so what persists between
// showings is checked on one object within one test.
class AboutFormTest : public QObject {
    Q_OBJECT

  private slots:
    // Some tests move the current folder to a temporary one, where the window is to find its
    // libraries. The pair init() and cleanup() runs around every test, and cleanup() also after a
    // check has failed and returned early, so the folder does not leak into the next test.
    void init() { previousDir_ = QDir::currentPath(); }
    void cleanup() { QDir::setCurrent(previousDir_); }

    void titleRule_data();
    void titleRule();
    void exeButtonShowsProgramTitle();
    void rowsFilledInOrderAndResetAtEachShowing();
    void descriptionShownAgainAtEachShowing();
    void linksOpenTheirAddressAndClose_data();
    void linksOpenTheirAddressAndClose();
    void escapeLeavesItOpen();
    void closeBoxClosesLikeClose();
    void pagesTextAndExeButtonPersist();
    void texts();
    void screenReaderNames_data();
    void screenReaderNames();
    void pageTabsKeepTheirTexts();
    void keyboardOrder_data();
    void keyboardOrder();
    void returnOnFocusedCloseCloses();
    void restoreKeepsTextsAndPlace();
    void versionEditsShowTheirStart();
    void projectVersionText_data();
    void projectVersionText();
    void programLineFallsBackToTheProjectVersion();
    void labelsShareTheirEditsBaseline();
    void parentColorLooksLikeThePageAsDrawn_data();
    void parentColorLooksLikeThePageAsDrawn();

  private:
    QString previousDir_;
};

// Together the rows fix the rule: take the name after the last slash, cut it at the first full
// stop, lower-case all but the first letter, and raise the first letter only if capitalize is set.
// So "/x/My.Tool.v2.exe" gives "My", while ".profile" is cut at its first character and gives an
// empty title.
void AboutFormTest::titleRule_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("capitalize");
    QTest::addColumn<QString>("title");
    QTest::newRow("upper-case exe") << "/opt/game/BRENNICK.EXE" << false << "Brennick";
    QTest::newRow("Linux program") << "/usr/bin/brennick" << true << "Brennick";
    QTest::newRow("lower case kept") << "/usr/bin/brennick" << false << "brennick";
    QTest::newRow("mixed case") << "/x/bReNNick.exe" << true << "Brennick";
    QTest::newRow("first full stop") << "/x/My.Tool.v2.exe" << true << "My";
    QTest::newRow("dot in folder only") << "/x/a.b/ReadMe" << true << "Readme";
    QTest::newRow("leading dot") << "/x/.profile" << true << "";
    QTest::newRow("no name") << "/x/" << true << "";
    QTest::newRow("digit first") << "/x/3DTOOL.EXE" << true << "3dtool";
    QTest::newRow("beyond ASCII") << "/x/ÉCLAIR.EXE" << false << "Éclair";
    QTest::newRow("no folder") << "BRENNICK" << false << "Brennick";
}

void AboutFormTest::titleRule() {
    QFETCH(QString, file);
    QFETCH(bool, capitalize);
    QFETCH(QString, title);
    QCOMPARE(brennick::TitleFromProgramFile(file, capitalize), title);
}

void AboutFormTest::exeButtonShowsProgramTitle() {
    TAboutForm form;
#ifdef Q_OS_WIN
    // The caption comes from the name of this test program, so renaming the test target means
    // changing both expected texts. They differ in the first letter just as the capitalize column
    // makes titles differ in titleRule.
    QCOMPARE(form.ExeButton1->Caption(), QStringLiteral("aboutform_test"));
#else
    QCOMPARE(form.ExeButton1->Caption(), QStringLiteral("Aboutform_test"));
#endif
    // The button starts pressed in. The click in pagesTextAndExeButtonPersist relies on this, as
    // it expects to find the button raised afterwards.
    QVERIFY(form.ExeButton1->Down());
    QVERIFY(form.ExeButton1->Auto());
    QVERIFY(!form.ExeButton1->AutoRun());
    QCOMPARE(form.ExeButton1->size(), QSize(104, 40));
}

void AboutFormTest::rowsFilledInOrderAndResetAtEachShowing() {
    // The libraries sit in the current folder and on PATH, named in any case.
    QTemporaryDir current, onPath;
    // The four numbers are major, minor, and the high and low word of the build. {2, 0, 0, 14}
    // must show as 2.00.14, and {2, 3, 0, 7} below as 2.00.7, because the minor number is not
    // shown.
    WritePe(current.filePath(QStringLiteral("halvanegfx.dll")), {2, 0, 0, 14});
    // This library is present but has no version record, and halvanetiff.dll is missing
    // altogether. Both must read "Not Found", so the two cases are told apart by their setup and
    // not by their text.
    WritePeWithoutRecord(current.filePath(QStringLiteral("halvanegfx24.dll")));
    WritePe(onPath.filePath(QStringLiteral("HALVANEPNG.DLL")), {2, 3, 0, 7});
    QDir::setCurrent(current.path());
    // PATH is replaced and not extended, so a library of the same name installed on the machine
    // cannot turn up in the results. The old value returns when the test ends.
    ScopedEnv path("PATH", QFile::encodeName(onPath.path()));

    TAboutForm form;
    form.Description = QStringLiteral("x");
    std::vector<std::pair<QString, QString>> changes;
    // textChanged is emitted only when the text really differs. Putting "typed" in every box first
    // makes sure that filling a row gives a signal, and connecting after setText keeps that first
    // change out of the list.
    for (QLineEdit* edit : {form.Edit1, form.Edit2, form.Edit3, form.Edit4}) {
        edit->setText(QStringLiteral("typed"));
        connect(edit, &QLineEdit::textChanged, this, [&changes, edit](const QString& text) {
            changes.emplace_back(edit->objectName(), text);
        });
    }
    // No event loop runs between show() and close(), so the rows have to be filled while show()
    // itself is being handled.
    form.show();
    form.close();
    // In the libraries' order, each row written once, replacing what was typed.
    const std::vector<std::pair<QString, QString>> expected = {
        {"Edit1", "2.00.14"},
        {"Edit2", "Not Found"},
        {"Edit3", "2.00.7"},
        {"Edit4", "Not Found"},
    };
    // Comparing the whole list checks three things at once: the order of the rows, their texts,
    // and that no row passes through a temporary text, which would add a fifth entry.
    QCOMPARE(changes, expected);

    // A library removed and one installed while the program runs show at the
    // next showing; what the user typed is replaced.
    QVERIFY(QFile::remove(current.filePath(QStringLiteral("halvanegfx.dll"))));
    WritePe(onPath.filePath(QStringLiteral("halvanetiff.dll")), {3, 0, 0, 1});
    // The library behind this row has not changed since the first showing. Its text must still be
    // written again, so a fill that skipped unchanged libraries would leave "typed again" in the
    // box.
    form.Edit3->setText(QStringLiteral("typed again"));
    form.show();
    form.close();
    QCOMPARE(form.Edit1->text(), QStringLiteral("Not Found"));
    QCOMPARE(form.Edit2->text(), QStringLiteral("Not Found"));
    QCOMPARE(form.Edit3->text(), QStringLiteral("2.00.7"));
    QCOMPARE(form.Edit4->text(), QStringLiteral("3.00.1"));
}

void AboutFormTest::descriptionShownAgainAtEachShowing() {
    TAboutForm form;
    QVERIFY(form.Description.isEmpty());
    form.Description = QStringLiteral("\nFirst text");
    // An expected -1 means that the window showed, stayed open by itself and was then closed by
    // RunModal. Each such call counts as one full showing, and the description set before it must
    // appear in the label.
    QCOMPARE(RunModal(form, [] {}), -1);
    QCOMPARE(form.Label1->text(), QStringLiteral("\nFirst text"));
    form.Description = QStringLiteral("Second <b>text</b>");
    QCOMPARE(RunModal(form, [] {}), -1);
    QCOMPARE(form.Label1->text(), QStringLiteral("Second <b>text</b>"));
    // Plain text format keeps the tags as characters the user sees. With automatic detection the
    // label could take "<b>" for markup and drop it from the display.
    QCOMPARE(form.Label1->textFormat(), Qt::PlainText);
}

void AboutFormTest::linksOpenTheirAddressAndClose_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("address");
    // The page column is the index of the tab the button sits on. It has to be the current page,
    // or the button would be hidden and the simulated click would not test what a user can do.
    QTest::newRow("web site, Halvane page") << "PicButton3" << 1 << "https://www.halvane.example/";
    QTest::newRow("web site, DLLs page") << "PicButton4" << 2 << "https://www.halvane.example/";
    QTest::newRow("contact") << "PicButton2" << 1 << "mailto:contact@halvane.example";
}

void AboutFormTest::linksOpenTheirAddressAndClose() {
    QFETCH(QString, button);
    QFETCH(int, page);
    QFETCH(QString, address);
    // Clicked, or pressed as a screen reader presses it; opened or not.
    for (bool byScreenReader : {false, true}) {
        for (bool opened : {false, true}) {
            // Declared before the form, the recorder is destroyed after it, so a request made at
            // any point in the form's life is caught and does not reach the real desktop.
            OpenerRecorder opener(opened);
            TAboutForm form;
            form.PageControl1->setCurrentIndex(page);
            auto* link = form.findChild<TPicButton*>(button);
            QVERIFY(link);
            const int result = RunModal(form, [link, byScreenReader] {
                // A screen reader sends no mouse events: it asks the control's accessible object
                // to perform its press action. Both ways must lead to the same request and the
                // same closing.
                if (byScreenReader) {
                    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(link);
                    QAccessibleActionInterface* actions =
                        iface ? iface->actionInterface() : nullptr;
                    QVERIFY(actions);
                    actions->doAction(QAccessibleActionInterface::pressAction());
                } else {
                    QTest::mouseClick(link, Qt::LeftButton);
                }
            });
            // Rejected is expected for both values of opened: the window closes after a link is
            // pressed even when the opener reports that it could not hand the address on.
            QCOMPARE(result, int(QDialog::Rejected));
            QVERIFY(!form.isVisible());
            // Exactly one request guards against a press that is handled twice, for example once
            // by the mouse code and once by a click signal.
            QCOMPARE(opener.requests.size(), size_t{1});
            QCOMPARE(opener.requests[0].kind, ShellRequest::Kind::Url);
            QCOMPARE(opener.requests[0].target, address);
        }
    }
}

void AboutFormTest::escapeLeavesItOpen() {
    OpenerRecorder opener(true);
    TAboutForm form;
    // Edit2 is on the DLLs page, so that page must be showing before the box can take the focus.
    form.PageControl1->setCurrentIndex(2);
    const int result = RunModal(form, [&form] {
        // Escape is tried on the window and again from inside a text box, because a key that a box
        // does not use travels on to the dialog, and a plain QDialog closes on Escape.
        QTest::keyClick(&form, Qt::Key_Escape);
        form.Edit2->setFocus();
        QTest::keyClick(form.Edit2, Qt::Key_Escape);
        QTest::keyClick(form.Edit2, Qt::Key_Return);  // no default button either
    });
    QCOMPARE(result, -1);
    QVERIFY(opener.requests.empty());
}

void AboutFormTest::closeBoxClosesLikeClose() {
    TAboutForm form;
    // Closing by the window's own box ends exec() as a rejection, so a caller gets a normal result
    // here and need not treat it separately.
    QCOMPARE(RunModal(form, [&form] { form.close(); }), int(QDialog::Rejected));
    QVERIFY(!form.isVisible());
    // And it shows again afterwards.
    QCOMPARE(RunModal(form, [] {}), -1);
}

void AboutFormTest::pagesTextAndExeButtonPersist() {
    OpenerRecorder opener(true);
    TAboutForm form;
    QCOMPARE(form.PageControl1->currentWidget(), form.TabSheet1);
    QCOMPARE(RunModal(form,
                      [&form] {
                          // Pressing the program button launches nothing and leaves it raised.
                          QTest::mouseClick(form.ExeButton1, Qt::LeftButton, {}, QPoint(10, 10));
                          // The page is switched inside the showing, so that Memo2 is visible and
                          // can take the focus and the keys. It also leaves a page other than the
                          // first one for the next showing to keep.
                          form.PageControl1->setCurrentWidget(form.TabSheet3);
                          form.Memo2->setFocus();
                          // Typing goes in at the cursor, so it is moved to the end first;
                          // otherwise the endsWith check below would fail although the text was
                          // kept.
                          form.Memo2->moveCursor(QTextCursor::End);
                          QTest::keyClicks(form.Memo2, QStringLiteral(" and more"));
                      }),
             -1);
    QVERIFY(!form.ExeButton1->Down());
    QVERIFY(opener.requests.empty());
    // This second showing has nothing to do but pass. The three checks after it tell whether a new
    // showing resets the page, the memo or the button, as it does reset the version rows.
    QCOMPARE(RunModal(form, [] {}), -1);
    QCOMPARE(form.PageControl1->currentWidget(), form.TabSheet3);
    QVERIFY(form.Memo2->toPlainText().endsWith(QStringLiteral(" and more")));
    QVERIFY(!form.ExeButton1->Down());
}

void AboutFormTest::texts() {
    TAboutForm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("About "));
    QCOMPARE(form.size(), QSize(406, 256));
    // Equal minimum and maximum sizes are what stops the user from resizing the window.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QVERIFY(!form.Button1->isDefault());
    QVERIFY(!form.Button1->autoDefault());
    const QStringList promo = form.Memo3->toPlainText().split(u'\n');
    // Ten lines with two empty ones between paragraphs leave eight lines of text. A reworded text
    // that keeps its line breaks still passes; a changed number of lines does not.
    QCOMPARE(promo.size(), 10);
    QCOMPARE(promo.count(QString()), 2);  // three paragraphs
    QCOMPARE(form.Memo2->toPlainText().split(u'\n').size(), 20);
    QCOMPARE(form.PageControl1->count(), 4);
    const QStringList captions = {"Program", "Halvane Graphics", "DLLs", "Copyrights"};
    for (int i = 0; i < 4; ++i) QCOMPARE(form.PageControl1->tabText(i), captions[i]);
    // Only the three link buttons carry hints, and show them.
    const std::pair<TPicButton*, QString> hints[] = {
        {form.PicButton3, "Visit the Halvane Graphics Website"},
        {form.PicButton4, "Visit the Halvane Graphics Website"},
        {form.PicButton2, "Contact"},
        {form.PicButton1, ""},
    };
    for (const auto& [button, hint] : hints) {
        // PicButton1 has an empty hint, so for it the next check passes whatever ShowHint() says;
        // for the other three the hint must also be switched on.
        QCOMPARE(button->Hint(), hint);
        QVERIFY(hint.isEmpty() || button->ShowHint());
    }
    // The library names end at x = 99.
    for (QLabel* label : {form.Label7, form.Label8, form.Label9, form.Label10}) {
        // The labels are right-aligned by position and width: x plus width is the first column
        // past the label, and it must be 99 for all four, however long each library name is.
        QCOMPARE(label->x() + label->width(), 99);
    }
}

void AboutFormTest::screenReaderNames_data() {
    // Each control a screen reader reaches: its role, its name, and the
    // control that labels it, if any.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("labelledBy");
    // The control's object name serves both as the row's name and as the key by which the test
    // finds the widget. Rows without a label pass the empty default, which then means that no
    // labelling relation may exist.
    const auto row = [](const char* control, QAccessible::Role role, const QString& name,
                        const char* label = "") {
        QTest::newRow(control) << control << role << name << label;
    };
    // The title is asked for and not written out, as its first letter depends on the system the
    // test is built for.
    row("ExeButton1", QAccessible::Button, brennick::DefaultApplicationTitle());
    row("PicButton1", QAccessible::Button, "Halvane Graphics");
    row("PicButton3", QAccessible::Button, "Visit the Halvane Graphics Website");
    row("PicButton2", QAccessible::Button, "Contact");
    row("PicButton4", QAccessible::Button, "Visit the Halvane Graphics Website");
    row("Memo3", QAccessible::EditableText, "About Halvane Graphics");
    row("Memo2", QAccessible::EditableText, "Copyright Notice");
    row("Edit1", QAccessible::EditableText, "halvanegfx.dll version", "Label7");
    row("Edit2", QAccessible::EditableText, "halvanegfx24.dll version", "Label8");
    row("Edit3", QAccessible::EditableText, "halvanepng.dll version", "Label9");
    row("Edit4", QAccessible::EditableText, "halvanetiff.dll version", "Label10");
    row("Button1", QAccessible::Button, "Close");
}

void AboutFormTest::screenReaderNames() {
    QFETCH(QString, control);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    QFETCH(QString, labelledBy);
    TAboutForm form;
    auto* widget = form.findChild<QWidget*>(control);
    QVERIFY(widget);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(iface);
    QCOMPARE(iface->role(), role);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QStringList labels;
    // The names of all labelling controls are joined into one text, so a control with no label
    // compares as empty, and one with a second, unwanted label fails as "Label7,Label8" would.
    for (const auto& [label, relation] : iface->relations(QAccessible::Label))
        labels << label->object()->objectName();
    QCOMPARE(labels.join(u','), labelledBy);
    if (!labelledBy.isEmpty()) {
        // The label reads as the library's name, as it shows.
        QCOMPARE(form.findChild<QLabel*>(labelledBy)->text() + QStringLiteral(" version"), name);
    }
}

void AboutFormTest::pageTabsKeepTheirTexts() {
    TAboutForm form;
    QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(form.PageControl1->tabBar());
    QVERIFY(tabs);
    QCOMPARE(tabs->role(), QAccessible::PageTabList);
    QStringList names;
    for (int i = 0; i < form.PageControl1->count(); ++i) {
        // The tab bar's accessible children are taken in page order, so the check below covers the
        // order of the tabs as well as their names.
        QAccessibleInterface* tab = tabs->child(i);
        QCOMPARE(tab->role(), QAccessible::PageTab);
        names << tab->text(QAccessible::Name);
    }
    QCOMPARE(names, QStringList({"Program", "Halvane Graphics", "DLLs", "Copyrights"}));
}

void AboutFormTest::keyboardOrder_data() {
    // From Close, Tab runs forwards and Shift+Tab backwards through the same
    // stops: the page control, then the boxes of the page shown. The pictures
    // and the program button are no stops; Tab leaves the text boxes.
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("stops");
    QTest::newRow("Program") << 0 << QStringList({"PageControl1"});
    QTest::newRow("Halvane Graphics") << 1 << QStringList({"PageControl1", "Memo3"});
    QTest::newRow("DLLs") << 2 << QStringList({"PageControl1", "Edit1", "Edit2", "Edit3", "Edit4"});
    QTest::newRow("Copyrights") << 3 << QStringList({"PageControl1", "Memo2"});
}

void AboutFormTest::keyboardOrder() {
    QFETCH(int, page);
    QFETCH(QStringList, stops);
    TAboutForm form;
    form.PageControl1->setCurrentIndex(page);
    const QString promo = form.Memo3->toPlainText();
    const QString notice = form.Memo2->toPlainText();
    form.show();
    // focusWidget() is null while no window of the program is active, and the walk below sends its
    // keys to that widget. The test therefore waits for activation before it goes on.
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(QApplication::focusWidget(), form.Button1);
    const auto walk = [&form](Qt::KeyboardModifiers modifiers) {
        QStringList order;
        // The longest list has five stops, so the sixth Tab is back on Close. The limit of eight
        // leaves room for an unexpected stop and ends the loop when the focus never returns.
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
            QWidget* focus = QApplication::focusWidget();
            if (focus == form.Button1) break;
            // Focus on the page control is really held by its tab bar, a direct child of it, so
            // that child is reported under the page control's name. Memos and edits sit on a page
            // one level further down and go by their own names.
            order << (focus->parentWidget() == form.PageControl1 ? QStringLiteral("PageControl1")
                                                                 : focus->objectName());
        }
        return order;
    };
    const QStringList forwards = walk(Qt::NoModifier);
    QVERIFY2(forwards == stops, qPrintable(forwards.join(u',')));
    QStringList backwards = stops;
    // On the DLLs page this turns PageControl1, Edit1 to Edit4 into Edit4 to Edit1, PageControl1.
    // The backward walk can start at once because the forward one ended on Close.
    std::reverse(backwards.begin(), backwards.end());
    QCOMPARE(walk(Qt::ShiftModifier), backwards);
    QCOMPARE(QApplication::focusWidget(), form.Button1);
    // Nothing was typed on the way.
    QCOMPARE(form.Memo3->toPlainText(), promo);
    QCOMPARE(form.Memo2->toPlainText(), notice);
    form.close();
}

void AboutFormTest::returnOnFocusedCloseCloses() {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        TAboutForm form;
        // With neither flag set, Return has no button to fall back on, so the key can close the
        // window only because Close holds the focus. escapeLeavesItOpen checks the other side:
        // Return in an edit box does nothing.
        QVERIFY(!form.Button1->isDefault() && !form.Button1->autoDefault());
        const int result = RunModal(form, [&form, key] {
            form.Button1->setFocus();
            QTest::keyClick(form.Button1, key);
        });
        QCOMPARE(result, int(QDialog::Rejected));
    }
}

void AboutFormTest::restoreKeepsTextsAndPlace() {
    // The window system restores a minimised window with a spontaneous show:
    // that is no new showing.
    OpenerRecorder opener(true);
    TAboutForm form;
    form.PageControl1->setCurrentIndex(2);
    QCOMPARE(RunModal(form,
                      [&form] {
                          // These changes are made while the window is open, after the real
                          // showing has filled the row and the label. A handler that took the
                          // restore for a new showing would overwrite "typed" and put "changed" in
                          // Label1.
                          form.Edit1->setText(QStringLiteral("typed"));
                          form.Description = QStringLiteral("changed");
                          const QPoint elsewhere = form.pos() + QPoint(37, 23);
                          form.move(elsewhere);
                          QShowEvent restore;
                          QSpontaneKeyEvent::setSpontaneous(&restore);
                          // QCoreApplication::sendEvent clears the spontaneous flag before it
                          // delivers an event, which would make this look like an ordinary show,
                          // so the event goes straight to notify().
                          QCoreApplication::instance()->notify(&form,
                                                               &restore);  // keeps it spontaneous
                          QCOMPARE(form.Edit1->text(), QStringLiteral("typed"));
                          // Description was still empty when the window was shown, so the label
                          // stays empty until the next real showing picks up the new text.
                          QCOMPARE(form.Label1->text(), QString());
                          QCOMPARE(form.pos(), elsewhere);
                      }),
             -1);
}

void AboutFormTest::versionEditsShowTheirStart() {
    // Product version 10.0.10240.0: build 671088640, longer than the box.
    QTemporaryDir current;
    // The third number is the high word of the build: 10240 * 65536 + 0 = 671088640.
    WritePe(current.filePath(QStringLiteral("halvanegfx.dll")), {10, 0, 10240, 0});
    WritePe(current.filePath(QStringLiteral("halvanepng.dll")), {2, 0, 0, 14});
    QDir::setCurrent(current.path());
    TAboutForm form;
    QCOMPARE(RunModal(form, [] {}), -1);
    QCOMPARE(form.Edit1->text(), QStringLiteral("10.00.671088640"));
    for (QLineEdit* edit : {form.Edit1, form.Edit2, form.Edit3, form.Edit4}) {
        // Setting a QLineEdit's text puts the cursor at the end, and the box scrolls to it, so a
        // long version would show its last digits. The cursor must be back at 0 for short texts
        // and "Not Found" too.
        QCOMPARE(edit->cursorPosition(), 0);
    }
}

void AboutFormTest::projectVersionText_data() {
    // The project's version read as a record's product version a.b.c.d.
    QTest::addColumn<QList<int>>("version");
    QTest::addColumn<QString>("text");
    QTest::newRow("1.0.0") << QList<int>({1, 0, 0, 0}) << "1.00.0";
    QTest::newRow("minor not shown") << QList<int>({2, 5, 0, 0}) << "2.00.0";
    // The patch number counts 65536 each, so 3 gives 3 * 65536 = 196608, and the minor number 2
    // again does not appear.
    QTest::newRow("patch is the high word of the build")
        << QList<int>({1, 2, 3, 0}) << "1.00.196608";
    QTest::newRow("tweak the low word") << QList<int>({1, 0, 0, 7}) << "1.00.7";
}

void AboutFormTest::projectVersionText() {
    QFETCH(QList<int>, version);
    QFETCH(QString, text);
    // Version parts are 16-bit words in a version record, so the test values must lie between 0
    // and 65535 to survive this conversion.
    const auto part = [&version](int i) { return static_cast<std::uint16_t>(version[i]); };
    QCOMPARE(QString::fromStdString(
                 brennick::lookup::ProductVersionText(part(0), part(1), part(2), part(3))),
             text);
}

void AboutFormTest::programLineFallsBackToTheProjectVersion() {
    // The project's version, CMake's MAJOR.MINOR.PATCH.
    const QStringList parts = QStringLiteral(BRENNICK_VERSION).split(u'.');
    // QStringList::value() gives an empty string past the end, and that converts to 0, so a
    // version of three parts works as if its fourth were 0. For example, 1.2.3 leads to "Version
    // 1.00.196608".
    const QString expected = QStringLiteral("Version %1.00.%2")
                                 .arg(parts.value(0))
                                 .arg(parts.value(2).toUInt() * 65536u + parts.value(3).toUInt());
    QTemporaryDir dir;
    const QString bare = dir.filePath(QStringLiteral("prog.exe"));
    WritePeWithoutRecord(bare);
    // Three ways to have no version record: a program file without one, no file name at all, and a
    // path that does not exist. All must give the same fallback line.
    for (const std::string& file : {bare.toStdString(), std::string(), std::string("/no/such")}) {
        QCOMPARE(QString::fromStdString(brennick::lookup::ProgramVersionLine(file)), expected);
    }
    // The window shows it for this test program, which has no version record.
    TAboutForm form;
    QCOMPARE(RunModal(form, [] {}), -1);
    QCOMPARE(form.Label2->text(), expected);
    // The text is set at run time and its length depends on the version, so the label must be at
    // least as wide as the line measured in its own font, or the end would be cut off.
    QVERIFY(form.Label2->width() >= form.Label2->fontMetrics().horizontalAdvance(expected));
}

namespace {

// The lowest row holding ink (a pixel much darker than the background) within
// a rectangle of the image; -1 when there is none.
int LowestInkRow(const QImage& image, const QRect& area) {
    // The background is read from the top left pixel of the area, so that corner must be free of
    // ink.
    const QRgb back = image.pixel(area.topLeft());
    for (int y = area.bottom(); y >= area.top(); --y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // Grey values run from 0 to 255. On a white background a pixel counts as ink only
            // below 155, which leaves out the faint edge pixels of smoothed letters.
            if (qGray(image.pixel(x, y)) + 100 < qGray(back)) return y;
        }
    }
    return -1;
}

}  // namespace

void AboutFormTest::labelsShareTheirEditsBaseline() {
    TAboutForm form;
    form.PageControl1->setCurrentIndex(2);
    QCOMPARE(RunModal(form,
                      [&form] {
                          // Neither text has a letter below the line: their
                          // lowest ink is the row above the baseline.
                          form.Edit4->setText(QStringLiteral("Not Found"));
                          form.Edit4->setCursorPosition(0);
                          // geometry() is given in the coordinates of the parent, so the
                          // rectangles match this image only while the labels and boxes are direct
                          // children of TabSheet4.
                          const QImage page = form.TabSheet4->grab().toImage();
                          // Three pixels are cut off on each side to keep the box's frame out, as
                          // it could be taken for the lowest ink or spoil the background pixel.
                          const QRect edit = form.Edit4->geometry().adjusted(3, 3, -3, -3);
                          const int label = LowestInkRow(page, form.Label10->geometry());
                          // Two areas without ink would both give -1 and compare as equal, so the
                          // label must be shown to hold ink first.
                          QVERIFY(label >= 0);
                          QCOMPARE(label, LowestInkRow(page, edit));
                      }),
             -1);
    // Every row keeps the same offset between its name and its box.
    const std::array<std::pair<QLabel*, QLineEdit*>, 4> rows = {{{form.Label7, form.Edit1},
                                                                 {form.Label8, form.Edit2},
                                                                 {form.Label9, form.Edit3},
                                                                 {form.Label10, form.Edit4}}};
    for (const auto& [label, edit] : rows) {
        // Only the last row is measured in pixels. An equal vertical offset between label and box
        // carries that result over to the other three rows.
        QCOMPARE(label->y() - edit->y(), form.Label10->y() - form.Edit4->y());
        QCOMPARE(label->x() + label->width(), 99);
    }
}

void AboutFormTest::parentColorLooksLikeThePageAsDrawn_data() {
    // A control, a point of its background, and a point of the page beside it
    // (window coordinates are worked out from the control).
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("page");
    QTest::addColumn<QPoint>("inside");
    QTest::addColumn<QPoint>("beside");
    // Points are relative to the control's own top left corner, so a negative x lies on the page
    // to its left. The contact button is checked on its right side instead, at x = 46 inside and x
    // = 52 beyond its edge.
    QTest::newRow("program button") << "ExeButton1" << 0 << QPoint(2, 20) << QPoint(-4, 20);
    QTest::newRow("large picture") << "PicButton1" << 0 << QPoint(2, 70) << QPoint(-4, 70);
    QTest::newRow("web site, Halvane page") << "PicButton3" << 1 << QPoint(2, 20) << QPoint(-3, 20);
    QTest::newRow("contact") << "PicButton2" << 1 << QPoint(46, 20) << QPoint(52, 20);
    QTest::newRow("web site, DLLs page") << "PicButton4" << 2 << QPoint(2, 20) << QPoint(-4, 20);
}

void AboutFormTest::parentColorLooksLikeThePageAsDrawn() {
    QFETCH(QString, control);
    QFETCH(int, page);
    QFETCH(QPoint, inside);
    QFETCH(QPoint, beside);
    TAboutForm form;
    form.PageControl1->setCurrentIndex(page);
    auto* widget = form.findChild<TCustomControl*>(control);
    QVERIFY(widget);
    QVERIFY(widget->ParentColor());
    QCOMPARE(RunModal(form,
                      [&] {
                          // The whole window is grabbed, and both points are mapped into it, so
                          // the test compares what is really drawn, including any shading the
                          // style gives the page, and not the colours set in the palettes.
                          const QImage window = form.grab().toImage();
                          const QColor drawn = window.pixelColor(widget->mapTo(&form, beside));
                          QCOMPARE(window.pixelColor(widget->mapTo(&form, inside)), drawn);
                      }),
             -1);
}

// A class with Q_OBJECT that is defined in a .cpp file needs its generated moc code included in
// that same file, after the class, or the program does not link.
QTEST_MAIN(AboutFormTest)
#include "aboutform_test.moc"

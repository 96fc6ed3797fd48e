// TExeButton: derived file-name parts, layout, repaints, caption shortening,
// frame pixels, mouse sequences and opening files and shortcuts.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "controls/ExeButtn.h"
#include "platform/colors.h"
#include "platform/pathrules.h"
#include "platform/shell.h"
#include "support/control_defaults.h"
#include "support/lnk_builder.h"
#include "ui_exeform.h"

using namespace brennick::platform;

namespace {

// Writes the shortcut that layout describes to file; returns its path as Qt
// has it.
QString WriteShortcut(const std::filesystem::path& file, const brennick::test::LnkLayout& layout) {
    // Binary mode keeps Windows from turning line-feed bytes into pairs. The stream is a temporary
    // that closes at the end of its statement, so the shortcut is complete on disk before the
    // caller gets its path.
    const auto bytes = brennick::test::BuildLnk(layout).bytes;
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return FromFsPath(file);
}

// The colours all differ, so a single pixel tells which palette role or property drew it. A
// caption drawn with Text or ButtonText would show kOther and fail the comparison.
const QColor kLight(200, 40, 40);   // Midlight: cl3DLight
const QColor kDark(40, 40, 200);    // Shadow: cl3DDkShadow
const QColor kBack(230, 230, 120);  // the control's Color
const QColor kText(10, 120, 10);    // WindowText: clWindowText
const QColor kOther(250, 0, 250);   // roles the caption must not use

QPalette TestPalette() {
    QPalette palette;
    // Filling all three groups keeps the expected colours the same whether or not the test window
    // happens to be active when it is painted.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Midlight, kLight);
        palette.setColor(group, QPalette::Shadow, kDark);
        palette.setColor(group, QPalette::WindowText, kText);
        palette.setColor(group, QPalette::Text, kOther);
        palette.setColor(group, QPalette::ButtonText, kOther);
    }
    return palette;
}

// A fixed-pitch font drawn without smoothing, so that pixels are exact.
QFont TestFont() {
    // The shortening rows count on equal advances: "ABCD.." must be exactly as wide as "ABCDEF".
    // Without smoothing each pixel is either the text colour or the background, with no blends to
    // allow for.
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(12);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// Counts what the control does: layouts and paints.
class CountingButton : public TExeButton {
  public:
    using TExeButton::TExeButton;
    int layouts = 0;
    int paints = 0;
    // Counting works because the base class calls this as a virtual. While TExeButton's own
    // constructor runs, virtual calls don't reach this override, so a freshly built button starts
    // at zero whatever its base does there.
    void UpdateLayout() override {
        ++layouts;
        TExeButton::UpdateLayout();
    }
    void ResetCounts() { layouts = paints = 0; }

  protected:
    void Paint(QPainter& canvas) override {
        ++paints;
        TExeButton::Paint(canvas);
    }
};

// The icon holds one pixmap of one size, so availableSizes() has a single entry and any pixel
// inside the icon can stand for the whole.
QIcon SolidIcon(const QColor& color, int size = 32) {
    QPixmap pixmap(size, size);
    pixmap.fill(color);
    return QIcon(pixmap);
}

}  // namespace

// Each test builds its own control, and what tests share is the recorder and the folder below. The
// folder lasts as long as the test object, so files made by one test are still there in later
// ones; names meant to be absent, such as missing.txt and absent.lnk, must not be created
// anywhere.
class ExeButtonTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls init() and cleanup() around every test function, and around each data row of
    // one. A slot ending in _data fills the rows for the test of the same name, so the two names
    // must stay in step.
    void init();
    void cleanup();

    void constructorSetsTheDefaults();
    void fileNameDerivesItsParts_data();
    void fileNameDerivesItsParts();
    void fileNameFindsTheFilesIcon();
    void equalFileNameDoesNothing();
    void setIconCopiesAndMakesTheSmallIcon();
    void setCaption();
    void autoSize_data();
    void autoSize();
    void withoutAutoTheSizeStays();
    void propertyWritesRepaint_data();
    void propertyWritesRepaint();
    void frameIsRaisedUpAndSunkenDown();
    void captionIsCentredOrShortened_data();
    void captionIsCentredOrShortened();
    void captionUsesOnlyWindowText();
    void iconIsDrawnLastAtItsSize();
    void mouseSequences_data();
    void mouseSequences();
    void clickComesBeforeTheFileOpens();
    void rightButtonStillRaisesTheEvents();
    void opensAnOrdinaryFileInItsFolder();
    void opensAShortcutsMappedTarget();
    void opensAShortcutsTargetAsItStands();
    void formAppliesFileNameBeforeCaption();
    void fileNameAfterIconGivesTheFilesIcon();

  private:
    // Gives back a button that is on screen with its counts at zero, or null if the window was not
    // exposed in time; callers check the pointer before using it.
    std::unique_ptr<CountingButton> Shown(int w = 104, int h = 40);

    // requests_ keeps what was asked of the shell, while log_ keeps the order of those requests
    // among the signals that a test chooses to log.
    QList<ShellRequest> requests_;
    QStringList log_;
    QTemporaryDir dir_;
};

void ExeButtonTest::init() {
    requests_.clear();
    log_.clear();
    // The recorder takes the place of the real opener, so nothing is launched, and it returns true
    // to report success. Clearing both lists first keeps one data row's requests out of the next
    // row's counts.
    SetShellOpener([this](const ShellRequest& request) {
        requests_.append(request);
        log_.append(QStringLiteral("open"));
        return true;
    });
}

// The recorder captures this, so it is withdrawn after each test, including one that failed
// partway.
void ExeButtonTest::cleanup() { SetShellOpener({}); }

// The look and size are set before show(), so the first paint already uses them. The default 104
// by 40 is the size Auto gives a button with a large icon and a label.
std::unique_ptr<CountingButton> ExeButtonTest::Shown(int w, int h) {
    auto button = std::make_unique<CountingButton>();
    button->setPalette(TestPalette());
    button->setColor(ColorToTColor(kBack));
    button->setFont(TestFont());
    button->resize(w, h);
    button->show();
    if (!QTest::qWaitForWindowExposed(button.get())) return nullptr;
    // Paints still queued from showing the window are delivered here, before the reset. Otherwise
    // they could arrive during the test and be counted as the control's answer to a property
    // write.
    QApplication::processEvents();
    button->ResetCounts();
    return button;
}

// A new control holds every default of its table (control_defaults.h), which
// names its own properties in the order a form stores them, and the fixed
// places of its icon and label.
void ExeButtonTest::constructorSetsTheDefaults() {
    TExeButton b;
    const QString mismatch =
        brennick::test::DefaultsMismatch(b, brennick::test::ExeButtonDefaults());
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    // FilePath follows from FileName and has no writer, unlike FileExt, which other tests set
    // directly.
    const QMetaObject& meta = TExeButton::staticMetaObject;
    QVERIFY(!meta.property(meta.indexOfProperty("FilePath")).isWritable());

    // The small icon is made from the main one, so a button without an icon has neither.
    QVERIFY(b.SmallIcon().isNull());
    const struct {
        const char* what;
        int value;
        int expected;
    } geometry[] = {{"IconSize", b.IconSize(), 32},
                    {"IconLeft", b.IconLeft(), 4},
                    {"IconTop", b.IconTop(), 4},
                    {"LabelWidth", b.LabelWidth(), 64}};
    for (const auto& g : geometry) QVERIFY2(g.value == g.expected, g.what);
}

// The extension runs from the last dot of the name to its end, dot included and in upper case. The
// path runs through the last slash, and the caption is what lies between the two.
void ExeButtonTest::fileNameDerivesItsParts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("caption");

    QTest::newRow("file") << "/games/Readme.txt"
                          << ".TXT"
                          << "/games/"
                          << "Readme";
    // A dot in a folder name must not count: only the part after the last slash is searched, so
    // "My.Dir" gives no extension and the caption stays whole.
    QTest::newRow("dotted folder") << "/games/My.Dir/Readme"
                                   << ""
                                   << "/games/My.Dir/"
                                   << "Readme";
    // The only dot comes first, so the entire name becomes the extension and nothing is left for
    // the caption.
    QTest::newRow("leading dot") << "/srv/.profile"
                                 << ".PROFILE"
                                 << "/srv/"
                                 << "";
    // A name that ends in a slash is all path, which leaves both the extension and the caption
    // empty.
    QTest::newRow("folder") << "/srv/folder/"
                            << ""
                            << "/srv/folder/"
                            << "";
    QTest::newRow("no folder") << "Readme.txt"
                               << ".TXT"
                               << ""
                               << "Readme";
    QTest::newRow("shortcut") << "/games/game.lnk"
                              << ".LNK"
                              << "/games/"
                              << "game";
    QTest::newRow("beyond A-Z") << QString::fromUtf8("/g/Été.été") << QString::fromUtf8(".ÉTÉ")
                                << "/g/" << QString::fromUtf8("Été");
    // Upper-casing lengthens "ß"; the caption still loses just the extension.
    QTest::newRow("longer in upper case") << QString::fromUtf8("/g/Maß.maß") << ".MASS"
                                          << "/g/" << QString::fromUtf8("Maß");
    // Only the last dot separates the extension, so the caption keeps the earlier one.
    QTest::newRow("two dots") << "/g/a.b.c"
                              << ".C"
                              << "/g/"
                              << "a.b";
}

void ExeButtonTest::fileNameDerivesItsParts() {
    QFETCH(QString, name);
    QFETCH(QString, ext);
    QFETCH(QString, path);
    QFETCH(QString, caption);
    CountingButton b;
    // None of these files needs to exist, as the parts come from the text of the name alone.
    b.setFileName(name);
    QCOMPARE(b.FileName(), name);
    QCOMPARE(b.FileExt(), ext);
    QCOMPARE(b.FilePath(), path);
    QCOMPARE(b.Caption(), caption);
    // TargetPath starts out as the name itself, even for a shortcut; the shortcut's real target
    // replaces it only when the button launches.
    QCOMPARE(b.TargetPath, name);
    // The new name changes several parts, the caption among them, yet causes just one layout.
    // Going through the caption's own setter as well would make it two.
    QCOMPARE(b.layouts, 1);
}

void ExeButtonTest::fileNameFindsTheFilesIcon() {
    const QString file = dir_.filePath(QStringLiteral("Readme.txt"));
    // The temporary QFile creates the file and closes it at the end of the statement. An empty
    // file is enough for the icon lookup.
    QFile(file).open(QIODevice::WriteOnly);
    TExeButton b;
    b.setFileName(file);
    QVERIFY(!b.Icon().isNull());
    QVERIFY(!b.SmallIcon().isNull());
    QCOMPARE(b.SmallIcon().availableSizes(), QList<QSize>{QSize(16, 16)});

    // A name with no file behind it must clear both icons; otherwise the button would go on
    // showing the previous file's icon.
    b.setFileName(dir_.filePath(QStringLiteral("missing.txt")));
    QVERIFY(b.Icon().isNull());
    QVERIFY(b.SmallIcon().isNull());
}

void ExeButtonTest::equalFileNameDoesNothing() {
    auto b = Shown();
    QVERIFY(b);
    const QString file = dir_.filePath(QStringLiteral("Readme.txt"));
    QFile(file).open(QIODevice::WriteOnly);
    b->setFileName(file);
    // No events are processed between the write and this check, so a count of one shows that the
    // paint happens inside the setter and is not queued for later.
    QCOMPARE(b->layouts, 1);
    QCOMPARE(b->paints, 1);

    // An icon set afterwards would be replaced by a new lookup.
    b->SetIcon(SolidIcon(Qt::red));
    // A second derivation from the same name would put "Readme" back, so the caption reveals a
    // repeated lookup just as the red icon does.
    b->setCaption(QStringLiteral("Mine"));
    b->ResetCounts();
    b->setFileName(file);
    QCOMPARE(b->layouts, 0);
    QCOMPARE(b->paints, 0);
    QCOMPARE(b->Icon().pixmap(32).toImage().pixelColor(5, 5), QColor(Qt::red));
    QCOMPARE(b->Caption(), QStringLiteral("Mine"));
}

void ExeButtonTest::setIconCopiesAndMakesTheSmallIcon() {
    auto b = Shown();
    QVERIFY(b);
    QIcon source = SolidIcon(Qt::blue);
    // Setting an icon makes the small copy but neither lays out nor paints. Code that changes the
    // icon of a visible button must bring about the repaint itself.
    b->setIcon(source);
    QCOMPARE(b->layouts, 0);
    QCOMPARE(b->paints, 0);
    QCOMPARE(b->SmallIcon().availableSizes(), QList<QSize>{QSize(16, 16)});
    QCOMPARE(b->SmallIcon().pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::blue));

    // Changing the caller's icon or the owned one in place leaves the copies.
    source.addPixmap(SolidIcon(Qt::green, 16).pixmap(16));
    // QIcon shares its data until one copy is changed. Adding a pixmap to the source detaches it,
    // so the button's icon still has its single size.
    QCOMPARE(b->Icon().availableSizes().size(), 1);
    QPixmap green(16, 16);
    green.fill(Qt::green);
    // Icon() returns a reference that can be assigned to, and such an assignment bypasses
    // setIcon(). The small icon is made only in the setter, so it stays blue here.
    b->Icon() = QIcon(green);
    QCOMPARE(b->SmallIcon().pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::blue));
}

void ExeButtonTest::setCaption() {
    auto b = Shown();
    QVERIFY(b);
    b->setCaption(QStringLiteral("Spitfire"));
    QCOMPARE(b->layouts, 1);
    QCOMPARE(b->paints, 1);
    // An equal caption is ignored, unlike the properties in propertyWritesRepaint, whose setters
    // lay out and paint even when the value is unchanged.
    b->setCaption(QStringLiteral("Spitfire"));
    QCOMPARE(b->layouts, 1);
    QCOMPARE(b->paints, 1);
}

// The width is 4 + icon + label + 4: with both shown, 4 + 32 + 64 + 4 = 104 for the large icon and
// 4 + 16 + 64 + 4 = 88 for the small one. The height is the icon size plus 8, which is 40 or 24,
// even when the icon is hidden.
void ExeButtonTest::autoSize_data() {
    QTest::addColumn<bool>("showIcon");
    QTest::addColumn<bool>("showLabel");
    QTest::addColumn<bool>("largeIcon");
    QTest::addColumn<QSize>("size");
    QTest::newRow("icon label large") << true << true << true << QSize(104, 40);
    QTest::newRow("icon label small") << true << true << false << QSize(88, 24);
    QTest::newRow("icon large") << true << false << true << QSize(40, 40);
    QTest::newRow("icon small") << true << false << false << QSize(24, 24);
    QTest::newRow("label large") << false << true << true << QSize(72, 40);
    QTest::newRow("label small") << false << true << false << QSize(72, 24);
    // With neither part shown the button keeps the square it would have for the icon alone, so it
    // never shrinks to its bare margins.
    QTest::newRow("nothing large") << false << false << true << QSize(40, 40);
    QTest::newRow("nothing small") << false << false << false << QSize(24, 24);
}

void ExeButtonTest::autoSize() {
    QFETCH(bool, showIcon);
    QFETCH(bool, showLabel);
    QFETCH(bool, largeIcon);
    QFETCH(QSize, size);
    TExeButton b;
    b.resize(300, 200);
    b.setShowIcon(showIcon);
    b.setShowLabel(showLabel);
    b.setLargeIcon(largeIcon);
    // The writes above each cause a layout, but without Auto a layout leaves the control's size
    // alone. Turning Auto on applies the computed size at once.
    QCOMPARE(b.size(), QSize(300, 200));
    b.setAuto(true);
    QCOMPARE(b.size(), size);
    QCOMPARE(b.IconSize(), largeIcon ? 32 : 16);
}

void ExeButtonTest::withoutAutoTheSizeStays() {
    TExeButton b;
    b.resize(300, 200);
    b.setLargeIcon(false);
    b.setCaption(QStringLiteral("x"));
    QCOMPARE(b.size(), QSize(300, 200));
    // The layout still runs without Auto and updates the icon size; only the resize is left out.
    QCOMPARE(b.IconSize(), 16);
}

void ExeButtonTest::propertyWritesRepaint_data() {
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("repaints");
    // Each value equals the current one: the writers that repaint do so anyway.
    QTest::newRow("Down") << "Down" << QVariant(false) << 1;
    QTest::newRow("Auto") << "Auto" << QVariant(false) << 1;
    QTest::newRow("AutoRun") << "AutoRun" << QVariant(false) << 1;
    QTest::newRow("ShowIcon") << "ShowIcon" << QVariant(true) << 1;
    QTest::newRow("ShowLabel") << "ShowLabel" << QVariant(true) << 1;
    QTest::newRow("LargeIcon") << "LargeIcon" << QVariant(true) << 1;
    // Latch and FileExt are simply stored, with no layout and no paint. FileExt also keeps the
    // text exactly as given and is not derived again from the name.
    QTest::newRow("Latch") << "Latch" << QVariant(true) << 0;
    QTest::newRow("FileExt") << "FileExt" << QVariant(QStringLiteral(".LNK")) << 0;
}

void ExeButtonTest::propertyWritesRepaint() {
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    QFETCH(int, repaints);
    auto b = Shown();
    QVERIFY(b);
    QVERIFY(b->setProperty(property.toLatin1().constData(), value));
    QCOMPARE(b->property(property.toLatin1().constData()), value);
    QCOMPARE(b->layouts, repaints);
    QCOMPARE(b->paints, repaints);
    // Writing the same value again must have the full effect again, so a shortcut for equal values
    // in these setters would fail here.
    QVERIFY(b->setProperty(property.toLatin1().constData(), value));
    QCOMPARE(b->layouts, 2 * repaints);
    QCOMPARE(b->paints, 2 * repaints);
}

void ExeButtonTest::frameIsRaisedUpAndSunkenDown() {
    const int w = 50, h = 30;
    auto b = Shown(w, h);
    QVERIFY(b);
    // Pressing swaps the two frame colours and moves nothing, so one set of pixel rules serves
    // both states. No icon or caption is set, which leaves the inside in the control's plain
    // colour.
    for (const bool down : {false, true}) {
        b->setDown(down);
        const QImage image = b->grab().toImage();
        const QColor first = down ? kDark : kLight;
        const QColor second = down ? kLight : kDark;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                QColor want = kBack;
                // The corners decide the order of these tests. On the 50 by 30 button the second
                // colour owns the whole right column, including (49,0), and the bottom row from x
                // = 1, while (0,29) at the bottom left belongs to the first colour.
                if (x == w - 1 || (y == h - 1 && x >= 1)) {
                    want = second;
                } else if (x == 0 || y == 0) {
                    want = first;
                }
                QCOMPARE(image.pixelColor(x, y), want);
            }
        }
    }
}

// A caption is centred in its space when it fits and otherwise shortened and
// drawn from the left end of that space. The space (width - 8, less 32 with
// the icon) is given as the width of a text plus pixels.
void ExeButtonTest::captionIsCentredOrShortened_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("showIcon");
    QTest::addColumn<QString>("spaceText");
    QTest::addColumn<int>("spacePixels");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("left");  // where the text starts within its space

    // The spare room is halved and rounded down: 10 pixels put the text 5 in, and 5 pixels put it
    // 2 in.
    QTest::newRow("fits, centred") << "ABCDEFG" << false << "ABCDEFG" << 10 << "ABCDEFG" << 5;
    QTest::newRow("fits exactly") << "ABCDEFG" << false << "ABCDEFG" << 0 << "ABCDEFG" << 0;
    QTest::newRow("fits, odd room") << "ABC" << false << "ABC" << 5 << "ABC" << 2;
    // Going down from here the seven letters lose one advance at a time. Six advances hold
    // "ABCD..", five "ABC..", four "ABC." and three "ABC": once three letters remain the dots go
    // first, and only then further letters.
    QTest::newRow("one pixel short") << "ABCDEFG" << false << "ABCDEFG" << -1 << "ABCD.." << 0;
    QTest::newRow("ABC..") << "ABCDEFG" << false << "ABC.." << 0 << "ABC.." << 0;
    QTest::newRow("ABC.") << "ABCDEFG" << false << "ABC." << 0 << "ABC." << 0;
    QTest::newRow("ABC") << "ABCDEFG" << false << "ABC" << 0 << "ABC" << 0;
    QTest::newRow("AB") << "ABCDEFG" << false << "AB" << 0 << "AB" << 0;
    QTest::newRow("A") << "ABCDEFG" << false << "A" << 0 << "A" << 0;
    QTest::newRow("no room") << "ABCDEFG" << false << "A" << -1 << "" << 0;
    // A five-letter caption is cut without dots, so four advances hold "ABCD", where the
    // seven-letter caption gets "ABC." in the same space. Six letters are enough for dots to
    // appear.
    QTest::newRow("five without dots") << "ABCDE" << false << "ABCDE" << -1 << "ABCD" << 0;
    QTest::newRow("six with dots") << "ABCDEF" << false << "ABCDEF" << -1 << "ABC.." << 0;
    // The control is 8 - 6 = 2 pixels wide, so the space for the text is negative. The shortening
    // must still come to an end, with an empty text.
    QTest::newRow("negative space") << "ABCDEFG" << false << "" << -6 << "" << 0;
    QTest::newRow("beside the icon") << "ABCDEFG" << true << "ABCDEFG" << 10 << "ABCDEFG" << 5;
    QTest::newRow("beside the icon, short") << "ABCDEFG" << true << "ABCDEF" << 0 << "ABCD.." << 0;
    // The control is 8 + 32 - 20 = 20 pixels wide, less than the margins and the icon's share
    // together, so its inside must stay blank.
    QTest::newRow("icon, negative space") << "ABCDEFG" << true << "" << -20 << "" << 0;
}

void ExeButtonTest::captionIsCentredOrShortened() {
    QFETCH(QString, caption);
    QFETCH(bool, showIcon);
    QFETCH(QString, spaceText);
    QFETCH(int, spacePixels);
    QFETCH(QString, shown);
    QFETCH(int, left);

    const QFont font = TestFont();
    const QFontMetrics metrics(font);
    const int iconSpace = showIcon ? 32 : 0;
    // This turns the control's own sum around to get the wanted space. Beside the icon, a space of
    // "ABCDEFG" plus 10 needs a width of 8 + 32 + that advance + 10.
    const int w = 8 + iconSpace + metrics.horizontalAdvance(spaceText) + spacePixels;
    const int h = 40;

    auto b = Shown(w, h);
    QVERIFY(b);
    // ShowIcon reserves its 32 pixels even though there is no icon to draw, so the caption still
    // moves to the right.
    b->setShowIcon(showIcon);  // no icon is set, so none is drawn
    b->setCaption(caption);
    // Both images use the same format without alpha, so the comparison comes down to the colours
    // alone.
    const QImage image = b->grab().toImage().convertToFormat(QImage::Format_RGB32);

    // What the caption should look like: the text on the control's colour,
    // centred vertically.
    QImage expected(image.size(), QImage::Format_RGB32);
    expected.fill(kBack);
    {
        QPainter p(&expected);
        p.setFont(font);
        p.setPen(kText);
        const int y = (h - metrics.height()) / 2;
        // Drawing at a point places the baseline there, so the ascent is added to the top of the
        // line. The left edge is the 4 pixel margin, then the icon's share, then the offset from
        // the row: 4 + 32 + 5 = 41 for the centred caption beside the icon.
        p.drawText(QPoint(4 + iconSpace + left, y + metrics.ascent()), shown);
    }
    // Compare inside the frame.
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) QCOMPARE(image.pixelColor(x, y), expected.pixelColor(x, y));
}

void ExeButtonTest::captionUsesOnlyWindowText() {
    auto b = Shown(200, 40);
    QVERIFY(b);
    // Starting from TestFont() keeps smoothing off. The larger, bolder font differs from the one
    // set in Shown(), so the caption must cope with a font change while its colour stays the same.
    QFont bold = TestFont();
    bold.setBold(true);
    bold.setPixelSize(16);
    b->setFont(bold);
    b->setForegroundRole(QPalette::Text);  // the nearest Qt has to a font colour
    b->setCaption(QStringLiteral("Spitfire"));
    const QImage image = b->grab().toImage();
    int textPixels = 0;
    for (int y = 1; y < image.height() - 1; ++y) {
        for (int x = 1; x < image.width() - 1; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel == kText) {
                ++textPixels;
            } else {
                QCOMPARE(pixel, kBack);
            }
        }
    }
    // A caption that was never drawn would leave only background and pass the loop above, so a
    // minimum number of text pixels is required.
    QVERIFY(textPixels > 20);
}

// The icon covers whatever lies beneath it: on a control smaller than the
// large icon, the frame's right column and bottom row too.
void ExeButtonTest::iconIsDrawnLastAtItsSize() {
    const int w = 30, h = 30;
    for (const bool large : {true, false}) {
        auto b = Shown(w, h);
        QVERIFY(b);
        b->setIcon(SolidIcon(Qt::red, 32));
        b->setLargeIcon(large);
        const int size = large ? 32 : 16;
        const QImage image = b->grab().toImage();
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // The icon's corner is at (4,4). The large one would reach x = 35 on a control 30
                // wide, so it is cut off at 29 and covers the frame there; the small one covers 4
                // to 19 and leaves the frame free.
                const bool inIcon = x >= 4 && x < 4 + size && y >= 4 && y < 4 + size;
                // Comparing the two conditions checks both directions: red everywhere inside the
                // icon, and red nowhere else.
                QCOMPARE(image.pixelColor(x, y) == QColor(Qt::red), inIcon);
            }
        }
        b->setShowIcon(false);
        // The pixel at (10,10) lies within both icon sizes, so it shows the background only if the
        // hidden icon is really left out.
        QCOMPARE(b->grab().toImage().pixelColor(10, 10), kBack);
    }
}

// Steps: p (press), d (second press of a double click), r (release); then the
// button L, M or R, then x,y where W and H stand for the width and the height.
void ExeButtonTest::mouseSequences_data() {
    QTest::addColumn<bool>("latch");
    QTest::addColumn<bool>("autoRun");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("down");
    QTest::addColumn<int>("opens");

    // Pressing only lowers the button; opening waits for the release and needs AutoRun. Without
    // Latch every left or middle release raises the button again, wherever it happens.
    QTest::newRow("press") << false << true << "pL5,5" << true << 0;
    QTest::newRow("click") << false << true << "pL5,5 rL5,5" << false << 1;
    QTest::newRow("click without AutoRun") << false << false << "pL5,5 rL5,5" << false << 0;
    QTest::newRow("middle click") << false << true << "pM5,5 rM5,5" << false << 1;
    QTest::newRow("latched press") << true << true << "pL5,5" << true << 0;
    // With Latch a click leaves the button down and the next one brings it back up, but each of
    // them opens the file.
    QTest::newRow("latched click") << true << true << "pL5,5 rL5,5" << true << 1;
    QTest::newRow("latched two clicks") << true << true << "pL5,5 rL5,5 pL5,5 rL5,5" << false << 2;
    QTest::newRow("right click") << false << true << "pR5,5 rR5,5" << false << 0;
    QTest::newRow("latched right click") << true << true << "pR5,5 rR5,5" << false << 0;
    // The right button is ignored entirely, so its release neither raises a button held down by
    // the left one nor opens anything.
    QTest::newRow("right release while down") << false << true << "pL5,5 rR5,5" << true << 0;
    // A release counts as a click only when x lies from 1 to W-1 and y from 1 to H-1. The zero row
    // and column are already outside, while the last pixel is still inside.
    QTest::newRow("release at x=0") << false << true << "pL5,5 rL0,5" << false << 0;
    QTest::newRow("release at y=0") << false << true << "pL5,5 rL5,0" << false << 0;
    QTest::newRow("release at x=1,y=1") << false << true << "pL5,5 rL1,1" << false << 1;
    QTest::newRow("release at W-1,H-1") << false << true << "pL5,5 rLW-1,H-1" << false << 1;
    QTest::newRow("release at x=W") << false << true << "pL5,5 rLW,5" << false << 0;
    QTest::newRow("release at y=H") << false << true << "pL5,5 rL5,H" << false << 0;
    QTest::newRow("release outside") << false << true << "pL5,5 rL-3,-3" << false << 0;
    // Qt sends the second press of a double click as its own event type. It must act like an
    // ordinary press, or the second release would have no press to complete and the file would
    // open just once.
    QTest::newRow("double click") << false << true << "pL5,5 rL5,5 dL5,5 rL5,5" << false << 2;
    QTest::newRow("latched double click")
        << true << true << "pL5,5 rL5,5 dL5,5 rL5,5" << false << 2;
}

void ExeButtonTest::mouseSequences() {
    QFETCH(bool, latch);
    QFETCH(bool, autoRun);
    QFETCH(QString, steps);
    QFETCH(bool, down);
    QFETCH(int, opens);

    auto b = Shown(104, 40);
    QVERIFY(b);
    b->setFileName(QStringLiteral("/games/Readme.txt"));
    b->setLatch(latch);
    b->setAutoRun(autoRun);
    // The setters above paint too, so the counts start again here and cover the mouse steps alone.
    b->ResetCounts();

    Qt::MouseButtons held;
    for (const QString& step : steps.split(u' ')) {
        const QChar kind = step[0];
        const Qt::MouseButton button = step[1] == u'L'   ? Qt::LeftButton
                                       : step[1] == u'M' ? Qt::MiddleButton
                                                         : Qt::RightButton;
        const QStringList xy = step.mid(2).split(u',');
        // Turns a coordinate from the step text into a number. On a width of 104, "W-1" becomes
        // "104-1" and gives 103. The search for a minus starts at the second character, so the
        // sign of "-3" is not taken for a subtraction.
        auto coordinate = [](QString text, int size) {
            text.replace(QLatin1String("W"), QString::number(size));
            text.replace(QLatin1String("H"), QString::number(size));
            const qsizetype minus = text.indexOf(u'-', 1);
            return minus > 0 ? text.left(minus).toInt() - text.mid(minus + 1).toInt()
                             : text.toInt();
        };
        const QPointF pos(coordinate(xy[0], b->width()), coordinate(xy[1], b->height()));
        QEvent::Type type = QEvent::MouseButtonRelease;
        if (kind == u'p') type = QEvent::MouseButtonPress;
        if (kind == u'd') type = QEvent::MouseButtonDblClick;
        if (type == QEvent::MouseButtonRelease) {
            // Qt reports the buttons still held after the event: a release leaves its own button
            // out, while a press includes it.
            held &= ~Qt::MouseButtons(button);
        } else {
            held |= button;
        }
        QMouseEvent event(type, pos, b->mapToGlobal(pos), button, held, Qt::NoModifier);
        // Sending the event directly delivers it at once, lets its position lie outside the
        // control, and leaves the double-click type to the test and not to timing.
        QApplication::sendEvent(b.get(), &event);
    }
    QCOMPARE(b->Down(), down);
    QCOMPARE(requests_.size(), opens);
    // Every press and release of the left or middle button repaints at once.
    const int nonRight =
        static_cast<int>(steps.count(QLatin1String("L")) + steps.count(QLatin1String("M")));
    // Counting the letters L and M in the steps gives the number of such events, as W and H are
    // the only other capitals besides R. The double-click row has four and so expects four paints,
    // and a release outside the control counts as well.
    QCOMPARE(b->paints, nonRight);
    QCOMPARE(b->layouts, 0);
}

void ExeButtonTest::clickComesBeforeTheFileOpens() {
    auto b = Shown();
    QVERIFY(b);
    b->setFileName(QStringLiteral("/games/Readme.txt"));
    b->setAutoRun(true);
    connect(b.get(), &TCustomControl::OnClick, this,
            [this] { log_.append(QStringLiteral("click")); });
    connect(b.get(), &TCustomControl::OnMouseUp, this,
            [this] { log_.append(QStringLiteral("up")); });
    QTest::mouseClick(b.get(), Qt::LeftButton, {}, QPoint(10, 10));
    // Opening comes last, after both signals, so a handler of OnClick or OnMouseUp has finished
    // its work before the file is handed to the shell.
    QCOMPARE(log_, (QStringList{"click", "up", "open"}));
}

void ExeButtonTest::rightButtonStillRaisesTheEvents() {
    auto b = Shown();
    QVERIFY(b);
    // AutoRun is on so that the empty request list at the end means something: the right button
    // must not open the file even when opening is enabled.
    b->setAutoRun(true);
    b->ResetCounts();
    QSignalSpy downs(b.get(), &TCustomControl::OnMouseDown);
    QSignalSpy ups(b.get(), &TCustomControl::OnMouseUp);
    QTest::mouseClick(b.get(), Qt::RightButton, {}, QPoint(10, 10));
    QCOMPARE(downs.size(), 1);
    QCOMPARE(ups.size(), 1);
    QCOMPARE(b->paints, 0);
    QVERIFY(requests_.isEmpty());
}

void ExeButtonTest::opensAnOrdinaryFileInItsFolder() {
    struct Case {
        QString name;
        QString ext;  // written straight into FileExt afterwards, when set
        QString target, workingDir;
    };
    const Case cases[] = {
        {"/games/Readme.txt", {}, "/games/Readme.txt", "/games/"},
        {"Readme.txt", {}, "Readme.txt", ""},
        {"", {}, "", ""},
        // A ".lnk" extension written straight into FileExt is not a shortcut.
        {"/games/game.lnk", ".lnk", "/games/game.lnk", "/games/"},
    };
    for (const Case& c : cases) {
        requests_.clear();
        TExeButton b;
        b.setFileName(c.name);
        // This has to follow setFileName(), which derives the extension afresh and would overwrite
        // it. Shortcuts are recognised by the exact text ".LNK", so the lower-case form opens as
        // an ordinary file.
        if (!c.ext.isEmpty()) b.setFileExt(c.ext);
        // Launch() works without AutoRun, which only governs clicks. Even an empty name makes one
        // request, with an empty target and folder.
        b.Launch();
        QCOMPARE(requests_.size(), 1);
        QCOMPARE(requests_[0].kind, ShellRequest::Kind::File);
        QCOMPARE(requests_[0].target, c.target);
        QCOMPARE(requests_[0].workingDir, c.workingDir);
    }
}

void ExeButtonTest::opensAShortcutsMappedTarget() {
#ifdef Q_OS_WIN
    QSKIP("Windows uses a shortcut's paths as they stand: opensAShortcutsTargetAsItStands");
#endif
    namespace fs = std::filesystem;
    const fs::path prefix = ToFsPath(dir_.filePath(QStringLiteral("wine")));
    fs::create_directories(prefix / "dosdevices");
    fs::create_directories(prefix / "drive_c" / "Games" / "CFS2");
    fs::create_directories(prefix / "drive_c" / "users" / "pilot" / "Desktop");
    // The link is relative to dosdevices, the folder it stands in, so "../drive_c" leads to the
    // drive folder beside it.
    fs::create_symlink("../drive_c", prefix / "dosdevices" / "c:");
    // The file's name is in upper case while the shortcut below says "cfs2.exe". Finding it takes
    // a search that ignores case, and the request must carry the name as it is on disk.
    std::ofstream(prefix / "drive_c" / "Games" / "CFS2" / "CFS2.EXE") << "MZ";
    // The temporary folder may itself be reached through a link, so the expected paths are built
    // from the resolved drive folder.
    const fs::path drive = fs::canonical(prefix / "drive_c");

    auto write = [&](const std::string& name, const brennick::test::LnkLayout& layout) {
        // The shortcuts are placed inside the drive folder, and their own location is all this
        // test offers to show which prefix "C:" belongs to.
        return WriteShortcut(prefix / "drive_c" / "users" / "pilot" / "Desktop" / name, layout);
    };
    brennick::test::LnkLayout layout;
    layout.unicodeStrings = true;
    layout.localBasePath = u"C:\\Games\\CFS2\\cfs2.exe";
    layout.workingDir = u"C:\\Games\\CFS2";
    const QString lower = write("Combat.lnk", layout);
    // Only the working folder changes; the target is still one that can be mapped. A folder that
    // cannot be mapped is therefore enough to stop the launch.
    layout.workingDir = u"C:\\Missing";
    const QString unmapped = write("Broken.lnk", layout);

    auto b = Shown();
    QVERIFY(b);
    b->setAutoRun(true);
    b->setFileName(lower);
    QCOMPARE(b->FileExt(), QStringLiteral(".LNK"));
    QTest::mouseClick(b.get(), Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(requests_.size(), 1);
    QCOMPARE(requests_[0].target, FromFsPath(drive / "Games" / "CFS2" / "CFS2.EXE"));
    QCOMPARE(requests_[0].workingDir, FromFsPath(drive / "Games" / "CFS2"));
    // Launching a shortcut stores the resolved paths in the control, where TargetPath had held the
    // name of the shortcut until then.
    QCOMPARE(b->TargetPath, requests_[0].target);
    QCOMPARE(b->WorkingDir, requests_[0].workingDir);

    // A shortcut that cannot be mapped, and one that is not a shortcut, open nothing.
    requests_.clear();
    b->setFileName(unmapped);
    b->Launch();
    QFile junk(dir_.filePath(QStringLiteral("junk.LNK")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a shortcut");
    junk.close();
    // The extension alone sends this file down the shortcut path. Its content cannot be read as
    // one, and the launch must then give up instead of opening the file itself.
    b->setFileName(junk.fileName());
    b->Launch();
    // Here the extension is right but there is no file to read, which must also end without a
    // request.
    b->setFileName(dir_.filePath(QStringLiteral("absent.lnk")));
    b->Launch();
    QVERIFY(requests_.isEmpty());
}

void ExeButtonTest::opensAShortcutsTargetAsItStands() {
#ifndef Q_OS_WIN
    QSKIP("Linux maps a shortcut's Windows paths: opensAShortcutsMappedTarget");
#endif
    namespace fs = std::filesystem;
    // The folder name contains a space, so the paths must arrive whole and not be split or quoted
    // on the way.
    const fs::path folder = ToFsPath(dir_.filePath(QStringLiteral("Flight Sim/CFS2")));
    fs::create_directories(folder);
    std::ofstream(folder / "CFS2.EXE") << "MZ";
    brennick::test::LnkLayout layout;
    layout.unicodeStrings = true;
    layout.localBasePath = (folder / "CFS2.EXE").u16string();
    layout.workingDir = folder.u16string();
    // The shortcut sits one folder above its target, so the working folder expected below can't be
    // mistaken for the shortcut's own.
    const QString shortcut = WriteShortcut(folder.parent_path() / "Combat.lnk", layout);

    auto b = Shown();
    QVERIFY(b);
    b->setAutoRun(true);
    b->setFileName(shortcut);
    QTest::mouseClick(b.get(), Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(requests_.size(), 1);
    QCOMPARE(requests_[0].target, FromFsPath(folder / "CFS2.EXE"));
    QCOMPARE(requests_[0].workingDir, FromFsPath(folder));
}

// A form stores only what differs from the defaults, and applies the file
// name before the caption, so a stored caption replaces the derived one.
void ExeButtonTest::formAppliesFileNameBeforeCaption() {
    QWidget form;
    Ui::ExeForm ui;
    ui.setupUi(&form);
    TExeButton* b = ui.ExeButton1;
    // What the form stores, and what the file name gives; everything else
    // keeps its default.
    const std::vector<brennick::test::PropertyValue> set = {
        {"FileName", "/games/Readme.txt"},
        {"FileExt", ".TXT"},
        {"FilePath", "/games/"},
        {"Caption", "Read me first"},
        {"Latch", true},
        {"Auto", true},
        {"AutoRun", true},
        {"LargeIcon", false},
        // Follows the form, which has no setting of its own: hints show.
        {"ShowHint", true},
    };
    for (const auto& expected : set) QVERIFY2(brennick::test::Holds(*b, expected), expected.name);
    // Each default that the table above doesn't override must still hold, which catches a property
    // changed by accident while the form is being set up.
    for (const auto& row : brennick::test::ExeButtonDefaults()) {
        const bool stored = std::any_of(
            set.begin(), set.end(), [&](const auto& s) { return qstrcmp(s.name, row.name) == 0; });
        if (!stored) QVERIFY2(brennick::test::Holds(*b, row), row.name);
    }
    // Auto with the small icon and the label gives 4 + 16 + 64 + 4 = 88 by 16 + 8 = 24, although
    // the form is never shown.
    QCOMPARE(b->size(), QSize(88, 24));
}

// Properties are applied in their published order: Icon, then FileName, so
// the icon found for the file replaces the stored one.
void ExeButtonTest::fileNameAfterIconGivesTheFilesIcon() {
    const QString file = dir_.filePath(QStringLiteral("Readme.txt"));
    QFile(file).open(QIODevice::WriteOnly);
    TExeButton b;
    // The writes go through the property system, as they do for a form. In the opposite order the
    // red icon would be the one to stay.
    b.setProperty("Icon", SolidIcon(Qt::red));
    b.setProperty("FileName", file);
    QVERIFY(!b.Icon().isNull());
    QVERIFY(b.Icon().pixmap(32).toImage().pixelColor(16, 16) != QColor(Qt::red));
}

// Supplies a main() that creates the QApplication the widgets need. The moc output is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ExeButtonTest)
#include "exebutton_test.moc"

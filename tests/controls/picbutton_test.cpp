// TPicButton: frame and picture pixels, mouse sequences, repaints.
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <array>
#include <memory>

#include "controls/picbutton.h"
#include "platform/colors.h"
#include "support/control_defaults.h"

using namespace brennick::platform;

namespace {

// Distinct colours for the palette roles the control draws with.
const QColor kLight(200, 40, 40);   // Midlight: cl3DLight
const QColor kDark(40, 40, 200);    // Shadow: cl3DDkShadow
const QColor kParent(40, 160, 40);  // Window: the parent's background
const QColor kBase(230, 230, 120);  // Base: clWindow

// The three colour groups get the same values, so a pixel check gives one answer whether the host
// window is active, inactive or disabled.
QPalette TestPalette() {
    QPalette palette;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Midlight, kLight);
        palette.setColor(group, QPalette::Shadow, kDark);
        palette.setColor(group, QPalette::Window, kParent);
        palette.setColor(group, QPalette::Base, kBase);
    }
    return palette;
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
  public:
    // The counter installs itself on the widget and is not owned by it. The tests keep it on the
    // stack, so it goes, and Qt drops the filter, before cleanup() deletes the button.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

  protected:
    // Returning false lets the event go on to the widget, so counting doesn't stop the paint. A
    // paint made by grab() is counted as well, which is why tests read the count before they call
    // Face().
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
        }
        return false;
    }
};

// A picture whose pixel (x, y) is (x, y, 255), so that every drawn pixel tells
// which picture pixel it came from.
QPixmap CoordinatePicture(int width, int height) {
    // Coordinates become colour components, so width and height must stay within 256; the largest
    // picture here is 134x137. Blue 255 is the mark of a picture pixel: no palette colour above
    // has it, so it can't be mistaken for frame or background.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixelColor(x, y, QColor(x, y, 255));
        }
    }
    return QPixmap::fromImage(image);
}

// Which of the eight half-edges a frame pixel belongs to (-1: not a frame pixel),
// by the pixel ranges each half-edge covers.
int HalfEdgeOf(int x, int y, int w, int h) {
    // The ranges give each corner to one half-edge. On 49x41, with w / 2 = 24 and h / 2 = 20, the
    // left edge is split into y 21..40 and 1..20 and the top into x 0..23 and 24..47. So (0, 0) is
    // in 2, (0, 40) in 0, (48, 0) in 4 and (48, 40) in 6. Change one range and its neighbour has
    // to change with it, or a corner is lost or claimed twice.
    if (x == 0 && y >= h / 2 + 1 && y <= h - 1) return 0;
    if (x == 0 && y >= 1 && y <= h / 2) return 1;
    if (y == 0 && x >= 0 && x <= w / 2 - 1) return 2;
    if (y == 0 && x >= w / 2 && x <= w - 2) return 3;
    if (x == w - 1 && y >= 0 && y <= h / 2 - 1) return 4;
    if (x == w - 1 && y >= h / 2 && y <= h - 2) return 5;
    if (y == h - 1 && x >= w / 2 + 1 && x <= w - 1) return 6;
    if (y == h - 1 && x >= 1 && x <= w / 2) return 7;
    return -1;
}

// An unknown letter gives an invalid QColor, which equals no drawn pixel, so a mistyped table row
// fails instead of passing unnoticed.
QColor Symbol(char c) {
    switch (c) {
        case 'L':
            return kLight;
        case 'D':
            return kDark;
        case 'P':
            return kParent;
        case 'B':
            return kBase;
        case 'r':
            return QColor(255, 0, 0);
        case 'b':
            return QColor(0, 0, 255);
        default:
            return QColor();
    }
}

}  // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so they all start
// from a new host and button. A slot ending in _data fills the rows that the slot of the same name
// fetches by column name. Tests reach the button in two ways: through its writers and public
// fields, or through Run(), which sends events to the host window.
class PicButtonTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QWidget> host;
    // Not owned here: the button is a child of host and is deleted with it, so the pointer is good
    // only between init() and cleanup().
    TPicButton* button = nullptr;
    // Handlers and Run() append to this one list, so its order is the order in which signals and
    // steps happened.
    QStringList log;

    // The button at (10, 10) inside a larger host window, shown and exposed.
    void Place(int w, int h) {
        // The geometry is set before the window is shown, so the first paint already has the final
        // size. Window() and OnScreen() need the native window that showing creates, so tests that
        // use them call Place() first.
        button->setGeometry(10, 10, w, h);
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        // Start every test with the pointer away from the button.
        QTest::mouseMove(Window(), QPoint(host->width() - 1, host->height() - 1));
    }
    // grab() paints the button afresh, so this shows its present state even when nothing repainted
    // the window. To prove that the button repainted itself, use OnScreen(). The conversion drops
    // alpha, so pixels compare equal to opaque colours.
    QImage Face() { return button->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Scripts use the button's own coordinates while events go to the window: with the button at
    // (10, 10), (5, 6) is sent as (15, 16). Points outside work too, y = -1 becoming 9.
    QPoint InWindow(int x, int y) const { return button->mapTo(host.get(), QPoint(x, y)); }
    QWindow* Window() const { return host->windowHandle(); }
    // What the window shows now, without painting anything again.
    QImage OnScreen() {
        // grabWindow() takes its rectangle relative to the window, hence the mapping to host
        // coordinates rather than global ones.
        const QRect r(button->mapTo(host.get(), QPoint(0, 0)), button->size());
        return host->screen()
            ->grabWindow(host->winId(), r.x(), r.y(), r.width(), r.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    // Called from inside the handlers, this catches Down as it is at that moment, which shows
    // whether a signal came before or after the change.
    QString DownText() const {
        return button->Down() ? QStringLiteral("D1") : QStringLiteral("D0");
    }
    static QString ButtonName(TCustomControl::TMouseButton b) {
        return b == TCustomControl::mbLeft ? "L" : b == TCustomControl::mbRight ? "R" : "M";
    }
    // mouse() calls this after Place() and its writers and just before Run(), so the log begins
    // with the script's own events.
    void Connect() {
        connect(
            button, &TCustomControl::OnMouseDown, this,
            [this](TCustomControl::TMouseButton b, TCustomControl::TShiftState s, int x, int y) {
                // The second press of a double click carries ssDouble and gets a 2 after the
                // button letter: "down L2 5,5 D0" against "down L 5,5 D0" for a plain press.
                log << QStringLiteral("down %1%2 %3,%4 %5")
                           .arg(ButtonName(b), s.testFlag(TCustomControl::ssDouble) ? "2" : "")
                           .arg(x)
                           .arg(y)
                           .arg(DownText());
            });
        connect(button, &TCustomControl::OnMouseUp, this,
                [this](TCustomControl::TMouseButton b, TCustomControl::TShiftState, int x, int y) {
                    log << QStringLiteral("up %1 %2,%3 %4")
                               .arg(ButtonName(b))
                               .arg(x)
                               .arg(y)
                               .arg(DownText());
                });
        connect(button, &TCustomControl::OnMouseMove, this,
                [this](TCustomControl::TShiftState, int x, int y) {
                    log << QStringLiteral("move %1,%2").arg(x).arg(y);
                });
        connect(button, &TCustomControl::OnClick, this,
                [this] { log << QStringLiteral("click %1").arg(DownText()); });
    }
    // Runs a script of mouse actions through the window system, e.g.
    // "press L 5 5; release L 5 5; dclick L 5 5; move 3 4", logging Down after each.
    void Run(const QString& script) {
        const QStringList steps = script.split(';', Qt::SkipEmptyParts);
        for (const QString& raw : steps) {
            // Splitting at ';' leaves a space in front of later steps. Skipping empty parts
            // removes it, so p[0] is the action in " release L 5 6" too.
            const QStringList p = raw.split(' ', Qt::SkipEmptyParts);
            const QString action = p[0];
            const bool hasButton = action != "move";
            // A move has no button letter, so p[1] is its x and must not be read as a button. Of
            // the other steps, any letter except L and R means the middle button.
            const Qt::MouseButton b = !hasButton    ? Qt::NoButton
                                      : p[1] == "L" ? Qt::LeftButton
                                      : p[1] == "R" ? Qt::RightButton
                                                    : Qt::MiddleButton;
            // The button letter pushes the coordinates along by one: x is p[2] in "press L 5 6"
            // but p[1] in "move 5 6".
            const int xi = hasButton ? 2 : 1;
            const QPoint pos = InWindow(p[xi].toInt(), p[xi + 1].toInt());
            if (action == "press") {
                QTest::mousePress(Window(), b, Qt::NoModifier, pos);
            } else if (action == "release") {
                QTest::mouseRelease(Window(), b, Qt::NoModifier, pos);
            } else if (action == "dclick") {
                // This one step sends press, release, press and release. The log therefore gets
                // two downs and two ups before the single [Down] entry that closes the step.
                QTest::mouseDClick(Window(), b, Qt::NoModifier, pos);
            } else {
                QTest::mouseMove(Window(), pos);
            }
            // Written after the step's events were handled, so a handler entry ending in D0
            // followed by [D1] means that Down changed after the signal.
            log << "[" + DownText() + "]";
        }
    }

  private slots:
    void init() {
        // The host isn't shown here. Tests that need a window call Place(), and
        // noPaintWithoutWindow depends on there being none yet.
        host = std::make_unique<QWidget>();
        // The palette is set on the host alone; the button takes it over as a child widget, and
        // its system colours resolve to the test colours through it.
        host->setPalette(TestPalette());
        host->setGeometry(100, 100, 300, 200);
        button = new TPicButton(host.get());
        log.clear();
    }
    void cleanup() {
        // Deleting the host deletes the button as well, so the raw pointer is cleared right after.
        host.reset();
        button = nullptr;
    }

    // A new control holds every default of its table (control_defaults.h),
    // which names its own properties in their order; nothing is pressed,
    // hovered or recorded yet.
    void newControlHasItsDefaults() {
        TPicButton fresh;
        const QString mismatch =
            brennick::test::DefaultsMismatch(fresh, brennick::test::PicButtonDefaults());
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        QVERIFY(!fresh.HoverPaint && !fresh.HoverCaptured);
        QCOMPARE(fresh.PressX, 0);
    }

    // Every frame pixel, checked against the colour expected for its half-edge
    // (c0..c7 as letters: L light, D dark, P parent background, r/b plain colours);
    // everything inside the frame is the background.
    void frame_data() {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<bool>("down");
        QTest::addColumn<bool>("border");
        QTest::addColumn<bool>("rocker");
        QTest::addColumn<int>("pressX");
        // Letter i of this string is the colour of half-edge i as numbered by HalfEdgeOf(). 0 to 3
        // run up the left edge and along the top, 4 to 7 down the right edge and back along the
        // bottom, so "LLLLDDDD" is a raised frame.
        QTest::addColumn<QString>("edges");
        QTest::addColumn<bool>("clickLeft");
        QTest::newRow("up") << 49 << 41 << false << true << false << 0 << "LLLLDDDD" << false;
        QTest::newRow("up, even size")
            << 48 << 40 << false << true << false << 0 << "LLLLDDDD" << false;
        QTest::newRow("down") << 49 << 41 << true << true << false << 0 << "DDDDLLLL" << false;
        // Without a border the up frame takes the background colour. The down frame in the next
        // row is drawn all the same, so Border matters only while the button is up.
        QTest::newRow("up, no border")
            << 49 << 41 << false << false << false << 0 << "PPPPPPPP" << false;
        QTest::newRow("down, no border")
            << 49 << 41 << true << false << false << 0 << "DDDDLLLL" << false;
        // This row and the next lie on either side of the split: at width 49, 49 / 2 = 24, so 23
        // counts as left and 24 as right. The pressed half looks sunken and the other raised: for
        // the left half, the left edge and the top's left part are dark while the top's right part
        // (3) is light.
        QTest::newRow("rocker, left half")
            << 49 << 41 << true << true << true << 23 << "DDDLDDDL" << true;
        QTest::newRow("rocker, right half")
            << 49 << 41 << true << true << true << 24 << "LLLDLLLD" << false;
        // No press took place, so PressX is 0 and counts as left even at width 2. Half-edges 3 and
        // 6 cover no pixel at this width (x from 1 to 0 and from 2 to 1), so their letters go
        // unchecked here.
        QTest::newRow("rocker down from code")
            << 2 << 10 << true << true << true << 0 << "DDDLDDDL" << true;
        // PressX still says left, but an up button ignores it: the frame is the plain raised one
        // and ClickLeft is false.
        QTest::newRow("rocker up")
            << 49 << 41 << false << true << true << 23 << "LLLLDDDD" << false;
    }
    void frame() {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(bool, down);
        QFETCH(bool, border);
        QFETCH(bool, rocker);
        QFETCH(int, pressX);
        QFETCH(QString, edges);
        QFETCH(bool, clickLeft);
        Place(w, h);
        button->setBorder(border);
        button->setRockerLR(rocker);
        // PressX is written directly, standing in for a mouse press at that x, so the frame is
        // tested without any events.
        button->PressX = pressX;
        button->setDown(down);
        const QImage face = Face();
        // Compared after Face(), when the button has painted with all the settings of the row.
        QCOMPARE(button->ClickLeft(), clickLeft);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int edge = HalfEdgeOf(x, y, w, h);
                // Interior pixels have edge -1 and must show the parent's colour, since Color was
                // never written and the button follows its parent.
                const QColor want = edge < 0 ? kParent : Symbol(edges[edge].toLatin1());
                if (face.pixelColor(x, y) != want) {
                    QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) of half-edge %3 is %4, want %5")
                                         .arg(x)
                                         .arg(y)
                                         .arg(edge)
                                         .arg(face.pixelColor(x, y).name(), want.name())));
                }
            }
        }
    }

    // The left corners are lit and the right ones shadowed when up; down, the
    // other way round.
    void corners() {
        Place(49, 41);
        const struct {
            QPoint corner;
            // For the button when it is up. The bottom left corner is lit because it belongs to
            // the left edge, half-edge 0, and not to the dark bottom edge; the top right one goes
            // with the right edge in the same way.
            bool lit;
        } corners[] = {{{0, 0}, true}, {{0, 40}, true}, {{48, 0}, false}, {{48, 40}, false}};
        for (const bool down : {false, true}) {
            button->setDown(down);
            const QImage face = Face();
            // lit != down flips the table for a pressed button: (0, 0) has lit true, giving light
            // when up (true != false) and dark when down (true != true).
            for (const auto& c : corners)
                QCOMPARE(face.pixelColor(c.corner), c.lit != down ? kLight : kDark);
        }
    }

    // Colours: plain values are 0x00BBGGRR, system colours come from the palette,
    // and the background follows the parent until Color is written.
    void colours() {
        Place(20, 20);
        button->setColorLight(0x000000FF);  // red
        button->setColorDark(0x00FF0000);   // blue
        // The colour writers don't repaint, so the new values can be seen only in a fresh grab.
        QImage face = Face();
        QCOMPARE(face.pixelColor(0, 0), QColor(255, 0, 0));
        QCOMPARE(face.pixelColor(19, 19), QColor(0, 0, 255));
        QCOMPARE(face.pixelColor(10, 10), kParent);
        // Writing Color also ends following the parent, which the next check confirms; without
        // that the written colour would not show.
        button->setColor(clWindow);
        QVERIFY(!button->ParentColor());
        QCOMPARE(Face().pixelColor(10, 10), kBase);
        button->setBorder(false);
        face = Face();
        QCOMPARE(face.pixelColor(0, 0), kBase);  // a hidden frame takes Color
        // Turning ParentColor on again brings back the parent's colour over the Color written
        // before.
        button->setParentColor(true);
        QCOMPARE(Face().pixelColor(10, 10), kParent);
    }

    // Where the picture lands: (left, top) of its top-left pixel for an
    // unscaled picture; every covered pixel shows the picture pixel it should.
    void pictureUnscaled_data() {
        QTest::addColumn<QSize>("control");
        QTest::addColumn<QSize>("picture");
        // Half of the spare room, rounded towards zero: 49 - 40 = 9 gives 4, and 145 - 134 = 11
        // gives 5. For a picture that is too large the spare room is negative: 40 - 43 = -3 gives
        // -1, and 20 - 27 = -7 gives -3. Rounding down would give -2 and -4 and fail the last two
        // rows.
        QTest::addColumn<QPoint>("at");
        QTest::newRow("40x32 on 49x41") << QSize(49, 41) << QSize(40, 32) << QPoint(4, 4);
        QTest::newRow("134x137 on 145x145") << QSize(145, 145) << QSize(134, 137) << QPoint(5, 4);
        QTest::newRow("43 wide on 40 wide") << QSize(40, 40) << QSize(43, 20) << QPoint(-1, 10);
        QTest::newRow("larger both ways") << QSize(20, 20) << QSize(25, 27) << QPoint(-2, -3);
    }
    void pictureUnscaled() {
        QFETCH(QSize, control);
        QFETCH(QSize, picture);
        QFETCH(QPoint, at);
        Place(control.width(), control.height());
        // A new button stretches its picture, so this has to be switched off before positions mean
        // anything.
        button->setStretch(false);
        button->setBitmap(CoordinatePicture(picture.width(), picture.height()));
        const QImage face = Face();
        // The rectangle may reach past the control; the loops visit only the control's pixels, so
        // the cut-off part isn't checked. Where it covers the border the picture must win, as it
        // is drawn over the frame.
        const QRect drawn(at, picture);
        for (int y = 0; y < control.height(); ++y) {
            for (int x = 0; x < control.width(); ++x) {
                const QColor got = face.pixelColor(x, y);
                if (drawn.contains(x, y)) {
                    // With the picture at x = -1, control column 0 must show picture column 0 -
                    // (-1) = 1, the first one being cut off.
                    QCOMPARE(got, QColor(x - at.x(), y - at.y(), 255));
                } else {
                    // Here only the absence of picture pixels matters; the frame and background
                    // colours are checked by frame().
                    QVERIFY2(got.blue() != 255,
                             qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
                }
            }
        }
    }

    // Stretched: a square from the height, x and y 2 to H-5, whatever the shape;
    // pixels are repeated or dropped, never blended.
    void pictureStretched_data() {
        QTest::addColumn<QSize>("control");
        QTest::addColumn<QSize>("picture");
        QTest::newRow("wide picture on 100x40") << QSize(100, 40) << QSize(60, 20);
        QTest::newRow("tall picture on 100x40") << QSize(100, 40) << QSize(10, 90);
        QTest::newRow("square on 49x41") << QSize(49, 41) << QSize(16, 16);
    }
    void pictureStretched() {
        QFETCH(QSize, control);
        QFETCH(QSize, picture);
        Place(control.width(), control.height());
        button->setBitmap(CoordinatePicture(picture.width(), picture.height()));
        const QImage face = Face();
        // The square depends on the height alone. Height 40 gives 2..35, which is 34 pixels each
        // way, so on a 100 wide control the rest of the width stays empty.
        const int last = control.height() - 5;
        for (int y = 0; y < control.height(); ++y) {
            for (int x = 0; x < control.width(); ++x) {
                const QColor got = face.pixelColor(x, y);
                const bool inside = x >= 2 && x <= last && y >= 2 && y <= last;
                // Compares two booleans, so it fails both for a gap within the square and for a
                // picture pixel outside it.
                QCOMPARE(got.blue() == 255, inside);
                if (inside) {
                    // A picture pixel, repeated or dropped, never a blend; order kept.
                    QVERIFY(got.red() < picture.width() && got.green() < picture.height());
                    // Red is the picture column, so it may not fall from left to right; green does
                    // the same for rows below. The first column is skipped because its left
                    // neighbour, x = 1, lies outside the square.
                    if (x > 2) {
                        QVERIFY(face.pixelColor(x - 1, y).red() <= got.red());
                    }
                    if (y > 2) {
                        QVERIFY(face.pixelColor(x, y - 1).green() <= got.green());
                    }
                }
            }
        }
    }

    void pictureTooSmallToStretchDrawsNothing() {
        // Height 6 puts the last pixel at 6 - 5 = 1, before the first at 2. Such an empty range
        // must draw nothing, not a reversed or one-pixel picture.
        Place(30, 6);  // the square would run from 2 to 1
        button->setBitmap(CoordinatePicture(4, 4));
        const QImage face = Face();
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 30; ++x) {
                QVERIFY(face.pixelColor(x, y).blue() != 255);
            }
        }
    }

    void bitmapIsCopied() {
        Place(20, 20);
        button->setStretch(false);
        QPixmap source(4, 4);
        source.fill(Qt::red);
        button->setBitmap(source);
        source.fill(Qt::blue);
        {
            // The source is changed in two ways, by fill() and by a painter, and neither may reach
            // the button's copy. The enclosing block ends the painter before the check.
            QPainter painter(&source);
            painter.fillRect(0, 0, 4, 4, Qt::green);
        }
        // A 4x4 picture on 20x20 starts at (20 - 4) / 2 = 8 and covers 8..11, so (10, 10) is a
        // picture pixel.
        QCOMPARE(Face().pixelColor(10, 10), QColor(Qt::red));
    }

    void bitmapChangedInPlaceShowsAtNextPaint() {
        Place(20, 20);
        button->setStretch(false);
        QPixmap source(4, 4);
        source.fill(Qt::red);
        button->setBitmap(source);
        // Counting starts after setBitmap(), whose own repaint would otherwise be included.
        PaintCounter paints(button);
        // Bitmap() gives access to the picture the button holds, so filling it changes that
        // picture without going through a writer. The button isn't told and nothing repaints until
        // something else asks for it.
        button->Bitmap().fill(Qt::green);
        QCoreApplication::processEvents();
        QCOMPARE(paints.count, 0);
        QCOMPARE(Face().pixelColor(10, 10), QColor(Qt::green));
    }

    // Each boolean writer repaints once, changed or not; colours repaint nothing.
    void writersRepaint_data() {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("paints");
        for (const char* name :
             {"Latch", "Highlight", "Down", "Border", "Stretch", "RockerLR", "RockerUD"}) {
            // Of the true and false rows for a property, one writes the value it already has. Both
            // expect one paint, so a writer that returns early on an equal value would fail.
            QTest::addRow("%s true", name) << name << QVariant(true) << 1;
            QTest::addRow("%s false", name) << name << QVariant(false) << 1;
        }
        QTest::newRow("ColorLight") << "ColorLight" << QVariant::fromValue(TColor{0xFF}) << 0;
        QTest::newRow("ColorDark") << "ColorDark" << QVariant::fromValue(TColor{0xFF}) << 0;
        QTest::newRow("Bitmap") << "Bitmap" << QVariant(QPixmap(3, 3)) << 1;
    }
    void writersRepaint() {
        QFETCH(QString, property);
        QFETCH(QVariant, value);
        QFETCH(int, paints);
        Place(30, 30);
        // Paints left over from showing the window are handled first, so they don't end up in the
        // count.
        QCoreApplication::processEvents();
        PaintCounter counter(button);
        // setProperty() returns false for a name that isn't a declared property, so a misspelt row
        // fails here rather than passing with no paints.
        QVERIFY(button->setProperty(qPrintable(property), value));
        QCOMPARE(counter.count, paints);  // already painted when the writer returns
        QVERIFY(button->setProperty(qPrintable(property), value));
        // The second write repeats the same value. Handling pending events before counting also
        // catches a paint that was merely scheduled, which would push the total past 2 * paints.
        QCoreApplication::processEvents();
        QCOMPARE(counter.count, 2 * paints);
    }

    void setFlagWithUnknownIndexStoresNothingButRepaints() {
        Place(30, 30);
        PaintCounter counter(button);
        button->SetFlag(4, true);
        QCOMPARE(counter.count, 1);
        // These four still have the values a new button starts with, so the unknown index touched
        // none of them.
        QVERIFY(!button->Latch() && !button->Down() && button->Border() && button->Stretch());
    }

    void noPaintWithoutWindow() {
        // The writers still store their values without a window; only the repaint is left out.
        PaintCounter counter(button);  // host not shown yet
        button->setLatch(true);
        button->setDown(true);
        QCOMPARE(counter.count, 0);
        QVERIFY(button->Latch() && button->Down());
    }

    // Mouse sequences through the window system. The log shows each signal with
    // the value of Down when it ran, and [Down] after each step.
    void mouse_data() {
        QTest::addColumn<bool>("latch");
        QTest::addColumn<bool>("highlight");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        // Reads as follows: OnMouseDown runs while Down is still false, then Down is set. On
        // release OnClick comes first, then OnMouseUp, both seeing Down true, and Down drops after
        // them.
        QTest::newRow("click") << false << false << "move 5 6; press L 5 6; move 7 8; release L 7 8"
                               << "move 5,6|[D0]|down L 5,6 D0|[D1]|move 7,8|[D1]|"
                                  "click D1|up L 7,8 D1|[D0]";
        // The button is 49 wide, so x = 49 is the first column outside and the release there gives
        // no click. Hovering is more generous and still counts x = 49 as inside, as a later row
        // shows.
        QTest::newRow("release outside: no click")
            << false << false << "move 5 6; press L 5 6; move 49 8; release L 49 8"
            << "move 5,6|[D0]|down L 5,6 D0|[D1]|move 49,8|[D1]|up L 49,8 D1|[D0]";
        // Down goes 0 to 1 on the first press and back to 0 on the second. OnClick comes at each
        // release and sees the new value, D1 and then D0.
        QTest::newRow("latched: press toggles, release keeps")
            << true << false << "move 5 5; press L 5 5; release L 5 5; press L 5 5; release L 5 5"
            << "move 5,5|[D0]|down L 5,5 D0|[D1]|click D1|up L 5,5 D1|[D1]|down L 5,5 D1|[D0]|"
               "click D0|up L 5,5 D0|[D0]";
        QTest::newRow("middle: like left, no click")
            << false << false << "move 5 5; press M 5 5; release M 5 5"
            << "move 5,5|[D0]|down M 5,5 D0|[D1]|up M 5,5 D1|[D0]";
        QTest::newRow("right: Down untouched")
            << false << false << "move 30 5; press R 30 5; release R 30 5"
            << "move 30,5|[D0]|down R 30,5 D0|[D0]|up R 30,5 D0|[D0]";
        // The first release has already dropped Down, so the second press starts from D0 again. It
        // sets Down once more, but its release sends no click.
        QTest::newRow("double click: one click")
            << false << false << "move 5 5; dclick L 5 5"
            << "move 5,5|[D0]|down L 5,5 D0|click D1|up L 5,5 D1|down L2 5,5 D0|up L 5,5 D1|[D0]";
        // The latch keeps Down after the first release, so the second press sees D1 and toggles
        // back to D0: the button ends as it began, after one click.
        QTest::newRow("double click, latched: toggles twice")
            << true << false << "move 5 5; dclick L 5 5"
            << "move 5,5|[D0]|down L 5,5 D0|click D1|up L 5,5 D1|down L2 5,5 D1|up L 5,5 D0|[D0]";
        // The move to x = 50 ends the hover and sends no OnMouseMove, hence two [D0] entries in a
        // row. The next move onto the button is reported again.
        QTest::newRow("hover: x = W inside, W + 1 outside")
            << false << true << "move 5 5; move 49 40; move 50 40; move 5 5"
            << "move 5,5|[D0]|move 49,40|[D0]|[D0]|move 5,5|[D0]";
        QTest::newRow("hover: y = H inside, y < 0 outside")
            << false << true << "move 5 5; move 5 41; move 5 -1"
            << "move 5,5|[D0]|move 5,41|[D0]|[D0]";
        // Without a grab the window hands a move at x = 49 to the host, so the button reports
        // nothing; x = 48 is its last column.
        QTest::newRow("no hover tracking: no grab, moves off the control go elsewhere")
            << false << false << "move 5 5; move 48 5; move 49 5"
            << "move 5,5|[D0]|move 48,5|[D0]|[D0]";
    }
    void mouse() {
        QFETCH(bool, latch);
        QFETCH(bool, highlight);
        QFETCH(QString, script);
        QFETCH(QString, expected);
        Place(49, 41);
        button->setLatch(latch);
        button->setHighlight(highlight);
        Connect();
        Run(script);
        QCOMPARE(log.join('|'), expected);
    }

    void rightPressRecordsPressXForTheRocker() {
        Place(49, 41);
        button->setRockerLR(true);
        Run("press R 40 5; release R 40 5");
        QCOMPARE(button->PressX, 40);
        QVERIFY(!button->Down());
        button->setDown(true);
        QVERIFY(!button->ClickLeft());  // painted from x = 40: right half
        // (0, 0) belongs to half-edge 2, which is light in the right-half pattern "LLLDLLLD" and
        // dark in the left-half one.
        QCOMPARE(Face().pixelColor(0, 0), kLight);
    }

    void rockerHalvesFromPresses_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<bool>("clickLeft");
        QTest::newRow("x = 23") << 23 << true;
        QTest::newRow("x = 24") << 24 << false;
    }
    void rockerHalvesFromPresses() {
        QFETCH(int, x);
        QFETCH(bool, clickLeft);
        Place(49, 41);
        button->setRockerLR(true);
        // Starts as the opposite of what is expected, so the last check also fails if OnClick
        // never comes.
        bool seen = !clickLeft;
        connect(button, &TCustomControl::OnClick, this, [&] { seen = button->ClickLeft(); });
        Run(QStringLiteral("press L %1 5").arg(x));
        QCOMPARE(button->ClickLeft(), clickLeft);
        // Read from the window rather than by Face(), to show that the press itself repainted the
        // button with the right half sunken.
        QCOMPARE(OnScreen().pixelColor(0, 0), clickLeft ? kDark : kLight);
        Run(QStringLiteral("release L %1 5").arg(x));
        QCOMPARE(seen, clickLeft);  // up to date in OnClick
    }

    // The hover grab: taken by the first move over the control, kept up to x = W,
    // let go beyond it; only the paint that takes it draws a hidden frame.
    void hoverGrabAndFrame() {
        // Highlight isn't written here, so the test relies on a new button following the pointer
        // by default.
        Place(49, 41);
        button->setBorder(false);
        QCOMPARE(OnScreen().pixelColor(0, 0), kParent);
        PaintCounter counter(button);
        Run("move 5 5");
        QVERIFY(button->HoverCaptured);
        QCOMPARE(QWidget::mouseGrabber(), button);
        QCOMPARE(counter.count, 1);
        // Set for the paint that takes the grab and already cleared when it is over, which is why
        // later paints leave the frame out.
        QVERIFY(!button->HoverPaint);
        // This has to be OnScreen(): Face() would paint again, and that paint no longer draws the
        // hover frame.
        const QImage shown = OnScreen();
        QCOMPARE(shown.pixelColor(0, 0), kLight);
        QCOMPARE(shown.pixelColor(48, 40), kDark);

        Run("move 10 10");
        QCOMPARE(counter.count, 1);  // still hovering: no new paint
        // Writes the value it already has, just to force a repaint; this is paint number 2.
        button->setLatch(false);     // any later paint of an up button draws no frame
        QCOMPARE(OnScreen().pixelColor(0, 0), kParent);

        Run("move 49 41");
        QVERIFY(button->HoverCaptured);
        // x = 50 is W + 1, one past the last position that keeps the grab.
        Run("move 50 41");
        QVERIFY(!button->HoverCaptured);
        QVERIFY(QWidget::mouseGrabber() == nullptr);
        // One paint for taking the grab, one from setLatch() and one for letting go. The moves to
        // (10, 10) and (49, 41) added none.
        QCOMPARE(counter.count, 3);
        Run("move 5 5");  // back over it: the grab and the frame come again
        QVERIFY(button->HoverCaptured);
        QCOMPARE(OnScreen().pixelColor(0, 0), kLight);
    }

    void releaseLetsTheGrabGo() {
        Place(49, 41);
        button->setBorder(false);
        Run("move 5 5; press L 5 5");
        // A pressed button draws its frame even with Border off, so the corner is dark.
        QCOMPARE(OnScreen().pixelColor(0, 0), kDark);
        Run("release L 5 5");
        // The pointer is still over the button, yet the release ends the grab and the hover frame
        // goes with it.
        QVERIFY(!button->HoverCaptured);
        QVERIFY(QWidget::mouseGrabber() == nullptr);
        QCOMPARE(OnScreen().pixelColor(0, 0), kParent);
    }

    void dropDownMenuOpensBelowAndComesBackUp_data() {
        QTest::addColumn<bool>("latch");
        QTest::newRow("momentary") << false;
        QTest::newRow("latched") << true;
    }
    void dropDownMenuOpensBelowAndComesBackUp() {
        QFETCH(bool, latch);
        Place(49, 41);
        button->setLatch(latch);
        QMenu menu;
        menu.addAction("One");
        button->setDropDownMenu(&menu);
        QPoint openedAt;
        bool downWhileOpen = false;
        // Armed before the press, so that it fires while the menu is up. It notes where the menu
        // opened and whether the button was down, then closes the menu from within; the checks
        // after Run() use these notes.
        QTimer::singleShot(0, this, [&] {
            QWidget* popup = QApplication::activePopupWidget();
            QVERIFY(popup == &menu);
            openedAt = menu.geometry().topLeft();
            downWhileOpen = button->Down();
            popup->close();
        });
        Run("press L 5 5");
        // The menu's top left corner is at the button's left edge and at y = H = 41, the first row
        // below it.
        QCOMPARE(openedAt, button->mapToGlobal(QPoint(0, 41)));
        QVERIFY(downWhileOpen);
        // Down has dropped as soon as the menu is closed, before the mouse button is released, and
        // a latched button is no exception. The release further down must then leave it up.
        QVERIFY(!button->Down());
        QVERIFY(!button->HoverCaptured);
        QCOMPARE(OnScreen().pixelColor(0, 0), kLight);
        Run("release L 5 5");
        QVERIFY(!button->Down());
    }

    void latchedDownPressOpensNoMenu() {
        Place(49, 41);
        button->setLatch(true);
        button->setDown(true);
        QMenu menu;
        // aboutToShow is sent whenever a QMenu is about to open, so a count of 0 proves that it
        // stayed closed, without a timer to look for it.
        QSignalSpy shown(&menu, &QMenu::aboutToShow);
        button->setDropDownMenu(&menu);
        // The button is down at the start, so this press toggles it up; the menu belongs to a
        // press that puts the button down.
        Run("press L 5 5; release L 5 5");
        QCOMPARE(shown.count(), 0);
        QVERIFY(!button->Down());
    }

    void rightPressOpensNoDropDownMenu() {
        Place(49, 41);
        QMenu menu;
        QSignalSpy shown(&menu, &QMenu::aboutToShow);
        button->setDropDownMenu(&menu);
        Run("press R 5 5; release R 5 5");
        QCOMPARE(shown.count(), 0);
    }

    void destroyedMenuIsNotUsed() {
        Place(49, 41);
        // Made without a parent, so that the test can delete it while the button still refers to
        // it.
        auto* menu = new QMenu;
        button->setDropDownMenu(menu);
        delete menu;
        QVERIFY(button->DropDownMenu() == nullptr);
        Run("press L 5 5");
        QVERIFY(button->Down());  // no menu: the press only changes Down
        Run("release L 5 5");
        QVERIFY(!button->Down());
    }

    void contextMenuFromTheRightButton() {
        Place(49, 41);
        QMenu menu;
        menu.addAction("One");
        button->setPopupMenu(&menu);
        // The event is built by hand with both positions, the button's own and the global one; the
        // menu has to open at the global one.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                button->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(button, &event);
        // The menu is still open when sendEvent() returns, so showing it doesn't hold up the
        // caller. It is closed below before it goes out of scope.
        QVERIFY(menu.isVisible());
        QCOMPARE(menu.geometry().topLeft(), button->mapToGlobal(QPoint(5, 5)));
        menu.close();
    }

    void hintsFollowTheParentUntilSet() {
        button->setHint("Visit");
        QCOMPARE(button->toolTip(), QStringLiteral("Visit"));
        QVERIFY(button->ShowHint());  // a parent without ShowHint lets hints show
        // A plain QWidget has no ShowHint, so this makes a dynamic property, and the button finds
        // it on its parent by name.
        host->setProperty("ShowHint", false);
        QVERIFY(!button->ShowHint());
        // Writing ShowHint ends following the parent, so the false set on the host no longer
        // counts.
        button->setShowHint(true);
        QVERIFY(!button->ParentShowHint());
        QVERIFY(button->ShowHint());
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so the generated .moc has to be included
// after it for the slots to be found.
QTEST_MAIN(PicButtonTest)
#include "picbutton_test.moc"

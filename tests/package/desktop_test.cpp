// The icon sizes and the model file type as a desktop reads them: every icon
// is its drawn picture enlarged by a whole factor, pixel for pixel, and a
// file type database holding our type gives it to .mdl files in any case.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Names the icon files and the type's XML file, and is also the icon name the type must give, so
// the three have to agree.
const QString kAppId = QStringLiteral("example.halvane.Brennick");

}  // namespace

class DesktopTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void iconsAreWholeMultiplesOfTheDrawnPictures_data();
    void iconsAreWholeMultiplesOfTheDrawnPictures();
    void theDrawnPicturesHaveTheirSizes();
    void modelFilesGetTheType_data();
    void modelFilesGetTheType();

  private:
    // Holds the database for as long as the test object lives, because the type tests look it up
    // there. The folder is removed with the object.
    QTemporaryDir data_;
};

// Qt Test runs this once before the other tests, and skips them if it fails. The variables must be
// set before the first lookup, since QMimeDatabase finds its folders through them.
void DesktopTest::initTestCase() {
    // A file type database with only our package in it (Qt reads the XML
    // itself when there is no compiled cache), and no user database.
    QVERIFY(QDir().mkpath(data_.filePath(QStringLiteral("mime/packages"))));
    QVERIFY(QFile::copy(
        QStringLiteral(BRENNICK_GENERATED "/") + kAppId + QStringLiteral(".xml"),
        data_.filePath(QStringLiteral("mime/packages/") + kAppId + QStringLiteral(".xml"))));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(data_.path()));
    // Nothing here creates this folder, so no type from the user's own account can affect the
    // results.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data_.filePath(QStringLiteral("home"))));
}

// Each size is the side of the drawn picture times the factor. The 48 pixel icon comes from the
// small picture because 16 * 3 = 48, while 32 would need a factor of 1.5.
void DesktopTest::iconsAreWholeMultiplesOfTheDrawnPictures_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("factor");
    const QString small = QStringLiteral("brennick16.xpm");
    const QString large = QStringLiteral("brennick.xpm");
    QTest::newRow("16") << 16 << small << 1;
    QTest::newRow("32") << 32 << large << 1;
    QTest::newRow("48") << 48 << small << 3;
    QTest::newRow("64") << 64 << large << 2;
    QTest::newRow("96") << 96 << large << 3;
    QTest::newRow("128") << 128 << large << 4;
    QTest::newRow("256") << 256 << large << 8;
    QTest::newRow("512") << 512 << large << 16;
}

void DesktopTest::iconsAreWholeMultiplesOfTheDrawnPictures() {
    QFETCH(int, size);
    QFETCH(QString, source);
    QFETCH(int, factor);
    // Both images are brought to one format so that their pixels compare as equal values. A
    // missing drawing needs no check of its own: a null image measures 0 by 0 and fails the size
    // comparison.
    const QImage drawn = QImage(QStringLiteral(BRENNICK_ICON_SOURCES "/") + source)
                             .convertToFormat(QImage::Format_ARGB32);
    const QString name = QStringLiteral("%1/icons/%2x%2/%3.png")
                             .arg(QStringLiteral(BRENNICK_GENERATED))
                             .arg(size)
                             .arg(kAppId);
    const QImage icon = QImage(name).convertToFormat(QImage::Format_ARGB32);
    QVERIFY2(!icon.isNull(), qPrintable(name));
    QCOMPARE(icon.size(), QSize(size, size));
    // Must come before the loop, as it guarantees that x / factor and y / factor stay inside the
    // drawing.
    QCOMPARE(drawn.size() * factor, icon.size());
    // Integer division maps each block of the icon to one drawn pixel. With factor 3, columns 0 to
    // 2 read column 0 and column 47 reads column 15. Counting the differences gives one failure
    // with a total instead of stopping at the first pixel.
    int differing = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (icon.pixel(x, y) != drawn.pixel(x / factor, y / factor)) ++differing;
    QCOMPARE(differing, 0);
}

void DesktopTest::theDrawnPicturesHaveTheirSizes() {
    const QImage large(QStringLiteral(BRENNICK_ICON_SOURCES "/brennick.xpm"));
    const QImage small(QStringLiteral(BRENNICK_ICON_SOURCES "/brennick16.xpm"));
    QCOMPARE(large.size(), QSize(32, 32));
    QCOMPARE(small.size(), QSize(16, 16));
    // Crisp edges: every pixel fully transparent or fully opaque, and both kinds present.
    for (const QImage& image : {large, small}) {
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        // Comparing the whole set covers both conditions: a half-transparent pixel would add a
        // third value, and a picture without transparent pixels would lack the 0.
        QSet<int> alphas;
        for (int y = 0; y < argb.height(); ++y)
            for (int x = 0; x < argb.width(); ++x) alphas.insert(qAlpha(argb.pixel(x, y)));
        QCOMPARE(alphas, QSet<int>({0, 255}));
    }
}

void DesktopTest::modelFilesGetTheType_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("model");
    QTest::newRow("lower case") << "spitfire.mdl" << true;
    QTest::newRow("upper case") << "SPITFIRE.MDL" << true;
    QTest::newRow("mixed case") << "Bf 109 G-6.Mdl" << true;
    QTest::newRow("longer extension") << "spitfire.mdlx" << false;
    QTest::newRow("no dot") << "mdl" << false;
}

void DesktopTest::modelFilesGetTheType() {
    QFETCH(QString, file);
    QFETCH(bool, model);
    // MatchExtension goes by the name alone, so none of these files has to exist. Rows that expect
    // no match accept whatever other type comes back.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchExtension);
    QCOMPARE(type.name() == QStringLiteral("application/x-cfs-mdl"), model);
    // The remaining checks describe our type and would not hold for the other rows.
    if (!model) return;
    QCOMPARE(type.comment(), QStringLiteral("Flight simulator aircraft model"));
    QCOMPARE(type.iconName(), kAppId);
    QVERIFY(type.inherits(QStringLiteral("application/octet-stream")));
}

// Creates a QCoreApplication only, so the test needs no display. QImage and QMimeDatabase work
// without one.
QTEST_GUILESS_MAIN(DesktopTest)

#include "desktop_test.moc"

// scaleicon: enlarges a pixel-art picture by a whole factor, each pixel
// becoming a square of factor x factor pixels of the same colour (nearest
// neighbour, no smoothing), and writes it as PNG.
//
//   scaleicon INPUT FACTOR OUTPUT.png
#include <QImage>
#include <QSaveFile>
#include <QString>
#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: scaleicon INPUT FACTOR OUTPUT.png\n");
        return 2;
    }
    bool ok = false;
    const int factor = QString::fromLocal8Bit(argv[2]).toInt(&ok);
    if (!ok || factor < 1 || factor > 64) {
        std::fprintf(stderr, "scaleicon: the factor must be a whole number from 1 to 64\n");
        return 2;
    }
    const QImage source =
        QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_ARGB32);
    if (source.isNull()) {
        std::fprintf(stderr, "scaleicon: cannot read %s\n", argv[1]);
        return 1;
    }
    QImage scaled(source.width() * factor, source.height() * factor, QImage::Format_ARGB32);
    for (int y = 0; y < scaled.height(); ++y)
        for (int x = 0; x < scaled.width(); ++x)
            scaled.setPixel(x, y, source.pixel(x / factor, y / factor));
    // Written whole or not at all.
    QSaveFile out(QString::fromLocal8Bit(argv[3]));
    if (!out.open(QIODevice::WriteOnly) || !scaled.save(&out, "PNG") || !out.commit()) {
        std::fprintf(stderr, "scaleicon: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}

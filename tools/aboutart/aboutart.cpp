// Draws the pictures of the About window and writes them as palette PNGs:
//
//   abouticon.png   32 x 32, the 16 standard colours and a transparent mask
//   halvane.png    134 x 137, 256 colours: the maker's badge
//   website.png     40 x 32, 16 colours: a globe and a pointer
//   contact.png     40 x 32, 16 colours: a letter
//
// The small pictures are pixel art in the classic 16-colour palette; the badge is
// painted smoothly and reduced to 256 colours by median cut. Everything is
// computed, so a run always gives the same files, given the same fonts: P052
// (Debian package fonts-urw-base35) and DejaVu Sans (fonts-dejavu-core), both
// installed by scripts/deps. A missing font stops the run instead of drawing
// with a stand-in.
//
// Usage: aboutart OUTPUT_FOLDER [PREVIEW_FOLDER]
// With a preview folder it also writes each picture enlarged eight times.

#include <QDir>
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The font as asked for, or the end of the run: a font the system substitutes
// would change the pictures.
QFont RequireFont(const QString& family) {
    QFont font(family);
    // Qt names the foundry when several offer the family: "P052 [UKWN]".
    const QString found = QFontInfo(font).family();
    if (found.section(QStringLiteral(" ["), 0, 0) != family) {
        std::fprintf(stderr,
                     "aboutart: the font \"%s\" is not installed (the system offers \"%s\"); "
                     "scripts/deps installs it\n",
                     qPrintable(family), qPrintable(found));
        std::exit(1);
    }
    return font;
}

// The 16 colours of the standard Windows / VGA palette, in their usual order.
enum Colour16 {
    kBlack,
    kMaroon,
    kGreen,
    kOlive,
    kNavy,
    kPurple,
    kTeal,
    kSilver,
    kGray,
    kRed,
    kLime,
    kYellow,
    kBlue,
    kFuchsia,
    kAqua,
    kWhite,
    kClear
};

const std::array<QRgb, 16> kPalette16 = {
    qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
};

constexpr double kPi = 3.14159265358979323846;

// A 16-colour picture edited pixel by pixel; kClear marks transparent pixels.
class Pixels16 {
  public:
    Pixels16(int width, int height, int fill)
        : w_(width), h_(height), p_(static_cast<size_t>(width * height), fill) {}
    int width() const { return w_; }
    int height() const { return h_; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
    int at(int x, int y) const { return inside(x, y) ? p_[index(x, y)] : kClear; }
    void set(int x, int y, int c) {
        if (inside(x, y)) p_[index(x, y)] = c;
    }
    // Draws rows of text, one character a pixel; ' ' leaves the pixel alone.
    void stamp(int left, int top, const std::vector<const char*>& rows,
               const std::vector<std::pair<char, int>>& key) {
        for (size_t r = 0; r < rows.size(); ++r) {
            for (int c = 0; rows[r][c] != '\0'; ++c) {
                for (const auto& [ch, colour] : key) {
                    if (rows[r][c] == ch) set(left + c, top + static_cast<int>(r), colour);
                }
            }
        }
    }
    QImage image() const {
        QImage img(w_, h_, QImage::Format_Indexed8);
        QList<QRgb> table(kPalette16.begin(), kPalette16.end());
        bool clear = std::find(p_.begin(), p_.end(), kClear) != p_.end();
        if (clear) table.append(qRgba(0, 0, 0, 0));
        img.setColorTable(table);
        for (int y = 0; y < h_; ++y) {
            for (int x = 0; x < w_; ++x) {
                img.setPixel(x, y, static_cast<uint>(p_[index(x, y)]));
            }
        }
        return img;
    }

  private:
    size_t index(int x, int y) const { return static_cast<size_t>(y * w_ + x); }
    int w_, h_;
    std::vector<int> p_;
};

// ---------------------------------------------------------------------------
// Window icon: a camouflaged single-engine fighter seen from above.

QImage DrawIcon() {
    Pixels16 px(32, 32, kClear);
    std::vector<bool> body(32 * 32, false);
    auto mark = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < 32 && y < 32) body[static_cast<size_t>(y * 32 + x)] = true;
    };
    auto isBody = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < 32 && y < 32 && body[static_cast<size_t>(y * 32 + x)];
    };
    // Mirror a half-width about the centre line between columns 15 and 16.
    auto span = [&](int y, double half) {
        for (int dx = 0; dx < static_cast<int>(std::lround(half)); ++dx) {
            mark(16 + dx, y);
            mark(15 - dx, y);
        }
    };
    // Fuselage: nose at the top, tapering to the tail.
    for (int y = 3; y <= 28; ++y) {
        double half = 2.0;
        if (y == 3) half = 1.0;
        if (y >= 22) half = 2.0 - (y - 22) / 6.0;
        span(y, std::max(half, 1.0));
    }
    // Elliptical wing and tailplane.
    auto ellipticWing = [&](double halfSpan, double rootChord, double centreY) {
        for (int dx = 0; dx < static_cast<int>(halfSpan); ++dx) {
            double t = (dx + 0.5) / halfSpan;
            double chord = rootChord * std::sqrt(std::max(0.0, 1.0 - t * t));
            double lead = centreY - chord * 0.42;
            double trail = centreY + chord * 0.58;
            for (int y = static_cast<int>(std::floor(lead + 0.5)); y < std::lround(trail); ++y) {
                mark(16 + dx, y);
                mark(15 - dx, y);
            }
        }
    };
    ellipticWing(15.0, 8.0, 13.0);
    ellipticWing(6.5, 4.5, 25.5);

    // Camouflage in two colours, from a smooth wavy field.
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            if (!isBody(x, y)) continue;
            double n = std::sin(x * 0.55 + y * 0.35) + std::sin(y * 0.7 - x * 0.3 + 1.3) +
                       0.6 * std::sin((x + 2 * y) * 0.45 + 2.0);
            px.set(x, y, n > 0.1 ? kGreen : kOlive);
        }
    }
    // Canopy, roundels, spinner and propeller.
    for (int y = 8; y <= 11; ++y) {
        px.set(15, y, y == 8 ? kWhite : kAqua);
        px.set(16, y, kTeal);
    }
    for (int side : {-1, 1}) {
        int cx = side < 0 ? 15 - 9 : 16 + 9;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx != 0 && dy != 0) continue;
                px.set(cx + dx, 13 + dy, kBlue);
            }
        }
        px.set(cx, 13, kRed);
        px.set(cx - side, 12, kWhite);
    }
    // Yellow wing tips for recognition.
    for (int y = 11; y <= 15; ++y) {
        for (int x : {1, 2, 29, 30}) {
            if (isBody(x, y)) px.set(x, y, kYellow);
        }
    }
    // Outline where the body meets the background.
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            if (!isBody(x, y)) continue;
            if (!isBody(x - 1, y) || !isBody(x + 1, y) || !isBody(x, y - 1) || !isBody(x, y + 1)) {
                px.set(x, y, kBlack);
            }
        }
    }
    // The propeller disc turning in front of the nose, and the spinner.
    for (int x = 8; x <= 23; ++x) px.set(x, 2, (x == 8 || x == 23) ? kGray : kSilver);
    px.set(15, 1, kRed);
    px.set(16, 1, kRed);
    px.set(15, 2, kMaroon);
    px.set(16, 2, kMaroon);
    return px.image();
}

// ---------------------------------------------------------------------------
// The link pictures share a tile: a navy face inside a two-tone bevel.

void DrawTile(Pixels16& px) {
    const int w = px.width(), h = px.height();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) px.set(x, y, kNavy);
    }
    for (int x = 0; x < w; ++x) {
        px.set(x, 0, kBlue);
        px.set(x, h - 1, kBlack);
    }
    for (int y = 0; y < h; ++y) {
        px.set(0, y, kBlue);
        px.set(w - 1, y, kBlack);
    }
    px.set(w - 1, 0, kNavy);
    px.set(0, h - 1, kNavy);
}

// Angular distance in degrees between two points on a sphere.
double Arc(double lat1, double lon1, double lat2, double lon2) {
    const double r = kPi / 180.0;
    double c = std::sin(lat1 * r) * std::sin(lat2 * r) +
               std::cos(lat1 * r) * std::cos(lat2 * r) * std::cos((lon1 - lon2) * r);
    return std::acos(std::clamp(c, -1.0, 1.0)) / r;
}

QImage DrawWebsite() {
    Pixels16 px(40, 32, kNavy);
    DrawTile(px);
    // A few stars.
    for (auto [x, y] :
         std::vector<std::pair<int, int>>{{3, 4}, {33, 3}, {36, 9}, {30, 6}, {4, 26}, {35, 14}}) {
        px.set(x, y, (x + y) % 3 == 0 ? kWhite : kSilver);
    }

    // Land masses as blobs of latitude, longitude and radius (degrees).
    struct Blob {
        double lat, lon, radius;
    };
    const std::vector<Blob> land = {
        {8, 20, 22},    {-12, 26, 17}, {30, 15, 12},   {48, 12, 12},   {55, 35, 14},
        {40, 60, 18},   {60, 80, 20},  {25, 80, 10},   {-20, -55, 15}, {-2, -62, 13},
        {45, -100, 22}, {64, -40, 9},  {-28, 135, 12},
    };
    const double cx = 16.0, cy = 16.0, r = 12.6;
    const double tilt = 20.0 * kPi / 180.0, turn = -10.0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 40; ++x) {
            double nx = (x + 0.5 - cx) / r, ny = (y + 0.5 - cy) / r;
            double d2 = nx * nx + ny * ny;
            if (d2 > 1.0) continue;
            double nz = std::sqrt(1.0 - d2);
            // Light from the upper left, in front.
            double light = (-0.55 * nx - 0.6 * ny + 0.58 * nz);
            // Tilt the axis towards the viewer, then read latitude and longitude.
            double ty = ny * std::cos(tilt) - nz * std::sin(tilt);
            double tz = ny * std::sin(tilt) + nz * std::cos(tilt);
            double lat = -std::asin(std::clamp(ty, -1.0, 1.0)) * 180.0 / kPi;
            double lon = std::atan2(nx, tz) * 180.0 / kPi + turn;
            bool isLand = false;
            for (const Blob& b : land) {
                double wobble = 3.0 * std::sin(lat * 0.21 + lon * 0.13) + 2.0 * std::cos(lon * 0.3);
                if (Arc(lat, lon, b.lat, b.lon) < b.radius + wobble) isLand = true;
            }
            bool grid = std::fabs(std::remainder(lat, 30.0)) < 2.0 ||
                        std::fabs(std::remainder(lon, 30.0)) <
                            2.0 / std::max(0.35, std::cos(lat * kPi / 180.0));
            int c;
            if (isLand) {
                c = light > 0.25 ? kLime : kGreen;
            } else if (grid) {
                c = light > 0.25 ? kAqua : kTeal;
            } else {
                c = light > 0.25 ? kBlue : kNavy;
            }
            if (light > 0.96) c = kWhite;
            if (d2 > 0.86 && light < 0.0) c = kBlack;  // the rim on the night side
            px.set(x, y, c);
        }
    }
    // The pointer, clicking on the globe.
    px.stamp(27, 15,
             {
                 "B",
                 "BB",
                 "BWB",
                 "BWWB",
                 "BWWWB",
                 "BWWWWB",
                 "BWWWWWB",
                 "BWWWWWWB",
                 "BWWWWWWWB",
                 "BWWWWWBBBB",
                 "BWWBWWB",
                 "BWB BWWB",
                 "BB  BWWB",
                 "     BWWB",
                 "     BWWB",
                 "      BB",
             },
             {{'B', kBlack}, {'W', kWhite}});
    return px.image();
}

// ---------------------------------------------------------------------------
// Contact: a sealed letter with a stamp.

QImage DrawContact() {
    Pixels16 px(40, 32, kNavy);
    DrawTile(px);
    const int left = 4, top = 7, right = 34, bottom = 25;  // inclusive
    // Shadow, then the paper.
    for (int y = top + 2; y <= bottom + 2; ++y) {
        for (int x = left + 2; x <= right + 2; ++x) px.set(x, y, kBlack);
    }
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) px.set(x, y, kWhite);
    }
    // Lower folds from the bottom corners, in light grey.
    const double mx = (left + right) / 2.0;
    for (int x = left; x <= right; ++x) {
        double t = std::fabs(x - mx) / (mx - left);
        int y = static_cast<int>(std::lround(bottom - (1.0 - t) * 8.0));
        px.set(x, y, kSilver);
    }
    // The flap: a shaded triangle from the top corners down to the middle.
    for (int x = left; x <= right; ++x) {
        double t = std::fabs(x - mx) / (mx - left);
        int tip = static_cast<int>(std::lround(top + (1.0 - t) * 10.0));
        for (int y = top; y < tip; ++y) px.set(x, y, kSilver);
        px.set(x, tip, kGray);
    }
    // Outline.
    for (int x = left; x <= right; ++x) {
        px.set(x, top, kGray);
        px.set(x, bottom, kGray);
    }
    for (int y = top; y <= bottom; ++y) {
        px.set(left, y, kGray);
        px.set(right, y, kGray);
    }
    // A red wax seal where the flap meets.
    px.stamp(17, 14,
             {
                 " MRM ",
                 "MRYRM",
                 "RYRYR",
                 "MRYRM",
                 " MRM ",
             },
             {{'M', kMaroon}, {'R', kRed}, {'Y', kYellow}});
    // A stamp in the top right corner, with its perforated edge.
    px.stamp(
        28, 3,
        {
            "W.W.W.W",
            ".BBBBB.",
            "WBAAYBW",
            ".BAGGB.",
            "WBGGGBW",
            ".BBBBB.",
            "W.W.W.W",
        },
        {{'W', kWhite}, {'.', kSilver}, {'B', kBlue}, {'A', kAqua}, {'Y', kYellow}, {'G', kGreen}});
    return px.image();
}

// ---------------------------------------------------------------------------
// The maker's badge: a fighter climbing into a sunset under the maker's name.

QPainterPath FighterSide() {
    // Side view, nose to the right, about 110 long around the origin.
    QPainterPath body;
    body.moveTo(0, -1.5);
    body.cubicTo(16, -3.5, 36, -5, 54, -6);
    body.cubicTo(58, -12, 69, -13.5, 76, -7.5);  // canopy
    body.lineTo(94, -7);
    body.cubicTo(100, -7, 106, -4, 110, 0);  // cowling to spinner
    body.cubicTo(106, 3.5, 100, 5.5, 94, 5.5);
    body.cubicTo(80, 7.5, 60, 7, 40, 4.5);
    body.cubicTo(24, 3, 10, 1.5, 0, 1);
    body.closeSubpath();
    QPainterPath fin;
    fin.moveTo(1, -1);
    fin.cubicTo(2, -10, 3, -18, 7, -20);
    fin.cubicTo(11, -21, 14, -14, 22, -4);
    fin.closeSubpath();
    QPainterPath tail;
    tail.addEllipse(QRectF(-3, -1.5, 26, 3));
    QPainterPath wing;
    wing.moveTo(44, 3);
    wing.cubicTo(56, 1, 80, 1, 90, 3);
    wing.cubicTo(80, 7.5, 56, 8.5, 44, 3);
    return body.united(fin).united(tail).united(wing);
}

// Median cut to at most 256 colours; every pixel then takes its nearest colour.
QImage ReduceTo256(const QImage& source) {
    QImage src = source.convertToFormat(QImage::Format_RGB32);
    std::vector<QRgb> pixels;
    pixels.reserve(static_cast<size_t>(src.width() * src.height()));
    for (int y = 0; y < src.height(); ++y) {
        for (int x = 0; x < src.width(); ++x) pixels.push_back(src.pixel(x, y) | 0xff000000u);
    }
    struct Box {
        std::vector<QRgb> p;
    };
    std::vector<Box> boxes{{pixels}};
    auto channel = [](QRgb c, int k) { return k == 0 ? qRed(c) : k == 1 ? qGreen(c) : qBlue(c); };
    auto range = [&](const Box& b, int k) {
        int lo = 255, hi = 0;
        for (QRgb c : b.p) {
            lo = std::min(lo, channel(c, k));
            hi = std::max(hi, channel(c, k));
        }
        return hi - lo;
    };
    while (boxes.size() < 256) {
        // Split the box with the widest spread (weighted by its size).
        size_t best = 0;
        long bestScore = -1;
        int bestChannel = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            for (int k = 0; k < 3; ++k) {
                long score = static_cast<long>(range(boxes[i], k)) *
                             static_cast<long>(std::sqrt(static_cast<double>(boxes[i].p.size())));
                if (score > bestScore) {
                    bestScore = score;
                    best = i;
                    bestChannel = k;
                }
            }
        }
        if (bestScore <= 0) break;
        Box& b = boxes[best];
        std::sort(b.p.begin(), b.p.end(), [&](QRgb a, QRgb c) {
            return channel(a, bestChannel) < channel(c, bestChannel);
        });
        Box upper{std::vector<QRgb>(b.p.begin() + static_cast<long>(b.p.size() / 2), b.p.end())};
        b.p.resize(b.p.size() / 2);
        boxes.push_back(std::move(upper));
    }
    QList<QRgb> table;
    for (const Box& b : boxes) {
        double r = 0, g = 0, bl = 0;
        for (QRgb c : b.p) {
            r += qRed(c);
            g += qGreen(c);
            bl += qBlue(c);
        }
        double n = static_cast<double>(b.p.size());
        table.append(qRgb(static_cast<int>(std::lround(r / n)),
                          static_cast<int>(std::lround(g / n)),
                          static_cast<int>(std::lround(bl / n))));
    }
    QImage out(src.size(), QImage::Format_Indexed8);
    out.setColorTable(table);
    for (int y = 0; y < src.height(); ++y) {
        for (int x = 0; x < src.width(); ++x) {
            QRgb c = src.pixel(x, y);
            int bestIndex = 0;
            long bestDist = -1;
            for (int i = 0; i < table.size(); ++i) {
                long dr = qRed(c) - qRed(table[i]), dg = qGreen(c) - qGreen(table[i]),
                     db = qBlue(c) - qBlue(table[i]);
                long dist = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
                if (bestDist < 0 || dist < bestDist) {
                    bestDist = dist;
                    bestIndex = i;
                }
            }
            out.setPixel(x, y, static_cast<uint>(bestIndex));
        }
    }
    return out;
}

QImage DrawBadge() {
    const int w = 134, h = 137;
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Sky from night blue through violet to a warm horizon.
    const double horizon = 104;
    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0.0, QColor(8, 14, 40));
    sky.setColorAt(0.35, QColor(24, 36, 86));
    sky.setColorAt(0.62, QColor(96, 58, 118));
    sky.setColorAt(0.82, QColor(214, 96, 84));
    sky.setColorAt(1.0, QColor(252, 178, 84));
    p.fillRect(QRectF(0, 0, w, horizon + 1), sky);

    // Stars in the dark upper sky.
    for (int i = 0; i < 60; ++i) {
        const unsigned hash = static_cast<unsigned>(i) * 2654435761u;
        double sx = (hash % 1000u) / 1000.0 * (w - 8) + 4;
        double sy = ((hash >> 12) % 1000u) / 1000.0 * 64.0 + 4;
        if (sy > 8 && sy < 50) continue;  // keep the lettering clear
        int a = 90 + (i * 37) % 150;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 248, 225, a));
        double s = (i % 5 == 0) ? 1.6 : 1.0;
        p.drawEllipse(QPointF(sx, sy), s * 0.6, s * 0.6);
    }

    // The sun, half set, with its glow.
    const QPointF sun(86, horizon);
    QRadialGradient glow(sun, 60);
    glow.setColorAt(0.0, QColor(255, 236, 170, 230));
    glow.setColorAt(0.25, QColor(255, 190, 100, 140));
    glow.setColorAt(1.0, QColor(255, 140, 80, 0));
    p.setBrush(glow);
    p.drawEllipse(sun, 60, 60);
    p.setBrush(QColor(255, 232, 160));
    p.drawEllipse(sun, 17, 17);

    // Sea with the sun's reflection, then two ranges of hills.
    QLinearGradient sea(0, horizon, 0, h);
    sea.setColorAt(0.0, QColor(150, 78, 92));
    sea.setColorAt(1.0, QColor(30, 28, 58));
    p.fillRect(QRectF(0, horizon, w, h - horizon), sea);
    p.setPen(QPen(QColor(255, 214, 140, 200), 1.2));
    for (int i = 0; i < 8; ++i) {
        double y = horizon + 3 + i * 3.6;
        double half = 14.0 - i * 1.5;
        p.drawLine(QPointF(sun.x() - half, y), QPointF(sun.x() + half, y));
    }
    p.setPen(Qt::NoPen);
    QPainterPath far;
    far.moveTo(0, horizon + 1);
    far.cubicTo(14, 90, 30, 92, 44, 98);
    far.cubicTo(52, 101, 58, 103, 64, horizon + 1);
    far.closeSubpath();
    p.setBrush(QColor(72, 44, 86));
    p.drawPath(far);
    QPainterPath nearLand;
    nearLand.moveTo(0, h);
    nearLand.lineTo(0, 112);
    nearLand.cubicTo(16, 104, 30, 106, 44, 116);
    nearLand.cubicTo(54, 123, 70, 126, 90, h);
    nearLand.closeSubpath();
    p.setBrush(QColor(22, 20, 40));
    p.drawPath(nearLand);

    QTransform place;
    place.translate(26, 86);
    place.rotate(-15);
    place.scale(0.76, 0.76);

    // The fighter in silhouette, lit along its upper edge by the sun.
    QPainterPath fighter = place.map(FighterSide());
    p.setPen(QPen(QColor(255, 170, 96), 1.4));
    p.setBrush(QColor(14, 16, 30));
    p.drawPath(fighter);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(14, 16, 30));
    p.drawPath(place.map(FighterSide()).translated(0.6, 0.9));
    // Canopy glint and the propeller disc.
    p.setBrush(QColor(255, 222, 170, 210));
    p.drawEllipse(place.map(QPointF(66, -9)), 2.0, 1.0);
    QTransform propPlace = place;
    propPlace.translate(111, 0);
    p.setTransform(propPlace);
    QLinearGradient prop(0, -20, 0, 20);
    prop.setColorAt(0.0, QColor(200, 200, 220, 0));
    prop.setColorAt(0.5, QColor(220, 220, 235, 120));
    prop.setColorAt(1.0, QColor(200, 200, 220, 0));
    p.setBrush(prop);
    p.drawEllipse(QPointF(0, 0), 2.6, 21);
    p.resetTransform();

    // The maker's name in gold, with a shadow, and the word GRAPHICS beneath.
    QFont title = RequireFont(QStringLiteral("P052"));
    title.setBold(true);
    title.setPixelSize(21);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    QPainterPath name;
    name.addText(0, 0, title, QStringLiteral("HALVANE"));
    QRectF nb = name.boundingRect();
    name.translate((w - nb.width()) / 2 - nb.left(), 29);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 160));
    p.drawPath(name.translated(1.2, 1.6));
    QLinearGradient gold(0, 12, 0, 31);
    gold.setColorAt(0.0, QColor(255, 246, 196));
    gold.setColorAt(0.5, QColor(246, 196, 84));
    gold.setColorAt(1.0, QColor(176, 112, 34));
    p.setBrush(gold);
    p.setPen(QPen(QColor(96, 56, 12), 0.6));
    p.drawPath(name);

    QFont sub = RequireFont(QStringLiteral("DejaVu Sans"));
    sub.setBold(true);
    sub.setPixelSize(9);
    sub.setLetterSpacing(QFont::AbsoluteSpacing, 3.2);
    QPainterPath word;
    word.addText(0, 0, sub, QStringLiteral("GRAPHICS"));
    QRectF wb = word.boundingRect();
    word.translate((w - wb.width()) / 2 - wb.left(), 44);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(226, 232, 255));
    p.drawPath(word);
    // Thin rules either side of GRAPHICS.
    p.setPen(QPen(QColor(246, 196, 84), 1.0));
    double ruleY = 40.5;
    p.drawLine(QPointF(10, ruleY), QPointF((w - wb.width()) / 2 - 4, ruleY));
    p.drawLine(QPointF((w + wb.width()) / 2 + 3, ruleY), QPointF(w - 10, ruleY));

    // A bevelled frame.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QColor(246, 196, 84));
    p.drawRect(1, 1, w - 3, h - 3);
    p.setPen(QColor(60, 40, 16));
    p.drawRect(0, 0, w - 1, h - 1);
    p.setPen(QColor(120, 76, 24));
    p.drawRect(2, 2, w - 5, h - 5);
    p.end();
    return ReduceTo256(img);
}

bool Save(const QImage& img, const QString& folder, const QString& name, const QString& preview) {
    bool ok = img.save(QDir(folder).filePath(name), "PNG");
    if (!preview.isEmpty()) {
        QImage big = img.convertToFormat(QImage::Format_ARGB32)
                         .scaled(img.width() * 8, img.height() * 8, Qt::IgnoreAspectRatio,
                                 Qt::FastTransformation);
        QImage shown(big.size(), QImage::Format_RGB32);
        shown.fill(QColor(239, 239, 239));
        QPainter p(&shown);
        p.drawImage(0, 0, big);
        p.end();
        ok = shown.save(QDir(preview).filePath(name), "PNG") && ok;
    }
    std::printf("%s %dx%d, %lld colours%s\n", qPrintable(name), img.width(), img.height(),
                static_cast<long long>(img.colorCount()), ok ? "" : " (not written)");
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: aboutart OUTPUT_FOLDER [PREVIEW_FOLDER]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString preview = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    bool ok = Save(DrawIcon(), out, QStringLiteral("abouticon.png"), preview);
    ok = Save(DrawBadge(), out, QStringLiteral("halvane.png"), preview) && ok;
    ok = Save(DrawWebsite(), out, QStringLiteral("website.png"), preview) && ok;
    ok = Save(DrawContact(), out, QStringLiteral("contact.png"), preview) && ok;
    return ok ? 0 : 1;
}

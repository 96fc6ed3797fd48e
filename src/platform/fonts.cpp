/*
 * Takes the first installed family from a ranked list and forces one size and a plain style on it.
 */
#include "platform/fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace brennick::platform {

QFont FormFont() {
    static const QStringList candidates = {
        QStringLiteral("MS Sans Serif"),   QStringLiteral("Microsoft Sans Serif"),
        QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
        QStringLiteral("Arial"),           QStringLiteral("DejaVu Sans Condensed"),
    };
    // Stays in use only when no candidate is installed.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    for (const QString& family : candidates) {
        if (QFontDatabase::hasFamily(family)) {
            font = QFont(family);
            break;
        }
    }
    // Set after the choice, because the desktop's own font may come with another size or weight.
    font.setPixelSize(11);
    font.setBold(false);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

}  // namespace brennick::platform

/*
 * The path's last part is cut at its first full stop and recased, with the host's naming rule
 * deciding whether the first character is raised.
 */
#include "about/apptitle.h"

#include <QCoreApplication>

#include "platform/pathrules.h"

namespace brennick {

QString TitleFromProgramFile(const QString& programFile, bool capitalizeFirst) {
    QString title = platform::ExtractFileName(programFile);
    if (const qsizetype stop = title.indexOf(u'.'); stop >= 0) title.truncate(stop);
    // A name that starts with a full stop has been cut to nothing, and at(0) below needs at least
    // one unit.
    if (title.isEmpty()) return title;
    // The first character may take two UTF-16 units.
    const qsizetype firstLength = title.at(0).isHighSurrogate() && title.size() > 1 ? 2 : 1;
    const QString first = title.left(firstLength);
    return (capitalizeFirst ? first.toUpper() : first) + title.mid(firstLength).toLower();
}

QString DefaultApplicationTitle() {
    return TitleFromProgramFile(QCoreApplication::applicationFilePath(),
                                platform::ProgramNamesAreLowerCase());
}

}  // namespace brennick

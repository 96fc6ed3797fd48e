// The title a program carries when it sets none of its own, worked out from
// the name of its program file.
#pragma once

#include <QString>

namespace brennick {

// The program file's name without its folder, cut at its first full stop,
// with every character after the first in lower case: BRENNICK.EXE gives
// "Brennick". With capitalizeFirst the first character is put in upper case as
// well, so that a program file named in lower case, as is usual on Linux
// ("brennick"), still gives "Brennick".
QString TitleFromProgramFile(const QString& programFile, bool capitalizeFirst);

// The title of the running program by the host's rule: the first character is
// capitalised where program files are named in lower case (Linux), and kept
// as the file name has it on Windows.
QString DefaultApplicationTitle();

}  // namespace brennick

// How each system hands a file to the program it is associated with
// (shell_posix.cpp, shell_win.cpp).
#pragma once

#include <QString>

namespace brennick::platform::native {

// Opens file, a path that is not empty, with the program the desktop
// associates with it, started in workingDir (none when empty). Returns
// whether the request was handed on.
bool OpenFile(const QString& file, const QString& workingDir);

}  // namespace brennick::platform::native

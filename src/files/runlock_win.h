// The run lock on Windows (runlock_win.cpp): one byte far past any file's
// end, locked through a handle of the file. RegularFile takes it as it opens a
// file for update (regularfile_win.cpp), before the file is opened for update
// at all, and gives it up after the file is closed: a run that finds a model
// held for update without the lock knows that another program holds it.
#pragma once

#include <string>

#include "base/win32.h"
#include "files/runlock.h"

namespace brennick::files::win {

// Takes the lock through handle, without waiting.
RunLock LockRunByte(HANDLE handle, std::string& error);
// Gives back the lock taken through handle, if any: Windows gives back the
// locks of a closed handle only when it comes to it.
void UnlockRunByte(HANDLE handle);

}  // namespace brennick::files::win

// One Convert or undo of a file at a time, across processes: the window, the
// command-line tool, several of each. The lock belongs to the open file (an
// open-file-description lock on Linux, a byte-range lock far past the end on
// Windows), so it is the same lock under every name of the file (a hard link,
// a rename, another mount), it goes when the file is closed or the process
// dies, and no lock file is left behind to go stale.
//
// On Windows a file open for update keeps every other writer out, another run
// too, so the lock is what tells the two apart: RegularFile takes it as it
// opens a file for update, through a second handle, before it opens the file
// for update at all (files/runlock_win.h), and that open fails with
// kAnotherRun when another run holds it. A run that holds the lock and still
// cannot open the file is kept out by another program.
#pragma once

#include <string>

#include "files/regularfile.h"

namespace brennick::files {

// What a run says when the lock or the file is taken.
inline constexpr const char* kAnotherRun =
    "another convert or undo of this file is running; nothing was changed";
inline constexpr const char* kInUseByAnotherProgram =
    "in use by another program; nothing was changed";

enum class RunLock {
    Taken,          // held until the file is closed
    HeldByAnother,  // another run holds it
    Failed,         // the system could not say; error tells why
};

// Takes the lock on a file open for update, without waiting (on Windows the
// file took it when it was opened, where the file system can lock).
RunLock TryLockForRun(RegularFile& file, std::string& error);

// Whether another run holds the lock of this open file (for reading or
// update), without keeping it: what tells a run in progress from one that was
// cut short.
bool LockedByAnotherRun(RegularFile& file);

}  // namespace brennick::files

// Ctrl-C, kill (SIGTERM) and a closed terminal (SIGHUP) while convert runs;
// on Windows Ctrl-C, Ctrl-Break and closing the console.
//
// While an InterruptScope lives, these requests only set a flag: the record
// being written completes (model/recordsection.h), Convert stops at the next
// record boundary (stopRequested), the file is flushed and closed, a backup
// in progress is given up and its temporary file removed, and the batch ends
// after the interrupted file with the exit status 128 + the signal number
// (130 for Ctrl-C).
#pragma once

#include <string>

namespace brennick::cli {

class InterruptScope {
  public:
    InterruptScope();
    ~InterruptScope();
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;
};

// Whether a request to end arrived since the scope began.
bool InterruptRequested();
// Its name ("SIGINT") and the exit status that reports it (128 + the number).
std::string InterruptName();
int InterruptExitStatus();

}  // namespace brennick::cli

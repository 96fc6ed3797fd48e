/*
 * Turns requests to end into a flag that convert can poll, and puts the earlier handlers back
 * afterwards. The flag and saved handlers are global, so scopes must not overlap.
 */
#include <signal.h>
#include <string.h>

#include <string>

#include "cli/interrupt.h"

namespace brennick::cli {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
volatile sig_atomic_t gSignal = 0;
struct sigaction gPrevious[3];

extern "C" void OnInterrupt(int signal) {
    // The first signal wins, so name and exit status stay those of the request that came first.
    if (gSignal == 0) gSignal = signal;
}

}  // namespace

InterruptScope::InterruptScope() {
    gSignal = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        struct sigaction action {};
        // Saved even for an ignored signal, since the destructor restores all three.
        sigaction(kSignals[i], nullptr, &gPrevious[i]);
        // A signal the caller ignores (nohup, a background job) stays ignored.
        if (gPrevious[i].sa_handler == SIG_IGN) continue;
        action.sa_handler = OnInterrupt;
        // Interrupted system calls resume where they can instead of failing with EINTR.
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(kSignals[i], &action, nullptr);
    }
}

InterruptScope::~InterruptScope() {
    for (std::size_t i = 0; i < 3; ++i) sigaction(kSignals[i], &gPrevious[i], nullptr);
}

bool InterruptRequested() { return gSignal != 0; }

std::string InterruptName() {
    switch (gSignal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "signal " + std::to_string(gSignal);
    }
}

int InterruptExitStatus() { return 128 + static_cast<int>(gSignal); }

}  // namespace brennick::cli

#include <atomic>
#include <string>

#include "base/win32.h"
#include "cli/interrupt.h"
#include "model/recordsection.h"

namespace brennick::cli {

namespace {

// The POSIX numbers, so that the exit status reads the same on both hosts:
// Ctrl-C is SIGINT (130), Ctrl-Break SIGBREAK (149), and closing the console,
// logging off or shutting down SIGHUP (129).
constexpr int kSigInt = 2;
constexpr int kSigBreak = 21;
constexpr int kSigHup = 1;

std::atomic<int> gSignal{0};

void Request(int signal) {
    int none = 0;
    gSignal.compare_exchange_strong(none, signal);
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
    const int signal = event == CTRL_C_EVENT       ? kSigInt
                       : event == CTRL_BREAK_EVENT ? kSigBreak
                                                   : kSigHup;
    // The handler runs on a thread of its own: it waits for the record in
    // progress to be written whole.
    AtRecordBoundary([signal] { Request(signal); });
    if (signal == kSigHup) {
        // Windows ends the process once this returns: give the main thread the
        // time the system allows to flush, close and exit on its own.
        Sleep(4500);
    }
    return TRUE;
}

}  // namespace

InterruptScope::InterruptScope() {
    gSignal = 0;
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

InterruptScope::~InterruptScope() { SetConsoleCtrlHandler(OnConsoleEvent, FALSE); }

bool InterruptRequested() { return gSignal != 0; }

std::string InterruptName() {
    switch (gSignal.load()) {
        case kSigInt:
            return "Ctrl-C";
        case kSigBreak:
            return "Ctrl-Break";
        case kSigHup:
            return "the console closing";
        default:
            return "signal " + std::to_string(gSignal.load());
    }
}

int InterruptExitStatus() { return 128 + gSignal.load(); }

}  // namespace brennick::cli

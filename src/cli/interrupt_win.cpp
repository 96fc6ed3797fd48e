#include <atomic>
#include <cstdio>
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
std::atomic<bool> gHandlerCalled{false};

void Request(int signal) {
    int none = 0;
    gSignal.compare_exchange_strong(none, signal);
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
    gHandlerCalled = true;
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

// Ctrl-C and Ctrl-Break go through the console, to every process on it, as
// pressing the keys would send them (the tests give the program a console of
// its own). The system runs the handler on a thread it starts; this waits
// until the handler has made the request, or waits for the record being
// written, so that the request lands where the test asked for it. Nothing
// but the user can close a console: that request is refused.
void RaiseForTest(int signal) {
    const DWORD event = signal == kSigInt     ? CTRL_C_EVENT
                        : signal == kSigBreak ? CTRL_BREAK_EVENT
                                              : ~DWORD{0};
    if (event == ~DWORD{0}) {
        std::fprintf(stderr, "brennick-cli: test request: signal %d cannot be raised here\n",
                     signal);
        return;
    }
    gHandlerCalled = false;
    if (!GenerateConsoleCtrlEvent(event, 0)) {
        std::fprintf(stderr, "brennick-cli: test request: no console event (error %lu)\n",
                     GetLastError());
        return;
    }
    // A safety limit only, for a console that drops the event.
    const ULONGLONG giveUp = GetTickCount64() + 30000;
    while (!(gHandlerCalled && (gSignal != 0 || RecordBoundaryAwaited()))) {
        if (GetTickCount64() > giveUp) {
            std::fprintf(stderr, "brennick-cli: test request: the console handler never ran\n");
            return;
        }
        SwitchToThread();
    }
}

}  // namespace brennick::cli

/*
 * Notes SIGTERM in a flag while the object lives; the destructor puts back the action that was set
 * before.
 */
#include <signal.h>

#include <csignal>

#include "model/caught_interrupt.h"

namespace brennick::test {

namespace {

volatile std::sig_atomic_t gArrived = 0;
extern "C" void OnSignal(int) { gArrived = 1; }

}  // namespace

struct CaughtInterrupt::State {
    struct sigaction previous {};
};

CaughtInterrupt::CaughtInterrupt() : state_(std::make_unique<State>()) {
    gArrived = 0;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, &state_->previous);
}

CaughtInterrupt::~CaughtInterrupt() { ::sigaction(SIGTERM, &state_->previous, nullptr); }

// raise signals the calling thread and, with SIGTERM unblocked, returns only after the handler has
// set the flag.
void CaughtInterrupt::Raise() { ::raise(SIGTERM); }

bool CaughtInterrupt::Arrived() const { return gArrived != 0; }

}  // namespace brennick::test

/*
 * Makes the request from a second thread through AtRecordBoundary; Raise yields until it has run
 * or is waiting for the boundary.
 */
#include <atomic>
#include <thread>

#include "model/caught_interrupt.h"
#include "model/recordsection.h"

namespace brennick::test {

// The handler's thread, as the system starts one for a console event.
struct CaughtInterrupt::State {
    std::atomic<bool> arrived{false};
    std::thread handler;
};

CaughtInterrupt::CaughtInterrupt() : state_(std::make_unique<State>()) {}

CaughtInterrupt::~CaughtInterrupt() {
    // The thread uses the state by reference, so it must end before state_ is freed.
    if (state_->handler.joinable()) state_->handler.join();
}

void CaughtInterrupt::Raise() {
    State& state = *state_;
    state.handler = std::thread([&state] { AtRecordBoundary([&state] { state.arrived = true; }); });
    while (!state.arrived && !RecordBoundaryAwaited()) std::this_thread::yield();
}

bool CaughtInterrupt::Arrived() const { return state_->arrived; }

}  // namespace brennick::test

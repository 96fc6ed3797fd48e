// A request to end the program, caught by a handler that only notes it, as
// brennick-cli's handlers do: on POSIX a signal (SIGTERM) to this process,
// whose handler runs on the thread it interrupts; on Windows a console
// handler, which the system runs on a thread of its own and which makes its
// request through AtRecordBoundary. One source file per system
// (caught_interrupt_posix.cpp, caught_interrupt_win.cpp).
#pragma once

#include <memory>

namespace brennick::test {

class CaughtInterrupt {
  public:
    CaughtInterrupt();   // installs the handler
    ~CaughtInterrupt();  // takes it away, once it has run
    CaughtInterrupt(const CaughtInterrupt&) = delete;
    CaughtInterrupt& operator=(const CaughtInterrupt&) = delete;

    // Delivers the request; returns once the handler has run or waits for
    // the record being written.
    void Raise();
    // Whether the handler has run.
    bool Arrived() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace brennick::test

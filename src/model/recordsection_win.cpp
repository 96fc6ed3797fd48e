#include <condition_variable>
#include <mutex>

#include "model/recordsection.h"

namespace brennick {

namespace {

// The console handler runs on a thread the system starts. While the writing
// thread holds `write`, a handler waits for it; when the section ends, the
// writing thread lets every waiting handler run before it goes on, so that a
// request made during a record is seen at the very next record boundary, as
// a deferred signal is on POSIX (a mutex alone would let the writing thread
// take it back first and write more records).
struct Boundary {
    std::mutex write;
    std::mutex waitersLock;
    std::condition_variable waitersDone;
    int waiters = 0;
};

Boundary& TheBoundary() {
    static Boundary boundary;
    return boundary;
}

}  // namespace

RecordWriteSection::RecordWriteSection(std::uint64_t /*offset*/, std::size_t /*size*/)
    : held_(true) {
    TheBoundary().write.lock();
}

RecordWriteSection::~RecordWriteSection() {
    Boundary& boundary = TheBoundary();
    boundary.write.unlock();
    std::unique_lock<std::mutex> lock(boundary.waitersLock);
    boundary.waitersDone.wait(lock, [&boundary] { return boundary.waiters == 0; });
}

void AtRecordBoundary(const std::function<void()>& action) {
    Boundary& boundary = TheBoundary();
    {
        const std::lock_guard<std::mutex> lock(boundary.waitersLock);
        ++boundary.waiters;
    }
    {
        const std::lock_guard<std::mutex> lock(boundary.write);
        action();
    }
    {
        const std::lock_guard<std::mutex> lock(boundary.waitersLock);
        --boundary.waiters;
    }
    boundary.waitersDone.notify_all();
}

bool RecordBoundaryAwaited() {
    Boundary& boundary = TheBoundary();
    const std::lock_guard<std::mutex> lock(boundary.waitersLock);
    return boundary.waiters > 0;
}

}  // namespace brennick

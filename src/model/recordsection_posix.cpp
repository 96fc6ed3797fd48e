#include <signal.h>

#include "model/recordsection.h"

namespace brennick {

namespace {

// Every signal but the ones the hardware raises for the writing thread
// itself: blocking those would turn a fault into a silent end.
sigset_t Deferred() {
    sigset_t set;
    sigfillset(&set);
    for (const int synchronous : {SIGBUS, SIGSEGV, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT})
        sigdelset(&set, synchronous);
    return set;
}

thread_local sigset_t tSaved;  // the mask before the section

}  // namespace

RecordWriteSection::RecordWriteSection(std::uint64_t offset, std::size_t size)
    : held_(CrossesPage(offset, size)) {
    static const sigset_t deferred = Deferred();
    if (held_) pthread_sigmask(SIG_BLOCK, &deferred, &tSaved);
}

RecordWriteSection::~RecordWriteSection() {
    if (held_) pthread_sigmask(SIG_SETMASK, &tSaved, nullptr);
}

void AtRecordBoundary(const std::function<void()>& action) { action(); }

bool RecordBoundaryAwaited() { return false; }

}  // namespace brennick

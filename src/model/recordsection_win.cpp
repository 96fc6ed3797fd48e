#include <mutex>

#include "model/recordsection.h"

namespace brennick {

namespace {

std::mutex& Boundary() {
    static std::mutex boundary;
    return boundary;
}

}  // namespace

RecordWriteSection::RecordWriteSection(std::uint64_t /*offset*/, std::size_t /*size*/)
    : held_(true) {
    Boundary().lock();
}

RecordWriteSection::~RecordWriteSection() { Boundary().unlock(); }

void AtRecordBoundary(const std::function<void()>& action) {
    const std::lock_guard<std::mutex> lock(Boundary());
    action();
}

}  // namespace brennick

// Writing one record whole.
//
// While a RecordWriteSection lives, the requests to end the program that can
// be caught (Ctrl-C, kill, a closed terminal, the desktop logging out) wait:
// the record being written completes before any handler or default action
// runs, and they arrive as soon as the section ends. On POSIX hosts the
// section blocks those signals for the calling thread. On Windows, where such
// requests arrive on a thread of their own, it is a lock, and the console
// handler runs its work through AtRecordBoundary.
//
// Sections do not nest. Nothing can hold back SIGKILL or a power cut; see the README.
#pragma once

#include <functional>

namespace brennick {

class RecordWriteSection {
  public:
    RecordWriteSection();
    ~RecordWriteSection();
    RecordWriteSection(const RecordWriteSection&) = delete;
    RecordWriteSection& operator=(const RecordWriteSection&) = delete;
};

// Runs action between two record writes, never during one. For handlers that
// run on a thread other than the one writing.
void AtRecordBoundary(const std::function<void()>& action);

}  // namespace brennick

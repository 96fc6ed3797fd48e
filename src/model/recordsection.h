// Writing one record whole.
//
// Live a RecordWriteSection around the write of the bytes [offset, offset +
// size): the requests to end the program that can be caught (Ctrl-C, kill, a
// closed terminal, the desktop logging out) then wait until the write is
// done, and arrive as the section ends.
//
// On POSIX hosts the kernel copies a write into the file page by page and
// stops between two pages, never inside one, when a signal is about to end
// the program. A write within one 4 KiB page is therefore whole or not made
// at all; only a write across a page boundary needs the signals blocked, and
// only then does the section pay for it (two system calls). On Windows, where
// such requests arrive on a thread of their own, every section is a lock,
// and the console handler runs its work through AtRecordBoundary.
//
// Sections do not nest. Nothing can hold back SIGKILL or a power cut; see
// the README.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "files/inplacewriter.h"

namespace brennick {

class RecordWriteSection {
  public:
    RecordWriteSection(std::uint64_t offset, std::size_t size);
    ~RecordWriteSection();
    RecordWriteSection(const RecordWriteSection&) = delete;
    RecordWriteSection& operator=(const RecordWriteSection&) = delete;

  private:
    bool held_ = false;
};

// The smallest unit the kernel copies into a file whole.
inline constexpr std::uint64_t kWholePage = 4096;

constexpr bool CrossesPage(std::uint64_t offset, std::size_t size) {
    return size > 0 && offset / kWholePage != (offset + size - 1) / kWholePage;
}

// Writes the bytes of one record (20 at most) at offset, from a copy on the
// stack: a source the kernel never has to fault in, so that a write within
// one page is never cut short. Call it inside a RecordWriteSection.
inline bool WriteRecordBytes(files::InPlaceWriter& writer, std::uint64_t offset,
                             std::span<const std::uint8_t> bytes, std::string& error) {
    std::array<std::uint8_t, 20> copy{};
    const std::size_t size = std::min(bytes.size(), copy.size());
    std::copy_n(bytes.begin(), size, copy.begin());
    return writer.Write(offset, std::span(copy).first(size), error);
}

// Runs action between two record writes, never during one. For handlers that
// run on a thread other than the one writing (Windows): a handler that waits
// here while a record is written runs as that record's section ends, before
// the writing thread goes on.
void AtRecordBoundary(const std::function<void()>& action);

// Whether a handler on another thread waits in AtRecordBoundary now. Always
// false on POSIX, where handlers run on the thread they interrupt.
bool RecordBoundaryAwaited();

}  // namespace brennick

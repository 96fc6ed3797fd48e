// Rewrites a few bytes here and there of a file opened for update, in place
// (the file keeps its identity, owner, links and permissions), and makes them
// durable.
//
// Each write is one positioned write of the whole piece. (A shared mapping was
// tried: on the virtual machines we measure on, the page fault each scattered
// record costs is dearer than the system call, and a file that shrinks under
// a mapping raises SIGBUS.)
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "files/fileidentity.h"
#include "files/regularfile.h"

namespace brennick::files {

class InPlaceWriter {
  public:
    // file: open for update; it must stay open while the writer lives. Only
    // the first file.Size() bytes can be read or written.
    explicit InPlaceWriter(RegularFile& file);
    ~InPlaceWriter();
    InPlaceWriter(const InPlaceWriter&) = delete;
    InPlaceWriter& operator=(const InPlaceWriter&) = delete;

    // Writes data at offset.
    bool Write(std::uint64_t offset, std::span<const std::uint8_t> data, std::string& error);
    // Sends every byte written so far to the disk (fdatasync, FlushFileBuffers)
    // and waits for it. A failure means the bytes may not have reached it.
    bool Flush(std::string& error);

    // Whether path still names the file written, so that the bytes are where
    // the caller will look for them.
    bool StillAt(const std::filesystem::path& path) const;

  private:
    bool InRange(std::uint64_t offset, std::size_t size, std::string& error) const;

    RegularFile& file_;
    std::uint64_t size_ = 0;
};

}  // namespace brennick::files

// Rewrites a few bytes here and there of a file opened for update, in place
// (the file keeps its identity, owner, links and permissions), and makes them
// durable.
//
// Where the host allows, the file is mapped once and shared with the page
// cache, so that a write costs a copy in memory rather than a system call;
// otherwise each write goes to the file as one positioned write. A file that
// shrinks underneath a mapping (another program truncates it, or the disk
// fails while a page is read back) gives an error, not a crash.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "formats/regularfile.h"

namespace brennick::formats {

class InPlaceWriter {
  public:
    // file: open for update; it must stay open while the writer lives. Only
    // the first file.Size() bytes can be read or written.
    explicit InPlaceWriter(RegularFile& file);
    ~InPlaceWriter();
    InPlaceWriter(const InPlaceWriter&) = delete;
    InPlaceWriter& operator=(const InPlaceWriter&) = delete;

    // Fills out with the bytes at offset, as they are now.
    bool Read(std::uint64_t offset, std::span<std::uint8_t> out, std::string& error);
    // Writes data at offset.
    bool Write(std::uint64_t offset, std::span<const std::uint8_t> data, std::string& error);
    // Sends every byte written so far to the disk (fdatasync, FlushFileBuffers)
    // and waits for it. A failure means the bytes may not have reached it.
    bool Flush(std::string& error);

    // Whether path still names the file written, so that the bytes are where
    // the caller will look for them.
    bool StillAt(const std::filesystem::path& path) const;

    // Whether writes go through a shared mapping of the file.
    bool Mapped() const { return map_ != nullptr; }

  private:
    bool InRange(std::uint64_t offset, std::size_t size, std::string& error) const;

    RegularFile& file_;
    std::uint64_t size_ = 0;
    std::uint8_t* map_ = nullptr;
};

}  // namespace brennick::formats

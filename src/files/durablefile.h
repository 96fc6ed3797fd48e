// The program's own small files that must survive a crash or a power cut
// (the journals of Convert): written by appending, made durable on request,
// and put in place or removed so that a crash leaves the old file or the new
// one, whole, never neither.
//
// The order that makes a new file durable: write it under a name of its own,
// Flush, then ReplaceDurably over the old name. A file opened again to append
// to it is durable up to its last Flush.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace brennick::files {

class DurableFile {
  public:
    DurableFile() = default;
    ~DurableFile();
    DurableFile(const DurableFile&) = delete;
    DurableFile& operator=(const DurableFile&) = delete;

    // Creates the file anew, readable and writable by its owner alone; a
    // leftover of that name is removed first (never followed if it is a link).
    bool Create(const std::filesystem::path& path, std::string& error);
    // Opens an existing regular file to append to it after its first keep
    // bytes; whatever follows them is cut off.
    bool OpenToAppend(const std::filesystem::path& path, std::uint64_t keep, std::string& error);
    bool IsOpen() const { return native_ != kClosed; }

    bool Append(std::span<const std::uint8_t> bytes, std::string& error);
    // Sends what was appended to the disk and waits for it (fdatasync,
    // FlushFileBuffers).
    bool Flush(std::string& error);
    bool Close(std::string& error);

  private:
    using Native = std::intptr_t;  // a file descriptor, or a HANDLE on Windows
    static constexpr Native kClosed = -1;
    Native native_ = kClosed;
    std::uint64_t end_ = 0;  // where the next bytes go
};

// Renames from to to, replacing what to named, and makes the change durable:
// after a crash to names the old file or the new one.
bool ReplaceDurably(const std::filesystem::path& from, const std::filesystem::path& to,
                    std::string& error);
// Removes a file and makes its removal durable. A file already gone is no error.
bool RemoveDurably(const std::filesystem::path& path, std::string& error);
// Makes the folder, and any missing folder above it, open to their owner
// alone; a folder that exists is left as it is.
bool MakePrivateFolder(const std::filesystem::path& path, std::string& error);

}  // namespace brennick::files

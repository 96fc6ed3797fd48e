// What tells one file from every other on the machine, whatever its name: the
// device and inode on Linux, the volume serial number and file ID on Windows.
// A file rewritten in place keeps it; a copy, or a file saved anew under the
// old name, gets another. Beside it, the file's stamp: what any write changes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "files/regularfile.h"

namespace brennick::files {

struct FileIdentity {
    std::uint64_t device = 0;  // st_dev; the volume serial number
    std::uint64_t file = 0;    // st_ino; the file ID (its low 64 bits)
    // The high 64 bits of a 128-bit file ID, where the file system has one
    // (ReFS); 0 elsewhere.
    std::uint64_t fileHigh = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of an open file; nothing when the system cannot say.
std::optional<FileIdentity> IdentityOf(const RegularFile& file);
// The identity of what path names now, without opening it for reading or
// writing; nothing when it names nothing.
std::optional<FileIdentity> IdentityAt(const std::filesystem::path& path);

// Whether path still names the open file, so that bytes written to it are
// where a caller will look for them.
bool StillAt(const RegularFile& file, const std::filesystem::path& path);

// What changes when anyone writes to a file: its size and the time of its
// last change. Taken before a file is read and again before it is written,
// it shows that nobody else wrote in between.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t changed = 0;  // in the host's units
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
FileStamp StampOf(const RegularFile& file);

}  // namespace brennick::files

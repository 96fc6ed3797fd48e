// What tells one file from every other on the machine, whatever its name: the
// device and inode on Linux, the volume serial number and file ID on Windows.
// A file rewritten in place keeps it; a copy, or a file saved anew under the
// old name, gets another.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "formats/regularfile.h"

namespace brennick::formats {

struct FileIdentity {
    std::uint64_t device = 0;  // st_dev; the volume serial number
    std::uint64_t file = 0;    // st_ino; the file ID
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of an open file; nothing when the system cannot say.
std::optional<FileIdentity> IdentityOf(const RegularFile& file);
// The identity of what path names now, without opening it for reading or
// writing; nothing when it names nothing.
std::optional<FileIdentity> IdentityAt(const std::filesystem::path& path);

}  // namespace brennick::formats

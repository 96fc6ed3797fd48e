// What each system provides to RegularFile (regularfile_posix.cpp,
// regularfile_win.cpp): opening a regular file without waiting, one read or
// write at an offset, and closing. A native handle is a file descriptor or a
// HANDLE held in a std::intptr_t; RegularFile passes only handles that
// OpenFile gave and that are still open.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "files/regularfile.h"

namespace brennick::files::native {

// Opens an existing regular file. On failure returns false and sets error to
// the whole readable reason ("cannot open: is a folder") and why to the kind
// of reason. Where the system takes the run lock as it opens a file for update
// (Windows), runLock is the handle that holds it, closed after handle; it is
// left alone elsewhere.
bool OpenFile(const std::filesystem::path& path, RegularFile::Mode mode, std::intptr_t& handle,
              std::intptr_t& runLock, std::uint64_t& size, std::string& error,
              OpenRefusal& why);
// The count moved, 0 at the end of the file (reads only; a write never
// returns 0), or -1 with the system's reason set.
std::int64_t ReadOnce(std::intptr_t handle, std::uint64_t offset, std::span<std::uint8_t> buffer,
                      std::string& reason);
std::int64_t WriteOnce(std::intptr_t handle, std::uint64_t offset,
                       std::span<const std::uint8_t> data, std::string& reason);
bool CloseFile(std::intptr_t handle, std::string& reason);

// "cannot open: " or "cannot open for writing: ", as the mode asks.
std::string OpenFailure(RegularFile::Mode mode);

}  // namespace brennick::files::native

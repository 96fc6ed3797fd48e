// Each system's way of copying a model to its backup (backup_posix.cpp,
// backup_win.cpp).
#pragma once

#include <filesystem>
#include <string>

#include "formats/regularfile.h"

namespace brennick::cli::native {

// Copies the model, open as source, byte for byte to backup, a name that is
// expected to be free. Never replaces a file: when the name is taken after
// all, returns false with alreadyExists set. On success the copy is on disk;
// on failure nothing is left behind and error says why. An interruption
// (InterruptRequested) while copying gives the copy up.
bool CopyToNewFile(formats::RegularFile& source, const std::filesystem::path& model,
                   const std::filesystem::path& backup, bool& alreadyExists, std::string& error);

}  // namespace brennick::cli::native

// The byte copy FILE.bak that convert --backup keeps of a model before its
// first write.
#pragma once

#include <filesystem>
#include <string>

#include "files/regularfile.h"

namespace brennick::cli {

// The backup's path: the model's full name with ".bak" added.
std::filesystem::path BackupPath(const std::filesystem::path& model);

// The refusal WriteBackup would give because the backup is already there
// (saying how to go on), or an empty text.
std::string ExistingBackupError(const std::filesystem::path& model);

// Copies the open model, byte for byte, to BackupPath(model). The copy goes
// to a new file beside it, is flushed to disk and only then takes its name,
// without ever replacing a file there: an existing backup is an error and
// stays as it was. On failure nothing is left behind and error says why.
bool WriteBackup(files::RegularFile& source, const std::filesystem::path& model,
                 std::string& error);

// What WriteBackup does once it found the name free: copies the model, open
// as source, byte for byte to backup (files::DurableFile), with the model's
// permissions. Never replaces a file: when the name is taken after all,
// returns false with alreadyExists set. On success the copy is on disk; on
// failure nothing is left behind and error says why. An interruption
// (InterruptRequested) while copying gives the copy up.
bool CopyToNewFile(files::RegularFile& source, const std::filesystem::path& model,
                   const std::filesystem::path& backup, bool& alreadyExists, std::string& error);

}  // namespace brennick::cli

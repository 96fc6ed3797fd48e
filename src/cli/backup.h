// The byte copy FILE.bak that convert --backup keeps of a model before its
// first write.
#pragma once

#include <filesystem>
#include <string>

#include "files/regularfile.h"

namespace brennick::cli {

// The backup's path: the model's full name with ".bak" added.
std::filesystem::path BackupPath(const std::filesystem::path& model);

// Where the copy is written before it takes the backup's name: the backup's
// path with ".partial" added. Only a run that holds the model's run lock
// writes there, so one that finds it while holding the lock finds what a
// killed run left.
std::filesystem::path PartialBackupPath(const std::filesystem::path& model);

// Removes the partial backup a killed run left beside the model, if there is
// one and no other run holds the model now. Cheap when there is none (one
// look at the name).
void RemoveLeftoverBackup(const std::filesystem::path& model);

// The refusal WriteBackup would give because the backup is already there
// (saying how to go on), or an empty text.
std::string ExistingBackupError(const std::filesystem::path& model);

// Copies the open model, byte for byte, to BackupPath(model). The copy goes
// to PartialBackupPath(model) (a leftover there is replaced), is flushed to
// disk and only then takes its name,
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

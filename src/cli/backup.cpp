#include "cli/backup.h"

#include <system_error>

#include "cli/output.h"

namespace brennick::cli {

namespace {

std::string ExistsMessage(const std::filesystem::path& backup) {
    return "backup " + NameBytes(backup.filename()) +
           " already exists, nothing was changed: move the old backup away, or run without "
           "--backup";
}

}  // namespace

std::string ExistingBackupError(const std::filesystem::path& model) {
    const std::filesystem::path backup = BackupPath(model);
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(backup, ec))
               ? ExistsMessage(backup)
               : std::string();
}

std::filesystem::path BackupPath(const std::filesystem::path& model) {
    std::filesystem::path backup = model;
    backup += ".bak";
    return backup;
}

bool WriteBackup(files::RegularFile& source, const std::filesystem::path& model,
                 std::string& error) {
    const std::filesystem::path backup = BackupPath(model);
    error = ExistingBackupError(model);
    if (!error.empty()) return false;
    bool alreadyExists = false;
    if (!native::CopyToNewFile(source, model, backup, alreadyExists, error)) {
        if (alreadyExists) error = ExistsMessage(backup);
        return false;
    }
    return true;
}

}  // namespace brennick::cli

#include "cli/backup.h"

#include <system_error>

#include "cli/backup_native.h"
#include "formats/pathtext.h"

namespace brennick::cli {

namespace {

std::string ExistsMessage(const std::filesystem::path& backup) {
    return "backup " + formats::Utf8Of(backup) + " already exists; nothing was changed";
}

}  // namespace

std::filesystem::path BackupPath(const std::filesystem::path& model) {
    std::filesystem::path backup = model;
    backup += ".bak";
    return backup;
}

bool WriteBackup(formats::RegularFile& source, const std::filesystem::path& model,
                 std::string& error) {
    const std::filesystem::path backup = BackupPath(model);
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(backup, ec))) {
        error = ExistsMessage(backup);
        return false;
    }
    bool alreadyExists = false;
    if (!native::CopyToNewFile(source, model, backup, alreadyExists, error)) {
        if (alreadyExists) error = ExistsMessage(backup);
        return false;
    }
    return true;
}

}  // namespace brennick::cli

#include "cli/backup.h"

#include <cstdint>
#include <system_error>
#include <vector>

#include "cli/interrupt.h"
#include "cli/output.h"
#include "files/durablefile.h"
#include "files/runlock.h"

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
    // symlink_status does not follow links, so a dangling link at the backup's name counts as
    // taken. When the status cannot be read, the answer is "not there", and the copy itself has to
    // fail.
    return std::filesystem::exists(std::filesystem::symlink_status(backup, ec))
               ? ExistsMessage(backup)
               : std::string();
}

std::filesystem::path BackupPath(const std::filesystem::path& model) {
    std::filesystem::path backup = model;
    // Appends to the whole name: "a.mdl" becomes "a.mdl.bak", where replace_extension would give
    // "a.bak".
    backup += ".bak";
    return backup;
}

std::filesystem::path PartialBackupPath(const std::filesystem::path& model) {
    std::filesystem::path partial = BackupPath(model);
    partial += ".partial";
    return partial;
}

void RemoveLeftoverBackup(const std::filesystem::path& model) {
    const std::filesystem::path partial = PartialBackupPath(model);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(partial, ec))) return;
    // A run that holds the model may be writing it now.
    files::RegularFile file;
    std::string error;
    if (!file.Open(model, files::RegularFile::Mode::Update, error) ||
        files::TryLockForRun(file, error) != files::RunLock::Taken)
        return;
    std::filesystem::remove(partial, ec);
}

bool WriteBackup(files::RegularFile& source, const std::filesystem::path& model,
                 std::string& error) {
    const std::filesystem::path backup = BackupPath(model);
    error = ExistingBackupError(model);
    if (!error.empty()) return false;
    bool alreadyExists = false;
    if (!CopyToNewFile(source, model, backup, alreadyExists, error)) {
        if (alreadyExists) error = ExistsMessage(backup);
        return false;
    }
    return true;
}

bool CopyToNewFile(files::RegularFile& source, const std::filesystem::path& model,
                   const std::filesystem::path& backup, bool& alreadyExists, std::string& error) {
    files::DurableFile copy("backup");  // a copy never published goes with it
    // The caller holds the model's run lock: no other run writes this name.
    if (!copy.CreateToPublish(PartialBackupPath(model), error)) return false;
    std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
    std::uint64_t copied = 0;
    for (;;) {
        if (InterruptRequested()) {
            error = "the backup was given up";
            return false;
        }
        std::string readError;
        const std::size_t got = source.ReadAt(copied, buffer, readError);
        if (!readError.empty()) {
            error = "cannot back up: " + readError;
            return false;
        }
        if (got == 0) break;
        if (!copy.Append(std::span(buffer).first(got), error)) return false;
        copied += got;
    }
    if (copied != source.Size()) {
        error = "cannot back up: the file changed while it was copied";
        return false;
    }
    return copy.CopyPermissionsOf(model, error) && copy.Flush(error) &&
           copy.PublishAs(backup, alreadyExists, error);
}

}  // namespace brennick::cli

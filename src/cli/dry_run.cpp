#include "cli/dry_run.h"

#include <string>

#include "cli/backup.h"
#include "formats/regularfile.h"

namespace brennick::cli {

void PredictRefusal(const std::filesystem::path& file, bool backup, ConvertReport& report) {
    if (!report.error.empty() || report.overwritten == 0) return;
    std::string error;
    {
        // Opening for update writes nothing; it is the very test the real run
        // makes, so an immutable file, a read-only mount or a missing
        // permission all show up here the same way.
        formats::RegularFile probe;
        if (probe.Open(file, formats::RegularFile::Mode::Update, error)) {
            std::string closeError;
            probe.Close(closeError);
            error.clear();
            if (backup) error = ExistingBackupError(file);
        }
    }
    if (error.empty()) return;
    report.error = error;
    report.after = report.before;  // the real run leaves the file as it was
    report.overwritten = 0;
}

}  // namespace brennick::cli

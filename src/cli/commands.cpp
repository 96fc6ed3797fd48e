// check and convert: the commands that work on model files.
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/backup.h"
#include "cli/command_line.h"
#include "cli/file_list.h"
#include "cli/interrupt.h"
#include "cli/output.h"
#include "formats/regularfile.h"
#include "model/commands.h"
#include "model/scan.h"

namespace brennick::cli {

namespace {

// Counts the file's records and, when asked, lists them from the same open
// file, as they are found.
void CheckOne(const std::filesystem::path& path, bool listRecords, Output& out) {
    formats::RegularFile file;
    std::string error;
    if (!file.Open(path, formats::RegularFile::Mode::Read, error)) {
        out.CheckResult(path, {}, error);
        return;
    }
    const ReferenceCounts counts = CountOpenFile(file, error);
    const RecordWalk walk = [&file](const RecordSink& sink) {
        std::string readError;
        ScanStoreRecords(
            file,
            [&sink](const StoreRecord& record) {
                sink(record);
                return true;
            },
            readError);
        return readError;
    };
    std::string closeError;
    if (!listRecords && !file.Close(closeError) && error.empty()) error = closeError;
    out.CheckResult(path, counts, error, error.empty() ? &walk : nullptr);
}

// What stderr says about an interrupted file; the counts left follow it.
std::string InterruptedMessage(const ConvertReport& report, bool dryRun) {
    std::string message = "interrupted by " + InterruptName() + ": ";
    if (report.overwritten == 0 || dryRun) {
        message += "nothing was changed";
    } else {
        message += "stopped between two records after overwriting " +
                   std::to_string(report.overwritten) +
                   (report.overwritten == 1 ? " record" : " records") + "; every record is whole";
        if (report.error.empty()) message += " and the file is flushed";
    }
    if (!report.error.empty()) message += "; " + report.error;
    if (TotalOf(report.after) == 0) message += "; no references are left";
    return message;
}

// What a dry run adds to the engine's own dry run: given its report, sets the
// error, counts and exit status the real run would give when it could not
// write the file: the file cannot be opened for writing, or (with backup) its
// backup already exists. A file with nothing to overwrite is never refused, as
// in the real run. Writes nothing.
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

// For the end-to-end tests: with BRENNICK_TEST_SIGNAL_AT set to "NUMBER@PASS"
// the signal NUMBER is raised inside the write of record PASS (1 for the
// first), where it has to wait for the record to be whole; "NUMBER@backup"
// raises it as the backup copy begins. Call after beforeFirstWrite is set.
void ArmTestSignal(ConvertOptions& options) {
    const char* at = std::getenv("BRENNICK_TEST_SIGNAL_AT");
    if (at == nullptr) return;
    const std::string request = at;
    const auto sep = request.find('@');
    if (sep == std::string::npos) return;
    const int signal = std::atoi(request.substr(0, sep).c_str());
    const std::string where = request.substr(sep + 1);
    if (where == "backup") {
        auto inner = options.beforeFirstWrite;
        options.beforeFirstWrite = [signal, inner](formats::RegularFile& file, std::string& error) {
            RaiseForTest(signal);
            return inner ? inner(file, error) : true;
        };
        return;
    }
    const int pass = std::atoi(where.c_str());
    options.insideRecordWrite = [signal, pass](std::int32_t current) {
        if (current == pass) RaiseForTest(signal);
    };
}

// Converts one file of the batch and prints its row. Returns false when an
// interruption ends the batch here.
bool ConvertOne(const Target& target, const Settings& settings, Output& out) {
    if (InterruptRequested()) {
        ConvertReport notStarted;
        notStarted.error =
            "interrupted by " + InterruptName() + " before this file; nothing was changed";
        out.ConvertResult(target.path, notStarted, settings.dryRun);
        return false;
    }
    if (!target.error.empty()) {
        ConvertReport failed;
        failed.error = target.error;
        out.ConvertResult(target.path, failed, settings.dryRun);
        return true;
    }
    ConvertOptions convert;
    convert.dryRun = settings.dryRun;
    if (settings.backup) {
        convert.beforeFirstWrite = [&target](formats::RegularFile& file, std::string& error) {
            return WriteBackup(file, target.path, error);
        };
    }
    convert.stopRequested = InterruptRequested;
    ArmTestSignal(convert);
    ConvertReport report = RunConvert(target.path, {}, convert);
    if (InterruptRequested()) {
        report.error = InterruptedMessage(report, settings.dryRun);
        out.ConvertResult(target.path, report, settings.dryRun);
        return false;
    }
    if (settings.dryRun) PredictRefusal(target.path, settings.backup, report);
    out.ConvertResult(target.path, report, settings.dryRun);
    return true;
}

}  // namespace

int RunCheck(const Settings& settings) {
    const std::vector<Target> targets = CollectTargets(settings.operands);
    Output out(settings.json, targets.size(), settings.records);
    for (const Target& target : targets) {
        out.Starting(target.path);
        if (!target.error.empty())
            out.CheckResult(target.path, {}, target.error);
        else
            CheckOne(target.path, settings.records, out);
    }
    return out.Failed() ? kExitFailed : kExitOk;
}

int RunConvert(const Settings& settings) {
    const InterruptScope interrupts;
    const std::vector<Target> targets = CollectTargets(settings.operands);
    Output out(settings.json, targets.size());
    for (const Target& target : targets) {
        out.Starting(target.path);
        if (!ConvertOne(target, settings, out)) return InterruptExitStatus();
    }
    return out.Failed() ? kExitFailed : kExitOk;
}

}  // namespace brennick::cli

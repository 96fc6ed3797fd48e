// check, convert and undo over a batch: the model files the PATHs name, one
// after another, each with its row; what counts as a failure, and so the
// exit status, is decided here.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "cli/backup.h"
#include "cli/command_line.h"
#include "cli/file_list.h"
#include "cli/interrupt.h"
#include "cli/output.h"
#include "cli/tool.h"
#include "files/regularfile.h"
#include "model/convert.h"
#include "model/scan.h"
#include "model/undo.h"

namespace brennick::cli {

namespace {

// Counts the file's records in one read and, when asked, keeps them to be
// listed after the counts (which come first), in a deque: no copying as it
// grows. A file whose convert or undo was cut short is
// named first, with how to go on. Returns false when the file could not be
// read to its end.
bool CheckOne(const std::filesystem::path& path, bool listRecords, Output& out) {
    if (const auto interrupted = FindInterrupted(path)) {
        out.Notice(path,
                   interrupted->undo
                       ? "an undo of this file was interrupted; run \"brennick-cli undo\" "
                         "on it to finish it, or \"brennick-cli convert\" to convert it again"
                       : "a convert of this file was interrupted; run \"brennick-cli convert\" "
                         "on it to finish it, or \"brennick-cli undo\" to go back");
    }
    Tally tally{};
    std::deque<StoreRecord> records;
    files::RegularFile file;
    std::string error;
    if (file.Open(path, files::RegularFile::Mode::Read, error)) {
        ScanStoreRecords(
            file,
            [&](const StoreRecord& record) {
                ++tally[static_cast<std::size_t>(record.kind)];
                if (listRecords) records.push_back(record);
                return true;
            },
            error);
        std::string closeError;
        if (!file.Close(closeError) && error.empty()) error = closeError;
    }
    // Records of a file not read to its end are not the ones the counts stand for.
    out.CheckResult(path, Saturated(tally), error,
                    listRecords && error.empty() ? &records : nullptr);
    return error.empty();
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

// Why the real run could not write the file, or an empty text. Opening for
// update writes nothing; it is the very test the real run makes, so an
// immutable file, a read-only mount or a missing permission all show up here
// the same way.
std::string CannotWrite(const std::filesystem::path& file) {
    files::RegularFile probe;
    std::string error;
    if (!probe.Open(file, files::RegularFile::Mode::Update, error)) return error;
    std::string closeError;
    probe.Close(closeError);
    return {};
}

// What a dry run adds to the engine's own dry run: given its report, sets the
// error, counts and exit status the real run would give when it could not
// write the file: the file cannot be opened for writing, or (with backup) its
// backup already exists. A file with nothing to overwrite is never refused, as
// in the real run. Writes nothing.
void PredictRefusal(const std::filesystem::path& file, bool backup, ConvertReport& report) {
    if (!report.error.empty() || report.overwritten == 0) return;
    std::string error = CannotWrite(file);
    if (error.empty() && backup) error = ExistingBackupError(file);
    if (error.empty()) return;
    report.error = error;
    report.after = report.before;  // the real run leaves the file as it was
    report.overwritten = 0;
}

// What a row says for a file the batch did not reach after an interruption.
std::string NotStarted() {
    return "interrupted by " + InterruptName() + " before this file; nothing was changed";
}

// How the work on one file of a batch ended.
enum class Ending {
    Done,
    Failed,       // its row says why
    Interrupted,  // its row says how far it got; the batch ends here
};

Ending EndingOf(const std::string& error) { return error.empty() ? Ending::Done : Ending::Failed; }

// Converts one file of the batch and prints its row.
Ending ConvertOne(const std::filesystem::path& path, const Settings& settings,
                  const EngineHooks& hooks, Output& out) {
    ConvertOptions convert;
    convert.dryRun = settings.dryRun;
    if (settings.backup) {
        convert.beforeFirstWrite = [&path](files::RegularFile& file, std::string& error) {
            return WriteBackup(file, path, error);
        };
    }
    convert.stopRequested = InterruptRequested;
    if (hooks.convert) hooks.convert(path, convert);
    ConvertReport report = RunConvert(path, {}, convert);
    if (InterruptRequested()) {
        report.error = InterruptedMessage(report, settings.dryRun);
        out.ConvertResult(path, report, settings.dryRun);
        return Ending::Interrupted;
    }
    if (settings.dryRun) PredictRefusal(path, settings.backup, report);
    if (report.error.empty() && TotalOf(report.after) > 0)
        report.error = "references are left after converting";
    out.ConvertResult(path, report, settings.dryRun);
    return EndingOf(report.error);
}

// Undoes the last Convert of one file of the batch and prints its row.
Ending UndoOne(const std::filesystem::path& path, const Settings& settings,
               const EngineHooks& hooks, Output& out) {
    UndoOptions undo;
    undo.dryRun = settings.dryRun;
    undo.stopRequested = InterruptRequested;
    if (hooks.undo) hooks.undo(path, undo);
    UndoReport report = RunUndo(path, undo);
    if (InterruptRequested()) {
        report.error =
            "interrupted by " + InterruptName() +
            (report.error.empty() ? " after this file was restored" : ": " + report.error);
        out.UndoResult(path, report, settings.dryRun);
        return Ending::Interrupted;
    }
    if (settings.dryRun && report.error.empty() && report.restored > 0) {
        report.error = CannotWrite(path);
        if (!report.error.empty()) report.restored = 0;
    }
    out.UndoResult(path, report, settings.dryRun);
    return EndingOf(report.error);
}

// Runs a command that writes files over the batch, one file after another:
// one works on a file and prints its row; row prints the row of a file that
// cannot be worked on, from a Report with its error alone. Ctrl-C and the
// like end the batch after the file they interrupt.
// A real run (not a dry one) keeps going when standard output fails, and
// says at the end that its rows went missing, with exit status 1 (or the
// interruption's).
template <typename Report>
int WriteFiles(const Settings& settings, const EngineHooks& hooks,
               Ending (*one)(const std::filesystem::path&, const Settings&, const EngineHooks&,
                             Output&),
               void (Output::*row)(const std::filesystem::path&, const Report&, bool)) {
    const InterruptScope interrupts;
    std::optional<KeepGoingWithoutOutput> keepGoing;
    if (!settings.dryRun) keepGoing.emplace();
    const std::vector<Target> targets = CollectTargets(settings.operands);
    Output out(settings.json, targets.size());
    const auto cannot = [&](const std::filesystem::path& path, const std::string& error) {
        Report report;
        report.error = error;
        (out.*row)(path, report, settings.dryRun);
    };
    const auto ending = [&](int status) {
        if (KeepGoingWithoutOutput::Lost().empty()) return status;
        out.SayOutputLost();
        return status == kExitOk ? kExitFailed : status;
    };
    bool failed = false;
    for (const Target& target : targets) {
        out.Starting(target.path);
        if (InterruptRequested()) {
            cannot(target.path, NotStarted());
            return ending(InterruptExitStatus());
        }
        if (!target.error.empty()) {
            cannot(target.path, target.error);
            failed = true;
            continue;
        }
        const Ending how = one(target.path, settings, hooks, out);
        if (how == Ending::Interrupted) return ending(InterruptExitStatus());
        failed = failed || how == Ending::Failed;
    }
    return ending(failed ? kExitFailed : kExitOk);
}

}  // namespace

int CheckFiles(const Settings& settings, const EngineHooks& /*hooks*/) {
    const std::vector<Target> targets = CollectTargets(settings.operands);
    Output out(settings.json, targets.size(), settings.records);
    bool failed = false;
    for (const Target& target : targets) {
        out.Starting(target.path);
        if (!target.error.empty()) {
            out.CheckResult(target.path, {}, target.error);
            failed = true;
        } else if (!CheckOne(target.path, settings.records, out)) {
            failed = true;
        }
    }
    return failed ? kExitFailed : kExitOk;
}

int ConvertFiles(const Settings& settings, const EngineHooks& hooks) {
    return WriteFiles(settings, hooks, ConvertOne, &Output::ConvertResult);
}

int UndoFiles(const Settings& settings, const EngineHooks& hooks) {
    return WriteFiles(settings, hooks, UndoOne, &Output::UndoResult);
}

}  // namespace brennick::cli

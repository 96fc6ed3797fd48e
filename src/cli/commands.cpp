// check, convert and undo: the commands that work on model files.
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/backup.h"
#include "cli/command_line.h"
#include "cli/file_list.h"
#include "cli/host.h"
#include "cli/interrupt.h"
#include "cli/output.h"
#include "files/regularfile.h"
#include "model/convert.h"
#include "model/scan.h"
#include "model/undo.h"

namespace brennick::cli {

namespace {

// Counts the file's records and, when asked, lists them from the same open
// file, as they are found. A file whose convert or undo was cut short is
// named first, with how to go on.
void CheckOne(const std::filesystem::path& path, bool listRecords, Output& out) {
    if (const auto interrupted = FindInterrupted(path)) {
        out.Notice(path,
                   interrupted->undo
                       ? "an undo of this file was interrupted; run \"brennick-cli undo\" "
                         "on it to finish it, or \"brennick-cli convert\" to convert it again"
                       : "a convert of this file was interrupted; run \"brennick-cli convert\" "
                         "on it to finish it, or \"brennick-cli undo\" to go back");
    }
    files::RegularFile file;
    std::string error;
    if (!file.Open(path, files::RegularFile::Mode::Read, error)) {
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

// For the end-to-end tests, one request: BRENNICK_TEST_SIGNAL_AT=WHAT@WHERE.
// WHAT is a signal NUMBER, raised as the system would deliver it, or "kill",
// which ends the program at once as kill -9 or a power cut would (KillForTest).
// WHERE is one of
//   PASS              inside the write of record PASS (1 for the first), where
//                     a signal has to wait for the record to be whole
//   between-PASS      just before record PASS is written
//   backup            as the backup copy begins
//   before-journal    after the backup, before the journal is written
//   journal-begun     the new journal holds its first entries only
//   journal-in-place  the journal is in place, the file untouched
//   model-flushed     every record written and flushed, the journal not yet
//                     marked complete
//   undo-marked       the journal says an undo began
//   undo-PASS         inside undo's write of record PASS
//   undo-flushed      every record restored and flushed, the journal still there
// Call after beforeFirstWrite and stopRequested are set.
struct TestRequest {
    int signal = 0;
    bool kill = false;
    std::string where;

    void Fire() const {
        if (kill) KillForTest();
        RaiseForTest(signal);
    }
    // The number after prefix in where, or 0.
    int PassAfter(std::string_view prefix) const {
        if (where.compare(0, prefix.size(), prefix) != 0) return 0;
        return std::atoi(where.c_str() + prefix.size());
    }
};

std::optional<TestRequest> ReadTestRequest() {
    const char* at = std::getenv("BRENNICK_TEST_SIGNAL_AT");
    if (at == nullptr) return std::nullopt;
    const std::string request = at;
    const auto sep = request.find('@');
    if (sep == std::string::npos) return std::nullopt;
    TestRequest test;
    const std::string what = request.substr(0, sep);
    test.kill = what == "kill";
    test.signal = std::atoi(what.c_str());
    test.where = request.substr(sep + 1);
    return test;
}

void ArmTestSignal(ConvertOptions& options) {
    const auto test = ReadTestRequest();
    if (!test) return;
    if (test->where == "backup" || test->where == "before-journal") {
        const bool first = test->where == "backup";
        auto inner = options.beforeFirstWrite;
        options.beforeFirstWrite = [test = *test, first, inner](files::RegularFile& file,
                                                                std::string& error) {
            if (first) test.Fire();
            const bool ok = inner ? inner(file, error) : true;
            if (!first && ok) test.Fire();
            return ok;
        };
    } else if (const int between = test->PassAfter("between-"); between > 0) {
        auto inner = options.stopRequested;
        options.stopRequested = [test = *test, between, inner, asked = 0]() mutable {
            if (++asked == between) test.Fire();
            return inner && inner();
        };
    } else if (const int pass = test->PassAfter(""); pass > 0) {
        options.insideRecordWrite = [test = *test, pass](std::int32_t current) {
            if (current == pass) test.Fire();
        };
    } else {
        options.reached = [test = *test](ConvertStep step) {
            if ((step == ConvertStep::JournalBegun && test.where == "journal-begun") ||
                (step == ConvertStep::JournalInPlace && test.where == "journal-in-place") ||
                (step == ConvertStep::ModelFlushed && test.where == "model-flushed"))
                test.Fire();
        };
    }
}

void ArmTestSignal(UndoOptions& options) {
    const auto test = ReadTestRequest();
    if (!test) return;
    if (const int pass = test->PassAfter("undo-"); pass > 0) {
        options.insideRecordWrite = [test = *test, pass](std::int64_t current) {
            if (current == pass) test.Fire();
        };
    } else {
        options.reached = [test = *test](UndoStep step) {
            if ((step == UndoStep::Marked && test.where == "undo-marked") ||
                (step == UndoStep::ModelFlushed && test.where == "undo-flushed"))
                test.Fire();
        };
    }
}

// What a row says for a file the batch did not reach after an interruption.
std::string NotStarted() {
    return "interrupted by " + InterruptName() + " before this file; nothing was changed";
}

// Converts one file of the batch and prints its row. Returns false when an
// interruption ends the batch here.
bool ConvertOne(const std::filesystem::path& path, const Settings& settings, Output& out) {
    ConvertOptions convert;
    convert.dryRun = settings.dryRun;
    if (settings.backup) {
        convert.beforeFirstWrite = [&path](files::RegularFile& file, std::string& error) {
            return WriteBackup(file, path, error);
        };
    }
    convert.stopRequested = InterruptRequested;
    ArmTestSignal(convert);
    ConvertReport report = RunConvert(path, {}, convert);
    if (InterruptRequested()) {
        report.error = InterruptedMessage(report, settings.dryRun);
        out.ConvertResult(path, report, settings.dryRun);
        return false;
    }
    if (settings.dryRun) PredictRefusal(path, settings.backup, report);
    out.ConvertResult(path, report, settings.dryRun);
    return true;
}

// Undoes the last Convert of one file of the batch and prints its row.
// Returns false when an interruption ends the batch here.
bool UndoOne(const std::filesystem::path& path, const Settings& settings, Output& out) {
    UndoOptions undo;
    undo.dryRun = settings.dryRun;
    undo.stopRequested = InterruptRequested;
    ArmTestSignal(undo);
    UndoReport report = RunUndo(path, undo);
    if (InterruptRequested()) {
        report.error =
            "interrupted by " + InterruptName() +
            (report.error.empty() ? " after this file was restored" : ": " + report.error);
        out.UndoResult(path, report, settings.dryRun);
        return false;
    }
    if (settings.dryRun && report.error.empty() && report.restored > 0) {
        report.error = CannotWrite(path);
        if (!report.error.empty()) report.restored = 0;
    }
    out.UndoResult(path, report, settings.dryRun);
    return true;
}

// Runs a command that writes files over the batch, one file after another:
// one works on a file and prints its row; row prints the row of a file that
// cannot be worked on, from a Report with its error alone. Ctrl-C and the
// like end the batch after the file they interrupt.
template <typename Report>
int RunWrites(const Settings& settings,
              bool (*one)(const std::filesystem::path&, const Settings&, Output&),
              void (Output::*row)(const std::filesystem::path&, const Report&, bool)) {
    const InterruptScope interrupts;
    const std::vector<Target> targets = CollectTargets(settings.operands);
    Output out(settings.json, targets.size());
    const auto failed = [&](const std::filesystem::path& path, const std::string& error) {
        Report report;
        report.error = error;
        (out.*row)(path, report, settings.dryRun);
    };
    for (const Target& target : targets) {
        out.Starting(target.path);
        if (InterruptRequested()) {
            failed(target.path, NotStarted());
            return InterruptExitStatus();
        }
        if (!target.error.empty())
            failed(target.path, target.error);
        else if (!one(target.path, settings, out))
            return InterruptExitStatus();
    }
    return out.Failed() ? kExitFailed : kExitOk;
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
    return RunWrites(settings, ConvertOne, &Output::ConvertResult);
}

int RunUndo(const Settings& settings) { return RunWrites(settings, UndoOne, &Output::UndoResult); }

}  // namespace brennick::cli

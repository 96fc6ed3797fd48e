/*
 * Adds the check and convert subcommands to a CLI11 parser and pairs each with the action to run
 * after parsing. Parsing fills an options struct that the action shares; the action turns the
 * paths into targets, works through them in order and gives Output one result for each target it
 * reaches. A target that fails does not stop the batch, and Output remembers the failure for the
 * exit status. An interruption ends a convert batch early with its own exit status.
 */
#include "cli/cli_commands.h"

#include <memory>
#include <string>

#include "cli/backup.h"
#include "cli/dry_run.h"
#include "cli/file_list.h"
#include "cli/help_text.h"
#include "cli/interrupt.h"
#include "cli/output.h"
#include "model/commands.h"
#include "model/scan.h"

namespace brennick::cli {

namespace {

// Base of both commands' option structs, so that AddPaths can serve either one.
struct PathsOption {
    std::vector<std::string> paths;
};

// CLI11 keeps a reference to option.paths and fills it while parsing, so option must outlive the
// parse.
void AddPaths(CLI::App& app, PathsOption& option) {
    app.add_option("PATH", option.paths,
                   "Model files, or folders to search for .mdl files (in any case of the "
                   "extension) at any depth")
        ->required();
}

// What stderr says about an interrupted file; the counts left follow it.
std::string InterruptedMessage(const ConvertReport& report, bool dryRun) {
    std::string message = "interrupted by " + InterruptName() + ": ";
    // A dry run can report overwritten records too, but they were only counted, so it also gets
    // "nothing was changed".
    if (report.overwritten == 0 || dryRun) {
        message += "nothing was changed";
    } else {
        // With 3 overwritten and no error this reads "after overwriting 3 records; every record is
        // whole and the file is flushed". With an error the flush is not claimed, and the error
        // text follows instead.
        message += "stopped between two records after overwriting " +
                   std::to_string(report.overwritten) +
                   (report.overwritten == 1 ? " record" : " records") + "; every record is whole";
        if (report.error.empty()) message += " and the file is flushed";
    }
    if (!report.error.empty()) message += "; " + report.error;
    if (TotalOf(report.after) == 0) message += "; no references are left";
    return message;
}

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
    // Lets Output pull the records one by one instead of having them stored first. It holds file
    // by reference and reads from it, so it may run only inside this function and while file is
    // open.
    const RecordWalk walk = [&file](const RecordSink& sink) {
        std::string readError;
        ScanStoreRecords(
            file,
            [&sink](const StoreRecord& record) {
                sink(record);
                return true;
            },
            readError);
        // A read error during the listing goes back to the caller as text; empty means the walk
        // had none.
        return readError;
    };
    std::string closeError;
    // When records are to be listed the file must stay open for walk, so it is closed here only
    // without a listing. A close error never hides an earlier counting error.
    if (!listRecords && !file.Close(closeError) && error.empty()) error = closeError;
    // After an error no walk is offered, since the counts may not cover the whole file.
    out.CheckResult(path, counts, error, error.empty() ? &walk : nullptr);
}

}  // namespace

// Each subcommand binds its flag to the same common.json, so common must live until the chosen
// action has run.
void AddJsonOption(CLI::App& app, CommonOptions& common) {
    app.add_flag("--json", common.json,
                 "Print one JSON object per file and line instead of plain text");
}

Command AddCheckCommand(CLI::App& parent, CommonOptions& common) {
    struct CheckOptions : PathsOption {
        bool records = false;
    };
    // Shared because the parser's bindings and the returned action use the options after this
    // function has returned; the action's copy of the pointer keeps them alive.
    auto options = std::make_shared<CheckOptions>();
    CLI::App* app = parent.add_subcommand(
        "check", "Count the rocket, bomb and drop-tank references of each model file");
    app->add_flag("--records", options->records, "List every record with its offset and kind");
    AddJsonOption(*app, common);
    AddPaths(*app, *options);
    // Replaces CLI11's generated help, so a new option shows up there only if CheckHelp() mentions
    // it.
    app->formatter_fn([](const CLI::App*, std::string, CLI::AppFormatMode) { return CheckHelp(); });
    return {app, [options, &common] {
                const std::vector<Target> targets = CollectTargets(options->paths);
                Output out(common.json, targets.size(), options->records);
                for (const Target& target : targets) {
                    out.Starting(target.path);
                    // A path that gave no usable file still gets its row, with the error and empty
                    // counts.
                    if (!target.error.empty())
                        out.CheckResult(target.path, {}, target.error);
                    else
                        CheckOne(target.path, options->records, out);
                }
                // CheckOne returns nothing: failures reach the exit status only through the
                // CheckResult calls.
                return out.Failed() ? kExitFailed : kExitOk;
            }};
}

Command AddConvertCommand(CLI::App& parent, CommonOptions& common) {
    struct ConvertOptionsSet : PathsOption {
        bool dryRun = false;
        bool backup = false;
    };
    auto options = std::make_shared<ConvertOptionsSet>();
    CLI::App* app = parent.add_subcommand(
        "convert", "Overwrite those references with filler, in place (the file keeps its length)");
    app->add_flag("-n,--dry-run", options->dryRun, "Report what would change; write nothing");
    app->add_flag("-b,--backup", options->backup,
                  "Keep a copy FILE.bak of each file before changing it; a file whose backup "
                  "already exists is left alone");
    AddJsonOption(*app, common);
    AddPaths(*app, *options);
    app->formatter_fn(
        [](const CLI::App*, std::string, CLI::AppFormatMode) { return ConvertHelp(); });
    return {app, [options, &common] {
                // Declared before the targets are collected and kept until the action returns, so
                // it spans the folder search and every file.
                const InterruptScope interrupts;
                const std::vector<Target> targets = CollectTargets(options->paths);
                Output out(common.json, targets.size());
                for (const Target& target : targets) {
                    out.Starting(target.path);
                    // Catches an interruption that came before this file was begun. Only this file
                    // gets a "not started" row; the ones after it get none.
                    if (InterruptRequested()) {
                        ConvertReport notStarted;
                        notStarted.error = "interrupted by " + InterruptName() +
                                           " before this file; nothing was changed";
                        out.ConvertResult(target.path, notStarted, options->dryRun);
                        return InterruptExitStatus();
                    }
                    if (!target.error.empty()) {
                        ConvertReport failed;
                        failed.error = target.error;
                        out.ConvertResult(target.path, failed, options->dryRun);
                        continue;
                    }
                    // Built afresh for each file, because the backup hook below is tied to the
                    // current target.
                    ConvertOptions convert;
                    convert.dryRun = options->dryRun;
                    if (options->backup) {
                        // Runs from within RunConvert on the file it has open, so a file with
                        // nothing to write needs no backup. Capturing target by reference is
                        // enough, as the hook is used within this iteration.
                        convert.beforeFirstWrite = [&target](formats::RegularFile& file,
                                                             std::string& error) {
                            return WriteBackup(file, target.path, error);
                        };
                    }
                    convert.stopRequested = InterruptRequested;
                    ArmTestSignal(convert);
                    ConvertReport report = RunConvert(target.path, {}, convert);
                    // Asks for the request itself, not how far the report got, so an interruption
                    // that arrives as the last record is done still ends the batch. The message
                    // built here takes in any error RunConvert gave.
                    if (InterruptRequested()) {
                        report.error = InterruptedMessage(report, options->dryRun);
                        out.ConvertResult(target.path, report, options->dryRun);
                        return InterruptExitStatus();  // the batch ends here
                    }
                    // Has to come before the row is printed, as it works on the report, and after
                    // the interruption check, so that an interrupted file keeps its own message.
                    if (options->dryRun) PredictRefusal(target.path, options->backup, report);
                    out.ConvertResult(target.path, report, options->dryRun);
                }
                // Reached only when no interruption was seen; the interrupt status returned above
                // wins over earlier failures.
                return out.Failed() ? kExitFailed : kExitOk;
            }};
}

}  // namespace brennick::cli

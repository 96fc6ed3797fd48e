// check, convert and undo over a batch: the model files the PATHs name, one
// after another, each with its row, and for two or more files the line that
// sums the batch up; what counts as a failure, and so the exit status, is
// decided here.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/backup.h"
#include "cli/command_line.h"
#include "cli/file_list.h"
#include "cli/interrupt.h"
#include "cli/output.h"
#include "cli/tool.h"
#include "files/fileidentity.h"
#include "files/regularfile.h"
#include "model/convert.h"
#include "model/journalstore.h"
#include "model/prune.h"
#include "model/scan.h"
#include "model/undo.h"

namespace brennick::cli {

namespace {

// How the work on one file of a batch ended.
enum class Ending {
    Done,         // checked and found references, converted, or restored
    Idle,         // nothing to do: no references, nothing to convert, nothing to undo
    IdleFailing,  // nothing to do, which fails the command all the same (undo of a file named)
    Failed,       // its row says why
    Interrupted,  // its row says how far it got; the batch ends here
};

// How many files of a batch ended each way, for the line that closes it.
struct BatchSum {
    std::size_t done = 0;
    std::size_t idle = 0;
    std::size_t failed = 0;      // the file an interruption cut short among them
    std::size_t notReached = 0;  // files an interruption left alone

    void Add(Ending ending) {
        switch (ending) {
            case Ending::Done:
                ++done;
                break;
            case Ending::Idle:
            case Ending::IdleFailing:
                ++idle;
                break;
            case Ending::Failed:
            case Ending::Interrupted:
                ++failed;
                break;
        }
    }
};

// What the closing line of a command calls the files of each kind, and
// whether a file with nothing to do fails the command.
struct BatchTerms {
    std::string_view files;  // after the number of files
    std::string_view done;
    std::string_view doneDryRun;
    std::string_view idle;
};

constexpr BatchTerms kCheckTerms{"checked", "with references", "with references", "with none"};
constexpr BatchTerms kConvertTerms{"", "converted", "to convert", "with nothing to convert"};
// A file named with nothing to undo fails undo; one found in a folder does
// not (a folder holds models that had nothing to convert). The sum tells
// either from a failure.
constexpr BatchTerms kUndoTerms{"", "restored", "to restore", "with nothing to undo"};

// "5 files: 3 converted, 1 with nothing to convert, 1 failed", for a batch
// of two files or more; nothing for a single file, whose row says it all.
void CloseBatch(Output& out, const BatchSum& sum, const BatchTerms& terms, bool dryRun) {
    const std::size_t files = sum.done + sum.idle + sum.failed + sum.notReached;
    if (files < 2) return;
    std::string text = std::to_string(files) + " files";
    if (!terms.files.empty()) {
        text += ' ';
        text.append(terms.files);
    }
    text += ": " + std::to_string(sum.done) + " ";
    text.append(dryRun ? terms.doneDryRun : terms.done);
    text += ", " + std::to_string(sum.idle) + " ";
    text.append(terms.idle);
    text += ", " + std::to_string(sum.failed) + " failed";
    if (sum.notReached > 0)
        text += ", " + std::to_string(sum.notReached) + " not reached (interrupted by " +
                InterruptName() + ")";
    if (dryRun) text += " (dry run, nothing written)";
    out.Closing(text);
}

// What a row says for a file that convert and undo refuse by its name.
std::string NotAModelName() {
    return "not taken for a model: its name does not end in .mdl; nothing was changed "
           "(--any-name takes it all the same)";
}

// Counts the file's records in one read and, when asked, keeps them to be
// listed after the counts (which come first), in a deque: no copying as it
// grows. A file whose convert or undo was cut short is
// named first, with how to go on. Returns how the file ended: Failed when it
// could not be read to its end.
Ending CheckOne(const std::filesystem::path& path, bool listRecords, JournalStore& store,
                Output& out) {
    if (const auto notice = InspectJournals(path, &store)) {
        out.Note(path, notice->damaged
                           ? "the journal of this file is damaged (journal " + notice->journal +
                                 "); convert and undo leave the file alone while it is there; "
                                 "see \"brennick-cli journals\""
                           : "this file is partly converted: a convert or an undo of it was cut "
                             "short; run \"brennick-cli convert\" on it to finish the convert, "
                             "or \"brennick-cli undo\" to go back");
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
    const ReferenceCounts counts = Saturated(tally);
    out.CheckResult(path, counts, error, listRecords && error.empty() ? &records : nullptr);
    if (!error.empty()) return Ending::Failed;
    return TotalOf(counts) > 0 ? Ending::Done : Ending::Idle;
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

// The work of a command that writes files, in groups: each file of a group
// is prepared (Prepare), and then each is finished and its row printed, in
// order (Finish).
class Work {
  public:
    virtual ~Work() = default;
    virtual void NewGroup() {}
    virtual void Prepare(const Target& /*target*/) {}
    virtual Ending Finish(const Target& target, Output& out) = 0;
};

// Converts the files of a group together: one flush of the state folder
// makes all their journals durable (model/convert.h).
class ConvertWork : public Work {
  public:
    ConvertWork(const Settings& settings, const EngineHooks& hooks, JournalStore& store)
        : settings_(settings), hooks_(hooks), store_(store) {}

    void NewGroup() override {
        group_ = std::make_unique<ConvertGroup>(store_);
        next_ = 0;
    }

    void Prepare(const Target& target) override {
        if (!settings_.dryRun) RemoveLeftoverBackup(target.path);
        ConvertOptions convert;
        convert.dryRun = settings_.dryRun;
        if (settings_.backup) {
            convert.beforeFirstWrite = [path = target.path](files::RegularFile& file,
                                                            std::string& error) {
                return WriteBackup(file, path, error);
            };
        }
        convert.stopRequested = InterruptRequested;
        if (hooks_.convert) hooks_.convert(target.path, convert);
        group_->Add(target.path, {}, convert);
    }

    Ending Finish(const Target& target, Output& out) override {
        const std::filesystem::path& path = target.path;
        ConvertReport report = group_->Write(next_++);
        if (InterruptRequested()) {
            report.error = InterruptedMessage(report, settings_.dryRun);
            out.ConvertResult(path, report, settings_.dryRun);
            return Ending::Interrupted;
        }
        if (settings_.dryRun) PredictRefusal(path, settings_.backup, report);
        if (report.error.empty() && TotalOf(report.after) > 0)
            report.error = "references are left after converting";
        out.ConvertResult(path, report, settings_.dryRun);
        if (!report.error.empty()) return Ending::Failed;
        return report.overwritten > 0 || report.finished > 0 ? Ending::Done : Ending::Idle;
    }

  private:
    const Settings& settings_;
    const EngineHooks& hooks_;
    JournalStore& store_;
    std::unique_ptr<ConvertGroup> group_;
    std::size_t next_ = 0;
};

// Undoes the Convert of one file of the batch and prints its row.
class UndoWork : public Work {
  public:
    UndoWork(const Settings& settings, const EngineHooks& hooks, JournalStore& store)
        : settings_(settings), hooks_(hooks), store_(store) {}

    Ending Finish(const Target& target, Output& out) override {
        const std::filesystem::path& path = target.path;
        if (!settings_.dryRun) RemoveLeftoverBackup(path);
        UndoOptions undo;
        undo.dryRun = settings_.dryRun;
        undo.journal = settings_.journal;
        undo.stopRequested = InterruptRequested;
        if (hooks_.undo) hooks_.undo(path, undo);
        UndoReport report = RunUndo(path, undo, &store_);
        if (InterruptRequested()) {
            report.error =
                "interrupted by " + InterruptName() +
                (report.error.empty() ? " after this file was restored" : ": " + report.error);
            out.UndoResult(path, report, settings_.dryRun);
            return Ending::Interrupted;
        }
        if (settings_.dryRun && report.error.empty() && report.restored > 0) {
            report.error = CannotWrite(path);
            if (!report.error.empty()) report.restored = 0;
        }
        if (!report.warning.empty()) out.Note(path, report.warning);
        // Found in a folder, a model with nothing to undo is no failure: its row
        // says so.
        if (report.result == UndoResult::NothingToUndo && target.inFolder) {
            out.UndoNothing(path, report.error);
            return Ending::Idle;
        }
        out.UndoResult(path, report, settings_.dryRun);
        if (report.result == UndoResult::NothingToUndo) return Ending::IdleFailing;
        return report.error.empty() ? Ending::Done : Ending::Failed;
    }

  private:
    const Settings& settings_;
    const EngineHooks& hooks_;
    JournalStore& store_;
};

// Runs a command that writes files over the batch, a group at a time (at
// most ConvertGroup::kMost files that can be worked on): work prepares each
// file of the group, then finishes each and prints its row; row prints the
// row of a file that cannot be worked on, from a Report with its error alone.
// A file whose name is not a model's is refused unless the settings take any
// name. Ctrl-C and the like end the batch after the file they interrupt.
// A real run (not a dry one) keeps going when standard output fails, and
// says at the end that its rows went missing, with exit status 1 (or the
// interruption's).
template <typename Report>
int WriteFiles(const Settings& settings, const BatchTerms& terms, Work& work,
               void (Output::*row)(const std::filesystem::path&, const Report&, bool)) {
    const InterruptScope interrupts;
    std::optional<KeepGoingWithoutOutput> keepGoing;
    if (!settings.dryRun) keepGoing.emplace();
    const std::vector<Target> targets = CollectTargets(settings.operands);
    Output out(settings.json, targets.size(), false, settings.quiet);
    const auto cannot = [&](const std::filesystem::path& path, const std::string& error) {
        Report report;
        report.error = error;
        (out.*row)(path, report, settings.dryRun);
    };
    const auto refusal = [&](const Target& target) {
        if (target.error.empty() && !settings.anyName && !IsModelName(target.path))
            return NotAModelName();
        return target.error;
    };
    const auto ending = [&](const BatchSum& sum, int status) {
        CloseBatch(out, sum, terms, settings.dryRun);
        if (KeepGoingWithoutOutput::Lost().empty()) return status;
        out.SayOutputLost();
        return status == kExitOk ? kExitFailed : status;
    };
    BatchSum sum;
    bool failed = false;
    for (std::size_t start = 0; start < targets.size();) {
        work.NewGroup();
        std::size_t end = start;
        // A group holds each of its files locked until its write: the same
        // file again (named twice, or by a hard link) starts the next group.
        std::vector<files::FileIdentity> inGroup;
        for (std::size_t taken = 0; end < targets.size() && taken < ConvertGroup::kMost &&
                                    !InterruptRequested();
             ++end) {
            if (!refusal(targets[end]).empty()) continue;
            const auto identity = files::IdentityAt(targets[end].path);
            if (identity && std::find(inGroup.begin(), inGroup.end(), *identity) != inGroup.end())
                break;
            if (identity) inGroup.push_back(*identity);
            work.Prepare(targets[end]);
            ++taken;
        }
        if (end == start) end = start + 1;  // interrupted before the group: said below
        for (std::size_t i = start; i < end; ++i) {
            const Target& target = targets[i];
            out.Starting(target.path);
            if (InterruptRequested()) {
                cannot(target.path, NotStarted());
                sum.notReached = targets.size() - i;
                return ending(sum, InterruptExitStatus());
            }
            if (const std::string refused = refusal(target); !refused.empty()) {
                cannot(target.path, refused);
                sum.Add(Ending::Failed);
                failed = true;
                continue;
            }
            const Ending how = work.Finish(target, out);
            sum.Add(how);
            failed = failed || how == Ending::Failed || how == Ending::IdleFailing;
            if (how == Ending::Interrupted) {
                sum.notReached = targets.size() - i - 1;
                return ending(sum, InterruptExitStatus());
            }
        }
        start = end;
    }
    return ending(sum, failed ? kExitFailed : kExitOk);
}

// The journals, listed once for the whole batch (model/journalstore.h).
JournalStore OpenStore() {
    JournalStore store;
    std::string noFolder;
    store.Open(noFolder);
    return store;
}

}  // namespace

int CheckFiles(const Settings& settings, const EngineHooks& /*hooks*/) {
    const std::vector<Target> targets = CollectTargets(settings.operands);
    Output out(settings.json, targets.size(), settings.records, settings.quiet);
    JournalStore store = OpenStore();
    BatchSum sum;
    for (const Target& target : targets) {
        out.Starting(target.path);
        if (!target.error.empty()) {
            out.CheckResult(target.path, {}, target.error);
            sum.Add(Ending::Failed);
        } else {
            sum.Add(CheckOne(target.path, settings.records, store, out));
        }
    }
    CloseBatch(out, sum, kCheckTerms, false);
    return sum.failed > 0 ? kExitFailed : kExitOk;
}

int ConvertFiles(const Settings& settings, const EngineHooks& hooks) {
    JournalStore store = OpenStore();
    ConvertWork work(settings, hooks, store);
    const int status = WriteFiles(settings, kConvertTerms, work, &Output::ConvertResult);
    if (!settings.dryRun) PruneJournalsNowAndThen();
    return status;
}

int UndoFiles(const Settings& settings, const EngineHooks& hooks) {
    if (!settings.journal.empty() && settings.operands.size() != 1) {
        std::fprintf(stderr,
                     "brennick-cli: --journal names the journal of one file: name one file\n"
                     "Try 'brennick-cli undo --help' for more information.\n");
        return kExitUsage;
    }
    JournalStore store = OpenStore();
    UndoWork work(settings, hooks, store);
    return WriteFiles(settings, kUndoTerms, work, &Output::UndoResult);
}

}  // namespace brennick::cli

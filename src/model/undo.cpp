#include "model/undo.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include "base/pathtext.h"
#include "files/fileidentity.h"
#include "files/regularfile.h"
#include "files/runlock.h"
#include "model/journal.h"
#include "model/journalstore.h"
#include "model/plan.h"
#include "model/prune.h"
#include "model/replay.h"
#include "model/serve.h"

namespace brennick {

namespace {

UndoReport Outcome(UndoResult result, Failure failure = {}, std::string error = {}) {
    UndoReport report;
    report.result = result;
    report.failure = std::move(failure);
    report.error = std::move(error);
    return report;
}

UndoReport Outcome(UndoResult result, FailureKind kind, std::string error) {
    return Outcome(result, Failure{kind, {}}, std::move(error));
}

// A failure the system reported, in the file-access text error.
UndoReport SystemOutcome(FailureKind kind, const std::string& error) {
    return Outcome(UndoResult::Failed, SystemFailure(kind, error), error);
}

// "N journals could undo this file and they do not agree: …; nothing was
// restored", with the choices.
UndoReport Choose(std::span<const Serving> among, const std::string& why) {
    UndoReport report = Outcome(UndoResult::Ambiguous, {FailureKind::JournalsDisagree, {}});
    std::string list;
    for (const Serving& s : among) {
        report.choices.push_back({s.journal->id, DescribeJournal(*s.journal)});
        list += (list.empty() ? "" : "; ") + report.choices.back().description;
    }
    report.error = std::to_string(among.size()) + (among.size() == 1 ? " journal" : " journals") +
                   " could undo this file " + why + ": " + list +
                   "; nothing was restored (name one with --journal)";
    return report;
}

class UndoRun {
  public:
    UndoRun(const std::filesystem::path& path, const UndoOptions& options, JournalStore& store)
        : path_(path), options_(options), store_(store) {}

    UndoReport Run() {
        std::string error;
        if (!file_.Open(path_,
                        options_.dryRun ? files::RegularFile::Mode::Read
                                        : files::RegularFile::Mode::Update,
                        error))
            return Outcome(UndoResult::Failed, FailureOfOpen(file_.Refusal(), error), error);
        if (!options_.dryRun &&
            files::TryLockForRun(file_, error) == files::RunLock::HeldByAnother)
            return Outcome(UndoResult::Failed, FailureKind::AnotherRun, files::kAnotherRun);
        const std::uint64_t size = file_.Size();
        if (store_.OfSize(size).empty() && store_.LegacyOfSize(size).empty()) return NoneServes();
        FileReading reading;
        // A look is taken by a dry run only: a real undo reads for itself.
        if (options_.dryRun && options_.look && options_.look->StillOf(file_, path_)) {
            reading = options_.look->reading;
        } else {
            const Plan plan = FindRecords(file_, error);
            if (plan.tooLarge) return Outcome(UndoResult::Failed, FailureKind::TooLarge, error);
            if (!error.empty() || !ReadingOf(file_, plan, reading, error))
                return SystemOutcome(FailureKind::ReadError, error);
        }
        FindOptions find;
        find.filledOnly = true;
        ModelView view(file_);
        found_ = FindServing(view, path_, reading, store_, find);
        if (!found_.error.empty()) return SystemOutcome(FailureKind::ReadError, found_.error);
        if (!found_.damaged.empty())
            return Outcome(UndoResult::Failed, FailureKind::JournalDamaged,
                           DamagedJournalText(FileName(), *found_.damaged.front()));
        UndoReport report;
        const Serving* chosen = ChooseJournal(report);
        if (!chosen) return report;
        if (chosen->is == FileIs::Original)
            return Outcome(UndoResult::NothingToUndo, FailureKind::AlreadyUndone,
                           std::string(kNothingToUndo) + ": " + FileName() +
                               " already holds its bytes from before Convert");
        return Restore(*chosen, std::move(report));
    }

  private:
    std::string FileName() const { return base::Utf8Of(path_.filename()); }

    // No journal serves the file: it was never converted, or it was and has
    // been changed since (another size, a record rewritten), which a journal
    // recording its path tells.
    UndoReport NoneServes() {
        if (store_.AnyRecording(RecordedPathOf(path_)))
            return Outcome(UndoResult::Changed, FailureKind::ChangedSinceConverted,
                           kChangedSinceConverted);
        return Outcome(UndoResult::NothingToUndo, FailureKind::NothingToUndo, kNothingToUndo);
    }

    // The journal to undo with (model/serve.h, rules 4, 5 and 12); nothing,
    // with report saying why, when there is none or the user must choose.
    const Serving* ChooseJournal(UndoReport& report) {
        const auto& serving = found_.serving;
        if (!options_.journal.empty()) return Named(report);
        if (serving.size() == 1 && !serving.front().byPathOnly) {
            // A file partly converted under a journal kept for another file
            // may be a copy of that file cut short, or another model with
            // filler where that one had a record (rule 1): named, not taken.
            const Serving& only = serving.front();
            if (only.is != FileIs::PartlyConverted || KeptForThisFile(*only.journal))
                return &only;
            report = Choose(serving, "but it was kept for another file, which this one may only "
                                     "look like");
            return nullptr;
        }
        if (serving.size() == 1) {
            report = Choose(serving, "by the path it was converted from alone");
            return nullptr;
        }
        if (serving.size() > 1) {
            const auto identity = files::IdentityOf(file_);
            const Serving* own = nullptr;
            int owners = 0;
            for (const Serving& s : serving)
                if (identity && IdentityIs(*s.journal, *identity)) {
                    own = &s;
                    ++owners;
                }
            if (owners == 1 && own->is == FileIs::Original) {
                // Back to what it held before its own Convert, which may
                // have begun partly converted under another file's journal
                // (a copy of a file whose Convert was cut short): that
                // journal is named, not taken, for it may be another model's
                // (rule 1), and "nothing to undo" would hide it.
                std::vector<Serving> further;
                for (const Serving& s : serving)
                    if (s.is == FileIs::PartlyConverted) further.push_back(s);
                if (!further.empty()) {
                    report = Choose(further, "further, though it holds the bytes its own journal "
                                             "kept; kept for another file, it may give this one "
                                             "records it never had");
                    return nullptr;
                }
            }
            if (owners == 1) return own;
            report = Choose(serving, "and they do not agree");
            return nullptr;
        }
        return ChangedOutside(report);
    }

    // Whether the journal was kept for this very file: its identity, or its
    // path (a drive mounted again under another device number).
    bool KeptForThisFile(const StoredJournal& j) {
        const auto identity = files::IdentityOf(file_);
        return (identity && IdentityIs(j, *identity)) || RecordedAt(j, RecordedPathOf(path_));
    }

    // Rule 5: none serves, but journals of the file's size have filler at
    // every record.
    const Serving* ChangedOutside(UndoReport& report) {
        const auto& filled = found_.filledOnly;
        if (filled.empty()) {
            report = NoneServes();
            return nullptr;
        }
        if (filled.size() == 1 && KeptForThisFile(*filled.front().journal)) {
            report.warning = "the file was changed outside its records since it was "
                             "converted; those changes stay";
            return &filled.front();
        }
        report = Choose(filled, "but it was changed outside its records since");
        return nullptr;
    }

    // The journal the user named, if it serves the file (or fits it as
    // rule 5 allows).
    const Serving* Named(UndoReport& report) {
        const Serving* named = nullptr;
        for (const auto* list : {&found_.serving, &found_.filledOnly})
            for (const Serving& s : *list) {
                if (options_.journal.size() < 6 ||
                    s.journal->id.compare(0, options_.journal.size(), options_.journal) != 0 ||
                    (named && named->journal == s.journal))
                    continue;
                if (named) {
                    report = Outcome(UndoResult::Failed, FailureKind::JournalNotServing,
                                     options_.journal +
                                         " starts the ids of more than one journal; nothing was "
                                         "restored (name more of it)");
                    return nullptr;
                }
                named = &s;
            }
        if (named) return named;
        report = Outcome(
            UndoResult::Failed, FailureKind::JournalNotServing,
            "journal " + options_.journal + " does not serve this file; nothing was restored");
        return nullptr;
    }

    UndoReport Restore(const Serving& chosen, UndoReport report) {
        report.result = UndoResult::Restored;
        report.restored = std::count_if(chosen.holds.begin(), chosen.holds.end(),
                                        [](RecordHolds h) { return h != RecordHolds::Original; });
        std::vector<JournalRecord> inFileOrder;
        if (chosen.journal->legacy &&
            !LegacyRecordsInFileOrder(*chosen.journal->old, inFileOrder))
            return Outcome(UndoResult::Failed, FailureKind::JournalDamaged,
                           LegacyOverlapError(FileName()));
        if (options_.dryRun) return report;
        std::string error;
        if (chosen.journal->legacy && !KeepInCurrentFormat(chosen, std::move(inFileOrder), error))
            return Outcome(UndoResult::Failed, SystemFailure(FailureKind::JournalUnwritable, error),
                           JournalError("cannot write", store_, error));
        if (options_.reached) options_.reached(UndoStep::Chosen);

        ReplayResult replayed = Replay(file_, chosen.Records(), chosen.holds, ReplayWay::Back,
                                       static_cast<const RunHooks&>(options_));
        report.interrupted = replayed.interrupted;
        const std::int64_t written = replayed.written;
        error = std::move(replayed.error);
        Failure failure = replayed.failure;
        if (error.empty() && written > 0 && !files::StillAt(file_, path_)) {
            error = "the file was moved or deleted while it was restored";
            failure = {FailureKind::MovedOrDeleted, {}};
        }
        if (error.empty() && report.interrupted) {
            error = "stopped between two records after restoring " + std::to_string(written) +
                    " of " + std::to_string(report.restored) +
                    " records; every record is whole and the file is flushed; undo again to "
                    "finish";
            failure = {FailureKind::Stopped, {}};
        }
        if (!error.empty()) {
            report.result = UndoResult::Failed;
            report.restored = written;
            report.error = error;
            report.failure = failure;
            return report;
        }
        if (options_.reached) options_.reached(UndoStep::ModelFlushed);
        if (chosen.journal->legacy) {
            std::string ignored;
            store_.Remove(chosen.journal->path, ignored);  // its successor is durable
        }
        std::string closeError;
        if (!file_.Close(closeError)) {
            report.result = UndoResult::Failed;
            report.error = closeError;
            report.failure = SystemFailure(FailureKind::WriteError, closeError);
        }
        return report;
    }

    // Rule 12: a 1.0.0 journal that serves the file is kept in the current
    // format before the file is written; the old file goes once the file is
    // written (Restore).
    bool KeepInCurrentFormat(const Serving& chosen, std::vector<JournalRecord> records,
                             std::string& error) {
        Journal journal;
        journal.modelSize = file_.Size();
        journal.identity = chosen.journal->old->identity;
        journal.convertedAt = static_cast<std::int64_t>(std::time(nullptr));
        journal.model = chosen.journal->old->model;
        journal.records = std::move(records);
        const auto spans = FillerSpansOf(journal.records);
        if (!KeyOf(file_, spans, journal.key, error)) return false;
        std::filesystem::path path;
        bool created = false;
        return store_.Keep(journal, path, created, error) && store_.FlushFolder(error);
    }

    const std::filesystem::path& path_;
    const UndoOptions& options_;
    JournalStore& store_;
    files::RegularFile file_;
    Found found_;
};

// The store a run uses: the one given (listed once for a whole batch), or
// one of its own.
JournalStore* StoreFor(JournalStore* given, JournalStore& own, std::string& error) {
    if (given) return given;
    return own.Open(error) ? &own : nullptr;
}

}  // namespace

UndoReport RunUndo(const std::filesystem::path& path, const UndoOptions& options,
                   JournalStore* store) {
    JournalStore own;
    std::string error;
    store = StoreFor(store, own, error);
    // Without a state folder no Convert could have kept a journal.
    if (!store)
        return Outcome(UndoResult::NothingToUndo, FailureKind::NothingToUndo, kNothingToUndo);
    UndoReport report = UndoRun(path, options, *store).Run();
    if (!options.dryRun && report.result == UndoResult::Restored) PruneJournalsNowAndThen();
    return report;
}

std::optional<JournalNotice> InspectJournals(const std::filesystem::path& path,
                                             JournalStore* store) {
    JournalStore own;
    std::string error;
    store = StoreFor(store, own, error);
    if (!store) return std::nullopt;
    files::RegularFile file;
    if (!file.Open(path, files::RegularFile::Mode::Read, error)) return std::nullopt;
    // A run in progress is not one that was cut short.
    if (files::LockedByAnotherRun(file)) return std::nullopt;
    const std::uint64_t size = file.Size();
    const auto journals = store->OfSize(size);
    const auto legacy = store->LegacyOfSize(size);
    if (journals.empty() && legacy.empty()) return std::nullopt;
    // Only a partly converted file is named: the records are tested first,
    // and only a journal that finds the file partly converted is hashed.
    const auto notice = [](const StoredJournal& j, std::span<const RecordHolds> holds,
                           bool damaged) {
        JournalNotice n;
        n.damaged = damaged;
        n.records = static_cast<std::int64_t>(holds.size());
        n.filler = std::count(holds.begin(), holds.end(), RecordHolds::Filler);
        n.journal = j.id;
        return n;
    };
    std::optional<JournalNotice> partly;
    std::vector<RecordHolds> holds;
    ModelView view(file);
    std::optional<ModelKey> converted;  // the key of the file as a Convert would leave it
    // Each read has an error of its own: one that fails hides no other journal.
    const auto convertedKey = [&]() -> std::optional<ModelKey> {
        if (!converted) {
            std::string failed;
            const Plan plan = FindRecords(file, failed);
            FileReading reading;
            if (!failed.empty() || !ReadingOf(file, plan, reading, failed)) return std::nullopt;
            converted = reading.key;
        }
        return converted;
    };
    for (StoredJournal* j : journals) {
        store->Load(*j);
        const auto* records = j->Records();
        if (j->Damaged() && !records) {
            // Not even its header reads: its name says what it served.
            if (convertedKey() == j->key) return notice(*j, {}, true);
            continue;
        }
        std::string failed;
        if (j->absent || !records || !view.Inspect(*records, holds, failed)) continue;
        const bool fits = std::none_of(holds.begin(), holds.end(),
                                       [](RecordHolds h) { return h == RecordHolds::Other; });
        if (!fits) continue;
        if (j->Damaged()) {
            if (j->parsed.journal->modelSize != size) continue;
            // With no record readable it fits every file of its size: its
            // name's key says which.
            if (!records->empty() || convertedKey() == j->key) return notice(*j, holds, true);
            continue;
        }
        if (partly || FileIsOf(holds) != FileIs::PartlyConverted) continue;
        ModelKey key;
        const auto spans = FillerSpansOf(*records);
        if (view.Key(spans, key, failed) && key == j->key) partly = notice(*j, holds, false);
    }
    if (partly) return partly;
    const auto identity = files::IdentityOf(file);
    const auto recorded = legacy.empty() ? path : RecordedPathOf(path);
    for (StoredJournal* j : legacy) {
        std::string failed;
        if (!j->old || !view.Inspect(j->old->records, holds, failed) ||
            !LegacyFits(*j->old, holds, size) || FileIsOf(holds) != FileIs::PartlyConverted)
            continue;
        if ((identity && IdentityIs(*j, *identity)) || RecordedAt(*j, recorded))
            return notice(*j, holds, false);
    }
    return std::nullopt;
}

}  // namespace brennick

#include "model/prune.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <system_error>
#include <vector>

#include "files/durablefile.h"
#include "files/fileidentity.h"
#include "files/regularfile.h"
#include "files/runlock.h"
#include "files/statefolder.h"
#include "model/journal.h"
#include "model/journalfile.h"

namespace brennick {

namespace {

// How long ago a file was changed, whichever way the clock has jumped since:
// a time of change in the future counts as that far in the past.
std::filesystem::file_time_type::duration AgeOf(const std::filesystem::path& file, bool& known) {
    std::error_code failed;
    const auto changed = std::filesystem::last_write_time(file, failed);
    known = !failed;
    if (failed) return {};
    const auto age = std::filesystem::file_time_type::clock::now() - changed;
    return age < age.zero() ? -age : age;
}

bool OlderThan(const std::filesystem::path& file, std::filesystem::file_time_type::duration age) {
    bool known = false;
    const auto has = AgeOf(file, known);
    return known && has > age;
}

// A journal being written lives under its pending name for a moment only.
constexpr auto kPendingLeftOver = std::chrono::hours(1);
constexpr auto kPruneEvery = std::chrono::hours(24);
// A journal of a run that was cut short is kept at least this long, whatever
// became of its model: the drive may come back.
constexpr auto kKeepInterrupted = std::chrono::hours(24 * 90);

enum class Verdict { Keep, Remove };

// What a journal whose model stands at its path says of it.
Verdict JudgeModel(const Journal& journal) {
    files::RegularFile model;
    std::string error;
    if (!model.Open(journal.model, files::RegularFile::Mode::Read, error)) return Verdict::Keep;
    // Another run works on it now: its journal is none of our business.
    if (files::LockedByAnotherRun(model)) return Verdict::Keep;
    // A finished Convert, and the model not written since: the quick answer.
    if (journal.state == JournalState::Complete && files::StampOf(model) == journal.completed)
        return Verdict::Keep;
    std::vector<RecordHolds> holds;
    const Fit fit = FitOf(model, journal, holds, error);
    if (fit != Fit::Changed) return Verdict::Keep;  // fits, or cannot be read now
    // Changed since: a finished Convert can no more be undone; an interrupted
    // one is kept for its time unless what stands there is plainly another
    // file.
    if (journal.state == JournalState::Complete) return Verdict::Remove;
    const auto there = files::IdentityOf(model);
    const bool another = there && (there->file != journal.identity.file ||
                                   there->fileHigh != journal.identity.fileHigh);
    return another ? Verdict::Remove : Verdict::Keep;
}

Verdict Judge(const std::filesystem::path& file) {
    const auto bytes = ReadJournalFile(file);
    if (!bytes) return Verdict::Keep;  // cannot be read now: leave it for another day
    const auto journal = ParseJournal(*bytes);
    if (!journal) return Verdict::Remove;
    if (journal->state != JournalState::Complete && !OlderThan(file, kKeepInterrupted))
        return Verdict::Keep;
    // A folder that cannot be reached (an unplugged drive, a share not
    // mounted) says nothing about the model.
    std::error_code failed;
    if (!std::filesystem::is_directory(journal->model.parent_path(), failed)) return Verdict::Keep;
    if (!std::filesystem::exists(journal->model, failed))
        return failed ? Verdict::Keep : Verdict::Remove;
    return JudgeModel(*journal);
}

}  // namespace

std::size_t PruneJournals(const std::filesystem::path& current) {
    std::string error;
    const auto folder = files::StateFolder(error);
    if (!folder) return 0;
    std::error_code failed;
    std::filesystem::directory_iterator it(*folder, failed);
    if (failed) return 0;
    std::vector<std::filesystem::path> remove;
    for (const auto& entry : it) {
        if (!entry.is_regular_file(failed)) continue;
        const StateFileKind kind = KindOfStateFile(entry.path());
        if (kind == StateFileKind::Pending) {
            if (OlderThan(entry.path(), kPendingLeftOver)) remove.push_back(entry.path());
        } else if (kind == StateFileKind::Journal && entry.path() != current &&
                   Judge(entry.path()) == Verdict::Remove) {
            remove.push_back(entry.path());
        }
    }
    // A listing may name a file twice (seen under Wine).
    std::sort(remove.begin(), remove.end());
    remove.erase(std::unique(remove.begin(), remove.end()), remove.end());
    std::size_t removed = 0;
    for (const auto& file : remove)
        if (files::RemoveDurably(file, error)) ++removed;
    return removed;
}

void PruneJournalsNowAndThen(const std::filesystem::path& current) {
    static std::atomic<bool> done{false};
    if (done.exchange(true)) return;
    std::string error;
    const auto folder = files::StateFolder(error);
    std::error_code failed;
    if (!folder || !std::filesystem::is_directory(*folder, failed)) return;
    const auto marker = *folder / "pruned";
    if (std::filesystem::exists(marker, failed) && !OlderThan(marker, kPruneEvery)) return;
    files::DurableFile touch;
    if (!touch.Create(marker, error)) return;
    touch.Close(error);
    PruneJournals(current);
}

}  // namespace brennick

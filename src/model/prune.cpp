#include "model/prune.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <system_error>
#include <vector>

#include "files/durablefile.h"
#include "files/statefolder.h"
#include "model/journalstore.h"

namespace brennick {

namespace {

// How long ago a file was changed, whichever way the clock has jumped since:
// a time of change in the future counts as that far in the past.
bool OlderThan(const std::filesystem::path& file, std::filesystem::file_time_type::duration age) {
    std::error_code failed;
    const auto changed = std::filesystem::last_write_time(file, failed);
    if (failed) return false;
    auto has = std::filesystem::file_time_type::clock::now() - changed;
    if (has < has.zero()) has = -has;
    return has > age;
}

// A journal being written lives under its private name for a moment only.
constexpr auto kPendingLeftOver = std::chrono::hours(1);
constexpr auto kPruneEvery = std::chrono::hours(24);

}  // namespace

std::size_t PruneJournals() {
    std::string error;
    const auto folder = files::StateFolder(error);
    if (!folder) return 0;
    std::error_code failed;
    std::filesystem::directory_iterator it(*folder, failed);
    std::vector<std::filesystem::path> remove;
    for (; !failed && it != std::filesystem::directory_iterator(); it.increment(failed))
        if (KindOfStateFile(it->path()) == StateFileKind::Pending &&
            OlderThan(it->path(), kPendingLeftOver))
            remove.push_back(it->path());
    // A listing may name a file twice (seen under Wine).
    std::sort(remove.begin(), remove.end());
    remove.erase(std::unique(remove.begin(), remove.end()), remove.end());
    std::size_t removed = 0;
    for (const auto& file : remove)
        if (files::RemoveDurably(file, error)) ++removed;
    return removed;
}

void PruneJournalsNowAndThen() {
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
    PruneJournals();
}

}  // namespace brennick

#include "model/journals.h"

#include <algorithm>
#include <system_error>

#include "files/regularfile.h"
#include "model/journalstore.h"
#include "model/serve.h"

namespace brennick {

namespace {

JournalEntry EntryOf(StoredJournal& j) {
    JournalEntry entry;
    entry.id = j.id;
    entry.file = j.path;
    std::error_code failed;
    const auto bytes = std::filesystem::file_size(j.path, failed);
    entry.bytes = failed ? 0 : bytes;
    if (j.legacy) {
        entry.kind = j.old ? JournalEntry::Kind::Legacy : JournalEntry::Kind::Unreadable;
        if (j.old) {
            entry.model = j.old->model;
            entry.records = static_cast<std::int64_t>(j.old->records.size());
            entry.modelSize = j.old->modelSize;
        }
        return entry;
    }
    entry.modelSize = j.size;
    if (j.absent) {
        entry.kind = JournalEntry::Kind::Unreadable;
        return entry;
    }
    entry.kind = j.Sound() ? JournalEntry::Kind::Sound : JournalEntry::Kind::Damaged;
    if (const auto& journal = j.parsed.journal) {
        entry.model = journal->model;
        entry.convertedAt = journal->convertedAt;
        entry.records = static_cast<std::int64_t>(journal->records.size());
    }
    return entry;
}

// Whether the file at the journal's recorded path is partly converted and
// served by it: the one file that would lose its way back with it.
bool StillNeeded(const StoredJournal& j) {
    const auto* records = j.Records();
    if (!records) return false;
    const std::filesystem::path model = j.legacy ? j.old->model : j.parsed.journal->model;
    files::RegularFile file;
    std::string error;
    if (!file.Open(model, files::RegularFile::Mode::Read, error)) return false;
    const std::uint64_t size = j.legacy ? j.old->modelSize : j.size;
    std::vector<RecordHolds> holds;
    if (file.Size() != size || !InspectRecords(file, *records, holds, error) ||
        FileIsOf(holds) != FileIs::PartlyConverted ||
        std::any_of(holds.begin(), holds.end(), [](RecordHolds h) { return h == RecordHolds::Other; }))
        return false;
    // A damaged journal cannot show its key: its records fitting is all there is.
    if (j.legacy || !j.Sound()) return true;
    ModelKey key;
    const auto spans = FillerSpansOf(*records);
    return KeyOf(file, spans, key, error) && key == j.key;
}

}  // namespace

bool ListJournals(std::vector<JournalEntry>& journals, std::string& error) {
    JournalStore store;
    if (!store.Open(error)) return false;
    journals.clear();
    for (StoredJournal* j : store.All()) {
        store.Load(*j);
        journals.push_back(EntryOf(*j));
    }
    return true;
}

RemoveResult RemoveJournal(const std::string& id, bool force, std::string& error) {
    JournalStore store;
    if (!store.Open(error)) return RemoveResult::Failed;
    StoredJournal* j = store.WithId(id);
    if (!j) return RemoveResult::NotFound;
    store.Load(*j);
    if (!force && StillNeeded(*j)) return RemoveResult::Needed;
    return store.Remove(j->path, error) ? RemoveResult::Removed : RemoveResult::Failed;
}

}  // namespace brennick

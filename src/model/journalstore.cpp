#include "model/journalstore.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <system_error>

#include "base/pathtext.h"
#include "files/durablefile.h"
#include "files/regularfile.h"
#include "files/statefolder.h"
#include "model/hashing.h"

namespace brennick {

namespace {

constexpr std::string_view kSuffix = ".undo";
constexpr std::string_view kLegacySuffix = ".journal";
constexpr std::string_view kPendingSuffix = ".new";
// Below the state folder, one folder for each model size.
constexpr std::string_view kJournalsFolder = "journals";
// Written out in pieces of about this size.
constexpr std::size_t kWriteChunk = std::size_t{1} << 20;

std::string Hex(std::uint64_t value, int digits) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    return text;
}

bool ParseHex64(std::string_view text, std::uint64_t& value) {
    if (text.size() != 16) return false;
    value = 0;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (digit < 0) return false;
        value = value << 4 | static_cast<std::uint64_t>(digit);
    }
    return true;
}

bool EndsWith(std::string_view name, std::string_view suffix) {
    return name.size() >= suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The parts of a journal's name: false for any other name.
bool ParseName(std::string_view name, std::uint64_t& size, ModelKey& key, std::uint64_t& digest) {
    if (!EndsWith(name, kSuffix)) return false;
    name.remove_suffix(kSuffix.size());
    return name.size() == 16 + 1 + 32 + 1 + 16 && name[16] == '-' && name[49] == '-' &&
           ParseHex64(name.substr(0, 16), size) && ParseKey(name.substr(17, 32), key) &&
           ParseHex64(name.substr(50, 16), digest);
}

std::filesystem::path::string_type Native(std::string_view ascii) {
    return std::filesystem::path::string_type(ascii.begin(), ascii.end());
}

// A name no other run will pick: a new journal is private to its run.
std::string UniqueTag() {
    static std::random_device entropy;
    const std::uint64_t now =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return Hex((std::uint64_t{entropy()} << 32 | entropy()) ^ now, 16);
}

}  // namespace

bool StoredJournal::Sound() const {
    if (legacy) return old.has_value();
    if (!loaded || absent || !parsed.sealed || !parsed.journal) return false;
    const Journal& j = *parsed.journal;
    return j.modelSize == size && j.key == key && DigestOf(j.records) == digest;
}

const std::vector<JournalRecord>* StoredJournal::Records() const {
    if (legacy) return old ? &old->records : nullptr;
    return parsed.journal ? &parsed.journal->records : nullptr;
}

std::string JournalNameOf(std::uint64_t size, const ModelKey& key, std::uint64_t digest) {
    return Hex(size, 16) + "-" + HexOf(key) + "-" + Hex(digest, 16) + std::string(kSuffix);
}

std::string JournalIdOf(const std::filesystem::path& file) {
    const std::string name = base::Utf8Of(file.filename());
    return Hex(Hash64({reinterpret_cast<const std::uint8_t*>(name.data()), name.size()}), 16)
        .substr(0, 12);
}

StateFileKind KindOfStateFile(const std::filesystem::path& file) {
    const std::string name = base::Utf8Of(file.filename());
    if (EndsWith(name, kPendingSuffix)) return StateFileKind::Pending;
    if (EndsWith(name, kLegacySuffix)) return StateFileKind::LegacyJournal;
    std::uint64_t size = 0;
    std::uint64_t digest = 0;
    ModelKey key;
    if (ParseName(name, size, key, digest)) return StateFileKind::Journal;
    return StateFileKind::Other;
}

bool JournalStore::Open(std::string& error) {
    const auto folder = files::StateFolder(error);
    if (!folder) {
        openError_ = error;
        return false;
    }
    folder_ = *folder;
    Relist();
    return true;
}

std::filesystem::path JournalsFolderIn(const std::filesystem::path& stateFolder) {
    return stateFolder / Native(kJournalsFolder);
}

std::filesystem::path JournalStore::JournalsFolder() const {
    return folder_.empty() ? folder_ : JournalsFolderIn(folder_);
}

std::filesystem::path JournalStore::FolderOfSize(std::uint64_t size) const {
    return JournalsFolder() / Native(Hex(size, 16));
}

void JournalStore::Relist() {
    // The state folder is looked up anew: the environment may name another.
    std::string error;
    if (const auto folder = files::StateFolder(error); folder && *folder != folder_) {
        folder_ = *folder;
        openError_.clear();
        known_.clear();
    }
    // A new run: what the last one wrote is a candidate now, and each size's
    // folder is listed again when a model of its size is first asked for.
    ++run_;
    listedBySize_.clear();
    legacyNames_.clear();
    legacyBySize_.clear();
    legacyRead_ = false;
    // 1.0.0 kept its journals at the top of the state folder, which holds
    // little else.
    for (const auto& name : NamesIn(folder_))
        if (EndsWith(base::Utf8Of(std::filesystem::path(name)), kLegacySuffix))
            legacyNames_.push_back(name);
    for (auto at = known_.begin(); at != known_.end();) {
        const bool gone = at->second->legacy &&
                          !std::binary_search(legacyNames_.begin(), legacyNames_.end(),
                                              NameOf(at->second->path));
        at = gone ? known_.erase(at) : std::next(at);
    }
}

std::vector<JournalStore::Name> JournalStore::NamesIn(const std::filesystem::path& folder) {
    std::vector<Name> names;
    std::error_code failed;
    std::filesystem::directory_iterator it(folder, failed);
    for (; !failed && it != std::filesystem::directory_iterator(); it.increment(failed))
        names.push_back(NameOf(it->path()));
    // A listing may name a file twice (seen under Wine).
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

const std::vector<StoredJournal*>& JournalStore::ListedOfSize(std::uint64_t size) {
    if (const auto at = listedBySize_.find(size); at != listedBySize_.end()) return at->second;
    if (folder_.empty()) return listedBySize_[size];  // no state folder: no journals
    const std::filesystem::path folder = FolderOfSize(size);
    std::vector<Name> names = NamesIn(folder);
    std::vector<StoredJournal*> listed;
    listed.reserve(names.size());
    for (const Name& name : names) {
        StoredJournal* j = Known(folder / name);
        // A name of the right shape that says another size is no journal of ours.
        if (!j->legacy && j->size == size) listed.push_back(j);
    }
    // Forgotten once gone (removed by the user).
    for (auto at = known_.begin(); at != known_.end();) {
        const StoredJournal& j = *at->second;
        const bool gone = !j.legacy && j.size == size &&
                          !std::binary_search(names.begin(), names.end(), NameOf(j.path));
        at = gone ? known_.erase(at) : std::next(at);
    }
    return listedBySize_.emplace(size, std::move(listed)).first->second;
}

StoredJournal* JournalStore::Known(const std::filesystem::path& path) {
    if (const auto at = known_.find(path.native()); at != known_.end()) return at->second.get();
    auto stored = std::make_unique<StoredJournal>();
    stored->path = path;
    stored->id = JournalIdOf(path);
    const std::string text = base::Utf8Of(path.filename());
    stored->legacy = !ParseName(text, stored->size, stored->key, stored->digest);
    StoredJournal* raw = stored.get();
    known_[path.native()] = std::move(stored);
    return raw;
}

std::vector<StoredJournal*> JournalStore::OfSize(std::uint64_t size) {
    std::vector<StoredJournal*> found = ListedOfSize(size);
    std::erase_if(found, [&](const StoredJournal* j) { return j->writtenInRun == run_; });
    return found;
}

std::vector<StoredJournal*> JournalStore::Named(std::uint64_t size, const ModelKey& key) {
    std::vector<StoredJournal*> found = OfSize(size);
    std::erase_if(found, [&](const StoredJournal* j) { return !(j->key == key); });
    return found;
}

std::vector<StoredJournal*> JournalStore::LegacyOfSize(std::uint64_t size) {
    if (!legacyRead_) {
        // A 1.0.0 journal's size is in its header: known once read.
        legacyRead_ = true;
        for (const Name& name : legacyNames_) {
            StoredJournal* j = Known(folder_ / name);
            Load(*j);
            if (j->old) legacyBySize_.emplace(j->old->modelSize, j);
        }
    }
    std::vector<StoredJournal*> found;
    const auto [from, to] = legacyBySize_.equal_range(size);
    for (auto at = from; at != to; ++at) found.push_back(at->second);
    return found;
}

std::vector<StoredJournal*> JournalStore::All() {
    std::vector<StoredJournal*> all;
    for (const Name& folder : NamesIn(JournalsFolder())) {
        std::uint64_t size = 0;
        const std::string text = base::Utf8Of(std::filesystem::path(folder));
        if (!ParseHex64(text, size) || Hex(size, 16) != text) continue;
        const auto& listed = ListedOfSize(size);
        all.insert(all.end(), listed.begin(), listed.end());
    }
    for (const Name& name : legacyNames_) all.push_back(Known(folder_ / name));
    std::sort(all.begin(), all.end(), [](const StoredJournal* a, const StoredJournal* b) {
        return a->path.filename() < b->path.filename();
    });
    return all;
}

StoredJournal* JournalStore::WithId(const std::string& id) {
    if (id.size() < 6) return nullptr;
    StoredJournal* found = nullptr;
    for (StoredJournal* j : All()) {
        if (j->id.compare(0, id.size(), id) != 0) continue;
        if (found) return nullptr;
        found = j;
    }
    return found;
}

void JournalStore::Load(StoredJournal& journal) {
    if (journal.loaded) return;
    journal.loaded = true;
    const auto bytes = files::ReadWholeFile(journal.path, kMostJournalBytes);
    if (!bytes) {
        // Gone (removed by the user), held by another program on Windows, or
        // larger than any journal of ours: nothing to go by.
        journal.absent = true;
        return;
    }
    if (journal.legacy)
        journal.old = ParseLegacyJournal(*bytes);
    else
        journal.parsed = ParseJournal(*bytes);
}

bool JournalStore::AnyRecording(const std::filesystem::path& model) {
    for (StoredJournal* stored : All()) {
        Load(*stored);
        if (stored->parsed.journal && stored->parsed.journal->model == model) return true;
        if (stored->old && stored->old->model == model) return true;
    }
    return false;
}

bool JournalStore::Keep(const Journal& journal, std::filesystem::path& path, bool& created,
                        std::string& error) {
    created = false;
    if (folder_.empty()) {
        error = openError_.empty() ? "no state folder" : openError_;
        return false;
    }
    const std::uint64_t digest = DigestOf(journal.records);
    const std::filesystem::path folder = FolderOfSize(journal.modelSize);
    path = folder / Native(JournalNameOf(journal.modelSize, journal.key, digest));
    const auto there = [&] {
        std::error_code failed;
        return std::filesystem::exists(path, failed);
    };
    // The same journal is kept already: made durable, whoever wrote it. One
    // that something else has damaged is never taken for it.
    if (const auto at = known_.find(path.native());
        at != known_.end() && at->second->writtenInRun == run_) {
        dirty_.insert(folder.native());
        return files::FlushExisting(path, error);
    }
    if (there()) return KeepExisting(path, digest, error);
    if (!MakeFolderOfSize(folder, error)) return false;
    std::filesystem::path pending = path;
    pending += Native("." + UniqueTag() + std::string(kPendingSuffix));
    files::DurableFile file;
    bool written = file.Create(pending, error);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(kWriteChunk + 64);
    AppendHeaderEntry(bytes, journal);
    std::uint64_t total = 0;
    for (std::size_t i = 0; written && i < journal.records.size(); ++i) {
        AppendRecordEntry(bytes, journal.records[i]);
        if (bytes.size() < kWriteChunk) continue;
        total += bytes.size();
        written = total <= kMostJournalBytes && file.Append(bytes, error);
        if (total > kMostJournalBytes) error = "too many records to keep";
        bytes.clear();
    }
    if (written) {
        AppendSealEntry(bytes, journal.records.size(), digest);
        written = total + bytes.size() <= kMostJournalBytes && file.Append(bytes, error) &&
                  file.Flush(error);
        if (error.empty() && !written) error = "too many records to keep";
    }
    if (written && beforeNaming) beforeNaming();
    bool alreadyExists = false;
    if (written) written = file.NameWithoutReplacing(pending, path, alreadyExists, error);
    if (!written) {
        std::string ignored;
        file.Close(ignored);
        std::error_code gone;
        std::filesystem::remove(pending, gone);
        // Another run kept the same journal a moment ago.
        if (!alreadyExists) return false;
        error.clear();
        return KeepExisting(path, digest, error);
    }
    created = true;
    Known(path)->writtenInRun = run_;
    dirty_.insert(folder.native());
    return true;
}

bool JournalStore::KeepExisting(const std::filesystem::path& path, std::uint64_t digest,
                                std::string& error) {
    StoredJournal probe;
    probe.path = path;
    const std::string name = base::Utf8Of(path.filename());
    ParseName(name, probe.size, probe.key, probe.digest);
    Load(probe);
    if (!probe.Sound() || probe.digest != digest) {
        error = "the journal " + name + " is damaged";
        return false;
    }
    dirty_.insert(path.parent_path().native());
    return files::FlushExisting(path, error);
}

bool JournalStore::MakeFolderOfSize(const std::filesystem::path& folder, std::string& error) {
    std::error_code failed;
    if (std::filesystem::is_directory(folder, failed)) return true;
    if (!files::MakePrivateFolder(JournalsFolder(), error)) return false;
    // Made durable with the journals named in it (FlushFolder), not alone.
    bool made = std::filesystem::create_directory(folder, failed);
    if (failed) {
        error = "cannot make the folder " + base::Utf8Of(folder) + ": " + failed.message();
        return false;
    }
    if (made) {
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, failed);
        dirty_.insert(JournalsFolder().native());
    }
    return true;
}

bool JournalStore::FlushFolder(std::string& error) {
    while (!dirty_.empty()) {
        const auto at = dirty_.begin();
        if (!files::FlushFolder(std::filesystem::path(*at), error)) return false;
        dirty_.erase(at);
    }
    return true;
}

bool JournalStore::Remove(const std::filesystem::path& path, std::string& error) {
    if (!files::RemoveDurably(path, error)) return false;
    const auto at = known_.find(path.native());
    if (at == known_.end()) return true;
    StoredJournal* gone = at->second.get();
    if (gone->legacy) std::erase(legacyNames_, NameOf(path));
    else if (const auto listed = listedBySize_.find(gone->size); listed != listedBySize_.end())
        std::erase(listed->second, gone);
    for (auto old = legacyBySize_.begin(); old != legacyBySize_.end();)
        old = old->second == gone ? legacyBySize_.erase(old) : std::next(old);
    known_.erase(at);
    return true;
}

std::string JournalError(const std::string& doing, const JournalStore& store,
                         const std::string& reason) {
    if (store.Folder().empty()) return doing + " the journal: " + reason;
    return doing + " the journal in " + base::Utf8Of(store.Folder()) + ": " + reason;
}

}  // namespace brennick

// The journals in the user's state folder (files/statefolder.h): listed,
// read, written and removed.
//
// A journal's name says what it serves: the model's size, its key
// (model/modelkey.h) and the digest of its records, with a suffix of its
// own. It lives in a folder of the model's size:
//
//   journals/<size: 16 hex>/<size: 16 hex>-<key: 32 hex>-<digest: 16 hex>.undo
//
// so that finding the journals of a model opens one small folder, however
// many journals of other sizes there are. Two Converts that would keep the
// same journal keep one file. A journal is written under a name private to
// its run (the name, a random tag, ".new"), flushed, and given its name
// without ever replacing one; the folders are flushed once for many new
// names (FlushFolder). It is never written again. The journals of 1.0.0 end
// in ".journal" and lie at the top of the state folder
// (model/legacyjournal.h).
//
// A store lists a size's folder the first time a run asks for that size, and
// reads a journal only when asked, once: journals never change, so what was
// read stays true for as long as the file is there. A window keeps its store
// and starts each run with Relist; what it read stays read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <string>
#include <vector>

#include "model/journal.h"
#include "model/legacyjournal.h"
#include "model/modelkey.h"

namespace brennick {

struct StoredJournal {
    std::filesystem::path path;
    std::string id;  // what a user names it by: 12 hex digits from its name
    bool legacy = false;
    // From the name (the current format only).
    std::uint64_t size = 0;
    ModelKey key;
    std::uint64_t digest = 0;

    // The run of its store that wrote it: no candidate in that run.
    std::uint64_t writtenInRun = 0;

    // Filled in by JournalStore::Load.
    bool loaded = false;
    bool absent = false;  // listed, but gone or not to be opened now
    ParsedJournal parsed;                // the current format
    std::optional<LegacyJournal> old;    // the format of 1.0.0

    // Sound: sealed, and its header and records what its name says.
    bool Sound() const;
    // A journal of ours that is not sound: changed by something else. What
    // could be read of it is in parsed.
    bool Damaged() const { return loaded && !absent && !legacy && !Sound(); }
    // The records, whichever format.
    const std::vector<JournalRecord>* Records() const;
};

// The name of a journal, and the id of a journal file's name.
std::string JournalNameOf(std::uint64_t size, const ModelKey& key, std::uint64_t digest);
std::string JournalIdOf(const std::filesystem::path& file);

// The folder of the journals below a state folder.
std::filesystem::path JournalsFolderIn(const std::filesystem::path& stateFolder);

// What a file in the state folder is, by its name.
enum class StateFileKind { Journal, LegacyJournal, Pending, Other };
StateFileKind KindOfStateFile(const std::filesystem::path& file);

class JournalStore {
  public:
    // Finds the state folder and lists its top. False, with error set, when there
    // is no state folder (no home folder); a folder not made yet is empty.
    bool Open(std::string& error);
    // Lists the folder again; journals read stay read, those gone go.
    void Relist();
    const std::filesystem::path& Folder() const { return folder_; }

    // The journals listed of a model of size, and of size and key, in the
    // current format; journals this store wrote in this run are not among them.
    std::vector<StoredJournal*> OfSize(std::uint64_t size);
    std::vector<StoredJournal*> Named(std::uint64_t size, const ModelKey& key);
    // The journals of 1.0.0 whose header says size, read.
    std::vector<StoredJournal*> LegacyOfSize(std::uint64_t size);
    // Every journal listed, in the order of their names.
    std::vector<StoredJournal*> All();
    // The journal whose id is id, or the one id is the start of (at least
    // six digits); nothing when none is, or more than one.
    StoredJournal* WithId(const std::string& id);

    // Reads the journal, once.
    void Load(StoredJournal& journal);
    // Whether a journal records this path as its model's (reading every
    // journal, once): what tells a file that was converted and changed since
    // from one never converted.
    bool AnyRecording(const std::filesystem::path& model);

    // Keeps a journal: written, flushed and named, or, when a journal of its
    // name is there already, that one flushed. path gets its place, created
    // says whether this call wrote it. Its name is durable once FlushFolder
    // has run.
    bool Keep(const Journal& journal, std::filesystem::path& path, bool& created,
              std::string& error);
    // Flushes the folder, if a journal was named since the last flush.
    bool FlushFolder(std::string& error);

    // Removes a journal file, durably (the user's removal, and a 1.0.0
    // journal once its successor is durable).
    bool Remove(const std::filesystem::path& path, std::string& error);

    // For tests: called by Keep with the new journal written and flushed
    // under its private name, before it is named.
    std::function<void()> beforeNaming;

    // The folder of the journals, and that of one model size's.
    std::filesystem::path JournalsFolder() const;
    std::filesystem::path FolderOfSize(std::uint64_t size) const;

  private:
    using Name = std::filesystem::path::string_type;
    static Name NameOf(const std::filesystem::path& path) { return path.filename().native(); }
    static std::vector<Name> NamesIn(const std::filesystem::path& folder);
    // The journals of a model size, listed once a run.
    const std::vector<StoredJournal*>& ListedOfSize(std::uint64_t size);
    // The journal of that path, made known (its name parsed) the first time.
    StoredJournal* Known(const std::filesystem::path& path);
    bool KeepExisting(const std::filesystem::path& path, std::uint64_t digest, std::string& error);
    bool MakeFolderOfSize(const std::filesystem::path& folder, std::string& error);

    std::filesystem::path folder_;
    std::string openError_;  // why there is no folder
    // This run's listings: the journals in each size's folder that was
    // asked for, and the names of 1.0.0's journals.
    std::unordered_map<std::uint64_t, std::vector<StoredJournal*>> listedBySize_;
    std::vector<Name> legacyNames_;
    // Journals looked at closer, by path, kept across runs: each is read once.
    std::unordered_map<Name, std::unique_ptr<StoredJournal>> known_;
    std::multimap<std::uint64_t, StoredJournal*> legacyBySize_;
    bool legacyRead_ = false;
    std::uint64_t run_ = 1;             // Relist counts them; 0 is never one
    std::set<Name> dirty_;              // folders with entries not flushed yet
};

// An error about the journals, naming their folder: "cannot write the journal
// in FOLDER: REASON".
std::string JournalError(const std::string& doing, const JournalStore& store,
                         const std::string& reason);

}  // namespace brennick

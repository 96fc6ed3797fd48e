// A model's journal as a file in the user's state folder: found, read,
// written anew under a name private to its run, marked and removed. What the
// journal holds, and the one rule for whether it fits its model, are in
// model/journal.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/durablefile.h"
#include "files/fileidentity.h"
#include "files/regularfile.h"
#include "model/journal.h"

namespace brennick {

// The journal file of one model, read, written anew, marked and removed.
class JournalFile {
  public:
    // The place of the journal of the model at this path, with this
    // identity. False, with error set, when there is no state folder.
    bool Locate(const std::filesystem::path& model, const files::FileIdentity& identity,
                std::string& error);
    const std::filesystem::path& Path() const { return path_; }
    const std::filesystem::path& Folder() const { return folder_; }
    // The model's path as journals hold it: absolute, links resolved.
    const std::filesystem::path& Model() const { return model_; }

    // The journal as it stands where Locate or Find put it: nothing when
    // there is none, or when it is no sound journal.
    std::optional<Journal> Read() const;
    // The journal of the model open in file, whatever name or mount the model
    // has now: the one named after its identity, or else one whose model had
    // the same file number on another device (a drive mounted again) or the
    // same path, if it fits the file (FitOf). Later calls act on the journal
    // found.
    std::optional<Journal> Find(files::RegularFile& model);

    // Writes a new journal under a name of its own, unique to this run and
    // never touched by another: first the bytes of start
    // (a header, or the whole entries of the journal it goes on from), then
    // each record added. Commit flushes it and puts it in place over the
    // earlier one; until then the earlier one stands, and Abandon removes the
    // new one.
    bool Begin(std::span<const std::uint8_t> start, std::string& error);
    bool Add(std::uint64_t offset, std::span<const std::uint8_t> original, std::string& error);
    bool Commit(std::string& error);
    void Abandon();

    // The whole entries of the journal as it stands, to begin one that goes
    // on from it; nothing when they cannot be read.
    std::optional<std::vector<std::uint8_t>> WholeEntries(const Journal& journal) const;

    // Opens the journal in place to add marks after its whole entries.
    bool Reopen(const Journal& journal, std::string& error);
    // Appends one mark (complete, undoing) to the journal committed or
    // reopened, and flushes it.
    bool Mark(std::span<const std::uint8_t> entry, std::string& error);
    // Removes the journal, durably.
    bool Remove(std::string& error);

  private:
    bool WritePending(std::string& error);

    std::filesystem::path folder_;
    std::filesystem::path path_;
    std::filesystem::path model_;
    files::FileIdentity identity_;
    std::filesystem::path pending_;  // the new journal until it is committed
    files::DurableFile file_;
    std::vector<std::uint8_t> buffer_;  // records not yet written
    std::uint64_t written_ = 0;         // bytes of the new journal written so far
};

// An error about the journal, naming its folder: "cannot write the journal in
// FOLDER: REASON" for doing "cannot write".
std::string JournalError(const std::string& doing, const JournalFile& journal,
                         const std::string& reason);

// What a file in the state folder is, by its name: a journal, a new journal
// still being written by its run, or something else.
enum class StateFileKind { Journal, Pending, Other };
StateFileKind KindOfStateFile(const std::filesystem::path& file);

// A journal file's bytes, if it can be read and is no larger than a journal
// can be.
std::optional<std::vector<std::uint8_t>> ReadJournalFile(const std::filesystem::path& file);

}  // namespace brennick

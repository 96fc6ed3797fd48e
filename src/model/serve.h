// Which journals serve a model: the rules that Convert, check and undo share.
//
// 1. Key. A model's key (model/modelkey.h) is the hash of its size and its
//    converted form. The original, the converted file and every state that
//    whole overwrites leave (a Convert or undo cut short between records, a
//    power cut that kept some writes) share it; a torn record changes it;
//    different originals that convert alike share it too.
// 2. Serve. A journal serves a file when the file has its size, no journaled
//    record holds anything but its filler, its original bytes or a mix of
//    the two, and the key of the file with the journal's filler laid over
//    those records is the journal's. The records are tested first (a few
//    reads; most strangers fail there), the hash only then.
// 3. Find. First the journals named with the file's size and key; when none
//    serves (a record may be torn), every journal of the file's size, each
//    with the serve test. Whether a run was cut short is never read from a
//    journal: what the file needs is read from its records (rule 10).
// 4. Choose. Journals with the same records count as one. When those that
//    serve disagree, Convert finishing a torn record takes any of them if
//    their offsets agree and otherwise refuses; undo takes the one whose
//    recorded identity is the file's, when exactly one is, and otherwise
//    refuses with the list, from which the user may name one. Never the
//    newest by default. (model/convert.cpp, model/undo.cpp)
// 5. Changed outside the records (undo only). When none serves but one of
//    the file's size has every record holding filler, undo takes it only if
//    its recorded identity or path is the file's and it is the only such
//    journal, and says that the file was changed outside its records.
// 6. Sealed before the first write, never written again
//    (model/journalstore.h). A damaged journal blocks a file (Convert and
//    undo refuse, check names it) only when its readable records fit that
//    file: its size, and each record holding filler, original or a mix. One
//    whose header does not read blocks the files its name fits: their size
//    and the key of their converted form.
// 10. What a file is, is read from its records under the journal that
//    serves it: converted (all filler), original (all originals), or partly
//    converted (anything else: a Convert or undo cut short).
// 12. A journal of 1.0.0 serves a file when it fits as 1.0.0 judged it and
//    its recorded identity is the file's; by its recorded path alone only
//    when no other journal serves the file (undo then asks).
//
// Rules 7 to 9, 11 and 13 are about keeping journals: model/journalstore.h,
// model/convert.h and model/journals.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/fileidentity.h"
#include "files/regularfile.h"
#include "model/journal.h"
#include "model/journalstore.h"
#include "model/failure.h"
#include "model/modelkey.h"
#include "model/references.h"

namespace brennick {

// What the search reads of a file: a file of up to kWholeBytes is read once,
// whole, and its records compared in memory (a search may test thousands of
// journals of its size); a larger one is read record by record.
class ModelView {
  public:
    static constexpr std::uint64_t kWholeBytes = std::uint64_t{16} << 20;

    explicit ModelView(files::RegularFile& file) : file_(file) {}
    files::RegularFile& File() { return file_; }
    // InspectRecords and KeyOf (model/journal.h, model/modelkey.h), on the file.
    bool Inspect(std::span<const JournalRecord> records, std::vector<RecordHolds>& holds,
                 std::string& error);
    bool Key(std::span<const FillerSpan> spans, ModelKey& key, std::string& error);

  private:
    bool Load(std::string& error);

    files::RegularFile& file_;
    bool tried_ = false;
    bool whole_ = false;
    std::vector<std::uint8_t> bytes_;
};

enum class FileIs { Original, Converted, PartlyConverted };
FileIs FileIsOf(std::span<const RecordHolds> holds);

// What the one read of a file gives the search: the key of its converted form
// as a Convert now would make it (its plan's filler laid over), and those
// spans.
struct FileReading {
    ModelKey key;
    std::vector<FillerSpan> spans;
};

// The reading for the file as its plan found it (model/plan.h): every
// overwrite's span, and the key. False, with error set, when a read fails.
struct Plan;
bool ReadingOf(files::RegularFile& file, const Plan& plan, FileReading& reading,
               std::string& error);

// One look at a model (the window's Check): its counts and its reading,
// with what tells whether a later run may take them instead of reading the
// file again (UndoOptions::look): the same file, by the same name, unchanged.
struct ModelLook {
    std::filesystem::path path;
    std::optional<files::FileIdentity> identity;
    files::FileStamp stamp;
    ReferenceCounts counts;  // none when the file could not be opened
    FileReading reading;
    std::string error;       // why the file could not be read; empty: it was
    Failure failure;         // the kind of that error
    bool StillOf(const files::RegularFile& file, const std::filesystem::path& opened) const;
};
ModelLook LookAt(const std::filesystem::path& path);

struct Serving {
    StoredJournal* journal = nullptr;
    std::vector<RecordHolds> holds;
    FileIs is = FileIs::Original;
    bool torn = false;        // a record holds a mix
    bool byPathOnly = false;  // a 1.0.0 journal, by its recorded path alone
    const std::vector<JournalRecord>& Records() const { return *journal->Records(); }
};

struct Found {
    std::vector<Serving> serving;         // one for each set of records
    std::vector<StoredJournal*> damaged;  // damaged, and their readable records fit
    std::vector<Serving> filledOnly;      // rule 5's candidates (asked for by undo)
    std::string error;                    // a read of the file failed
};

struct FindOptions {
    bool filledOnly = false;  // look for rule 5's candidates too
};

// The journals that serve the open file (rules 2, 3, 6 and 12). path is the
// name it was opened by, for a 1.0.0 journal's recorded path.
Found FindServing(ModelView& file, const std::filesystem::path& path, const FileReading& reading,
                  JournalStore& store, const FindOptions& options = {});

// Whether the journal's recorded identity is the file's.
bool IdentityIs(const StoredJournal& journal, const files::FileIdentity& identity);
// Whether the journal records this path (as RecordedPathOf gives it) as its
// model's, whichever format.
bool RecordedAt(const StoredJournal& journal, const std::filesystem::path& recorded);

// "the journal of FILE is damaged (journal ID); nothing was changed": why
// Convert and undo leave a file alone.
std::string DamagedJournalText(const std::string& fileName, const StoredJournal& journal);

// "converted 2026-12-31 21:48 from PATH (journal ID)": how a journal is named
// in a list the user chooses from.
std::string DescribeJournal(const StoredJournal& journal);

// The path a model is recorded by: absolute, links resolved.
std::filesystem::path RecordedPathOf(const std::filesystem::path& path);

}  // namespace brennick

/*
 * Finds the journals that belong to a model file by comparing their records with the file's bytes,
 * and hashes only when that comparison cannot settle it. A caller first gets a FileReading, from
 * ReadingOf or from an earlier LookAt, and hands it to FindServing with a ModelView on the same
 * open file. FindServing passes candidates from the store through Search, which files each one in
 * the shared Found as serving, damaged or filled only. ModelView answers from one copy in memory
 * when the file is small enough, so testing many journals costs one read.
 */
#include "model/serve.h"

#include <algorithm>
#include <system_error>

#include "base/localtime.h"
#include "base/pathtext.h"
#include "model/plan.h"

namespace brennick {

namespace {

// True for an empty list as well, which is why Try asks for a matching key too when a damaged
// journal has no readable record.
bool Fits(std::span<const RecordHolds> holds) {
    return std::none_of(holds.begin(), holds.end(),
                        [](RecordHolds h) { return h == RecordHolds::Other; });
}

bool AllAre(std::span<const RecordHolds> holds, RecordHolds what) {
    return std::all_of(holds.begin(), holds.end(), [what](RecordHolds h) { return h == what; });
}

// Whether the file with the journal's filler laid over is the file with the
// reading's laid over, as far as can be told without hashing: every span of
// the reading is one of the journal's, and every other record of the journal
// holds its filler already.
bool SameOverlay(std::span<const JournalRecord> records, std::span<const RecordHolds> holds,
                 std::span<const FillerSpan> spans) {
    // Both lists are walked once, so they must be in ascending offset order. With records at 100,
    // 200 and 300 and spans at 100 and 300, the record at 200 has no span and must already hold
    // filler for the two overlays to be equal.
    std::size_t s = 0;
    for (std::size_t r = 0; r < records.size(); ++r) {
        if (s < spans.size() && spans[s].offset == records[r].offset &&
            spans[s].size == records[r].size) {
            ++s;
            continue;
        }
        // The span starts before this record and later records start further on, so no record can
        // match it any more: the reading lays filler where the journal has none.
        if (s < spans.size() && spans[s].offset < records[r].offset) return false;
        // The reading's key hashed this record's bytes as they stand in the file, so laying the
        // journal's filler over them changes nothing only if they are filler now.
        if (holds[r] != RecordHolds::Filler) return false;
    }
    return s == spans.size();
}

Serving Make(StoredJournal* journal, std::vector<RecordHolds> holds) {
    Serving serving;
    serving.journal = journal;
    // The state and the torn flag are taken from holds before it is moved into the result below;
    // after the move it could no longer be read.
    serving.is = FileIsOf(holds);
    serving.torn = std::any_of(holds.begin(), holds.end(),
                               [](RecordHolds h) { return h == RecordHolds::Mix; });
    serving.holds = std::move(holds);
    return serving;
}

class Search {
  public:
    Search(ModelView& file, const FileReading& reading, const FindOptions& options, Found& found)
        : file_(file), reading_(reading), options_(options), found_(found) {}

    // Tests one journal of the current format; true when it serves.
    bool Try(JournalStore& store, StoredJournal* journal) {
        store.Load(*journal);
        if (journal->absent) return false;
        const auto* records = journal->Records();
        std::vector<RecordHolds> holds;
        if (journal->Damaged()) {
            // Not even its header reads: its name alone says what it served,
            // the file's size and the key of its converted form.
            if (!records) {
                if (journal->key == reading_.key) found_.damaged.push_back(journal);
                return false;
            }
            // What could be read of it: the header, and the records up to the
            // damage. With none of those, it fits every file of its size: its
            // name's key says which.
            if (journal->parsed.journal->modelSize == file_.File().Size() &&
                (!records->empty() || journal->key == reading_.key) &&
                Inspect(*records, holds) && Fits(holds))
                found_.damaged.push_back(journal);
            return false;
        }
        if (!Inspect(*records, holds) || !Fits(holds)) return false;
        // The reading's key stands in for a hash of the file when both overlays give the same
        // bytes; otherwise the key is computed afresh with this journal's filler.
        ModelKey key = reading_.key;
        if (!SameOverlay(*records, holds, reading_.spans)) {
            const auto spans = FillerSpansOf(*records);
            std::string error;
            if (!file_.Key(spans, key, error)) {
                Failed(error);
                return false;
            }
        }
        if (key == journal->key) {
            found_.serving.push_back(Make(journal, std::move(holds)));
            return true;
        }
        // Every record holds filler and yet the key differs, so the difference lies in bytes
        // outside the records. holds is still intact here, since it is moved only on the branch
        // that returns.
        if (options_.filledOnly && AllAre(holds, RecordHolds::Filler))
            found_.filledOnly.push_back(Make(journal, std::move(holds)));
        return false;
    }

    // A failed read counts as no match and the search goes on, so whoever uses the result must
    // look at Found::error before trusting an empty list.
    bool Inspect(std::span<const JournalRecord> records, std::vector<RecordHolds>& holds) {
        std::string error;
        if (file_.Inspect(records, holds, error)) return true;
        Failed(error);
        return false;
    }

  private:
    void Failed(const std::string& error) {
        // The first error is kept; later ones do not replace it.
        if (found_.error.empty()) found_.error = error;
    }

    ModelView& file_;
    const FileReading& reading_;
    const FindOptions& options_;
    Found& found_;
};

// Journals with the same records count as one: the first stays.
void CountSameAsOne(std::vector<Serving>& serving) {
    std::vector<Serving> distinct;
    for (Serving& s : serving) {
        // Compares with the journals kept so far, so the order of the input decides which of
        // several equal ones survives.
        const bool seen = std::any_of(distinct.begin(), distinct.end(), [&](const Serving& d) {
            return d.Records() == s.Records();
        });
        if (!seen) distinct.push_back(std::move(s));
    }
    serving = std::move(distinct);
}

}  // namespace

bool ReadingOf(files::RegularFile& file, const Plan& plan, FileReading& reading,
               std::string& error) {
    reading.spans.clear();
    reading.spans.reserve(plan.overwrites.size());
    for (const Overwrite& overwrite : plan.overwrites)
        reading.spans.push_back({overwrite.Offset(), FillerSize(overwrite.Offset(), file.Size())});
    // The key is hashed with these spans laid over the file, so the list must be complete before
    // this call.
    return KeyOf(file, reading.spans, reading.key, error);
}

bool ModelLook::StillOf(const files::RegularFile& file, const std::filesystem::path& opened) const {
    // The test that identity is set matters: two unknown identities would compare equal and let a
    // look pass for a file nobody could identify. Paths are compared as written, so another
    // spelling of the same path is refused.
    return error.empty() && opened == path && identity && files::IdentityOf(file) == identity &&
           files::StampOf(file) == stamp;
}

ModelLook LookAt(const std::filesystem::path& path) {
    ModelLook look;
    look.path = path;
    files::RegularFile file;
    if (!file.Open(path, files::RegularFile::Mode::Read, look.error)) {
        look.failure = FailureOfOpen(file.Refusal(), look.error);
        return look;
    }
    look.identity = files::IdentityOf(file);
    look.stamp = files::StampOf(file);
    // A file changed while it is read is no longer as stamped: no run takes
    // the look for it (StillOf).
    const Plan plan = FindRecords(file, look.error);
    // Set before the returns below, so a look at a file that is too large still carries its
    // counts.
    look.counts = Saturated(plan.counts);
    if (plan.tooLarge) {
        look.failure = {FailureKind::TooLarge, {}};
        return look;
    }
    if (look.error.empty()) ReadingOf(file, plan, look.reading, look.error);
    if (!look.error.empty()) look.failure = SystemFailure(FailureKind::ReadError, look.error);
    return look;
}

// True when bytes_ holds the whole file. False with error empty means the caller should read from
// the file itself; false with error set means the read just failed. The read is tried once, so a
// call after a failed one returns false without an error.
bool ModelView::Load(std::string& error) {
    if (tried_) return whole_;
    tried_ = true;
    // A file of exactly 16777216 bytes is still read whole; one byte more and nothing is
    // allocated.
    if (file_.Size() > kWholeBytes) return false;
    bytes_.resize(static_cast<std::size_t>(file_.Size()));
    const std::size_t got = file_.ReadAt(0, bytes_, error);
    whole_ = error.empty() && got == bytes_.size();
    if (!whole_) bytes_.clear();
    return whole_;
}

bool ModelView::Inspect(std::span<const JournalRecord> records, std::vector<RecordHolds>& holds,
                        std::string& error) {
    // error must be empty on entry, because its being empty is what allows the fallback to reading
    // record by record.
    if (!Load(error)) return error.empty() && InspectRecords(file_, records, holds, error);
    holds.clear();
    holds.reserve(records.size());
    for (const JournalRecord& record : records) {
        // Cuts the record off at the end of the file. In a file of 1000 bytes, a record at 990 of
        // size 20 is compared with the 10 bytes that exist, and one at 1000 with an empty span,
        // since subspan must not start beyond the data.
        const std::uint64_t end = std::min<std::uint64_t>(record.offset + record.size, bytes_.size());
        const std::span<const std::uint8_t> now =
            record.offset >= end ? std::span<const std::uint8_t>()
                                 : std::span(bytes_).subspan(static_cast<std::size_t>(record.offset),
                                                             static_cast<std::size_t>(end - record.offset));
        holds.push_back(Compare(record, now));
    }
    return true;
}

bool ModelView::Key(std::span<const FillerSpan> spans, ModelKey& key, std::string& error) {
    if (!Load(error)) return error.empty() && KeyOf(file_, spans, key, error);
    key = KeyOfBytes(bytes_, spans);
    return true;
}

// An empty list counts as converted, because that test comes first. One filler and one original
// record make a partly converted file, as does a single mix. Other would land there too, so the
// records must be found to fit beforehand.
FileIs FileIsOf(std::span<const RecordHolds> holds) {
    if (AllAre(holds, RecordHolds::Filler)) return FileIs::Converted;
    if (AllAre(holds, RecordHolds::Original)) return FileIs::Original;
    return FileIs::PartlyConverted;
}

// The legacy flag decides which of the two parsed forms is consulted; a journal without that form
// matches nothing.
bool IdentityIs(const StoredJournal& journal, const files::FileIdentity& identity) {
    if (journal.legacy) return journal.old && journal.old->identity == identity;
    return journal.parsed.journal && journal.parsed.journal->identity == identity;
}

bool RecordedAt(const StoredJournal& journal, const std::filesystem::path& recorded) {
    if (journal.legacy) return journal.old && journal.old->model == recorded;
    return journal.parsed.journal && journal.parsed.journal->model == recorded;
}

std::string DamagedJournalText(const std::string& fileName, const StoredJournal& journal) {
    return "the journal of " + fileName + " is damaged (journal " + journal.id +
           "); nothing was changed";
}

std::filesystem::path RecordedPathOf(const std::filesystem::path& path) {
    std::error_code failed;
    auto recorded = std::filesystem::weakly_canonical(path, failed);
    // absolute clears the code when it succeeds, so the next test concerns this call alone. If
    // both fail, the path is used as it was given.
    if (failed) recorded = std::filesystem::absolute(path, failed);
    if (failed) recorded = path;
    return recorded;
}

std::string DescribeJournal(const StoredJournal& journal) {
    std::string text = "converted ";
    if (journal.parsed.journal) {
        text += base::LocalMinuteText(journal.parsed.journal->convertedAt) + " from " + base::Utf8Of(journal.parsed.journal->model);
    } else if (journal.old) {
        text += "by Brennick 1.0.0 from " + base::Utf8Of(journal.old->model);
    }
    return text + " (journal " + journal.id + ")";
}

Found FindServing(ModelView& file, const std::filesystem::path& path, const FileReading& reading,
                  JournalStore& store, const FindOptions& options) {
    Found found;
    Search search(file, reading, options, found);
    const std::uint64_t size = file.File().Size();
    const auto named = store.Named(size, reading.key);
    // Goes through all the named journals even after one serves, so that journals which disagree
    // are all reported.
    for (StoredJournal* journal : named) search.Try(store, journal);
    // A torn record changes the reading's key, so the lookup by name misses its journal. Try lays
    // that journal's filler over the torn record before hashing and can still match it.
    if (found.serving.empty()) {
        for (StoredJournal* journal : store.OfSize(size))
            if (std::find(named.begin(), named.end(), journal) == named.end())
                search.Try(store, journal);
    }

    const auto identity = files::IdentityOf(file.File());
    std::vector<Serving> byPath;
    const auto legacy = store.LegacyOfSize(size);
    // The path is resolved only when there are legacy journals to compare it with.
    const std::filesystem::path recorded = legacy.empty() ? path : RecordedPathOf(path);
    for (StoredJournal* journal : legacy) {
        std::vector<RecordHolds> holds;
        if (!journal->old || !search.Inspect(journal->old->records, holds) ||
            !LegacyFits(*journal->old, holds, size))
            continue;
        if (identity && journal->old->identity == *identity)
            found.serving.push_back(Make(journal, std::move(holds)));
        else if (journal->old->model == recorded)
            byPath.push_back(Make(journal, std::move(holds)));
    }
    // Decided after the whole loop, because a later legacy journal may still match by identity and
    // then rules out those known by path alone.
    if (found.serving.empty()) {
        for (Serving& s : byPath) {
            s.byPathOnly = true;
            found.serving.push_back(std::move(s));
        }
    }
    // Current journals were added before legacy ones, so where both have the same records the
    // current one stays.
    CountSameAsOne(found.serving);
    return found;
}

}  // namespace brennick

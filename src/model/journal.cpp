#include "model/journal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <system_error>
#include <type_traits>

#include "base/bytereader.h"
#include "base/pathtext.h"
#include "files/runlock.h"
#include "files/statefolder.h"

namespace brennick {

namespace {

enum class Kind : std::uint8_t { Header = 'H', Record = 'R', Complete = 'C', Undoing = 'U' };

constexpr std::array<std::uint8_t, 8> kMagic = {'B', 'R', 'N', 'K', 'J', 'R', 'N', 'L'};
constexpr std::uint16_t kVersion = 1;
// The same, with the high half of a 128-bit file ID after the file ID.
constexpr std::uint16_t kVersionWideId = 2;
// Kind, payload size, checksum.
constexpr std::size_t kEntryOverhead = 1 + 4 + 4;
// A header holds a path; nothing else comes near this.
constexpr std::uint32_t kMostPayload = 1u << 20;
// A journal larger than this is no journal of ours: even a model of 256 MiB
// with a record every 20 bytes needs half of it.
constexpr std::uint64_t kMostJournalBytes = std::uint64_t{1} << 30;
// What the marks after the last record can add (complete, then undoing), so
// that a journal at the cap can still be read once marked.
constexpr std::uint64_t kRoomForMarks = 256;
// Written out in pieces of about this size.
constexpr std::size_t kWriteChunk = std::size_t{1} << 20;

constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}();

// CRC-32 as zlib and PNG compute it.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (const std::uint8_t b : bytes) c = kCrcTable[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Appends one entry: kind, size, payload (written by fill), checksum.
template <typename Fill>
void AppendEntry(std::vector<std::uint8_t>& out, Kind kind, Fill fill) {
    const std::size_t start = out.size();
    out.push_back(static_cast<std::uint8_t>(kind));
    base::AppendLe(out, std::uint32_t{0});
    fill(out);
    base::StoreLe(out.data() + start + 1, static_cast<std::uint32_t>(out.size() - start - 5));
    base::AppendLe(out, Crc32(std::span(out).subspan(start)));
}

// A path as its native code units, little-endian: bytes on Linux, UTF-16 on
// Windows. A journal is only ever read on the system that wrote it.
using PathUnit = std::filesystem::path::value_type;

void PutPath(std::vector<std::uint8_t>& out, const std::filesystem::path& path) {
    for (const PathUnit unit : path.native())
        base::AppendLe(out, static_cast<std::make_unsigned_t<PathUnit>>(unit));
}

std::optional<std::filesystem::path> GetPath(std::span<const std::uint8_t> bytes) {
    if (bytes.size() % sizeof(PathUnit) != 0) return std::nullopt;
    std::filesystem::path::string_type text;
    for (std::size_t i = 0; i < bytes.size(); i += sizeof(PathUnit))
        text.push_back(
            static_cast<PathUnit>(base::LoadLe<std::make_unsigned_t<PathUnit>>(bytes.data() + i)));
    return std::filesystem::path(std::move(text));
}

constexpr std::size_t kHeaderFixed = kMagic.size() + 2 + 8 + 8 + 8;

bool ReadHeader(std::span<const std::uint8_t> payload, Journal& journal) {
    if (payload.size() < kHeaderFixed || !std::equal(kMagic.begin(), kMagic.end(), payload.begin()))
        return false;
    const std::uint8_t* p = payload.data() + kMagic.size();
    const std::uint16_t version = base::Le16(p);
    if (version != kVersion && version != kVersionWideId) return false;
    const std::size_t fixed = kHeaderFixed + (version == kVersionWideId ? 8 : 0);
    if (payload.size() < fixed) return false;
    journal.modelSize = base::Le64(p + 2);
    journal.identity.device = base::Le64(p + 10);
    journal.identity.file = base::Le64(p + 18);
    if (version == kVersionWideId) journal.identity.fileHigh = base::Le64(p + 26);
    auto model = GetPath(payload.subspan(fixed));
    if (!model || model->empty()) return false;
    journal.model = std::move(*model);
    return true;
}

bool ReadRecord(std::span<const std::uint8_t> payload, Journal& journal) {
    if (payload.size() < 8 + 1 || payload.size() > 8 + kRecordSize) return false;
    JournalRecord record;
    record.offset = base::Le64(payload.data());
    record.size = static_cast<std::uint8_t>(payload.size() - 8);
    if (record.offset > journal.modelSize || record.size > journal.modelSize - record.offset)
        return false;
    std::copy(payload.begin() + 8, payload.end(), record.original.begin());
    journal.records.push_back(record);
    return true;
}

std::string Hex16(std::uint64_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    return text;
}

constexpr std::string_view kJournalSuffix = ".journal";
constexpr std::string_view kPendingSuffix = ".new";

std::filesystem::path::string_type Native(std::string_view ascii) {
    return std::filesystem::path::string_type(ascii.begin(), ascii.end());
}

std::filesystem::path NameFor(const files::FileIdentity& identity) {
    const std::string high = identity.fileHigh != 0 ? Hex16(identity.fileHigh) : "";
    return Native(Hex16(identity.device) + "-" + high + Hex16(identity.file) +
                  std::string(kJournalSuffix));
}

// A name no other run will pick: a new journal is private to its run.
std::string UniqueTag() {
    static std::random_device entropy;
    const std::uint64_t now =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return Hex16((std::uint64_t{entropy()} << 32 | entropy()) ^ now);
}

bool EndsWith(const std::filesystem::path::string_type& name, std::string_view suffix) {
    const auto tail = Native(suffix);
    return name.size() >= tail.size() &&
           name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

void AppendHeaderEntry(std::vector<std::uint8_t>& out, const std::filesystem::path& model,
                       const files::FileIdentity& identity, std::uint64_t modelSize) {
    AppendEntry(out, Kind::Header, [&](std::vector<std::uint8_t>& payload) {
        payload.insert(payload.end(), kMagic.begin(), kMagic.end());
        const bool wide = identity.fileHigh != 0;
        base::AppendLe(payload, wide ? kVersionWideId : kVersion);
        base::AppendLe(payload, modelSize);
        base::AppendLe(payload, identity.device);
        base::AppendLe(payload, identity.file);
        if (wide) base::AppendLe(payload, identity.fileHigh);
        PutPath(payload, model);
    });
}

void AppendRecordEntry(std::vector<std::uint8_t>& out, std::uint64_t offset,
                       std::span<const std::uint8_t> original) {
    // The one entry written by the thousand: made on the stack, appended at once.
    original = original.first(std::min(original.size(), kRecordSize));
    std::array<std::uint8_t, 5 + 8 + kRecordSize + 4> entry{};
    const std::size_t payload = 8 + original.size();
    entry[0] = static_cast<std::uint8_t>(Kind::Record);
    base::StoreLe(entry.data() + 1, static_cast<std::uint32_t>(payload));
    base::StoreLe(entry.data() + 5, offset);
    std::copy(original.begin(), original.end(), entry.begin() + 13);
    base::StoreLe(entry.data() + 5 + payload, Crc32(std::span(entry).first(5 + payload)));
    out.insert(out.end(), entry.begin(), entry.begin() + static_cast<std::ptrdiff_t>(payload + 9));
}

void AppendCompleteEntry(std::vector<std::uint8_t>& out, const files::FileStamp& model) {
    AppendEntry(out, Kind::Complete, [&](std::vector<std::uint8_t>& payload) {
        base::AppendLe(payload, model.size);
        base::AppendLe(payload, model.changed);
    });
}

void AppendUndoingEntry(std::vector<std::uint8_t>& out) {
    AppendEntry(out, Kind::Undoing, [](std::vector<std::uint8_t>&) {});
}

std::optional<Journal> ParseJournal(std::span<const std::uint8_t> bytes) {
    Journal journal;
    // Records make up nearly all of a journal.
    journal.records.reserve(bytes.size() / (kEntryOverhead + 8 + kRecordSize));
    std::size_t at = 0;
    bool first = true;
    while (bytes.size() - at >= kEntryOverhead) {
        const std::uint8_t* entry = bytes.data() + at;
        const std::uint32_t size = base::Le32(entry + 1);
        if (size > kMostPayload || size > bytes.size() - at - kEntryOverhead) break;
        const auto whole = bytes.subspan(at, 5 + std::size_t{size});
        if (base::Le32(entry + 5 + size) != Crc32(whole)) break;
        const auto payload = whole.subspan(5);
        const auto kind = static_cast<Kind>(entry[0]);
        if (first != (kind == Kind::Header)) break;
        bool sound = true;
        switch (kind) {
            case Kind::Header:
                sound = ReadHeader(payload, journal);
                break;
            case Kind::Record:
                sound = ReadRecord(payload, journal);
                if (sound) journal.state = JournalState::Converting;
                break;
            case Kind::Complete:
                sound = payload.size() == 16;
                if (sound) {
                    journal.completed = {base::Le64(payload.data()),
                                         base::LoadLe<std::int64_t>(payload.data() + 8)};
                    journal.state = JournalState::Complete;
                }
                break;
            case Kind::Undoing:
                sound = payload.empty();
                if (sound) journal.state = JournalState::Undoing;
                break;
            default:
                sound = false;
        }
        if (!sound) break;
        first = false;
        at += whole.size() + 4;
        journal.wholeBytes = at;
    }
    if (first) return std::nullopt;
    return journal;
}

RecordHolds Compare(const JournalRecord& record, std::span<const std::uint8_t> now) {
    if (now.size() != record.size) return RecordHolds::Other;
    const auto filler = record.Filler();
    const auto original = record.Original();
    if (std::equal(now.begin(), now.end(), filler.begin())) return RecordHolds::Filler;
    if (std::equal(now.begin(), now.end(), original.begin())) return RecordHolds::Original;
    for (std::size_t i = 0; i < now.size(); ++i)
        if (now[i] != filler[i] && now[i] != original[i]) return RecordHolds::Other;
    return RecordHolds::Mix;
}

bool InspectRecords(files::RegularFile& model, const Journal& journal,
                    std::vector<RecordHolds>& holds, std::string& error) {
    holds.clear();
    holds.reserve(journal.records.size());
    std::array<std::uint8_t, kRecordSize> now{};
    for (const JournalRecord& record : journal.records) {
        const std::size_t got =
            model.ReadAt(record.offset, std::span(now).first(record.size), error);
        if (!error.empty()) return false;
        holds.push_back(Compare(record, std::span(now).first(got)));
    }
    return true;
}

Fit FitOf(files::RegularFile& model, const Journal& journal, std::vector<RecordHolds>& holds,
          std::string& error) {
    holds.clear();
    if (model.Size() != journal.modelSize) return Fit::Changed;
    if (!InspectRecords(model, journal, holds, error)) return Fit::ReadFailed;
    const bool complete = journal.state == JournalState::Complete;
    const bool fits = std::all_of(holds.begin(), holds.end(), [complete](RecordHolds h) {
        return complete ? h == RecordHolds::Filler : h != RecordHolds::Other;
    });
    return fits ? Fit::Fits : Fit::Changed;
}

bool JournalFile::Locate(const std::filesystem::path& model, const files::FileIdentity& identity,
                         std::string& error) {
    const auto folder = files::StateFolder(error);
    if (!folder) return false;
    folder_ = *folder;
    path_ = folder_ / NameFor(identity);
    pending_.clear();
    identity_ = identity;
    std::error_code failed;
    model_ = std::filesystem::weakly_canonical(model, failed);
    if (failed) model_ = std::filesystem::absolute(model, failed);
    if (failed) model_ = model;
    return true;
}

std::optional<Journal> JournalFile::Read() const {
    if (path_.empty()) return std::nullopt;
    const auto bytes = files::ReadWholeFile(path_, kMostJournalBytes);
    if (!bytes) return std::nullopt;
    auto journal = ParseJournal(*bytes);
    return journal;
}

namespace {

// The start of a journal: enough for its header, which is all a search needs.
constexpr std::uint64_t kHeaderBytes = 64 * 1024;

std::optional<Journal> ReadHeaderOf(const std::filesystem::path& file) {
    files::RegularFile opened;
    std::string error;
    if (!opened.Open(file, files::RegularFile::Mode::Read, error)) return std::nullopt;
    std::vector<std::uint8_t> bytes(
        static_cast<std::size_t>(std::min<std::uint64_t>(opened.Size(), kHeaderBytes)));
    bytes.resize(opened.ReadAt(0, bytes, error));
    return ParseJournal(bytes);
}

}  // namespace

std::optional<Journal> JournalFile::Find(files::RegularFile& model) {
    if (path_.empty()) return std::nullopt;
    if (auto named = Read()) return named;
    // Not under the name of the model's identity: a drive mounted again under
    // another device number, or the model seen under another name. Few
    // journals are kept, and their headers are short.
    std::error_code failed;
    std::filesystem::directory_iterator it(folder_, failed);
    if (failed) return std::nullopt;
    for (const auto& entry : it) {
        const auto& candidate = entry.path();
        if (candidate == path_ || !EndsWith(candidate.filename().native(), kJournalSuffix))
            continue;
        const auto header = ReadHeaderOf(candidate);
        const bool sameFile = header && header->identity.file == identity_.file &&
                              header->identity.fileHigh == identity_.fileHigh;
        if (!header || !(sameFile || header->model == model_))
            continue;
        const auto bytes = files::ReadWholeFile(candidate, kMostJournalBytes);
        auto journal = bytes ? ParseJournal(*bytes) : std::nullopt;
        std::vector<RecordHolds> holds;
        std::string error;
        if (!journal || FitOf(model, *journal, holds, error) != Fit::Fits) continue;
        path_ = candidate;
        return journal;
    }
    return std::nullopt;
}

bool JournalFile::Begin(std::span<const std::uint8_t> start, std::string& error) {
    if (!files::MakePrivateFolder(folder_, error)) return false;
    pending_ = path_;
    pending_ += Native("." + UniqueTag() + std::string(kPendingSuffix));
    buffer_.clear();
    buffer_.reserve(kWriteChunk + 64);
    written_ = start.size();
    if (file_.Create(pending_, error) && file_.Append(start, error)) return true;
    Abandon();
    return false;
}

bool JournalFile::Add(std::uint64_t offset, std::span<const std::uint8_t> original,
                      std::string& error) {
    AppendRecordEntry(buffer_, offset, original);
    if (written_ + buffer_.size() > kMostJournalBytes - kRoomForMarks) {
        error = "too many records to keep";
        return false;
    }
    return buffer_.size() < kWriteChunk || WritePending(error);
}

bool JournalFile::WritePending(std::string& error) {
    const bool written = file_.Append(buffer_, error);
    written_ += buffer_.size();
    buffer_.clear();
    return written;
}

bool JournalFile::Commit(std::string& error) {
    if (pending_.empty()) {
        error = "no journal begun";
        return false;
    }
    if (!WritePending(error) || !file_.Flush(error) ||
        !files::ReplaceDurably(pending_, path_, error))
        return false;
    pending_.clear();
    return true;
}

void JournalFile::Abandon() {
    std::string ignored;
    file_.Close(ignored);
    buffer_.clear();
    if (pending_.empty()) return;
    std::error_code gone;
    std::filesystem::remove(pending_, gone);
    pending_.clear();
}

std::optional<std::vector<std::uint8_t>> JournalFile::WholeEntries(const Journal& journal) const {
    auto bytes = files::ReadWholeFile(path_, kMostJournalBytes);
    if (!bytes || bytes->size() < journal.wholeBytes) return std::nullopt;
    bytes->resize(static_cast<std::size_t>(journal.wholeBytes));
    return bytes;
}

bool JournalFile::Reopen(const Journal& journal, std::string& error) {
    return file_.OpenToAppend(path_, journal.wholeBytes, error);
}

bool JournalFile::Mark(std::span<const std::uint8_t> entry, std::string& error) {
    return file_.Append(entry, error) && file_.Flush(error);
}

bool JournalFile::Remove(std::string& error) {
    std::string ignored;
    file_.Close(ignored);
    return files::RemoveDurably(path_, error);
}

std::string JournalError(const std::string& doing, const JournalFile& journal,
                         const std::string& reason) {
    return doing + " the journal in " + base::Utf8Of(journal.Folder()) + ": " + reason;
}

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
    const auto bytes = files::ReadWholeFile(file, kMostJournalBytes);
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
        const auto name = entry.path().filename().native();
        if (EndsWith(name, kPendingSuffix)) {
            if (OlderThan(entry.path(), kPendingLeftOver)) remove.push_back(entry.path());
        } else if (EndsWith(name, kJournalSuffix) && entry.path() != current &&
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
    const auto marker = *folder / Native("pruned");
    if (std::filesystem::exists(marker, failed) && !OlderThan(marker, kPruneEvery)) return;
    files::DurableFile touch;
    if (!touch.Create(marker, error)) return;
    touch.Close(error);
    PruneJournals(current);
}

}  // namespace brennick

/*
 * Ties a journal on disk to one model, from finding it to removing it. Locate comes first, as it
 * sets the paths that the other methods act on. A new journal goes through Begin, Add and Commit:
 * records gather in buffer_, pass in pieces to a pending file, and take the journal's name only at
 * Commit, while Abandon drops them. Marks go through the same file_, after Commit or Reopen. Find
 * can point path_ at another file of the folder, and later calls then follow it.
 */
#include "model/journalfile.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <system_error>

#include "base/pathtext.h"
#include "files/statefolder.h"

namespace brennick {

namespace {

// What the marks after the last record can add (complete, then undoing), so
// that a journal at the cap can still be read once marked.
constexpr std::uint64_t kRoomForMarks = 256;
// Written out in pieces of about this size.
constexpr std::size_t kWriteChunk = std::size_t{1} << 20;

// Fills from the right, lowest digit first, so that the text keeps its 16 digits whatever the
// value: 0x2f gives fourteen zeros and "2f".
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
    // The high half appears only when it is not zero. Since each part has a fixed width, two
    // identities cannot share a name: device 1 with file 0x2a gives
    // 0000000000000001-000000000000002a.journal.
    const std::string high = identity.fileHigh != 0 ? Hex16(identity.fileHigh) : "";
    return Native(Hex16(identity.device) + "-" + high + Hex16(identity.file) +
                  std::string(kJournalSuffix));
}

// A name no other run will pick: a new journal is private to its run.
std::string UniqueTag() {
    static std::random_device entropy;
    const std::uint64_t now =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // Two 32-bit draws fill the 64 bits; the clock is mixed in so that the tag still varies should
    // the draws repeat.
    return Hex16((std::uint64_t{entropy()} << 32 | entropy()) ^ now);
}

bool EndsWith(const std::filesystem::path::string_type& name, std::string_view suffix) {
    const auto tail = Native(suffix);
    // The length is tested first, because the unsigned subtraction would wrap for a name shorter
    // than the suffix.
    return name.size() >= tail.size() &&
           name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

bool JournalFile::Locate(const std::filesystem::path& model, const files::FileIdentity& identity,
                         std::string& error) {
    const auto folder = files::StateFolder(error);
    // Nothing has been changed yet, so a failure leaves the object as it was.
    if (!folder) return false;
    folder_ = *folder;
    path_ = folder_ / NameFor(identity);
    pending_.clear();
    identity_ = identity;
    std::error_code failed;
    // Falls back from the resolved path to the absolute one and then to the path as given, so
    // trouble with the path never makes Locate fail.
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
    // The cut at 64 KiB may fall inside a record, which ParseJournal treats like a torn tail. Of
    // the result only the header's fields can be relied on: records, state and wholeBytes may
    // describe just the part read.
    std::vector<std::uint8_t> bytes(
        static_cast<std::size_t>(std::min<std::uint64_t>(opened.Size(), kHeaderBytes)));
    bytes.resize(opened.ReadAt(0, bytes, error));
    return ParseJournal(bytes);
}

}  // namespace

std::optional<Journal> JournalFile::Find(files::RegularFile& model) {
    if (path_.empty()) return std::nullopt;
    // Returned without a call to FitOf, unlike the candidates below: whether it fits is left to
    // the caller.
    if (auto named = Read()) return named;
    // Not under the name of the model's identity: a drive mounted again under
    // another device number, or the model seen under another name. Few
    // journals are kept, and their headers are short.
    std::error_code failed;
    std::filesystem::directory_iterator it(folder_, failed);
    if (failed) return std::nullopt;
    for (const auto& entry : it) {
        const auto& candidate = entry.path();
        // Pending journals end in .new and so drop out here.
        if (candidate == path_ || !EndsWith(candidate.filename().native(), kJournalSuffix))
            continue;
        const auto header = ReadHeaderOf(candidate);
        // The device is left out on purpose, since it may differ after a new mount. Equal file
        // numbers on two devices can be chance, so a match only earns the full check below.
        const bool sameFile = header && header->identity.file == identity_.file &&
                              header->identity.fileHigh == identity_.fileHigh;
        if (!header || !(sameFile || header->model == model_)) continue;
        // Read again in full, because FitOf needs every record and the header read may have
        // stopped early.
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
    // Built from path_, the pending file lies in the same folder, and the rename in Commit stays
    // within it.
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
    // Counts what is written and what still waits in buffer_. The limit is 1073741824 - 256 =
    // 1073741568 bytes; a journal past the cap could not be read back.
    if (written_ + buffer_.size() > kMostJournalBytes - kRoomForMarks) {
        error = "too many records to keep";
        return false;
    }
    return buffer_.size() < kWriteChunk || WritePending(error);
}

bool JournalFile::WritePending(std::string& error) {
    const bool written = file_.Append(buffer_, error);
    written_ += buffer_.size();
    // Emptied even when the append failed: the piece is not tried again, so after a false the new
    // journal can only be abandoned.
    buffer_.clear();
    return written;
}

bool JournalFile::Commit(std::string& error) {
    if (pending_.empty()) {
        error = "no journal begun";
        return false;
    }
    // The order matters: the last records are written and flushed before the rename, so that a
    // crash cannot leave the journal's name on a file with records missing. A failure keeps
    // pending_ set, and Abandon can still remove the file.
    if (!WritePending(error) || !file_.Flush(error) ||
        !file_.ReplaceOver(pending_, path_, error))
        return false;
    // From here on Abandon only closes the file and no longer removes anything.
    pending_.clear();
    return true;
}

void JournalFile::Abandon() {
    std::string ignored;
    // Closed before the removal, as Windows can refuse to remove an open file.
    file_.Close(ignored);
    buffer_.clear();
    if (pending_.empty()) return;
    std::error_code gone;
    std::filesystem::remove(pending_, gone);
    pending_.clear();
}

std::optional<std::vector<std::uint8_t>> JournalFile::WholeEntries(const Journal& journal) const {
    auto bytes = files::ReadWholeFile(path_, kMostJournalBytes);
    // A file shorter than wholeBytes is no longer the one that was parsed. Otherwise the torn tail
    // is cut off, since a reader would stop there and miss every record added behind it.
    if (!bytes || bytes->size() < journal.wholeBytes) return std::nullopt;
    bytes->resize(static_cast<std::size_t>(journal.wholeBytes));
    return bytes;
}

bool JournalFile::Reopen(const Journal& journal, std::string& error) {
    // Passes wholeBytes for the same reason: a mark behind a torn tail would never be read.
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

StateFileKind KindOfStateFile(const std::filesystem::path& file) {
    const auto name = file.filename().native();
    // A pending name holds .journal too, but in its middle, so only the ending tells the two
    // apart.
    if (EndsWith(name, kPendingSuffix)) return StateFileKind::Pending;
    if (EndsWith(name, kJournalSuffix)) return StateFileKind::Journal;
    return StateFileKind::Other;
}

std::optional<std::vector<std::uint8_t>> ReadJournalFile(const std::filesystem::path& file) {
    return files::ReadWholeFile(file, kMostJournalBytes);
}

}  // namespace brennick

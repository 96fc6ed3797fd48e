#include "model/plan.h"

#include <algorithm>
#include <optional>

#include "base/bytereader.h"
#include "model/scan.h"

namespace brennick {

namespace {

// The store record whose opcode word starts bytes, if there is a whole one.
std::optional<StoreKind> RecordAt(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kCodeOffset + 2 || base::Le16(bytes.data()) != kOpcodeWord)
        return std::nullopt;
    return ClassifyCode(base::Le16(bytes.data() + kCodeOffset));
}

// Records of each kind whose opcode word lies at an even offset among the
// first span bytes, with a whole code.
Tally RecordsStartingIn(std::span<const std::uint8_t> bytes, std::size_t span) {
    // Only the start must lie within span; the code may lie beyond it. With 20-byte records the
    // last start is 18 and its code ends at 36, within the 40 bytes of kEach.
    Tally tally{};
    for (std::size_t at = 0; at < span && at < bytes.size(); at += 2)
        if (const auto kind = RecordAt(bytes.subspan(at))) ++tally[static_cast<std::size_t>(*kind)];
    return tally;
}

}  // namespace

// Each kind has four bits, enough for nine: one record of kind 0 and two of kind 1 give 0x21 in
// the low bits.
Tally Overwrite::Removes() const {
    Tally tally{};
    for (const StoreKind kind : {StoreKind::Rocket, StoreKind::Bomb, StoreKind::DropTank})
        tally[static_cast<std::size_t>(kind)] =
            static_cast<std::int64_t>((bits_ >> Shift(kind)) & 0xF);
    return tally;
}

void Overwrite::SubtractFrom(Tally& tally) const {
    const Tally removes = Removes();
    for (std::size_t i = 0; i < tally.size(); ++i) tally[i] -= removes[i];
}

Plan FindRecords(files::RegularFile& file, std::string& error) {
    Plan plan;
    ScanStoreRecords(
        file,
        [&](const StoreRecord& record) {
            ++plan.counts[static_cast<std::size_t>(record.kind)];
            if (!plan.overwrites.empty() && record.offset < plan.overwrites.back().End()) {
                plan.overwrites.back().AlsoRemoves(record.kind);
                return true;
            }
            if (record.offset > Overwrite::kMaxOffset) {
                error = "cannot convert: the file is too large";
                plan.tooLarge = true;
                return false;
            }
            plan.overwrites.emplace_back(record.offset, record.kind);
            return true;
        },
        error);
    return plan;
}

bool StillHolds(const Overwrite& overwrite, std::span<const std::uint8_t> bytes) {
    // Comparing whole tallies also catches records that have appeared since; empty bytes never
    // match.
    return RecordAt(bytes) == overwrite.Kind() &&
           RecordsStartingIn(bytes, kRecordSize) == overwrite.Removes();
}

std::size_t FillerSize(std::uint64_t offset, std::uint64_t fileSize) {
    // offset must not exceed fileSize, or the subtraction wraps. At 90 in a file of 108 bytes the
    // result is 18.
    return static_cast<std::size_t>(std::min<std::uint64_t>(kRecordSize, fileSize - offset));
}

std::span<const std::uint8_t> ReadBack::At(std::size_t i, std::string& error) {
    // The span returned points into buffer_, so it is valid only until another batch is read.
    if (i < first_ || i >= end_) ReadFrom(i, error);
    const std::uint64_t at = overwrites_[i].Offset() - start_;
    if (at >= have_) return {};
    return std::span(buffer_).subspan(static_cast<std::size_t>(at),
                                      std::min<std::size_t>(kEach, have_ - at));
}

void ReadBack::ReadFrom(std::size_t i, std::string& error) {
    const std::uint64_t size = file_.Size();
    const auto endOf = [&](std::size_t k) {
        return std::min<std::uint64_t>(overwrites_[k].Offset() + kEach, size);
    };
    start_ = overwrites_[i].Offset();
    std::uint64_t end = endOf(i);
    std::size_t next = i + 1;
    // With offsets 0, 1000 and 30000 the first batch ends at 1040; 30000 lies past 1040 + 16384,
    // so it waits for the next.
    while (next < count_ && overwrites_[next].Offset() <= end + kJoinGap &&
           endOf(next) - start_ <= kMostAtOnce)
        end = endOf(next++);
    buffer_.resize(static_cast<std::size_t>(end - start_));
    have_ = file_.ReadAt(start_, buffer_, error);
    first_ = i;
    end_ = next;
}

}  // namespace brennick

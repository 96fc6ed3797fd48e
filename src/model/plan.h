// Convert's plan: one read of a model finds every record that Convert will
// overwrite, in a list packed small; just before the first write, the same
// records are read back, in few reads, to check that they are still there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "files/regularfile.h"
#include "model/references.h"

namespace brennick {

// One overwrite of Convert: where its record starts, its record's kind, and
// how many records of each kind it removes, its own and those whose opcode
// word lies under its filler (at most nine). Packed into 8 bytes: a file can
// hold a record every 4 bytes, and the list must stay well below the file's
// own size.
class Overwrite {
  public:
    static constexpr std::uint64_t kMaxOffset = (std::uint64_t{1} << 48) - 1;

    Overwrite(std::uint64_t offset, StoreKind kind)
        : bits_(offset << 16 | std::uint64_t{static_cast<std::uint8_t>(kind)} << 12) {
        AlsoRemoves(kind);
    }
    std::uint64_t Offset() const { return bits_ >> 16; }
    StoreKind Kind() const { return static_cast<StoreKind>((bits_ >> 12) & 0x3); }
    std::uint64_t End() const { return Offset() + kRecordSize; }
    void AlsoRemoves(StoreKind kind) { bits_ += std::uint64_t{1} << Shift(kind); }
    Tally Removes() const;
    void SubtractFrom(Tally& tally) const;

  private:
    static unsigned Shift(StoreKind kind) { return 4 * static_cast<unsigned>(kind); }
    std::uint64_t bits_;
};

// What the one read of the file found.
struct Plan {
    Tally counts{};                     // every store record, as Check counts them
    std::vector<Overwrite> overwrites;  // in file order
    bool tooLarge = false;              // the error is a record beyond Overwrite::kMaxOffset
};

// Reads the file once. Each overwrite covers the opcode words of the records
// that start inside it, and filler can form neither an opcode word nor a
// code, so the records left before each overwrite are exactly those from its
// record on: the literal engine's fresh Check before each pass. A read error,
// or a record beyond Overwrite::kMaxOffset, sets error; the plan then holds
// what was found before it.
Plan FindRecords(files::RegularFile& file, std::string& error);

// Whether bytes, read back from an overwrite's offset (ReadBack), still hold
// its record and the records under its filler that the plan found.
bool StillHolds(const Overwrite& overwrite, std::span<const std::uint8_t> bytes);

// The filler written at offset: a whole record, cut short where the file
// ends. A counted record has its code, 18 bytes.
std::size_t FillerSize(std::uint64_t offset, std::uint64_t fileSize);

// Reads back the bytes of the planned overwrites, in file order: from each
// one's offset, enough to hold the codes of the records that start under its
// filler (fewer where the file ends). Overwrites close together come in one
// read: a system call costs about as much as copying some 16 KiB.
class ReadBack {
  public:
    static constexpr std::size_t kEach = 2 * kRecordSize;

    // The first count overwrites are read back.
    ReadBack(files::RegularFile& file, const std::vector<Overwrite>& overwrites, std::size_t count)
        : file_(file), overwrites_(overwrites), count_(count) {}

    // The bytes of overwrite i; read errors set error.
    std::span<const std::uint8_t> At(std::size_t i, std::string& error);

  private:
    static constexpr std::uint64_t kJoinGap = 16 * 1024;
    static constexpr std::uint64_t kMostAtOnce = 64 * 1024;

    void ReadFrom(std::size_t i, std::string& error);

    files::RegularFile& file_;
    const std::vector<Overwrite>& overwrites_;
    std::size_t count_;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t start_ = 0;  // the file offset of buffer_[0]
    std::size_t have_ = 0;     // bytes read into buffer_
    std::size_t first_ = 0;    // the overwrites buffer_ holds: [first_, end_)
    std::size_t end_ = 0;
};

}  // namespace brennick

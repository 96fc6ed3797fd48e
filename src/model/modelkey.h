// A model's key: what a journal is named and found by (model/journal.h).
//
// The key is XXH3-128 (seed 0) of a fixed tag, the model's size and its
// converted form: the file with filler laid over the records that Convert
// overwrites. Whole overwrites of a Convert never change the converted form,
// so the original, the converted file and every state a Convert or undo cut
// short between two records leave behind all have one key. A record torn by a
// crash does change it, and different originals that convert alike share it:
// a key finds the journals that may serve a file, never one model.
//
// Keys live in the names of journals for good: the tag, the order of the
// bytes hashed and the hash itself never change (a known-answer test holds
// them).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "files/regularfile.h"

namespace brennick {

struct ModelKey {
    std::array<std::uint8_t, 16> bytes{};
    friend bool operator==(const ModelKey&, const ModelKey&) = default;
};

// The key as 32 lowercase hexadecimal digits, and back.
std::string HexOf(const ModelKey& key);
bool ParseKey(std::string_view hex, ModelKey& key);

// A stretch of the file that holds filler in its converted form.
struct FillerSpan {
    std::uint64_t offset = 0;
    std::size_t size = 0;  // 1 to 20
};

// The key of the open file with filler laid over spans (in file order, none
// overlapping). False, with error set, when a read fails.
bool KeyOf(files::RegularFile& file, std::span<const FillerSpan> spans, ModelKey& key,
           std::string& error);

// The same for bytes held in memory (tests, the fuzzer).
ModelKey KeyOfBytes(std::span<const std::uint8_t> bytes, std::span<const FillerSpan> spans);

}  // namespace brennick

// The journals of Brennick 1.0.0, read so that the models they serve can
// still be undone or finished (model/serve.h); never written. The first run
// that writes a model one of them serves keeps it in the current format
// (model/journal.h) and removes the old file.
//
// Such a journal is named after the model's identity, with the suffix
// ".journal", and is a sequence of entries (model/entries.h):
//
//   header    the model's path, size and identity (version 2 adds the high
//             half of a 128-bit file ID)
//   record    as in the current format
//   complete  the model was flushed after the last record before it; with
//             the model's size and time of change then
//   undoing   an undo began
//
// It was read up to its last whole entry: a tail torn by a crash was no error.
// A record listed again with the same bytes (after a mark, say) is the same
// record: it is read once.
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

namespace brennick {

enum class LegacyState {
    Converting,  // records follow the last mark: a Convert that did not finish
    Complete,
    Undoing,
};

struct LegacyJournal {
    std::filesystem::path model;  // where the model was when it was converted
    files::FileIdentity identity;
    std::uint64_t modelSize = 0;
    std::vector<JournalRecord> records;  // in the order first written, each once
    LegacyState state = LegacyState::Converting;
};

// The journal up to its last whole entry; nothing when not even its header
// is whole and sound.
std::optional<LegacyJournal> ParseLegacyJournal(std::span<const std::uint8_t> bytes);

// The entries, for tests that make such journals.
void AppendLegacyHeader(std::vector<std::uint8_t>& out, const std::filesystem::path& model,
                        const files::FileIdentity& identity, std::uint64_t modelSize);
void AppendLegacyRecord(std::vector<std::uint8_t>& out, const JournalRecord& record);
void AppendLegacyComplete(std::vector<std::uint8_t>& out, const files::FileStamp& model);

// The records in file order, as the current format keeps them; false when
// two of them overlap (the same offset with other bytes, or one reaching
// into the next), which no journal of the current format may hold.
bool LegacyRecordsInFileOrder(const LegacyJournal& journal, std::vector<JournalRecord>& records);
// Why Convert and undo refuse a file whose 1.0.0 journal has such records.
std::string LegacyOverlapError(const std::string& fileName);

// Whether the journal fits the model open in file, as 1.0.0 judged it: the
// same size, and every record holding its filler after a complete Convert,
// or its filler, its original bytes or a mix after one cut short.
bool LegacyFits(const LegacyJournal& journal, std::span<const RecordHolds> holds,
                std::uint64_t modelSize);

}  // namespace brennick

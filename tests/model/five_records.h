// A model of 12 KiB with five store records, three of them across a 4 KiB
// page boundary and the last one ending where the file does: the fixture of
// the tests of how Convert writes, keeps its journal and comes back from a
// crash.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <filesystem>

#include "files/fileidentity.h"
#include "model/legacyjournal.h"
#include "support/model_bytes.h"
#include "support/state_folder.h"
#include "support/test_files.h"

namespace brennick::test {

inline constexpr std::array<std::size_t, 5> kFiveAt = {100, 4096 - 10, 8192 - 2, 8192 + 40,
                                                       12 * 1024 - 20};

inline Bytes FiveRecords() {
    Bytes bytes = QuietBytes(12 * 1024, 21);
    const std::uint16_t code[] = {kRocket, kBomb, kDropTank, kRocket, kBomb};
    for (std::size_t i = 0; i < kFiveAt.size(); ++i) PutRecord(bytes, kFiveAt[i], code[i]);
    return bytes;
}

// The bytes of FiveRecords after Convert overwrote its first n records.
inline Bytes FirstOverwritten(std::size_t n, Bytes bytes = FiveRecords()) {
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t b = 0; b < 20; b += 2) Put16(bytes, kFiveAt[i] + b, 0x0002);
    return bytes;
}

// A 1.0.0 journal of FiveRecords at path, for the identity given (the file's
// own, or another), with its complete mark or without, as a finished or
// cut-short Convert of 1.0.0 left it.
inline void WriteLegacyJournal(const TestStateFolder& state, const std::filesystem::path& path,
                               bool complete, files::FileIdentity identity) {
    const Bytes original = FiveRecords();
    Bytes bytes;
    AppendLegacyHeader(bytes, std::filesystem::weakly_canonical(path), identity, original.size());
    for (const std::size_t at : kFiveAt) {
        JournalRecord record;
        record.offset = at;
        record.size = static_cast<std::uint8_t>(kRecordSize);
        std::copy_n(original.begin() + static_cast<std::ptrdiff_t>(at), kRecordSize,
                    record.original.begin());
        AppendLegacyRecord(bytes, record);
    }
    if (complete) AppendLegacyComplete(bytes, files::FileStamp{original.size(), 1});
    char name[64];
    std::snprintf(name, sizeof name, "%016llx-%016llx.journal",
                  static_cast<unsigned long long>(identity.device),
                  static_cast<unsigned long long>(identity.file));
    WriteBytes(state.Journals() / name, bytes);
}

}  // namespace brennick::test

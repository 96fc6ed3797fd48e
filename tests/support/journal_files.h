// The files the journal store keeps in a test's state folder (state_folder.h),
// found wherever they lie below it and placed where the store looks for
// them: the store decides its folders (model/journalstore.h), never a test.
// Tests that only count or read journals use ListJournals or a JournalStore;
// these are for the few that must reach a file itself (to spoil one, or to
// leave one as a dead run would).
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "base/pathtext.h"
#include "model/journalstore.h"
#include "support/state_folder.h"

namespace brennick::test {

// Every file below the state folder of one of kinds (none given: every
// file), sorted by name.
inline std::vector<std::filesystem::path> StateFilesOf(
    const TestStateFolder& state, std::initializer_list<StateFileKind> kinds = {}) {
    std::vector<std::filesystem::path> found;
    std::error_code failed;
    for (auto it = std::filesystem::recursive_directory_iterator(state.Journals(), failed);
         !failed && it != std::filesystem::recursive_directory_iterator(); it.increment(failed)) {
        if (!it->is_regular_file()) continue;
        const StateFileKind kind = KindOfStateFile(it->path());
        if (kinds.size() == 0 || std::find(kinds.begin(), kinds.end(), kind) != kinds.end())
            found.push_back(it->path());
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.filename() < b.filename(); });
    return found;
}

// Their names.
inline std::vector<std::string> StateFileNamesOf(const TestStateFolder& state,
                                                 std::initializer_list<StateFileKind> kinds = {}) {
    std::vector<std::string> names;
    for (const auto& file : StateFilesOf(state, kinds)) names.push_back(base::Utf8Of(file.filename()));
    return names;
}

// The journals of either format.
inline std::vector<std::filesystem::path> JournalFilesOf(const TestStateFolder& state) {
    return StateFilesOf(state, {StateFileKind::Journal, StateFileKind::LegacyJournal});
}
inline std::vector<std::string> JournalNamesOf(const TestStateFolder& state) {
    return StateFileNamesOf(state, {StateFileKind::Journal, StateFileKind::LegacyJournal});
}

// The folder where the store keeps the journals of a model of size, made.
inline std::filesystem::path JournalFolderOf(const TestStateFolder& state, std::uint64_t size) {
    JournalStore store;
    std::string error;
    EXPECT_TRUE(store.Open(error)) << error;
    EXPECT_EQ(store.Folder(), state.Journals()) << "the store looks in another state folder";
    const std::filesystem::path folder = store.FolderOfSize(size);
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace brennick::test

// The journals as the user sees them: listed, and removed by name.
//
// 7. Only the user removes a journal. Nothing else does: model/prune.h
//    removes only what dead runs left half-written, and a journal of 1.0.0
//    goes only once it is kept anew in the current format. Removing one
//    that a partly converted file at its recorded path still needs asks for
//    force.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace brennick {

struct JournalEntry {
    enum class Kind {
        Sound,     // sealed and whole
        Damaged,   // changed by something else: what could be read is shown
        Legacy,    // kept by Brennick 1.0.0
        Unreadable,
    };
    std::string id;
    Kind kind = Kind::Sound;
    std::filesystem::path file;   // the journal's own file
    std::filesystem::path model;  // where the model was converted from
    std::int64_t convertedAt = 0;  // seconds since 1970-01-01 UTC; 0 when not known
    std::int64_t records = 0;
    std::uint64_t modelSize = 0;
    std::uint64_t bytes = 0;  // of the journal file
};

// Every journal in the state folder, in the order of their names. False, with
// error set, when there is no state folder.
bool ListJournals(std::vector<JournalEntry>& journals, std::string& error);

enum class RemoveResult {
    Removed,
    NotFound,  // no journal has this id (or it is the start of more than one)
    Needed,    // the file at its model's path is partly converted under it: needs force
    Failed,    // error says why
};
RemoveResult RemoveJournal(const std::string& id, bool force, std::string& error);

}  // namespace brennick

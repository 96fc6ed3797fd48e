// Keeps the state folder from filling with what runs that died left in it:
// journals half-written under their private names. A journal itself is never
// removed here (model/journals.h, rule 7).
#pragma once

#include <cstddef>

namespace brennick {

// Removes the new journals, not yet named, that runs which died left more
// than an hour ago. Returns the count removed.
std::size_t PruneJournals();

// PruneJournals, at most once a day and once per process: what a Convert or
// an undo that writes calls. The day is counted from the time of change of
// the file "pruned" in the state folder, whichever way the clock has jumped
// since.
void PruneJournalsNowAndThen();

}  // namespace brennick

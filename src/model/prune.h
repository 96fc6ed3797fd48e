// Keeps the state folder from filling with journals that can serve no more.
#pragma once

#include <cstddef>
#include <filesystem>

namespace brennick {

// Removes the journals that can serve no more, and only those whose model is
// truly gone: the model's folder can be reached (a drive that is unplugged or
// not mounted keeps its journals) and the model is missing there, or what
// stands there is plainly another file (another file number, and the journal
// fits it no more). Also those of a finished Convert whose model was changed
// since by something else (another size, or a record that no longer holds its
// filler), those that are not sound, and journals left half-written by a run
// that died. A journal of an interrupted Convert or undo is kept for at least
// 90 days, and one whose model another run holds is never touched. Returns
// the count removed.
std::size_t PruneJournals(const std::filesystem::path& current = {});

// PruneJournals, at most once a day and once per process: what a Convert or
// an undo that writes calls, passing over the journal it has just written.
// The day is counted from the time of change of the file "pruned" in the
// state folder, whichever way the clock has jumped since.
void PruneJournalsNowAndThen(const std::filesystem::path& current = {});

}  // namespace brennick

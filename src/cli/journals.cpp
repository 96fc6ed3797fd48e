// journals: the journals that convert keeps, listed, or removed by their ids.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/localtime.h"
#include "base/pathtext.h"
#include "cli/command_line.h"
#include "cli/output.h"
#include "cli/terminal_text.h"
#include "model/journals.h"

namespace brennick::cli {

namespace {

// Unreadable leaves the switch and shares the final return, which also covers a value outside the
// enumeration.
std::string StateWord(JournalEntry::Kind kind) {
    switch (kind) {
        case JournalEntry::Kind::Sound:
            return "sound";
        case JournalEntry::Kind::Damaged:
            return "damaged";
        case JournalEntry::Kind::Legacy:
            return "1.0.0";
        case JournalEntry::Kind::Unreadable:
            break;
    }
    return "unreadable";
}

// A time of 0 stands for unknown, here and in JsonOf, and is never shown as a date.
std::string When(std::int64_t seconds) {
    return seconds == 0 ? "at a time not known" : base::LocalMinuteText(seconds);
}

// "3fa9c0de12ab  converted 2026-12-31 21:48 from /home/me/plane.mdl, 12 records,
// 2,114 bytes"
std::string Line(const JournalEntry& j) {
    std::string line = j.id + "  ";
    switch (j.kind) {
        case JournalEntry::Kind::Sound:
            line += "converted " + When(j.convertedAt);
            break;
        case JournalEntry::Kind::Damaged:
            line += "DAMAGED, converted " + When(j.convertedAt);
            break;
        case JournalEntry::Kind::Legacy:
            line += "kept by Brennick 1.0.0";
            break;
        case JournalEntry::Kind::Unreadable:
            // Returns early with the path of the journal file itself; the model, record count and
            // size are not shown for a journal that cannot be read.
            return line + "cannot be read: " + EscapeForTerminal(base::Utf8Of(j.file));
    }
    line += " from " + EscapeForTerminal(base::Utf8Of(j.model)) + ", " +
            std::to_string(j.records) + (j.records == 1 ? " record" : " records") + ", " +
            std::to_string(j.bytes) + " bytes";
    return line;
}

// The keys appear in the order they are assigned. An empty model path and a time of 0 become null,
// so that a reader does not take them for real values. "error" is null in each of these rows; the
// journal's condition is told by "state".
Json JsonOf(const JournalEntry& j) {
    Json row;
    row["id"] = j.id;
    row["model"] = j.model.empty() ? Json(nullptr) : Json(base::Utf8Of(j.model));
    row["converted"] = j.convertedAt == 0 ? Json(nullptr) : Json(j.convertedAt);
    row["records"] = j.records;
    row["model_size"] = j.modelSize;
    row["bytes"] = j.bytes;
    row["state"] = StateWord(j.kind);
    row["error"] = nullptr;
    return row;
}

// Standard output is flushed first so that rows already written appear before the message when
// both streams share a terminal. The message is escaped because it can carry ids as typed by the
// user.
void Fail(const std::string& message) {
    FlushOut();
    std::fprintf(stderr, "brennick-cli: %s\n", EscapeForTerminal(message).c_str());
    std::fflush(stderr);
}

int List(const Settings& settings) {
    std::vector<JournalEntry> journals;
    std::string error;
    // Failing to list at all ends the command; an empty list is no failure and prints nothing.
    if (!ListJournals(journals, error)) {
        Fail("no journals: " + error);
        return kExitFailed;
    }
    // An id names a journal when it is the start of the journal's id (six
    // digits at least).
    const auto names = [](const std::string& id, const JournalEntry& j) {
        // For the journal 3fa9c0de12ab, "3fa9c0" matches and "3fa9c" does not, having five
        // characters. An id longer than the journal's own never matches.
        return id.size() >= 6 && j.id.compare(0, id.size(), id) == 0;
    };
    const auto named = [&](const JournalEntry& j) {
        return settings.operands.empty() ||
               std::any_of(settings.operands.begin(), settings.operands.end(),
                           [&](const std::string& id) { return names(id, j); });
    };
    bool failed = false;
    // Ids that match nothing are reported before any row is written. They make the exit status a
    // failure but do not stop the other journals from being listed, and in JSON mode they get no
    // row of their own.
    for (const std::string& id : settings.operands) {
        if (std::any_of(journals.begin(), journals.end(),
                        [&](const JournalEntry& j) { return names(id, j); }))
            continue;
        Fail(id + ": no journal has this id");
        failed = true;
    }
    // Walks the journals, not the ids, so a journal that two ids name is listed once, and an id
    // that starts several journals lists them all.
    for (const JournalEntry& j : journals) {
        if (!named(j)) continue;
        WriteOut((settings.json ? JsonLine(JsonOf(j)) : Line(j)) + "\n");
    }
    FlushOut();
    return failed ? kExitFailed : kExitOk;
}

int Remove(const Settings& settings) {
    // Removing needs explicit ids: an empty list means all journals to List, but is a usage error
    // here.
    if (settings.operands.empty()) {
        Fail("--remove needs the ids of the journals to remove");
        return kExitUsage;
    }
    bool failed = false;
    for (const std::string& id : settings.operands) {
        std::string error;
        // Stays empty only when the journal was removed. The row, the message and the exit status
        // below all depend on it.
        std::string why;
        switch (RemoveJournal(id, settings.force, error)) {
            case RemoveResult::Removed:
                break;
            case RemoveResult::NotFound:
                why = "no journal has this id (or it starts more than one)";
                break;
            case RemoveResult::Needed:
                why = "a partly converted file still needs this journal to be finished or "
                      "undone; nothing was removed (--force removes it all the same)";
                break;
            case RemoveResult::Failed:
                why = "cannot remove: " + error;
                break;
        }
        // JSON gives a row for each id, removed or not; plain output has a line only for success.
        if (settings.json) {
            Json row;
            row["id"] = id;
            row["removed"] = why.empty();
            row["error"] = why.empty() ? Json(nullptr) : Json(why);
            WriteOut(JsonLine(row) + "\n");
        } else if (why.empty()) {
            WriteOut(id + ": removed\n");
        }
        // A failure goes to standard error in both modes, and the loop carries on with the next
        // id.
        if (!why.empty()) {
            Fail(id + ": " + why);
            failed = true;
        }
    }
    FlushOut();
    return failed ? kExitFailed : kExitOk;
}

}  // namespace

// Checks the options before anything is read or removed, then hands over to Remove or List, whose
// exit status it returns.
int ListOrRemoveJournals(const Settings& settings, const EngineHooks& /*hooks*/) {
    if (settings.force && !settings.remove) {
        // Listed instead, the journals would look as if they had gone.
        Fail("--force goes with --remove");
        return kExitUsage;
    }
    return settings.remove ? Remove(settings) : List(settings);
}

}  // namespace brennick::cli

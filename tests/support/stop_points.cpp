/*
 * Turns a textual name such as "between-records:2" into a stop point and hooks an action onto that
 * moment of a Convert or an undo. Named parses the text against a table, and Arm then wraps the
 * matching callback in the caller's options, keeping the callback already there as an inner one.
 * Because the wrappers chain, arming must happen before the options are handed to the run, and a
 * callback assigned afterwards would discard the action. What the action does is left to the
 * caller; only a failed tear ends the process from here.
 */
#include "support/stop_points.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "files/regularfile.h"
#include "model/references.h"

namespace brennick::test {

namespace {

// The result has at least one part, even for empty text, so Named may read parts[0] unchecked. A
// trailing colon yields an empty last part: "backup:" gives two parts and is refused. The parts
// are views into text, which must outlive them.
std::vector<std::string_view> Split(std::string_view text) {
    std::vector<std::string_view> parts;
    for (std::size_t at; (at = text.find(':')) != std::string_view::npos;
         text.remove_prefix(at + 1))
        parts.push_back(text.substr(0, at));
    parts.push_back(text);
    return parts;
}

// A whole number written in full, or nothing.
template <typename Number>
std::optional<Number> NumberIn(std::string_view text) {
    Number value{};
    const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that doesn't fit, so the end check is what refuses
    // "12x"; an empty part or an overflowing number sets failed.
    if (failed != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Writes the first bytes of filler over the record at offset: what the disk
// keeps of a write cut between two pages. Written through the run's own
// handle (on Windows it keeps every other writer out).
void Tear(files::RegularFile* file, std::uint64_t offset, std::size_t bytes) {
    // This text is what gets printed when file is null, as WriteAt is then not called.
    std::string error = "the file was never open for writing";
    // first(bytes) requires bytes to be within kFiller, which Named checks while parsing.
    if (!file || !file->WriteAt(offset, std::span(kFiller).first(bytes), error)) {
        std::fprintf(stderr, "cannot tear the record: %s\n", error.c_str());
        std::exit(3);
    }
}

// inner, with act run first when it is asked for the nth time.
std::function<bool()> OnNthAsk(std::int64_t n, std::function<void()> act,
                               std::function<bool()> inner) {
    // The count lives in the closure, so a copy of the function counts on from its own value. With
    // n = 2 the first ask just passes through, the second runs act and then answers, and later
    // asks pass through again. With no inner the answer is false: no stop requested.
    return [n, act = std::move(act), inner = std::move(inner), asked = std::int64_t{0}]() mutable {
        if (++asked == n) act();
        return inner && inner();
    };
}

// inner, with act run after it when it is called with that value (a step, or
// the number of the record being written).
template <typename Value>
std::function<void(Value)> OnValue(Value value, std::function<void()> act,
                                   std::function<void(Value)> inner) {
    return [value, act = std::move(act), inner = std::move(inner)](Value now) {
        if (inner) inner(now);
        if (now == value) act();
    };
}

}  // namespace

std::optional<StopPoint> StopPoint::Named(const std::string& name) {
    struct Entry {
        std::string_view name;
        Where where;
        ConvertStep convertStep = ConvertStep::JournalWritten;
        UndoStep undoStep = UndoStep::Chosen;
    };
    static const Entry kList[] = {
        {"journal-written", Where::ConvertStep, ConvertStep::JournalWritten},
        {"journal-named", Where::ConvertStep, ConvertStep::JournalNamed},
        {"journal-durable", Where::ConvertStep, ConvertStep::JournalDurable},
        {"backup", Where::Backup},
        {"before-write", Where::BeforeWrite},
        {"between-records", Where::BetweenRecords},
        {"inside-record", Where::InsideRecord},
        {"model-flushed", Where::ConvertStep, ConvertStep::ModelFlushed},
        {"undo-chosen", Where::UndoStep, {}, UndoStep::Chosen},
        {"undo-between", Where::UndoBetween},
        {"undo-inside", Where::UndoInside},
        {"undo-flushed", Where::UndoStep, {}, UndoStep::ModelFlushed},
    };
    const std::vector<std::string_view> parts = Split(name);
    for (const Entry& entry : kList) {
        if (entry.name != parts[0]) continue;
        StopPoint point;
        point.name_ = name;
        point.where_ = entry.where;
        point.convertStep_ = entry.convertStep;
        point.undoStep_ = entry.undoStep;
        const bool numbered = entry.where == Where::BetweenRecords ||
                              entry.where == Where::InsideRecord ||
                              entry.where == Where::UndoBetween || entry.where == Where::UndoInside;
        // Points without a number must stand alone, so "backup:1" is refused.
        if (!numbered) return parts.size() == 1 ? std::optional(point) : std::nullopt;
        const auto record = parts.size() >= 2 ? NumberIn<std::int64_t>(parts[1]) : std::nullopt;
        // Records count from 1; zero and negative numbers parse as signed values and are refused
        // here.
        if (!record || *record < 1) return std::nullopt;
        point.record_ = *record;
        if (parts.size() == 2) return point;
        // A tear needs both offset and length: "inside-record:2:4096:8" writes 8 filler bytes at
        // offset 4096 during record 2. Three parts are refused, and so is a tear on another kind
        // of point.
        if (parts.size() != 4 || entry.where != Where::InsideRecord) return std::nullopt;
        point.tearAt_ = NumberIn<std::uint64_t>(parts[2]);
        const auto bytes = NumberIn<std::size_t>(parts[3]);
        if (!point.tearAt_ || !bytes || *bytes > kFiller.size()) return std::nullopt;
        point.tearBytes_ = *bytes;
        return point;
    }
    return std::nullopt;
}

bool StopPoint::OfUndo() const {
    return where_ == Where::UndoStep || where_ == Where::UndoBetween || where_ == Where::UndoInside;
}

// An undo point leaves these options untouched without an error; OfUndo tells which overload fits.
void StopPoint::Arm(ConvertOptions& options, std::function<void()> act) const {
    switch (where_) {
        case Where::Backup:
        case Where::BeforeWrite: {
            const bool first = where_ == Where::Backup;
            // Backup acts before the inner callback, BeforeWrite after it and only if it
            // succeeded. The inner result is returned either way, so a refusal still reaches the
            // run.
            options.beforeFirstWrite = [first, act, inner = std::move(options.beforeFirstWrite)](
                                           files::RegularFile& file, std::string& error) {
                if (first) act();
                const bool ok = !inner || inner(file, error);
                if (!first && ok) act();
                return ok;
            };
            break;
        }
        case Where::ConvertStep:
            options.reached = OnValue(convertStep_, std::move(act), std::move(options.reached));
            break;
        case Where::BetweenRecords:
            options.stopRequested =
                OnNthAsk(record_, std::move(act), std::move(options.stopRequested));
            break;
        case Where::InsideRecord:
            if (tearAt_) {
                // The run's file, as it is handed over before the first write.
                auto file = std::make_shared<files::RegularFile*>(nullptr);
                // The file isn't known while arming, so both closures share a pointer that is
                // filled in here and read when the record is reached. It doesn't own the file,
                // which must still be open at that time.
                options.beforeFirstWrite = [file, inner = std::move(options.beforeFirstWrite)](
                                               files::RegularFile& open, std::string& error) {
                    *file = &open;
                    return !inner || inner(open, error);
                };
                // The tear comes before the caller's action, since that action may end the
                // process.
                act = [file, at = *tearAt_, bytes = tearBytes_, end = std::move(act)] {
                    Tear(*file, at, bytes);
                    end();
                };
            }
            options.insideRecordWrite = OnValue(record_, std::move(act),
                                                std::move(options.insideRecordWrite));
            break;
        default:  // an undo point
            break;
    }
}

void StopPoint::Arm(UndoOptions& options, std::function<void()> act) const {
    switch (where_) {
        case Where::UndoStep:
            options.reached = OnValue(undoStep_, std::move(act), std::move(options.reached));
            break;
        case Where::UndoBetween:
            options.stopRequested =
                OnNthAsk(record_, std::move(act), std::move(options.stopRequested));
            break;
        // No tear to handle here, as Named refuses one for undo points.
        case Where::UndoInside:
            options.insideRecordWrite =
                OnValue(record_, std::move(act), std::move(options.insideRecordWrite));
            break;
        default:  // a Convert point
            break;
    }
}

}  // namespace brennick::test

/*
 * Writes results to standard output, and messages and the progress line to standard error.
 * WriteOut and FlushOut carry the result rows; when one fails, FailedWrite ends the program,
 * throws, or records the reason in gLost, after which both do nothing. The Output methods build a
 * row as JSON or plain text, clear the progress line where it would collide, and send errors
 * through Notice. Messages flush standard output first, so that the two streams keep their order
 * on a shared terminal.
 */
#include "cli/output.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include "base/unicode.h"
#include "cli/host.h"

namespace brennick::cli {

// Standard output.

namespace {

// A count rather than a flag, so that such objects may nest.
int gKeepingGoing = 0;  // KeepGoingWithoutOutput objects alive
std::string gLost;      // why standard output was given up; empty while it works

// A write to standard output failed: ends the program in silence after a
// reader that quit, or throws; while the batch keeps going, gives standard
// output up instead.
void FailedWrite(int errorCode) {
    std::string message = "cannot write to standard output";
    if (errorCode != 0) message += ": " + std::generic_category().message(errorCode);
    // Comes before the broken pipe test: while the batch keeps going, even a reader that quit must
    // not end the program. gLost is never empty after this, as the message has a fixed beginning.
    if (gKeepingGoing > 0) {
        gLost = message;
        GiveUpStandardOutput();
        return;
    }
    // Does not return for a broken pipe; other failures reach the throw.
    if (IsBrokenPipe(errorCode)) EndAfterBrokenPipe();
    throw StandardOutputError(message);
}

}  // namespace

void WriteOut(std::string_view text) {
    if (text.empty() || !gLost.empty()) return;
    // Cleared first so that a failure which sets no errno is reported without a reason, not with a
    // stale one.
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) FailedWrite(errno);
}

void FlushOut() {
    if (!gLost.empty()) return;
    errno = 0;
    // ferror also catches an error left on the stream by an earlier write, which a successful
    // fflush would not show.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) FailedWrite(errno);
}

// While at least one object lives, a failed write is recorded instead of ending the program or
// throwing. Once gLost is set, output stays silent even after the last object has gone.
KeepGoingWithoutOutput::KeepGoingWithoutOutput() { ++gKeepingGoing; }

// Standard output stays given up for the rest of the run.
KeepGoingWithoutOutput::~KeepGoingWithoutOutput() { --gKeepingGoing; }

const std::string& KeepGoingWithoutOutput::Lost() { return gLost; }

// JSON rows.

namespace {

// Standard base64 with padding.
std::string Base64(std::string_view bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters for each group of three bytes begun: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The number of real bytes in this group, less than 3 only in the last one. n bytes give n
        // + 1 digits, and "=" fills the rest. The single byte 0x4D makes the group 0x4D0000, whose
        // first two digits are 19 and 16, so the result is "TQ==".
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        // Missing bytes count as zero. The cast to unsigned char keeps a byte above 0x7F from
        // being sign-extended over the bits already gathered.
        for (std::size_t k = 0; k < 3; ++k)
            group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k)
            out.push_back(k <= n ? kDigits[(group >> (18 - 6 * k)) & 0x3F] : '=');
    }
    return out;
}

}  // namespace

void PutFileName(Json& row, const std::filesystem::path& file) {
    const std::string bytes = NameBytes(file);
    // The bytes are stored as they are, valid or not; the replacement happens when JsonLine writes
    // the row. Writing such a row with the library's default error handling would throw.
    row["file"] = bytes;
    if (!base::IsValidUtf8(bytes)) row["file_base64"] = Base64(bytes);
}

std::string JsonLine(const Json& json) {
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The progress line.

namespace {

constexpr int kUnknownWidth = 80;
constexpr std::string_view kEraseLine = "\r\033[K";

void WriteErr(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    // The progress line has no newline, so it is flushed explicitly to show at once.
    std::fflush(stderr);
}

// The line for a terminal of the given width (0 when unknown): at most
// columns - 1 columns, so that the cursor never wraps.
std::string FitProgressLine(std::size_t done, std::size_t total, const std::string& shownName,
                            int columns) {
    if (columns <= 0) columns = kUnknownWidth;
    // The last column stays free. With 20 columns, "[3/120] " takes 8 of the 19 usable ones and
    // leaves 11 for the name.
    const int room = columns - 1;
    std::string line = "[";
    line += std::to_string(done);
    line += '/';
    line += std::to_string(total);
    line += "] ";
    const int counterColumns = static_cast<int>(line.size());
    // No room for any of the name, so the counter itself is cut: at 6 columns "[3/120] " becomes
    // "[3/12".
    if (counterColumns >= room) {
        line.resize(static_cast<std::size_t>(std::max(room, 0)));
        return line;
    }
    line += ShortenInTheMiddle(shownName, room - counterColumns);
    return line;
}

}  // namespace

// stdoutTerminal_ is worked out from enabled_, so enabled_ has to be declared first in the class.
// With the line disabled both are false, and the other methods then do nothing.
ProgressLine::ProgressLine(bool enabled)
    : enabled_(enabled && StderrTakesControls()), stdoutTerminal_(enabled_ && StdoutIsTerminal()) {}

ProgressLine::~ProgressLine() { Clear(); }

void ProgressLine::Show(std::size_t done, std::size_t total, const std::string& shownName) {
    if (!enabled_) return;
    // The erase sequence and the new text go out as one string. The width is asked for each time,
    // so a resized terminal is followed.
    std::string line(kEraseLine);
    line += FitProgressLine(done, total, shownName, StderrColumns());
    WriteErr(line);
    shown_ = true;
}

void ProgressLine::MakeRoomForOutput() {
    // When standard output goes to a file or a pipe, its rows cannot run into the progress line,
    // which may then stay.
    if (stdoutTerminal_) Clear();
}

void ProgressLine::Clear() {
    // Makes repeated calls harmless, and keeps control sequences out of standard error when no
    // line was shown.
    if (!shown_) return;
    WriteErr(kEraseLine);
    shown_ = false;
}

// Results.

namespace {

Json CountsJson(const ReferenceCounts& counts) {
    return Json{{"rocket", counts.Rocket}, {"bomb", counts.Bomb}, {"droptank", counts.DropTank}};
}

Json ErrorJson(const std::string& error) { return error.empty() ? Json(nullptr) : Json(error); }

std::string Counted(std::int64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string CountsText(const ReferenceCounts& c) {
    return Counted(c.Rocket, "rocket", "rockets") + ", " + Counted(c.Bomb, "bomb", "bombs") + ", " +
           Counted(c.DropTank, "drop tank", "drop tanks");
}

// The name of a store kind in plain output ("drop tank") and in JSON
// ("droptank").
const char* KindText(StoreKind kind) {
    switch (kind) {
        case StoreKind::Rocket:
            return "rocket";
        case StoreKind::Bomb:
            return "bomb";
        case StoreKind::DropTank:
            break;
    }
    return "drop tank";
}

const char* KindKey(StoreKind kind) {
    // Only the drop tank differs between the two outputs, as its plain name has a space.
    return kind == StoreKind::DropTank ? "droptank" : KindText(kind);
}

std::string RecordLine(const StoreRecord& record) {
    // Room for the 16 hex digits of a 64-bit offset and the terminator. Offset 255 with a bomb
    // gives "  offset 255 (0xff): bomb".
    char hex[24];
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(record.offset));
    return "  offset " + std::to_string(record.offset) + " (0x" + hex +
           "): " + KindText(record.kind) + "\n";
}

// Joined by hand, as a number and a fixed word need no escaping.
std::string RecordJson(const StoreRecord& record) {
    return "{\"offset\":" + std::to_string(record.offset) + ",\"kind\":\"" + KindKey(record.kind) +
           "\"}";
}

}  // namespace

std::string FinishedInterruptedText(std::int64_t records, bool dryRun) {
    return std::string(dryRun ? "would finish" : "finished") + " a convert that was interrupted (" +
           std::to_string(records) + (records == 1 ? " record)" : " records)");
}

Output::Output(bool json, std::size_t total, bool listRecords, bool quiet)
    : json_(json),
      listRecords_(listRecords),
      quiet_(quiet),
      total_(total),
      progress_(!quiet && total > kProgressThreshold) {}

void Output::Starting(const std::filesystem::path& file) {
    // Counted before the line is shown, so the first file reads 1 and the last equals the total.
    ++done_;
    progress_.Show(done_, total_, ShownName(file));
}

void Output::Row(const std::string& line) {
    progress_.MakeRoomForOutput();
    WriteOut(line);
    WriteOut("\n");
    // Flushing after each row makes a failed write show up with the row it belongs to, so that row
    // is counted as lost as well.
    FlushOut();
    if (!gLost.empty()) ++rowsLost_;
}

// Meant for after gLost was set, since its text is the reason given. Standard output is not
// flushed here, having been given up.
void Output::SayOutputLost() {
    progress_.Clear();
    const std::string missing =
        rowsLost_ == 1 ? "the row of 1 file is missing"
                       : "the rows of " + std::to_string(rowsLost_) + " files are missing";
    const std::string line =
        "brennick-cli: " + gLost + "; the batch went on without it, and " + missing + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void Output::Notice(const std::filesystem::path& file, const std::string& message) {
    progress_.Clear();
    FlushOut();  // the rows before it come first where both streams meet
    // Name and message are both escaped, as either may hold control characters that a terminal
    // would act on.
    const std::string line =
        "brennick-cli: " + ShownName(file) + ": " + EscapeForTerminal(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void Output::Note(const std::filesystem::path& file, const std::string& message) {
    // Quiet silences notes only; errors call Notice directly and are always shown.
    if (!quiet_) Notice(file, message);
}

void Output::Closing(const std::string& text) {
    progress_.Clear();
    FlushOut();  // every row comes first where both streams meet
    const std::string line = "brennick-cli: " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// The row as JsonLine writes it, with its "records" member written out a
// record at a time: a file may hold millions, too many to build as JSON.
void Output::RowWithRecords(const Json& row, const std::deque<StoreRecord>& records) {
    progress_.MakeRoomForOutput();
    std::string_view separator = "{";
    // The "records" member in row only marks the place of the list, and its value is ignored. The
    // first separator opens the object and later ones are commas, so row must have at least one
    // member.
    for (const auto& member : row.items()) {
        WriteOut(separator);
        separator = ",";
        WriteOut(JsonLine(member.key()) + ":");
        if (member.key() != "records") {
            WriteOut(JsonLine(member.value()));
            continue;
        }
        WriteOut("[");
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (i > 0) WriteOut(",");
            WriteOut(RecordJson(records[i]));
        }
        WriteOut("]");
    }
    // Row writes the closing brace, the newline and the flush, and counts the whole as one row if
    // output was lost.
    Row("}");
}

void Output::CheckResult(const std::filesystem::path& file, const ReferenceCounts& counts,
                         const std::string& error, const std::deque<StoreRecord>* records) {
    if (json_) {
        Json line;
        PutFileName(line, file);
        // Merges the three counts into the row itself, whereas ConvertResult nests them under
        // "before" and "after".
        line.update(CountsJson(counts));
        // Keeps the key present when records were asked for but none are passed, for instance
        // beside an error; it then stays null.
        if (listRecords_) line["records"] = nullptr;
        line["error"] = ErrorJson(error);
        if (records != nullptr)
            RowWithRecords(line, *records);
        else
            Row(JsonLine(line));
    } else if (error.empty() && !quiet_) {
        progress_.MakeRoomForOutput();
        WriteOut(ShownName(file) + ": " + CountsText(counts) + "\n");
        if (records != nullptr)
            for (const StoreRecord& record : *records) WriteOut(RecordLine(record));
        FlushOut();
    }
    // In JSON mode an error is both in the row and on standard error; in plain mode it replaces
    // the row.
    if (!error.empty()) Notice(file, error);
}

void Output::ConvertResult(const std::filesystem::path& file, const ConvertReport& report,
                           bool dryRun) {
    // Notes come before the row of the file they speak of.
    if (report.finishedInterrupted) Note(file, FinishedInterruptedText(report.finished, dryRun));
    if (report.changedWhileConverted) Note(file, kChangedWhileConvertedNote);
    if (json_) {
        Json line;
        PutFileName(line, file);
        line["before"] = CountsJson(report.before);
        line["after"] = CountsJson(report.after);
        line["passes"] = report.passes;
        // Null says that no interrupted convert was found, which differs from one finished with 0
        // records.
        line["finished_interrupted"] =
            report.finishedInterrupted ? Json(report.finished) : Json(nullptr);
        line["error"] = ErrorJson(report.error);
        Row(JsonLine(line));
    } else if (report.error.empty() && !quiet_) {
        const ReferenceCounts& b = report.before;
        const ReferenceCounts& a = report.after;
        std::string line = ShownName(file) + ": rockets " + std::to_string(b.Rocket) + " -> " +
                           std::to_string(a.Rocket) + ", bombs " + std::to_string(b.Bomb) + " -> " +
                           std::to_string(a.Bomb) + ", drop tanks " + std::to_string(b.DropTank) +
                           " -> " + std::to_string(a.DropTank);
        // A dry run with no passes gets no such remark.
        if (dryRun && report.passes > 0) line += " (dry run, nothing written)";
        Row(line);
    }
    if (!report.error.empty()) {
        std::string message = report.error;
        // Adds what remains in the file, for example " (2 rockets, 0 bombs, 1 drop tank left)";
        // with nothing left the error stands alone.
        if (TotalOf(report.after) > 0) message += " (" + CountsText(report.after) + " left)";
        Notice(file, message);
    }
}

void Output::UndoResult(const std::filesystem::path& file, const UndoReport& report, bool dryRun) {
    if (json_) {
        Json line;
        PutFileName(line, file);
        line["restored"] = report.restored;
        line["error"] = ErrorJson(report.error);
        Row(JsonLine(line));
    } else if (report.error.empty() && !quiet_) {
        const std::string records = Counted(report.restored, "record", "records");
        Row(ShownName(file) + (dryRun ? ": would restore " + records + " (dry run, nothing written)"
                                      : ": restored " + records));
    }
    if (!report.error.empty()) Notice(file, report.error);
}

// Having nothing to undo is no error: the JSON row has 0 restored and a null error, and the reason
// appears only in plain output.
void Output::UndoNothing(const std::filesystem::path& file, const std::string& why) {
    if (json_) {
        Json line;
        PutFileName(line, file);
        line["restored"] = 0;
        line["error"] = nullptr;
        Row(JsonLine(line));
        return;
    }
    if (!quiet_) Row(ShownName(file) + ": " + why);
}

}  // namespace brennick::cli

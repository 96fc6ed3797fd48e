// What the command-line tool prints: one result per file on standard output
// (plain lines, or one JSON object per line), failures on standard error, and
// a progress line on standard error for long batches at a terminal. Names go
// to the terminal with their control characters escaped.
//
// Everything printed on standard output goes through WriteOut and FlushOut,
// so that a failed write is never passed over: a reader that quits early (a
// closed pipe) ends the program in silence, and any other failure (a full
// disk, a closed stream) throws StandardOutputError, which RunTool
// (cli/tool.h) reports with exit status 1. The commands that change files
// keep going instead (KeepGoingWithoutOutput).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/pathtext.h"
#include "cli/host.h"
#include "cli/terminal_text.h"
#include "model/convert.h"
#include "model/references.h"
#include "model/scan.h"
#include "model/undo.h"

namespace brennick::cli {

class StandardOutputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Adds text to standard output's buffer.
void WriteOut(std::string_view text);

// Pushes everything written so far out of the program.
void FlushOut();

// For the commands that change files (convert and undo, not their dry
// runs): while it lives, a write to standard output that fails, whether its
// reader quit (a closed pipe) or anything else (a full disk), neither ends
// the program nor throws. A batch cut short part way is worse than rows that
// go missing: the batch goes on, standard output is given up for the rest of
// the run and the rows meant for it are dropped (Output::RowsLost counts
// them), while failures and notes still go to standard error.
class KeepGoingWithoutOutput {
  public:
    KeepGoingWithoutOutput();
    ~KeepGoingWithoutOutput();
    KeepGoingWithoutOutput(const KeepGoingWithoutOutput&) = delete;
    KeepGoingWithoutOutput& operator=(const KeepGoingWithoutOutput&) = delete;

    // Why standard output was given up ("cannot write to standard output:
    // Broken pipe"); empty while it works.
    static const std::string& Lost();

  private:
    BrokenPipeFailsWrites pipe_;
};

// A file name as bytes, for showing it and for JSON: on POSIX the name's own
// bytes; on Windows its UTF-16 as WTF-8 (UTF-8 that keeps a lone surrogate as
// its three-byte form), so no name is lost on the way.
inline std::string NameBytes(const std::filesystem::path& path) {
    return base::Utf8Of(path, base::InvalidText::Keep);
}

// The name as it may go to a terminal: control characters escaped.
inline std::string ShownName(const std::filesystem::path& path) {
    return EscapeForTerminal(NameBytes(path));
}

using Json = nlohmann::ordered_json;

// Adds "file" to a JSON row: the name as a string, where a name that is not
// valid UTF-8 shows with U+FFFD for the bytes that are not; the row then also
// carries "file_base64", the name's exact bytes (NameBytes) in base64, so
// that every row maps back to its file.
void PutFileName(Json& row, const std::filesystem::path& file);

// One line of JSON; bytes that are not UTF-8 in strings become U+FFFD.
std::string JsonLine(const Json& json);

// What a Convert that first finished an interrupted one says:
// "finished a convert that was interrupted (3 records)"; for a dry run
// "would finish a convert that was interrupted (3 records)".
std::string FinishedInterruptedText(std::int64_t records, bool dryRun = false);

// The progress line of a long batch on standard error: "[3/40] name", kept
// within the terminal's width (a long name loses its middle), redrawn in
// place and cleared at the end. Only ever shown at a terminal.
class ProgressLine {
  public:
    // enabled: whether the line is wanted at all; it is shown only when
    // standard error is a terminal as well.
    explicit ProgressLine(bool enabled);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Draws the line for item done of total; shownName is already escaped.
    void Show(std::size_t done, std::size_t total, const std::string& shownName);
    // Removes the line, if one is shown.
    void Clear();
    // Removes the line before a result goes to standard output, when that is
    // a terminal too; elsewhere the line stays until the next redraw.
    void MakeRoomForOutput();

  private:
    bool enabled_;
    bool stdoutTerminal_ = false;
    bool shown_ = false;
};

// Prints the rows of a batch as they come, and the reasons of those that
// failed; what counts as a failure, and the exit status, are the commands'.
class Output {
  public:
    // total: the number of files in the batch, for the progress line;
    // listRecords: whether check rows list their records; quiet: failures
    // and the closing sum only, with no plain rows, notes or progress line
    // (JSON rows are printed all the same).
    Output(bool json, std::size_t total, bool listRecords = false, bool quiet = false);
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Called before each file is worked on.
    void Starting(const std::filesystem::path& file);

    // A row per file; a row with an error goes to standard error instead
    // (in JSON, to both). records, when listed, are the file's records in
    // file order, shown after its counts; null when they are not listed or
    // the file could not be read to its end.
    void CheckResult(const std::filesystem::path& file, const ReferenceCounts& counts,
                     const std::string& error, const std::deque<StoreRecord>* records = nullptr);
    // A Convert that finished an interrupted one first says so on standard
    // error, before its row; an error names the references left.
    void ConvertResult(const std::filesystem::path& file, const ConvertReport& report, bool dryRun);
    void UndoResult(const std::filesystem::path& file, const UndoReport& report, bool dryRun);
    // The row of a file that had nothing to undo, where that is no failure
    // (a model found in a folder): "FILE: nothing to undo".
    void UndoNothing(const std::filesystem::path& file, const std::string& why);

    // A line about the file on standard error, in the form of a failure.
    void Notice(const std::filesystem::path& file, const std::string& message);
    // A note about the file that leaves the exit status as it is: a Notice,
    // unless quiet.
    void Note(const std::filesystem::path& file, const std::string& message);

    // The line that closes a batch, on standard error after every row:
    // "brennick-cli: " and the text.
    void Closing(const std::string& text);

    // The rows that were meant for standard output once it was given up
    // (KeepGoingWithoutOutput), the one whose write failed included.
    std::size_t RowsLost() const { return rowsLost_; }
    // Says on standard error that standard output was given up, why, and how
    // many rows are missing: "brennick-cli: cannot write to standard output:
    // Broken pipe; the batch went on without it, and the rows of 3 files are
    // missing".
    void SayOutputLost();

  private:
    void Row(const std::string& line);
    void RowWithRecords(const Json& row, const std::deque<StoreRecord>& records);

    bool json_;
    bool listRecords_;
    bool quiet_;
    std::size_t total_;
    std::size_t done_ = 0;
    std::size_t rowsLost_ = 0;
    ProgressLine progress_;
};

// More files than this, at a terminal, get a progress line.
inline constexpr std::size_t kProgressThreshold = 5;

}  // namespace brennick::cli

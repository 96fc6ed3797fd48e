// What the command-line tool prints: one result per file on standard output
// (plain lines, or one JSON object per line), failures on standard error, and
// a progress line on standard error for long batches at a terminal. Names go
// to the terminal with their control characters escaped.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "cli/progress_line.h"
#include "model/commands.h"
#include "model/references.h"
#include "model/scan.h"

namespace brennick::cli {

// Hands each record of a file to the sink, in file order; returns the reason
// when the file could not be read to its end, else an empty text.
using RecordSink = std::function<void(const StoreRecord&)>;
using RecordWalk = std::function<std::string(const RecordSink&)>;

class Output {
  public:
    // total: the number of files in the batch, for the progress line;
    // listRecords: whether check rows list their records.
    Output(bool json, std::size_t total, bool listRecords = false);
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Called before each file is worked on.
    void Starting(const std::filesystem::path& file);

    // When records are listed, records walks the file's records after its
    // counts are shown; it is not called when error is set (the counts are
    // then not the whole file's) and may be null then.
    void CheckResult(const std::filesystem::path& file, const ReferenceCounts& counts,
                     const std::string& error, const RecordWalk* records = nullptr);
    void ConvertResult(const std::filesystem::path& file, const ConvertReport& report, bool dryRun);

    // True once any file has failed.
    bool Failed() const { return failed_; }

  private:
    void Problem(const std::filesystem::path& file, const std::string& message);
    void Row(const std::string& line);
    std::string ListRecords(const RecordWalk& records);

    bool json_;
    bool listRecords_;
    std::size_t total_;
    std::size_t done_ = 0;
    ProgressLine progress_;
    bool failed_ = false;
};

// More files than this, at a terminal, get a progress line.
inline constexpr std::size_t kProgressThreshold = 5;

// The name of a store kind in plain output ("drop tank") and in JSON
// ("droptank").
const char* KindText(StoreKind kind);
const char* KindKey(StoreKind kind);

}  // namespace brennick::cli

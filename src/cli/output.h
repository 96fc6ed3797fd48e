// What the command-line tool prints: one result per file on standard output
// (plain lines, or one JSON object per line), failures on standard error, and
// a progress line on standard error for long batches at a terminal.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "model/commands.h"
#include "model/references.h"

namespace brennick::cli {

class Output {
  public:
    // total: the number of files in the batch, for the progress line.
    Output(bool json, std::size_t total);
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Called before each file is worked on.
    void Starting(const std::filesystem::path& file);

    void CheckResult(const std::filesystem::path& file, const ReferenceCounts& counts,
                     const std::string& error);
    void ConvertResult(const std::filesystem::path& file, const ConvertReport& report, bool dryRun);

    // True once any file has failed.
    bool Failed() const { return failed_; }

  private:
    void Problem(const std::filesystem::path& file, const std::string& message);
    void ClearProgress();

    bool json_;
    bool progress_;
    std::size_t total_;
    std::size_t done_ = 0;
    bool progressShown_ = false;
    bool failed_ = false;
};

// More files than this, at a terminal, get a progress line.
inline constexpr std::size_t kProgressThreshold = 5;

}  // namespace brennick::cli

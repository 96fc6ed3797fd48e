/*
 * Draws a counter and a file name on one line of standard error and erases it again. Show sets
 * shown_ and Clear resets it, so a repeated Clear, or the destructor's, writes nothing.
 */
#include "cli/progress_line.h"

#include <algorithm>
#include <cstdio>

#include "cli/terminal.h"
#include "cli/terminal_text.h"

namespace brennick::cli {

namespace {

constexpr int kUnknownWidth = 80;
constexpr std::string_view kEraseLine = "\r\033[K";

void WriteErr(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

std::string FitProgressLine(std::size_t done, std::size_t total, const std::string& shownName,
                            int columns) {
    if (columns <= 0) columns = kUnknownWidth;
    const int room = columns - 1;
    const std::string counter = "[" + std::to_string(done) + "/" + std::to_string(total) + "] ";
    const int counterColumns = static_cast<int>(counter.size());
    // The counter is cut when it fills the room: "[12/345] " has 9 columns, so a width of 8 shows
    // "[12/345".
    if (counterColumns >= room)
        return counter.substr(0, static_cast<std::size_t>(std::max(room, 0)));
    return counter + ShortenInTheMiddle(shownName, room - counterColumns);
}

// enabled_ is declared first and so is already set when stdoutTerminal_ reads it.
ProgressLine::ProgressLine(bool enabled)
    : enabled_(enabled && PrepareStderrTerminal()),
      stdoutTerminal_(enabled_ && StdoutIsTerminal()) {}

ProgressLine::~ProgressLine() { Clear(); }

void ProgressLine::Show(std::size_t done, std::size_t total, const std::string& shownName) {
    if (!enabled_) return;
    std::string line(kEraseLine);
    line += FitProgressLine(done, total, shownName, StderrColumns());
    WriteErr(line);
    shown_ = true;
}

void ProgressLine::MakeRoomForOutput() {
    // With standard output redirected, rows cannot collide with the line, so it stays.
    if (stdoutTerminal_) Clear();
}

void ProgressLine::Clear() {
    if (!shown_) return;
    WriteErr(kEraseLine);
    shown_ = false;
}

}  // namespace brennick::cli

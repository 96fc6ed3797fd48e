// The progress line of a long batch on standard error: "[3/40] name", kept
// within the terminal's width (a long name loses its middle), redrawn in
// place and cleared at the end. Only ever shown at a terminal.
#pragma once

#include <cstddef>
#include <string>

namespace brennick::cli {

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

// The line for a terminal of the given width (0 when unknown): at most
// columns - 1 columns, so that the cursor never wraps.
std::string FitProgressLine(std::size_t done, std::size_t total, const std::string& shownName,
                            int columns);

}  // namespace brennick::cli

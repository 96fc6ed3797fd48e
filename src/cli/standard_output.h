// Everything the program prints on standard output goes through here, so that
// a failed write is never passed over: a reader that quits early (a closed
// pipe) ends the program in silence, and any other failure (a full disk, a
// closed stream) throws StandardOutputError, which main reports with exit 1.
#pragma once

#include <stdexcept>
#include <string_view>

namespace brennick::cli {

class StandardOutputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Adds text to standard output's buffer.
void WriteOut(std::string_view text);

// Pushes everything written so far out of the program.
void FlushOut();

}  // namespace brennick::cli

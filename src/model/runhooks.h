// The hooks of a run that writes a model: Convert, the finishing of a
// Convert cut short, and undo take the same set, so that a caller (the
// window, the tool, a test) drives each of them the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "files/inplacewriter.h"

namespace brennick {

struct RunHooks {
    // Asked before each record is written: true stops the run there, between
    // two records; the file is flushed and closed as after a whole run, and
    // the report says it was interrupted.
    std::function<bool()> stopRequested;
    // Called after each record written, with the count written and the count
    // to write.
    std::function<void(std::int64_t done, std::int64_t total)> progress;
    // Makes the bytes written durable; once, after the last write (Convert:
    // only when something was written). Empty: writer.Flush. A stand-in lets
    // tests count or fail the flush; a failed flush is a failed run.
    std::function<bool(files::InPlaceWriter& writer, std::string& error)> flush;
    // For tests: called inside the section that writes record number n (1
    // for the first written), where the requests to end the program wait.
    std::function<void(std::int64_t n)> insideRecordWrite;
};

}  // namespace brennick

// What a dry run of convert adds to the engine's own dry run: the refusals
// the real run would meet before its first write, so that both end alike.
#pragma once

#include <filesystem>

#include "model/commands.h"

namespace brennick::cli {

// Given the report of a dry run, sets the error, counts and exit status the
// real run would give when it could not write the file: the file cannot be
// opened for writing, or (with backup) its backup already exists. A file with
// nothing to overwrite is never refused, as in the real run. Writes nothing.
void PredictRefusal(const std::filesystem::path& file, bool backup, ConvertReport& report);

}  // namespace brennick::cli

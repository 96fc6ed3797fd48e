// Turns the paths named on the command line into the model files to work on.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace brennick::cli {

struct Target {
    std::filesystem::path path;
    std::string error;  // set when the path cannot be used at all
    bool inFolder = false;  // found below a folder that was named, not named itself
};

// Whether the name ends in ".mdl", in any mix of case, after at least one
// other character: the files a folder stands for, and the only files convert
// and undo take unless told otherwise.
bool IsModelName(const std::filesystem::path& path);

// A named file is taken as it is, whatever its extension; a named folder
// stands for every regular file below it whose extension is ".mdl" in any
// case, in sorted order. Symbolic links to folders are not followed, so no
// walk can loop. A folder that cannot be listed, or holds no model file at
// all, gives a target with an error; a named path that does not exist is left
// for opening to report.
std::vector<Target> CollectTargets(const std::vector<std::string>& paths);

}  // namespace brennick::cli

// The folder where the program keeps what must outlast one run (the journals
// of Convert): the user's own state folder, never beside the files it works
// on.
//
//   Linux:   $XDG_STATE_HOME/brennick when that is set to an absolute path,
//            else ~/.local/state/brennick
//   Windows: %LOCALAPPDATA%\Halvane\Brennick
//
// The environment is read afresh on every call, so that the tool and the
// window agree and tests can point it elsewhere. Nothing is created here.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace brennick::files {

// The folder, or nothing with error saying why there is none (no home folder).
std::optional<std::filesystem::path> StateFolder(std::string& error);

}  // namespace brennick::files

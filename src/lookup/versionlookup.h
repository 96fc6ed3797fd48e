// Finding a library the way the system finds one to load, and reading its
// version text. Plain C++, so the command-line tool can use it as well.
//
// A name without a folder is looked for in the program's folder, the current
// folder, the system folders (Windows only) and each folder of PATH, in that
// order; the first regular file of that name wins, even if it turns out to
// carry no version record. Windows matches names without regard to case, so on
// other hosts a folder's entries are compared that way too (base/namematch.h).
// A name with a folder is used as given.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brennick::lookup {

// Where a bare library name is looked for. Empty folders are passed over.
struct LookupContext {
    std::filesystem::path programFolder;
    std::filesystem::path currentFolder;  // also the base of relative names with a folder
    std::vector<std::filesystem::path> systemFolders;
    std::vector<std::filesystem::path> searchPath;
};

// The context of this process: the folder of programFile (the running program,
// a full path), the current folder, the system folders and PATH.
LookupContext HostLookupContext(const std::filesystem::path& programFile);

// The folders of a PATH value (":"-separated, ";" on Windows), empty ones left out.
std::vector<std::filesystem::path> SplitSearchPath(std::string_view value);

// The file a library name stands for: a name with a folder as given (a
// relative one taken from ctx.currentFolder when that is set), a bare name
// where the search finds it first. Nothing for an empty name or when the
// search finds no regular file.
std::optional<std::filesystem::path> FindLibrary(const std::filesystem::path& name,
                                                 const LookupContext& ctx);

// The version text ("2.00.14") of the file a name stands for; nothing when the
// file is not found or has no readable version record.
std::optional<std::string> VersionTextOf(const std::filesystem::path& file,
                                         const LookupContext& ctx);

}  // namespace brennick::lookup

// What each system adds to the library search (versionlookup_posix.cpp,
// versionlookup_win.cpp).
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace brennick::lookup::native {

// The separator of the folders in PATH: ':', or ';' on Windows.
char PathListSeparator();

// A regular file in folder whose name matches name in another letter case.
// Windows file systems ignore case already, so there this finds nothing more;
// elsewhere the folder's entries are compared as Windows compares names
// (base/namematch.h), and of several spellings the smallest wins, whatever
// order the folder lists them in.
std::optional<std::filesystem::path> FindIgnoringCase(const std::filesystem::path& folder,
                                                      const std::filesystem::path& name);

// The system folders searched after the current folder: the system and the
// Windows folder on Windows, none elsewhere.
std::vector<std::filesystem::path> SystemFolders();

// The folders of this process's PATH.
std::vector<std::filesystem::path> ProcessSearchPath();

}  // namespace brennick::lookup::native

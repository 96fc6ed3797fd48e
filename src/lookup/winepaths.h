// Shortcut targets as paths of this system.
//
// On Windows a shortcut's target and working folder are used as they stand.
// Elsewhere a shortcut comes from a Wine installation (a "prefix"), and its
// Windows paths ("C:\Games\CFS2\cfs2.exe") are mapped through that prefix's
// drive links: <prefix>/dosdevices/c: is a link to the folder that plays
// drive C (usually ../drive_c), <prefix>/dosdevices/unc holds network shares.
// Windows compares file names without regard to case, so where a name does
// not exist in the exact case, an entry that differs only in case is taken
// (base/namematch.h).
//
// Plain C++: no Qt.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace brennick::lookup {

// Where to look for a Wine prefix besides the shortcut's own location.
struct WineSearch {
    std::filesystem::path winePrefix;  // $WINEPREFIX; empty when not set
    std::filesystem::path home;        // $HOME; empty when not set
};

WineSearch WineSearchFromEnvironment();

// The prefix that holds a shortcut: the nearest folder above the shortcut that
// contains "dosdevices/", else $WINEPREFIX, else ~/.wine (each only when it
// contains "dosdevices/").
std::optional<std::filesystem::path> FindWinePrefix(const std::filesystem::path& shortcut,
                                                    const WineSearch& search);

// A Windows path (UTF-8, drive-letter "X:\..." or network "\\server\share\...")
// as an existing path in the prefix; std::nullopt when the drive is not mapped
// or a part of the path does not exist.
std::optional<std::filesystem::path> MapWindowsPath(std::string_view windowsPath,
                                                    const std::filesystem::path& prefix);

struct ShortcutTarget {
    std::filesystem::path target;
    std::filesystem::path workingDir;  // empty when the shortcut names none
};

// Reads a shortcut file and gives its target and working folder as paths of
// this system; std::nullopt when the file is not a readable shortcut, names
// no target, or (outside Windows) a path cannot be mapped.
std::optional<ShortcutTarget> ResolveShortcut(const std::filesystem::path& shortcut,
                                              const WineSearch& search);
std::optional<ShortcutTarget> ResolveShortcut(const std::filesystem::path& shortcut);

}  // namespace brennick::lookup

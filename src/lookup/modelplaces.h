// Where a modder's models are likely to be, for the file dialogs to offer
// beside their own places: the aircraft folders of the simulator's editions
// where they stand in their usual place under Program Files, and outside
// Windows each Wine prefix's drive C, whose folder the dialogs hide (Wine
// keeps its prefix in a dot-folder, ~/.wine by default).
//
// Names below Program Files are matched without regard to case, as Windows
// matches them (base/namematch.h). Plain C++: no Qt.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "lookup/winepaths.h"

namespace brennick::lookup {

// The install folders of the editions whose aircraft folders are offered,
// relative to a Program Files folder, with "/" between names.
inline constexpr std::string_view kSimulatorFolders[] = {
    "Microsoft Games/Combat Flight Simulator",
    "Microsoft Games/Combat Flight Simulator 2",
};
// The folder of an install that holds its aircraft, one folder per aircraft.
inline constexpr std::string_view kAircraftFolder = "Aircraft";

// The aircraft folders that exist below the given Program Files folders:
// for each of them in turn, each edition's in the order of
// kSimulatorFolders, each folder once.
std::vector<std::filesystem::path> AircraftFolders(
    const std::vector<std::filesystem::path>& programFiles);

// The places of Wine prefixes: for $WINEPREFIX, then ~/.wine (each once, and
// only where it holds a drive_c folder), its drive_c followed by the aircraft
// folders below its "Program Files" and "Program Files (x86)".
std::vector<std::filesystem::path> WinePlaces(const WineSearch& search);

// The places of this system: on Windows the aircraft folders below its
// Program Files folders (the 64-bit and the 32-bit one), elsewhere
// WinePlaces of the environment.
std::vector<std::filesystem::path> ModelPlaces();

}  // namespace brennick::lookup

#include "lookup/modelplaces.h"

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>

#include "base/namematch.h"
#include "base/pathtext.h"

namespace brennick::lookup {

namespace fs = std::filesystem;

namespace {

bool IsFolder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// The folder below `folder` called `name`: exactly, else the first (by name)
// that differs only in case.
std::optional<fs::path> FindFolder(const fs::path& folder, std::string_view name) {
    const fs::path exact = folder / base::PathFromUtf8(std::string(name));
    if (IsFolder(exact)) return exact;
    return base::FindIgnoringCase(folder, name, IsFolder);
}

// The folder at a relative path of names with "/" between them, each name
// matched as FindFolder matches it.
std::optional<fs::path> FindFolderPath(fs::path folder, std::string_view relative) {
    while (!relative.empty()) {
        const std::size_t slash = relative.find('/');
        const auto found = FindFolder(folder, relative.substr(0, slash));
        if (!found) return std::nullopt;
        folder = *found;
        relative =
            slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
    }
    return folder;
}

// Whether `places` holds the folder already, under this name or another
// (a link, a second spelling of the same prefix).
bool Holds(const std::vector<fs::path>& places, const fs::path& folder) {
    return std::any_of(places.begin(), places.end(), [&folder](const fs::path& place) {
        std::error_code ec;
        return fs::equivalent(place, folder, ec);
    });
}

void AddOnce(std::vector<fs::path>& places, const fs::path& folder) {
    if (!Holds(places, folder)) places.push_back(folder);
}

}  // namespace

std::vector<fs::path> AircraftFolders(const std::vector<fs::path>& programFiles) {
    std::vector<fs::path> folders;
    for (const fs::path& top : programFiles) {
        if (top.empty()) continue;
        for (const std::string_view install : kSimulatorFolders) {
            const auto found = FindFolderPath(top, install);
            if (!found) continue;
            if (const auto aircraft = FindFolder(*found, kAircraftFolder))
                AddOnce(folders, *aircraft);
        }
    }
    return folders;
}

std::vector<fs::path> WinePlaces(const WineSearch& search) {
    std::vector<fs::path> prefixes;
    if (!search.winePrefix.empty()) prefixes.push_back(search.winePrefix);
    if (!search.home.empty()) prefixes.push_back(search.home / ".wine");
    std::vector<fs::path> places;
    for (const fs::path& prefix : prefixes) {
        const fs::path drive = prefix / "drive_c";
        if (!IsFolder(drive) || Holds(places, drive)) continue;
        places.push_back(drive);
        std::vector<fs::path> programFiles;
        for (const std::string_view name : {"Program Files", "Program Files (x86)"})
            if (const auto found = FindFolder(drive, name)) programFiles.push_back(*found);
        for (const fs::path& aircraft : AircraftFolders(programFiles)) AddOnce(places, aircraft);
    }
    return places;
}

}  // namespace brennick::lookup

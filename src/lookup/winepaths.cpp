/*
 * Finds the Wine prefix a shortcut belongs to and walks a Windows path through that prefix's drive
 * links, one name at a time, against what is on disk. FindWinePrefix supplies the prefix that
 * MapWindowsPath takes, and the WineSearch values are its fallbacks. File system errors end in
 * std::nullopt or the next candidate, not in an exception.
 */
#include "lookup/winepaths.h"

#include "base/namematch.h"
#include "base/pathtext.h"
#include "formats/shelllink.h"

#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

namespace brennick::lookup {

namespace fs = std::filesystem;

namespace {

bool HasDosDevices(const fs::path& folder) {
    std::error_code ec;
    // Without the empty test, an unset folder would become the relative path "dosdevices" and
    // match in the current folder.
    return !folder.empty() && fs::is_directory(folder / "dosdevices", ec);
}

// The entry of `folder` called `name`: exactly, else the first (by name) that
// differs only in case.
std::optional<fs::path> FindEntry(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    const fs::path exact = folder / base::PathFromUtf8(name);
    // symlink_status looks at the entry itself, so a link with a missing target still counts as
    // the exact name.
    if (fs::exists(fs::symlink_status(exact, ec))) return exact;
    return base::FindIgnoringCase(folder, name);
}

}  // namespace

WineSearch WineSearchFromEnvironment() {
    WineSearch search;
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix)
        search.winePrefix = prefix;
    if (const char* home = std::getenv("HOME"); home && *home) search.home = home;
    return search;
}

std::optional<fs::path> FindWinePrefix(const fs::path& shortcut, const WineSearch& search) {
    std::error_code ec;
    fs::path folder = fs::absolute(shortcut, ec);
    if (!ec) {
        // Normalizing first removes "..", so each parent_path step really goes one folder up.
        folder = folder.lexically_normal().parent_path();
        while (true) {
            if (HasDosDevices(folder)) return folder;
            const fs::path parent = folder.parent_path();
            // The root is its own parent, which ends the climb.
            if (parent == folder || parent.empty()) break;
            folder = parent;
        }
    }
    if (HasDosDevices(search.winePrefix)) return search.winePrefix;
    if (!search.home.empty() && HasDosDevices(search.home / ".wine")) return search.home / ".wine";
    return std::nullopt;
}

std::optional<fs::path> MapWindowsPath(std::string_view windowsPath, const fs::path& prefix) {
    std::string path(windowsPath);
    for (char& c : path)
        if (c == '/') c = '\\';

    fs::path root;
    std::string_view rest;
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
        // Setting bit 0x20 lowers an ASCII letter, 'C' (0x43) to 'c' (0x63), to match the
        // lower-case link names.
        const char drive = static_cast<char>(path[0] | 0x20);
        root = prefix / "dosdevices" / (std::string(1, drive) + ":");
        rest = std::string_view(path).substr(2);
    } else if (path.starts_with("\\\\")) {
        root = prefix / "dosdevices" / "unc";
        rest = std::string_view(path).substr(2);
    } else {
        return std::nullopt;  // relative to a current drive or folder: nothing to map from
    }

    std::error_code ec;
    // canonical follows the drive link to the real folder and fails when the link is absent, which
    // is how an unmapped drive is noticed.
    fs::path current = fs::canonical(root, ec);
    if (ec || !fs::is_directory(current, ec)) return std::nullopt;
    const fs::path top = current;

    std::vector<std::string> parts;
    // The views in rest point into path, which must not change from here on.
    for (std::size_t start = 0; start <= rest.size();) {
        std::size_t end = rest.find('\\', start);
        if (end == std::string_view::npos) end = rest.size();
        parts.emplace_back(rest.substr(start, end - start));
        start = end + 1;
    }
    for (const std::string& part : parts) {
        // Leading, doubled and trailing backslashes leave empty parts: "\Games\\a.exe" splits into
        // "", "Games", "", "a.exe".
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // As on Windows, ".." at the top of the drive stays there, so "C:\..\..\x" maps like
            // "C:\x" and does not climb out of the drive's folder.
            if (current != top) current = current.parent_path();
            continue;
        }
        if (!fs::is_directory(current, ec)) return std::nullopt;
        const auto entry = FindEntry(current, part);
        if (!entry) return std::nullopt;
        current = *entry;
    }
    return current;
}

std::optional<ShortcutTarget> ResolveShortcut(const fs::path& shortcut) {
    return ResolveShortcut(shortcut, WineSearchFromEnvironment());
}

}  // namespace brennick::lookup

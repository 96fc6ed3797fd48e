/*
 * Maps Windows paths, such as those stored in shortcuts, to files inside a Wine prefix.
 * FindWinePrefix picks the prefix, first by walking up from the shortcut and then from the folders
 * in WineSearch. MapWindowsPath starts at the matching entry of the prefix's dosdevices folder and
 * follows the path one part at a time, with FindEntry choosing the real spelling of each name. A
 * step that fails gives no result instead of a partly mapped path.
 */
#include "formats/winepaths.h"

#include "formats/shelllink.h"
#include "formats/unicode.h"

#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

namespace brennick::formats {

namespace fs = std::filesystem;

namespace {

// Lower case for the letters Windows folds most often in file names; every
// other code point stays as it is.
char32_t FoldCase(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 32;
    if (c < 0x80) return c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    // In these ranges capitals are even and the small letter follows, so setting the low bit folds
    // 0x100 to 0x101 and leaves 0x101 alone.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1;
    // Here the capitals are odd instead: 0x139 becomes 0x13A, and even values are already small
    // letters.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
    if (c == 0x178) return 0xFF;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

// UTF-8 to folded code points. A byte that does not start a valid sequence
// stands for itself, kept apart from real code points.
std::u32string Folded(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const DecodedChar c = DecodeUtf8(text, i);
        // Code points end at 0x10FFFF, so a stray byte 0xE9 becomes 0x1100E9 and cannot match a
        // real U+00E9.
        out.push_back(c.valid ? FoldCase(c.value) : 0x110000 + c.value);
        i += c.length;
    }
    return out;
}

bool HasDosDevices(const fs::path& folder) {
    std::error_code ec;
    // An empty folder is refused first, since joining it would test for dosdevices in the current
    // folder.
    return !folder.empty() && fs::is_directory(folder / "dosdevices", ec);
}

// The entry of `folder` called `name`: exactly, else the first (by name) that
// differs only in case.
std::optional<fs::path> FindEntry(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    const fs::path exact = folder / fs::path(name);
    // Looks at the entry itself without following links, so a link whose target is missing still
    // counts as present.
    if (fs::exists(fs::symlink_status(exact, ec))) return exact;
    std::optional<fs::path> best;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path entry = it->path().filename();
        if (!SameNameIgnoringCase(entry.string(), name)) continue;
        // Taking the smallest name keeps the result independent of the listing order.
        if (!best || entry < best->filename()) best = folder / entry;
    }
    return best;
}

}  // namespace

bool SameNameIgnoringCase(std::string_view a, std::string_view b) { return Folded(a) == Folded(b); }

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
        // Removes "." and ".." by text alone, without resolving links, so the walk climbs the
        // folders as the path spells them. For /p/drive_c/x/a.lnk it tests /p/drive_c/x,
        // /p/drive_c, /p and then the root.
        folder = folder.lexically_normal().parent_path();
        while (true) {
            if (HasDosDevices(folder)) return folder;
            const fs::path parent = folder.parent_path();
            if (parent == folder || parent.empty()) break;
            folder = parent;
        }
    }
    // Reached only when no folder above the shortcut is a prefix, so a shortcut's own prefix wins
    // over WINEPREFIX, and that over the home folder.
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
        // Setting bit 0x20 lowers an ASCII letter: 'C' (0x43) becomes 'c' (0x63), giving the entry
        // "c:".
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
    // Drive entries are usually links. Resolving the link first makes top a real folder, against
    // which ".." is checked below.
    fs::path current = fs::canonical(root, ec);
    if (ec || !fs::is_directory(current, ec)) return std::nullopt;
    const fs::path top = current;

    std::vector<std::string> parts;
    // Running up to and including rest.size() also ends cleanly on a trailing backslash.
    // "\Dir\a.txt" gives "", "Dir" and "a.txt"; the empty part is skipped later.
    for (std::size_t start = 0; start <= rest.size();) {
        std::size_t end = rest.find('\\', start);
        if (end == std::string_view::npos) end = rest.size();
        parts.emplace_back(rest.substr(start, end - start));
        start = end + 1;
    }
    for (const std::string& part : parts) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // At the top ".." stays put, as at a Windows drive root. Below it, the last name is
            // dropped by text, so leaving a linked folder returns to the folder that holds the
            // link.
            if (current != top) current = current.parent_path();
            continue;
        }
        // Parts may still follow a file, as in a.txt\b; such a path has no target.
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

}  // namespace brennick::formats

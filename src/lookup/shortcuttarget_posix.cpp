// Outside Windows a shortcut's Windows paths are mapped through the Wine
// prefix that holds it.
#include "formats/shelllink.h"
#include "lookup/winepaths.h"

namespace brennick::lookup {

std::optional<ShortcutTarget> ResolveShortcut(const std::filesystem::path& shortcut,
                                              const WineSearch& search) {
    const auto link = formats::ReadShellLink(shortcut);
    if (!link || link->targetPath.empty()) return std::nullopt;
    const auto prefix = FindWinePrefix(shortcut, search);
    if (!prefix) return std::nullopt;
    ShortcutTarget result;
    const auto target = MapWindowsPath(link->targetPath, *prefix);
    if (!target) return std::nullopt;
    result.target = *target;
    if (!link->workingDir.empty()) {
        const auto dir = MapWindowsPath(link->workingDir, *prefix);
        if (!dir) return std::nullopt;
        result.workingDir = *dir;
    }
    return result;
}

}  // namespace brennick::lookup

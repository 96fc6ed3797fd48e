// On Windows a shortcut's paths are paths of this system as they stand.
#include "formats/pathtext.h"
#include "formats/shelllink.h"
#include "formats/winepaths.h"

namespace brennick::formats {

std::optional<ShortcutTarget> ResolveShortcut(const std::filesystem::path& shortcut,
                                              const WineSearch& /*search*/) {
    const auto link = ReadShellLink(shortcut);
    if (!link || link->targetPath.empty()) return std::nullopt;
    return ShortcutTarget{PathFromUtf8(link->targetPath), PathFromUtf8(link->workingDir)};
}

}  // namespace brennick::formats

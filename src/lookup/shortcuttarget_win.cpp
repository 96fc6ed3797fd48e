// On Windows a shortcut's paths are paths of this system as they stand.
#include "base/pathtext.h"
#include "formats/shelllink.h"
#include "lookup/winepaths.h"

namespace brennick::lookup {

std::optional<ShortcutTarget> ResolveShortcut(const std::filesystem::path& shortcut,
                                              const WineSearch& /*search*/) {
    const auto link = formats::ReadShellLink(shortcut);
    if (!link || link->targetPath.empty()) return std::nullopt;
    return ShortcutTarget{base::PathFromUtf8(link->targetPath),
                          base::PathFromUtf8(link->workingDir)};
}

}  // namespace brennick::lookup

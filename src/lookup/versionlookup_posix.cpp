/*
 * Answers the platform questions of the library search where PATH folders are split at colons,
 * with no state kept between calls.
 */
#include <cstdlib>
#include <system_error>

#include "base/namematch.h"
#include "lookup/versionlookup.h"
#include "lookup/versionlookup_native.h"

namespace brennick::lookup::native {

namespace fs = std::filesystem;

char PathListSeparator() { return ':'; }

std::optional<fs::path> FindIgnoringCase(const fs::path& folder, const fs::path& name) {
    return base::FindIgnoringCase(folder, name.native(), [](const fs::path& candidate) {
        // With an error_code, an entry that cannot be examined counts as no match instead of
        // throwing.
        std::error_code ec;
        return fs::is_regular_file(candidate, ec);
    });
}

std::vector<fs::path> SystemFolders() { return {}; }

std::vector<fs::path> ProcessSearchPath() {
    // getenv gives null for an unset PATH.
    const char* path = std::getenv("PATH");
    return path ? SplitSearchPath(path) : std::vector<fs::path>{};
}

}  // namespace brennick::lookup::native

/*
 * Supplies the POSIX side of the library search: the PATH separator, the folder list and a name
 * match that ignores ASCII case. ProcessSearchPath hands the raw PATH value to SplitSearchPath,
 * and the system folder list is empty, so it adds no folders to a search.
 */
#include <cstdlib>
#include <string>
#include <system_error>

#include "formats/versionlookup.h"
#include "formats/versionlookup_native.h"

namespace brennick::formats::native {

namespace fs = std::filesystem;

namespace {

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}

}  // namespace

char PathListSeparator() { return ':'; }

std::optional<fs::path> FindIgnoringCase(const fs::path& folder, const fs::path& name) {
    const std::string wanted = name.native();
    std::optional<fs::path> found;
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& candidate = it->path();
        if (!SameNameIgnoringCase(candidate.filename().native(), wanted)) continue;
        // A separate error code: if a failed check of one entry set ec, the loop would stop before
        // the remaining entries were seen.
        std::error_code typeError;
        if (!fs::is_regular_file(candidate, typeError)) continue;
        if (!found || candidate.filename() < found->filename()) found = candidate;
    }
    return found;
}

std::vector<fs::path> SystemFolders() { return {}; }

std::vector<fs::path> ProcessSearchPath() {
    const char* path = std::getenv("PATH");
    // An unset PATH gives a null pointer, which must not be turned into a string view.
    return path ? SplitSearchPath(path) : std::vector<fs::path>{};
}

}  // namespace brennick::formats::native

/*
 * Expands the paths it is given into an ordered list of targets. CollectTargets passes a path that
 * is not a folder through unopened, and hands a folder to Walk, which recurses and fills two
 * lists, model files and listing errors. Files are sorted within their own folder argument and its
 * errors follow them, while the arguments keep their order. Duplicates are not removed, so a file
 * named twice gives two targets.
 */
#include "cli/file_list.h"

#include <algorithm>
#include <system_error>

#include "base/pathtext.h"

namespace brennick::cli {

namespace fs = std::filesystem;

bool IsModelName(const fs::path& path) {
    const std::string ext = base::Utf8Of(path.extension());
    if (ext.size() != 4 || ext[0] != '.') return false;
    // Only ASCII letters are lowered, by hand, so the locale has no say: ".MDL" and ".Mdl" both
    // end as "mdl".
    std::string lower;
    for (const char c : ext.substr(1))
        lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    return lower == "mdl";
}

namespace {

void Walk(const fs::path& folder, std::vector<Target>& found, std::vector<Target>& errors) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        errors.push_back({folder, "cannot list folder: " + ec.message()});
        return;
    }
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const fs::directory_entry& entry = *it;
        std::error_code typeError;
        // Asks about the entry itself: status() would follow a link to a folder, and the recursion
        // might then never end.
        const fs::file_status own = entry.symlink_status(typeError);
        if (typeError) continue;  // gone since it was listed
        if (fs::is_directory(own)) {
            Walk(entry.path(), found, errors);
        } else if (IsModelName(entry.path()) && fs::is_regular_file(entry.status(typeError))) {
            found.push_back({entry.path(), {}, true});  // a link to a model file counts too
        }
    }
    // Tested again here because a failed increment can end the loop before the test inside it
    // runs. Files found before the failure stay in the list.
    if (ec) errors.push_back({folder, "cannot list folder: " + ec.message()});
}

}  // namespace

std::vector<Target> CollectTargets(const std::vector<std::string>& paths) {
    std::vector<Target> targets;
    for (const std::string& name : paths) {
        const fs::path path = base::PathFromUtf8(name);
        std::error_code ec;
        // With ec passed, a failure does not throw; it gives a status that is no directory, which
        // leads to the else branch.
        const fs::file_status status = fs::status(path, ec);
        if (fs::is_directory(status)) {
            std::vector<Target> found;
            std::vector<Target> errors;
            Walk(path, found, errors);
            std::sort(found.begin(), found.end(), [](const Target& a, const Target& b) {
                return a.path.native() < b.path.native();
            });
            if (found.empty() && errors.empty())
                errors.push_back({path, "no .mdl files found"});  // a mistyped folder, say
            targets.insert(targets.end(), found.begin(), found.end());
            targets.insert(targets.end(), errors.begin(), errors.end());
        } else {
            // A missing path, a device or anything else: opening it says what
            // is wrong, in the same words as for any file.
            targets.push_back({path, {}});
        }
    }
    return targets;
}

}  // namespace brennick::cli

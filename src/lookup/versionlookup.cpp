/*
 * Finds the file a library name stands for and reads its version text, leaving what differs
 * between systems to the native functions. HostLookupContext fills a LookupContext, FindLibrary
 * searches its folders in order, and VersionTextOf passes the result to the version reader.
 * Folders that could not be determined stay empty and are skipped.
 */
#include "lookup/versionlookup.h"

#include <system_error>

#include "base/pathtext.h"
#include "formats/versioninfo.h"
#include "lookup/versionlookup_native.h"

namespace brennick::lookup {
namespace {

namespace fs = std::filesystem;

bool IsRegularFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// The regular file in folder whose name matches, if any.
std::optional<fs::path> FindInFolder(const fs::path& folder, const fs::path& name) {
    const fs::path exact = folder / name;
    if (IsRegularFile(exact)) return exact;
    // Reached only when the exact spelling is no regular file, so an exact match wins over other
    // spellings and saves listing the folder.
    return native::FindIgnoringCase(folder, name);
}

}  // namespace

std::vector<fs::path> SplitSearchPath(std::string_view value) {
    const char separator = native::PathListSeparator();
    std::vector<fs::path> folders;
    while (true) {
        const std::size_t end = value.find(separator);
        const std::string_view part = value.substr(0, end);
        // Empty parts are dropped: with ':' as separator, "/a::/b" gives /a and /b.
        if (!part.empty()) folders.push_back(base::PathFromUtf8(part));
        // Must precede the removal below, because npos + 1 is 0 and the loop would repeat forever.
        if (end == std::string_view::npos) break;
        value.remove_prefix(end + 1);
    }
    return folders;
}

LookupContext HostLookupContext(const fs::path& programFile) {
    LookupContext ctx;
    ctx.programFolder = programFile.parent_path();
    std::error_code ec;
    // On failure this is an empty path; relative names with a folder are then returned unchanged
    // by FindLibrary.
    ctx.currentFolder = fs::current_path(ec);
    ctx.systemFolders = native::SystemFolders();
    ctx.searchPath = native::ProcessSearchPath();
    return ctx;
}

std::optional<fs::path> FindLibrary(const fs::path& name, const LookupContext& ctx) {
    if (name.empty()) return std::nullopt;
    if (name.has_parent_path() || name.has_root_path()) {
        // On Windows a name like \x.dll also counts as relative, and joining gives it the current
        // folder's drive.
        if (name.is_relative() && !ctx.currentFolder.empty()) return ctx.currentFolder / name;
        return name;
    }
    // Holds pointers into ctx, valid only while its folder lists are left unchanged.
    std::vector<const fs::path*> folders{&ctx.programFolder, &ctx.currentFolder};
    for (const fs::path& folder : ctx.systemFolders) folders.push_back(&folder);
    for (const fs::path& folder : ctx.searchPath) folders.push_back(&folder);
    for (const fs::path* folder : folders) {
        if (folder->empty()) continue;
        if (auto found = FindInFolder(*folder, name)) return found;
    }
    return std::nullopt;
}

std::optional<std::string> VersionTextOf(const fs::path& file, const LookupContext& ctx) {
    const std::optional<fs::path> found = FindLibrary(file, ctx);
    // A file that is found but has no version record also ends in nothing; later folders are not
    // tried.
    if (!found) return std::nullopt;
    return formats::VersionTextOfFile(*found);
}

}  // namespace brennick::lookup

/*
 * Turns a library name into a file path and reads that file's version text. HostLookupContext
 * gathers the process's folders into a LookupContext, FindLibrary tries them in order until
 * FindInFolder reports a regular file, and VersionTextOf hands that path to VersionTextOfFile. The
 * file system queries take an error code, so a folder that is missing or cannot be read counts as
 * holding no match and the search goes on to the next.
 */
#include "formats/versionlookup.h"

#include <cstdlib>
#include <system_error>

#include "formats/versioninfo.h"

#ifdef _WIN32
#include "formats/win32.h"
#endif

namespace brennick::formats {
namespace {

namespace fs = std::filesystem;

// Follows symbolic links, so a link to a regular file counts. A path that cannot be examined gives
// false.
bool IsRegularFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

#ifndef _WIN32
char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Folding maps one byte to one byte, so names of different length can be turned down at once.
// Bytes outside A to Z must match exactly, including those of accented letters in UTF-8.
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}
#endif

// The regular file in folder whose name matches, if any.
std::optional<fs::path> FindInFolder(const fs::path& folder, const fs::path& name) {
    const fs::path exact = folder / name;
    if (IsRegularFile(exact)) return exact;
#ifdef _WIN32
    // The file system already ignores case.
    return std::nullopt;
#else
    // Several spellings of one name: the smallest, so the answer never depends
    // on the order in which the folder lists them.
    const std::string wanted = name.native();
    std::optional<fs::path> found;
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    // A folder that cannot be opened sets ec and skips the loop. A failure while listing ends it,
    // and the best match so far is still returned.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& candidate = it->path();
        if (!SameNameIgnoringCase(candidate.filename().native(), wanted)) continue;
        if (!IsRegularFile(candidate)) continue;
        // With FOO.dll and Foo.dll both present, a search for foo.dll gives FOO.dll, since 'O'
        // sorts before 'o'.
        if (!found || candidate.filename() < found->filename()) found = candidate;
    }
    return found;
#endif
}

#ifdef _WIN32
// A folder from one of the system's GetXxxDirectoryW calls; empty on failure.
fs::path FolderFrom(const wchar_t* buffer, UINT length) {
    // On success the calls return the length without the terminator, at most MAX_PATH here; a
    // buffer that is too small makes them return the larger size needed.
    if (length == 0 || length > MAX_PATH) return {};
    return fs::path(std::wstring(buffer, length));
}
#endif

}  // namespace

std::vector<fs::path> SplitSearchPath(std::string_view value) {
#ifdef _WIN32
    constexpr char kSeparator = ';';
#else
    constexpr char kSeparator = ':';
#endif
    std::vector<fs::path> folders;
    while (true) {
        const std::size_t end = value.find(kSeparator);
        const std::string_view part = value.substr(0, end);
        if (!part.empty()) folders.emplace_back(std::string(part));
        // This test must come before the next step: npos + 1 wraps to 0, so nothing would be
        // removed and the loop would not end.
        if (end == std::string_view::npos) break;
        value.remove_prefix(end + 1);
    }
    return folders;
}

LookupContext HostLookupContext(const fs::path& programFile) {
    LookupContext ctx;
    ctx.programFolder = programFile.parent_path();
    std::error_code ec;
    ctx.currentFolder = fs::current_path(ec);
#ifdef _WIN32
    wchar_t buffer[MAX_PATH + 1];
    // Both calls can share one buffer because a braced list is evaluated left to right and
    // FolderFrom copies the text before the second call overwrites it.
    for (const fs::path& folder :
         {FolderFrom(buffer, GetSystemDirectoryW(buffer, MAX_PATH + 1)),
          FolderFrom(buffer, GetWindowsDirectoryW(buffer, MAX_PATH + 1))}) {
        if (!folder.empty()) ctx.systemFolders.push_back(folder);
    }
    // Read as wide text instead of through SplitSearchPath, whose narrow strings cannot hold every
    // Windows file name. The size returned here includes the terminator.
    const DWORD needed = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (needed > 0) {
        std::wstring value(needed, L'\0');
        const DWORD length = GetEnvironmentVariableW(L"PATH", value.data(), needed);
        // A successful second call returns the length without the terminator, so less than needed.
        // If PATH grew in between, the result is not smaller and the value is dropped.
        value.resize(length < needed ? length : 0);
        for (std::size_t start = 0; start <= value.size();) {
            std::size_t end = value.find(L';', start);
            if (end == std::wstring::npos) end = value.size();
            if (end > start) ctx.searchPath.emplace_back(value.substr(start, end - start));
            start = end + 1;
        }
    }
#else
    if (const char* path = std::getenv("PATH")) ctx.searchPath = SplitSearchPath(path);
#endif
    return ctx;
}

std::optional<fs::path> FindLibrary(const fs::path& name, const LookupContext& ctx) {
    if (name.empty()) return std::nullopt;
    if (name.has_parent_path() || name.has_root_path()) {
        // With current folder /w, sub/x.dll becomes /w/sub/x.dll. Whether the file exists is not
        // checked for names with a folder; a missing one shows up when it is read.
        if (name.is_relative() && !ctx.currentFolder.empty()) return ctx.currentFolder / name;
        return name;
    }
    // The list points into ctx to avoid copying paths, so ctx must stay unchanged while it is in
    // use. Its order is the search order.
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
    if (!found) return std::nullopt;
    return VersionTextOfFile(*found);
}

}  // namespace brennick::formats

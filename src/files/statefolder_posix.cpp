/*
 * Tries XDG_STATE_HOME, then HOME, then the user database, and takes the first that gives an
 * absolute path.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "files/statefolder.h"

namespace brennick::files {

namespace {

// An absolute path from the environment; relative ones do not count.
std::optional<std::filesystem::path> AbsoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    // An empty value fails here too, since its first character is the terminator.
    if (value == nullptr || value[0] != '/') return std::nullopt;
    return std::filesystem::path(value);
}

std::optional<std::filesystem::path> HomeFolder() {
    if (auto home = AbsoluteFromEnvironment("HOME")) return home;
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // A return of 0 with found null means there is no such user. pw_dir points into buffer, so it
    // is copied into a path before buffer goes away.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return std::filesystem::path(found->pw_dir);
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> StateFolder(std::string& error) {
    if (auto state = AbsoluteFromEnvironment("XDG_STATE_HOME")) return *state / "brennick";
    if (auto home = HomeFolder()) return *home / ".local" / "state" / "brennick";
    error = "no state folder: neither XDG_STATE_HOME nor a home folder is set";
    return std::nullopt;
}

}  // namespace brennick::files

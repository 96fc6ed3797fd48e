// shelllink_print FILE: prints a shortcut's target and working folder, one a
// line, as the project's reader finds them; for tests that check shortcuts
// made by the system (a setup program's Start-menu entry).
#include <cstdio>

#include "base/pathtext.h"
#include "formats/shelllink.h"

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fputs("usage: shelllink_print FILE\n", stderr);
        return 2;
    }
    const auto link = brennick::formats::ReadShellLink(brennick::base::PathFromUtf8(argv[1]));
    if (!link) {
        std::fprintf(stderr, "shelllink_print: %s: not a readable shortcut\n", argv[1]);
        return 1;
    }
    std::printf("%s\n%s\n", link->targetPath.c_str(), link->workingDir.c_str());
    return 0;
}

/*
 * Checks how paths are split into folder, name and extension, how a dialog's folder is trimmed,
 * and that a path survives conversion to the file system's form and back. The tables are chosen at
 * compile time by Q_OS_WIN, so a build tests only its own host's rules, while the test bodies are
 * shared. The literals are read as UTF-8.
 */
#include "platform/pathrules.h"

#include <gtest/gtest.h>

namespace brennick::platform {
namespace {

// In each row folder and name joined give the whole path, and ext is the end of name, dot
// included, or empty.
struct SplitCase {
    const char* path;
    const char* folder;
    const char* name;
    const char* ext;
};

#ifdef Q_OS_WIN
const SplitCase kSplitCases[] = {
    {"C:\\Games\\Readme.txt", "C:\\Games\\", "Readme.txt", ".txt"},
    {"C:\\My.Dir\\Readme", "C:\\My.Dir\\", "Readme", ""},
    {"c:model.mdl", "c:", "model.mdl", ".mdl"},
    {"a/b.c", "a/", "b.c", ".c"},
};
#else
const SplitCase kSplitCases[] = {
    {"/home/pilot/Spitfire.mdl", "/home/pilot/", "Spitfire.mdl", ".mdl"},
    {"/home/pilot/My.Dir/Readme", "/home/pilot/My.Dir/", "Readme", ""},
    {"/srv/.profile", "/srv/", ".profile", ".profile"},
    {"/srv/folder/", "/srv/folder/", "", ""},
    {"model.mdl", "", "model.mdl", ".mdl"},
    // "\" and ":" are ordinary characters in a Linux file name.
    {"/m/c:\\x.mdl", "/m/", "c:\\x.mdl", ".mdl"},
    {"/Flugzeug/Hänschen.mdl", "/Flugzeug/", "Hänschen.mdl", ".mdl"},
};
#endif

TEST(PathRules, SplitsPathsByTheHostRules) {
    for (const SplitCase& c : kSplitCases) {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(ExtractFilePath(path), QString::fromUtf8(c.folder)) << c.path;
        EXPECT_EQ(ExtractFileName(path), QString::fromUtf8(c.name)) << c.path;
        EXPECT_EQ(ExtractFileExt(path), QString::fromUtf8(c.ext)) << c.path;
    }
}

struct FolderCase {
    const char* folder;
    const char* kept;  // as the dialog keeps it
};

#ifdef Q_OS_WIN
const FolderCase kFolderCases[] = {
    {"c:\\Models\\", "c:\\Models"},
    {"c:\\", "c:\\"},
    {"\\", "\\"},
    {"", ""},
};
#else
const FolderCase kFolderCases[] = {
    {"/home/pilot/models/", "/home/pilot/models"},
    {"/home/pilot/models", "/home/pilot/models"},
    {"/", "/"},
    {"/a//", "/a/"},
    {"", ""},
};
#endif

// "/a//" becomes "/a/", so a run of separators loses just one. A root keeps its own because the
// meaning would change: "c:" is the current folder on that drive, not its top.
TEST(PathRules, DialogFolderDropsOneTrailingSeparatorButKeepsARoot) {
    for (const FolderCase& c : kFolderCases) {
        EXPECT_EQ(DialogFolder(QString::fromUtf8(c.folder)), QString::fromUtf8(c.kept)) << c.folder;
    }
}

// The name mixes umlauts, guillemets and a dash, so a conversion through a narrower character set
// would lose some of them.
TEST(PathRules, FileSystemPathsKeepNamesOutsideAscii) {
    const QString name = QString::fromUtf8("/tmp/Bf 109 «Gustav» – Größe.mdl");
    EXPECT_EQ(FromFsPath(ToFsPath(name)), name);
}

}  // namespace
}  // namespace brennick::platform

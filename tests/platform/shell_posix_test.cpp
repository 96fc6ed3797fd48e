// The command line the desktop's opener is actually started with on Linux: a
// stand-in xdg-open first on PATH writes down its arguments and the folder it
// was started in.
#include <gtest/gtest.h>

#include <QString>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/shell.h"
#include "support/test_files.h"

namespace brennick::platform {
namespace {

namespace fs = std::filesystem;

// While it lives, xdg-open is a script that writes its working folder and
// then each argument, one per line, to record(), and ShellOpenFile uses the
// desktop (no test opener).
class RecordingOpener {
  public:
    RecordingOpener() {
        const fs::path bin = dir_ / "bin";
        fs::create_directories(bin);
        const fs::path script = bin / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\n"
                                 "{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } "
                                 "> \"$BRENNICK_TEST_RECORD.part\"\n"
                                 "mv \"$BRENNICK_TEST_RECORD.part\" \"$BRENNICK_TEST_RECORD\"\n";
        fs::permissions(script, fs::perms(0755));
        const char* path = std::getenv("PATH");
        previousPath_ = path ? path : "";
        ::setenv("PATH", (bin.string() + ":" + previousPath_).c_str(), 1);
        ::setenv("BRENNICK_TEST_RECORD", record().c_str(), 1);
        previousOpener_ = SetShellOpener({});
    }
    ~RecordingOpener() {
        SetShellOpener(previousOpener_);
        ::setenv("PATH", previousPath_.c_str(), 1);
        ::unsetenv("BRENNICK_TEST_RECORD");
    }
    RecordingOpener(const RecordingOpener&) = delete;
    RecordingOpener& operator=(const RecordingOpener&) = delete;

    fs::path folder() const { return dir_.path(); }
    fs::path record() const { return dir_ / "record.txt"; }

    // The lines the opener wrote: its folder, then its arguments. The opener
    // runs detached, so this waits for it (the record appears whole, by rename).
    std::vector<std::string> Wait() const {
        for (int i = 0; i < 1000 && !fs::exists(record()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<std::string> lines;
        std::ifstream in(record());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        fs::remove(record());
        return lines;
    }

  private:
    test::TempDir dir_;
    std::string previousPath_;
    ShellOpener previousOpener_;
};

TEST(ShellOpenFile, StartsXdgOpenWithThePathAsItsOneArgumentInTheFolder) {
    RecordingOpener opener;
    const fs::path here = opener.folder();
    const fs::path spaced = here / "Pilot's notes $(touch x) *";
    fs::create_directories(spaced);
    struct Case {
        std::string file;
        std::string workingDir;
        std::vector<std::string> recorded;  // folder, then arguments
    };
    const Case cases[] = {
        {"/games/cfs2/a b.lnk", spaced.string(), {spaced.string(), "/games/cfs2/a b.lnk"}},
        // Would read as an option to xdg-open.
        {"-v.lnk", here.string(), {here.string(), "./-v.lnk"}},
        {"--help", here.string(), {here.string(), "./--help"}},
        // Nothing in a name reaches a shell.
        {spaced.string() + "/`id`;$HOME|a.lnk",
         "",
         {fs::current_path().string(), spaced.string() + "/`id`;$HOME|a.lnk"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(
            ShellOpenFile(QString::fromStdString(c.file), QString::fromStdString(c.workingDir)));
        EXPECT_EQ(opener.Wait(), c.recorded);
    }
    EXPECT_FALSE(fs::exists(spaced / "x")) << "no command in a folder name ran";
}

TEST(ShellOpenFile, AnEmptyPathStartsNothing) {
    RecordingOpener opener;
    EXPECT_FALSE(ShellOpenFile(QString(), QString::fromStdString(opener.folder().string())));
}

}  // namespace
}  // namespace brennick::platform

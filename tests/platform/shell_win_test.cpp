// Opening a file through the shell on Windows: the shell's "open" verb starts
// the file's program in the folder asked for. A command script stands in for
// the program and writes down the folder it was started in.
#include <gtest/gtest.h>

#include <QString>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "base/pathtext.h"
#include "platform/shell.h"
#include "support/test_files.h"

namespace brennick::platform {
namespace {

namespace fs = std::filesystem;

QString Q(const fs::path& path) { return QString::fromStdWString(path.wstring()); }

// The first line of file once it has appeared (the script writes it whole,
// by a rename), or nothing after half a minute.
std::string WaitForLine(const fs::path& file) {
    for (int i = 0; i < 300 && !fs::exists(file); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

TEST(ShellOpenFile, StartsTheFilesProgramInTheFolder) {
    const ShellOpener desktop = SetShellOpener({});
    test::TempDir dir;
    const fs::path scripts = dir / "Flight Sim, tools";
    const fs::path folder = dir / "Models & more";
    fs::create_directories(scripts);
    fs::create_directories(folder);
    const fs::path script = scripts / "record folder.cmd";
    std::ofstream(script) << "@echo off\r\n"
                             "cd > \"%~dp0record.part\"\r\n"
                             "move /y \"%~dp0record.part\" \"%~dp0record.txt\" > nul\r\n";
    const fs::path record = scripts / "record.txt";

    ASSERT_TRUE(ShellOpenFile(Q(script), Q(folder)));
    EXPECT_TRUE(fs::equivalent(base::PathFromUtf8(WaitForLine(record)), folder));
    SetShellOpener(desktop);
}

TEST(ShellOpenFile, AMissingFileIsNotHandedOn) {
    const ShellOpener desktop = SetShellOpener({});
    test::TempDir dir;
    EXPECT_FALSE(ShellOpenFile(Q(dir / "none.cmd"), Q(dir.path())));
    SetShellOpener(desktop);
}

}  // namespace
}  // namespace brennick::platform

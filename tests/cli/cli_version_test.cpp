// brennick-cli version, end to end, on PE files built for the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/pathtext.h"
#include "lookup/versiontexts.h"
#include "support/cli.h"
#include "support/host.h"
#include "support/pe_builder.h"
#include "support/test_files.h"

namespace brennick {
namespace {

namespace fs = std::filesystem;
using test::Cli;
using test::ProgramResult;

void WritePe(const fs::path& file, test::FourPartVersion product,
             test::FourPartVersion fileVersion = {7, 7, 7, 7}) {
    test::VersionRecordFields fields;
    fields.product = product;
    fields.file = fileVersion;
    test::PeSpec pe;
    pe.resources.push_back(test::VersionResource(fields));
    test::WriteBytes(file, test::BuildPe(pe).bytes);
}

void WritePeWithoutRecord(const fs::path& file) {
    test::PeSpec pe;
    pe.resourceSection = false;
    test::WriteBytes(file, test::BuildPe(pe).bytes);
}

// Runs with a current folder and PATH of the test's choosing.
class ScopedPlace {
  public:
    ScopedPlace(const fs::path& current, const std::string& path)
        : oldCurrent_(fs::current_path()),
          oldPath_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        fs::current_path(current);
        test::SetEnvironment("PATH", path);
    }
    ~ScopedPlace() {
        fs::current_path(oldCurrent_);
        test::SetEnvironment("PATH", oldPath_);
    }

  private:
    fs::path oldCurrent_;
    std::string oldPath_;
};

// The version texts themselves are the reader's table (tests/formats/versioninfo_test.cpp).
TEST(CliVersion, NamedFilesShowTheirProductVersionOrNotFound) {
    test::TempDir dir;
    WritePe(dir / "a.dll", {1, 2, 3, 4});
    WritePeWithoutRecord(dir / "e.dll");
    const std::string a = base::Utf8Of(dir / "a.dll");
    const std::string e = base::Utf8Of(dir / "e.dll");
    const std::string missing = base::Utf8Of(dir / "missing.dll");
    const ProgramResult r = Cli({"version", a, e, missing, "nothere.dll"});
    EXPECT_EQ(r.status, 1);  // three of them have no version text
    EXPECT_EQ(r.out, a + ": 1.00.196612\n" + e + ": Not Found\n" + missing +
                         ": Not Found\nnothere.dll: Not Found\n");
    const std::string noRecord = ": not found, or it has no version record\n";
    EXPECT_EQ(r.err, "brennick-cli: " + e + noRecord + "brennick-cli: " + missing + noRecord +
                         "brennick-cli: nothere.dll" + noRecord);
    EXPECT_EQ(Cli({"version", a}).status, 0);
}

// A Windows program carries a version record of the project's version, which
// the About window reads for its own line; a Linux program carries none.
TEST(CliVersion, TheProgramsOwnRecord) {
    const std::string self = test::CliProgram();
    const ProgramResult r = Cli({"version", self});
#ifdef _WIN32
    EXPECT_EQ(r.out, self + ": " + lookup::ProjectVersionText() + "\n");
#else
    EXPECT_EQ(r.out, self + ": Not Found\n");
#endif
}

TEST(CliVersion, WithoutFilesShowsTheAboutWindowRows) {
    test::TempDir current, onPath, empty;
    WritePe(current.path() / "HalvaneGfx.DLL", {2, 0, 0, 14});  // any case
    WritePeWithoutRecord(current.path() / "halvanegfx24.dll");
    WritePe(onPath.path() / "halvanetiff.dll", {3, 1, 0, 2});
    ScopedPlace place(current.path(), base::Utf8Of(empty.path()) + test::PathListSeparator() +
                                          base::Utf8Of(onPath.path()));

    const ProgramResult r = Cli({"version"});
    EXPECT_EQ(r.status, 0);
    // The program's own record (Windows) or, without one, the project's
    // version: the same text.
    const std::string own = "Version " + lookup::ProjectVersionText();
    EXPECT_EQ(r.out, own +
                         "\n"
                         "halvanegfx.dll: 2.00.14\n"
                         "halvanegfx24.dll: Not Found\n"
                         "halvanepng.dll: Not Found\n"
                         "halvanetiff.dll: 3.00.2\n");

    const ProgramResult j = Cli({"version", "--json"});
    EXPECT_EQ(j.status, 0);
    const nlohmann::json parsed = nlohmann::json::parse(j.out);
    EXPECT_EQ(parsed["version"], own);
    EXPECT_EQ(parsed["libraries"]["halvanegfx.dll"], "2.00.14");
    EXPECT_EQ(parsed["libraries"]["halvanepng.dll"], "Not Found");

    // A bare name is looked for the same way.
    const ProgramResult bare = Cli({"version", "HALVANETIFF.DLL"});
    EXPECT_EQ(bare.out, "HALVANETIFF.DLL: 3.00.2\n");
}

}  // namespace
}  // namespace brennick

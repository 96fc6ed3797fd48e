// brennick-cli version, end to end, on PE files built for the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "formats/pathtext.h"
#include "support/host.h"
#include "support/pe_builder.h"
#include "support/test_files.h"

namespace brennick {
namespace {

namespace fs = std::filesystem;
using test::ProgramResult;

ProgramResult Cli(const std::vector<std::string>& args) {
    return test::RunProgram(BRENNICK_CLI, args);
}

void WritePe(const fs::path& file, test::FourPartVersion product,
             test::FourPartVersion fileVersion = {7, 7, 7, 7}) {
    test::VersionRecordFields fields;
    fields.product = product;
    fields.file = fileVersion;
    test::PeSpec pe;
    pe.resources.push_back(test::VersionResource(fields));
    const std::vector<std::uint8_t> bytes = test::BuildPe(pe).bytes;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void WritePeWithoutRecord(const fs::path& file) {
    test::PeSpec pe;
    pe.resourceSection = false;
    const std::vector<std::uint8_t> bytes = test::BuildPe(pe).bytes;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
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

TEST(CliVersion, NamedFilesShowTheirProductVersionOrNotFound) {
    test::TempDir dir;
    WritePe(dir.path() / "a.dll", {1, 0, 0, 5});
    WritePe(dir.path() / "b.dll", {2, 3, 0, 7});
    WritePe(dir.path() / "c.dll", {1, 2, 3, 4});
    WritePe(dir.path() / "d.dll", {9, 0, 0xFFFF, 0xFFFF});
    WritePeWithoutRecord(dir.path() / "e.dll");
    const std::vector<std::string> files = {
        formats::Utf8Of(dir.path() / "a.dll"), formats::Utf8Of(dir.path() / "b.dll"),
        formats::Utf8Of(dir.path() / "c.dll"), formats::Utf8Of(dir.path() / "d.dll"),
        formats::Utf8Of(dir.path() / "e.dll"), formats::Utf8Of(dir.path() / "missing.dll"),
    };
    const ProgramResult r =
        Cli({"version", files[0], files[1], files[2], files[3], files[4], files[5]});
    EXPECT_EQ(r.status, 1);  // two of them have no version text
    EXPECT_EQ(r.out, files[0] + ": 1.00.5\n" + files[1] + ": 2.00.7\n" + files[2] +
                         ": 1.00.196612\n" + files[3] + ": 9.00.4294967295\n" + files[4] +
                         ": Not Found\n" + files[5] + ": Not Found\n");
    EXPECT_EQ(Cli({"version", files[0]}).status, 0);
}

TEST(CliVersion, WithoutFilesShowsTheAboutWindowRows) {
    test::TempDir current, onPath, empty;
    WritePe(current.path() / "HalvaneGfx.DLL", {2, 0, 0, 14});  // any case
    WritePeWithoutRecord(current.path() / "halvanegfx24.dll");
    WritePe(onPath.path() / "halvanetiff.dll", {3, 1, 0, 2});
    ScopedPlace place(current.path(), formats::Utf8Of(empty.path()) + test::PathListSeparator() +
                                          formats::Utf8Of(onPath.path()));

    const ProgramResult r = Cli({"version"});
    EXPECT_EQ(r.status, 0);
    // The program itself carries no version record: an empty line.
    EXPECT_EQ(r.out,
              "\n"
              "halvanegfx.dll: 2.00.14\n"
              "halvanegfx24.dll: Not Found\n"
              "halvanepng.dll: Not Found\n"
              "halvanetiff.dll: 3.00.2\n");

    const ProgramResult j = Cli({"version", "--json"});
    EXPECT_EQ(j.status, 0);
    const nlohmann::json parsed = nlohmann::json::parse(j.out);
    EXPECT_EQ(parsed["version"], "");
    EXPECT_EQ(parsed["libraries"]["halvanegfx.dll"], "2.00.14");
    EXPECT_EQ(parsed["libraries"]["halvanepng.dll"], "Not Found");

    // A bare name is looked for the same way.
    const ProgramResult bare = Cli({"version", "HALVANETIFF.DLL"});
    EXPECT_EQ(bare.out, "HALVANETIFF.DLL: 3.00.2\n");
}

}  // namespace
}  // namespace brennick

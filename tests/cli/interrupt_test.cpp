// brennick-cli convert interrupted at several moments by every request to end
// that the system delivers: SIGINT, SIGTERM and SIGHUP on POSIX; Ctrl-C and
// Ctrl-Break through the program's console on Windows. The request is raised
// by the tests' build of the program itself at a chosen record
// (test::CliStoppedAt), inside the write of that record, so every run lands
// where it should without sleeps.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/cli.h"
#include "support/model_bytes.h"
#include "support/state_folder.h"
#include "support/test_files.h"

namespace brennick {
namespace {

using test::Bytes;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

namespace fs = std::filesystem;

// Eight records in 24 KiB, most across a 4 KiB page boundary.
const std::vector<std::size_t> kAt = {4096 - 10, 8192 - 2,   8192 + 100, 12288 - 18,
                                      16384 - 8, 16384 + 40, 20480 - 12, 24 * 1024 - 20};

Bytes Model() {
    Bytes bytes = test::QuietBytes(24 * 1024, 33);
    for (std::size_t i = 0; i < kAt.size(); ++i)
        test::PutRecord(bytes, kAt[i], static_cast<std::uint16_t>(test::kRocket + i % 3));
    return bytes;
}

Bytes Overwritten(const Bytes& model, std::size_t n) {
    Bytes bytes = model;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t b = 0; b < 20; b += 2) test::Put16(bytes, kAt[i] + b, 0x0002);
    return bytes;
}

// Runs the tool with the request raised at where ("inside-record:3", "backup").
test::ProgramResult Interrupted(int signal, const std::string& where,
                                const std::vector<std::string>& args) {
    return test::CliStoppedAt(std::to_string(signal), where, args);
}

std::string InsideRecord(std::size_t record) { return "inside-record:" + std::to_string(record); }

std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

const std::vector<test::InterruptWay> kWays = test::InterruptWays();

TEST(Interrupt, StopsAtTheNextRecordWithEveryRecordWhole) {
    const Bytes model = Model();
    for (const test::InterruptWay& signal : kWays) {
        for (const std::size_t at : {std::size_t{1}, std::size_t{4}, kAt.size()}) {
            SCOPED_TRACE(std::string(signal.name) + " at record " + std::to_string(at));
            TempDir dir;
            const test::TestStateFolder state;
            const fs::path file = dir / "m.mdl";
            const fs::path other = dir / "n.mdl";
            WriteBytes(file, model);
            WriteBytes(other, model);
            const auto result = Interrupted(signal.number, InsideRecord(at),
                                            {"convert", file.string(), other.string()});
            EXPECT_EQ(result.status, 128 + signal.number);
            // The record being written when the signal came is whole; nothing
            // after it was touched, nor the next file of the batch.
            EXPECT_EQ(ReadBytes(file), Overwritten(model, at));
            EXPECT_EQ(ReadBytes(other), model);
            EXPECT_EQ(result.out, "");
            const std::string left = std::to_string(kAt.size() - at);
            EXPECT_NE(result.err.find(file.string() + ": interrupted by " + signal.name),
                      std::string::npos)
                << result.err;
            if (at < kAt.size()) {
                EXPECT_NE(result.err.find(" left)"), std::string::npos) << result.err;
            } else {
                EXPECT_NE(result.err.find("no references are left"), std::string::npos)
                    << result.err;
            }
            EXPECT_EQ(result.err.find(other.string()), std::string::npos);
            EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"m.mdl", "n.mdl"}));
            // The file was flushed and its journal kept: the next Convert
            // finishes the records left, and says so, unless none were.
            const auto again = test::Cli({"convert", file.string()});
            EXPECT_EQ(again.status, 0) << again.err;
            if (at < kAt.size()) {
                EXPECT_NE(
                    again.err.find(file.string() + ": finished a convert that was interrupted (" +
                                   left + " record"),
                    std::string::npos)
                    << again.err;
            } else {
                EXPECT_EQ(again.err.find("finished a convert"), std::string::npos) << again.err;
            }
            EXPECT_EQ(ReadBytes(file), Overwritten(model, kAt.size()));
        }
    }
}

TEST(Interrupt, LeftCountsAreWhatTheFileHolds) {
    // The journal left behind is this test's alone.
    const test::TestStateFolder state;
    TempDir dir;
    const fs::path file = dir / "m.mdl";
    WriteBytes(file, Model());
    const test::InterruptWay& first = kWays.front();
    const auto result =
        Interrupted(first.number, InsideRecord(5), {"convert", "--json", file.string()});
    EXPECT_EQ(result.status, 128 + first.number);
    // Records 6, 7 and 8 are left: a drop tank, a rocket and a bomb.
    EXPECT_NE(result.out.find(R"("after":{"rocket":1,"bomb":1,"droptank":1})"), std::string::npos)
        << result.out;
    const auto check = test::Cli({"check", file.string()});
    EXPECT_NE(check.out.find("1 rocket, 1 bomb, 1 drop tank"), std::string::npos) << check.out;
}

TEST(Interrupt, DuringTheBackupLeavesNoTemporaryFile) {
    const Bytes model = Model();
    for (const test::InterruptWay& signal : kWays) {
        SCOPED_TRACE(signal.name);
        const test::TestStateFolder state;
        TempDir dir;
        const fs::path file = dir / "m.mdl";
        WriteBytes(file, model);
        const auto result =
            Interrupted(signal.number, "backup", {"convert", "--backup", file.string()});
        EXPECT_EQ(result.status, 128 + signal.number);
        EXPECT_EQ(ReadBytes(file), model);
        EXPECT_NE(result.err.find("nothing was changed"), std::string::npos) << result.err;
        EXPECT_EQ(Names(dir.path()), std::set<std::string>{"m.mdl"});
    }
}

TEST(Interrupt, EveryRequestTheSystemKnowsIsTested) {
    const std::string missing = test::InterruptsNotDelivered();
    if (!missing.empty()) GTEST_SKIP() << "not delivered under test: " << missing;
}

}  // namespace
}  // namespace brennick

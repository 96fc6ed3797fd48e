// Two runs of brennick-cli on one model at once, started a random moment
// apart, many times over: convert and convert, convert and undo, undo and
// undo. Whoever wins, the model ends as an uninterrupted convert leaves it or
// as it was, a final undo gives back every original byte, no half-written
// journal is left, and a run that lost says why.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/pathtext.h"
#include "files/runlock.h"
#include "support/cli.h"
#include "support/host.h"
#include "support/model_bytes.h"
#include "support/state_folder.h"
#include "support/test_files.h"

namespace brennick {
namespace {

using test::Bytes;
using test::Cli;
using test::ProgramResult;
using test::ReadBytes;
using test::TempDir;
using test::TestStateFolder;
using test::WriteBytes;
namespace fs = std::filesystem;

std::string S(const fs::path& path) { return base::Utf8Of(path); }

// Large enough that two runs overlap: 512 KiB with a record every 200
// bytes or so.
Bytes BigModel() {
    Bytes bytes = test::QuietBytes(512 << 10, 7);
    const std::uint16_t codes[] = {test::kRocket, test::kBomb, test::kDropTank};
    for (std::size_t at = 64, i = 0; at + 40 < bytes.size(); at += 198 + 2 * (i % 7), ++i)
        test::PutRecord(bytes, at, codes[i % 3]);
    return bytes;
}

struct Pair {
    const char* name;
    const char* first;
    const char* second;
    bool startConverted;  // the model is converted before the two runs
};

void PrintTo(const Pair& pair, std::ostream* out) { *out << pair.first << " and " << pair.second; }

class Race : public ::testing::TestWithParam<Pair> {};

TEST_P(Race, EndsAsOneOfTheTwoAndCanBeUndone) {
    const Pair& pair = GetParam();
    const Bytes original = BigModel();
    TestStateFolder state;
    TempDir dir;
    const fs::path model = dir / "m.mdl";
    WriteBytes(model, original);
    ASSERT_EQ(Cli({"convert", S(model)}).status, 0);
    const Bytes converted = ReadBytes(model);
    ASSERT_EQ(Cli({"undo", S(model)}).status, 0);

    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> apart(0, 10);
    const int trials = 20;
    for (int trial = 0; trial < trials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        WriteBytes(model, original);
        if (pair.startConverted) {
            ASSERT_EQ(Cli({"convert", S(model)}).status, 0);
        }
        ProgramResult a, b;
        const auto delay = std::chrono::milliseconds(apart(random));
        std::thread other([&] {
            std::this_thread::sleep_for(delay);
            b = Cli({pair.second, S(model)});
        });
        a = Cli({pair.first, S(model)});
        other.join();

        const Bytes now = ReadBytes(model);
        EXPECT_TRUE(now == converted || now == original);
        for (const ProgramResult* run : {&a, &b}) {
            // A run fails only because the other held the model, or because
            // there was nothing left for it to do.
            if (run->status != 0) {
                EXPECT_TRUE(run->err.find(files::kAnotherRun) != std::string::npos ||
                            run->err.find("nothing to undo") != std::string::npos)
                    << run->err;
            }
        }
        for (const std::string& name : state.Files())
            EXPECT_EQ(name.find(".new"), std::string::npos) << name;
        const ProgramResult undo = Cli({"undo", S(model)});
        EXPECT_TRUE(undo.status == 0 || undo.err.find("nothing to undo") != std::string::npos)
            << undo.err;
        EXPECT_TRUE(ReadBytes(model) == original);
    }
}

INSTANTIATE_TEST_SUITE_P(Pairs, Race,
                         ::testing::Values(Pair{"ConvertConvert", "convert", "convert", false},
                                           Pair{"ConvertUndo", "undo", "convert", true},
                                           Pair{"UndoUndo", "undo", "undo", true}),
                         [](const ::testing::TestParamInfo<Pair>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
}  // namespace brennick

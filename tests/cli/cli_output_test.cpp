// brennick-cli's standard output where it fails or its reader quits early:
// a failed write is an error on standard error with exit status 1, and a
// closed pipe ends the tool in silence, as a pipeline expects: by SIGPIPE on
// POSIX, even when SIGPIPE was ignored by whoever started it, and with exit
// status 1 on Windows. A convert or an undo that changes files goes on to the
// end of its batch instead, and then says that its rows went missing. How
// the output is made to fail is the system's (support/host.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/pathtext.h"
#include "support/cli.h"
#include "support/model_bytes.h"
#include "support/state_folder.h"
#include "support/test_files.h"

namespace brennick {
namespace {

using test::Bytes;
using test::ReadBytes;
using test::StdoutTo;
using test::TempDir;
using test::TestStateFolder;
using test::WriteBytes;

// Every way the tool prints on standard output.
std::vector<std::vector<std::string>> OutputtingRuns(const TempDir& dir) {
    const std::string model = (dir / "a.mdl").string();
    return {{"check", model},
            {"check", "--json", "--records", model},
            {"convert", "--dry-run", model},
            {"version"},
            {"--help"},
            {"check", "--help"},
            {"--version"}};
}

TEST(CliOutput, AFailedWriteToStandardOutputIsAnError) {
    TempDir dir;
    WriteBytes(dir / "a.mdl", test::Model(2, 1, 0));
    for (const auto& args : OutputtingRuns(dir)) {
        SCOPED_TRACE(args[0] + " " + args.back());
        const auto ending = test::RunWithStdout(test::CliProgram(), args, StdoutTo::FailingDevice);
        EXPECT_EQ(ending.status, 1);
        EXPECT_EQ(ending.err, "brennick-cli: cannot write to standard output: " +
                                  test::FailingDeviceError() + "\n");
    }
}

TEST(CliOutput, NoStandardOutputAtAllIsAnError) {
    if (const std::string reason = test::NoStdoutReason(); !reason.empty()) GTEST_SKIP() << reason;
    TempDir dir;
    WriteBytes(dir / "a.mdl", test::Model(2, 1, 0));
    const auto closed = test::RunWithStdout(test::CliProgram(), {"check", (dir / "a.mdl").string()},
                                            StdoutTo::Closed);
    EXPECT_EQ(closed.status, 1);
    EXPECT_NE(closed.err.find("cannot write to standard output"), std::string::npos);
}

TEST(CliOutput, AReaderThatQuitsEarlyEndsTheToolQuietly) {
    TempDir dir;
    WriteBytes(dir / "a.mdl", test::Model(2, 1, 0));
    for (const StdoutTo to : {StdoutTo::GoneReader, StdoutTo::GoneReaderIgnored}) {
        for (const auto& args : OutputtingRuns(dir)) {
            SCOPED_TRACE(args[0] + " " + args.back() +
                         (to == StdoutTo::GoneReaderIgnored ? " ignored" : ""));
            const auto ending = test::RunWithStdout(test::CliProgram(), args, to);
            EXPECT_TRUE(ending.quietPipeEnd) << ending.status;
            EXPECT_EQ(ending.err, "");
        }
    }
}

// What a write command says once its standard output failed, after the line
// that sums the batch up (five files, all done): the reason (the system's
// words after "cannot write to standard output: "), then how many rows are
// missing.
bool SaysRowsMissing(const std::string& err, int rows) {
    const std::string sum = "brennick-cli: 5 files: 5 ";
    const std::size_t second = err.find('\n') + 1;
    if (err.rfind(sum, 0) != 0 || second == 0) return false;
    const std::string lost = err.substr(second);
    const std::string start = "brennick-cli: cannot write to standard output: ";
    const std::string end = "; the batch went on without it, and the rows of " +
                            std::to_string(rows) + " files are missing\n";
    return lost.size() > start.size() + end.size() && lost.rfind(start, 0) == 0 &&
           lost.compare(lost.size() - end.size(), end.size(), end) == 0 &&
           lost.find('\n') == lost.size() - 1;
}

// A folder of five models, each with its bytes before and after convert.
struct Batch {
    TempDir dir;
    std::vector<std::filesystem::path> models;
    std::vector<Bytes> original;
    std::vector<Bytes> converted;

    // The first model holds one record, the others three.
    Batch() {
        for (int i = 0; i < 5; ++i) {
            models.push_back(dir / ("m" + std::to_string(i) + ".mdl"));
            original.push_back(i == 0 ? test::Model(1, 0, 0) : test::Model(2, 1, 0));
            WriteBytes(models.back(), original.back());
        }
        EXPECT_EQ(test::Cli({"convert", Folder()}).status, 0);
        for (const auto& model : models) converted.push_back(ReadBytes(model));
        EXPECT_EQ(test::Cli({"undo", Folder()}).status, 0);
    }
    std::string Folder() const { return base::Utf8Of(dir.path()); }
    // Whether every model holds what convert (or undo) leaves.
    bool All(bool convertedNow) const {
        for (std::size_t i = 0; i < models.size(); ++i)
            if (ReadBytes(models[i]) != (convertedNow ? converted[i] : original[i])) return false;
        return true;
    }
};

// `brennick-cli convert DIR | head -1`: the reader quits after the first row.
// The other files wait until it has (await), so that each of their rows
// meets a closed pipe, and the batch still goes on to its end.
TEST(CliOutput, AReaderThatQuitsEarlyLetsAWriteCommandFinishItsBatch) {
    const struct {
        std::vector<std::string> command;
        const char* point;  // where files after the first wait: the first never gets there
    } cases[] = {
        {{"convert"}, "between-records:2"},
        {{"--json", "convert"}, "between-records:2"},
        {{"undo"}, "undo-between:2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.back() + (c.command.size() > 1 ? " --json" : ""));
        TestStateFolder state;
        Batch batch;
        const bool undo = c.command.back() == "undo";
        if (undo) {
            ASSERT_EQ(test::Cli({"convert", batch.Folder()}).status, 0);
        }
        TempDir signals;
        const std::filesystem::path go = signals / "reader-gone";
        std::vector<std::string> args = {"await:" + base::Utf8Of(go) + "@" + c.point};
        args.insert(args.end(), c.command.begin(), c.command.end());
        args.push_back(batch.Folder());
        const test::ProgramResult run = test::RunReadingOneLine(test::CliArmedProgram(), args,
                                                                [&] { WriteBytes(go, Bytes{}); });

        EXPECT_NE(run.out.find("m0.mdl"), std::string::npos) << run.out;
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(SaysRowsMissing(run.err, 4)) << run.err;
        EXPECT_TRUE(batch.All(!undo));
    }
}

// Standard output that fails from the start: every row is missing, and
// every file is done all the same.
TEST(CliOutput, AWriteCommandGoesOnWhenStandardOutputFails) {
    for (const StdoutTo to :
         {StdoutTo::FailingDevice, StdoutTo::GoneReader, StdoutTo::GoneReaderIgnored}) {
        for (const char* command : {"convert", "undo"}) {
            SCOPED_TRACE(std::string(command) + " " + std::to_string(static_cast<int>(to)));
            TestStateFolder state;
            Batch batch;
            const bool undo = command == std::string("undo");
            if (undo) {
                ASSERT_EQ(test::Cli({"convert", batch.Folder()}).status, 0);
            }
            const auto ending =
                test::RunWithStdout(test::CliProgram(), {command, batch.Folder()}, to);
            EXPECT_EQ(ending.status, 1);
            EXPECT_FALSE(ending.quietPipeEnd && ending.status != 1);
            EXPECT_TRUE(SaysRowsMissing(ending.err, 5)) << ending.err;
            if (to == StdoutTo::FailingDevice) {
                EXPECT_NE(ending.err.find(test::FailingDeviceError()), std::string::npos);
            }
            EXPECT_TRUE(batch.All(!undo));
        }
    }
}

}  // namespace
}  // namespace brennick

// brennick-cli's standard output where it fails or its reader quits early:
// a failed write is an error on standard error with exit status 1, and a
// closed pipe ends the tool in silence, as a pipeline expects: by SIGPIPE on
// POSIX, even when SIGPIPE was ignored by whoever started it, and with exit
// status 1 on Windows. How the output is made to fail is the system's
// (support/host.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/cli.h"
#include "support/model_bytes.h"
#include "support/test_files.h"

namespace brennick {
namespace {

using test::StdoutTo;
using test::TempDir;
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

}  // namespace
}  // namespace brennick

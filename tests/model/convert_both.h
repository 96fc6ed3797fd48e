// Runs Convert on the same bytes with the fast engine and the literal
// byte-at-a-time one; checks that they agree on the hook calls and on the
// bytes left, and returns the fast engine's result.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/convert.h"
#include "model/literal_engine.h"
#include "support/hook_recorder.h"
#include "support/model_bytes.h"
#include "support/test_files.h"

namespace brennick::test {

struct ConvertRun {
    ConvertReport report;
    std::vector<std::string> calls;
    Bytes after;
};

inline ConvertRun ConvertBoth(const Bytes& bytes) {
    TempDir dir;
    const auto fastPath = dir / "fast.mdl";
    const auto literalPath = dir / "literal.mdl";
    WriteBytes(fastPath, bytes);
    WriteBytes(literalPath, bytes);
    HookRecorder fast;
    HookRecorder slow;
    ConvertRun run;
    // The flush changes no byte; on a disk it would cost most of the time
    // (writes_test checks it).
    ConvertOptions options;
    options.flush = [](files::InPlaceWriter&, std::string&) { return true; };
    run.report = RunConvert(fastPath, fast.Hooks(), options);
    literal::RunConvert(literalPath, slow.Hooks());
    run.calls = fast.calls;
    run.after = ReadBytes(fastPath);
    EXPECT_EQ(fast.calls, slow.calls);
    EXPECT_TRUE(run.after == ReadBytes(literalPath)) << "the converted bytes differ";
    return run;
}

}  // namespace brennick::test

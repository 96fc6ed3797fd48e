// Counting, stripping and the Check and Convert sequences on small files that
// each show one rule. Every case runs through the fast engine and the literal
// byte-at-a-time one, which must agree.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "model/convert.h"
#include "model/convert_both.h"
#include "model/literal_engine.h"
#include "model/scan.h"
#include "support/hook_recorder.h"
#include "support/model_bytes.h"
#include "support/test_files.h"

namespace brennick {
namespace {

using test::Bytes;
using test::ConvertBoth;
using test::ConvertRun;
using test::HookRecorder;
using test::kBomb;
using test::kDropTank;
using test::kRocket;
using test::Put16;
using test::PutRecord;
using test::QuietBytes;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Fixes the order of the three numbers for the whole suite: rocket, bomb, drop tank. The recorded
// "show 1 0 1" strings use the same order, so that one means a rocket, no bomb and a drop tank.
ReferenceCounts Counts(std::int32_t rocket, std::int32_t bomb, std::int32_t dropTank) {
    return ReferenceCounts{rocket, bomb, dropTank};
}

// Builds what an overwritten record must look like: the word 0x0002, low byte first, repeated. A
// whole record is 20 bytes; an odd size ends in a lone 0x02, as when an odd-length file cuts the
// record short.
Bytes Filler(std::size_t size = 20) {
    Bytes filler;
    for (std::size_t i = 0; i < size; ++i) filler.push_back(i % 2 == 0 ? 0x02 : 0x00);
    return filler;
}

// One row of the counting table. The name goes into the failure trace, and the bytes are the
// complete file.
struct CountCase {
    const char* name;
    Bytes bytes;
    ReferenceCounts expected;
};

// Lays records over a quiet background in list order, then cuts the file. A record's opcode word
// sits at its offset and its code 16 bytes later, so a record at 22 has its code at 38 and 39. A
// record may reach past size, so cases about the end of the file pass cut to fix the final length.
// The expected counts hold only while the background adds no record of its own.
Bytes Make(std::size_t size, std::initializer_list<std::pair<std::size_t, std::uint16_t>> records,
           std::size_t cut = SIZE_MAX) {
    Bytes bytes = QuietBytes(size, 7);
    for (const auto& [offset, code] : records) PutRecord(bytes, offset, code);
    if (cut != SIZE_MAX) bytes.resize(cut);
    return bytes;
}

// The cut cases turn on where the code word falls. With the record at 24 the code would start at
// 40, past a 40-byte file; with it at 22, a cut at 39 leaves only the low byte and a cut at 40
// leaves the whole word. Only the last of these counts. Overlapping records each count, because
// their opcode and code words are different words.
std::vector<CountCase> CountCases() {
    std::vector<CountCase> cases = {
        {"empty file", {}, Counts(0, 0, 0)},
        {"one byte", {0x63}, Counts(0, 0, 0)},
        {"opcode low byte is the last byte of an odd-length file", Make(40, {}), Counts(0, 0, 0)},
        {"record at an odd offset", Make(64, {{1, kRocket}}), Counts(0, 0, 0)},
        {"code wholly beyond the end", Make(40, {{24, kBomb}}, 40), Counts(0, 0, 0)},
        {"code cut after its low byte", Make(40, {{22, kBomb}}, 39), Counts(0, 0, 0)},
        {"code is the last word of the file", Make(40, {{22, kBomb}}, 40), Counts(0, 1, 0)},
        {"code one below the range", Make(40, {{0, 0xDC8D}}), Counts(0, 0, 0)},
        {"code one above the range", Make(40, {{0, 0xDC91}}), Counts(0, 0, 0)},
        {"one of each", Make(80, {{0, kRocket}, {20, kBomb}, {40, kDropTank}}), Counts(1, 1, 1)},
        {"second opcode word inside the first record", Make(60, {{0, kRocket}, {2, kBomb}}),
         Counts(1, 1, 0)},
        {"second opcode word in the last word of the first record",
         Make(60, {{4, kDropTank}, {22, kDropTank}}), Counts(0, 0, 2)},
    };
    // The odd-length case ends in the low byte of an opcode word.
    cases[2].bytes.push_back(0x63);
    // A code in place after a first word that is not the opcode word.
    Bytes noOpcode = QuietBytes(40, 3);
    // The code sits exactly where a record at 0 would have it, but the first word is 0x0064
    // instead of 0x0063, so a code alone must not count.
    Put16(noOpcode, 0, 0x0064);
    Put16(noOpcode, 16, kRocket);
    cases.push_back({"code after a word other than the opcode", noOpcode, Counts(0, 0, 0)});
    // An opcode word whose code slot holds another opcode word: the second
    // record counts, the first does not.
    cases.push_back(
        {"opcode word in the code slot", Make(60, {{0, 0x0063}, {16, kRocket}}), Counts(1, 0, 0)});
    return cases;
}

// The expected value is checked against each engine separately, so a mistake shared by both still
// fails. The file is read back afterwards to show that neither of them changed it.
TEST(Counting, EdgeCases) {
    TempDir dir;
    for (const CountCase& c : CountCases()) {
        SCOPED_TRACE(c.name);
        const auto path = dir / "case.mdl";
        WriteBytes(path, c.bytes);
        const ScanResult fast = ScanFile(path);
        EXPECT_EQ(fast.error, "");
        EXPECT_EQ(fast.counts, c.expected);
        EXPECT_EQ(literal::CountReferences(path), c.expected);
        EXPECT_EQ(ReadBytes(path), c.bytes) << "a scan never writes";
    }
}

// The zeros come first even though the file has records, so the display is cleared before the
// scan's result arrives. The return value is the total, here 1 + 1 + 1 = 3.
TEST(Check, ShowsZeroThenTheCounts) {
    TempDir dir;
    const auto path = dir / "m.mdl";
    WriteBytes(path, Make(80, {{0, kRocket}, {20, kBomb}, {40, kDropTank}}));
    HookRecorder recorder;
    EXPECT_EQ(RunCheck(path, recorder.ShowHook()), 3);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"show 0 0 0", "show 1 1 1"}));
}

// An empty path still gives both show calls, the second with zeros, and a total of 0. A caller can
// therefore rely on two updates for each Check.
TEST(Check, NoFileChosenShowsZeros) {
    HookRecorder recorder;
    EXPECT_EQ(RunCheck("", recorder.ShowHook()), 0);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"show 0 0 0", "show 0 0 0"}));
}

// The three hook calls of one pass: clear, show the counts, move the bar. The counts are those
// found before this pass overwrites anything, which is why the first pass repeats the opening
// numbers.
std::vector<std::string> Pass(const std::string& shown, int position) {
    return {"show 0 0 0", shown, "progress " + std::to_string(position)};
}

// Joins an opening Check, the passes and a closing Check, followed by the bar's return to 0 and
// the beep. With no passes this leaves six calls: two show pairs, "progress 0" and "beep".
std::vector<std::string> Sequence(const std::string& opening,
                                  const std::vector<std::vector<std::string>>& passes,
                                  const std::string& closing) {
    std::vector<std::string> calls = {"show 0 0 0", opening};
    for (const auto& pass : passes) calls.insert(calls.end(), pass.begin(), pass.end());
    calls.insert(calls.end(), {"show 0 0 0", closing, "progress 0", "beep"});
    return calls;
}

// The bomb comes first in the file, so it is the first to go: passes work in file order, not in
// the order of the codes. The bar shows the passes left over the total, rounded down: 3/3 gives
// 100, 2/3 gives 66 and 1/3 gives 33.
TEST(Convert, OneOfEachInThreePasses) {
    const Bytes before = Make(100, {{10, kBomb}, {40, kRocket}, {70, kDropTank}});
    const ConvertRun run = ConvertBoth(before);
    EXPECT_EQ(run.calls,
              Sequence("show 1 1 1",
                       {Pass("show 1 1 1", 100), Pass("show 1 0 1", 66), Pass("show 0 0 1", 33)},
                       "show 0 0 0"));
    // The records cover 10 to 29, 40 to 59 and 70 to 89, with gaps between them, so comparing the
    // whole file also catches a filler that runs too long or starts at the wrong place.
    Bytes expected = before;
    for (std::size_t at : {10u, 40u, 70u}) {
        const Bytes filler = Filler();
        std::copy(filler.begin(), filler.end(), expected.begin() + static_cast<long>(at));
    }
    EXPECT_EQ(run.after, expected) << "only the three records change";
    EXPECT_EQ(run.report.before, Counts(1, 1, 1));
    EXPECT_EQ(run.report.after, Counts(0, 0, 0));
    EXPECT_EQ(run.report.passes, 3);
    EXPECT_EQ(run.report.overwritten, 3);
    EXPECT_EQ(run.report.error, "");
}

// Records 20 bytes apart touch without overlapping, so each needs its own pass. Seven does not
// divide 100, which exposes the rounding: 6/7 is 85.7 and shows as 85, and 3/7 is 42.8 and shows
// as 42. The final 0 comes from the closing step, not from a pass.
TEST(Convert, SevenPassesCountDownTheBar) {
    Bytes bytes = QuietBytes(200, 11);
    for (std::size_t i = 0; i < 7; ++i) PutRecord(bytes, 20 * i, kRocket);
    const ConvertRun run = ConvertBoth(bytes);
    std::vector<int> positions;
    for (const auto& call : run.calls)
        if (call.rfind("progress ", 0) == 0) positions.push_back(std::stoi(call.substr(9)));
    EXPECT_EQ(positions, (std::vector<int>{100, 85, 71, 57, 42, 28, 14, 0}));
    EXPECT_EQ(run.report.after, Counts(0, 0, 0));
}

// The number of passes is fixed by the opening count and is not lowered when records vanish early.
// The rocket covers 4 to 23, which includes the bomb's opcode word at 8; the bomb's code at 24
// survives but no longer counts without it.
TEST(Convert, OverlappingRecordsLeaveASurplusPass) {
    // The bomb's opcode word lies inside the rocket record: one overwrite
    // wipes out both, and the second pass finds nothing.
    const Bytes before = Make(60, {{4, kRocket}, {8, kBomb}});
    const ConvertRun run = ConvertBoth(before);
    EXPECT_EQ(run.calls, Sequence("show 1 1 0", {Pass("show 1 1 0", 100), Pass("show 0 0 0", 50)},
                                  "show 0 0 0"));
    EXPECT_EQ(run.report.passes, 2);
    EXPECT_EQ(run.report.overwritten, 1);
}

// Both records have the opcode word but a code outside the range, so the opening total is 0 and no
// pass runs. The closing calls still come, and the file stays as it was.
TEST(Convert, NothingToConvert) {
    const Bytes before = Make(60, {{0, 0x1234}, {30, 0xDC91}});
    const ConvertRun run = ConvertBoth(before);
    EXPECT_EQ(run.calls, Sequence("show 0 0 0", {}, "show 0 0 0"));
    EXPECT_EQ(run.after, before);
}

// The search must go on past an opcode word with a foreign code instead of stopping there or
// overwriting it. The first 20 bytes are that foreign record and must survive.
TEST(Convert, RecordWithAnotherCodeIsPassedOver) {
    const Bytes before = Make(60, {{0, 0x1234}, {20, kDropTank}});
    const ConvertRun run = ConvertBoth(before);
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 20, run.after.begin()));
    EXPECT_EQ(run.report.overwritten, 1);
}

TEST(Convert, FillerStopsAtTheEndOfTheFile) {
    // Records whose code is the file's last word: the filler covers the 18
    // bytes (or 19, in an odd-length file) that exist and the file keeps its
    // length.
    for (const std::size_t tail : {18u, 19u}) {
        SCOPED_TRACE(tail);
        const Bytes before = Make(40, {{22, kBomb}}, 22 + tail);
        const ConvertRun run = ConvertBoth(before);
        ASSERT_EQ(run.after.size(), before.size());
        Bytes expected = before;
        const Bytes filler = Filler(tail);
        std::copy(filler.begin(), filler.end(), expected.begin() + 22);
        EXPECT_EQ(run.after, expected);
        EXPECT_EQ(run.report.after, Counts(0, 0, 0));
    }
}

// Even without a file the full closing sequence runs, so a caller waiting for the beep gets it.
// Only the report's error tells this apart from a file with nothing to convert.
TEST(Convert, NoFileChosen) {
    HookRecorder recorder;
    const ConvertReport report = RunConvert("", recorder.Hooks());
    EXPECT_EQ(recorder.calls, Sequence("show 0 0 0", {}, "show 0 0 0"));
    EXPECT_EQ(report.passes, 0);
    EXPECT_NE(report.error, "");
}

// Four records are counted, but the bomb at 2 lies inside the rocket at 0 to 19, so three
// overwrites clear them all and the fourth pass finds nothing. The dry run has to account for such
// overlaps without writing, since its calls must match the real run's. Its after counts are the
// predicted ones: the file itself still holds every record.
TEST(Convert, DryRunShowsTheSameButWritesNothing) {
    const Bytes before = Make(120, {{0, kRocket}, {2, kBomb}, {40, kDropTank}, {80, kBomb}});
    const ConvertRun real = ConvertBoth(before);
    TempDir dir;
    const auto path = dir / "dry.mdl";
    WriteBytes(path, before);
    HookRecorder recorder;
    ConvertOptions options;
    options.dryRun = true;
    options.beforeFirstWrite = [](files::RegularFile&, std::string&) -> bool {
        ADD_FAILURE() << "a dry run never prepares a write";
        return false;
    };
    const ConvertReport report = RunConvert(path, recorder.Hooks(), options);
    EXPECT_EQ(recorder.calls, real.calls);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(report.before, real.report.before);
    EXPECT_EQ(report.after, Counts(0, 0, 0));
    EXPECT_EQ(report.passes, 4);
    EXPECT_EQ(report.overwritten, 3);
}

// The same options and counter serve both runs. The first file has no store code, so the callback
// stays unused; the second needs two overwrites but must ask only once. The empty hooks also show
// that a run works without listeners.
TEST(Convert, BeforeFirstWriteRunsOnceAndOnlyWhenSomethingChanges) {
    TempDir dir;
    const auto path = dir / "m.mdl";
    int calls = 0;
    ConvertOptions options;
    options.beforeFirstWrite = [&](files::RegularFile& file, std::string&) {
        ++calls;
        EXPECT_TRUE(file.IsOpen());
        return true;
    };
    WriteBytes(path, Make(60, {{0, 0x1234}}));
    RunConvert(path, {}, options);
    EXPECT_EQ(calls, 0);
    WriteBytes(path, Make(60, {{0, kRocket}, {20, kBomb}}));
    EXPECT_EQ(RunConvert(path, {}, options).after, Counts(0, 0, 0));
    EXPECT_EQ(calls, 1);
}

// A refusal does not end the run early: both passes still report, each with the unchanged counts,
// and the closing Check shows them again. The callback's own text must reach the report's error
// unaltered.
TEST(Convert, RefusalBeforeFirstWriteLeavesTheFile) {
    TempDir dir;
    const auto path = dir / "m.mdl";
    const Bytes before = Make(60, {{0, kRocket}, {20, kBomb}});
    WriteBytes(path, before);
    ConvertOptions options;
    options.beforeFirstWrite = [](files::RegularFile&, std::string& error) {
        error = "backup exists";
        return false;
    };
    HookRecorder recorder;
    const ConvertReport report = RunConvert(path, recorder.Hooks(), options);
    EXPECT_EQ(report.error, "backup exists");
    EXPECT_EQ(report.after, Counts(1, 1, 0));
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(
        recorder.calls,
        Sequence("show 1 1 0", {Pass("show 1 1 0", 100), Pass("show 1 1 0", 50)}, "show 1 1 0"));
}

// Multiplying by 100 in 32 bits would overflow from about 21.5 million upwards, so 30,000,000 is
// already too large for it. The result is rounded down, and a total of 0 gives 0 instead of a
// division by zero.
TEST(Progress, LargeTotalsDoNotOverflow) {
    EXPECT_EQ(ProgressPosition(INT32_MAX, INT32_MAX), 100);
    EXPECT_EQ(ProgressPosition(INT32_MAX / 2 + 1, INT32_MAX), 50);
    EXPECT_EQ(ProgressPosition(1, INT32_MAX), 0);
    EXPECT_EQ(ProgressPosition(30'000'000, 30'000'000), 100);
    EXPECT_EQ(ProgressPosition(1, 3), 33);
    EXPECT_EQ(ProgressPosition(0, 0), 0);
}

// The first sum is 4,294,967,295, which 32 bits would wrap to a negative number. It must stop at
// INT32_MAX, because the total also sets the number of passes.
TEST(Counts, TotalSaturates) {
    EXPECT_EQ(TotalOf(Counts(INT32_MAX, INT32_MAX, 1)), INT32_MAX);
    EXPECT_EQ(TotalOf(Counts(1, 2, 3)), 6);
}

}  // namespace
}  // namespace brennick

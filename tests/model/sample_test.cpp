// The sample model in samples/: its known counts, and that the generator
// still writes it byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/pathtext.h"
#include "model/convert.h"
#include "model/literal_engine.h"
#include "model/scan.h"
#include "support/host.h"
#include "support/test_files.h"

namespace brennick {
namespace {

using test::ReadBytes;
using test::TempDir;

// Convert writes in place, so the tests only read this file where it lies and convert a copy;
// otherwise one run would spoil the sample for the others.
const std::filesystem::path kSample = BRENNICK_SAMPLE_FILE;

TEST(Sample, HasTheKnownCounts) {
    const ScanResult scan = ScanFile(kSample);
    EXPECT_EQ(scan.error, "");
    EXPECT_EQ(scan.counts, (ReferenceCounts{2, 3, 2}));
    EXPECT_EQ(literal::CountReferences(kSample), scan.counts);
}

TEST(Sample, GeneratorWritesTheCommittedFile) {
    TempDir dir;
    const auto out = dir / "sample.mdl";
    const test::ProgramResult run = test::RunProgram(BRENNICK_MAKE_SAMPLE, {base::Utf8Of(out)});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(ReadBytes(out) == ReadBytes(kSample));
}

TEST(Sample, ConvertsToNoReferencesAndKeepsItsShape) {
    TempDir dir;
    const auto copy = dir / "copy.mdl";
    std::filesystem::copy_file(kSample, copy);
    const auto before = ReadBytes(copy);
    const ConvertReport report = RunConvert(copy, {});
    EXPECT_EQ(report.error, "");
    // The counts 2 + 3 + 2 give seven passes, yet only six records are overwritten: filling one of
    // the overlapping pair also destroys the other, which leaves one pass with nothing to write.
    EXPECT_EQ(report.passes, 7);
    EXPECT_EQ(report.overwritten, 6) << "two of the records overlap";
    EXPECT_EQ(report.after, ReferenceCounts{});
    const auto after = ReadBytes(copy);
    // A mismatch has to end the test here, because the comparison below takes 12 bytes from the
    // converted copy without checking its length.
    ASSERT_EQ(after.size(), before.size());
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 12, after.begin()))
        << "the RIFF header stays";
}

}  // namespace
}  // namespace brennick

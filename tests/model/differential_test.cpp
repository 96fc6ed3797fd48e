// The fast engine against the literal byte-at-a-time one on generated files:
// random bytes with records planted at random, overlapping, at odd offsets,
// with neighbouring codes, cut by the end of the file, and around the
// scanner's chunk boundaries. Counts, hook calls and bytes must all agree,
// with the scan's widest vector instructions and with its narrowest.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "model/convert.h"
#include "model/convert_both.h"
#include "model/literal_engine.h"
#include "model/scan.h"
#include "support/model_bytes.h"
#include "support/test_files.h"

namespace brennick {
namespace {

using test::Bytes;
using test::TempDir;
using test::WriteBytes;

// Small chunks put chunk boundaries into files of a few kilobytes.
class SmallChunks {
  public:
    explicit SmallChunks(std::size_t bytes) { SetScanChunkSizeForTesting(bytes); }
    ~SmallChunks() { SetScanChunkSizeForTesting(0); }
    SmallChunks(const SmallChunks&) = delete;
    SmallChunks& operator=(const SmallChunks&) = delete;
    std::size_t size() const { return ScanChunkSize(); }
};

// A code that is a store code most of the time and a near miss otherwise.
std::uint16_t SomeCode(std::mt19937& rng) {
    static constexpr std::uint16_t kCodes[] = {0xDC8E, 0xDC8F, 0xDC90, 0xDC8E, 0xDC8F,
                                               0xDC90, 0xDC8D, 0xDC91, 0x0063, 0x8EDC};
    return kCodes[rng() % std::size(kCodes)];
}

// Plants count records into bytes: a mix of lone records, overlapping pairs
// and odd offsets.
void Plant(Bytes& bytes, std::mt19937& rng, std::size_t count) {
    if (bytes.size() < 2) return;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t at = rng() % bytes.size();
        if (rng() % 4 != 0) at &= ~std::size_t{1};  // mostly even offsets
        const std::size_t end = bytes.size();
        test::PutRecord(bytes, at, SomeCode(rng));
        if (rng() % 3 == 0) {  // a second record overlapping the first
            const std::size_t inner = at + 2 * (1 + rng() % 9);
            test::PutRecord(bytes, inner, SomeCode(rng));
        }
        bytes.resize(end);  // records near the end stay cut by it
    }
}

void ExpectSameCounts(const std::filesystem::path& path) {
    const ScanResult fast = ScanFile(path);
    EXPECT_EQ(fast.error, "");
    EXPECT_EQ(fast.counts, literal::CountReferences(path));
}

void ExpectSameConvert(const Bytes& bytes) {
    const test::ConvertRun run = test::ConvertBoth(bytes);
    EXPECT_EQ(run.report.error, "");
    EXPECT_EQ(run.after.size(), bytes.size());
    EXPECT_EQ(run.report.after, ReferenceCounts{});
}

class Differential : public testing::TestWithParam<ScanInstructions> {
  protected:
    void SetUp() override { SetScanInstructionsForTesting(GetParam()); }
    void TearDown() override { SetScanInstructionsForTesting(ScanInstructions::Widest); }
};

INSTANTIATE_TEST_SUITE_P(Instructions, Differential,
                         testing::Values(ScanInstructions::Widest, ScanInstructions::Narrowest),
                         [](const testing::TestParamInfo<ScanInstructions>& param) {
                             return param.param == ScanInstructions::Widest ? "Widest"
                                                                            : "Narrowest";
                         });

TEST_P(Differential, SmallRandomFiles) {
    std::mt19937 rng(20240601);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        Bytes bytes = test::QuietBytes(rng() % 400, static_cast<std::uint32_t>(rng()));
        Plant(bytes, rng, rng() % 12);
        ExpectSameConvert(bytes);
        if (HasFailure()) return;
    }
}

TEST_P(Differential, DenseRecords) {
    // Records every few bytes, so that nearly every record overlaps another.
    std::mt19937 rng(77);
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        Bytes bytes(64 + rng() % 64, 0);
        for (std::size_t at = 0; at + 2 <= bytes.size(); at += 2 * (1 + rng() % 4)) {
            const std::size_t end = bytes.size();
            test::PutRecord(bytes, at, SomeCode(rng));
            bytes.resize(end);
        }
        ExpectSameConvert(bytes);
        if (HasFailure()) return;
    }
}

TEST_P(Differential, RecordsAtEveryAlignmentAroundChunkBoundaries) {
    // A record placed at each offset near the first and second chunk ends, so
    // that its opcode word, its code or both fall across a read boundary.
    const SmallChunks chunks(1024);
    const std::size_t chunk = chunks.size();
    TempDir dir;
    const Bytes quiet = test::QuietBytes(2 * chunk + 64, 5);
    for (const std::size_t boundary : {chunk, 2 * chunk}) {
        for (std::size_t at = boundary - 24; at <= boundary + 4; ++at) {
            SCOPED_TRACE(at);
            Bytes bytes = quiet;
            test::PutRecord(bytes, at, 0xDC8F);
            test::PutRecord(bytes, 100, 0xDC8E);  // one more record, well before
            const auto path = dir / "boundary.mdl";
            WriteBytes(path, bytes);
            const ScanResult fast = ScanFile(path);
            EXPECT_EQ(fast.counts, literal::CountReferences(path));
            EXPECT_EQ(fast.counts.Bomb, at % 2 == 0 ? 1 : 0);
            EXPECT_EQ(fast.counts.Rocket, 1);
            ExpectSameConvert(bytes);
        }
    }
}

TEST_P(Differential, FilesAcrossManyChunks) {
    const SmallChunks chunks(4096);
    const std::size_t chunk = chunks.size();
    TempDir dir;
    std::mt19937 rng(99);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        // Plain random bytes: opcode words occur by chance too.
        Bytes bytes(chunk * 2 + rng() % chunk);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
        Plant(bytes, rng, 12);
        for (std::size_t k = 1; k <= 2; ++k)  // a record straddling each chunk end
            test::PutRecord(bytes, k * chunk - 2 * (1 + rng() % 8), 0xDC90);
        WriteBytes(dir / "large.mdl", bytes);
        ExpectSameCounts(dir / "large.mdl");
        ExpectSameConvert(bytes);
    }
}

}  // namespace
}  // namespace brennick

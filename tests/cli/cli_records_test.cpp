// check --records against the literal byte-at-a-time scan: the offsets and
// kinds the tool lists must be the records that scan meets, in its order, and
// must add up to the counts, on random files and on hand-made ones with
// overlapping records, records at odd offsets and codes cut by the end.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "model/literal_engine.h"
#include "support/cli.h"
#include "support/model_bytes.h"
#include "support/test_files.h"

namespace brennick {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::Bytes;
using test::Cli;
using test::KindKey;
using test::ProgramResult;
using test::TempDir;
using test::WriteBytes;

json LiteralRecords(const fs::path& file) {
    json records = json::array();
    for (const literal::Record& record : literal::ListRecords(file))
        records.push_back({{"offset", record.offset}, {"kind", KindKey(record.kind)}});
    return records;
}

// Runs check --json --records over the files and compares each row with the
// literal scan.
void ExpectListsAgree(const std::vector<fs::path>& files) {
    std::vector<std::string> args = {"check", "--json", "--records"};
    for (const fs::path& file : files) args.push_back(file.string());
    const ProgramResult r = Cli(args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::size_t index = 0;
    for (std::string line; std::getline(lines, line); ++index) {
        ASSERT_LT(index, files.size());
        SCOPED_TRACE(files[index].filename().string());
        const json row = json::parse(line);
        EXPECT_EQ(row["file"], files[index].string());
        EXPECT_EQ(row["records"], LiteralRecords(files[index]));
        const ReferenceCounts counts = literal::CountReferences(files[index]);
        EXPECT_EQ(row["rocket"], counts.Rocket);
        EXPECT_EQ(row["bomb"], counts.Bomb);
        EXPECT_EQ(row["droptank"], counts.DropTank);
        int listed[3] = {0, 0, 0};
        for (const json& record : row["records"])
            ++listed[record["kind"] == "rocket" ? 0 : record["kind"] == "bomb" ? 1 : 2];
        EXPECT_EQ(listed[0], counts.Rocket);
        EXPECT_EQ(listed[1], counts.Bomb);
        EXPECT_EQ(listed[2], counts.DropTank);
        EXPECT_TRUE(row["error"].is_null());
    }
    EXPECT_EQ(index, files.size());
}

std::uint16_t SomeCode(std::mt19937& rng) {
    static constexpr std::uint16_t kCodes[] = {0xDC8E, 0xDC8F, 0xDC90, 0xDC8E, 0xDC8F,
                                               0xDC90, 0xDC8D, 0xDC91, 0x0063};
    return kCodes[rng() % std::size(kCodes)];
}

TEST(CliRecords, HandMadeFiles) {
    TempDir dir;
    struct Case {
        const char* name;
        Bytes bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty.mdl", {}});
    cases.push_back({"one-byte.mdl", {0x63}});
    Bytes three;
    test::PutRecord(three, 0, test::kRocket);
    test::PutRecord(three, 20, test::kBomb);
    test::PutRecord(three, 40, test::kDropTank);
    cases.push_back({"three.mdl", three});
    Bytes overlapping;  // the second record's opcode word lies inside the first
    test::PutRecord(overlapping, 4, test::kBomb);
    test::PutRecord(overlapping, 10, test::kRocket);
    test::PutRecord(overlapping, 12, test::kDropTank);
    cases.push_back({"overlapping.mdl", overlapping});
    Bytes odd = test::QuietBytes(64, 1);  // an odd offset counts nothing
    test::PutRecord(odd, 7, test::kRocket);
    test::PutRecord(odd, 30, test::kBomb);
    cases.push_back({"odd.mdl", odd});
    Bytes cut = test::QuietBytes(40, 2);  // a code cut by the end of the file
    test::PutRecord(cut, 10, test::kBomb);
    test::PutRecord(cut, 24, test::kRocket);
    cut.resize(41);
    cases.push_back({"cut.mdl", cut});
    Bytes neighbours = test::QuietBytes(80, 3);
    test::PutRecord(neighbours, 0, 0xDC8D);
    test::PutRecord(neighbours, 20, 0xDC91);
    test::PutRecord(neighbours, 40, test::kDropTank);
    cases.push_back({"neighbours.mdl", neighbours});

    std::vector<fs::path> files;
    for (const Case& c : cases) {
        WriteBytes(dir / c.name, c.bytes);
        files.push_back(dir / c.name);
    }
    ExpectListsAgree(files);

    // The expected lists, spelled out for two of them.
    EXPECT_EQ(LiteralRecords(dir / "overlapping.mdl"),
              json::parse(R"([{"offset":4,"kind":"bomb"},{"offset":10,"kind":"rocket"},)"
                          R"({"offset":12,"kind":"droptank"}])"));
    EXPECT_EQ(LiteralRecords(dir / "cut.mdl"), json::parse(R"([{"offset":10,"kind":"bomb"}])"));
}

TEST(CliRecords, RandomFiles) {
    TempDir dir;
    std::mt19937 rng(4242);
    std::vector<fs::path> files;
    for (int i = 0; i < 150; ++i) {
        Bytes bytes = test::QuietBytes(rng() % 600, static_cast<std::uint32_t>(rng()));
        if (i % 5 == 0)  // plain random bytes: opcode words by chance too
            for (auto& b : bytes) b = static_cast<std::uint8_t>(rng() % 4 == 0 ? 0x63 : rng());
        const std::size_t records = bytes.size() < 2 ? 0 : rng() % 16;
        for (std::size_t k = 0; k < records; ++k) {
            const std::size_t end = bytes.size();
            std::size_t at = rng() % end;
            if (rng() % 4 != 0) at &= ~std::size_t{1};
            test::PutRecord(bytes, at, SomeCode(rng));
            if (rng() % 2 == 0) test::PutRecord(bytes, at + 2 * (1 + rng() % 9), SomeCode(rng));
            bytes.resize(end);
        }
        files.push_back(dir / ("random-" + std::to_string(i) + ".mdl"));
        WriteBytes(files.back(), bytes);
    }
    ExpectListsAgree(files);
}

TEST(CliRecords, PlainListing) {
    TempDir dir;
    Bytes bytes = test::QuietBytes(300, 8);
    test::PutRecord(bytes, 92, test::kRocket);
    test::PutRecord(bytes, 100, test::kDropTank);  // overlaps the rocket
    test::PutRecord(bytes, 256, test::kBomb);
    WriteBytes(dir / "a.mdl", bytes);
    WriteBytes(dir / "none.mdl", test::QuietBytes(50, 9));
    const ProgramResult r =
        Cli({"check", "--records", (dir / "a.mdl").string(), (dir / "none.mdl").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, (dir / "a.mdl").string() +
                         ": 1 rocket, 1 bomb, 1 drop tank\n"
                         "  offset 92 (0x5c): rocket\n"
                         "  offset 100 (0x64): drop tank\n"
                         "  offset 256 (0x100): bomb\n" +
                         (dir / "none.mdl").string() + ": 0 rockets, 0 bombs, 0 drop tanks\n");
    // A file that cannot be read lists nothing, and says why.
    const ProgramResult missing =
        Cli({"check", "--json", "--records", (dir / "gone.mdl").string()});
    EXPECT_EQ(missing.status, 1);
    const json row = json::parse(missing.out);
    EXPECT_TRUE(row["records"].is_null());
    EXPECT_TRUE(row["error"].is_string());
}

}  // namespace
}  // namespace brennick

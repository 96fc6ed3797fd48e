// brennick-cli journals: the list of the journals that convert keeps, and
// their removal by id, which asks for --force while a partly converted file
// still needs the journal.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/pathtext.h"
#include "support/cli.h"
#include "support/journal_files.h"
#include "support/model_bytes.h"
#include "support/state_folder.h"
#include "support/test_files.h"

namespace brennick {
namespace {

using test::Bytes;
using test::Cli;
using test::JsonLines;
using test::ProgramResult;
using test::ReadBytes;
using test::TempDir;
using test::TestStateFolder;
using test::WriteBytes;

namespace fs = std::filesystem;

std::string S(const fs::path& path) { return base::Utf8Of(path); }

// Two records crossing nothing, and a third far enough on for a run to be
// stopped between them.
Bytes ThreeRecords(std::uint8_t seed) {
    Bytes bytes = test::QuietBytes(6000, seed);
    test::PutRecord(bytes, 100, test::kRocket);
    test::PutRecord(bytes, 2000, test::kBomb);
    test::PutRecord(bytes, 4000, test::kDropTank);
    return bytes;
}

class Journals : public ::testing::Test {
  protected:
    // The journals as the tool lists them in JSON, by model path.
    std::vector<nlohmann::json> Listed() {
        const ProgramResult r = Cli({"--json", "journals"});
        EXPECT_EQ(r.status, 0) << r.err;
        return JsonLines(r.out);
    }

    TestStateFolder state_;
    TempDir dir_;
};

TEST_F(Journals, ListsEachJournalAndRemovesTheOnesNamed) {
    const fs::path a = dir_ / "a.mdl";
    const fs::path b = dir_ / "b.mdl";
    WriteBytes(a, ThreeRecords(1));
    WriteBytes(b, ThreeRecords(2));
    ASSERT_EQ(Cli({"convert", S(a), S(b)}).status, 0);

    const ProgramResult text = Cli({"journals"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find(" from " + S(fs::canonical(a)) + ", 3 records, "), std::string::npos)
        << text.out;
    const auto rows = Listed();
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& row : rows) {
        EXPECT_EQ(row["state"], "sound");
        EXPECT_EQ(row["records"], 3);
        EXPECT_EQ(row["model_size"], 6000);
        EXPECT_TRUE(row["converted"].is_number());
        EXPECT_EQ(row["id"].get<std::string>().size(), 12u);
    }
    const std::string idOfA = rows[0]["model"] == S(fs::canonical(a)) ? rows[0]["id"] : rows[1]["id"];

    // Named by its id, or by the start of it: six digits at least.
    const ProgramResult one = Cli({"journals", idOfA.substr(0, 6)});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out.rfind(idOfA + "  converted ", 0), 0u) << one.out;
    const ProgramResult unknown = Cli({"journals", "--remove", "000000000000", idOfA.substr(0, 5)});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("000000000000: no journal has this id"), std::string::npos)
        << unknown.err;
    EXPECT_EQ(Listed().size(), 2u);

    // --force without --remove is a slip, not a listing that looks like success.
    const ProgramResult slip = Cli({"journals", "--force", idOfA});
    EXPECT_EQ(slip.status, 2);
    EXPECT_EQ(slip.out, "");
    EXPECT_NE(slip.err.find("--force goes with --remove"), std::string::npos) << slip.err;
    EXPECT_EQ(Listed().size(), 2u);

    const ProgramResult removed = Cli({"journals", "--remove", idOfA});
    EXPECT_EQ(removed.status, 0) << removed.err;
    EXPECT_EQ(removed.out, idOfA + ": removed\n");
    const auto left = Listed();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]["model"], S(fs::canonical(b)));
    // Without its journal a converted model has nothing to undo; the other
    // still comes back.
    EXPECT_EQ(Cli({"undo", S(a)}).status, 1);
    EXPECT_EQ(Cli({"undo", S(b)}).status, 0);
    EXPECT_EQ(ReadBytes(b), ThreeRecords(2));
}

// A batch holds the files of a group locked until their writes: the same
// file named twice, or again by a hard link, is converted once, then has
// nothing to convert, and no run is said to hold it.
TEST_F(Journals, TheSameFileTwiceInABatchIsConvertedOnce) {
    const fs::path model = dir_ / "m.mdl";
    WriteBytes(model, ThreeRecords(4));
    fs::create_hard_link(model, dir_ / "link.mdl");
    const ProgramResult r = Cli({"convert", S(model), S(model), S(dir_ / "link.mdl")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("another convert"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("3 files: 1 converted, 2 with nothing to convert, 0 failed"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(Listed().size(), 1u);
    EXPECT_EQ(Cli({"undo", S(model)}).status, 0);
    EXPECT_EQ(ReadBytes(model), ThreeRecords(4));
}

// A journal a partly converted file needs goes only with --force; a damaged
// one is listed as such and can be removed.
TEST_F(Journals, ANeededJournalGoesOnlyWithForceAndADamagedOneIsNamed) {
    const fs::path model = dir_ / "m.mdl";
    WriteBytes(model, ThreeRecords(3));
    EXPECT_NE(test::CliStoppedAt("kill", "between-records:2", {"convert", S(model)}).status, 0);
    const auto rows = Listed();
    ASSERT_EQ(rows.size(), 1u);
    const std::string id = rows[0]["id"];
    const ProgramResult refused = Cli({"journals", "--remove", id});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("a partly converted file still needs this journal"),
              std::string::npos)
        << refused.err;
    ASSERT_EQ(Listed().size(), 1u);
    // The journal still serves: undo gives the original back.
    EXPECT_EQ(Cli({"undo", S(model)}).status, 0);
    EXPECT_EQ(ReadBytes(model), ThreeRecords(3));
    EXPECT_EQ(Cli({"convert", S(model)}).status, 0);
    const auto journals = test::StateFilesOf(state_, {StateFileKind::Journal});
    ASSERT_EQ(journals.size(), 1u);
    Bytes bytes = ReadBytes(journals[0]);
    bytes[bytes.size() / 2] ^= 0x10;
    WriteBytes(journals[0], bytes);
    const auto damaged = Listed();
    ASSERT_EQ(damaged.size(), 1u);
    EXPECT_EQ(damaged[0]["state"], "damaged");
    EXPECT_NE(Cli({"journals"}).out.find("DAMAGED"), std::string::npos);
    const ProgramResult forced = Cli({"journals", "--remove", "--force", id});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_TRUE(Listed().empty());
}

}  // namespace
}  // namespace brennick

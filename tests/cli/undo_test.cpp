// brennick-cli undo end to end, and what convert and check say about the
// journal: a convert finished after an interruption, a file left half
// converted, and the program ended at once (as by kill -9 or a power cut) at
// each moment of convert and undo (test::CliStoppedAt).
#include <algorithm>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/pathtext.h"
#include "support/cli.h"
#include "support/host.h"
#include "support/journal_files.h"
#include "support/model_bytes.h"
#include "support/state_folder.h"
#include "support/test_files.h"
#include "support/unwritable.h"

namespace brennick {
namespace {

using nlohmann::json;
using test::Bytes;
using test::Cli;
using test::JsonLines;
using test::ModelBytes;
using test::NamesIn;
using test::ProgramResult;
using test::ReadBytes;
using test::TempDir;
using test::TestStateFolder;

// What check says of a file that a convert or an undo left partly converted.
constexpr const char* kPartlyConverted =
    "this file is partly converted: a convert or an undo of it was cut short; run "
    "\"brennick-cli convert\" on it to finish the convert, or \"brennick-cli undo\" to go "
    "back";
using test::WriteBytes;

namespace fs = std::filesystem;

std::string S(const fs::path& path) { return base::Utf8Of(path); }

// Five records of every kind, the second and third crossing a page boundary
// (where a write cut short by a power cut may tear them), with bytes between
// them that an edit may change.
Bytes FiveRecords() {
    Bytes bytes = test::QuietBytes(12000, 5);
    const std::size_t at[] = {100, 4090, 8180, 9000, 11000};
    const std::uint16_t codes[] = {test::kRocket, test::kBomb, test::kDropTank, test::kRocket,
                                   test::kBomb};
    for (std::size_t i = 0; i < 5; ++i) test::PutRecord(bytes, at[i], codes[i]);
    return bytes;
}

class Undo : public ::testing::Test {
  protected:
    // The model after a convert that ran to its end.
    Bytes Converted(const Bytes& original) {
        TempDir scratch;
        TestStateFolder own;
        WriteBytes(scratch / "m.mdl", original);
        const ProgramResult r = Cli({"convert", S(scratch / "m.mdl")});
        EXPECT_EQ(r.status, 0) << r.err;
        return ReadBytes(scratch / "m.mdl");
    }

    std::string Err(const std::string& reason) const {
        return "brennick-cli: " + S(path_) + ": " + reason + "\n";
    }

    TestStateFolder state_;
    TempDir dir_;
    fs::path path_ = dir_ / "m.mdl";
};

TEST_F(Undo, RestoresEveryByteOnceAndKeepsTheJournal) {
    const Bytes original = ReadBytes(BRENNICK_SAMPLE_FILE);
    WriteBytes(path_, original);
    ASSERT_EQ(Cli({"convert", S(path_)}).status, 0);
    ASSERT_NE(ReadBytes(path_), original);

    const ProgramResult undo = Cli({"undo", S(path_)});
    EXPECT_EQ(undo.status, 0) << undo.err;
    // 7 records, two of them under one filler.
    EXPECT_EQ(undo.out, S(path_) + ": restored 6 records\n");
    EXPECT_EQ(undo.err, "");
    EXPECT_EQ(ReadBytes(path_), original);
    // The journal stays, sealed as it was, for a copy or the next convert.
    const auto journals = test::StateFileNamesOf(state_, {StateFileKind::Journal});
    EXPECT_EQ(journals.size(), 1u) << ::testing::PrintToString(journals);

    const ProgramResult again = Cli({"undo", S(path_)});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(again.err, Err("nothing to undo: m.mdl already holds its bytes from before Convert"));
    EXPECT_EQ(ReadBytes(path_), original);
    EXPECT_EQ(NamesIn(dir_.path()), std::vector<std::string>{"m.mdl"});
}

// Undo writes the journaled records alone: an edit elsewhere stays; and a
// convert that finds nothing left to overwrite keeps the journal, so undo
// still goes back to the original.
TEST_F(Undo, WritesOnlyTheRecordsItJournaled) {
    const Bytes original = FiveRecords();
    WriteBytes(path_, original);
    ASSERT_EQ(Cli({"convert", S(path_)}).status, 0);
    Bytes edited = ReadBytes(path_);
    edited[0] ^= 0xFF;
    edited[5000] ^= 0xFF;
    WriteBytes(path_, edited);
    ASSERT_EQ(Cli({"convert", S(path_)}).status, 0) << "nothing to overwrite";

    const ProgramResult undo = Cli({"undo", S(path_)});
    EXPECT_EQ(undo.status, 0) << undo.err;
    Bytes expected = original;
    expected[0] ^= 0xFF;
    expected[5000] ^= 0xFF;
    EXPECT_EQ(ReadBytes(path_), expected);
}

// A file that no longer holds what convert left, or has another size, is
// refused and keeps every byte; so is a file with no journal: never
// converted, or a copy of one that was.
TEST_F(Undo, RefusesAChangedFileAndOneWithNothingToUndo) {
    const Bytes converted = Converted(FiveRecords());
    struct Case {
        const char* name;
        void (*change)(Bytes&);
    };
    const Case changed[] = {
        {"a record rewritten, same size", [](Bytes& b) { b[9001] ^= 0x01; }},
        {"a byte longer", [](Bytes& b) { b.push_back(0); }},
        {"cut short", [](Bytes& b) { b.resize(b.size() - 1); }},
    };
    for (const Case& c : changed) {
        SCOPED_TRACE(c.name);
        WriteBytes(path_, FiveRecords());
        ASSERT_EQ(Cli({"convert", S(path_)}).status, 0);
        Bytes now = ReadBytes(path_);
        ASSERT_EQ(now, converted);
        c.change(now);
        {
            // Rewritten in place, with its time of change as it was: the
            // refusal rests on the bytes alone.
            const std::int64_t time = test::ModificationTime(path_);
            WriteBytes(path_, now);
            test::SetModificationTime(path_, time);
        }
        const ProgramResult r = Cli({"undo", S(path_)});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, Err("changed since it was converted; nothing was restored"));
        EXPECT_EQ(ReadBytes(path_), now);
    }

    // Never converted, with no journal of its size: nothing to undo. The
    // same bytes as a model that was converted: they are its bytes from
    // before already.
    const fs::path other = dir_ / "other.mdl";
    WriteBytes(other, ModelBytes({test::kBomb}));
    const ProgramResult never = Cli({"undo", S(other)});
    EXPECT_EQ(never.status, 1);
    EXPECT_EQ(never.err, "brennick-cli: " + S(other) + ": nothing to undo\n");
    const fs::path fresh = dir_ / "fresh.mdl";
    WriteBytes(fresh, FiveRecords());
    const ProgramResult same = Cli({"undo", S(fresh)});
    EXPECT_EQ(same.status, 1);
    EXPECT_EQ(same.err, "brennick-cli: " + S(fresh) +
                            ": nothing to undo: fresh.mdl already holds its bytes from before "
                            "Convert\n");

    // A copy of a converted model is undone by the same journal.
    ASSERT_EQ(Cli({"convert", S(fresh)}).status, 0);
    fs::copy_file(fresh, dir_ / "copy.mdl");
    const ProgramResult copy = Cli({"undo", S(dir_ / "copy.mdl")});
    EXPECT_EQ(copy.status, 0) << copy.err;
    EXPECT_EQ(ReadBytes(dir_ / "copy.mdl"), FiveRecords());
    EXPECT_EQ(ReadBytes(fresh), converted);
}

// A converted file that cannot be written now is refused, with the same
// words on a dry run, and keeps its bytes.
TEST_F(Undo, AFileThatCannotBeWrittenIsRefusedAndPredicted) {
    WriteBytes(path_, FiveRecords());
    ASSERT_EQ(Cli({"convert", S(path_)}).status, 0);
    const Bytes converted = ReadBytes(path_);
    test::Unwritable lock(path_, test::Unwritable::Way::Any);
    if (!lock.ok()) GTEST_SKIP() << lock.reason();
    SCOPED_TRACE(lock.how());
    const ProgramResult dry = Cli({"undo", "--dry-run", S(path_)});
    const ProgramResult real = Cli({"undo", S(path_)});
    for (const ProgramResult& r : {dry, real}) {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, Err(lock.refusal()));
    }
    EXPECT_EQ(ReadBytes(path_), converted);
}

// A folder stands for its model files; --json gives a row per file; a dry
// run says what would be restored and what refused, and writes nothing.
TEST_F(Undo, FoldersJsonAndDryRun) {
    const Bytes original = FiveRecords();
    const Bytes untouched = ModelBytes({test::kBomb});
    WriteBytes(dir_ / "a.mdl", original);
    WriteBytes(dir_ / "sub" / "b.mdl", untouched);
    ASSERT_EQ(Cli({"convert", S(dir_ / "a.mdl")}).status, 0);
    const Bytes converted = ReadBytes(dir_ / "a.mdl");
    // As the tool names what it finds in a folder: Windows separators there.
    const std::string a = S(fs::path(dir_ / "a.mdl").make_preferred());
    const std::string b = S(fs::path(dir_ / "sub" / "b.mdl").make_preferred());

    // Found in a folder, a model with nothing to undo is no failure.
    const ProgramResult dry = Cli({"undo", "--dry-run", S(dir_.path())});
    EXPECT_EQ(dry.status, 0);
    EXPECT_EQ(dry.out, a + ": would restore 5 records (dry run, nothing written)\n" + b +
                           ": nothing to undo\n");
    EXPECT_EQ(dry.err,
              "brennick-cli: 2 files: 1 to restore, 1 with nothing to undo, 0 failed "
              "(dry run, nothing written)\n");
    EXPECT_EQ(ReadBytes(dir_ / "a.mdl"), converted);

    const ProgramResult dryJson = Cli({"--json", "undo", "-n", S(dir_.path())});
    const auto dryRows = JsonLines(dryJson.out);
    ASSERT_EQ(dryRows.size(), 2u) << dryJson.out;
    EXPECT_EQ(dryRows[0], (json{{"file", a}, {"restored", 5}, {"error", nullptr}}));
    EXPECT_EQ(dryRows[1], (json{{"file", b}, {"restored", 0}, {"error", nullptr}}));
    EXPECT_EQ(ReadBytes(dir_ / "a.mdl"), converted);

    const ProgramResult undo = Cli({"undo", "--json", S(dir_.path())});
    EXPECT_EQ(undo.status, 0);
    EXPECT_EQ(JsonLines(undo.out), dryRows);
    EXPECT_EQ(ReadBytes(dir_ / "a.mdl"), original);
    EXPECT_EQ(ReadBytes(dir_ / "sub" / "b.mdl"), untouched);
}

// Ctrl-C and the like stop undo between two records: the row says so, the
// batch ends with its sum and the signal's status, and undo run again
// finishes.
TEST_F(Undo, AnInterruptedUndoCanBeRunAgain) {
    const Bytes original = FiveRecords();
    WriteBytes(path_, original);
    WriteBytes(dir_ / "z.mdl", original);
    ASSERT_EQ(Cli({"convert", S(dir_.path())}).status, 0);
    {
        const ProgramResult r = test::CliStoppedAt("2", "undo-inside:2", {"undo", S(dir_.path())});
        EXPECT_EQ(r.status, 130);
        EXPECT_EQ(r.out, "");
        // SIGINT here, Ctrl-C on Windows.
        EXPECT_EQ(r.err.rfind("brennick-cli: " + S(path_) + ": interrupted by ", 0), 0u) << r.err;
        const std::string row = r.err.substr(0, r.err.find('\n') + 1);
        const std::string sum = r.err.substr(row.size());
        EXPECT_TRUE(
            row.ends_with(": stopped between two records after restoring 2 of 5 "
                          "records; every record is whole and the file is flushed; "
                          "undo again to finish\n"))
            << r.err;
        EXPECT_EQ(sum.rfind("brennick-cli: 2 files: 0 restored, 0 with nothing to undo, 1 failed, "
                            "1 not reached (interrupted by ",
                            0),
                  0u)
            << r.err;
        EXPECT_TRUE(sum.ends_with(")\n")) << r.err;
    }
    const ProgramResult again = Cli({"undo", S(dir_.path())});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(ReadBytes(path_), original);
    EXPECT_EQ(ReadBytes(dir_ / "z.mdl"), original);
}

// A convert cut short at once: check names the file and how to go on, with
// its counts and status as ever; convert (a dry run first) says it finishes
// the earlier one, on standard error and in its JSON row. Both are notes,
// which --quiet leaves out.
TEST_F(Undo, CheckNamesAnInterruptedConvertAndConvertFinishesIt) {
    const Bytes original = FiveRecords();
    WriteBytes(path_, original);
    EXPECT_NE(test::CliStoppedAt("kill", "between-records:3", {"convert", S(path_)}).status, 0);
    const Bytes half = ReadBytes(path_);
    const ProgramResult check = Cli({"check", S(path_)});
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.out, S(path_) + ": 1 rocket, 1 bomb, 1 drop tank\n");
    EXPECT_EQ(check.err, Err(kPartlyConverted));
    const ProgramResult quietCheck = Cli({"check", "--quiet", S(path_)});
    EXPECT_EQ(quietCheck.status, 0);
    EXPECT_EQ(quietCheck.out + quietCheck.err, "");
    const ProgramResult quietDry = Cli({"convert", "-nq", S(path_)});
    EXPECT_EQ(quietDry.status, 0);
    EXPECT_EQ(quietDry.out + quietDry.err, "");

    const ProgramResult dry = Cli({"convert", "--dry-run", "--json", S(path_)});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.err, Err("would finish a convert that was interrupted (3 records)"));
    ASSERT_EQ(JsonLines(dry.out).size(), 1u);
    EXPECT_EQ(JsonLines(dry.out)[0]["finished_interrupted"], 3);
    EXPECT_EQ(ReadBytes(path_), half);

    const ProgramResult convert = Cli({"convert", "--json", S(path_)});
    EXPECT_EQ(convert.status, 0) << convert.err;
    EXPECT_EQ(convert.err, Err("finished a convert that was interrupted (3 records)"));
    const auto rows = JsonLines(convert.out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["finished_interrupted"], 3);
    EXPECT_EQ(rows[0]["error"], nullptr);
    EXPECT_EQ(ReadBytes(path_), Converted(original));
    EXPECT_EQ(Cli({"check", S(path_)}).err, "") << "nothing left to name";

    EXPECT_EQ(Cli({"undo", S(path_)}).status, 0);
    EXPECT_EQ(ReadBytes(path_), original);
}

// The tool ended at once at each moment of convert: the next convert gives
// what an uninterrupted one gives, byte for byte, undo gives the original,
// and nothing new appears beside the model.
TEST_F(Undo, KilledDuringConvert) {
    const Bytes original = FiveRecords();
    const Bytes converted = Converted(original);
    const char* points[] = {
        "journal-written",   "journal-named",   "journal-durable", "before-write",
        "between-records:1", "between-records:4", "inside-record:2", "inside-record:3",
        "model-flushed",
    };
    for (const char* point : points) {
        for (const char* next : {"convert", "undo"}) {
            SCOPED_TRACE(std::string(point) + ", then " + next);
            TestStateFolder state;
            WriteBytes(path_, original);
            {
                const ProgramResult r = test::CliStoppedAt("kill", point, {"convert", S(path_)});
                EXPECT_NE(r.status, 0) << "not ended at " << point << ": " << r.out << r.err;
                EXPECT_EQ(r.out, "");
            }
            EXPECT_EQ(NamesIn(dir_.path()), std::vector<std::string>{"m.mdl"});
            const ProgramResult r = Cli({next, S(path_)});
            if (std::string(next) == "convert") {
                EXPECT_EQ(r.status, 0) << r.err;
                EXPECT_EQ(ReadBytes(path_), converted);
                EXPECT_EQ(Cli({"undo", S(path_)}).status, 0);
            } else if (std::string(point) == "journal-written") {
                // No journal was named: nothing was written either.
                EXPECT_EQ(r.err, Err("nothing to undo"));
            } else if (std::string(point).starts_with("journal-") ||
                       std::string(point) == "before-write" ||
                       std::string(point) == "between-records:1") {
                // The journal is there, and the file holds its bytes from before.
                EXPECT_EQ(r.err,
                          Err("nothing to undo: m.mdl already holds its bytes from before Convert"));
            } else {
                EXPECT_EQ(r.status, 0) << r.err;
            }
            EXPECT_EQ(ReadBytes(path_), original);
            EXPECT_EQ(NamesIn(dir_.path()), std::vector<std::string>{"m.mdl"});
        }
    }
}

// A batch converts its files in a group: their journals are named, the
// state folder flushed once, and only then is the first file written. Ended
// at once at any step, with some files journaled and none or some written,
// the next convert of the folder converts them all and undo gives back every
// byte.
TEST_F(Undo, KilledInsideAGroup) {
    std::vector<Bytes> originals;
    for (std::uint8_t i = 0; i < 3; ++i) {
        Bytes bytes = FiveRecords();
        bytes[1] = i;  // three models, three journals
        originals.push_back(bytes);
    }
    const auto name = [](std::size_t i) { return "g" + std::to_string(i) + ".mdl"; };
    for (const char* point : {"journal-written", "journal-named", "journal-durable", "before-write",
                              "between-records:2", "model-flushed"}) {
        SCOPED_TRACE(point);
        TestStateFolder state;
        for (std::size_t i = 0; i < 3; ++i) WriteBytes(dir_ / "group" / name(i), originals[i]);
        EXPECT_NE(test::CliStoppedAt("kill", point, {"convert", S(dir_ / "group")}).status, 0);
        const ProgramResult again = Cli({"convert", S(dir_ / "group")});
        EXPECT_EQ(again.status, 0) << again.err;
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(ReadBytes(dir_ / "group" / name(i)), Converted(originals[i])) << name(i);
        const ProgramResult undo = Cli({"undo", S(dir_ / "group")});
        EXPECT_EQ(undo.status, 0) << undo.err;
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(ReadBytes(dir_ / "group" / name(i)), originals[i]) << name(i);
        EXPECT_EQ(test::StateFileNamesOf(state, {StateFileKind::Journal}).size(), 3u);
    }
}

// The tool ended at once inside undo: check names the file; undo run again
// gives the original, and convert the converted file.
TEST_F(Undo, KilledDuringUndo) {
    const Bytes original = FiveRecords();
    const Bytes converted = Converted(original);
    for (const char* point : {"undo-chosen", "undo-inside:1", "undo-inside:3", "undo-flushed"}) {
        for (const char* next : {"undo", "convert"}) {
            SCOPED_TRACE(std::string(point) + ", then " + next);
            TestStateFolder state;
            WriteBytes(path_, original);
            ASSERT_EQ(Cli({"convert", S(path_)}).status, 0);
            EXPECT_NE(test::CliStoppedAt("kill", point, {"undo", S(path_)}).status, 0);
            // What the kill left: the converted file, the original, or a mix.
            const Bytes left = ReadBytes(path_);
            if (std::string(point) == "undo-chosen") {
                EXPECT_EQ(left, converted);
            } else if (std::string(point) != "undo-inside:1") {
                EXPECT_NE(left, converted);
            }
            const bool partly = left != original && left != converted;
            const ProgramResult check = Cli({"check", S(path_)});
            EXPECT_EQ(check.status, 0);
            EXPECT_EQ(check.err, partly ? Err(kPartlyConverted) : "");
            const ProgramResult r = Cli({next, S(path_)});
            const bool nothing = std::string(next) == "undo" && left == original;
            EXPECT_EQ(r.status, nothing ? 1 : 0) << r.err;
            EXPECT_EQ(ReadBytes(path_), std::string(next) == "undo" ? original : converted);
            EXPECT_EQ(NamesIn(dir_.path()), std::vector<std::string>{"m.mdl"});
        }
    }
}

// The tests' build of the tool takes only the points the list names, with
// whole record numbers from 1, and a request it can make: anything else is
// refused before the tool runs, so that no test arms nothing unawares.
TEST_F(Undo, AStopPointOutsideTheListIsRefused) {
    WriteBytes(path_, FiveRecords());
    const std::pair<const char*, const char*> refused[] = {
        {"kill", "nowhere"},       {"kill", "between-records"},   {"kill", "between-records:0"},
        {"kill", "undo-inside:x"}, {"kill", "inside-record:1:5"}, {"kill", "model-flushed:2"},
        {"99", "backup"},
    };
    for (const auto& [what, point] : refused) {
        SCOPED_TRACE(std::string(what) + "@" + point);
        const ProgramResult r = test::CliStoppedAt(what, point, {"convert", S(path_)});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("usage: brennick_cli_armed"), std::string::npos) << r.err;
    }
    EXPECT_EQ(ReadBytes(path_), FiveRecords());
}

}  // namespace
}  // namespace brennick

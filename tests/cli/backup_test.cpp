// convert --backup when the backup cannot be made: the model stays exactly as
// it was, the tool says why and exits 1, and no temporary file is left in the
// folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/pathtext.h"
#include "cli/backup.h"
#include "files/regularfile.h"
#include "support/cli.h"
#include "support/host.h"
#include "support/model_bytes.h"
#include "support/test_files.h"
#include "support/unwritable.h"

namespace brennick {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

std::string S(const fs::path& path) { return base::Utf8Of(path); }

std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(S(entry.path().filename()));
    return names;
}

// A model large enough that its copy takes more than one write.
Bytes Model() {
    Bytes bytes = test::QuietBytes(64 * 1024, 7);
    test::PutRecord(bytes, 1000, test::kRocket);
    test::PutRecord(bytes, 50000, test::kBomb);
    return bytes;
}

// Something that keeps the backup from being made while it lives; ok() and
// reason() as the helpers in support/ have them.
struct Obstacle {
    virtual ~Obstacle() = default;
    virtual bool ok() const = 0;
    virtual std::string reason() const = 0;
};

template <typename Helper>
struct HelperObstacle : Obstacle {
    template <typename... Args>
    explicit HelperObstacle(Args&&... args) : helper(std::forward<Args>(args)...) {}
    bool ok() const override { return helper.ok(); }
    std::string reason() const override { return helper.reason(); }
    Helper helper;
};

struct FailureCase {
    const char* name;
    std::function<std::unique_ptr<Obstacle>(const fs::path& dir)> obstacle;
    const char* says;  // what the tool's message says went wrong
};

const FailureCase kFailures[] = {
    {"the folder takes no new file, so there is no temporary file",
     [](const fs::path& dir) -> std::unique_ptr<Obstacle> {
         return std::make_unique<HelperObstacle<test::Unwritable>>(dir);
     },
     "cannot create backup"},
    {"the copy's writes fail part way",
     [](const fs::path&) -> std::unique_ptr<Obstacle> {
         return std::make_unique<HelperObstacle<test::FileSizeLimit>>(std::uint64_t{16 * 1024});
     },
     "cannot write backup: File too large"},
};

TEST(BackupFailure, LeavesTheModelUntouchedAndNoTemporaryFile) {
    const Bytes model = Model();
    std::string notHere;  // the cases this system cannot set up, and why
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path path = dir / "a.mdl";
        WriteBytes(path, model);
        // Writable by anyone, so that a helper acting as another user still
        // reaches the backup step rather than failing at the model.
        fs::permissions(path, fs::perms(0666));
        test::ProgramResult result;
        {
            const std::unique_ptr<Obstacle> obstacle = c.obstacle(dir.path());
            if (!obstacle->ok()) {
                notHere += std::string("\n") + c.name + ": " + obstacle->reason();
                continue;
            }
            result = test::Cli({"convert", "--backup", S(path)});
        }
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("(1 rocket, 1 bomb, 0 drop tanks left)"), std::string::npos)
            << result.err;
        EXPECT_EQ(ReadBytes(path), model) << "the model is untouched";
        EXPECT_EQ(Names(dir.path()), std::set<std::string>{"a.mdl"}) << "no temporary file";
    }
    if (!notHere.empty()) GTEST_SKIP() << "not set up here:" << notHere;
}

// WriteBackup looks for the backup's name before it copies; another program
// may take the name after that look. The copy must then give up without
// replacing what is there and take its temporary file with it.
TEST(BackupFailure, NameTakenAfterTheCheckIsNeverReplaced) {
    TempDir dir;
    const fs::path path = dir / "a.mdl";
    const Bytes model = Model();
    WriteBytes(path, model);
    ASSERT_EQ(cli::ExistingBackupError(path), "");
    WriteBytes(dir / "a.mdl.bak", {1, 2, 3});  // taken now, after the look

    files::RegularFile source;
    std::string error;
    ASSERT_TRUE(source.Open(path, files::RegularFile::Mode::Read, error)) << error;
    bool alreadyExists = false;
    EXPECT_FALSE(cli::CopyToNewFile(source, path, cli::BackupPath(path), alreadyExists, error));
    EXPECT_TRUE(alreadyExists) << error;
    EXPECT_EQ(ReadBytes(dir / "a.mdl.bak"), (Bytes{1, 2, 3})) << "the other file stays";
    EXPECT_EQ(ReadBytes(path), model);
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"a.mdl", "a.mdl.bak"}))
        << "no temporary file";
}

}  // namespace
}  // namespace brennick

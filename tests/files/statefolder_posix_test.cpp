// Where the journals live on Linux: the XDG state folder, or its default.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "files/durablefile.h"
#include "files/statefolder.h"
#include "support/host.h"
#include "support/test_files.h"

namespace brennick::files {
namespace {

// Sets or clears a variable for the object's lifetime.
class Variable {
  public:
    // The old value is read through name_, which works because name_ is declared before before_
    // and so is initialised first. A null value clears the variable, while an empty string sets it
    // to nothing; the table below tells the two apart.
    Variable(std::string name, const char* value)
        : name_(std::move(name)), before_(test::EnvironmentValue(name_)) {
        if (value)
            test::SetEnvironment(name_, value);
        else
            test::UnsetEnvironment(name_);
    }
    // Puts back what the constructor found, or removes the variable if there was none, so that
    // later tests in this process see the environment unchanged.
    ~Variable() {
        if (before_)
            test::SetEnvironment(name_, *before_);
        else
            test::UnsetEnvironment(name_);
    }
    // A copy would restore the variable a second time, at the wrong moment.
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

  private:
    std::string name_;
    std::optional<std::string> before_;
};

TEST(StateFolder, FollowsXdgStateHomeElseTheHomeFolder) {
    const passwd* user = ::getpwuid(::geteuid());
    ASSERT_NE(user, nullptr);
    // Copied at once, because a later getpwuid call may overwrite the record it returned.
    const std::string own = user->pw_dir;
    struct Case {
        const char* name;
        const char* state;
        const char* home;
        std::string expected;
    };
    const Case cases[] = {
        {"state home set", "/x/state", "/h", "/x/state/brennick"},
        {"state home relative: ignored", "state", "/h", "/h/.local/state/brennick"},
        {"state home empty", "", "/h", "/h/.local/state/brennick"},
        {"state home unset", nullptr, "/h", "/h/.local/state/brennick"},
        {"no home either: the user's own", nullptr, nullptr, own + "/.local/state/brennick"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both objects live for one pass of the loop, so no case sees the settings of the one
        // before, even if an assertion leaves the test early.
        const Variable state("XDG_STATE_HOME", c.state);
        const Variable home("HOME", c.home);
        std::string error;
        const auto folder = StateFolder(error);
        ASSERT_TRUE(folder.has_value()) << error;
        EXPECT_EQ(folder->string(), c.expected);
    }
}

TEST(StateFolder, FoldersMadeForItAreTheOwnersAlone) {
    test::TempDir dir;
    const auto folder = dir / "state" / "brennick";
    std::string error;
    ASSERT_TRUE(MakePrivateFolder(folder, error)) << error;
    for (const auto& made : {dir / "state", folder}) {
        struct stat st {};
        ASSERT_EQ(::stat(made.c_str(), &st), 0);
        // The mask keeps the nine permission bits. The parent folder is checked too, since the
        // same call had to make it.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
    }
}

}  // namespace
}  // namespace brennick::files

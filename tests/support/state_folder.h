// A state folder of the test's own, where Convert keeps its journals: while
// the object lives the environment points there (XDG_STATE_HOME on Linux,
// LOCALAPPDATA on Windows), for this process and the programs it starts;
// then the earlier value comes back and the folder goes. It lies in memory
// (/dev/shm) where the system has that: the journal's flushes cost nothing
// there, as the tests' own stand-in flush of the model does.
#pragma once

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/pathtext.h"
#include "files/statefolder.h"
#include "support/host.h"
#include "support/test_files.h"

namespace brennick::test {

class TestStateFolder {
  public:
    // Points the variable at root (default: a fresh folder of its own).
    explicit TestStateFolder(std::optional<std::filesystem::path> root = std::nullopt)
        : variable_(StateFolderVariable()),
          before_(EnvironmentValue(variable_)),
          root_(root ? *root : dir_.path() / "state") {
        SetEnvironment(variable_, base::Utf8Of(root_));
        std::string error;
        journals_ = files::StateFolder(error).value_or(std::filesystem::path());
    }
    ~TestStateFolder() {
        if (before_)
            SetEnvironment(variable_, *before_);
        else
            UnsetEnvironment(variable_);
    }
    TestStateFolder(const TestStateFolder&) = delete;
    TestStateFolder& operator=(const TestStateFolder&) = delete;

    // What the variable names, and the folder below it that holds the journals.
    const std::filesystem::path& Root() const { return root_; }
    const std::filesystem::path& Journals() const { return journals_; }

    // The names of the files at the top of the state folder, sorted.
    std::vector<std::string> Files() const { return NamesIn(journals_); }

  private:
    std::string variable_;
    std::optional<std::string> before_;
    TempDir dir_{MemoryFolder()};
    std::filesystem::path root_;
    std::filesystem::path journals_;
};

}  // namespace brennick::test

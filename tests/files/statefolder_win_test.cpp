// Where the journals live on Windows: the user's local application data.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/pathtext.h"
#include "files/statefolder.h"
#include "support/host.h"

namespace brennick::files {
namespace {

TEST(StateFolder, IsHalvaneBrennickInLocalAppData) {
    const std::optional<std::string> before = test::EnvironmentValue("LOCALAPPDATA");
    std::string error;
    // With the variable set the answer is known in full. Without it the folder depends on the
    // machine, so only its last part and its being absolute can be checked.
    test::SetEnvironment("LOCALAPPDATA", "C:\\Users\\x\\AppData\\Local");
    const auto set = StateFolder(error);
    test::UnsetEnvironment("LOCALAPPDATA");
    const auto fromTheShell = StateFolder(error);
    // Restored before the first ASSERT, which could leave the test early. If the variable was
    // unset before, the call above already left it so.
    if (before) test::SetEnvironment("LOCALAPPDATA", *before);
    ASSERT_TRUE(set.has_value()) << error;
    EXPECT_EQ(base::Utf8Of(*set), "C:\\Users\\x\\AppData\\Local\\Halvane\\Brennick");
    ASSERT_TRUE(fromTheShell.has_value()) << error;
    EXPECT_EQ(fromTheShell->filename(), std::filesystem::path(L"Brennick"));
    EXPECT_TRUE(fromTheShell->is_absolute());
}

}  // namespace
}  // namespace brennick::files

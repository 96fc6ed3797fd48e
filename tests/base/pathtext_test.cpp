#include "base/pathtext.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace brennick::base {
namespace {

namespace fs = std::filesystem;

TEST(PathText, NamesOutsideAsciiRoundTrip) {
    for (const char* name : {"plain.mdl", "Flügel Ω.mdl", "Флюгель Ω.mdl", "Bf 109 – Emil €.mdl",
                             "名前.mdl", "\xF0\x9F\x9B\xA9 plane.mdl"}) {
        SCOPED_TRACE(name);
        const fs::path path = PathFromUtf8(name);
        EXPECT_EQ(Utf8Of(path), name);
        // The same name as the compiler spells it in UTF-8.
        const std::string text(name);
        EXPECT_EQ(path, fs::path(std::u8string(text.begin(), text.end())));
    }
    EXPECT_EQ(Utf8Of(PathFromUtf8("dir/sub/a.mdl").filename()), "a.mdl");
}

// Linux names keep their bytes whatever they are; Windows names, which are
// UTF-16, give what is not text the form the caller asks for.
TEST(PathText, NamesThatAreNotText) {
    const std::string latin1 = "\xE9t\xE9.mdl";
    const std::string wtf8 = "a\xED\xA0\x80.mdl";  // a lone surrogate
    if constexpr (std::is_same_v<fs::path::value_type, char>) {
        for (const std::string& name : {latin1, wtf8}) {
            EXPECT_EQ(PathFromUtf8(name).native(), name);
            EXPECT_EQ(Utf8Of(PathFromUtf8(name)), name);
        }
    } else {
        EXPECT_EQ(Utf8Of(PathFromUtf8(latin1)), "\xEF\xBF\xBDt\xEF\xBF\xBD.mdl");
        const fs::path kept = PathFromUtf8(wtf8, InvalidText::Keep);
        EXPECT_EQ(kept.native(), std::wstring(L"a") + wchar_t(0xD800) + L".mdl");
        EXPECT_EQ(Utf8Of(kept, InvalidText::Keep), wtf8);
        EXPECT_EQ(Utf8Of(kept), "a\xEF\xBF\xBD.mdl");
        EXPECT_EQ(Utf8Of(PathFromUtf8(wtf8)), "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.mdl");
    }
}

}  // namespace
}  // namespace brennick::base

/*
 * Builds small folder trees in a scratch folder and checks which folders WinePlaces and
 * AircraftFolders pick out of them, and in what order. The Wine test runs a table of cases, each
 * in a scratch folder of its own; the Program Files test hands its folders over directly. Both
 * compare results through ArePlaces, which takes expected paths relative to the scratch folder.
 */
#include "lookup/modelplaces.h"

#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <vector>

#include "base/pathtext.h"
#include "support/test_files.h"

namespace brennick::lookup {
namespace {

namespace fs = std::filesystem;

// Whether the places are the expected folders below root, in that order;
// each compared as the file system names it, so that a folder matched in
// another case is the same on a system that ignores case.
::testing::AssertionResult ArePlaces(const std::vector<fs::path>& places, const fs::path& root,
                                     const std::vector<std::string>& expected) {
    std::string shown;
    // Gathered before any comparison, so that either failure below can show the whole list.
    for (const fs::path& place : places) shown += "\n  " + base::Utf8Of(place);
    // Equal sizes are settled first because the loop indexes both lists with the same i.
    if (places.size() != expected.size())
        return ::testing::AssertionFailure() << places.size() << " places:" << shown;
    for (std::size_t i = 0; i < places.size(); ++i) {
        std::error_code ec;
        // With ec given, a path that does not exist yields false instead of an exception, so a
        // missing folder fails the test with its index. Spelling is not compared:
        // home/../home/.wine and home/.wine count as the same folder.
        if (!fs::equivalent(places[i], root / base::PathFromUtf8(expected[i]), ec))
            return ::testing::AssertionFailure()
                   << "not " << expected[i] << " at " << i << ":" << shown;
    }
    return ::testing::AssertionSuccess();
}

// Made-up Wine prefixes in a made-up home, and what the dialogs are offered.
TEST(ModelPlaces, WinePrefixesOfferDriveCAndTheAircraftFolders) {
    const std::string cfs1 = "drive_c/Program Files/Microsoft Games/Combat Flight Simulator";
    const std::string cfs2 = "drive_c/Program Files/Microsoft Games/Combat Flight Simulator 2";
    struct Case {
        const char* what;
        std::vector<std::string> folders;  // made below the scratch folder
        std::vector<std::string> files;
        const char* winePrefix;  // relative to the scratch folder; "" for none
        std::vector<std::string> expected;
    };
    // Where drive_c exists it is expected ahead of the aircraft folders of its prefix. In the last
    // case WINEPREFIX reaches the default prefix by another spelling, and two places are expected,
    // not four: one prefix is listed once.
    const std::vector<Case> cases = {
        {"no prefix", {"home"}, {}, "", {}},
        {"a prefix not yet made", {"home"}, {}, "nowhere", {}},
        {"a prefix without drive C", {"home/.wine/dosdevices"}, {}, "", {}},
        {"the default prefix, no simulator",
         {"home/.wine/drive_c/windows"},
         {},
         "",
         {"home/.wine/drive_c"}},
        {"the second edition in the default prefix",
         {"home/.wine/" + cfs2 + "/Aircraft/spitfire"},
         {},
         "",
         {"home/.wine/drive_c", "home/.wine/" + cfs2 + "/Aircraft"}},
        {"both editions, 32-bit Program Files and another case",
         {"home/.wine/drive_c/Program Files (x86)/Microsoft Games/Combat Flight Simulator/"
          "Aircraft",
          "home/.wine/drive_c/program files/MICROSOFT GAMES/combat flight simulator 2/aircraft"},
         {},
         "",
         {"home/.wine/drive_c",
          "home/.wine/drive_c/program files/MICROSOFT GAMES/combat flight simulator 2/aircraft",
          "home/.wine/drive_c/Program Files (x86)/Microsoft Games/Combat Flight Simulator/"
          "Aircraft"}},
        {"an install without its aircraft, a file named Aircraft, a third edition",
         {"home/.wine/" + cfs1, "home/.wine/" + cfs2,
          "home/.wine/drive_c/Program Files/Microsoft Games/Combat Flight Simulator 3/Aircraft"},
         {"home/.wine/" + cfs2 + "/Aircraft"},
         "",
         {"home/.wine/drive_c"}},
        {"WINEPREFIX first, then the default prefix",
         {"games/" + cfs1 + "/Aircraft", "home/.wine/drive_c"},
         {},
         "games",
         {"games/drive_c", "games/" + cfs1 + "/Aircraft", "home/.wine/drive_c"}},
        {"WINEPREFIX naming the default prefix",
         {"home/.wine/" + cfs1 + "/Aircraft"},
         {},
         "home/../home/.wine",
         {"home/../home/.wine/drive_c", "home/../home/.wine/" + cfs1 + "/Aircraft"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so no folder from an earlier case can turn up in a later one.
        test::TempDir root;
        for (const std::string& folder : c.folders)
            fs::create_directories(root / base::PathFromUtf8(folder));
        for (const std::string& file : c.files)
            test::WriteBytes(root / base::PathFromUtf8(file), {1});
        WineSearch search;
        search.home = root / "home";
        // An empty string leaves winePrefix as WineSearch sets it up; joining it to root would
        // name the scratch folder itself as the prefix.
        if (*c.winePrefix != '\0') search.winePrefix = root / base::PathFromUtf8(c.winePrefix);
        EXPECT_TRUE(ArePlaces(WinePlaces(search), root.path(), c.expected));
    }
}

// Windows' Program Files folders: the 64-bit one is named twice on a 64-bit
// system, and a variable that is not set gives an empty folder.
TEST(ModelPlaces, AircraftFoldersBelowProgramFilesEachOnce) {
    test::TempDir root;
    const fs::path wide = root / "Program Files";
    const fs::path narrow = root / "Program Files (x86)";
    fs::create_directories(wide / "Microsoft Games" / "Combat Flight Simulator 2" / "Aircraft");
    fs::create_directories(narrow / "Microsoft Games" / "Combat Flight Simulator" / "Aircraft");
    // This one has an Aircraft folder too, but must not be listed: lying below Microsoft Games is
    // not enough.
    fs::create_directories(narrow / "Microsoft Games" / "Flight Simulator 9" / "Aircraft");
    // Four folders go in and two places come out: the repeated wide adds nothing, the empty path
    // is skipped, and wide's place stays ahead of narrow's.
    EXPECT_TRUE(
        ArePlaces(AircraftFolders({wide, wide, fs::path(), narrow}), root.path(),
                  {"Program Files/Microsoft Games/Combat Flight Simulator 2/Aircraft",
                   "Program Files (x86)/Microsoft Games/Combat Flight Simulator/Aircraft"}));
    // The folder was never created, which must give an empty list.
    EXPECT_TRUE(AircraftFolders({root / "missing"}).empty());
}

}  // namespace
}  // namespace brennick::lookup

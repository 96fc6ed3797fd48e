/*
 * Checks the way from a program file's bytes to the version text, and the library lookup built on
 * top of it. BuildPe makes small images from a PeSpec and records in layout where their parts lie;
 * ReadVersionRecord finds the record in the resource tree, QueryRootBlock reads its fixed block,
 * and the text is made from the product version. The damage tests use the recorded positions to
 * break one part at a time. The lookup tests put a different major version into each folder, so
 * that the text shows which file was chosen.
 */
#include "formats/versioninfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "base/pathtext.h"
#include "base/userlanguage.h"
#include "lookup/versionlookup.h"
#include "lookup/versiontexts.h"
#include "support/host.h"
#include "support/pe_builder.h"
#include "support/test_files.h"

namespace brennick::formats {
namespace {

namespace fs = std::filesystem;
using base::PathFromUtf8;
using base::UserLanguage;
using namespace brennick::lookup;  // the library lookup and the version texts read records
using test::BuildPe;
using test::BuiltPe;
using test::FourPartVersion;
using test::PeSpec;
using test::Put16;
using test::Put32;
using test::Resource;
using test::ResourceId;
using test::TempDir;
using test::VersionRecordFields;
using test::VersionResource;
using test::WriteBytes;

// Type 3 is the icon type. The 40 bytes are filler, because the version reader should pass this
// entry by on its type alone.
Resource IconResource(std::uint16_t id) {
    return Resource{std::uint16_t{3}, id, 0x0409, std::vector<std::uint8_t>(40, 0xAB)};
}

// Type and name are strings here, not numbers. Resource directories keep named entries ahead of
// numbered ones, so the reader has to step over these to reach the version type.
Resource NamedResource(std::u16string type, std::u16string name) {
    return Resource{std::move(type), std::move(name), 0, std::vector<std::uint8_t>{1, 2, 3}};
}

// A library as the maker ships it: icons, a named resource, then the version.
BuiltPe TypicalPe(bool pe64, VersionRecordFields version = {}) {
    PeSpec fields;
    fields.pe64 = pe64;
    fields.resources = {NamedResource(u"PNG", u"LOGO"), IconResource(1), IconResource(2),
                        VersionResource(version, 0x0409)};
    return BuildPe(fields);
}

// A row gives the product and the file version apart, so that a text made from the wrong one can
// be told from the right one.
struct VersionCase {
    FourPartVersion product;
    FourPartVersion file;
    const char* text;
};

// The text is the first part, then a fixed 00, then the last two parts as one unsigned 32-bit
// number. {1, 2, 3, 4} gives 1, 00 and 3 * 65536 + 4 = 196612, so 1.00.196612.
const VersionCase kVersionCases[] = {
    {{1, 0, 0, 5}, {1, 0, 0, 5}, "1.00.5"},
    {{2, 3, 0, 7}, {2, 3, 0, 7}, "2.00.7"},       // the minor number is not shown
    {{1, 2, 3, 4}, {1, 2, 3, 4}, "1.00.196612"},  // build is the whole low word pair
    {{2, 0, 0, 14}, {2, 0, 0, 14}, "2.00.14"},
    {{3, 1, 0, 9}, {7, 7, 7, 7}, "3.00.9"},  // the product version, not the file's
    {{0, 0, 0, 0}, {0, 0, 0, 0}, "0.00.0"},
    {{65535, 65535, 0, 1}, {1, 0, 0, 0}, "65535.00.1"},
    {{1, 0, 0x8000, 0}, {1, 0, 0, 0}, "1.00.2147483648"},  // 2^31 shown unsigned
    {{1, 0, 0xFFFF, 0xFFFF}, {1, 0, 0, 0}, "1.00.4294967295"},
};

TEST(VersionInfo, VersionTextFollowsTheProductVersion) {
    for (const bool pe64 : {false, true}) {
        for (const VersionCase& c : kVersionCases) {
            // The 64-bit optional header is longer, which moves the data directories behind it.
            // Both forms have to lead to the same record.
            const BuiltPe pe = TypicalPe(pe64, {c.product, c.file, 0});
            EXPECT_EQ(VersionTextOfImage(pe.bytes), c.text) << c.text << (pe64 ? " 64-bit" : "");
        }
    }
}

TEST(VersionInfo, RootBlockCarriesTheWholeFixedBlock) {
    const BuiltPe pe = TypicalPe(false, {{4, 5, 6, 7}, {8, 9, 10, 11}, 0});
    const auto record = ReadVersionRecord(pe.bytes);
    ASSERT_TRUE(record);
    // Three 16-bit fields take 6 bytes, the key VS_VERSION_INFO with its terminator 32, and
    // padding 2, so the fixed block starts at 40. Its 52 bytes end at 92.
    EXPECT_EQ(record->size(), 92u);  // a short record is copied whole
    const auto info = QueryRootBlock(*record);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->dwSignature, kFixedFileInfoSignature);
    // Each 32-bit field holds two parts, the first in the high word: 8 and 9 make 0x00080009, 10
    // and 11 make 0x000A000B.
    EXPECT_EQ(info->dwFileVersionMS, 0x00080009u);
    EXPECT_EQ(info->dwFileVersionLS, 0x000A000Bu);
    EXPECT_EQ(info->dwProductVersionMS, 0x00040005u);
    EXPECT_EQ(info->dwProductVersionLS, 0x00060007u);
    EXPECT_EQ(info->dwFileType, 2u);
}

TEST(VersionInfo, LongRecordIsCutToTheBufferAndStillReadable) {
    // The 3000 makes the record longer than the buffer, so this is the case where it has to be
    // cut.
    const BuiltPe pe = TypicalPe(true, {{2, 0, 0, 14}, {2, 0, 0, 14}, 3000});
    const auto record = ReadVersionRecord(pe.bytes);
    ASSERT_TRUE(record);
    ASSERT_EQ(record->size(), kVersionInfoBufferSize);
    // The cut must keep the start of the record byte for byte, as it stands in the image.
    EXPECT_TRUE(std::equal(record->begin(), record->end(),
                           pe.bytes.begin() + static_cast<std::ptrdiff_t>(pe.layout.record)));
    EXPECT_EQ(VersionTextOfImage(pe.bytes), "2.00.14");
    // A buffer too small for the fixed block: the record is read, the block is not.
    const auto cut = ReadVersionRecord(pe.bytes, 60);
    ASSERT_TRUE(cut);
    // The fixed block lies at bytes 40 to 91, so 60 bytes hold only the first 20 of its 52.
    EXPECT_EQ(cut->size(), 60u);
    EXPECT_FALSE(QueryRootBlock(*cut));
}

TEST(VersionInfo, NeutralLanguageIsPreferredOtherwiseTheFirst) {
    // Two languages that are not the user's (Windows prefers the user's; see below).
    const std::optional<std::uint32_t> user = UserLanguage();
    // Three candidates for two places: the user's language can rule out at most one of them, so
    // others[0] and others[1] exist on every machine.
    std::vector<std::uint16_t> others;
    for (const std::uint16_t language :
         {std::uint16_t{0x0407}, std::uint16_t{0x0409}, std::uint16_t{0x0415}})
        if (!user || *user != language) others.push_back(language);
    const std::uint16_t de = others[0], en = others[1];
    // The major number marks an entry, so the text tells which language was chosen.
    struct LanguageCase {
        std::vector<std::pair<std::uint16_t, std::uint16_t>> languages;  // language, major
        const char* text;
    };
    // Without a neutral entry (0x0000) the first in the list wins, whichever language it is:
    // swapping de and en still gives 1.00.0. A neutral entry wins from the middle or the end of
    // the list as well.
    std::vector<LanguageCase> cases = {
        {{{en, 1}}, "1.00.0"},
        {{{de, 1}, {en, 2}}, "1.00.0"},
        {{{en, 1}, {de, 2}}, "1.00.0"},
        {{{de, 1}, {0x0000, 2}, {en, 3}}, "2.00.0"},
        {{{en, 1}, {de, 2}, {0x0000, 3}}, "3.00.0"},
    };
    // Where the system has a user language, its entry wins over all but the neutral one.
    if (user) {
        const auto mine = static_cast<std::uint16_t>(*user);
        // The user's entry stands in the middle here, so a reader that took the first or the last
        // entry would give another text.
        cases.push_back({{{de, 1}, {mine, 2}, {en, 3}}, "2.00.0"});
        cases.push_back({{{mine, 1}, {0x0000, 2}}, "2.00.0"});
    }
    for (const LanguageCase& c : cases) {
        PeSpec fields;
        for (const auto& [language, major] : c.languages) {
            // The file version is 9 in each entry, a number no case expects, so it cannot pass for
            // the product version.
            fields.resources.push_back(
                VersionResource({{major, 0, 0, 0}, {9, 0, 0, 0}, 0}, language));
        }
        EXPECT_EQ(VersionTextOfImage(BuildPe(fields).bytes), c.text) << c.text;
    }
}

TEST(VersionInfo, OtherEntriesAroundTheVersionResourceArePassedOver) {
    PeSpec fields;
    // Only the numbered type 16 with the numbered id 1 counts. The entry with id 2 holds a valid
    // record of its own, so a reader that took any entry of type 16 could answer 5.00.5 here.
    fields.resources = {
        NamedResource(u"VERSION", u"1"),  // a named type is not type 16
        Resource{
            std::uint16_t{16}, std::u16string(u"ONE"), 0, {9, 9, 9}},  // nor a named entry id 1
        IconResource(16),
        Resource{std::uint16_t{16}, std::uint16_t{2}, 0, test::VersionRecord({{5, 0, 0, 5}})},
        VersionResource({{6, 0, 0, 6}}),
        Resource{std::uint16_t{24}, std::uint16_t{1}, 0, {0x3C, 0x3F}},
    };
    EXPECT_EQ(VersionTextOfImage(BuildPe(fields).bytes), "6.00.6");
}

TEST(VersionInfo, ImagesWithoutAVersionRecordHaveNoText) {
    PeSpec none;
    none.resourceSection = false;
    PeSpec others;
    others.resources = {IconResource(1), NamedResource(u"PNG", u"LOGO")};
    PeSpec otherId;  // a version resource, but not number 1
    otherId.resources = {Resource{std::uint16_t{16}, std::uint16_t{2}, 0, test::VersionRecord({})}};
    PeSpec empty;  // a resource section without any entry
    // Four ways to have no record: no resource section, only other types, the right type under
    // another id, and a section without entries.
    for (const PeSpec* fields : {&none, &others, &otherId, &empty}) {
        for (const bool pe64 : {false, true}) {
            // Copied because the loop sees the spec as const and builds it in both widths.
            PeSpec s = *fields;
            s.pe64 = pe64;
            EXPECT_FALSE(ReadVersionRecord(BuildPe(s).bytes));
        }
    }
    // The text has the right first two letters but only 39 bytes, so it ends before offset 0x3C
    // (60), where an image says where its PE header is.
    const std::string text = "MZ is not enough to make a program file";
    EXPECT_FALSE(VersionTextOfImage(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
    EXPECT_FALSE(VersionTextOfImage({}));
}

TEST(VersionInfo, EveryTruncatedImageFailsCleanly) {
    for (const bool pe64 : {false, true}) {
        const BuiltPe pe = TypicalPe(pe64);
        // The whole image has to be readable first, or the failures below would prove nothing.
        ASSERT_TRUE(VersionTextOfImage(pe.bytes));
        for (std::size_t size = 0; size < pe.bytes.size(); ++size) {
            // A copy of exactly the prefix, so that any over-read shows under the sanitizers.
            const std::vector<std::uint8_t> prefix(
                pe.bytes.begin(), pe.bytes.begin() + static_cast<std::ptrdiff_t>(size));
            // Even the loss of the last byte must fail, although the record might still be whole
            // by then.
            EXPECT_FALSE(ReadVersionRecord(prefix)) << size << (pe64 ? " 64-bit" : "");
        }
    }
}

// One named way to break an image. The function apply edits the bytes in place and finds the spot
// through the positions in layout, so the same row works for 32-bit and 64-bit images.
struct Damage {
    const char* what;
    std::function<void(BuiltPe&)> apply;
};

// Entries in the resource tree count from the start of the resource section, while layout counts
// from the start of the file. The position must not lie before the section, or the unsigned
// subtraction would wrap.
std::uint32_t Relative(const BuiltPe& pe, std::size_t fileOffset) {
    return static_cast<std::uint32_t>(fileOffset - pe.layout.resourceSection);
}

// The table is built at the first call and shared afterwards. It follows the reader's path: DOS
// and PE header, optional header, section table, resource tree, data entry and finally the record.
// In a tree entry's second field the top bit means that a directory follows, and the other 31 bits
// are its offset in the section; 0x80000000 therefore leads back to the root.
const std::vector<Damage>& Damages() {
    static const std::vector<Damage> damages = {
        {"no MZ", [](BuiltPe& pe) { pe.bytes[1] = 'X'; }},
        {"PE header past the end", [](BuiltPe& pe) { Put32(pe.bytes, 0x3C, 0xFFFFFFF0u); }},
        {"PE header at the very end",
         [](BuiltPe& pe) {
             // Four bytes remain, which is room for the signature but not for the headers that
             // must follow it.
             Put32(pe.bytes, 0x3C, static_cast<std::uint32_t>(pe.bytes.size() - 4));
         }},
        {"no PE signature", [](BuiltPe& pe) { pe.bytes[pe.layout.peHeader + 2] = 'X'; }},
        {"unknown optional header",
         [](BuiltPe& pe) { Put16(pe.bytes, pe.layout.optionalHeader, 0x107); }},
        {"optional header too short",
         [](BuiltPe& pe) { Put16(pe.bytes, pe.layout.peHeader + 20, 0x60); }},
        {"huge optional header",
         [](BuiltPe& pe) { Put16(pe.bytes, pe.layout.peHeader + 20, 0xFFFF); }},
        {"two data directories",
         [](BuiltPe& pe) { Put32(pe.bytes, pe.layout.numberOfRvaAndSizes, 2); }},
        {"65535 sections", [](BuiltPe& pe) { Put16(pe.bytes, pe.layout.peHeader + 6, 0xFFFF); }},
        {"no resource table", [](BuiltPe& pe) { Put32(pe.bytes, pe.layout.resourceTable, 0); }},
        {"resource table outside every section",
         [](BuiltPe& pe) { Put32(pe.bytes, pe.layout.resourceTable, 0x00900000); }},
        {"resource table at the end of its section",
         [](BuiltPe& pe) {
             // The field at 16 is the size of the section's data. Starting 8 bytes before its end
             // leaves too little for a directory header, which takes 16.
             const std::uint32_t size = test::Get32(pe.bytes, pe.layout.resourceSectionHeader + 16);
             Put32(pe.bytes, pe.layout.resourceTable, pe.layout.resourceSectionRva + size - 8);
         }},
        {"section data past the end",
         [](BuiltPe& pe) { Put32(pe.bytes, pe.layout.resourceSectionHeader + 16, 0x00100000); }},
        {"section size near 4 GiB",
         [](BuiltPe& pe) { Put32(pe.bytes, pe.layout.resourceSectionHeader + 16, 0xFFFFFFFFu); }},
        {"section offset past the end",
         [](BuiltPe& pe) { Put32(pe.bytes, pe.layout.resourceSectionHeader + 20, 0xFFFFFF00u); }},
        {"root directory counts beyond its section",
         [](BuiltPe& pe) { Put16(pe.bytes, pe.layout.resourceSection + 12, 0xFFFF); }},
        {"type directory points at itself",
         [](BuiltPe& pe) { Put32(pe.bytes, pe.layout.typeEntry + 4, 0x80000000u); }},
        {"name directory points at itself",
         [](BuiltPe& pe) {
             // The entry leads to the very directory it stands in. A reader that followed
             // directories without counting levels could go round for ever.
             Put32(pe.bytes, pe.layout.nameEntry + 4,
                   0x80000000u | Relative(pe, pe.layout.nameDirectory));
         }},
        {"language entry leads to a fourth level",
         [](BuiltPe& pe) { Put32(pe.bytes, pe.layout.languageEntry + 4, 0x80000000u); }},
        {"type entry leads to data",
         [](BuiltPe& pe) {
             // Without the top bit the entry claims to lead to data, which may only come at the
             // third level, after type, name and language.
             Put32(pe.bytes, pe.layout.typeEntry + 4, Relative(pe, pe.layout.dataEntry));
         }},
        {"directory offset past the section",
         [](BuiltPe& pe) { Put32(pe.bytes, pe.layout.nameEntry + 4, 0xFFFFFFFFu); }},
        {"data entry past the section",
         [](BuiltPe& pe) { Put32(pe.bytes, pe.layout.languageEntry + 4, 0x7FFFFFF8u); }},
        {"resource size near 4 GiB",
         [](BuiltPe& pe) { Put32(pe.bytes, pe.layout.dataEntry + 4, 0xFFFFFFFFu); }},
        {"resource runs past its section",
         [](BuiltPe& pe) { Put32(pe.bytes, pe.layout.dataEntry + 4, 0x1000); }},
        {"empty resource", [](BuiltPe& pe) { Put32(pe.bytes, pe.layout.dataEntry + 4, 0); }},
        {"resource outside every section",
         [](BuiltPe& pe) { Put32(pe.bytes, pe.layout.dataEntry, 0x00800000); }},
        {"resource address wraps",
         [](BuiltPe& pe) { Put32(pe.bytes, pe.layout.dataEntry, 0xFFFFFFF0u); }},
        {"value length 0", [](BuiltPe& pe) { Put16(pe.bytes, pe.layout.record + 2, 0); }},
        {"value length too short", [](BuiltPe& pe) { Put16(pe.bytes, pe.layout.record + 2, 51); }},
        {"value length beyond the record",
         [](BuiltPe& pe) { Put16(pe.bytes, pe.layout.record + 2, 0xFFFF); }},
        {"record length too short", [](BuiltPe& pe) { Put16(pe.bytes, pe.layout.record, 80); }},
        {"bad signature", [](BuiltPe& pe) { Put32(pe.bytes, pe.layout.record + 40, 0xFEEF04BC); }},
        {"key without terminator",
         [](BuiltPe& pe) {
             // Starts behind the three 16-bit fields and fills the rest of the 92 bytes, so a
             // search for the key's closing zero must stop at the record's end.
             for (std::size_t at = pe.layout.record + 6; at < pe.layout.record + 92; at += 2) {
                 Put16(pe.bytes, at, 'X');
             }
         }},
    };
    return damages;
}

TEST(VersionInfo, DamagedImagesFailCleanly) {
    for (const bool pe64 : {false, true}) {
        for (const Damage& damage : Damages()) {
            // A fresh image for each row, read once before the damage, so that the failure
            // afterwards can only come from that row's change.
            BuiltPe pe = TypicalPe(pe64);
            ASSERT_TRUE(VersionTextOfImage(pe.bytes));
            damage.apply(pe);
            EXPECT_FALSE(VersionTextOfImage(pe.bytes)) << damage.what << (pe64 ? " 64-bit" : "");
        }
    }
}

TEST(VersionInfo, FilesAreReadLikeTheirBytes) {
    TempDir temp;
    const BuiltPe pe = TypicalPe(false, {{2, 3, 0, 7}});
    WriteBytes(temp.path() / "halvanegfx.dll", pe.bytes);
    EXPECT_EQ(VersionTextOfFile(temp.path() / "halvanegfx.dll"), "2.00.7");

    // A large file: the record is found without reading the rest.
    const fs::path big = temp.path() / "big.dll";
    WriteBytes(big, pe.bytes);
    // 5 * 2^30 + 3 bytes are more than 32 bits can count, so file sizes and offsets need 64 bits
    // here.
    fs::resize_file(big, (std::uintmax_t{5} << 30) + 3);
    EXPECT_EQ(VersionTextOfFile(big), "2.00.7");

    // One byte short, as in the truncation test, but this time through the reader that opens
    // files.
    std::vector<std::uint8_t> cut(pe.bytes.begin(), pe.bytes.end() - 1);
    WriteBytes(temp.path() / "cut.dll", cut);
    WriteBytes(temp.path() / "text.dll", std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'});
    WriteBytes(temp.path() / "empty.dll", {});
    for (const char* name : {"cut.dll", "text.dll", "empty.dll", "missing.dll"}) {
        EXPECT_FALSE(VersionTextOfFile(temp.path() / name)) << name;
    }
    for (const fs::path& device : test::Devices(temp.path()))
        EXPECT_FALSE(VersionTextOfFile(device)) << device;
    EXPECT_FALSE(VersionTextOfFile(temp.path()));  // a folder
    EXPECT_FALSE(VersionTextOfFile(fs::path()));
}

// What the About window and the command-line tool show: the program's line and
// a library's row. The version text itself is the table above.
TEST(AboutVersions, ProgramLineAndLibraryRow) {
    TempDir temp;
    // The file version differs from the product version, so the line shows which of the two was
    // used.
    WriteBytes(temp.path() / "prog.exe", TypicalPe(false, {{2, 3, 0, 7}, {7, 7, 7, 7}}).bytes);
    PeSpec bare;
    bare.resourceSection = false;
    WriteBytes(temp.path() / "bare.exe", BuildPe(bare).bytes);
    EXPECT_EQ(ProgramVersionLine(temp.path() / "prog.exe"), "Version 2.00.7");
    // Without a record the line shows the project's version.
    const std::string own = "Version " + ProjectVersionText();
    // A program without a record, a missing file and an empty path share this fallback, so the
    // window has a line to show in each case.
    EXPECT_EQ(ProgramVersionLine(temp.path() / "bare.exe"), own);
    EXPECT_EQ(ProgramVersionLine(temp.path() / "missing.exe"), own);
    EXPECT_EQ(ProgramVersionLine(fs::path()), own);

    LookupContext ctx;
    // The other folders stay unset, which keeps the lookup inside the temporary folder.
    ctx.currentFolder = temp.path();
    EXPECT_EQ(LibraryRow("prog.exe", ctx), "2.00.7");
    // A library gets no fallback: a file that is there but has no record reads the same as one
    // that is missing.
    EXPECT_EQ(LibraryRow("bare.exe", ctx), "Not Found");
    EXPECT_EQ(LibraryRow("missing.dll", ctx), "Not Found");
}

// The lookup: each folder holds a library whose major version says which folder it is in.
class LibraryLookup : public ::testing::Test {
  protected:
    // Makes one folder for each kind of place the lookup knows, and two for the search path so
    // that the order within it can be tested. They start out empty, and a test adds only the files
    // it needs.
    LibraryLookup() {
        ctx_.programFolder = temp_.path() / "program";
        ctx_.currentFolder = temp_.path() / "current";
        ctx_.systemFolders = {temp_.path() / "system"};
        ctx_.searchPath = {temp_.path() / "path1", temp_.path() / "path2"};
        for (const fs::path& folder : Folders()) fs::create_directories(folder);
    }

    // The order of this list is the order in which the lookup must search: program, current,
    // system, then the search path from front to back. The ordering test depends on it.
    std::vector<fs::path> Folders() const {
        return {ctx_.programFolder, ctx_.currentFolder, ctx_.systemFolders[0], ctx_.searchPath[0],
                ctx_.searchPath[1]};
    }

    // The major number is the file's mark: Place(file, 4) makes a library whose text is 4.00.1.
    void Place(const fs::path& file, std::uint16_t major) {
        WriteBytes(file, TypicalPe(false, {{major, 0, 0, 1}}).bytes);
    }

    TempDir temp_;
    LookupContext ctx_;
};

TEST_F(LibraryLookup, FoldersAreSearchedInOrder) {
    const std::vector<fs::path> folders = Folders();
    EXPECT_FALSE(VersionTextOf("halvanegfx.dll", ctx_));
    // Fill from the last folder to the first: each time the newest one wins.
    for (std::size_t i = folders.size(); i-- > 0;) {
        // The loop runs i from 4 down to 0. At i = 4 only the last folder has the library, with
        // version 5; at i = 0 all five have it, and version 1 from the program folder must win.
        Place(folders[i] / "halvanegfx.dll", static_cast<std::uint16_t>(i + 1));
        EXPECT_EQ(VersionTextOf("halvanegfx.dll", ctx_), std::to_string(i + 1) + ".00.1") << i;
        EXPECT_EQ(FindLibrary("halvanegfx.dll", ctx_), folders[i] / "halvanegfx.dll");
    }
    EXPECT_FALSE(VersionTextOf("halvanetiff.dll", ctx_));
    // An empty name must find nothing, though joined to a folder it would name the folder itself.
    EXPECT_FALSE(VersionTextOf("", ctx_));
}

TEST_F(LibraryLookup, FirstFileFoundWinsEvenWithoutARecord) {
    Place(ctx_.searchPath[0] / "halvanepng.dll", 4);
    // The current folder comes before the search path, so this file ends the search. The valid
    // version 4 further on must not be shown in its place.
    WriteBytes(ctx_.currentFolder / "halvanepng.dll", {'n', 'o', 't', ' ', 'a', ' ', 'P', 'E'});
    EXPECT_FALSE(VersionTextOf("halvanepng.dll", ctx_));
    // A folder or a FIFO (where there are FIFOs) of that name is no library: the search goes on.
    fs::remove(ctx_.currentFolder / "halvanepng.dll");
    // Both the folder and the FIFO stand in places searched before path1, so the lookup has to
    // check what a name is before it settles for it.
    fs::create_directories(ctx_.programFolder / "halvanepng.dll");
    test::MakeFifo(ctx_.systemFolders[0] / "halvanepng.dll");
    EXPECT_EQ(VersionTextOf("halvanepng.dll", ctx_), "4.00.1");
}

TEST_F(LibraryLookup, EmptyAndMissingFoldersArePassedOver) {
    Place(ctx_.searchPath[1] / "halvanegfx24.dll", 5);
    ctx_.programFolder.clear();
    ctx_.currentFolder = temp_.path() / "gone";
    // An empty entry joined to the name gives the bare name, which the system would look up in the
    // process's own current folder. Such entries have to be skipped.
    ctx_.searchPath.insert(ctx_.searchPath.begin(), fs::path());
    EXPECT_EQ(VersionTextOf("halvanegfx24.dll", ctx_), "5.00.1");
}

TEST_F(LibraryLookup, NamesMatchWithoutRegardToCase) {
    Place(ctx_.searchPath[0] / "HalvaneGFX.DLL", 4);
    EXPECT_EQ(VersionTextOf("halvanegfx.dll", ctx_), "4.00.1");
    // An earlier folder still wins, whatever the spelling there.
    Place(ctx_.currentFolder / "HALVANEGFX.dll", 2);
    EXPECT_EQ(VersionTextOf("halvanegfx.dll", ctx_), "2.00.1");
    // Ignoring case must not loosen the match otherwise: a name that is one letter short finds
    // nothing.
    EXPECT_FALSE(VersionTextOf("halvanegfx.dl", ctx_));
    // Beyond ASCII too, as Windows matches names.
    Place(ctx_.searchPath[1] / PathFromUtf8("\xC3\x84rger.dll"), 6);
    // C3 84 and C3 A4 are the capital and the small form of the same letter, U+00C4 and U+00E4, so
    // comparing only ASCII letters without case would miss this file.
    EXPECT_EQ(VersionTextOf(PathFromUtf8("\xC3\xA4RGER.DLL"), ctx_), "6.00.1");
    // A folder that ignores case (Windows) cannot hold a second spelling.
    if (!test::CaseSensitiveNames()) return;
    // Of two spellings in one folder the exact one wins.
    Place(ctx_.currentFolder / "halvanegfx.dll", 3);
    EXPECT_EQ(VersionTextOf("halvanegfx.dll", ctx_), "3.00.1");
    // Neither spelling in the current folder is exact. HALVANEGFX.dll sorts before halvanegfx.dll
    // because capitals come first in ASCII, and it holds version 2.
    EXPECT_EQ(VersionTextOf("HalvaneGfx.Dll", ctx_), "2.00.1");  // the smallest spelling
}

TEST_F(LibraryLookup, NameWithAFolderIsUsedAsGiven) {
    // A decoy in the folder searched first: if the folder part of a name were dropped, version 1
    // would turn up below.
    Place(ctx_.programFolder / "halvanegfx.dll", 1);
    Place(temp_.path() / "elsewhere" / "halvanegfx.dll", 7);
    Place(ctx_.currentFolder / "sub" / "halvanegfx.dll", 8);
    EXPECT_EQ(VersionTextOf(temp_.path() / "elsewhere" / "halvanegfx.dll", ctx_), "7.00.1");
    // A relative folder counts from the context's current folder, which is where version 8 was
    // placed.
    EXPECT_EQ(VersionTextOf(fs::path("sub") / "halvanegfx.dll", ctx_), "8.00.1");
    // A folder that does not exist must not lead back to a search by the bare name, which would
    // find the decoy.
    EXPECT_FALSE(VersionTextOf(temp_.path() / "nowhere" / "halvanegfx.dll", ctx_));
    EXPECT_FALSE(VersionTextOf(fs::path("nowhere") / "halvanegfx.dll", ctx_));
}

TEST(LibraryLookupHost, ContextComesFromTheProgramAndTheEnvironment) {
    // The program folder comes from the text of the path, so no such program has to be installed.
    const LookupContext ctx = HostLookupContext("/opt/brennick/bin/brennick");
    EXPECT_EQ(ctx.programFolder, fs::path("/opt/brennick/bin"));
    EXPECT_EQ(ctx.currentFolder, fs::current_path());
    const char* path = std::getenv("PATH");
    // An unset PATH counts as an empty one, since a null pointer must not reach the string.
    EXPECT_EQ(ctx.searchPath, SplitSearchPath(path ? path : ""));
    // None on Linux; the system and Windows folders on Windows.
    for (const fs::path& folder : ctx.systemFolders)
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
    const std::string sep(1, test::PathListSeparator());
    // The doubled separator and the one at the end give empty entries, which are dropped. The
    // blank and the trailing slash in the second folder stay.
    EXPECT_EQ(SplitSearchPath("/a" + sep + sep + "/b c/" + sep),
              (std::vector<fs::path>{"/a", "/b c/"}));
    EXPECT_EQ(SplitSearchPath("/\xC3\xA4" + sep + "b"),
              (std::vector<fs::path>{PathFromUtf8("/\xC3\xA4"), "b"}));  // UTF-8
    EXPECT_TRUE(SplitSearchPath("").empty());
}

// Writes the fuzzing corpus's seed files into $BRENNICK_SEEDS_OUT:
//   versioninfo_tests --gtest_also_run_disabled_tests --gtest_filter=*WriteSeeds
TEST(VersionInfoSeeds, DISABLED_WriteSeeds) {
    const char* out = std::getenv("BRENNICK_SEEDS_OUT");
    // Stops here when the variable is unset, before the null pointer would be made into a path.
    ASSERT_NE(out, nullptr);
    // Two languages, the neutral one second, so the fuzzer starts with an image in which the
    // reader has to choose.
    PeSpec languages;
    languages.resources = {VersionResource({{1, 0, 0, 1}}, 0x0407),
                           VersionResource({{2, 0, 0, 2}}, 0x0000)};
    PeSpec none;
    none.resourceSection = false;
    WriteBytes(fs::path(out) / "pe32_typical", TypicalPe(false, {{2, 3, 0, 7}}).bytes);
    WriteBytes(fs::path(out) / "pe64_typical",
               TypicalPe(true, {{1, 2, 3, 4}, {1, 0, 0, 0}, 0}).bytes);
    WriteBytes(fs::path(out) / "pe32_languages", BuildPe(languages).bytes);
    WriteBytes(fs::path(out) / "pe32_no_resources", BuildPe(none).bytes);
    // A record without an image around it, for the fuzz target's other use of its input, where the
    // bytes go straight to QueryRootBlock.
    WriteBytes(fs::path(out) / "record_only", test::VersionRecord({{2, 0, 0, 14}}));
}

}  // namespace
}  // namespace brennick::formats

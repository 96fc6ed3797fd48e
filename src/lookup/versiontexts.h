// The version texts the About window shows: the program's own line and the
// rows of the maker's four libraries. Plain C++, so that the command-line tool
// reports exactly what the window shows.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "formats/versioninfo.h"
#include "lookup/projectversion.h"
#include "lookup/versionlookup.h"

namespace brennick::lookup {

// The maker's libraries, in the order of the window's rows.
inline constexpr std::array<std::string_view, 4> kMakerLibraries = {
    "halvanegfx.dll", "halvanegfx24.dll", "halvanepng.dll", "halvanetiff.dll"};

// What a row shows when the library is missing or carries no version record.
inline constexpr std::string_view kNotFound = "Not Found";

// The text a version record with product version a.b.c.d gives: a, ".00.",
// then c * 65536 + d (see VersionText).
inline std::string ProductVersionText(std::uint16_t a, std::uint16_t b, std::uint16_t c,
                                      std::uint16_t d) {
    formats::FixedFileInfo info;
    info.dwProductVersionMS = (std::uint32_t{a} << 16) | std::uint32_t{b};
    info.dwProductVersionLS = (std::uint32_t{c} << 16) | std::uint32_t{d};
    return formats::VersionText(info);
}

// This program's version as the project states it. The project's version
// MAJOR.MINOR.PATCH[.TWEAK] is read as the product version a version record
// of the program would carry, so the text is the one such a record gives:
// 1.0.0 gives "1.00.0", 1.2.3 gives "1.00.196608".
inline std::string ProjectVersionText() {
    return ProductVersionText(static_cast<std::uint16_t>(kProjectVersionMajor),
                              static_cast<std::uint16_t>(kProjectVersionMinor),
                              static_cast<std::uint16_t>(kProjectVersionPatch),
                              static_cast<std::uint16_t>(kProjectVersionTweak));
}

// The program's own line: "Version " and the version text of the program file
// (used as given, no search), or, when the file carries no version record (a
// Linux program never does), the project's version text.
inline std::string ProgramVersionLine(const std::filesystem::path& programFile) {
    std::optional<std::string> text;
    if (!programFile.empty()) text = formats::VersionTextOfFile(programFile);
    return "Version " + text.value_or(ProjectVersionText());
}

// A library's row: its version text alone, or "Not Found". A bare name is
// looked for the way the system looks for a library to load.
inline std::string LibraryRow(const std::filesystem::path& library,
                              const lookup::LookupContext& ctx) {
    return lookup::VersionTextOf(library, ctx).value_or(std::string(kNotFound));
}

}  // namespace brennick::lookup

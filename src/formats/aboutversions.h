// The version texts the About window shows: the program's own line and the
// rows of the maker's four libraries. Plain C++, so that the command-line tool
// reports exactly what the window shows.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "formats/versioninfo.h"
#include "formats/versionlookup.h"

namespace brennick::formats {

// The maker's libraries, in the order of the window's rows.
inline constexpr std::array<std::string_view, 4> kMakerLibraries = {
    "halvanegfx.dll", "halvanegfx24.dll", "halvanepng.dll", "halvanetiff.dll"};

// What a row shows when the library is missing or carries no version record.
inline constexpr std::string_view kNotFound = "Not Found";

// The program's own line: "Version " and the version text of the program file
// (used as given, no search); nothing when the file has no version record.
inline std::optional<std::string> ProgramVersionLine(const std::filesystem::path& programFile) {
    if (programFile.empty()) return std::nullopt;
    std::optional<std::string> text = formats::VersionTextOfFile(programFile);
    if (!text) return std::nullopt;
    return "Version " + *text;
}

// A library's row: its version text alone, or "Not Found". A bare name is
// looked for the way the system looks for a library to load.
inline std::string LibraryRow(const std::filesystem::path& library,
                              const formats::LookupContext& ctx) {
    return formats::VersionTextOf(library, ctx).value_or(std::string(kNotFound));
}

}  // namespace brennick::formats

// Builds small Windows shell links (".lnk") byte by byte for the tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/bytes.h"

namespace brennick::test {

struct LnkLayout {
    // Strings use UTF-16. 8-bit strings are written in Windows-1252 (code
    // points up to U+00FF, and U+20AC as 0x80).
    bool unicodeStrings = false;            // LinkFlags 0x80: the string data in UTF-16LE
    std::vector<std::uint8_t> idListItems;  // written (with a 2-byte size) when not empty

    bool linkInfo = true;
    bool unicodeLinkInfo = false;  // link info header of 0x24 bytes with the UTF-16 paths
    std::u16string localBasePath;
    std::u16string commonPathSuffix;
    std::optional<std::u16string> networkName;  // a share instead of a local base path

    std::optional<std::u16string> name;
    std::optional<std::u16string> relativePath;
    std::optional<std::u16string> workingDir;
    std::optional<std::u16string> arguments;
    std::optional<std::u16string> iconLocation;

    std::uint32_t extraFlags = 0;  // or-ed into LinkFlags
    bool extraDataTerminator = true;
};

struct BuiltLnk {
    std::vector<std::uint8_t> bytes;
    std::size_t linkInfoPos = 0;    // where the link info starts (0 when none)
    std::size_t stringDataPos = 0;  // where the string data starts
};

BuiltLnk BuildLnk(const LnkLayout& layout);

// A few shortcuts of different shapes, for corpora and loops over variants.
std::vector<std::pair<std::string, LnkLayout>> SampleLnks();

}  // namespace brennick::test

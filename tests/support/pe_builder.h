// Builds small PE images (32- and 64-bit) in memory for the version-record
// tests: a code section and a resource section whose virtual address differs
// from its file offset, so that every address has to be mapped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "support/bytes.h"

namespace brennick::test {

// a.b.c.d as the version record stores it: (a << 16 | b) and (c << 16 | d).
struct FourPartVersion {
    std::uint16_t a = 0, b = 0, c = 0, d = 0;
};

struct VersionRecordFields {
    FourPartVersion product{1, 0, 0, 5};
    FourPartVersion file{1, 0, 0, 5};
    // Filler after the fixed block, counted in the record's length: a long
    // record, as string tables make it.
    std::size_t extraBytes = 0;
};

// A VS_VERSION_INFO record: header, key, fixed block, then the filler.
std::vector<std::uint8_t> VersionRecord(const VersionRecordFields& fields);

// A resource type or name: a number or a string.
using ResourceId = std::variant<std::uint16_t, std::u16string>;

struct Resource {
    ResourceId type;
    ResourceId name;
    std::uint16_t language = 0;
    std::vector<std::uint8_t> data;
};

// The version resource (type 16, id 1) in one language.
Resource VersionResource(const VersionRecordFields& fields, std::uint16_t language = 0);

struct PeSpec {
    bool pe64 = false;
    bool resourceSection = true;  // false: no resource section and an empty resource table
    // The tree keeps this order, except that named entries come before numbered ones
    // in every directory, as the format requires.
    std::vector<Resource> resources;
};

// File offsets of the parts that tests damage. For the version resource the
// offsets are those of its first language; zero when it is absent.
struct PeLayout {
    std::size_t peHeader = 0;  // "PE\0\0"
    std::size_t optionalHeader = 0;
    std::size_t numberOfRvaAndSizes = 0;
    std::size_t resourceTable = 0;  // data directory 2: RVA, size
    std::size_t resourceSectionHeader = 0;
    std::size_t resourceSection = 0;  // its data, where the root directory starts
    std::uint32_t resourceSectionRva = 0;
    std::size_t typeEntry = 0;  // the entry for type 16 in the root directory
    std::size_t nameDirectory = 0;
    std::size_t nameEntry = 0;  // the entry for id 1
    std::size_t languageDirectory = 0;
    std::size_t languageEntry = 0;
    std::size_t dataEntry = 0;
    std::size_t record = 0;
};

struct BuiltPe {
    std::vector<std::uint8_t> bytes;
    PeLayout layout;
};

BuiltPe BuildPe(const PeSpec& fields);

}  // namespace brennick::test

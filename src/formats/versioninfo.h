// Version records of Windows program and library files (PE images), read
// without the system's help, so that every host can show them.
//
// ReadVersionRecord copies the first 1020 bytes of a file's version record,
// QueryRootBlock finds the record's fixed block in them, and VersionText turns
// that block into the text the About window and the command-line tool show.
//
// The files are untrusted: every read is bounds-checked, the resource tree is
// walked exactly three levels deep and no directory is visited twice. A damaged
// or truncated file simply has no version record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brennick::formats {

// At most this many bytes of a record are copied; a longer record is cut, a
// shorter one copied whole.
inline constexpr std::size_t kVersionInfoBufferSize = 1020;

inline constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BD;

// The fixed file-information block (VS_FIXEDFILEINFO), 52 bytes in the file.
struct FixedFileInfo {
    std::uint32_t dwSignature = 0;
    std::uint32_t dwStrucVersion = 0;
    std::uint32_t dwFileVersionMS = 0;
    std::uint32_t dwFileVersionLS = 0;
    std::uint32_t dwProductVersionMS = 0;
    std::uint32_t dwProductVersionLS = 0;
    std::uint32_t dwFileFlagsMask = 0;
    std::uint32_t dwFileFlags = 0;
    std::uint32_t dwFileOS = 0;
    std::uint32_t dwFileType = 0;
    std::uint32_t dwFileSubtype = 0;
    std::uint32_t dwFileDateMS = 0;
    std::uint32_t dwFileDateLS = 0;
};

inline constexpr std::size_t kFixedFileInfoSize = 52;

// The first bufferSize bytes of the version resource (type 16, id 1) of a PE
// image (32- or 64-bit). Of several languages the neutral one is taken (on
// Windows then the user's language), otherwise the first. Nothing when the
// bytes are not a PE image, carry no version resource, or are damaged.
std::optional<std::vector<std::uint8_t>> ReadVersionRecord(
    std::span<const std::uint8_t> image, std::size_t bufferSize = kVersionInfoBufferSize);

// The same for a file, used exactly as given (no search). Only regular files
// are opened; only the headers, the resource directories and the record are
// read, never the whole file.
std::optional<std::vector<std::uint8_t>> ReadVersionRecord(
    const std::filesystem::path& file, std::size_t bufferSize = kVersionInfoBufferSize);

// The record's root block, the fixed file-information block that follows the
// record's header and key. Nothing unless the block lies wholly within the
// record (and within the bytes given), is at least 52 bytes long and carries
// its signature.
std::optional<FixedFileInfo> QueryRootBlock(std::span<const std::uint8_t> record);

// "<major>.00.<build>": major is the high word of dwProductVersionMS, build the
// whole dwProductVersionLS as an unsigned number. Product version 1.2.3.4
// gives "1.00.196612".
std::string VersionText(const FixedFileInfo& info);

// Record, root block and text in one step; nothing when any step fails.
std::optional<std::string> VersionTextOfImage(std::span<const std::uint8_t> image);
std::optional<std::string> VersionTextOfFile(const std::filesystem::path& file);

}  // namespace brennick::formats

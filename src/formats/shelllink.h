// A portable reader of Windows shell links (".lnk" shortcuts): it gives the
// file-launch button a shortcut's target and working folder on every host. The
// bytes are untrusted: every size and offset is checked before it is used, and
// a malformed file is a failure, never a crash or an over-read.
//
// What is read: the header (size 0x4C and the shell-link class id), the flags,
// the target id list (skipped by its size), the link info (the local base path
// with the common path suffix, or the network share with the suffix; the
// Unicode forms when present), and the string data (name, relative path,
// working folder, arguments, icon location), of which only the working folder
// is kept; the others are still checked. Extra-data blocks are not read.
//
// The target is taken as stored: a moved target is not searched for, the long
// path form is returned rather than the 8.3 short form, and an 8-bit string is
// decoded as Windows-1252 whatever code page the shortcut's creator used.
// Paths come back in Windows form ("C:\Games\x.exe"), as UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brennick::formats {

struct ShellLink {
    std::string targetPath;  // local base path + common path suffix; empty when the link has none
    std::string workingDir;  // empty when the link names none
};

// Link flags, as stored in the header.
namespace shell_link_flags {
inline constexpr std::uint32_t kHasTargetIdList = 0x1;
inline constexpr std::uint32_t kHasLinkInfo = 0x2;
inline constexpr std::uint32_t kHasName = 0x4;
inline constexpr std::uint32_t kHasRelativePath = 0x8;
inline constexpr std::uint32_t kHasWorkingDir = 0x10;
inline constexpr std::uint32_t kHasArguments = 0x20;
inline constexpr std::uint32_t kHasIconLocation = 0x40;
inline constexpr std::uint32_t kIsUnicode = 0x80;
inline constexpr std::uint32_t kForceNoLinkInfo = 0x100;
}  // namespace shell_link_flags

// Reads a shortcut from its bytes; std::nullopt when they are not a well-formed
// shell link. A link without a target path is still well-formed (targetPath is
// then empty).
std::optional<ShellLink> ParseShellLink(std::span<const std::uint8_t> bytes);

// Larger files are refused without being read.
inline constexpr std::uint64_t kMaxShellLinkFileSize = 1u << 20;

// Reads a shortcut file: regular files of at most kMaxShellLinkFileSize bytes only.
std::optional<ShellLink> ReadShellLink(const std::filesystem::path& file);

// 8-bit text in Windows-1252 to UTF-8. The five bytes that code page leaves
// unassigned become the C1 control characters of the same value, as Windows does.
std::string Windows1252ToUtf8(std::string_view text);

}  // namespace brennick::formats

#include "formats/shelllink.h"

#include <algorithm>
#include <array>

#include "base/bytereader.h"
#include "base/unicode.h"
#include "files/regularfile.h"

namespace brennick::formats {

using base::ByteReader;
using base::FitsWithin;

namespace {

constexpr std::uint32_t kHeaderSize = 0x4C;
constexpr std::array<std::uint8_t, 16> kShellLinkClassId = {
    0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// Link info flags.
constexpr std::uint32_t kVolumeIdAndLocalBasePath = 0x1;
constexpr std::uint32_t kCommonNetworkRelativeLinkAndPathSuffix = 0x2;

// Windows-1252 at 0x80..0x9F; the rest of the upper half is Latin-1.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

std::string Windows1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto b = static_cast<std::uint8_t>(ch);
        if (b < 0x80) {
            out.push_back(ch);
        } else if (b < 0xA0) {
            base::AppendUtf8(out, kCp1252High[b - 0x80u]);
        } else {
            base::AppendUtf8(out, b);
        }
    }
    return out;
}

namespace {

// Windows-1252 text up to its first NUL.
std::string DecodeAnsi(const ByteReader& text) {
    const std::string_view chars = text.chars();
    return Windows1252ToUtf8(chars.substr(0, chars.find('\0')));
}

// UTF-16LE text up to its first NUL; an unpaired surrogate becomes U+FFFD.
std::string DecodeUtf16(const ByteReader& text) {
    std::u16string units;
    for (std::uint64_t pos = 0; const auto unit = text.U16(pos); pos += 2) {
        if (*unit == 0) break;
        units.push_back(*unit);
    }
    return base::Utf8FromUtf16(units, base::InvalidText::Replace);
}

// A NUL-terminated string that must end within the view.
std::optional<std::string> TerminatedString(const ByteReader& text, bool unicode) {
    if (unicode) {
        for (std::uint64_t pos = 0; const auto unit = text.U16(pos); pos += 2)
            if (*unit == 0) return DecodeUtf16(*text.Sub(0, pos));
    } else {
        for (std::uint64_t pos = 0; const auto byte = text.U8(pos); ++pos)
            if (*byte == 0) return DecodeAnsi(*text.Sub(0, pos));
    }
    return std::nullopt;
}

// A string at `offset` from the start of a structure (the link info or its
// network part), which it must end within. An offset of zero means "absent"
// and gives an empty string.
std::optional<std::string> StringAt(const ByteReader& structure, std::uint32_t offset,
                                    bool unicode) {
    if (offset == 0) return std::string();
    if (offset >= structure.size()) return std::nullopt;
    return TerminatedString(*structure.From(offset), unicode);
}

// Joins a base path and a suffix with exactly one "\" between them.
std::string JoinWindowsPath(std::string base, const std::string& suffix) {
    if (suffix.empty()) return base;
    if (base.empty()) return suffix;
    const bool baseEnds = base.back() == '\\';
    const bool suffixStarts = suffix.front() == '\\';
    if (baseEnds && suffixStarts) {
        base.pop_back();
    } else if (!baseEnds && !suffixStarts) {
        base.push_back('\\');
    }
    return base + suffix;
}

// The share's name (\\server\share) of the network part of a link info.
std::optional<std::string> NetworkName(const ByteReader& info, std::uint32_t offset) {
    if (offset == 0 || offset >= info.size()) return std::nullopt;
    const auto size = info.U32(offset);
    if (!size || *size < 0x14) return std::nullopt;
    const auto network = info.Sub(offset, *size);
    if (!network) return std::nullopt;
    const auto nameOffset = network->U32(8);
    if (!nameOffset) return std::nullopt;
    if (*nameOffset > 0x14) {
        const auto wide = network->U32(20);
        if (!wide) return std::nullopt;
        if (*wide != 0) {
            if (auto name = StringAt(*network, *wide, true)) return name;
        }
    }
    return StringAt(*network, *nameOffset, false);
}

// The target path that a link info gives (possibly empty); std::nullopt when
// it is malformed.
std::optional<std::string> LinkInfoTarget(const ByteReader& info) {
    const auto headerSize = info.U32(4);
    const auto flags = info.U32(8);
    const auto localBase = info.U32(16);
    const auto network = info.U32(20);
    const auto suffix = info.U32(24);
    if (!headerSize || !flags || !localBase || !network || !suffix) return std::nullopt;
    if (*headerSize < 0x1C || *headerSize > info.size()) return std::nullopt;

    std::optional<std::uint32_t> localBaseUnicode, suffixUnicode;
    if (*headerSize >= 0x24) {
        localBaseUnicode = info.U32(28);
        suffixUnicode = info.U32(32);
    }

    // Prefer the Unicode form of each string when the link carries one.
    auto pick = [&](std::uint32_t ansi,
                    const std::optional<std::uint32_t>& wide) -> std::optional<std::string> {
        if (wide && *wide != 0) return StringAt(info, *wide, true);
        return StringAt(info, ansi, false);
    };
    const auto suffixText = pick(*suffix, suffixUnicode);
    if (!suffixText) return std::nullopt;

    if (*flags & kVolumeIdAndLocalBasePath) {
        const auto baseText = pick(*localBase, localBaseUnicode);
        if (!baseText) return std::nullopt;
        return baseText->empty() ? std::string() : JoinWindowsPath(*baseText, *suffixText);
    }
    if (*flags & kCommonNetworkRelativeLinkAndPathSuffix) {
        // The share's name stands where a local base path would.
        const auto share = NetworkName(info, *network);
        if (!share) return std::nullopt;
        return share->empty() ? std::string() : JoinWindowsPath(*share, *suffixText);
    }
    return std::string();
}

// One counted string of the string data at `pos`; advances pos past it.
std::optional<std::string> ReadCountedString(const ByteReader& in, std::uint64_t& pos,
                                             bool unicode) {
    const auto count = in.U16(pos);
    if (!count) return std::nullopt;
    const std::uint64_t bytes = unicode ? 2ull * *count : *count;
    const auto text = in.Sub(pos + 2, bytes);
    if (!text) return std::nullopt;
    pos += 2 + bytes;
    return unicode ? DecodeUtf16(*text) : DecodeAnsi(*text);
}

}  // namespace

std::optional<ShellLink> ParseShellLink(std::span<const std::uint8_t> bytes) {
    namespace f = shell_link_flags;
    const ByteReader in(bytes);
    const auto header = in.Sub(0, kHeaderSize);
    if (!header || header->U32(0) != kHeaderSize ||
        !std::ranges::equal(header->Sub(4, kShellLinkClassId.size())->bytes(), kShellLinkClassId))
        return std::nullopt;

    ShellLink link;
    const std::uint32_t flags = *header->U32(0x14);
    std::uint64_t pos = kHeaderSize;

    if (flags & f::kHasTargetIdList) {
        const auto idListSize = in.U16(pos);
        if (!idListSize || !in.Has(pos + 2, *idListSize)) return std::nullopt;
        pos += 2u + *idListSize;
    }

    if (flags & f::kHasLinkInfo) {
        const auto size = in.U32(pos);
        const auto info = size ? in.Sub(pos, *size) : std::nullopt;
        if (!info) return std::nullopt;
        const auto target = LinkInfoTarget(*info);
        if (!target) return std::nullopt;
        if (!(flags & f::kForceNoLinkInfo)) link.targetPath = *target;
        pos += *size;
    }

    // The strings in their stored order; each present one must be well-formed,
    // whether it is kept or not.
    const bool unicode = (flags & f::kIsUnicode) != 0;
    const std::pair<std::uint32_t, std::string*> strings[] = {
        {f::kHasName, nullptr},
        {f::kHasRelativePath, nullptr},
        {f::kHasWorkingDir, &link.workingDir},
        {f::kHasArguments, nullptr},
        {f::kHasIconLocation, nullptr},
    };
    for (const auto& [flag, kept] : strings) {
        if (!(flags & flag)) continue;
        auto text = ReadCountedString(in, pos, unicode);
        if (!text) return std::nullopt;
        if (kept) *kept = std::move(*text);
    }
    return link;
}

std::optional<ShellLink> ReadShellLink(const std::filesystem::path& file) {
    const auto bytes = files::ReadWholeFile(file, kMaxShellLinkFileSize);
    if (!bytes) return std::nullopt;
    return ParseShellLink(*bytes);
}

}  // namespace brennick::formats

#include "formats/shelllink.h"

#include <array>
#include <cstring>

#include "formats/regularfile.h"
#include "formats/unicode.h"

namespace brennick::formats {

namespace {

constexpr std::uint32_t kHeaderSize = 0x4C;
constexpr std::array<std::uint8_t, 16> kShellLinkClassId = {
    0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// Link info flags.
constexpr std::uint32_t kVolumeIdAndLocalBasePath = 0x1;
constexpr std::uint32_t kCommonNetworkRelativeLinkAndPathSuffix = 0x2;

// A bounds-checked view of the file. Every position is 64-bit so that an
// offset plus a length cannot wrap around.
class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::uint64_t size() const { return bytes_.size(); }

    bool Has(std::uint64_t pos, std::uint64_t length) const {
        return pos <= size() && length <= size() - pos;
    }

    std::optional<std::uint16_t> U16(std::uint64_t pos) const {
        if (!Has(pos, 2)) return std::nullopt;
        return static_cast<std::uint16_t>(At(pos) | (At(pos + 1) << 8));
    }

    std::optional<std::uint32_t> U32(std::uint64_t pos) const {
        if (!Has(pos, 4)) return std::nullopt;
        return static_cast<std::uint32_t>(At(pos)) |
               (static_cast<std::uint32_t>(At(pos + 1)) << 8) |
               (static_cast<std::uint32_t>(At(pos + 2)) << 16) |
               (static_cast<std::uint32_t>(At(pos + 3)) << 24);
    }

    std::uint8_t At(std::uint64_t pos) const { return bytes_[static_cast<std::size_t>(pos)]; }

    // [pos, pos + length), which the caller has checked.
    std::string_view Text(std::uint64_t pos, std::uint64_t length) const {
        return {reinterpret_cast<const char*>(bytes_.data()) + pos,
                static_cast<std::size_t>(length)};
    }

  private:
    std::span<const std::uint8_t> bytes_;
};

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
            AppendUtf8(out, kCp1252High[b - 0x80u]);
        } else {
            AppendUtf8(out, b);
        }
    }
    return out;
}

namespace {

// The bytes of [pos, pos + length) as Windows-1252, up to the first NUL.
std::string DecodeAnsi(const Reader& in, std::uint64_t pos, std::uint64_t length) {
    std::uint64_t n = 0;
    while (n < length && in.At(pos + n) != 0) ++n;
    return Windows1252ToUtf8(in.Text(pos, n));
}

// `units` UTF-16LE code units from pos, up to the first NUL; an unpaired
// surrogate becomes U+FFFD.
std::string DecodeUtf16(const Reader& in, std::uint64_t pos, std::uint64_t units) {
    std::u16string text;
    for (std::uint64_t i = 0; i < units; ++i) {
        const char16_t unit = *in.U16(pos + 2 * i);
        if (unit == 0) break;
        text.push_back(unit);
    }
    return Utf8FromUtf16(text, InvalidText::Replace);
}

// A NUL-terminated string that must end within [begin, end).
std::optional<std::string> AnsiStringIn(const Reader& in, std::uint64_t begin, std::uint64_t end) {
    for (std::uint64_t p = begin; p < end; ++p)
        if (in.At(p) == 0) return DecodeAnsi(in, begin, p - begin);
    return std::nullopt;
}

std::optional<std::string> UnicodeStringIn(const Reader& in, std::uint64_t begin,
                                           std::uint64_t end) {
    for (std::uint64_t p = begin; p + 2 <= end; p += 2)
        if (*in.U16(p) == 0) return DecodeUtf16(in, begin, (p - begin) / 2);
    return std::nullopt;
}

// A string inside the link info at `offset` from its start; the link info spans
// [base, end). An offset of zero means "absent" and gives an empty string.
std::optional<std::string> LinkInfoString(const Reader& in, std::uint64_t base, std::uint64_t end,
                                          std::uint32_t offset, bool unicode) {
    if (offset == 0) return std::string();
    if (offset >= end - base) return std::nullopt;
    return unicode ? UnicodeStringIn(in, base + offset, end) : AnsiStringIn(in, base + offset, end);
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

// The link info at `pos`: the target path it gives (possibly empty), and the
// position after it. std::nullopt when it is malformed.
struct LinkInfoResult {
    std::string target;
    std::uint64_t next = 0;
};

std::optional<LinkInfoResult> ReadLinkInfo(const Reader& in, std::uint64_t pos) {
    const auto size = in.U32(pos);
    const auto headerSize = in.U32(pos + 4);
    const auto flags = in.U32(pos + 8);
    if (!size || !headerSize || !flags) return std::nullopt;
    if (*headerSize < 0x1C || *size < *headerSize || !in.Has(pos, *size)) return std::nullopt;
    const std::uint64_t end = pos + *size;
    const auto localBase = in.U32(pos + 16);
    const auto network = in.U32(pos + 20);
    const auto suffix = in.U32(pos + 24);
    if (!localBase || !network || !suffix) return std::nullopt;

    std::optional<std::uint32_t> localBaseUnicode, suffixUnicode;
    if (*headerSize >= 0x24) {
        localBaseUnicode = in.U32(pos + 28);
        suffixUnicode = in.U32(pos + 32);
        if (!localBaseUnicode || !suffixUnicode) return std::nullopt;
    }

    // Prefer the Unicode form of each string when the link carries one.
    auto pick = [&](std::uint32_t ansi,
                    const std::optional<std::uint32_t>& wide) -> std::optional<std::string> {
        if (wide && *wide != 0) return LinkInfoString(in, pos, end, *wide, true);
        return LinkInfoString(in, pos, end, ansi, false);
    };
    const auto suffixText = pick(*suffix, suffixUnicode);
    if (!suffixText) return std::nullopt;

    LinkInfoResult result;
    result.next = end;
    if (*flags & kVolumeIdAndLocalBasePath) {
        const auto baseText = pick(*localBase, localBaseUnicode);
        if (!baseText) return std::nullopt;
        if (!baseText->empty()) result.target = JoinWindowsPath(*baseText, *suffixText);
    } else if (*flags & kCommonNetworkRelativeLinkAndPathSuffix) {
        // The share's name (\\server\share) stands where a local base path would.
        if (*network == 0 || *network >= *size) return std::nullopt;
        const std::uint64_t net = pos + *network;
        const auto netSize = in.U32(net);
        const auto netNameOffset = in.U32(net + 8);
        if (!netSize || !netNameOffset) return std::nullopt;
        if (*netSize < 0x14 || *netSize > end - net) return std::nullopt;
        const std::uint64_t netEnd = net + *netSize;
        std::optional<std::string> netName;
        if (*netNameOffset > 0x14) {
            const auto wide = in.U32(net + 20);
            if (!wide || net + 24 > netEnd) return std::nullopt;
            if (*wide != 0) netName = LinkInfoString(in, net, netEnd, *wide, true);
        }
        if (!netName) netName = LinkInfoString(in, net, netEnd, *netNameOffset, false);
        if (!netName) return std::nullopt;
        if (!netName->empty()) result.target = JoinWindowsPath(*netName, *suffixText);
    }
    return result;
}

// One counted string of the string data at `pos`; advances pos past it.
std::optional<std::string> ReadCountedString(const Reader& in, std::uint64_t& pos, bool unicode) {
    const auto count = in.U16(pos);
    if (!count) return std::nullopt;
    const std::uint64_t bytes = unicode ? 2ull * *count : *count;
    if (!in.Has(pos + 2, bytes)) return std::nullopt;
    std::string text = unicode ? DecodeUtf16(in, pos + 2, *count) : DecodeAnsi(in, pos + 2, *count);
    pos += 2 + bytes;
    return text;
}

}  // namespace

std::optional<ShellLink> ParseShellLink(std::span<const std::uint8_t> bytes) {
    namespace f = shell_link_flags;
    const Reader in(bytes);
    if (!in.Has(0, kHeaderSize) || *in.U32(0) != kHeaderSize) return std::nullopt;
    if (std::memcmp(bytes.data() + 4, kShellLinkClassId.data(), kShellLinkClassId.size()) != 0)
        return std::nullopt;

    ShellLink link;
    const std::uint32_t flags = *in.U32(0x14);
    std::uint64_t pos = kHeaderSize;

    if (flags & f::kHasTargetIdList) {
        const auto idListSize = in.U16(pos);
        if (!idListSize || !in.Has(pos + 2, *idListSize)) return std::nullopt;
        pos += 2u + *idListSize;
    }

    if (flags & f::kHasLinkInfo) {
        const auto info = ReadLinkInfo(in, pos);
        if (!info) return std::nullopt;
        if (!(flags & f::kForceNoLinkInfo)) link.targetPath = info->target;
        pos = info->next;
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
    const auto bytes = ReadWholeFile(file, kMaxShellLinkFileSize);
    if (!bytes) return std::nullopt;
    return ParseShellLink(*bytes);
}

}  // namespace brennick::formats

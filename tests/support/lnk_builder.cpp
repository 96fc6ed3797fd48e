/*
 * Writes a shell link front to back into one growing byte vector: header, then the optional ID
 * list, link info, strings and terminator. BuildLnk derives the header's flag bits from the parts
 * the layout holds, so flags and contents agree unless extraFlags adds bits. LinkInfo builds its
 * block apart, because its offsets count from the block's own start; BuildLnk appends it and
 * reports where it and the strings begin.
 */
#include "support/lnk_builder.h"

#include <algorithm>
#include <iterator>

namespace brennick::test {

namespace {

// One byte per code unit and no terminator. A unit above U+00FF other than the euro sign is cut to
// its low byte: U+0141 comes out as 0x41.
void AppendAnsi(std::vector<std::uint8_t>& out, const std::u16string& text) {
    for (const char16_t c : text) out.push_back(c == 0x20AC ? 0x80 : static_cast<std::uint8_t>(c));
}

void AppendWide(std::vector<std::uint8_t>& out, const std::u16string& text) {
    for (const char16_t c : text) Append16(out, static_cast<std::uint16_t>(c));
}

std::uint32_t Size32(std::size_t n) { return static_cast<std::uint32_t>(n); }

// Each offset is the block's size just before the part is appended, so the Put32 has to come
// before the append. In the "ansi" sample the VolumeID starts at 0x1C, the 22-character base path
// at 0x2D and the empty suffix at 0x44, and the block is 0x45 bytes long.
std::vector<std::uint8_t> LinkInfo(const LnkLayout& layout) {
    std::vector<std::uint8_t> info;
    const std::uint32_t headerSize = layout.unicodeLinkInfo ? 0x24 : 0x1C;
    info.resize(headerSize);
    Put32(info, 4, headerSize);
    const bool network = layout.networkName.has_value();
    Put32(info, 8, network ? 0x2u : 0x1u);
    if (network) {
        Put32(info, 20, Size32(info.size()));
        std::vector<std::uint8_t> net(0x14);
        Put32(net, 8, 0x14);  // NetNameOffset
        AppendAnsi(net, *layout.networkName);
        net.push_back(0);
        Put32(net, 0, Size32(net.size()));
        info.insert(info.end(), net.begin(), net.end());
    } else {
        Put32(info, 12, Size32(info.size()));  // VolumeID: size, type, serial, label offset, ""
        // 0x11 is the four 4-byte fields plus the empty label's zero byte, which the label offset
        // 0x10 points at.
        Append32(info, 0x11);
        Append32(info, 3);
        Append32(info, 0x1234ABCD);
        Append32(info, 0x10);
        info.push_back(0);
        Put32(info, 16, Size32(info.size()));
        AppendAnsi(info, layout.localBasePath);
        info.push_back(0);
    }
    Put32(info, 24, Size32(info.size()));
    AppendAnsi(info, layout.commonPathSuffix);
    info.push_back(0);
    if (layout.unicodeLinkInfo) {
        if (!network) {
            Put32(info, 28, Size32(info.size()));
            AppendWide(info, layout.localBasePath);
            Append16(info, 0);
        }
        Put32(info, 32, Size32(info.size()));
        AppendWide(info, layout.commonPathSuffix);
        Append16(info, 0);
    }
    Put32(info, 0, Size32(info.size()));
    return info;
}

}  // namespace

BuiltLnk BuildLnk(const LnkLayout& layout) {
    BuiltLnk built;
    std::vector<std::uint8_t>& out = built.bytes;
    // Bits from extraFlags are added without their part: 0x1 with an empty ID list sets the flag
    // but writes no list.
    std::uint32_t flags = layout.extraFlags;
    if (!layout.idListItems.empty()) flags |= 0x1;
    if (layout.linkInfo) flags |= 0x2;
    if (layout.name) flags |= 0x4;
    if (layout.relativePath) flags |= 0x8;
    if (layout.workingDir) flags |= 0x10;
    if (layout.arguments) flags |= 0x20;
    if (layout.iconLocation) flags |= 0x40;
    if (layout.unicodeStrings) flags |= 0x80;

    // The header; times, size, icon index, hot key and the reserved fields stay zero.
    out.assign(0x4C, 0);
    Put32(out, 0, 0x4C);
    const std::uint8_t classId[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                      0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    std::copy(std::begin(classId), std::end(classId), out.begin() + 4);
    Put32(out, 0x14, flags);
    Put32(out, 0x18, 0x20);  // file attributes: archive
    out[0x3C] = 1;           // show command: SW_SHOWNORMAL

    if (!layout.idListItems.empty()) {
        // The items go out as given, so the caller supplies the closing two zero bytes, and the
        // size counts them: 22 in the "unicode" sample.
        Append16(out, static_cast<std::uint16_t>(layout.idListItems.size()));
        out.insert(out.end(), layout.idListItems.begin(), layout.idListItems.end());
    }
    if (layout.linkInfo) {
        built.linkInfoPos = out.size();
        const auto info = LinkInfo(layout);
        out.insert(out.end(), info.begin(), info.end());
    }
    built.stringDataPos = out.size();
    // The strings carry no tags, so a reader tells them apart by the flags alone; this order must
    // follow the bits 0x4 to 0x40.
    for (const auto* text : {&layout.name, &layout.relativePath, &layout.workingDir,
                             &layout.arguments, &layout.iconLocation}) {
        if (!*text) continue;
        // The count is in UTF-16 units, not bytes, and no terminator follows. An engaged but empty
        // string still gets its flag and a zero count.
        Append16(out, static_cast<std::uint16_t>((*text)->size()));
        if (layout.unicodeStrings) {
            AppendWide(out, **text);
        } else {
            AppendAnsi(out, **text);
        }
    }
    if (layout.extraDataTerminator) Append32(out, 0);
    return built;
}

std::vector<std::pair<std::string, LnkLayout>> SampleLnks() {
    std::vector<std::pair<std::string, LnkLayout>> layouts;

    LnkLayout ansi;
    ansi.localBasePath = u"C:\\Games\\CFS2\\cfs2.exe";
    ansi.workingDir = u"C:\\Games\\CFS2";
    layouts.emplace_back("ansi", ansi);

    LnkLayout unicode;
    unicode.unicodeStrings = true;
    unicode.unicodeLinkInfo = true;
    unicode.idListItems = {0x14, 0x00, 0x1F, 0x50, 0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A, 0x69,
                           0x10, 0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D, 0x00, 0x00};
    unicode.localBasePath = u"C:\\Spiele\\";
    unicode.commonPathSuffix = u"Flugzeug\u00E4\u20AC\\start.exe";
    unicode.name = u"Start";
    unicode.relativePath = u"..\\Spiele\\Flugzeug\u00E4\u20AC\\start.exe";
    unicode.workingDir = u"C:\\Spiele\\Flugzeug\u00E4\u20AC";
    unicode.arguments = u"-window";
    unicode.iconLocation = u"C:\\Spiele\\icon.ico";
    layouts.emplace_back("unicode", unicode);

    LnkLayout network;
    network.networkName = u"\\\\server\\share";
    network.commonPathSuffix = u"tools\\run.bat";
    layouts.emplace_back("network", network);

    LnkLayout noInfo;
    noInfo.linkInfo = false;
    noInfo.relativePath = u".\\readme.txt";
    noInfo.workingDir = u"D:\\";
    layouts.emplace_back("noinfo", noInfo);
    return layouts;
}

}  // namespace brennick::test

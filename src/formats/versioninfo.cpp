#include "formats/versioninfo.h"

#include <algorithm>
#include <array>
#include <set>

#include "formats/regularfile.h"
#include "formats/userlanguage.h"

namespace brennick::formats {
namespace {

using u64 = std::uint64_t;

constexpr std::uint32_t kResourceTypeVersion = 16;
constexpr std::uint32_t kVersionResourceId = 1;
constexpr std::uint32_t kHighBit = 0x80000000u;
constexpr std::uint16_t kPe32Magic = 0x10b;
constexpr std::uint16_t kPe32PlusMagic = 0x20b;
constexpr u64 kDosHeaderSize = 64;
constexpr u64 kPeSignatureAndCoffSize = 24;
constexpr u64 kSectionHeaderSize = 40;
constexpr u64 kResourceDirectorySize = 16;
constexpr u64 kResourceEntrySize = 8;
constexpr u64 kResourceDataEntrySize = 16;
constexpr std::size_t kResourceDataDirectory = 2;

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Bytes at absolute offsets, from memory or from a file.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual u64 Size() const = 0;
    // Fills out from offset; false when any of it lies past the end or the
    // read fails.
    virtual bool Read(u64 offset, std::span<std::uint8_t> out) = 0;

    bool InRange(u64 offset, u64 count) const {
        const u64 size = Size();
        return offset <= size && count <= size - offset;
    }
};

class SpanSource final : public ByteSource {
  public:
    explicit SpanSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    u64 Size() const override { return bytes_.size(); }
    bool Read(u64 offset, std::span<std::uint8_t> out) override {
        if (!InRange(offset, out.size())) return false;
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
        return true;
    }

  private:
    std::span<const std::uint8_t> bytes_;
};

class FileSource final : public ByteSource {
  public:
    explicit FileSource(RegularFile& file) : file_(file) {}
    u64 Size() const override { return file_.Size(); }
    bool Read(u64 offset, std::span<std::uint8_t> out) override {
        if (!InRange(offset, out.size())) return false;
        std::string error;
        return file_.ReadAt(offset, out, error) == out.size() && error.empty();
    }

  private:
    RegularFile& file_;
};

struct Section {
    u64 virtualAddress = 0;
    u64 rawSize = 0;
    u64 rawOffset = 0;
};

// A PE image's sections and resource directory, enough to follow RVAs.
class PeImage {
  public:
    explicit PeImage(ByteSource& source) : source_(source) {}

    // Reads and checks the headers. False for anything that is not a PE image
    // or has no resource directory.
    bool Load() {
        std::array<std::uint8_t, kDosHeaderSize> dos{};
        if (!source_.Read(0, dos) || dos[0] != 'M' || dos[1] != 'Z') return false;
        const u64 peOffset = Le32(&dos[0x3C]);

        std::array<std::uint8_t, kPeSignatureAndCoffSize> coff{};
        if (!source_.Read(peOffset, coff)) return false;
        if (coff[0] != 'P' || coff[1] != 'E' || coff[2] != 0 || coff[3] != 0) return false;
        const u64 sectionCount = Le16(&coff[6]);
        const u64 optionalSize = Le16(&coff[20]);
        const u64 optionalOffset = peOffset + kPeSignatureAndCoffSize;

        std::array<std::uint8_t, 2> magicBytes{};
        if (optionalSize < magicBytes.size() || !source_.Read(optionalOffset, magicBytes)) {
            return false;
        }
        const std::uint16_t magic = Le16(magicBytes.data());
        u64 directoriesAt = 0;
        if (magic == kPe32Magic) {
            directoriesAt = 96;
        } else if (magic == kPe32PlusMagic) {
            directoriesAt = 112;
        } else {
            return false;
        }
        // The directory count, then the directories up to the resource table.
        const u64 needed = directoriesAt + (kResourceDataDirectory + 1) * 8;
        if (optionalSize < needed) return false;
        std::vector<std::uint8_t> optional(needed);
        if (!source_.Read(optionalOffset, optional)) return false;
        if (Le32(&optional[directoriesAt - 4]) <= kResourceDataDirectory) return false;
        resourceRva_ = Le32(&optional[directoriesAt + kResourceDataDirectory * 8]);
        if (resourceRva_ == 0) return false;

        if (!source_.InRange(optionalOffset + optionalSize, sectionCount * kSectionHeaderSize)) {
            return false;
        }
        std::vector<std::uint8_t> table(sectionCount * kSectionHeaderSize);
        if (!source_.Read(optionalOffset + optionalSize, table)) return false;
        sections_.reserve(sectionCount);
        for (u64 i = 0; i < sectionCount; ++i) {
            const std::uint8_t* header = &table[i * kSectionHeaderSize];
            Section section;
            section.virtualAddress = Le32(header + 12);
            section.rawSize = Le32(header + 16);
            section.rawOffset = Le32(header + 20);
            // A section whose data runs past the end: the file is cut short.
            if (section.rawSize > 0 && section.rawOffset + section.rawSize > source_.Size()) {
                return false;
            }
            sections_.push_back(section);
        }
        return true;
    }

    u64 ResourceRva() const { return resourceRva_; }

    // Reads out.size() bytes at rva; all of them must lie in one section's data.
    bool ReadRva(u64 rva, std::span<std::uint8_t> out) {
        const std::optional<u64> offset = Map(rva, out.size());
        return offset && source_.Read(*offset, out);
    }

    // Whether [rva, rva + count) lies in one section's data.
    bool Contains(u64 rva, u64 count) const { return Map(rva, count).has_value(); }

  private:
    std::optional<u64> Map(u64 rva, u64 count) const {
        for (const Section& s : sections_) {
            if (rva >= s.virtualAddress && rva - s.virtualAddress < s.rawSize &&
                count <= s.rawSize - (rva - s.virtualAddress)) {
                return rva - s.virtualAddress + s.rawOffset;
            }
        }
        return std::nullopt;
    }

    ByteSource& source_;
    std::vector<Section> sections_;
    u64 resourceRva_ = 0;
};

struct DirectoryEntry {
    std::uint32_t name = 0;    // an id, or (high bit) the offset of a name string
    std::uint32_t offset = 0;  // a data entry, or (high bit) a subdirectory
    bool IsId(std::uint32_t id) const { return (name & kHighBit) == 0 && name == id; }
    bool IsDirectory() const { return (offset & kHighBit) != 0; }
    std::uint32_t Target() const { return offset & ~kHighBit; }
};

// Walks type, name and language directories of the resource tree.
class ResourceWalker {
  public:
    explicit ResourceWalker(PeImage& image) : image_(image) {}

    std::optional<std::vector<DirectoryEntry>> Directory(std::uint32_t offset) {
        // Each directory once: a tree that loops back on itself is damaged.
        if (!visited_.insert(offset).second) return std::nullopt;
        const u64 rva = image_.ResourceRva() + offset;
        std::array<std::uint8_t, kResourceDirectorySize> header{};
        if (!image_.ReadRva(rva, header)) return std::nullopt;
        const u64 count = u64{Le16(&header[12])} + Le16(&header[14]);
        if (!image_.Contains(rva + kResourceDirectorySize, count * kResourceEntrySize)) {
            return std::nullopt;
        }
        std::vector<std::uint8_t> raw(count * kResourceEntrySize);
        if (!image_.ReadRva(rva + kResourceDirectorySize, raw)) return std::nullopt;
        std::vector<DirectoryEntry> entries(count);
        for (u64 i = 0; i < count; ++i) {
            entries[i].name = Le32(&raw[i * kResourceEntrySize]);
            entries[i].offset = Le32(&raw[i * kResourceEntrySize + 4]);
        }
        return entries;
    }

    // The subdirectory that the entry with this id leads to.
    std::optional<std::uint32_t> Subdirectory(const std::vector<DirectoryEntry>& entries,
                                              std::uint32_t id) {
        const auto it = std::find_if(entries.begin(), entries.end(),
                                     [id](const DirectoryEntry& e) { return e.IsId(id); });
        if (it == entries.end() || !it->IsDirectory()) return std::nullopt;
        return it->Target();
    }

  private:
    PeImage& image_;
    std::set<std::uint32_t> visited_;
};

// Languages tried before the first entry is taken.
std::vector<std::uint32_t> PreferredLanguages() {
    std::vector<std::uint32_t> languages{0};  // neutral
    if (const auto user = UserLanguage()) languages.push_back(*user);
    return languages;
}

std::optional<std::vector<std::uint8_t>> ReadRecord(ByteSource& source, std::size_t bufferSize) {
    PeImage image(source);
    if (!image.Load()) return std::nullopt;
    ResourceWalker walker(image);

    const auto types = walker.Directory(0);
    if (!types) return std::nullopt;
    const auto namesAt = walker.Subdirectory(*types, kResourceTypeVersion);
    if (!namesAt) return std::nullopt;
    const auto names = walker.Directory(*namesAt);
    if (!names) return std::nullopt;
    const auto languagesAt = walker.Subdirectory(*names, kVersionResourceId);
    if (!languagesAt) return std::nullopt;
    const auto languages = walker.Directory(*languagesAt);
    if (!languages || languages->empty()) return std::nullopt;

    const DirectoryEntry* chosen = &languages->front();
    for (const std::uint32_t language : PreferredLanguages()) {
        const auto it =
            std::find_if(languages->begin(), languages->end(),
                         [language](const DirectoryEntry& e) { return e.IsId(language); });
        if (it != languages->end()) {
            chosen = &*it;
            break;
        }
    }
    // The tree ends here: a further directory is not a record.
    if (chosen->IsDirectory()) return std::nullopt;

    std::array<std::uint8_t, kResourceDataEntrySize> dataEntry{};
    if (!image.ReadRva(image.ResourceRva() + chosen->Target(), dataEntry)) return std::nullopt;
    const u64 dataRva = Le32(&dataEntry[0]);
    const u64 dataSize = Le32(&dataEntry[4]);
    // The whole resource must be there, even though only its start is copied.
    if (dataSize == 0 || !image.Contains(dataRva, dataSize)) return std::nullopt;
    std::vector<std::uint8_t> record(std::min<u64>(dataSize, bufferSize));
    if (!image.ReadRva(dataRva, record)) return std::nullopt;
    return record;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadVersionRecord(std::span<const std::uint8_t> image,
                                                           std::size_t bufferSize) {
    SpanSource source(image);
    return ReadRecord(source, bufferSize);
}

std::optional<std::vector<std::uint8_t>> ReadVersionRecord(const std::filesystem::path& file,
                                                           std::size_t bufferSize) {
    RegularFile opened;
    std::string error;
    if (!opened.Open(file, RegularFile::Mode::Read, error)) return std::nullopt;
    FileSource source(opened);
    return ReadRecord(source, bufferSize);
}

std::optional<FixedFileInfo> QueryRootBlock(std::span<const std::uint8_t> record) {
    // wLength, wValueLength, wType, then the key as UTF-16 up to its terminator.
    if (record.size() < 6) return std::nullopt;
    const u64 length = Le16(record.data());
    const u64 valueLength = Le16(record.data() + 2);
    const u64 end = std::min<u64>(length, record.size());
    u64 at = 6;
    while (true) {
        if (at + 2 > end) return std::nullopt;
        const bool terminator = Le16(record.data() + at) == 0;
        at += 2;
        if (terminator) break;
    }
    const u64 valueAt = (at + 3) & ~u64{3};
    if (valueLength < kFixedFileInfoSize || valueAt > end || valueLength > end - valueAt) {
        return std::nullopt;
    }
    const std::uint8_t* p = record.data() + valueAt;
    FixedFileInfo info;
    std::uint32_t* const fields[] = {
        &info.dwSignature,     &info.dwStrucVersion,     &info.dwFileVersionMS,
        &info.dwFileVersionLS, &info.dwProductVersionMS, &info.dwProductVersionLS,
        &info.dwFileFlagsMask, &info.dwFileFlags,        &info.dwFileOS,
        &info.dwFileType,      &info.dwFileSubtype,      &info.dwFileDateMS,
        &info.dwFileDateLS,
    };
    static_assert(sizeof(fields) / sizeof(fields[0]) * 4 == kFixedFileInfoSize);
    for (std::uint32_t* field : fields) {
        *field = Le32(p);
        p += 4;
    }
    if (info.dwSignature != kFixedFileInfoSignature) return std::nullopt;
    return info;
}

std::string VersionText(const FixedFileInfo& info) {
    return std::to_string(info.dwProductVersionMS >> 16) + ".00." +
           std::to_string(info.dwProductVersionLS);
}

namespace {
std::optional<std::string> TextOfRecord(const std::optional<std::vector<std::uint8_t>>& record) {
    if (!record) return std::nullopt;
    const std::optional<FixedFileInfo> info = QueryRootBlock(*record);
    if (!info) return std::nullopt;
    return VersionText(*info);
}
}  // namespace

std::optional<std::string> VersionTextOfImage(std::span<const std::uint8_t> image) {
    return TextOfRecord(ReadVersionRecord(image));
}

std::optional<std::string> VersionTextOfFile(const std::filesystem::path& file) {
    return TextOfRecord(ReadVersionRecord(file));
}

}  // namespace brennick::formats

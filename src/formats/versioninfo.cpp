#include "formats/versioninfo.h"

#include <algorithm>
#include <deque>
#include <set>

#include "base/bytereader.h"
#include "base/userlanguage.h"
#include "files/regularfile.h"

namespace brennick::formats {

using base::ByteReader;
using base::FitsWithin;
namespace {

using u64 = std::uint64_t;

constexpr std::uint32_t kResourceTypeVersion = 16;
constexpr std::uint32_t kVersionResourceId = 1;
constexpr std::uint32_t kHighBit = 0x80000000u;
constexpr std::uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr std::uint16_t kPe32Magic = 0x10b;
constexpr std::uint16_t kPe32PlusMagic = 0x20b;
constexpr u64 kDosHeaderSize = 64;
constexpr u64 kPeSignatureAndCoffSize = 24;
constexpr u64 kSectionHeaderSize = 40;
constexpr u64 kResourceDirectorySize = 16;
constexpr u64 kResourceEntrySize = 8;
constexpr u64 kResourceDataEntrySize = 16;
constexpr std::size_t kResourceDataDirectory = 2;

// Where an image's bytes come from: memory, or a file read piece by piece,
// so that a large file is never read whole.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual u64 Size() const = 0;
    // A view of the count bytes at offset, which lives as long as the source;
    // nothing when any of them lies past the end or cannot be read.
    virtual std::optional<ByteReader> View(u64 offset, u64 count) = 0;
};

class SpanSource final : public ByteSource {
  public:
    explicit SpanSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    u64 Size() const override { return bytes_.size(); }
    std::optional<ByteReader> View(u64 offset, u64 count) override {
        return bytes_.Sub(offset, count);
    }

  private:
    ByteReader bytes_;
};

class FileSource final : public ByteSource {
  public:
    explicit FileSource(files::RegularFile& file) : file_(file) {}
    u64 Size() const override { return file_.Size(); }
    std::optional<ByteReader> View(u64 offset, u64 count) override {
        if (!FitsWithin(offset, count, Size())) return std::nullopt;
        std::vector<std::uint8_t> piece(count);
        std::string error;
        if (file_.ReadAt(offset, piece, error) != count || !error.empty()) return std::nullopt;
        return ByteReader(pieces_.emplace_back(std::move(piece)));
    }

  private:
    files::RegularFile& file_;
    std::deque<std::vector<std::uint8_t>> pieces_;  // what the views show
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
        const auto dos = source_.View(0, kDosHeaderSize);
        if (!dos || dos->U8(0) != 'M' || dos->U8(1) != 'Z') return false;
        const u64 peOffset = *dos->U32(0x3C);

        const auto coff = source_.View(peOffset, kPeSignatureAndCoffSize);
        if (!coff || coff->U32(0) != kPeSignature) return false;
        const u64 sectionCount = *coff->U16(6);
        const u64 optionalSize = *coff->U16(20);
        const u64 optionalOffset = peOffset + kPeSignatureAndCoffSize;

        // The optional header's magic, when its size leaves room for one.
        const auto optional = source_.View(optionalOffset, std::min<u64>(optionalSize, 2));
        const auto magic = optional ? optional->U16(0) : std::nullopt;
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
        const auto directories = source_.View(optionalOffset, needed);
        if (!directories || *directories->U32(directoriesAt - 4) <= kResourceDataDirectory)
            return false;
        resourceRva_ = *directories->U32(directoriesAt + kResourceDataDirectory * 8);
        if (resourceRva_ == 0) return false;

        const auto table =
            source_.View(optionalOffset + optionalSize, sectionCount * kSectionHeaderSize);
        if (!table) return false;
        sections_.reserve(sectionCount);
        for (u64 i = 0; i < sectionCount; ++i) {
            const ByteReader header = *table->Sub(i * kSectionHeaderSize, kSectionHeaderSize);
            Section section;
            section.virtualAddress = *header.U32(12);
            section.rawSize = *header.U32(16);
            section.rawOffset = *header.U32(20);
            // A section whose data runs past the end: the file is cut short.
            if (section.rawSize > 0 &&
                !FitsWithin(section.rawOffset, section.rawSize, source_.Size())) {
                return false;
            }
            sections_.push_back(section);
        }
        return true;
    }

    u64 ResourceRva() const { return resourceRva_; }

    // A view of count bytes at rva; all of them must lie in one section's data.
    std::optional<ByteReader> ViewRva(u64 rva, u64 count) {
        const std::optional<u64> offset = Map(rva, count);
        if (!offset) return std::nullopt;
        return source_.View(*offset, count);
    }

    // Whether [rva, rva + count) lies in one section's data.
    bool Contains(u64 rva, u64 count) const { return Map(rva, count).has_value(); }

  private:
    std::optional<u64> Map(u64 rva, u64 count) const {
        for (const Section& s : sections_) {
            if (rva >= s.virtualAddress && FitsWithin(rva - s.virtualAddress, count, s.rawSize)) {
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
        const auto header = image_.ViewRva(rva, kResourceDirectorySize);
        if (!header) return std::nullopt;
        const u64 count = u64{*header->U16(12)} + *header->U16(14);
        const auto raw = image_.ViewRva(rva + kResourceDirectorySize, count * kResourceEntrySize);
        if (!raw) return std::nullopt;
        std::vector<DirectoryEntry> entries(count);
        for (u64 i = 0; i < count; ++i) {
            entries[i].name = *raw->U32(i * kResourceEntrySize);
            entries[i].offset = *raw->U32(i * kResourceEntrySize + 4);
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
    if (const auto user = base::UserLanguage()) languages.push_back(*user);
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

    const auto dataEntry =
        image.ViewRva(image.ResourceRva() + chosen->Target(), kResourceDataEntrySize);
    if (!dataEntry) return std::nullopt;
    const u64 dataRva = *dataEntry->U32(0);
    const u64 dataSize = *dataEntry->U32(4);
    // The whole resource must be there, even though only its start is copied.
    if (dataSize == 0 || !image.Contains(dataRva, dataSize)) return std::nullopt;
    const auto record = image.ViewRva(dataRva, std::min<u64>(dataSize, bufferSize));
    if (!record) return std::nullopt;
    return std::vector<std::uint8_t>(record->bytes().begin(), record->bytes().end());
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadVersionRecord(std::span<const std::uint8_t> image,
                                                           std::size_t bufferSize) {
    SpanSource source(image);
    return ReadRecord(source, bufferSize);
}

std::optional<std::vector<std::uint8_t>> ReadVersionRecord(const std::filesystem::path& file,
                                                           std::size_t bufferSize) {
    files::RegularFile opened;
    std::string error;
    if (!opened.Open(file, files::RegularFile::Mode::Read, error)) return std::nullopt;
    FileSource source(opened);
    return ReadRecord(source, bufferSize);
}

std::optional<FixedFileInfo> QueryRootBlock(std::span<const std::uint8_t> bytes) {
    // wLength, wValueLength, wType, then the key as UTF-16 up to its terminator;
    // the record ends where its length says, or where the bytes given end.
    const ByteReader given(bytes);
    if (!given.Has(0, 6)) return std::nullopt;
    const u64 length = *given.U16(0);
    const u64 valueLength = *given.U16(2);
    const ByteReader record = *given.Sub(0, std::min(length, given.size()));
    u64 at = 6;
    while (true) {
        const auto unit = record.U16(at);
        if (!unit) return std::nullopt;
        at += 2;
        if (*unit == 0) break;
    }
    const u64 valueAt = (at + 3) & ~u64{3};
    if (valueLength < kFixedFileInfoSize) return std::nullopt;
    const auto value = record.Sub(valueAt, valueLength);
    if (!value) return std::nullopt;
    FixedFileInfo info;
    std::uint32_t* const fields[] = {
        &info.dwSignature,     &info.dwStrucVersion,     &info.dwFileVersionMS,
        &info.dwFileVersionLS, &info.dwProductVersionMS, &info.dwProductVersionLS,
        &info.dwFileFlagsMask, &info.dwFileFlags,        &info.dwFileOS,
        &info.dwFileType,      &info.dwFileSubtype,      &info.dwFileDateMS,
        &info.dwFileDateLS,
    };
    static_assert(sizeof(fields) / sizeof(fields[0]) * 4 == kFixedFileInfoSize);
    u64 fieldAt = 0;
    for (std::uint32_t* field : fields) {
        *field = *value->U32(fieldAt);
        fieldAt += 4;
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

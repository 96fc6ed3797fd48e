/*
 * Assembles a minimal PE DLL in memory, with a one-byte code section and, if asked, a resource
 * section. BuildResources turns the flat resource list into a tree of type, name and language,
 * gives each part an offset, then writes the blob. BuildPe runs it first, because the blob's size
 * decides the file's size, and then fills a zeroed buffer in place. Offsets in the blob count from
 * the section's start; BuildPe adds the section's file offset, so the reported layout holds file
 * positions.
 */
#include "support/pe_builder.h"

#include <algorithm>
#include <deque>
#include <memory>

namespace brennick::test {
namespace {

constexpr std::size_t kFileAlignment = 0x200;
constexpr std::uint32_t kSectionAlignment = 0x1000;
constexpr std::size_t kPeHeaderAt = 0x80;
// The headers must fit in this. With the 64-bit optional header and two section headers they end
// at 0x80 + 4 + 20 + 240 + 80 = 0x1D8, which leaves room for exactly one more section header
// before the code.
constexpr std::size_t kHeadersSize = 0x200;
constexpr std::uint32_t kCodeRva = 0x1000;
// In the file this section starts at 0x400, so an RVA into it is 0x2C00 more than the file offset.
constexpr std::uint32_t kResourceRva = 0x3000;

std::size_t AlignUp(std::size_t value, std::size_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

std::uint32_t Pack(std::uint16_t high, std::uint16_t low) {
    return (std::uint32_t{high} << 16) | low;
}

// Equal means the same kind and the same value: the number 16 and the name u"16" are different
// ids.
bool SameId(const ResourceId& a, const ResourceId& b) { return a == b; }
bool IsNamed(const ResourceId& id) { return std::holds_alternative<std::u16string>(id); }

// One node of the resource tree: a directory (children) or a leaf (data).
struct Node {
    ResourceId id;
    // Held by pointer so that a node's address survives growth and reordering of this vector;
    // BuildResources keeps raw pointers to nodes in its queue and lists.
    std::vector<std::unique_ptr<Node>> children;
    // Set on leaves and null on directories, which is how the two are told apart.
    const Resource* resource = nullptr;
    std::size_t directoryAt = 0;  // offsets within the resource section
    std::size_t entryAt = 0;      // of the entry that leads here, in its parent
    std::size_t nameAt = 0;
    std::size_t dataEntryAt = 0;
    std::size_t dataAt = 0;
};

// Finds the child or adds it at the end, so resources with the same type or name share a
// directory, and first appearance sets the order.
Node& Child(Node& parent, const ResourceId& id) {
    for (auto& child : parent.children) {
        if (SameId(child->id, id)) return *child;
    }
    parent.children.push_back(std::make_unique<Node>());
    parent.children.back()->id = id;
    return *parent.children.back();
}

struct ResourceBlob {
    std::vector<std::uint8_t> bytes;
    // Offsets within the blob for the version resource's first language.
    std::size_t typeEntry = 0, nameDirectory = 0, nameEntry = 0, languageDirectory = 0,
                languageEntry = 0, dataEntry = 0, record = 0;
    bool hasVersion = false;
};

ResourceBlob BuildResources(const std::vector<Resource>& resources) {
    Node root;
    for (const Resource& r : resources) {
        Node& leaf = Child(Child(Child(root, r.type), r.name), ResourceId{r.language});
        // A repeated type, name and language reaches the same leaf, so the last one given replaces
        // the earlier.
        leaf.resource = &r;
    }
    // Named entries first, each group in the order given.
    std::deque<Node*> queue{&root};
    std::vector<Node*> directories, leaves;
    while (!queue.empty()) {
        Node* node = queue.front();
        queue.pop_front();
        if (node->resource) {
            leaves.push_back(node);
            continue;
        }
        // Has to come before the children are queued and given offsets, since both follow this
        // order.
        std::stable_partition(node->children.begin(), node->children.end(),
                              [](const auto& child) { return IsNamed(child->id); });
        directories.push_back(node);
        for (auto& child : node->children) queue.push_back(child.get());
    }

    // Directories come first, then names, data entries and data. With a single version resource
    // the three directories of 16 + 8 bytes start at 0, 24 and 48, the data entry is at 72 and the
    // data at 88.
    std::size_t at = 0;
    for (Node* dir : directories) {
        dir->directoryAt = at;
        for (std::size_t i = 0; i < dir->children.size(); ++i) {
            dir->children[i]->entryAt = at + 16 + 8 * i;
        }
        at += 16 + 8 * dir->children.size();
    }
    for (Node* dir : directories) {
        for (auto& child : dir->children) {
            if (!IsNamed(child->id)) continue;
            child->nameAt = at;
            at += 2 + 2 * std::get<std::u16string>(child->id).size();
        }
    }
    at = AlignUp(at, 4);
    for (Node* leaf : leaves) {
        leaf->dataEntryAt = at;
        at += 16;
    }
    for (Node* leaf : leaves) {
        at = AlignUp(at, 8);
        leaf->dataAt = at;
        at += leaf->resource->data.size();
    }

    ResourceBlob blob;
    // All offsets are known by now, so entries can point ahead to parts not yet written. Bytes
    // left alone stay zero.
    blob.bytes.assign(at, 0);
    std::vector<std::uint8_t>& out = blob.bytes;
    for (Node* dir : directories) {
        std::uint16_t named = 0, numbered = 0;
        for (auto& child : dir->children) (IsNamed(child->id) ? named : numbered)++;
        Put16(out, dir->directoryAt + 12, named);
        Put16(out, dir->directoryAt + 14, numbered);
        for (auto& child : dir->children) {
            if (IsNamed(child->id)) {
                const std::u16string& name = std::get<std::u16string>(child->id);
                // The high bit marks the rest as the offset of a name; a numbered entry holds the
                // plain id.
                Put32(out, child->entryAt, 0x80000000u | static_cast<std::uint32_t>(child->nameAt));
                Put16(out, child->nameAt, static_cast<std::uint16_t>(name.size()));
                for (std::size_t i = 0; i < name.size(); ++i) {
                    Put16(out, child->nameAt + 2 + 2 * i, name[i]);
                }
            } else {
                Put32(out, child->entryAt, std::get<std::uint16_t>(child->id));
            }
            // Here the high bit means another directory, and a clear one a data entry.
            Put32(out, child->entryAt + 4,
                  child->resource ? static_cast<std::uint32_t>(child->dataEntryAt)
                                  : 0x80000000u | static_cast<std::uint32_t>(child->directoryAt));
        }
    }
    for (Node* leaf : leaves) {
        // Unlike the offsets in the directory entries this is an RVA, so the blob fits only a
        // section mapped at kResourceRva.
        Put32(out, leaf->dataEntryAt, kResourceRva + static_cast<std::uint32_t>(leaf->dataAt));
        Put32(out, leaf->dataEntryAt + 4, static_cast<std::uint32_t>(leaf->resource->data.size()));
        std::copy(leaf->resource->data.begin(), leaf->resource->data.end(),
                  out.begin() + static_cast<std::ptrdiff_t>(leaf->dataAt));
    }

    // Looks for type 16, name 1, the ids VersionResource uses. Child keeps ids unique within a
    // directory, so at most one pair matches, and front() is the first language given.
    for (auto& type : root.children) {
        if (type->id != ResourceId{std::uint16_t{16}}) continue;
        for (auto& name : type->children) {
            if (name->id != ResourceId{std::uint16_t{1}} || name->children.empty()) continue;
            const Node& language = *name->children.front();
            blob.hasVersion = true;
            blob.typeEntry = type->entryAt;
            blob.nameDirectory = type->directoryAt;
            blob.nameEntry = name->entryAt;
            blob.languageDirectory = name->directoryAt;
            blob.languageEntry = language.entryAt;
            blob.dataEntry = language.dataEntryAt;
            blob.record = language.dataAt;
        }
    }
    return blob;
}

// The 40 bytes at this position must exist and be zero: they pad a short name, and an
// eight-character name gets no terminator.
void PutSectionHeader(std::vector<std::uint8_t>& out, std::size_t at, const char* name,
                      std::uint32_t virtualSize, std::uint32_t rva, std::uint32_t rawSize,
                      std::uint32_t rawOffset, std::uint32_t characteristics) {
    for (std::size_t i = 0; i < 8 && name[i]; ++i) out[at + i] = static_cast<std::uint8_t>(name[i]);
    Put32(out, at + 8, virtualSize);
    Put32(out, at + 12, rva);
    Put32(out, at + 16, rawSize);
    Put32(out, at + 20, rawOffset);
    Put32(out, at + 36, characteristics);
}

}  // namespace

// The length is patched in at the end. Without extra bytes the record is 92 long: 38 for the three
// words and the terminated key, 2 of padding, and 52 for the thirteen 4-byte values, which is what
// wValueLength states.
std::vector<std::uint8_t> VersionRecord(const VersionRecordFields& fields) {
    std::vector<std::uint8_t> out;
    Append16(out, 0);   // wLength, set below
    Append16(out, 52);  // wValueLength
    Append16(out, 0);   // wType: binary
    for (char c : std::string("VS_VERSION_INFO")) Append16(out, static_cast<std::uint16_t>(c));
    Append16(out, 0);
    while (out.size() % 4 != 0) out.push_back(0);
    Append32(out, 0xFEEF04BD);
    Append32(out, 0x00010000);
    Append32(out, Pack(fields.file.a, fields.file.b));
    Append32(out, Pack(fields.file.c, fields.file.d));
    Append32(out, Pack(fields.product.a, fields.product.b));
    Append32(out, Pack(fields.product.c, fields.product.d));
    Append32(out, 0x3F);     // dwFileFlagsMask
    Append32(out, 0);        // dwFileFlags
    Append32(out, 0x40004);  // VOS_NT_WINDOWS32
    Append32(out, 2);        // VFT_DLL
    Append32(out, 0);
    Append32(out, 0);
    Append32(out, 0);
    out.resize(out.size() + fields.extraBytes, 0x20);
    // The field has 16 bits, so a longer record states 0xFFFF while the vector keeps its full
    // size.
    Put16(out, 0, static_cast<std::uint16_t>(std::min<std::size_t>(out.size(), 0xFFFF)));
    return out;
}

Resource VersionResource(const VersionRecordFields& fields, std::uint16_t language) {
    return Resource{std::uint16_t{16}, std::uint16_t{1}, language, VersionRecord(fields)};
}

BuiltPe BuildPe(const PeSpec& fields) {
    BuiltPe built;
    PeLayout& layout = built.layout;
    const ResourceBlob blob =
        fields.resourceSection ? BuildResources(fields.resources) : ResourceBlob{};
    const std::size_t codeRaw = kHeadersSize;
    const std::size_t resourceRaw = codeRaw + kFileAlignment;
    // A 92-byte version record alone gives a blob of 88 + 92 = 180 bytes: the section takes 0x200
    // in the file, which ends at 0x600, and the image size is 0x4000. The floor of 1 matters for
    // the empty blob of a file without resources.
    const std::size_t resourceRawSize =
        AlignUp(std::max<std::size_t>(blob.bytes.size(), 1), kFileAlignment);
    const std::uint16_t sectionCount = fields.resourceSection ? 2 : 1;
    const std::size_t fileSize =
        fields.resourceSection ? resourceRaw + resourceRawSize : resourceRaw;
    const std::uint32_t imageSize =
        kResourceRva + static_cast<std::uint32_t>(AlignUp(resourceRawSize, kSectionAlignment));

    std::vector<std::uint8_t>& out = built.bytes;
    out.assign(fileSize, 0);
    out[0] = 'M';
    out[1] = 'Z';
    Put32(out, 0x3C, kPeHeaderAt);

    layout.peHeader = kPeHeaderAt;
    out[kPeHeaderAt] = 'P';
    out[kPeHeaderAt + 1] = 'E';
    const std::size_t coff = kPeHeaderAt + 4;
    const std::uint16_t optionalSize = fields.pe64 ? 240 : 224;
    Put16(out, coff, fields.pe64 ? 0x8664 : 0x14C);
    Put16(out, coff + 2, sectionCount);
    Put16(out, coff + 16, optionalSize);
    Put16(out, coff + 18, fields.pe64 ? 0x2022 : 0x2102);  // executable DLL

    const std::size_t opt = coff + 20;
    layout.optionalHeader = opt;
    Put16(out, opt, fields.pe64 ? 0x20B : 0x10B);
    Put32(out, opt + 4, kFileAlignment);  // SizeOfCode
    Put32(out, opt + 16, kCodeRva);       // AddressOfEntryPoint
    Put32(out, opt + 20, kCodeRva);       // BaseOfCode
    // The 64-bit base takes 8 bytes from 24, here 0x180000000; the 32-bit format has its 4-byte
    // base at 28. The fields written from 32 to 68 have the same offsets in both.
    if (fields.pe64) {
        Put32(out, opt + 24, 0x80000000u);  // ImageBase (low half)
        Put32(out, opt + 28, 0x1);
    } else {
        Put32(out, opt + 28, 0x10000000u);  // ImageBase
    }
    Put32(out, opt + 32, kSectionAlignment);
    Put32(out, opt + 36, kFileAlignment);
    Put16(out, opt + 40, 4);  // operating system version
    Put16(out, opt + 48, 4);  // subsystem version
    Put32(out, opt + 56, imageSize);
    Put32(out, opt + 60, kHeadersSize);
    Put16(out, opt + 68, 2);  // Windows GUI
    // The four stack and heap sizes are 8 bytes wide in the 64-bit format instead of 4, which
    // moves the directories by 16.
    const std::size_t directories = opt + (fields.pe64 ? 112 : 96);
    layout.numberOfRvaAndSizes = directories - 4;
    Put32(out, layout.numberOfRvaAndSizes, 16);
    // Directory 2 is the resource table. Its position is reported even without a resource section;
    // the entry then stays zero.
    layout.resourceTable = directories + 2 * 8;
    if (fields.resourceSection) {
        Put32(out, layout.resourceTable, kResourceRva);
        Put32(out, layout.resourceTable + 4, static_cast<std::uint32_t>(blob.bytes.size()));
    }

    const std::size_t sections = opt + optionalSize;
    PutSectionHeader(out, sections, ".text", 1, kCodeRva, kFileAlignment, codeRaw, 0x60000020);
    out[codeRaw] = 0xC3;  // ret
    if (fields.resourceSection) {
        layout.resourceSectionHeader = sections + 40;
        PutSectionHeader(out, layout.resourceSectionHeader, ".rsrc",
                         static_cast<std::uint32_t>(blob.bytes.size()), kResourceRva,
                         static_cast<std::uint32_t>(resourceRawSize),
                         static_cast<std::uint32_t>(resourceRaw), 0x40000040);
        std::copy(blob.bytes.begin(), blob.bytes.end(),
                  out.begin() + static_cast<std::ptrdiff_t>(resourceRaw));
        layout.resourceSection = resourceRaw;
        layout.resourceSectionRva = kResourceRva;
        // Turns blob offsets into file offsets: a record at 88 in the blob is at 0x458 in the
        // file. Without a version resource these fields keep their defaults.
        if (blob.hasVersion) {
            layout.typeEntry = resourceRaw + blob.typeEntry;
            layout.nameDirectory = resourceRaw + blob.nameDirectory;
            layout.nameEntry = resourceRaw + blob.nameEntry;
            layout.languageDirectory = resourceRaw + blob.languageDirectory;
            layout.languageEntry = resourceRaw + blob.languageEntry;
            layout.dataEntry = resourceRaw + blob.dataEntry;
            layout.record = resourceRaw + blob.record;
        }
    }
    return built;
}

}  // namespace brennick::test

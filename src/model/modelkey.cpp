#include "model/modelkey.h"

#include <algorithm>
#include <vector>

#include "base/bytereader.h"
#include "model/hashing.h"
#include "model/references.h"

namespace brennick {

namespace {

// Never changes: keys made with it are in journal names on users' disks.
constexpr std::string_view kTag = "Brennick model key 1\n";
constexpr std::size_t kChunk = std::size_t{1} << 20;

class Hasher {
  public:
    explicit Hasher(std::uint64_t size) {
        hash_.Update({reinterpret_cast<const std::uint8_t*>(kTag.data()), kTag.size()});
        std::array<std::uint8_t, 8> le{};
        base::StoreLe(le.data(), size);
        hash_.Update(le);
    }

    // bytes are the file's from offset on; spans from next on are laid over
    // them (the spans are copied onto bytes, which is the caller's buffer).
    void Update(std::span<std::uint8_t> bytes, std::uint64_t offset,
                std::span<const FillerSpan> spans, std::size_t& next) {
        const std::uint64_t end = offset + bytes.size();
        while (next < spans.size() && spans[next].offset < end) {
            const FillerSpan& span = spans[next];
            const std::uint64_t from = std::max(span.offset, offset);
            const std::uint64_t to = std::min<std::uint64_t>(span.offset + span.size, end);
            for (std::uint64_t at = from; at < to; ++at)
                bytes[static_cast<std::size_t>(at - offset)] =
                    kFiller[static_cast<std::size_t>(at - span.offset)];
            if (span.offset + span.size > end) break;  // goes on in the next chunk
            ++next;
        }
        hash_.Update(bytes);
    }

    ModelKey Digest() const { return ModelKey{hash_.Digest128()}; }

  private:
    Xxh3 hash_{Xxh3::Width::Bits128};
};

}  // namespace

std::string HexOf(const ModelKey& key) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(32);
    for (const std::uint8_t b : key.bytes) {
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 0xF]);
    }
    return text;
}

bool ParseKey(std::string_view hex, ModelKey& key) {
    if (hex.size() != 32) return false;
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < 16; ++i) {
        const int high = digit(hex[2 * i]);
        const int low = digit(hex[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        key.bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return true;
}

bool KeyOf(files::RegularFile& file, std::span<const FillerSpan> spans, ModelKey& key,
           std::string& error) {
    const std::uint64_t size = file.Size();
    Hasher hasher(size);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(size, kChunk)));
    std::size_t next = 0;
    for (std::uint64_t at = 0; at < size;) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size - at));
        const std::size_t got = file.ReadAt(at, std::span(buffer).first(want), error);
        if (!error.empty()) return false;
        if (got != want) {
            error = "cannot read: the file became shorter while it was read";
            return false;
        }
        hasher.Update(std::span(buffer).first(got), at, spans, next);
        at += got;
    }
    key = hasher.Digest();
    return true;
}

ModelKey KeyOfBytes(std::span<const std::uint8_t> bytes, std::span<const FillerSpan> spans) {
    Hasher hasher(bytes.size());
    std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    std::size_t next = 0;
    hasher.Update(copy, 0, spans, next);
    return hasher.Digest();
}

}  // namespace brennick

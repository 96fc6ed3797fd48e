#include "model/scan.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#include <emmintrin.h>
#endif

namespace brennick {

namespace {

constexpr std::size_t kDefaultChunk = std::size_t{1} << 17;
// Bytes an opcode word needs after it to carry a whole code.
constexpr std::size_t kLookahead = kCodeOffset + 2;

std::uint16_t WordAt(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Opcode words are rare: the scan tests whole blocks for one and looks at the
// words of a block one by one only when it holds one.
constexpr std::size_t kBlock = 64;

// Whether any of the 32 words of the block at p (an even offset) is the
// opcode word.
bool HasOpcodeWord(const std::uint8_t* p) {
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
    // Little-endian: a 16-bit lane equals the opcode word where the bytes do.
    const __m128i opcode = _mm_set1_epi16(static_cast<short>(kOpcodeWord));
    const auto* v = reinterpret_cast<const __m128i*>(p);
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(_mm_loadu_si128(v), opcode),
                                                  _mm_cmpeq_epi16(_mm_loadu_si128(v + 1), opcode)),
                                     _mm_or_si128(_mm_cmpeq_epi16(_mm_loadu_si128(v + 2), opcode),
                                                  _mm_cmpeq_epi16(_mm_loadu_si128(v + 3), opcode)));
    return _mm_movemask_epi8(any) != 0;
#else
    unsigned found = 0;
    for (std::size_t i = 0; i < kBlock; i += 2)
        found |= static_cast<unsigned>(p[i] == (kOpcodeWord & 0xFF)) &
                 static_cast<unsigned>(p[i + 1] == (kOpcodeWord >> 8));
    return found != 0;
#endif
}

std::atomic<std::size_t> gChunk{kDefaultChunk};

}  // namespace

bool ScanStoreRecords(formats::RegularFile& file,
                      const std::function<bool(const StoreRecord&)>& visit, std::string& error) {
    // A small file gets a small buffer. Any buffer holds at least one block
    // beyond the look-ahead, so that every fill moves the scan on.
    const std::uint64_t want =
        std::min<std::uint64_t>(file.Size() + 1, ScanChunkSize()) & ~std::uint64_t{1};
    std::vector<std::uint8_t> buffer(std::max<std::size_t>(static_cast<std::size_t>(want), kBlock) +
                                     kLookahead);
    std::uint64_t base = 0;  // file offset of buffer[0]; always even
    std::size_t have = 0;
    bool atEnd = false;
    bool ok = true;

    while (true) {
        while (!atEnd && have < buffer.size()) {
            std::string readError;
            const std::size_t got =
                file.ReadAt(base + have, std::span(buffer).subspan(have), readError);
            if (got == 0) {
                atEnd = true;
                if (!readError.empty()) {
                    error = readError;
                    ok = false;
                }
            }
            have += got;
        }
        // Words whose code could still lie beyond the buffer wait for the
        // next fill, unless the file ends here.
        const std::size_t limit = atEnd ? have : (have > kLookahead ? have - kLookahead : 0);
        const std::uint8_t* data = buffer.data();
        std::size_t pos = 0;  // even: buffer[0] lies at an even offset
        while (pos < limit) {
            while (pos + kBlock <= limit && !HasOpcodeWord(data + pos)) pos += kBlock;
            const std::size_t blockEnd = std::min(pos + kBlock, limit);
            for (; pos < blockEnd; pos += 2) {
                if (data[pos] != (kOpcodeWord & 0xFF)) continue;
                if (pos + 1 >= have || data[pos + 1] != (kOpcodeWord >> 8)) continue;
                if (pos + kCodeOffset + 1 >= have) continue;  // code cut off by the end of the file
                const auto kind = ClassifyCode(WordAt(data + pos + kCodeOffset));
                if (kind && !visit(StoreRecord{base + pos, *kind})) return ok;
            }
        }
        if (atEnd) break;
        pos = std::min(pos, limit);  // even, so base stays even
        std::memmove(buffer.data(), buffer.data() + pos, have - pos);
        base += pos;
        have -= pos;
    }
    return ok;
}

ReferenceCounts CountOpenFile(formats::RegularFile& file, std::string& error) {
    Tally counts{};
    ScanStoreRecords(
        file,
        [&](const StoreRecord& record) {
            ++counts[static_cast<std::size_t>(record.kind)];
            return true;
        },
        error);
    return Saturated(counts);
}

ScanResult ScanFile(const std::filesystem::path& path) {
    ScanResult result;
    formats::RegularFile file;
    if (!file.Open(path, formats::RegularFile::Mode::Read, result.error)) return result;
    result.counts = CountOpenFile(file, result.error);
    std::string closeError;
    if (!file.Close(closeError) && result.error.empty()) result.error = closeError;
    return result;
}

ReferenceCounts CountReferences(const std::filesystem::path& path) { return ScanFile(path).counts; }

std::size_t ScanChunkSize() { return gChunk.load(std::memory_order_relaxed); }

void SetScanChunkSizeForTesting(std::size_t bytes) {
    if (bytes == 0) bytes = kDefaultChunk;
    bytes = std::max(bytes + (bytes & 1), kBlock);
    gChunk.store(bytes, std::memory_order_relaxed);
}

}  // namespace brennick

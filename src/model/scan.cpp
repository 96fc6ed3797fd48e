#include "model/scan.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "base/bytereader.h"

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

namespace brennick {

namespace {

constexpr std::size_t kDefaultChunk = std::size_t{1} << 17;
// Bytes an opcode word needs after it to carry a whole code.
constexpr std::size_t kLookahead = kCodeOffset + 2;

// Opcode words are rare: the scan tests whole blocks for one and looks at the
// words of a block one by one only when it holds one.
constexpr std::size_t kBlock = 64;

// The first block at or after pos, up to limit, that may hold the opcode word
// at an even offset, or the first place with less than a block left before
// limit. Every block passed over holds none. One version per instruction set.
using SkipBlocksFunction = std::size_t (*)(const std::uint8_t*, std::size_t, std::size_t);

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
__attribute__((target("avx2"))) std::size_t SkipBlocksAvx2(const std::uint8_t* data,
                                                           std::size_t pos, std::size_t limit) {
    // Little-endian: a 16-bit lane equals the opcode word where the bytes do.
    const __m256i opcode = _mm256_set1_epi16(static_cast<short>(kOpcodeWord));
    for (; pos + kBlock <= limit; pos += kBlock) {
        const auto* v = reinterpret_cast<const __m256i*>(data + pos);
        const __m256i any = _mm256_or_si256(_mm256_cmpeq_epi16(_mm256_loadu_si256(v), opcode),
                                            _mm256_cmpeq_epi16(_mm256_loadu_si256(v + 1), opcode));
        if (!_mm256_testz_si256(any, any)) break;
    }
    return pos;
}

std::size_t SkipBlocksSse2(const std::uint8_t* data, std::size_t pos, std::size_t limit) {
    const __m128i opcode = _mm_set1_epi16(static_cast<short>(kOpcodeWord));
    for (; pos + kBlock <= limit; pos += kBlock) {
        const auto* v = reinterpret_cast<const __m128i*>(data + pos);
        const __m128i any =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(_mm_loadu_si128(v), opcode),
                                      _mm_cmpeq_epi16(_mm_loadu_si128(v + 1), opcode)),
                         _mm_or_si128(_mm_cmpeq_epi16(_mm_loadu_si128(v + 2), opcode),
                                      _mm_cmpeq_epi16(_mm_loadu_si128(v + 3), opcode)));
        if (_mm_movemask_epi8(any) != 0) break;
    }
    return pos;
}

SkipBlocksFunction Widest() {
    // Called while the program's objects are constructed, maybe before the
    // compiler's run-time library has read the processor's features.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? SkipBlocksAvx2 : SkipBlocksSse2;
}

SkipBlocksFunction Choose(ScanInstructions instructions) {
    return instructions == ScanInstructions::Widest ? Widest() : SkipBlocksSse2;
}
#else
std::size_t SkipBlocksPlain(const std::uint8_t* data, std::size_t pos, std::size_t limit) {
    for (; pos + kBlock <= limit; pos += kBlock) {
        unsigned found = 0;
        for (std::size_t i = pos; i < pos + kBlock; i += 2)
            found |= static_cast<unsigned>(data[i] == (kOpcodeWord & 0xFF)) &
                     static_cast<unsigned>(data[i + 1] == (kOpcodeWord >> 8));
        if (found != 0) break;
    }
    return pos;
}

SkipBlocksFunction Choose(ScanInstructions) { return SkipBlocksPlain; }
#endif

std::atomic<std::size_t> gChunk{kDefaultChunk};
std::atomic<SkipBlocksFunction> gSkipBlocks{Choose(ScanInstructions::Widest)};

}  // namespace

bool ScanStoreRecords(files::RegularFile& file,
                      const std::function<bool(const StoreRecord&)>& visit, std::string& error) {
    // A small file gets a small buffer. Any buffer holds at least one block
    // beyond the look-ahead, so that every fill moves the scan on.
    const std::uint64_t want =
        std::min<std::uint64_t>(file.Size() + 1, ScanChunkSize()) & ~std::uint64_t{1};
    std::vector<std::uint8_t> buffer(std::max<std::size_t>(static_cast<std::size_t>(want), kBlock) +
                                     kLookahead);
    const SkipBlocksFunction skipBlocks = gSkipBlocks.load(std::memory_order_relaxed);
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
            pos = skipBlocks(data, pos, limit);
            const std::size_t blockEnd = std::min(pos + kBlock, limit);
            for (; pos < blockEnd; pos += 2) {
                if (data[pos] != (kOpcodeWord & 0xFF)) continue;
                if (pos + 1 >= have || data[pos + 1] != (kOpcodeWord >> 8)) continue;
                if (pos + kCodeOffset + 1 >= have) continue;  // code cut off by the end of the file
                const auto kind = ClassifyCode(base::Le16(data + pos + kCodeOffset));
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

ReferenceCounts CountOpenFile(files::RegularFile& file, std::string& error) {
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
    files::RegularFile file;
    if (!file.Open(path, files::RegularFile::Mode::Read, result.error)) {
        result.failure = FailureOfOpen(file.Refusal(), result.error);
        return result;
    }
    result.counts = CountOpenFile(file, result.error);
    std::string closeError;
    if (!file.Close(closeError) && result.error.empty()) result.error = closeError;
    if (!result.error.empty()) result.failure = SystemFailure(FailureKind::ReadError, result.error);
    return result;
}

ReferenceCounts CountReferences(const std::filesystem::path& path) { return ScanFile(path).counts; }

std::size_t ScanChunkSize() { return gChunk.load(std::memory_order_relaxed); }

void SetScanInstructionsForTesting(ScanInstructions instructions) {
    gSkipBlocks.store(Choose(instructions), std::memory_order_relaxed);
}

void SetScanChunkSizeForTesting(std::size_t bytes) {
    if (bytes == 0) bytes = kDefaultChunk;
    bytes = std::max(bytes + (bytes & 1), kBlock);
    gChunk.store(bytes, std::memory_order_relaxed);
}

}  // namespace brennick

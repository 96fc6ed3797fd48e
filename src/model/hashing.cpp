#include "model/hashing.h"

#include <algorithm>
#include <new>

// GCC 12 warns of reads it cannot follow inside xxHash's inlined code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overread"
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace brennick {

namespace {

XXH3_state_t* State(void* p) { return static_cast<XXH3_state_t*>(p); }

}  // namespace

Xxh3::Xxh3(Width width) : width_(width), state_(XXH3_createState()) {
    if (state_ == nullptr) throw std::bad_alloc();
    if (width_ == Width::Bits128)
        XXH3_128bits_reset(State(state_));
    else
        XXH3_64bits_reset(State(state_));
}

Xxh3::~Xxh3() { XXH3_freeState(State(state_)); }

void Xxh3::Update(std::span<const std::uint8_t> bytes) {
    if (width_ == Width::Bits128)
        XXH3_128bits_update(State(state_), bytes.data(), bytes.size());
    else
        XXH3_64bits_update(State(state_), bytes.data(), bytes.size());
}

std::array<std::uint8_t, 16> Xxh3::Digest128() const {
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(State(state_)));
    std::array<std::uint8_t, 16> out{};
    std::copy(std::begin(canonical.digest), std::end(canonical.digest), out.begin());
    return out;
}

std::uint64_t Xxh3::Digest64() const { return XXH3_64bits_digest(State(state_)); }

std::uint64_t Hash64(std::span<const std::uint8_t> bytes) {
    return XXH3_64bits(bytes.data(), bytes.size());
}

}  // namespace brennick

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

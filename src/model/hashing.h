// XXH3 (xxHash 0.8, seed 0), streamed: the hash of model keys and of the
// digests of journals. Its bytes go into names kept on disk for good, so the
// hash never changes.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace brennick {

class Xxh3 {
  public:
    enum class Width { Bits64, Bits128 };
    explicit Xxh3(Width width);
    ~Xxh3();
    Xxh3(const Xxh3&) = delete;
    Xxh3& operator=(const Xxh3&) = delete;

    void Update(std::span<const std::uint8_t> bytes);
    // The 128-bit hash (Bits128), its bytes in xxHash's canonical
    // (big-endian) order; the 64-bit one (Bits64).
    std::array<std::uint8_t, 16> Digest128() const;
    std::uint64_t Digest64() const;

  private:
    Width width_;
    void* state_;
};

std::uint64_t Hash64(std::span<const std::uint8_t> bytes);

}  // namespace brennick

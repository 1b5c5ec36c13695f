// The FNV-1a 64-bit hash, one byte at a time: the digest of saved battle states and of game-data folders.
#pragma once

#include <cstdint>
#include <span>

namespace qor {

inline constexpr uint64_t kFnv1a64OffsetBasis = 0xcbf29ce484222325ULL;
inline constexpr uint64_t kFnv1a64Prime = 0x100000001b3ULL;

// The hash of `bytes`; an empty input gives the offset basis.
uint64_t Fnv1a64(std::span<const uint8_t> bytes);

// The running form, for inputs fed in pieces: Fnv1a64 of the pieces joined equals feeding each in turn.
class Fnv1a64Stream {
 public:
  void Feed(std::span<const uint8_t> bytes);
  uint64_t Value() const { return hash_; }

 private:
  uint64_t hash_ = kFnv1a64OffsetBasis;
};

}  // namespace qor

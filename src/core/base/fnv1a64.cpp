// The FNV-1a 64-bit hash.
#include "core/base/fnv1a64.h"

namespace qor {

uint64_t Fnv1a64(std::span<const uint8_t> bytes) {
  Fnv1a64Stream stream;
  stream.Feed(bytes);
  return stream.Value();
}

void Fnv1a64Stream::Feed(std::span<const uint8_t> bytes) {
  for (const uint8_t byte : bytes) {
    // The xor comes before the multiplication, as FNV-1a requires; the product wraps modulo 2^64.
    hash_ ^= byte;
    hash_ *= kFnv1a64Prime;
  }
}

}  // namespace qor

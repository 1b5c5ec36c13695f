// The FNV-1a 64-bit hash.
#include "core/base/fnv1a64.h"

namespace qor {

uint64_t Fnv1a64(std::span<const uint8_t> bytes) {
  uint64_t hash = kFnv1a64OffsetBasis;
  for (const uint8_t byte : bytes) {
    hash ^= byte;
    hash *= kFnv1a64Prime;
  }
  return hash;
}

}  // namespace qor

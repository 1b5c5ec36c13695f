// The plain CRC-32 of the state checksums, one byte per table step: the reference the faster register
// steps are tested and timed against.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qor::test {

// The register after feeding `length` bytes to `crc` (polynomial 0x04C11DB7, most significant bit first,
// no inversion: the caller inverts the final register).
inline uint32_t ReferenceCrcRegister(uint32_t crc, const uint8_t* bytes, size_t length) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  for (size_t i = 0; i < length; ++i) crc = (crc << 8) ^ table[(crc >> 24) ^ bytes[i]];
  return crc;
}

}  // namespace qor::test

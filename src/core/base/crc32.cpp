// The CRC-32 tables and register steps.
#include "core/base/crc32.h"

#include <array>
#include <cstddef>

namespace qor {
namespace {

// kTables[0] is the classic byte table; kTables[k][i] is the register change of byte i followed by k zero
// bytes, so sixteen bytes can be folded in with sixteen independent look-ups instead of a chain of
// sixteen dependent ones. The state checksum runs over the whole campaign every step.
constexpr int kSlices = 16;
using Tables = std::array<std::array<uint32_t, 256>, kSlices>;

constexpr Tables MakeTables() {
  Tables tables{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i << 24;
    for (int step = 0; step < 8; ++step) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
    tables[0][i] = r;
  }
  for (int k = 1; k < kSlices; ++k) {
    for (uint32_t i = 0; i < 256; ++i) {
      const uint32_t previous = tables[k - 1][i];
      tables[k][i] = (previous << 8) ^ tables[0][previous >> 24];
    }
  }
  return tables;
}

// Built at compile time, so there is nothing to initialise lazily.
constexpr Tables kTables = MakeTables();
static_assert(kTables[0][1] == 0x04C11DB7u && kTables[0][255] == 0xB1F740B4u);

// Four bytes in stream order as one word, the first byte highest (the register's own order).
inline uint32_t BigEndianWord(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

// The register after four bytes whose stream-order word (first byte highest) XORed into it is `x`.
inline uint32_t FoldWord(uint32_t x, int slice) {
  return kTables[slice + 3][x >> 24] ^ kTables[slice + 2][(x >> 16) & 0xFF] ^ kTables[slice + 1][(x >> 8) & 0xFF] ^
         kTables[slice][x & 0xFF];
}

}  // namespace

void Crc32::AddBytes(const void* bytes, int length) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  uint32_t r = register_;
  int left = length;
  while (left >= kSlices) {
    const uint32_t x0 = r ^ BigEndianWord(p);
    r = FoldWord(x0, 12) ^ FoldWord(BigEndianWord(p + 4), 8) ^ FoldWord(BigEndianWord(p + 8), 4) ^
        FoldWord(BigEndianWord(p + 12), 0);
    p += kSlices;
    left -= kSlices;
  }
  while (left >= 4) {
    r = FoldWord(r ^ BigEndianWord(p), 0);
    p += 4;
    left -= 4;
  }
  for (; left > 0; --left) r = (r << 8) ^ kTables[0][(r >> 24) ^ *p++];
  register_ = r;
}

void Crc32::AddUInt32(uint32_t value) {
  // Least significant byte first: the stream-order word is the value with its bytes reversed.
  const uint32_t word = (value << 24) | ((value << 8) & 0x00FF0000u) | ((value >> 8) & 0x0000FF00u) | (value >> 24);
  register_ = FoldWord(register_ ^ word, 0);
}

void Crc32::AddUInt16(uint16_t value) {
  const uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
  AddBytes(bytes, 2);
}

}  // namespace qor

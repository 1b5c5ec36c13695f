// The CRC-32 table and register steps.
#include "core/base/crc32.h"

#include <array>

namespace qor {
namespace {

constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i << 24;
    for (int step = 0; step < 8; ++step) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
    table[i] = r;
  }
  return table;
}

// Built at compile time, so there is nothing to initialise lazily.
constexpr std::array<uint32_t, 256> kTable = MakeTable();
static_assert(kTable[1] == 0x04C11DB7u && kTable[255] == 0xB1F740B4u);

}  // namespace

void Crc32::AddBytes(const void* bytes, int length) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  for (int i = 0; i < length; ++i) register_ = (register_ << 8) ^ kTable[(register_ >> 24) ^ p[i]];
}

void Crc32::AddUInt32(uint32_t value) {
  const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  AddBytes(bytes, 4);
}

void Crc32::AddUInt16(uint16_t value) {
  const uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
  AddBytes(bytes, 2);
}

}  // namespace qor

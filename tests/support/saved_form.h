// The saved bytes and the checksum of one object, for the round-trip tests of every class.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/base/crc32.h"
#include "core/objects/game_obj.h"
#include "core/base/save_stream.h"

namespace qor::test {

inline std::vector<uint8_t> SavedBytes(const GameObj& object) {
  io::MemoryWriter writer(1 << 20);
  EXPECT_EQ(object.Write(writer), 1);
  const auto bytes = writer.GetBytes();
  return {bytes.begin(), bytes.end()};
}

// A saved form as its little-endian 32-bit words (a last partial word left out).
inline std::vector<int32_t> SavedWords(const std::vector<uint8_t>& bytes) {
  std::vector<int32_t> words(bytes.size() / 4);
  for (std::size_t i = 0; i < words.size(); ++i) {
    uint32_t word = 0;
    for (int b = 3; b >= 0; --b) word = (word << 8) | bytes[i * 4 + b];
    words[i] = static_cast<int32_t>(word);
  }
  return words;
}

// The bytes a write into a fresh stream leaves; the write must answer 1.
template <class WriteFn>
std::vector<uint8_t> WrittenBytes(WriteFn write) {
  io::MemoryWriter writer(1 << 22);
  EXPECT_EQ(write(writer.Stream()), 1);
  const auto bytes = writer.GetBytes();
  return {bytes.begin(), bytes.end()};
}

// The 32-bit word stored at the offset, in the machine's order.
inline int32_t WordAt(const std::vector<uint8_t>& bytes, std::size_t offset) {
  int32_t word = 0;
  std::memcpy(&word, bytes.data() + offset, sizeof(word));
  return word;
}

inline uint32_t ObjectCrc(const GameObj& object) {
  Crc32 crc;
  object.AddToCrc(crc);
  return crc.Value();
}

}  // namespace qor::test

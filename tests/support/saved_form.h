// The saved bytes and the checksum of one object, for the round-trip tests of every class.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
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

// Little-endian 32-bit words as the save stream writes them (WriteInt32).
inline std::vector<uint8_t> WordBytes(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> bytes;
  for (const uint32_t word : words) {
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(word >> (8 * b)));
  }
  return bytes;
}

// The 32-bit word stored at the offset, in the machine's order.
inline int32_t WordAt(const std::vector<uint8_t>& bytes, std::size_t offset) {
  int32_t word = 0;
  std::memcpy(&word, bytes.data() + offset, sizeof(word));
  return word;
}

// A saved form cut short at a few places, and with the 32-bit count at `count_offset` beyond any bound:
// `read` (a fresh reader each time, answering 1 when all was read) must refuse every one.
template <class ReadFn>
void ExpectDamagedFormsRefused(const std::vector<uint8_t>& bytes, std::size_t count_offset, ReadFn read) {
  ASSERT_GT(bytes.size(), count_offset + 4);
  for (std::size_t cut : {std::size_t(3), count_offset + 2, bytes.size() / 2, bytes.size() - 1}) {
    const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    io::MemoryReader reader(part);
    EXPECT_EQ(read(reader), 0) << "cut at " << cut;
  }
  std::vector<uint8_t> huge = bytes;
  const int32_t count = 0x7FFFFFFF;
  std::memcpy(huge.data() + count_offset, &count, sizeof(count));
  io::MemoryReader reader(huge);
  EXPECT_EQ(read(reader), 0) << "a count beyond the bound";
}

inline uint32_t ObjectCrc(const GameObj& object) {
  Crc32 crc;
  object.AddToCrc(crc);
  return crc.Value();
}

}  // namespace qor::test

#include "core/base/crc32.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qor {
namespace {

uint32_t CrcOf(const char* text) {
  Crc32 crc;
  crc.AddBytes(text, int(std::strlen(text)));
  return crc.Value();
}

TEST(Crc32Test, KnownValues) {
  EXPECT_EQ(Crc32().Value(), 0u);
  EXPECT_EQ(CrcOf("123456789"), 0xFC891918u);
  EXPECT_EQ(CrcOf("abc"), 0x648CBB73u);
  EXPECT_EQ(CrcOf(""), 0u);
}

TEST(Crc32Test, ValuesFeedLeastSignificantByteFirst) {
  Crc32 word;
  word.AddUInt32(1);
  const uint8_t one[4] = {1, 0, 0, 0};
  Crc32 bytes;
  bytes.AddBytes(one, 4);
  EXPECT_EQ(word.Value(), 0xE496B833u);
  EXPECT_EQ(word.Value(), bytes.Value());

  Crc32 half;
  half.AddUInt16(0x1234);
  const uint8_t pair[2] = {0x34, 0x12};
  Crc32 pairCrc;
  pairCrc.AddBytes(pair, 2);
  EXPECT_EQ(half.Value(), pairCrc.Value());
}

TEST(Crc32Test, CopyContinuesIndependently) {
  Crc32 a;
  a.AddBytes("1234", 4);
  Crc32 b(a);
  a.AddBytes("56789", 5);
  EXPECT_EQ(a.Value(), 0xFC891918u);
  EXPECT_NE(b.Value(), a.Value());
  b.AddBytes("56789", 5);
  EXPECT_EQ(b.Value(), a.Value());
  Crc32 c;
  c.Assign(b);
  EXPECT_EQ(c.Value(), b.Value());
}

}  // namespace
}  // namespace qor

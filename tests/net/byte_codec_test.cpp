/*
 * Appends integers and length-prefixed strings to a byte buffer and reads them back through a
 * cursor that the caller owns. Each successful read moves the cursor past what it took, so reads
 * must follow the order of the appends. A read that cannot finish returns false and leaves the
 * cursor where it was, which lets the caller try again.
 */
#include "net/byte_codec.h"

#include <gtest/gtest.h>

#include <string>

namespace qor::net {
namespace {

TEST(ByteCodecTest, NumbersGoOutInTheByteOrderTheirNameSaysAndReadBack) {
  // The values are chosen so that correct byte orders make the buffer count up from 0x01 to 0x1D:
  // 1 + 2 + 4 + 8 bytes little-endian, then 2 + 4 + 8 big-endian.
  Bytes out;
  AppendU8(out, 0x01);
  AppendU16(out, 0x0302);
  AppendU32(out, 0x07060504);
  AppendU64(out, 0x0F0E0D0C0B0A0908);
  AppendU16Be(out, 0x1011);
  AppendU32Be(out, 0x12131415);
  AppendU64Be(out, 0x161718191A1B1C1D);
  const Bytes expected = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
                          0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D};
  EXPECT_EQ(out, expected);
  size_t at = 0;
  uint8_t u8 = 0;
  uint16_t u16 = 0, u16be = 0;
  uint32_t u32 = 0, u32be = 0;
  uint64_t u64 = 0, u64be = 0;
  ASSERT_TRUE(ReadU8(out, at, u8) && ReadU16(out, at, u16) && ReadU32(out, at, u32) && ReadU64(out, at, u64) &&
              ReadU16Be(out, at, u16be) && ReadU32Be(out, at, u32be) && ReadU64Be(out, at, u64be));
  EXPECT_EQ(u8, 0x01);
  EXPECT_EQ(u16, 0x0302);
  EXPECT_EQ(u32, 0x07060504u);
  EXPECT_EQ(u64, 0x0F0E0D0C0B0A0908u);
  EXPECT_EQ(u16be, 0x1011);
  EXPECT_EQ(u32be, 0x12131415u);
  EXPECT_EQ(u64be, 0x161718191A1B1C1Du);
  EXPECT_EQ(at, out.size());
}

TEST(ByteCodecTest, AShortReadFailsAndLeavesCursorAndValueAlone) {
  const Bytes three = {1, 2, 3};
  size_t at = 0;
  uint32_t value = 77;
  EXPECT_FALSE(ReadU32(three, at, value));
  EXPECT_FALSE(ReadU32Be(three, at, value));
  EXPECT_EQ(value, 77u);
  EXPECT_EQ(at, 0u);
  at = 1;
  uint16_t pair = 0;
  // Takes bytes 2 and 3 and leaves the cursor at the end, so the one-byte read below has nothing
  // left.
  EXPECT_TRUE(ReadU16Be(three, at, pair));
  EXPECT_EQ(pair, 0x0203);
  uint8_t byte = 9;
  EXPECT_FALSE(ReadU8(three, at, byte));
  EXPECT_EQ(byte, 9);
  at = 10;  // a cursor past the end reads nothing
  EXPECT_FALSE(ReadU8(three, at, byte));
  ByteSpan view;
  at = 1;
  EXPECT_FALSE(ReadBytes(three, at, 3, view));
  EXPECT_TRUE(ReadBytes(three, at, 2, view));
  EXPECT_EQ(view.size(), 2u);
  EXPECT_EQ(at, 3u);
}

TEST(ByteCodecTest, ASizedStringReadsBackWithinItsBoundAndFailsPastIt) {
  Bytes out;
  AppendSizedString(out, "");
  AppendSizedString(out, std::string(4096, 'x'));
  AppendSizedString(out, std::string(4097, 'y'));
  size_t at = 0;
  std::string text = "old";
  ASSERT_TRUE(ReadSizedString(out, at, text));
  EXPECT_EQ(text, "");
  ASSERT_TRUE(ReadSizedString(out, at, text));
  EXPECT_EQ(text, std::string(4096, 'x'));
  const size_t before = at;
  // The length 4097 is over the default bound of 4096. The cursor must return to the start of the
  // length prefix, or the retry with a bound of 5000 would read text as a length.
  EXPECT_FALSE(ReadSizedString(out, at, text));
  EXPECT_EQ(at, before);
  EXPECT_TRUE(ReadSizedString(out, at, text, 5000));
  EXPECT_EQ(text.size(), 4097u);
  // A length that runs past the bytes.
  Bytes cut;
  // The prefix promises 10 bytes and one follows.
  AppendU32(cut, 10);
  cut.push_back('a');
  at = 0;
  EXPECT_FALSE(ReadSizedString(cut, at, text));
  EXPECT_EQ(at, 0u);
}

}  // namespace
}  // namespace qor::net

#include "core/base/crc32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "support/crc32_reference.h"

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

// The sliced register steps give what one byte per step gives, whatever the length and wherever a run of
// bytes is split between calls (the seed is fixed, so a failure reruns the same way).
TEST(Crc32Test, EveryLengthAndSplitMatchesTheBytewiseLoop) {
  std::mt19937 random(20261215);
  std::vector<uint8_t> bytes(300);
  for (uint8_t& byte : bytes) byte = uint8_t(random());
  for (size_t length = 0; length <= bytes.size(); length += (length < 70 ? 1 : 23)) {
    const uint32_t expected = ~test::ReferenceCrcRegister(0xFFFFFFFFu, bytes.data(), length);
    Crc32 whole;
    whole.AddBytes(bytes.data(), int(length));
    ASSERT_EQ(whole.Value(), expected) << length;
    for (size_t split : {size_t{1}, size_t{3}, size_t{17}, length / 2}) {
      if (split > length) continue;
      Crc32 parts;
      parts.AddBytes(bytes.data(), int(split));
      parts.AddBytes(bytes.data() + split, int(length - split));
      ASSERT_EQ(parts.Value(), expected) << length << " split at " << split;
    }
  }
  for (uint32_t value : {0u, 1u, 0x80000000u, 0xFFFFFFFFu, 0x12345678u, uint32_t(random())}) {
    const uint8_t little[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    Crc32 word;
    word.AddBytes("ab", 2);
    word.AddUInt32(value);
    Crc32 loop;
    loop.AddBytes("ab", 2);
    loop.AddBytes(little, 4);
    EXPECT_EQ(word.Value(), loop.Value()) << std::hex << value;
  }
}

// Long runs are folded in interleaved lanes: every count of whole groups of four blocks, with every count of
// blocks left over and a few trailing bytes, gives what the bytewise loop gives.
TEST(Crc32Test, LongRunsMatchTheBytewiseLoop) {
  std::mt19937 random(20261217);
  std::vector<uint8_t> bytes(16 * 40 + 15);
  for (uint8_t& byte : bytes) byte = uint8_t(random());
  for (size_t blocks = 4; blocks <= 40; ++blocks) {
    for (size_t tail : {size_t{0}, size_t{5}, size_t{15}}) {
      const size_t length = 16 * blocks + tail;
      Crc32 crc;
      crc.AddBytes(bytes.data(), int(length));
      ASSERT_EQ(crc.Value(), ~test::ReferenceCrcRegister(0xFFFFFFFFu, bytes.data(), length)) << length;
    }
  }
}

// AddUInt32s with the first `length` words of `run` (its argument count is fixed at compile time).
template <int... Lengths>
void AddRunOfLength(Crc32& crc, const uint32_t* run, int length, std::integer_sequence<int, Lengths...>) {
  const auto add = [&]<int kLength>() {
    [&]<int... I>(std::integer_sequence<int, I...>) { crc.AddUInt32s(run[I]...); }(
        std::make_integer_sequence<int, kLength>{});
  };
  ((length == Lengths ? add.template operator()<Lengths>() : void()), ...);
}

void AddRunOf(Crc32& crc, const uint32_t* run, int length) {
  AddRunOfLength(crc, run, length, std::make_integer_sequence<int, Crc32::kLongestRun + 1>{});
}

// Words are gathered before they are folded in: long runs of words, single or added as one run, mixed with
// bytes, half words, reads of the register, copies and a reset register all give what the same bytes fed one
// at a time give.
TEST(Crc32Test, GatheredWordsMatchTheBytewiseLoop) {
  std::mt19937 random(20261216);
  Crc32 crc;
  std::vector<uint8_t> fed;
  auto expected = [&fed] { return ~test::ReferenceCrcRegister(0xFFFFFFFFu, fed.data(), fed.size()); };
  for (int round = 0; round < 400; ++round) {
    const uint32_t value = uint32_t(random());
    switch (random() % 8) {
      case 0: {
        const uint8_t bytes[3] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16)};
        crc.AddBytes(bytes, 1 + int(value % 3));
        fed.insert(fed.end(), bytes, bytes + 1 + value % 3);
        break;
      }
      case 1:
        crc.AddUInt16(uint16_t(value));
        fed.insert(fed.end(), {uint8_t(value), uint8_t(value >> 8)});
        break;
      case 2:
        ASSERT_EQ(crc.Value(), expected()) << "read between words, round " << round;
        break;
      case 3: {
        // A copy carries the gathered words on as its own.
        Crc32 copy(crc);
        Crc32 assigned;
        assigned = crc;
        copy.AddUInt32(value);
        assigned.AddUInt32(value);
        EXPECT_EQ(copy.GetRegister(), assigned.GetRegister());
        Crc32 registered;
        registered.Assign(crc);
        ASSERT_EQ(registered.Value(), expected());
        break;
      }
      case 4: {
        // A run of words added at once, of every length up to the longest, wherever the buffer stands.
        uint32_t run[Crc32::kLongestRun];
        for (uint32_t& word : run) word = uint32_t(random());
        const int length = int(value % (Crc32::kLongestRun + 1));
        AddRunOf(crc, run, length);
        for (int i = 0; i < length; ++i) {
          fed.insert(fed.end(), {uint8_t(run[i]), uint8_t(run[i] >> 8), uint8_t(run[i] >> 16), uint8_t(run[i] >> 24)});
        }
        break;
      }
      default:
        // Runs of words long enough to be folded in more than once.
        for (int i = 0; i < int(value % 700); ++i) {
          const uint32_t word = uint32_t(random());
          crc.AddUInt32(word);
          fed.insert(fed.end(), {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)});
        }
    }
  }
  EXPECT_EQ(crc.Value(), expected());
  ASSERT_GT(fed.size(), 10000u);

  // A register set anew forgets the words gathered before.
  crc.AddUInt32(7);
  crc.SetRegister(0xFFFFFFFFu);
  crc.AddUInt32(1);
  EXPECT_EQ(crc.Value(), 0xE496B833u);
}

// Feeds `bytes` the way a checksum walk feeds its fields: words where they fit, then a half word and
// single bytes, so the gathering buffer, the lanes and the byte path all take part.
void FeedMixed(Crc32& crc, const std::vector<uint8_t>& bytes) {
  size_t at = 0;
  for (; at + 4 <= bytes.size() && (at / 4) % 5 != 4; at += 4) {
    crc.AddUInt32(uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
                  uint32_t(bytes[at + 3]) << 24);
  }
  if (at + 2 <= bytes.size()) {
    crc.AddUInt16(uint16_t(bytes[at] | bytes[at + 1] << 8));
    at += 2;
  }
  if (at < bytes.size()) crc.AddBytes(bytes.data() + at, int(bytes.size() - at));
}

std::vector<uint8_t> RandomBytes(size_t length, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(length);
  for (uint8_t& byte : bytes) byte = uint8_t(random());
  return bytes;
}

TEST(Crc32Test, AnAppendedRunGivesTheRegisterOfItsBytesFedInPlace) {
  // Lengths around the word, the folding minimum, a gathering flush and the lanes' groups.
  for (const size_t before : {size_t(0), size_t(3), size_t(64), size_t(1100), size_t(5000)}) {
    for (const size_t length : {size_t(0), size_t(1), size_t(4), size_t(63), size_t(64), size_t(65), size_t(1024),
                                size_t(4099), size_t(70000)}) {
      const std::vector<uint8_t> head = RandomBytes(before, uint32_t(before * 31 + 1));
      const std::vector<uint8_t> tail = RandomBytes(length, uint32_t(length * 17 + 5));
      Crc32 in_place;
      FeedMixed(in_place, head);
      FeedMixed(in_place, tail);

      Crc32 part;
      part.SetRegister(0);
      FeedMixed(part, tail);
      const Crc32Run run = part.AsRun();
      EXPECT_EQ(run.length, length);
      EXPECT_EQ(run.shift, Crc32::ShiftFor(length));
      Crc32 appended;
      FeedMixed(appended, head);
      appended.AddRun(run);
      EXPECT_EQ(appended.Value(), in_place.Value()) << before << " + " << length;
      EXPECT_EQ(appended.Length(), before + length);
      // What follows a run goes on as it would after the bytes.
      in_place.AddUInt32(0xA5A5A5A5u);
      appended.AddUInt32(0xA5A5A5A5u);
      EXPECT_EQ(appended.Value(), in_place.Value()) << before << " + " << length;
    }
  }
}

TEST(Crc32Test, TheShiftOfALengthIsTheRegisterOneBecomesOverThatManyZeroBytes) {
  // x^(8n) mod P, looked up for short lengths and multiplied out for long ones: either way the register
  // 1 moved along n zero bytes.
  const std::vector<uint8_t> zeros(70000, 0);
  std::vector<size_t> lengths;
  for (size_t length = 0; length <= 1100; ++length) lengths.push_back(length);
  for (const size_t length : {size_t(2047), size_t(2048), size_t(4099), size_t(70000)}) lengths.push_back(length);
  for (const size_t length : lengths) {
    Crc32 moved;
    moved.SetRegister(1);
    moved.AddBytes(zeros.data(), static_cast<int>(length));
    EXPECT_EQ(Crc32::ShiftFor(length), moved.GetRegister()) << length;
  }
}

TEST(Crc32Test, RunsNestAndTheLengthCountsEveryByteFed) {
  // A run of runs is the run of their bytes.
  const std::vector<uint8_t> a = RandomBytes(300, 1);
  const std::vector<uint8_t> b = RandomBytes(77, 2);
  Crc32 first;
  first.SetRegister(0);
  FeedMixed(first, a);
  Crc32 second;
  second.SetRegister(0);
  FeedMixed(second, b);
  Crc32 both;
  both.SetRegister(0);
  both.AddRun(first.AsRun());
  both.AddRun(second.AsRun());
  Crc32 whole;
  whole.SetRegister(0);
  FeedMixed(whole, a);
  FeedMixed(whole, b);
  EXPECT_EQ(both.AsRun().value, whole.AsRun().value);
  EXPECT_EQ(both.Length(), 377u);

  // The length: gathered words before and after a flush, half words, byte runs; a register set anew
  // starts it again.
  Crc32 crc;
  EXPECT_EQ(crc.Length(), 0u);
  for (int i = 0; i < 300; ++i) crc.AddUInt32(uint32_t(i));
  EXPECT_EQ(crc.Length(), 1200u);
  crc.AddUInt16(7);
  crc.AddBytes("abc", 3);
  EXPECT_EQ(crc.Length(), 1205u);
  (void)crc.Value();
  EXPECT_EQ(crc.Length(), 1205u);
  crc.SetRegister(0);
  EXPECT_EQ(crc.Length(), 0u);
  EXPECT_EQ(Crc32::ShiftFor(0), 1u);
  // x^8: one zero byte moves the register by eight places.
  EXPECT_EQ(Crc32::ShiftFor(1), 0x100u);
}

}  // namespace
}  // namespace qor

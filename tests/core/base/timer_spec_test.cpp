/*
 * Checks a timer setting held as two 32-bit words, a change count and a packed word, and the
 * helpers that save, load, checksum and clear such pairs. Setters alter the packed word and raise
 * the count only when something really changes. The same eight bytes then go through the memory
 * writer, the reader and the CRC, so a setting and a CheckResult with equal bits must agree at
 * every stage. A read that runs out of bytes is seen in the stream's state.
 */
#include "core/base/timer_spec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "core/base/check_result.h"
#include "core/base/crc32.h"
#include "core/base/int32_pair.h"
#include "core/base/save_stream.h"

namespace qor {
namespace {

TEST(TimerSpecTest, StartsAsTwoZeroWords) {
  TimerSpec spec;
  EXPECT_EQ(spec.GetChangeCount(), 0u);
  EXPECT_EQ(spec.GetPackedWord(), 0u);
  EXPECT_EQ(spec.IsActive(), 0);
}

// Bit 0 is the active flag, the spread starts at bit 1 and the base fills the upper 16 bits. Here
// 30, 5 and 1 give 0x1E0000 + 0xA + 1 = 0x1E000B, and three setters that each changed something
// give a count of 3.
TEST(TimerSpecTest, PacksActiveSpreadAndBase) {
  TimerSpec spec;
  spec.SetActiveBit(1);
  spec.SetSpread(5);
  spec.SetBase(30);
  EXPECT_EQ(spec.GetPackedWord(), (30u << 16) | (5u << 1) | 1u);
  EXPECT_EQ(spec.GetBase(), 30);
  EXPECT_EQ(spec.GetSpread(), 5);
  EXPECT_EQ(spec.IsActive(), 1);
  EXPECT_EQ(spec.GetChangeCount(), 3u);
}

TEST(TimerSpecTest, ClampsAndCountsOnlyEffectiveChanges) {
  struct Case {
    const char* name;
    void (*change)(TimerSpec&);
    uint32_t packed;
    uint32_t count;
  };
  // The clamp comes before the comparison: 0x9000 is stored as 0x7FFF, and a second 0x9000 is
  // clamped to the same value and is not counted. The expected words also show that clamping one
  // field leaves the neighbouring bits at 0.
  const Case cases[] = {
      {"base clamped to 0x7FFF", [](TimerSpec& s) { s.SetBase(0x9000); }, 0x7FFFu << 16, 1},
      {"same base again changes nothing", [](TimerSpec& s) { s.SetBase(0x9000); s.SetBase(0x9000); }, 0x7FFFu << 16, 1},
      {"spread clamped to 0x3FFF", [](TimerSpec& s) { s.SetSpread(0x5000); }, 0x3FFFu << 1, 1},
      {"same spread changes nothing", [](TimerSpec& s) { s.SetSpread(7); s.SetSpread(7); }, 7u << 1, 1},
      {"active bit twice counts once", [](TimerSpec& s) { s.SetActiveBit(1); s.SetActiveBit(1); }, 1u, 1},
      {"active on then off", [](TimerSpec& s) { s.SetActiveBit(1); s.SetActiveBit(0); }, 0u, 2},
      {"base 0 on a fresh spec", [](TimerSpec& s) { s.SetBase(0); }, 0u, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TimerSpec spec;
    c.change(spec);
    EXPECT_EQ(spec.GetPackedWord(), c.packed);
    EXPECT_EQ(spec.GetChangeCount(), c.count);
  }
}

TEST(TimerSpecTest, NegativeBaseSwitchesAnActiveSettingOff) {
  TimerSpec spec(3, 1);  // active, count 3
  spec.SetSpread(2);     // count 4
  // One call counts twice, 4 to 6: once for the active bit going off and once for the base, which
  // is stored as 0xFFFF. The spread below it is untouched.
  spec.SetBase(-1);
  EXPECT_EQ(spec.IsActive(), 0);
  EXPECT_EQ(spec.GetPackedWord() >> 16, 0xFFFFu);
  EXPECT_EQ(spec.GetSpread(), 2);
  EXPECT_EQ(spec.GetChangeCount(), 6u);
  spec.SetBase(-1);  // never equal to the unsigned stored base, but no longer active
  EXPECT_EQ(spec.GetChangeCount(), 7u);
}

TEST(TimerSpecTest, StreamAndChecksumAreTheTwoWords) {
  const TimerSpec spec(0x01020304u, 0xA0B0C0D1u);
  io::MemoryWriter writer(64);
  EXPECT_EQ(spec.Write(writer), 1);
  const auto bytes = writer.GetBytes();
  ASSERT_EQ(bytes.size(), 8u);
  // The words are saved low byte first, count before packed word, so bytes 0 and 4 are the low
  // bytes 0x04 and 0xD1.
  EXPECT_EQ(bytes[0], 0x04);
  EXPECT_EQ(bytes[4], 0xD1);

  TimerSpec back;
  io::MemoryReader reader(bytes);
  EXPECT_EQ(back.Read(reader), 1);
  EXPECT_EQ(back, spec);

  Crc32 from_spec;
  spec.AddToCrc(from_spec);
  Crc32 from_bytes;
  from_bytes.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  EXPECT_EQ(from_spec.Value(), from_bytes.Value());
}

// A timer setting and a check verdict are the same pair of words: the signed and unsigned forms of the
// pair write the same bytes, read them back, checksum as those bytes, and clear to (0, 0).
TEST(Int32PairTest, BothFormsSaveChecksumAndClearAlike) {
  // -1 and INT32_MIN have the bit patterns 0xFFFFFFFF and 0x80000000, so both writers must produce
  // equal bytes. Bytes 3 and 7 are the high bytes of the two words.
  io::MemoryWriter unsigned_writer(64);
  EXPECT_EQ(WriteInt32Pair(unsigned_writer, 0xFFFFFFFFu, 0x80000000u), 1);
  io::MemoryWriter signed_writer(64);
  EXPECT_EQ(WriteInt32Pair(signed_writer, int32_t{-1}, INT32_MIN), 1);
  const auto bytes = unsigned_writer.GetBytes();
  ASSERT_EQ(bytes.size(), 8u);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), signed_writer.GetBytes().begin()));
  EXPECT_EQ(bytes[3], 0xFF);
  EXPECT_EQ(bytes[7], 0x80);

  CheckResult verdict;
  io::MemoryReader reader(bytes);
  EXPECT_EQ(ReadInt32Pair(reader, verdict.domain, verdict.reason), 1);
  EXPECT_EQ(verdict, (CheckResult{-1, INT32_MIN}));
  Crc32 from_pair;
  EXPECT_EQ(Int32PairAddToCrc(from_pair, verdict.domain, verdict.reason), 1);
  Crc32 from_spec;
  TimerSpec(0xFFFFFFFFu, 0x80000000u).AddToCrc(from_spec);
  EXPECT_EQ(from_pair.Value(), from_spec.Value());

  verdict.Clear();
  EXPECT_EQ(verdict, CheckResult{});
  // Start values other than 0 make sure the clearing itself produces the zeros.
  uint32_t count = 7;
  uint32_t packed = 9;
  ClearInt32Pair(count, packed);
  EXPECT_EQ(TimerSpec(count, packed), TimerSpec());
}

// Six bytes hold the first word and only half of the second. The first still arrives as 1; the
// failed stream is what tells a caller that the second cannot be used.
TEST(Int32PairTest, AShortReadShowsInTheStream) {
  const uint8_t bytes[] = {1, 0, 0, 0, 2, 0};
  io::MemoryReader reader(bytes);
  uint32_t first = 0;
  uint32_t second = 0;
  ReadInt32Pair(reader, first, second);
  EXPECT_EQ(first, 1u);
  EXPECT_TRUE(reader.Stream().fail());
}

}  // namespace
}  // namespace qor

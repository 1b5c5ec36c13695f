// The state checksum record: its empty state, its five-word stream form and a short stream.
#include "core/base/state_checksum_record.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/base/save_stream.h"

namespace qor {
namespace {

// A record takes 20 bytes, so the limit of 64 leaves room to spare. The bytes are copied into the
// result because the writer that holds them ends with this function.
std::vector<uint8_t> BytesStateChecksumRecord(const StateChecksumRecord& record) {
  io::MemoryWriter writer(64);
  EXPECT_EQ(record.Write(writer), 1);
  const auto bytes = writer.GetBytes();
  return {bytes.begin(), bytes.end()};
}

// An unused checksum register is all ones, not zero, so an empty record is not a block of zero
// bytes when saved.
TEST(StateChecksumRecordTest, AnEmptyRecordHasZeroWordsAndFreshRegisters) {
  const StateChecksumRecord record;
  EXPECT_EQ(record.GetStep(), 0);
  EXPECT_EQ(record.GetVersion(), 0);
  EXPECT_EQ(record.StateChecksum().GetRegister(), 0xFFFFFFFFu);
  EXPECT_EQ(record.StaticChecksum().GetRegister(), 0xFFFFFFFFu);
}

// The words lie at offsets 0 (low half of the step), 4 (high half), 8 (version), 12 (state
// register) and 16 (static register). The step here is 6 in the high half and 7 in the low.
TEST(StateChecksumRecordTest, TheStreamFormIsThreeWordsThenTheRawRegisters) {
  StateChecksumRecord record;
  record.SetStep((int64_t{6} << 32) | 7);  // low half first
  record.SetVersion(3);
  // Only one of the two checksums is fed, so the registers differ and swapping them in the stream
  // would show.
  record.StateChecksum().AddUInt32(0x12345678u);
  const std::vector<uint8_t> bytes = BytesStateChecksumRecord(record);
  ASSERT_EQ(bytes.size(), 20u);
  EXPECT_EQ(bytes[0], 7);
  EXPECT_EQ(bytes[4], 6);
  EXPECT_EQ(bytes[8], 3);
  const uint32_t state = record.StateChecksum().GetRegister();
  // The top byte is made unsigned before the shift, because a value of 0x80 or more shifted by 24
  // does not fit in a signed int.
  EXPECT_EQ(bytes[12] | bytes[13] << 8 | bytes[14] << 16 | uint32_t{bytes[15]} << 24, state);
  EXPECT_EQ(bytes[16] | bytes[17] << 8 | bytes[18] << 16 | uint32_t{bytes[19]} << 24, 0xFFFFFFFFu);

  io::MemoryReader reader(bytes.data(), bytes.size());
  StateChecksumRecord copy;
  ASSERT_EQ(copy.Read(reader), 1);
  EXPECT_TRUE(copy == record);
  EXPECT_EQ(copy.GetStep(), (int64_t{6} << 32) | 7);
  EXPECT_EQ(copy.StateChecksum().Value(), record.StateChecksum().Value());
}

// 0x80000000 sets the top bit of the low word, which must not spread as a sign into the high half
// when the halves are joined. -1 has both halves all ones.
TEST(StateChecksumRecordTest, StepsPastThirtyOneBitsRoundTrip) {
  for (const int64_t step : {int64_t{0x7FFFFFFF}, int64_t{0x80000000}, int64_t{0x123456789ABC}, int64_t{-1}}) {
    StateChecksumRecord record;
    record.SetStep(step);
    const std::vector<uint8_t> bytes = BytesStateChecksumRecord(record);
    io::MemoryReader reader(bytes.data(), bytes.size());
    StateChecksumRecord copy;
    ASSERT_EQ(copy.Read(reader), 1);
    EXPECT_EQ(copy.GetStep(), step) << step;
  }
}

// The game manager keeps two steps in the one word: the step stamped (low half), the step checksummed (high).
TEST(StateChecksumRecordTest, TheTwoStepWordsAreTheHalvesOfTheStep) {
  StateChecksumRecord record;
  record.SetStepWord(-3);
  record.SetChecksumStep(80);
  // -3 as a 32-bit word is 0xFFFFFFFD. It must join the step unsigned, or its sign would overwrite
  // the 80 in the high half.
  EXPECT_EQ(record.GetStep(), (int64_t{80} << 32) | 0xFFFFFFFDu);
  EXPECT_EQ(record.GetStepWord(), -3);
  EXPECT_EQ(record.GetChecksumStep(), 80);
  record.SetStepWord(81);
  EXPECT_EQ(record.GetChecksumStep(), 80);
  const std::vector<uint8_t> bytes = BytesStateChecksumRecord(record);
  EXPECT_EQ(bytes[0], 81);
  EXPECT_EQ(bytes[4], 80);
}

TEST(StateChecksumRecordTest, AShortStreamLeavesTheRecordUnchanged) {
  StateChecksumRecord record;
  record.SetStep(9);
  std::vector<uint8_t> bytes = BytesStateChecksumRecord(record);
  // 17 bytes hold four whole words and one byte of the fifth. Step 9 could be read in full, yet
  // the target keeps its step 0 and version 5, so Read must not change the record until the last
  // word has arrived.
  bytes.resize(17);
  io::MemoryReader reader(bytes.data(), bytes.size());
  StateChecksumRecord target;
  target.SetVersion(5);
  EXPECT_EQ(target.Read(reader), 0);
  EXPECT_EQ(target.GetStep(), 0);
  EXPECT_EQ(target.GetVersion(), 5);
}

}  // namespace
}  // namespace qor

// The unit and system data records: the system record's saved and checksummed form and its refusals. The
// cost getters on the world's type records are shown in tests/world/type_record_cost_test.cpp.
#include "core/objects/unit_obj_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/base/crc32.h"
#include "core/base/save_stream.h"
#include "core/base/strstream.h"
#include "core/tables/dat_record.h"
#include "core/tables/data_table_file.h"

namespace qor {
namespace {

// The bytes are copied out before returning because the writer that owns the buffer is local. The
// status of 1 is checked here, so callers can go straight to the content.
std::vector<uint8_t> Written(const GameObjData& data) {
  io::MemoryWriter writer(1 << 16);
  EXPECT_EQ(data.Write(writer.Stream()), 1);
  auto bytes = writer.GetBytes();
  return {bytes.begin(), bytes.end()};
}

// The division drops any bytes after the last whole word, and the copy reads words in the host's
// byte order.
std::vector<int32_t> WordsUnitObjData(const std::vector<uint8_t>& bytes) {
  std::vector<int32_t> words(bytes.size() / 4);
  std::memcpy(words.data(), bytes.data(), words.size() * 4);
  return words;
}

// A system record with every field distinct.
SystemData FilledSystemData() {
  SystemData data;
  data.SetBattleSlot(1);
  data.SetLockCount(2);
  data.SetDeploymentLocationKey(ObjectKey(3));
  *data.GetHyperdriveTimer() = TimerSpec(4, 5);
  // Timer i gets 10 + 2i and 11 + 2i, so the first holds 10 and 11 and the sixth 20 and 21; a
  // swapped pair or timer would show in the saved words.
  for (int32_t i = 0; i < kSystemTimerCount; ++i) {
    *data.GetTimer(static_cast<SystemTimer>(i)) = TimerSpec(uint32_t(10 + 2 * i), uint32_t(11 + 2 * i));
  }
  // The hundreds name the table and the units the side: 202 can only be side 2 in losses B. This
  // exposes the saved order, which goes side by side rather than table by table.
  for (int32_t side = 1; side <= 3; ++side) {
    data.BlockadeLossesA().Set(side, 100 + side);
    data.BlockadeLossesB().Set(side, 200 + side);
    data.BattleLosses().Set(side, 300 + side);
  }
  data.SetBlockadingSide(2);
  data.SetBattleResultSide(3);
  data.SetInciteStrength(40);
  data.SetSubdueStrength(41);
  data.SetInciteLoyaltyShift(-42);
  // Together these two flags make the final saved word 0xA, which is 2 + 8.
  data.SetDataFlag(SystemData::kPlaced, 1);
  data.SetDataFlag(SystemData::kBattleReviewPending, 1);
  return data;
}

TEST(SystemDataTest, SavedFormFollowsTheRecordOrder) {
  const std::vector<int32_t> expected = {
      1,   2,   3,   4,   5,                                    // the GameObjData part
      10,  11,  12,  13,  14,  15,  16,  17,  18,  19, 20, 21,  // six timers
      101, 201, 301, 102, 202, 302, 103, 203, 303,              // per side: losses A, B, battle
      2,   3,   40,  41,  -42, 0xA,                             // side words, mission words, flags
  };
  const SystemData data = FilledSystemData();
  const std::vector<uint8_t> bytes = Written(data);
  EXPECT_EQ(WordsUnitObjData(bytes), expected);

  Crc32 crc;
  EXPECT_EQ(data.AddToCrc(crc), 1);
  Crc32 of_bytes;
  of_bytes.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
  EXPECT_EQ(crc.Value(), of_bytes.Value());  // the checksum feeds the saved values in saved order

  // Comparing the rewritten bytes covers every saved field without reading each getter.
  SystemData read;
  io::MemoryReader reader(bytes.data(), bytes.size());
  EXPECT_EQ(read.Read(reader.Stream()), 1);
  EXPECT_EQ(Written(read), bytes);
}

TEST(SystemDataTest, ShortReadFails) {
  const std::vector<uint8_t> bytes = Written(FilledSystemData());
  // The cuts fall before any data, after two common words, after 15 words (between the fifth and
  // sixth timers), and one byte short of the full 128.
  for (const size_t size : {size_t{0}, size_t{8}, size_t{60}, bytes.size() - 1}) {
    SystemData read;
    io::MemoryReader reader(bytes.data(), size);
    EXPECT_EQ(read.Read(reader.Stream()), 0) << size;
  }
}

TEST(SystemDataTest, StartsZeroedAndRefusesOtherSides) {
  SystemData data;
  std::vector<int32_t> zeroed(32, 0);
  zeroed[2] = 2;  // the null deployment location key
  EXPECT_EQ(WordsUnitObjData(Written(data)), zeroed);

  // The loss tables take sides 1 to 3. Just outside, Set answers 0 and Get gives 0.
  EXPECT_EQ(data.BattleLosses().Set(0, 5), 0);
  EXPECT_EQ(data.BattleLosses().Set(4, 5), 0);
  EXPECT_EQ(data.BattleLosses().Get(0), 0);
  EXPECT_EQ(data.BattleLosses().Get(4), 0);
  // A blockading side may be only 1 or 2 of the values tried here, and a refused call leaves the
  // field at 0.
  for (const int32_t side : {0, 3, -1}) {
    EXPECT_EQ(data.SetBlockadingSide(side), 0);
    EXPECT_EQ(data.GetBlockadingSide(), 0);
  }
  EXPECT_EQ(data.SetBlockadingSide(1), 1);
  EXPECT_EQ(data.GetBlockadingSide(), 1);
  // The battle result has a wider range: 0 and 3 are accepted here, though both are refused as the
  // blockading side.
  for (const int32_t side : {4, -1}) EXPECT_EQ(data.SetBattleResultSide(side), 0);
  EXPECT_EQ(data.SetBattleResultSide(0), 1);
  EXPECT_EQ(data.SetBattleResultSide(3), 1);
  EXPECT_EQ(data.GetBattleResultSide(), 3);
}

}  // namespace
}  // namespace qor

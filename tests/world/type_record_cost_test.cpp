// The cost getters on type records, over the world's unit and system classes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/base/strstream.h"
#include "core/objects/unit_obj_data.h"
#include "core/tables/dat_record.h"
#include "core/tables/data_table_file.h"
#include "world/system_types.h"
#include "world/troop_reg.h"

namespace qor {
namespace {

std::unique_ptr<DatRecord> ParseRecord(int32_t low, int32_t high, const std::string& line) {
  RegisterRecordFactories();
  auto record = CreateRecordForFamily(low, high);
  io::istrstream in(line.c_str());
  TextLineReader reader(in);
  EXPECT_EQ(record->ParseText(reader), 1) << line;
  return record;
}

TEST(TypeRecordCostTest, CostsComeFromTheUnitKindsOfRecord) {
  const auto troop = ParseRecord(0x10, 0x14, "Regiment,1,16,2101,1,0,4,7,1,10,1,2,3,4,5\n");
  const auto system = ParseRecord(0x90, 0x98, "Outpost,100,144,3403,1,3,22,120,110,1\n");
  TroopReg unit;
  ASSERT_EQ(unit.SetTypeRecord(troop.get()), 1);
  EXPECT_EQ(GetTypePointCost(unit), 4);
  EXPECT_EQ(GetMaintenanceCost(unit), 7);

  SystemType90 place;
  ASSERT_EQ(place.SetTypeRecord(system.get()), 1);
  ASSERT_NE(system->GetWord(22), 0);  // a system record uses w22 and w23 for other things
  EXPECT_EQ(GetTypePointCost(place), 0);
  EXPECT_EQ(GetMaintenanceCost(place), 0);

  const TroopReg bare;
  EXPECT_EQ(GetTypePointCost(bare), 0);
  EXPECT_EQ(GetMaintenanceCost(bare), 0);
}

}  // namespace
}  // namespace qor

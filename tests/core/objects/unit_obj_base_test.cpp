// The unit base (side eligibility, scrap check, record kind, view sync part) and the command-code tables.
#include "core/objects/unit_obj_base.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/base/strstream.h"
#include "core/objects/unit_obj_data.h"
#include "core/tables/dat_record.h"
#include "core/tables/data_table_file.h"
#include "core/base/order_origin.h"
#include "support/test_game_obj.h"

namespace qor {
namespace {

// A regiment-like unit with the UnitObjBase behaviour and a fixed command table.
class TestUnit : public UnitObjBase {
 public:
  uint32_t GetTypeCode() const override { return type_code::kTroopReg; }
  // The forwarders from here to Initialize add nothing of their own, so what a test sees through
  // them is the result of the base methods.
  int32_t Read(io::istream& in) override { return ReadBase(in); }
  int32_t Write(io::ostream& out) const override { return WriteBase(out); }
  int32_t AddToCrc(Crc32& crc) const override { return AddToCrcBase(crc); }
  int32_t Validate() const override { return ValidateBase(); }
  int32_t SyncView(const NotifyContext& ctx) override { return SyncViewBase(ctx); }
  int32_t Initialize(int32_t side, const NotifyContext& ctx) override { return InitializeBase(side, ctx); }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<TestUnit>(); }
  int32_t CheckCommandAllowed(int32_t, int32_t code, CheckResult* out) const override {
    // Built at the first call and shared by all units of this class. The codes form a set, not a
    // range: 0x201 is refused although it lies between the two.
    static const CommandCodeTable table{0x200, 0x203};
    return table.Check(code, out);
  }
};

// A troop record whose allow words are the two given flags.
std::unique_ptr<DatRecord> TroopRecord(int side_1, int side_2) {
  // The factories must be registered before a record can be made by family. This runs at each
  // call, so repeated registration has to be harmless.
  RegisterRecordFactories();
  auto record = CreateRecordForFamily(0x10, 0x14);
  // The flags are the fifth and sixth fields: (1, 0) gives "Regiment,1,16,2101,1,0,4" and so on.
  const std::string line =
      "Regiment,1,16,2101," + std::to_string(side_1) + "," + std::to_string(side_2) + ",4,1,1,10,1,2,3,4,5\n";
  io::istrstream in(line.c_str());
  TextLineReader reader(in);
  // EXPECT is used because gtest's ASSERT macros need a function returning void. After a failed
  // parse the record is still returned, with the test marked as failed.
  EXPECT_EQ(record->ParseText(reader), 1);
  return record;
}

TEST(UnitObjBaseTest, SideEligibilityFollowsTheTypeRecordOnceExisting) {
  test::TestWorld world;
  const struct {
    int side_1, side_2;
    int32_t expected[5];  // sides 0..4 while Existing
  } cases[] = {
      {1, 0, {0, 1, 0, 0, 0}},
      {0, 1, {0, 0, 1, 0, 0}},
      {1, 1, {0, 1, 1, 1, 0}},
      {0, 0, {0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const auto record = TroopRecord(c.side_1, c.side_2);
    TestUnit unit;
    // The unit gets a raw pointer. The record is declared first, so it is destroyed after the unit
    // that refers to it.
    ASSERT_EQ(unit.SetTypeRecord(record.get()), 1);
    // Not yet Existing: any side 1..3 may hold it.
    for (int32_t side = 0; side <= 4; ++side)
      EXPECT_EQ(unit.CanBeControlledBy(side), side >= 1 && side <= 3 ? 1 : 0);
    // From here the record's flags decide. Side 3 needs both: {1, 0} admits side 1 alone, {1, 1}
    // admits 1, 2 and 3. Sides 0 and 4 are refused whatever the flags.
    unit.SetCreated(1, NotifyContext());
    ASSERT_EQ(unit.GetExisting(), 1);
    for (int32_t side = 0; side <= 4; ++side) {
      EXPECT_EQ(unit.CanBeControlledBy(side), c.expected[side]) << c.side_1 << c.side_2 << " side " << side;
    }
  }
  // This unit is not Existing either, yet side 1 is refused: a missing record outweighs the rule
  // that admits sides 1 to 3 before that state.
  TestUnit bare;
  EXPECT_EQ(bare.CanBeControlledBy(1), 0);  // no type record
}

TEST(UnitObjBaseTest, ScrapGoesThroughTheCommonOrderCheck) {
  test::TestWorld world;
  const auto record = TroopRecord(1, 1);
  auto owned = std::make_unique<TestUnit>();
  owned->SetTypeRecord(record.get());
  ASSERT_EQ(owned->Initialize(1, NotifyContext()), 1);
  TestUnit* unit = owned.release();  // parked under the SideRoot, which owns it
  unit->SetCompleted(1, NotifyContext());

  // The unit was initialised for side 1, so side 2 gets 0x14 even though the record allows both
  // sides. The last case has the right side and fails on the code alone, with 0x17.
  const struct {
    int32_t side;
    int32_t order_type;
    CheckResult expected;
  } cases[] = {
      {1, 0x200, CheckResult::Accepted()},
      {2, 0x200, CheckResult::General(0x14)},
      {1, 0x201, CheckResult::General(0x17)},  // not in the unit's command table
  };
  for (const auto& c : cases) {
    OrderOrigin origin;
    origin.side = c.side;
    origin.orderTypeId = c.order_type;
    CheckResult result;
    // The return value is 1 for refused orders too; the verdict is only in result.
    EXPECT_EQ(unit->CheckScrap(origin, &result), 1);
    EXPECT_EQ(result, c.expected) << c.side << " " << c.order_type;
  }
}

TEST(UnitObjBaseTest, RecordKindViewSyncAndCombatClass) {
  test::TestWorld world;
  TestUnit unit;
  EXPECT_NE(dynamic_cast<UnitObjData*>(unit.NewData().get()), nullptr);
  EXPECT_EQ(unit.GetCombatClass(), kCombatClassNone);
  EXPECT_EQ(unit.SyncViewBase(NotifyContext()), 0);  // a master is no view
  TestUnit view;
  // The view index alone makes this object count as a view; the test attaches no master to it.
  view.SetViewIndex(kAllianceView);
  EXPECT_EQ(view.SyncViewBase(NotifyContext()), 1);
}

TEST(CommandCodeTableTest, MapHelpers) {
  CommandCodeMap map;
  const CommandCodeMap::value_type* filed = IntMapInsert(map, 0x200, 1);
  ASSERT_NE(filed, nullptr);
  EXPECT_EQ(filed->first, 0x200);
  EXPECT_EQ(IntMapInsert(map, 0x200, 7), nullptr);  // present: refused, the old value stays
  ASSERT_NE(IntMapFind(map, 0x200), nullptr);
  EXPECT_EQ(IntMapFind(map, 0x200)->second, 1);
  EXPECT_EQ(IntMapFind(map, 0x201), nullptr);
  EXPECT_EQ(IntMapContains(map, 0x200), 1);
  EXPECT_EQ(IntMapContains(map, 0x201), 0);
  // Empties the caller's map in place, so the entry filed above is gone.
  EXPECT_EQ(AssignEmptyCodeSet(map), 1);
  EXPECT_TRUE(map.empty());
}

TEST(CommandCodeTableTest, ChecksAndCopiesItsCodes) {
  // The codes are given out of order and with 0x210 twice; the table keeps each once, with the
  // value 1.
  const CommandCodeTable table{0x210, 0x200, 0x210};
  EXPECT_EQ(table.GetCodes(), (CommandCodeMap{{0x200, 1}, {0x210, 1}}));
  CheckResult result;
  EXPECT_EQ(table.Check(0x210, &result), 1);
  EXPECT_TRUE(result.IsAccepted());
  EXPECT_EQ(table.Check(0x205, &result), 1);
  EXPECT_EQ(result, CheckResult::General(0x17));
  // The entry 0x999 is there to show that CopyTo replaces the old content and does not merge into
  // it.
  CommandCodeMap out{{0x999, 1}};
  EXPECT_EQ(table.CopyTo(&out), 1);
  EXPECT_EQ(out, table.GetCodes());

  // An empty table refuses the code with 0x17; having no codes does not mean having no
  // restriction.
  const CommandCodeTable none{};
  EXPECT_EQ(none.Check(0x200, &result), 1);
  EXPECT_EQ(result, CheckResult::General(0x17));
}

}  // namespace
}  // namespace qor

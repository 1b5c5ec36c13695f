// Tests of the side's research lines: points advancing a line level by level through its hook, the done
// flags, the cost scale, and the types a line has opened.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/objects/object_type_db.h"
#include "core/tables/dat_record.h"
#include "core/tables/table.h"
#include "support/synthetic_facilities.h"
#include "support/test_notify_context.h"
#include "support/type_record_builder.h"
#include "world/side.h"

namespace qor {
namespace {

using ::qor::test::kCtx;

// One research record: its key, research family, level, research points and which sides may build it.
struct Research {
  TypeKey key;
  int32_t family;
  int32_t level;
  int32_t points;
  bool side1;
  bool side2;
  int32_t point_cost = 1;
};

// Shipyard types (capital ships, family 40): levels 1, 2 and 4 for side 1, level 3 for side 2 only, and a
// level-5 type without a point cost, which never counts. Training (troops, 41): level 1. Construction
// yard (squadrons, 42): level 2 only.
const Research kResearch[] = {
    {TypeKey::Make(0x14, 1), kShipyardFamily, 1, 10, true, false},
    {TypeKey::Make(0x14, 2), kShipyardFamily, 2, 20, true, false},
    {TypeKey::Make(0x14, 3), kShipyardFamily, 4, 5, true, false},
    {TypeKey::Make(0x14, 4), kShipyardFamily, 3, 20, false, true},
    {TypeKey::Make(0x14, 5), kShipyardFamily, 5, 1, true, true, 0},
    {TypeKey::Make(0x10, 1), kTrainingFacilFamily, 1, 8, true, true},
    {TypeKey::Make(0x1C, 1), kConstructionYardFamily, 2, 6, true, true},
};

// The facilities fixture's database with the research records in seed lists of their own.
class SideResearchTest : public ::testing::Test {
 protected:
  SideResearchTest() {
    struct List {
      int32_t low;
      int32_t high;
    };
    for (const List list : {List{0x10, 0x14}, List{0x14, 0x1C}, List{0x1C, 0x20}}) {
      auto file = std::make_unique<SeedListFile>();
      file->GetSeedList().SetFamily(list.low, list.high);
      for (const Research& r : kResearch) {
        const auto code = static_cast<int32_t>(r.key.GetTypeCode());
        if (code < list.low || code >= list.high) continue;
        std::unique_ptr<DatRecord> record = test::MakeTypeRecord(
            list.low, list.high, r.key,
            {{20, r.side1 ? 1 : 0}, {21, r.side2 ? 1 : 0}, {22, r.point_cost}, {24, r.level}, {25, r.points}});
        record->SetFamily(r.family, r.family + 1);
        if (file->GetSeedList().GetRecords().Insert(record.get()) != 0) record.release();
      }
      if (GetObjectTypeDb()->AddSeedListFile(file.get())) file.release();
    }
    side1_ = fixture_.world().InitializeNewOf(std::make_unique<Side>(), 1);
    side2_ = fixture_.world().InitializeNewOf(std::make_unique<Side>(), 2);
  }

  test::FacilitiesFixture fixture_;
  Side* side1_ = nullptr;
  Side* side2_ = nullptr;
};

// Points that reach a level's cost buy it; what is left may buy the next one at once.
TEST_F(SideResearchTest, PointsAdvanceTheShipyardLineLevelByLevel) {
  struct Case {
    const char* what;
    int32_t side;
    int32_t scale;
    int32_t start_order;
    int32_t points;
    int32_t order;
    int32_t left;
    int32_t done;
  };
  const Case cases[] = {
      {"short of the first level", 1, 100, 0, 9, 0, 9, 0},
      {"exactly the first level", 1, 100, 0, 10, 1, 0, 0},
      {"two levels in one change", 1, 100, 0, 34, 2, 4, 0},
      {"every level, then done", 1, 100, 0, 35, 4, 0, 1},
      {"a smaller cost scale", 1, 50, 0, 15, 2, 0, 0},
      {"a larger cost scale", 1, 300, 0, 35, 1, 5, 0},
      {"nothing left to research", 1, 100, 4, 7, 4, 7, 1},
      {"the other side's levels", 2, 100, 0, 25, 3, 5, 1},
  };
  for (const Case& c : cases) {
    Side* side = c.side == 1 ? side1_ : side2_;
    side->SetResearchCostScale(c.scale);
    ASSERT_EQ(side->SetShipyardRdPoints(0, kCtx), 1);
    ASSERT_EQ(side->SetShipyardRdOrder(c.start_order, kCtx), 1);
    ASSERT_EQ(side->SetShipyardRdDone(0, kCtx), 1);
    ASSERT_EQ(side->SetShipyardRdPoints(c.points, kCtx), 1) << c.what;
    EXPECT_EQ(side->GetShipyardRdOrder(), c.order) << c.what;
    EXPECT_EQ(side->GetShipyardRdPoints(), c.left) << c.what;
    EXPECT_EQ(side->GetShipyardRdDone(), c.done) << c.what;
  }
}

// Each line reads its own family and its own properties, through the setters by line index too.
TEST_F(SideResearchTest, EachLineAdvancesInItsOwnFamily) {
  struct Case {
    int32_t line;  // 0 shipyard, 1 construction yard, 2 training facility
    int32_t points;
    int32_t order;
    int32_t left;
    int32_t done;
  };
  const Case cases[] = {{1, 6, 2, 0, 1}, {1, 5, 0, 5, 0}, {2, 9, 1, 1, 1}, {0, 10, 1, 0, 0}};
  for (const Case& c : cases) {
    Side& side = *side1_;
    for (int32_t line = 0; line < 3; ++line) ASSERT_EQ(side.SetRdPointsByLine(line, 0, kCtx), 1);
    side.SetShipyardRdOrder(0, kCtx);
    side.SetConstructionYardRdOrder(0, kCtx);
    side.SetTrainingFacilRdOrder(0, kCtx);
    side.SetShipyardRdDone(0, kCtx);
    side.SetConstructionYardRdDone(0, kCtx);
    side.SetTrainingFacilRdDone(0, kCtx);
    ASSERT_EQ(side.SetRdPointsByLine(c.line, c.points, kCtx), 1);
    int32_t order = -1;
    int32_t left = -1;
    int32_t done = -1;
    ASSERT_EQ(side.GetRdOrderByLine(c.line, order), 1);
    ASSERT_EQ(side.GetRdPointsByLine(c.line, left), 1);
    ASSERT_EQ(side.GetRdDoneByLine(c.line, done), 1);
    EXPECT_EQ(order, c.order) << c.line << "/" << c.points;
    EXPECT_EQ(left, c.left) << c.line << "/" << c.points;
    EXPECT_EQ(done, c.done) << c.line << "/" << c.points;
    // The other lines did not move.
    for (int32_t other = 0; other < 3; ++other) {
      if (other == c.line) continue;
      side.GetRdOrderByLine(other, order);
      EXPECT_EQ(order, 0) << "line " << other;
    }
  }
}

// The types a line has opened: its family's records open to the side up to the line's level.
TEST_F(SideResearchTest, ListAvailableTypesFollowsTheLinesLevel) {
  struct Case {
    Side* side;
    int32_t family;
    int32_t order;
    int32_t answer;
    std::vector<TypeKey> keys;
  };
  const Case cases[] = {
      {side1_, kShipyardFamily, 0, 1, {}},
      {side1_, kShipyardFamily, 2, 1, {TypeKey::Make(0x14, 1), TypeKey::Make(0x14, 2)}},
      {side1_, kShipyardFamily, 9, 1, {TypeKey::Make(0x14, 1), TypeKey::Make(0x14, 2), TypeKey::Make(0x14, 3)}},
      {side2_, kShipyardFamily, 3, 1, {TypeKey::Make(0x14, 4)}},
      {side1_, kTrainingFacilFamily, 1, 1, {TypeKey::Make(0x10, 1)}},
      {side1_, kConstructionYardFamily, 1, 1, {}},
      {side1_, kConstructionYardFamily, 2, 1, {TypeKey::Make(0x1C, 1)}},
      {side1_, 43, 9, 0, {}},
      {side1_, 39, 9, 0, {}},
  };
  for (const Case& c : cases) {
    Side& side = *c.side;
    // Orders are set directly: their setters have no hook.
    side.SetShipyardRdOrder(c.order, kCtx);
    side.SetTrainingFacilRdOrder(c.order, kCtx);
    side.SetConstructionYardRdOrder(c.order, kCtx);
    StatusIdMap list;
    EXPECT_EQ(side.ListAvailableTypes(c.family, list), c.answer) << c.family << "@" << c.order;
    std::vector<TypeKey> keys;
    for (const auto& [id, node] : list.GetItems()) {
      keys.push_back(static_cast<const ObjectNameNode&>(*node).GetTypeKey());
    }
    EXPECT_EQ(keys, c.keys) << c.family << "@" << c.order;
  }
}

}  // namespace
}  // namespace qor

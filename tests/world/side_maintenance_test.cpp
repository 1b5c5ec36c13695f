// Tests of the side's maintenance: the pass over its units, the balancing of mine and refinery shares, the
// deficit with its scrap timer, and the invariant of the stored totals.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/base/random_generator.h"
#include "core/tables/checked_arithmetic.h"
#include "core/tables/dat_record.h"
#include "core/objects/object_registry.h"
#include "support/synthetic_facilities.h"
#include "support/test_game_obj.h"
#include "support/test_notify_context.h"
#include "support/type_record_builder.h"
#include "world/proc_facility.h"
#include "world/side.h"

namespace qor {
namespace {

namespace facilities = test::facilities;

using ::qor::test::kCtx;

// A facilities world with both sides, one place of side 1, and units whose types cost what a test asks.
class MaintenanceWorld {
 public:
  MaintenanceWorld() {
    side = fixture_.NewSide(1);
    other = fixture_.NewSide(2);
    place = fixture_.NewSystem(1);
  }

  // A placed unit (Created and Completed, so Existing) of the side whose type costs `cost` maintenance.
  GameObj* NewUnit(int32_t cost, int32_t unit_side = 1) {
    GameObj* unit = fixture_.world().NewPlacedObject(type_code::kCapitalShip, place, unit_side);
    EXPECT_EQ(unit->SetTypeRecord(NewRecord(cost)), 1);
    return unit;
  }
  // A unit of side 1 that is Created (so Existing) but not Completed.
  GameObj* NewUnfinishedUnit(int32_t cost) {
    GameObj* unit = fixture_.world().NewObject(type_code::kCapitalShip, 1);
    EXPECT_EQ(unit->SetTypeRecord(NewRecord(cost)), 1);
    unit->MoveTo(place->GetKey(), kCtx);
    unit->SetCreated(1, kCtx);
    return unit;
  }
  // A unit of side 1 that was never Created.
  GameObj* NewUnplacedUnit(int32_t cost) {
    GameObj* unit = fixture_.world().NewObject(type_code::kCapitalShip, 1);
    EXPECT_EQ(unit->SetTypeRecord(NewRecord(cost)), 1);
    return unit;
  }
  // A mine or refinery; a refinery that woke up is started as set-up starts it, without raw material.
  ProductionFacility* NewFacility(TypeKey type, int32_t facility_side = 1) {
    auto* facility = static_cast<ProductionFacility*>(fixture_.NewFacility(type, place, facility_side));
    if (type == test::facilities::kRefinery) (facility_side == 1 ? side : other)->RequestRefinery(facility, kCtx);
    return facility;
  }
  void SetCost(GameObj* unit, int32_t cost) { EXPECT_EQ(unit->SetTypeRecord(NewRecord(cost)), 1); }
  test::TestWorld& objects() { return fixture_.world(); }
  std::vector<ProductionFacility*> NewFacilities(TypeKey type, int32_t count) {
    std::vector<ProductionFacility*> made;
    for (int32_t i = 0; i < count; ++i) made.push_back(NewFacility(type));
    return made;
  }

  Side* side = nullptr;
  Side* other = nullptr;
  GameObj* place = nullptr;

 private:
  const DatRecord* NewRecord(int32_t cost) {
    const TypeKey key = TypeKey::Make(type_code::kCapitalShip, static_cast<uint32_t>(records_.size() + 1));
    records_.push_back(test::MakeTypeRecord(0x14, 0x1C, key, {{22, 2 * cost}, {23, cost}}));
    return records_.back().get();
  }

  // Records outlive the objects that point at them.
  std::vector<std::unique_ptr<DatRecord>> records_;
  test::FacilitiesFixture fixture_;
};

std::vector<int32_t> Allocations(const std::vector<ProductionFacility*>& list) {
  std::vector<int32_t> allocations;
  for (const ProductionFacility* facility : list) allocations.push_back(facility->GetAllocated());
  return allocations;
}

class SideMaintenanceTest : public ::testing::Test {
 protected:
  MaintenanceWorld world_;
  Side* side_ = world_.side;
  Side* other_ = world_.other;
};

// The capacity of mines and refineries (50 each) is allocated to the units' requirement, spread over the
// facilities of each kind; usable maintenance is what both kinds carry.
TEST(SideMaintenancePassTest, AllocatesTheRequirementOverMinesAndRefineries) {
  struct Case {
    const char* what;
    int32_t mines;
    int32_t refineries;
    std::vector<int32_t> costs;
    MaintPair mine_state;
    MaintPair refinery_state;
    std::vector<int32_t> mine_shares;
    MaintPair state;
    int32_t deficit;
  };
  const Case cases[] = {
      {"no facilities", 0, 0, {3}, {0, 0}, {0, 0}, {}, {0, 0}, 1},
      {"one of each", 1, 1, {10, 20}, {50, 30}, {50, 30}, {30}, {50, 30}, 0},
      {"spread over mines", 2, 1, {30}, {100, 30}, {50, 30}, {15, 15}, {50, 30}, 0},
      {"uneven spread", 3, 1, {10}, {150, 10}, {50, 10}, {4, 3, 3}, {50, 10}, 0},
      {"more than capacity", 1, 1, {40, 30}, {50, 50}, {50, 50}, {50}, {50, 50}, 1},
      {"refineries short", 2, 1, {70}, {100, 70}, {50, 50}, {35, 35}, {50, 50}, 1},
      {"nothing required", 2, 2, {0}, {100, 0}, {100, 0}, {0, 0}, {100, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MaintenanceWorld world;
    Side* side = world.side;
    for (int32_t cost : c.costs) world.NewUnit(cost);
    const std::vector<ProductionFacility*> mines = world.NewFacilities(facilities::kMine, c.mines);
    world.NewFacilities(facilities::kRefinery, c.refineries);

    ASSERT_EQ(side->RecomputeMaintenance(kCtx), 1);
    EXPECT_EQ(side->GetMineMaintState(), c.mine_state);
    EXPECT_EQ(side->GetRefineryMaintState(), c.refinery_state);
    EXPECT_EQ(Allocations(mines), c.mine_shares);
    EXPECT_EQ(side->GetMaintState(), c.state);
    int32_t required = 0;
    for (int32_t cost : c.costs) required += cost;
    EXPECT_EQ(side->GetMaintRequired(), required);
    EXPECT_EQ(side->GetRefineryMaintRequired(), required);
    EXPECT_EQ(side->GetMaintDeficit(), c.deficit);
    EXPECT_EQ(side->GetScrapTimer().IsActive(), c.deficit);
    EXPECT_EQ(side->Validate(), 1);
  }
}

// Only the side's Existing units count, and only its Usable, not Suspended facilities carry maintenance.
TEST_F(SideMaintenanceTest, PassCountsOnlyTheSidesExistingUnitsAndRunningFacilities) {
  world_.NewUnit(5);
  world_.NewUnit(7, 2);  // the other side's
  world_.NewUnplacedUnit(11);
  ProductionFacility* mine = world_.NewFacility(facilities::kMine);
  ProductionFacility* suspended = world_.NewFacility(facilities::kMine);
  ASSERT_EQ(suspended->SetSuspended(1, kCtx), 1);
  world_.NewFacility(facilities::kMine, 2);
  world_.NewFacility(facilities::kRefinery);

  ASSERT_EQ(side_->RecomputeMaintenance(kCtx), 1);
  EXPECT_EQ(side_->GetMaintRequired(), 5);
  EXPECT_EQ(side_->GetMineMaintState(), (MaintPair{50, 5}));
  EXPECT_EQ(mine->GetAllocated(), 5);
  EXPECT_EQ(suspended->GetAllocated(), 0);
  ASSERT_EQ(other_->RecomputeMaintenance(kCtx), 1);
  EXPECT_EQ(other_->GetMaintRequired(), 7);
  EXPECT_EQ(other_->GetMineMaintState(), (MaintPair{50, 7}));
  EXPECT_EQ(other_->GetRefineryMaintState(), (MaintPair{0, 0}));
  EXPECT_EQ(other_->GetMaintDeficit(), 1);
  // Not on a view.
  EXPECT_EQ(static_cast<Side*>(side_->GetView(kAllianceView))->RecomputeMaintenance(kCtx), 0);
}

// A requirement that falls gives the shares back evenly; one that rises again takes them up again.
TEST_F(SideMaintenanceTest, FallingRequirementReleasesTheSharesEvenly) {
  GameObj* big = world_.NewUnit(20);
  world_.NewUnit(10);
  const std::vector<ProductionFacility*> mines = world_.NewFacilities(facilities::kMine, 2);
  const std::vector<ProductionFacility*> refineries = world_.NewFacilities(facilities::kRefinery, 2);
  ASSERT_EQ(side_->RecomputeMaintenance(kCtx), 1);
  EXPECT_EQ(Allocations(mines), (std::vector<int32_t>{15, 15}));
  EXPECT_EQ(Allocations(refineries), (std::vector<int32_t>{15, 15}));

  ASSERT_EQ(big->SetCreated(0, kCtx), 1);  // no longer Existing
  ASSERT_EQ(side_->RecomputeMaintenance(kCtx), 1);
  EXPECT_EQ(side_->GetMaintRequired(), 10);
  EXPECT_EQ(Allocations(mines), (std::vector<int32_t>{5, 5}));
  EXPECT_EQ(Allocations(refineries), (std::vector<int32_t>{5, 5}));
  EXPECT_EQ(side_->GetMaintState(), (MaintPair{100, 10}));
  EXPECT_EQ(side_->Validate(), 1);

  // A suspended mine's share leaves the totals; the other mine carries the requirement alone.
  ASSERT_EQ(mines[0]->SetSuspended(1, kCtx), 1);
  ASSERT_EQ(side_->RecomputeMaintenance(kCtx), 1);
  EXPECT_EQ(side_->GetMineMaintState(), (MaintPair{50, 10}));
  EXPECT_EQ(mines[1]->GetAllocated(), 10);
  EXPECT_EQ(side_->Validate(), 1);
}

// The stored totals are what a pass over the world gives; anything else fails validation.
TEST_F(SideMaintenanceTest, ValidateComparesTheTotalsWithTheWorld) {
  world_.NewUnit(12);
  world_.NewFacilities(facilities::kMine, 2);
  world_.NewFacility(facilities::kRefinery);
  ASSERT_EQ(side_->RecomputeMaintenance(kCtx), 1);
  ASSERT_EQ(side_->Validate(), 1);
  struct Case {
    const char* what;
    void (*breaker)(Side& side, MaintenanceWorld& world);
  };
  const Case cases[] = {
      {"mine totals", [](Side& s, MaintenanceWorld&) { s.SetMineMaintState({100, 11}, kCtx); }},
      {"refinery totals", [](Side& s, MaintenanceWorld&) { s.SetRefineryMaintState({49, 12}, kCtx); }},
      {"requirement", [](Side& s, MaintenanceWorld&) { s.SetMaintRequired(13, kCtx); }},
      {"refinery requirement", [](Side& s, MaintenanceWorld&) { s.SetRefineryMaintRequired(0, kCtx); }},
      {"a new unit", [](Side&, MaintenanceWorld& w) { w.NewUnit(1); }},
      {"a new refinery", [](Side&, MaintenanceWorld& w) { w.NewFacility(facilities::kRefinery); }},
  };
  for (const Case& c : cases) {
    c.breaker(*side_, world_);
    EXPECT_EQ(side_->Validate(), 0) << c.what;
    ASSERT_EQ(side_->RecomputeMaintenance(kCtx), 1);
    EXPECT_EQ(side_->Validate(), 1) << c.what;
  }
  // A view mirrors the properties; the world walks are the master's.
  EXPECT_EQ(side_->GetView(kEmpireView)->Validate(), 1);
}

// A mine whose pair no facility holds (an allocation of minus a hundred thousand, as a damaged save could
// once give) leaves the balancing with that many single units to move, one a pass: the balancing stops
// after its passes instead, leaving the mine short, and the side's step goes on.
TEST_F(SideMaintenanceTest, BalancingStopsAfterItsPassesWhenTheTotalsCannotSettle) {
  world_.NewUnit(40);
  ProductionFacility* mine = world_.NewFacility(facilities::kMine);
  world_.NewFacility(facilities::kRefinery);
  ASSERT_EQ(mine->SetMaintPair(50, -100000, kCtx), 1);
  ASSERT_EQ(side_->RecomputeMaintenance(kCtx), 1);
  EXPECT_LT(mine->GetAllocated(), -90000);
  // Once the pair is one a mine can hold, the balancing settles it again.
  ASSERT_EQ(mine->SetMaintPair(50, 0, kCtx), 1);
  ASSERT_EQ(side_->RecomputeMaintenance(kCtx), 1);
  EXPECT_EQ(mine->GetAllocated(), 40);
  EXPECT_EQ(side_->Validate(), 1);
}

// The pass keeps the units it walked for the next one, and every change that moves a unit into or out of
// the walk, or changes what it costs, drops that roster: right after each change the kept roster is either
// gone or still the one a walk finds, and the next pass gives the totals a walk gives.
struct RosterScene {
  MaintenanceWorld world;
  GameObj* ship = world.NewUnit(4);
  GameObj* foreign = world.NewUnit(6, 2);
  ProductionFacility* mine = world.NewFacility(facilities::kMine);
  ProductionFacility* refinery = world.NewFacility(facilities::kRefinery);
  GameObj* idle = world.NewUnplacedUnit(2);
  GameObj* regiment = nullptr;
};

TEST(SideMaintenanceRosterTest, KeptRosterFollowsEveryChangeThatMovesAUnitInOrOutOfThePass) {
  RosterScene scene;
  Side* side = scene.world.side;
  struct Case {
    const char* what;
    void (*change)(RosterScene& scene);
    int32_t required;
  };
  // Each case changes the world the cases before it left.
  const Case cases[] = {
      {"nothing changed", [](RosterScene&) {}, 4},
      {"a unit placed", [](RosterScene& s) { s.world.NewUnit(3); }, 7},
      {"a unit's record", [](RosterScene& s) { s.world.SetCost(s.ship, 10); }, 13},
      {"a unit to this side", [](RosterScene& s) { ASSERT_EQ(s.foreign->SetControlKind(1, kCtx), 1); }, 19},
      {"a unit away to the other side", [](RosterScene& s) { ASSERT_EQ(s.foreign->SetControlKind(2, kCtx), 1); },
       13},
      {"a unit made Existing", [](RosterScene& s) { ASSERT_EQ(s.idle->SetCreated(1, kCtx), 1); }, 15},
      {"a unit no longer Existing", [](RosterScene& s) { ASSERT_EQ(s.ship->SetCreated(0, kCtx), 1); }, 5},
      {"a mine suspended", [](RosterScene& s) { ASSERT_EQ(s.mine->SetSuspended(1, kCtx), 1); }, 5},
      {"a refinery placed", [](RosterScene& s) { s.world.NewFacility(facilities::kRefinery); }, 5},
      {"a unit's view off its parent", [](RosterScene& s) { ASSERT_EQ(s.idle->GetView(kEmpireView)->Detach(), 1); },
       3},
      {"that view back on it",
       [](RosterScene& s) {
         GameObj* view = s.idle->GetView(kEmpireView);
         ASSERT_EQ(s.world.objects().SideRoot(kEmpireView)->AttachChild(view, nullptr), 1);
       },
       5},
      // A regiment's key comes before every ship's and facility's: its incomplete entry ends the walk.
      {"the range's first entry incomplete",
       [](RosterScene& s) {
         s.regiment = s.world.objects().NewObject(type_code::kTroopReg, 1);
         ASSERT_NE(s.regiment, nullptr);
         ASSERT_EQ(s.regiment->GetView(kAllianceView)->Detach(), 1);
       },
       0},
      {"that entry complete again",
       [](RosterScene& s) {
         GameObj* view = s.regiment->GetView(kAllianceView);
         ASSERT_EQ(s.world.objects().SideRoot(kAllianceView)->AttachChild(view, nullptr), 1);
       },
       5},
      {"a unit's view unfiled", [](RosterScene& s) { ASSERT_EQ(UnregisterObject(s.idle->GetView(kAllianceView)), 1); },
       3},
  };
  ASSERT_EQ(side->RecomputeMaintenance(kCtx), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change(scene);
    EXPECT_EQ(side->RosterMatchesWalk(), 1);
    ASSERT_EQ(side->RecomputeMaintenance(kCtx), 1);
    EXPECT_EQ(side->GetMaintRequired(), c.required);
    EXPECT_EQ(side->Validate(), 1);
    EXPECT_EQ(side->RosterMatchesWalk(), 1);
  }
  // Unchanged, the roster is kept and is the walk's.
  const SideUnitRoster& kept = side->UnitRoster();
  EXPECT_EQ(&side->UnitRoster(), &kept);
  EXPECT_EQ(kept.facilities[0], (std::vector<ProductionFacility*>{scene.mine}));
  EXPECT_EQ(kept.facilities[1].size(), 2u);
  EXPECT_EQ(kept.facilities[1].front(), scene.refinery);
}

// The walk reads units alone: a fleet made Existing, given to the other side or made no longer Existing
// leaves the stamp and the kept roster as they were, where the same changes to a unit move it.
TEST(SideMaintenanceRosterTest, OnlyAUnitsChangesMoveTheRosterStamp) {
  RosterScene scene;
  Side* side = scene.world.side;
  GameObj* fleet = scene.world.objects().NewObject(type_code::kFleet, 1);
  ASSERT_NE(fleet, nullptr);
  ASSERT_EQ(side->RecomputeMaintenance(kCtx), 1);
  const SideUnitRoster* kept = &side->UnitRoster();
  const auto moves = [](const std::function<void()>& change) {
    const uint64_t before = UnitRosterStamp();
    change();
    return UnitRosterStamp() != before;
  };
  EXPECT_FALSE(moves([&] { ASSERT_EQ(fleet->SetCreated(1, kCtx), 1); }));
  EXPECT_FALSE(moves([&] { ASSERT_EQ(fleet->SetControlKind(2, kCtx), 1); }));
  EXPECT_FALSE(moves([&] { ASSERT_EQ(fleet->SetCreated(0, kCtx), 1); }));
  EXPECT_EQ(&side->UnitRoster(), kept);
  EXPECT_EQ(side->RosterMatchesWalk(), 1);
  EXPECT_TRUE(moves([&] { ASSERT_EQ(scene.idle->SetCreated(1, kCtx), 1); }));
  EXPECT_TRUE(moves([&] { ASSERT_EQ(scene.idle->SetControlKind(2, kCtx), 1); }));
  EXPECT_TRUE(moves([&] { ASSERT_EQ(scene.idle->SetCreated(0, kCtx), 1); }));
}

// The scrap timer picks one of the side's Existing, Completed units that cost maintenance, counted in key
// order, and only while capacity falls short of a requirement.
TEST_F(SideMaintenanceTest, ScrapTimerAsksOneCostlyUnitToScrapItself) {
  GameObj* free_unit = world_.NewUnit(0);
  GameObj* foreign = world_.NewUnit(4, 2);
  GameObj* unfinished = world_.NewUnfinishedUnit(6);
  GameObj* first = world_.NewUnit(3);
  GameObj* second = world_.NewUnit(5);
  ASSERT_EQ(side_->RecomputeMaintenance(kCtx), 1);
  ASSERT_EQ(side_->GetMaintDeficit(), 1);

  // Without a rules generator the draw is 0: the first costly unit in key order.
  ASSERT_EQ(side_->RunScrapTimer(kCtx), 1);
  EXPECT_EQ(first->GetAutoscrapRequest(), 1);
  EXPECT_EQ(first->GetDestroyedReason(), kDestroyedAutoscrap);
  for (const GameObj* spared : {free_unit, foreign, unfinished, second}) {
    EXPECT_EQ(spared->GetAutoscrapRequest(), 0) << spared->GetKey().Value();
  }
  EXPECT_EQ(static_cast<Side*>(side_->GetView(kAllianceView))->RunScrapTimer(kCtx), 0);
}

TEST_F(SideMaintenanceTest, SeededScrapDrawPicksAmongTheCostlyUnits) {
  std::vector<GameObj*> costly;
  for (int32_t i = 0; i < 4; ++i) costly.push_back(world_.NewUnit(2 + i));
  ASSERT_EQ(side_->RecomputeMaintenance(kCtx), 1);
  RandomGenerator generator(99);
  SetRulesRandomGenerator(&generator);
  RandomGenerator expected(99);
  const int32_t pick = expected.UniformBetween(0, 3);
  ASSERT_EQ(side_->RunScrapTimer(kCtx), 1);
  SetRulesRandomGenerator(nullptr);
  for (size_t i = 0; i < costly.size(); ++i) {
    EXPECT_EQ(costly[i]->GetAutoscrapRequest(), static_cast<int32_t>(i) == pick ? 1 : 0) << i;
  }
}

// Nothing is scrapped without any unit, while capacity covers both requirements, or when no unit costs
// maintenance; the timer stays armed while the deficit lasts.
TEST_F(SideMaintenanceTest, ScrapTimerLeavesUnitsAloneWithoutADeficitOrACostlyUnit) {
  ASSERT_EQ(side_->SetMaintRequired(5, kCtx), 1);  // a deficit with no unit object at all
  ASSERT_EQ(side_->GetMaintDeficit(), 1);
  EXPECT_EQ(side_->RunScrapTimer(kCtx), 1);

  GameObj* free_unit = world_.NewUnit(0);
  EXPECT_EQ(side_->RunScrapTimer(kCtx), 1);
  EXPECT_EQ(free_unit->GetAutoscrapRequest(), 0);
  EXPECT_EQ(side_->GetScrapTimer().IsActive(), 1);

  GameObj* costly = world_.NewUnit(8);
  world_.NewFacility(facilities::kMine);
  world_.NewFacility(facilities::kRefinery);
  ASSERT_EQ(side_->RecomputeMaintenance(kCtx), 1);
  ASSERT_EQ(side_->GetMaintDeficit(), 0);
  EXPECT_EQ(side_->GetScrapTimer().IsActive(), 0);
  EXPECT_EQ(side_->RunScrapTimer(kCtx), 1);
  EXPECT_EQ(costly->GetAutoscrapRequest(), 0);
}

}  // namespace
}  // namespace qor

// Tests of the system's order checks and view refresh: command sets, order targets, room, capacity,
// assault and bombardment rules, and what each detail level reveals to a side.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/objects/child_iterator.h"
#include "core/base/object_key_set.h"
#include "core/base/order_origin.h"
#include "world/fleet.h"
#include "world/system.h"
#include "world/system_rules_fixture.h"
#include "world/system_types.h"

namespace qor {
namespace {

using test::SystemRulesWorld;

// The result is cast without a check and dereferenced by the callers, so the system must have a
// view for the side asked for.
System* ViewOfSystemOrders(const System* system, int32_t side) { return static_cast<System*>(system->GetView(side)); }

// Fills in only the side and the order type; the other fields keep their defaults.
OrderOrigin OrderSystemOrders(int32_t side, int32_t type) {
  OrderOrigin origin;
  origin.side = side;
  origin.orderTypeId = type;
  return origin;
}

// ---------------------------------------------------------------------------------------------------------
// Command sets and order targets

TEST(SystemOrdersTest, EachSelectionModeHasItsOwnCommandSet) {
  struct Case {
    int32_t mode;
    std::vector<int32_t> codes;  // empty: the mode has no set
  };
  // Bit 0 is dropped before the lookup, so 5 acts as 4, and 1 acts as 0, which has no set. Mode 12
  // is 8 and 4 together and has none either: sets are not merged.
  const Case cases[] = {
      {4, {0x200, 0x214, 0x216}},
      {5, {0x200, 0x214, 0x216}},  // bit 0 is ignored
      {8, {0x200, 0x201, 0x202}},
      {16, {0x200, 0x201, 0x202, 0x220, 0x221, 0x222, 0x223, 0x234}},
      {64, {0x250}},
      {0, {}},
      {1, {}},
      {2, {}},
      {32, {}},
      {12, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // The map starts with an entry that belongs to no set, so the comparison below also shows that
    // the call replaces old contents instead of adding to them.
    CommandCodeMap codes{{7, 1}};
    const int32_t has_set = c.codes.empty() ? 0 : 1;
    EXPECT_EQ(System::GetAllowedCommandsForMode(c.mode, &codes), has_set);
    if (has_set) {
      std::vector<int32_t> listed;
      for (const auto& [code, value] : codes) listed.push_back(code);
      EXPECT_EQ(listed, c.codes);
    }
    // Code 0x203 is in none of the sets and must be refused in every mode.
    for (int32_t code : {0x200, 0x214, 0x201, 0x220, 0x234, 0x250, 0x203}) {
      CheckResult result;
      // The return value says whether the mode has a set, and the result says whether the code is
      // in it. Mode 8 with 0x214 returns 1 and mode 0 returns 0, yet both leave the refusal 0x17.
      EXPECT_EQ(System::CheckCommandAllowedForMode(c.mode, code, &result), has_set) << code;
      const bool allowed = std::find(c.codes.begin(), c.codes.end(), code) != c.codes.end();
      EXPECT_EQ(result, allowed ? CheckResult::Accepted() : CheckResult::General(0x17)) << code;
    }
  }
}

TEST(SystemOrdersTest, OrderTargetsAreTheOrderingSidesExistingChildrenOfTheMode) {
  SystemRulesWorld world;
  System* system = world.NewSystem(1, true);
  ASSERT_NE(system, nullptr);
  ASSERT_EQ(system->SetSystemEnergy(5, world.ctx()), 1);
  GameObj* regiment = world.Add(system, test::kArmyRegiment, 1);
  GameObj* squadron = world.Add(system, test::forces::kFighters, 1);
  GameObj* defence = world.Add(system, test::facilities::kDefense22, 1);
  GameObj* shipyard = world.Add(system, test::facilities::kShipyard, 1);
  Fleet* fleet = world.AddFleet(system, 1);
  // A second side's fleet stands at the same system, so the fleet cases fail if the keys are not
  // filtered by the ordering side.
  Fleet* enemy = world.AddFleet(system, 2);
  ASSERT_NE(enemy, nullptr);

  struct Case {
    const char* what;
    int32_t side;
    int32_t mode;
    int32_t order;
    int32_t result;
    std::vector<ObjectKey> keys;
  };
  // Mode 8 covers regiments, squadrons and defences, but the order narrows it: 0x200 takes the
  // defence and 0x201 leaves it out. The shipyard belongs to mode 4. An order without targets
  // returns 1 with no keys, while a mode or side that cannot be served returns 0. Mode 17 is 16
  // with bit 0 ignored, and 24 combines 16 and 8, which is refused.
  const Case cases[] = {
      {"the system itself", 1, 0, 0x201, 1, {system->GetKey()}},
      {"mode 1 is the system too", 3, 1, 0x201, 1, {system->GetKey()}},
      {"fleets", 1, 16, 0x201, 1, {fleet->GetKey()}},
      {"the other side's fleets", 2, 17, 0x201, 1, {enemy->GetKey()}},
      {"units to scrap", 1, 8, 0x200, 1, {regiment->GetKey(), squadron->GetKey(), defence->GetKey()}},
      {"units to move", 1, 8, 0x201, 1, {regiment->GetKey(), squadron->GetKey()}},
      {"an order without targets", 1, 8, 0x220, 1, {}},
      {"facilities to scrap", 1, 4, 0x200, 1, {shipyard->GetKey()}},
      {"fleets for side 3", 3, 16, 0x201, 0, {}},
      {"mode 32", 1, 32, 0x201, 0, {}},
      {"two modes at once", 1, 24, 0x201, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const OrderOrigin origin = OrderSystemOrders(c.side, c.order);
    ObjectKeySet keys;
    // This key must be gone in every case, including those that return 0, because they too expect
    // an empty set.
    keys.InsertKey(ObjectKey(0x08000999u));  // cleared first
    EXPECT_EQ(system->CollectKeys(&origin, c.mode, &keys), c.result);
    std::vector<ObjectKey> got;
    for (const auto& [key, node] : keys.GetItems()) got.push_back(key);
    EXPECT_EQ(got, c.keys);
  }
  // A missing origin and a missing key set are answered with 0.
  EXPECT_EQ(system->CollectKeys(nullptr, 16, nullptr), 0);
}

// ---------------------------------------------------------------------------------------------------------
// Entry, room and capacity

TEST(SystemOrdersTest, AnUnpopulatedNeutralSystemLetsEitherSidesTroopsIn) {
  struct Case {
    int32_t side;
    bool populated;
    TypeKey unit;
    int32_t unit_side;
    CheckResult result;
  };
  // Entry under this rule needs three things: a neutral system, no population, and a regiment as
  // the unit. Each of the last three cases breaks just one of them and gets 0x24.
  const Case cases[] = {
      {3, false, test::kArmyRegiment, 1, CheckResult::Accepted()},
      {3, false, test::kGuardLegion, 2, CheckResult::Accepted()},
      {3, true, test::kArmyRegiment, 1, CheckResult::General(0x24)},
      {1, false, test::kGuardLegion, 2, CheckResult::General(0x24)},
      {3, false, test::forces::kFighters, 1, CheckResult::General(0x24)},
  };
  for (const Case& c : cases) {
    SystemRulesWorld world;
    System* system = world.NewSystem(c.side, c.populated);
    ASSERT_NE(system, nullptr);
    // The unit is created under the side root, outside the system, because the check is about a
    // unit that is still to arrive.
    GameObj* unit = world.world().SideRoot()->CreateChild(c.unit, c.unit_side, world.ctx(), 1, 1);
    ASSERT_NE(unit, nullptr);
    CheckResult result;
    // The call returns 1 for refusals as well; the verdict is in the result.
    EXPECT_EQ(system->CheckMayEnter(unit, &result), 1);
    EXPECT_EQ(result, c.result) << c.side << " " << c.populated << " " << c.unit_side;
  }
}

TEST(SystemOrdersTest, RoomForOrdersFollowsSideStateAndBlockade) {
  // A range runs from its first type code up to, but not including, its second: fleets end at
  // 0x10, where troops begin.
  constexpr TypeCodeRange kTroops{0x10, 0x14};
  constexpr TypeCodeRange kFleets{0x08, 0x10};
  constexpr TypeCodeRange kRoles{0x30, 0x40};
  struct Case {
    const char* what;
    bool blockade;
    bool destroyed;
    int32_t side;
    int32_t order;
    TypeCodeRange range;
    CheckResult result;
  };
  // Refusals peculiar to systems carry 0x90 and a number of their own: 4 for the blockade here, 1
  // to 3 for capacity and 5 and 6 for assaults in the tests below.
  const CheckResult kBlockaded{0x90, 4};
  // Blockade, foreign side and destruction each stop troops, but none of them stops a fleet. Under
  // blockade characters also pass, and order 0x3F0 lets even troops through.
  const Case cases[] = {
      {"troops", false, false, 1, 0x204, kTroops, CheckResult::Accepted()},
      {"troops under blockade", true, false, 1, 0x204, kTroops, kBlockaded},
      {"fleets under blockade", true, false, 1, 0x204, kFleets, CheckResult::Accepted()},
      {"characters under blockade", true, false, 1, 0x241, kRoles, CheckResult::Accepted()},
      {"order 0x3f0 under blockade", true, false, 1, 0x3F0, kTroops, CheckResult::Accepted()},
      {"another side's troops", false, false, 2, 0x204, kTroops, CheckResult::General(0x24)},
      {"another side's fleet", false, false, 2, 0x204, kFleets, CheckResult::Accepted()},
      {"a mission of another side", false, false, 2, 0x240, kRoles, CheckResult::Accepted()},
      {"troops to a destroyed system", false, true, 1, 0x204, kTroops, CheckResult::General(0x22)},
      {"a fleet to a destroyed system", false, true, 1, 0x204, kFleets, CheckResult::Accepted()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SystemRulesWorld world;
    System* system = world.NewSystem(1, true);
    ASSERT_NE(system, nullptr);
    // The flag is set directly, so no enemy fleet is needed and nothing else about the system
    // changes with it.
    if (c.blockade) {
      ASSERT_EQ(system->SetBlockade(1, world.ctx()), 1);
    }
    if (c.destroyed) {
      ASSERT_EQ(system->Destroy(11, world.ctx()), 1);
    }
    CheckResult result;
    EXPECT_EQ(system->CheckRoomFor(c.side, c.side, c.order, c.range, &result), 1);
    EXPECT_EQ(result, c.result);
  }
}

TEST(SystemOrdersTest, SlotsLimitFacilitiesAndOneBattleStationFitsAtASystem) {
  SystemRulesWorld world;
  System* system = world.NewSystem(1, true);
  ASSERT_NE(system, nullptr);
  // One energy slot limits the facilities and one slot of raw material limits the mines, so the
  // two limits can be told apart below.
  ASSERT_EQ(system->SetSystemEnergy(1, world.ctx()), 1);
  ASSERT_EQ(system->SetSystemRawMaterial(1, world.ctx()), 1);
  // Two facilities the system has not yet been told of: one more than its slots.
  ASSERT_NE(system->CreateChild(test::facilities::kDefense22, 1, world.ctx(), 1, 1), nullptr);
  ASSERT_NE(system->CreateChild(TypeKey(0x2C000001u), 1, world.ctx(), 1, 1), nullptr);

  struct Case {
    const char* what;
    TypeCodeRange range;
    int32_t applies;
    int32_t unlimited;
    int32_t free_count;
    CheckResult result;
  };
  // One energy slot less two facilities gives -1, and one raw material slot less one mine gives 0;
  // both are refused, so a unit needs at least one free. Where the kind is unlimited, the count
  // stays 0 and carries no meaning. Capital ships do not apply because they are not direct
  // children of a system.
  const Case cases[] = {
      {"facilities", {0x20, 0x30}, 1, 0, -1, {0x90, 1}},
      {"mines", {0x2C, 0x2D}, 1, 0, 0, {0x90, 2}},
      {"regiments", {0x10, 0x14}, 1, 1, 0, CheckResult::Accepted()},
      {"fleets", {0x08, 0x10}, 1, 1, 0, CheckResult::Accepted()},
      {"managers", {0xA0, 0xB0}, 1, 1, 0, CheckResult::Accepted()},
      {"capital ships", {0x14, 0x18}, 0, 0, 0, CheckResult::Accepted()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No case expects -1 for the first two outputs, so one that the call leaves unwritten makes
    // the test fail.
    int32_t applies = -1;
    int32_t unlimited = -1;
    int32_t free_count = -1;
    CheckResult result;
    EXPECT_EQ(system->GetFreeCapacity(c.range, kFilterExisting, &applies, &unlimited, &free_count, &result),
              1);
    EXPECT_EQ(applies, c.applies);
    EXPECT_EQ(unlimited, c.unlimited);
    EXPECT_EQ(free_count, c.free_count);
    EXPECT_EQ(result, c.result);
  }

  // The battle station: room for one until one is in any fleet at the system.
  int32_t applies = -1;
  int32_t unlimited = -1;
  int32_t free_count = -1;
  CheckResult result;
  constexpr TypeCodeRange kStations{0x18, 0x1C};
  ASSERT_EQ(
      system->GetNestedFreeCapacity(kStations, kFilterExisting, &applies, &unlimited, &free_count, &result),
      1);
  EXPECT_EQ(free_count, 1);
  // The station arrives in a side 2 fleet at a side 1 system, which shows that the limit of one is
  // shared by both sides.
  ASSERT_NE(world.AddFleet(system, 2, test::forces::kBattleStation), nullptr);
  ASSERT_EQ(
      system->GetNestedFreeCapacity(kStations, kFilterExisting, &applies, &unlimited, &free_count, &result),
      1);
  EXPECT_EQ(applies, 1);
  EXPECT_EQ(unlimited, 0);
  EXPECT_EQ(free_count, 0);
  EXPECT_EQ(result, (CheckResult{0x90, 3}));
  // The nested query looks into the fleets at the system, so capital ships, which did not apply to
  // the direct query above, are answered here as unlimited.
  ASSERT_EQ(system->GetNestedFreeCapacity({0x14, 0x18}, kFilterExisting, &applies, &unlimited, &free_count,
                                          &result),
            1);
  EXPECT_EQ(unlimited, 1);
  EXPECT_EQ(result, CheckResult::Accepted());
}

// ---------------------------------------------------------------------------------------------------------
// Assault and bombardment

TEST(SystemOrdersTest, AnAssaultNeedsABlockadeAndFewerDefencesThanTheLimit) {
  struct Case {
    const char* what;
    bool blockade;
    int32_t defences;
    bool destroyed;
    CheckResult assault;
    CheckResult bombard;
  };
  // An assault needs a blockade, else {0x90, 6}, and at most one defence: the second brings {0x90,
  // 5}. A bombardment ignores both conditions. Only destruction refuses the two alike.
  const Case cases[] = {
      {"no blockade", false, 0, false, {0x90, 6}, CheckResult::Accepted()},
      {"blockaded", true, 1, false, CheckResult::Accepted(), CheckResult::Accepted()},
      {"blockaded, two defences", true, 2, false, {0x90, 5}, CheckResult::Accepted()},
      {"destroyed", true, 0, true, CheckResult::General(0x22), CheckResult::General(0x22)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SystemRulesWorld world;
    System* system = world.NewSystem(2, true);
    ASSERT_NE(system, nullptr);
    // The energy must come first, since each defence takes up a slot.
    ASSERT_EQ(system->SetSystemEnergy(5, world.ctx()), 1);
    for (int32_t i = 0; i < c.defences; ++i) {
      ASSERT_NE(world.Add(system, test::facilities::kDefense24, 2), nullptr);
    }
    if (c.blockade) {
      ASSERT_EQ(system->SetBlockade(1, world.ctx()), 1);
    }
    if (c.destroyed) {
      ASSERT_EQ(system->Destroy(11, world.ctx()), 1);
    }
    const OrderOrigin order = OrderSystemOrders(1, 0x221);
    CheckResult result;
    EXPECT_EQ(system->CheckAssault(order, &result), 1);
    EXPECT_EQ(result, c.assault);
    // The result still holds the assault's verdict, so this call must overwrite it: without a
    // blockade it goes from {0x90, 6} to accepted.
    EXPECT_EQ(system->CheckBombard(order, &result), 1);
    EXPECT_EQ(result, c.bombard);
  }
}

// ---------------------------------------------------------------------------------------------------------
// View refresh

TEST(SystemOrdersTest, EachDetailLevelRevealsItsOwnPartOfTheSystem) {
  struct Case {
    int32_t level;
    int32_t explored;  // 1 when the view learns Explored and Populated
    int32_t loyalty;
    int32_t energy;
    int32_t uprising;
    int32_t regiment;    // 1 when the regiment's copy comes under the view
    int32_t fleet_ship;  // 1 when the fleet's ship's copy comes under the fleet's view
  };
  // Levels are not cumulative. Level 2 shows the energy but not the loyalty that level 1 shows,
  // and level 3 shows only the regiment besides the basics. Levels 8 and 10 show everything
  // listed, 11 all but the fleet's ship, and 12 nothing beyond Explored and Populated. Levels 0,
  // 13 and -1 reveal nothing.
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0, 0},  {1, 1, 1, 0, 0, 0, 0},  {2, 1, 0, 1, 0, 0, 0},  {3, 1, 0, 0, 0, 1, 0},
      {5, 1, 0, 0, 0, 0, 1},  {6, 1, 1, 0, 1, 0, 1},  {8, 1, 1, 1, 1, 1, 1},  {10, 1, 1, 1, 1, 1, 1},
      {11, 1, 1, 1, 1, 1, 0}, {12, 1, 0, 0, 0, 0, 0}, {13, 0, 0, 0, 0, 0, 0}, {-1, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    SystemRulesWorld world;
    // A neutral system of type 0x92: neither side follows it, so its views keep what they were last shown.
    System* system = world.NewSystem(3, true, test::kSystem101);
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(system->SetExplored(1, world.ctx()), 1);
    ASSERT_EQ(system->SetLoyalty(55, world.ctx()), 1);  // too little to give it a side
    ASSERT_EQ(system->SetSystemEnergy(6, world.ctx()), 1);
    ASSERT_EQ(system->SetUprising(1, world.ctx()), 1);
    GameObj* regiment = system->CreateChild(test::kArmyRegiment, 3, world.ctx(), 1, 1);
    ASSERT_NE(regiment, nullptr);
    Fleet* fleet = world.AddFleet(system, 2);
    ASSERT_NE(fleet, nullptr);
    System* view = ViewOfSystemOrders(system, kAllianceView);
    // A frozen view does not follow the system, so whatever it knows after the reveal was put
    // there by the reveal.
    ASSERT_EQ(view->GetVisibilityMode(), kVisibilityFrozen);
    const GameObj* fleet_view = fleet->GetView(kAllianceView);
    const GameObj* ship_view = fleet->FirstChild()->GetView(kAllianceView);
    const GameObj* regiment_view = regiment->GetView(kAllianceView);
    // A copy that is already in place before the reveal says nothing about the level, so its check
    // below is skipped.
    const bool ship_was_there = ship_view->GetParent() == fleet_view;
    const bool regiment_was_there = regiment_view->GetParent() == view;

    // Levels that reveal nothing, such as 13 and -1, return 1 too.
    EXPECT_EQ(system->RevealToSide(c.level, 1, world.ctx()), 1);
    EXPECT_EQ(view->GetExplored(), c.explored);
    EXPECT_EQ(view->GetPopulated(), c.explored);
    // The view holds 50 until it is shown the real 55, so the two values tell a revealed loyalty
    // from the one it started with.
    EXPECT_EQ(view->GetLoyalty(), c.loyalty ? 55 : 50);
    EXPECT_EQ(view->GetSystemEnergy(), c.energy ? 6 : 0);
    EXPECT_EQ(view->GetUprising(), c.uprising);
    if (!regiment_was_there) {
      EXPECT_EQ(regiment_view->GetParent() == view, c.regiment == 1);
    }
    if (!ship_was_there) {
      EXPECT_EQ(ship_view->GetParent() == fleet_view, c.fleet_ship == 1);
    }
  }
}

TEST(SystemOrdersTest, RevealToAnotherSideOrWithoutAViewDoesNothing) {
  SystemRulesWorld world;
  System* system = world.NewSystem(3, true);
  ASSERT_NE(system, nullptr);
  ASSERT_EQ(system->SetSystemEnergy(6, world.ctx()), 1);
  // Level 10 would show side 1 or 2 the energy, so two views still at 0 prove that sides 0 and 3
  // were turned away.
  for (int32_t side : {0, 3}) {
    EXPECT_EQ(system->RevealToSide(10, side, world.ctx()), 1);
  }
  EXPECT_EQ(ViewOfSystemOrders(system, kAllianceView)->GetSystemEnergy(), 0);
  EXPECT_EQ(ViewOfSystemOrders(system, kEmpireView)->GetSystemEnergy(), 0);
  // A system constructed on its own, outside the world, has no views to refresh; the call must
  // cope with that and still return 1.
  SystemType90 bare;
  EXPECT_EQ(bare.RevealToSide(10, 1, world.ctx()), 1);
}

}  // namespace
}  // namespace qor

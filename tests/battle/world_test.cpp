// The battle world: its generator, the queries the passes share, groups, unit names, the log and the tick.
#include "battle/world.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <tuple>
#include <vector>

#include "battle/battle.h"
#include "battle/battle_state.h"
#include "battle/screen_frame.h"
#include "support/battle_fixture.h"

namespace qor::battle {
namespace {

using test::BattleSetupBuilder;

World WorldOfSetup(const BattleSetup& setup) {
  std::unique_ptr<Battle> battle = Battle::Create(setup, BattleOptions{});
  EXPECT_NE(battle, nullptr);
  return battle != nullptr ? battle->GetWorld() : World{};
}

// Outputs worked out by hand from the generator's step and output formulas.
TEST(BattleGenerator, DrawsByTheFormulasFromEachSeed) {
  struct Case {
    uint32_t seed;
    uint64_t seededState;
    std::array<uint32_t, 3> outputs;
  };
  const Case cases[] = {
      {0, 0x413d961cd6d05809ULL, {0x7627b0ca, 0x3f4eebf4, 0x0acb0828}},
      {1, 0x998f8a4a2365d736ULL, {0xb0a7063e, 0x204dbb36, 0x4fc6e7c4}},
      {0xdeadbeef, 0xd400908e422e790cULL, {0x052c7320, 0x1f932259, 0xcbdb7900}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    World world;
    world.SeedRandom(c.seed);
    EXPECT_EQ(world.rngState, c.seededState);
    EXPECT_EQ(world.rngIncrement, 0xb74ee3dULL);
    for (uint32_t expected : c.outputs) EXPECT_EQ(world.NextRandom(), expected);
  }
}

TEST(BattleGenerator, TheUnseededWorldStartsFromItsDefaultState) {
  World world;
  EXPECT_EQ(world.rngState, 0x853c49e6748fea9bULL);
  EXPECT_EQ(world.NextRandom(), 0x152ca78du);
  EXPECT_EQ(world.NextRandom(), 0x027c6003u);
  EXPECT_EQ(world.NextRandom(), 0xcb07bbf3u);
}

TEST(BattleGenerator, BelowNAndFractionsScaleTheOutput) {
  World world;
  world.SeedRandom(1);
  EXPECT_EQ(world.RandomBelow(6), 4u);   // 0xb0a7063e * 6 >> 32
  EXPECT_EQ(world.RandomBelow(6), 0u);   // 0x204dbb36 * 6 >> 32
  // n = 2^32 - 1 needs the 64-bit product: the output less one.
  EXPECT_EQ(world.RandomBelow(0xffffffffu), 0x4fc6e7c3u);
  world.SeedRandom(0);
  EXPECT_EQ(world.RandomFraction(), static_cast<float>(0x7627b0) / 16777216.0f);
  EXPECT_EQ(world.RandomFraction(), static_cast<float>(0x3f4eeb) / 16777216.0f);
  EXPECT_EQ(world.RandomBelow(0xffffffffu), 0x0acb0827u);
  EXPECT_EQ(world.RandomBelow(1), 0u);
  EXPECT_EQ(world.RandomBelow(0), 0u);
}

TEST(BattleWorldQueries, ADockedSquadronTakesPartOnlyWhileItsCarrierIsInPlay) {
  BattleSetupBuilder builder;
  const int32_t carrier = builder.AddShip(0);
  const int32_t aboard = builder.AddSquadron(0, carrier);
  const int32_t reserve = builder.AddSquadron(0, -1);
  World world = WorldOfSetup(builder.Setup());
  for (int32_t unit : {aboard, reserve}) {
    world.units[static_cast<size_t>(unit)].inPlay = 0;
    world.units[static_cast<size_t>(unit)].state = 0;
    world.SquadronOf(unit)->state = 0;
  }
  world.SquadronOf(aboard)->homeCarrier = carrier;
  world.SquadronOf(reserve)->homeCarrier = -1;
  world.units[static_cast<size_t>(carrier)].inPlay = 1;
  EXPECT_TRUE(world.TakesPart(aboard));
  EXPECT_TRUE(world.TakesPart(reserve));
  world.units[static_cast<size_t>(carrier)].inPlay = 0;
  world.units[static_cast<size_t>(carrier)].state = static_cast<uint8_t>(UnitState::kDestroyed);
  EXPECT_FALSE(world.TakesPart(aboard));
  EXPECT_TRUE(world.TakesPart(reserve));
  EXPECT_FALSE(world.TakesPart(-1));
  EXPECT_FALSE(world.TakesPart(99));
}

TEST(BattleWorldQueries, FractionsClampAndGiveTheNeutralAnswerWithoutARecord) {
  BattleSetupBuilder builder;
  const int32_t ship = builder.AddShip(0);
  const int32_t squadron = builder.AddSquadron(0, -1, 4, 4);
  const int32_t admiral = builder.AddCharacter(0, ship, true);
  const int32_t station = builder.AddStation(1);
  World world = WorldOfSetup(builder.Setup());
  world.classes[static_cast<size_t>(ship)].hullMax = 1000;
  world.classes[static_cast<size_t>(ship)].shieldMax = 400;
  world.ShipOf(ship)->hull = 1500;
  world.ShipOf(ship)->shields = 100;
  EXPECT_EQ(world.HullFraction(ship), 1.0f);
  EXPECT_EQ(world.ShieldFraction(ship), 0.25f);
  world.classes[static_cast<size_t>(ship)].shieldMax = 0;
  EXPECT_EQ(world.ShieldFraction(ship), 0.0f);

  Squadron& wing = *world.SquadronOf(squadron);
  world.classes[static_cast<size_t>(squadron)].fighterShields = 2;
  for (int k = 0; k < 4; ++k) {
    const FighterRef craft = world.fighters[static_cast<size_t>(wing.firstFighter + k)];
    craft.alive = k < 2 ? 1 : 0;
    craft.shields = 1;
  }
  wing.alive = 2;
  EXPECT_EQ(world.HullFraction(squadron), 0.5f);
  EXPECT_EQ(world.ShieldFraction(squadron), 0.5f);  // 2 shield points of 2 x 2

  EXPECT_EQ(world.ShieldFraction(station), 1.0f);
  EXPECT_EQ(world.ShieldFraction(99), 1.0f);
  EXPECT_EQ(world.HullFraction(admiral), 0.0f);
  EXPECT_EQ(world.HullFraction(-1), 0.0f);
}

TEST(BattleWorldQueries, StatusBitsAddTheDynamicCategoriesToTheClassOnes) {
  BattleSetupBuilder builder;
  const int32_t ship = builder.AddShip(1);
  World world = WorldOfSetup(builder.Setup());
  UnitClass& unitClass = world.classes[static_cast<size_t>(ship)];
  unitClass.categories = CategoryBit(TargetCategory::kHeavyShips);
  unitClass.hullMax = 1000;
  unitClass.shieldMax = 100;
  Ship& record = *world.ShipOf(ship);
  record.hull = 1000;
  record.shields = 50;
  EXPECT_EQ(world.StatusBits(ship), CategoryBit(TargetCategory::kHeavyShips) | CategoryBit(TargetCategory::kNearest));
  record.hull = 400;
  record.shields = 0;
  record.withdrawing = 1;
  record.tractorPull = 2;
  EXPECT_EQ(world.StatusBits(ship), CategoryBit(TargetCategory::kHeavyShips) | CategoryBit(TargetCategory::kShieldsDown) |
                                        CategoryBit(TargetCategory::kDamaged) | CategoryBit(TargetCategory::kWithdrawing) |
                                        CategoryBit(TargetCategory::kTractored) | CategoryBit(TargetCategory::kNearest));
  EXPECT_TRUE(world.IsWithdrawing(ship));
}

// A unit's standing looks up its record once for its hit points and its status (a squadron's craft walked
// once for its hit points and its shields): it must give what HitPoints and StatusBits give, for a ship and
// a squadron with every status bit on either side of its threshold, and for no unit at all.
TEST(BattleWorldQueries, AUnitsStandingIsItsHitPointsAndStatusBits) {
  BattleSetupBuilder builder;
  const int32_t ship = builder.AddShip(1);
  const int32_t squadron = builder.AddSquadron(1);
  const World start = WorldOfSetup(builder.Setup());
  const Squadron& flight = *start.SquadronOf(squadron);
  ASSERT_GE(flight.fighterCount, 3);
  ASSERT_EQ(flight.fighterCount % 2, 0);
  const auto first = static_cast<size_t>(flight.firstFighter);
  // Loses the squadron's last `count` craft.
  static constexpr auto kLoseCraft = [](World& world, size_t first, int32_t squadron, int count) {
    Squadron& flight = *world.SquadronOf(squadron);
    for (int k = flight.fighterCount - count; k < flight.fighterCount; ++k) {
      world.fighters[first + static_cast<size_t>(k)].alive = 0;
    }
    flight.alive -= count;
  };
  struct Case {
    const char* name;
    void (*change)(World&, size_t first, int32_t squadron, int32_t ship);
  };
  const Case cases[] = {
      {"as set up", [](World&, size_t, int32_t, int32_t) {}},
      {"shields only on a lost craft",
       [](World& world, size_t first, int32_t squadron, int32_t) {
         Squadron& flight = *world.SquadronOf(squadron);
         for (int k = 0; k < flight.fighterCount; ++k) world.fighters[first + static_cast<size_t>(k)].shields = 0;
         world.fighters[first].shields = 5;
         world.fighters[first].alive = 0;
         --flight.alive;
       }},
      {"no shields at all",
       [](World& world, size_t first, int32_t squadron, int32_t ship) {
         for (int k = 0; k < world.SquadronOf(squadron)->fighterCount; ++k) {
           world.fighters[first + static_cast<size_t>(k)].shields = 0;
         }
         world.ShipOf(ship)->shields = 0;
       }},
      {"classes without shields",
       [](World& world, size_t, int32_t squadron, int32_t ship) {
         world.classes[static_cast<size_t>(squadron)].fighterShields = 0;
         world.classes[static_cast<size_t>(ship)].shieldMax = 0;
       }},
      {"every craft lost",
       [](World& world, size_t first, int32_t squadron, int32_t) {
         Squadron& flight = *world.SquadronOf(squadron);
         for (int k = 0; k < flight.fighterCount; ++k) world.fighters[first + static_cast<size_t>(k)].alive = 0;
         flight.alive = 0;
       }},
      {"half the hull and half the craft left",
       [](World& world, size_t first, int32_t squadron, int32_t ship) {
         world.ShipOf(ship)->hull = world.classes[static_cast<size_t>(ship)].hullMax * 0.5f;
         kLoseCraft(world, first, squadron, world.SquadronOf(squadron)->fighterCount / 2);
       }},
      {"just under half of either left",
       [](World& world, size_t first, int32_t squadron, int32_t ship) {
         world.ShipOf(ship)->hull = std::nextafter(world.classes[static_cast<size_t>(ship)].hullMax * 0.5f, 0.0f);
         kLoseCraft(world, first, squadron, world.SquadronOf(squadron)->fighterCount / 2 + 1);
       }},
      {"both withdrawing, the ship held by a tractor beam",
       [](World& world, size_t, int32_t squadron, int32_t ship) {
         world.ShipOf(ship)->withdrawing = 1;
         world.ShipOf(ship)->tractorPull = 0.5f;
         world.SquadronOf(squadron)->withdrawing = 1;
       }},
  };
  uint32_t shipBits = 0;
  uint32_t squadronBits = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world = start;
    c.change(world, first, squadron, ship);
    const auto none = static_cast<int32_t>(world.units.size());
    for (const int32_t unit : {squadron, ship, -1, none}) {
      const UnitStanding standing = world.FreshStanding(unit);
      EXPECT_EQ(standing.hitPoints, world.HitPoints(unit));
      EXPECT_EQ(standing.status, world.StatusBits(unit));
    }
    shipBits |= world.StatusBits(ship);
    squadronBits |= world.StatusBits(squadron);
  }
  // The cases reach every bit the standing works out, a squadron never being tractored.
  const uint32_t tractored = CategoryBit(TargetCategory::kTractored);
  for (const TargetCategory category : {TargetCategory::kShieldsDown, TargetCategory::kDamaged,
                                        TargetCategory::kWithdrawing, TargetCategory::kTractored}) {
    EXPECT_NE(shipBits & CategoryBit(category), 0u) << static_cast<int>(category);
    if (CategoryBit(category) != tractored) EXPECT_NE(squadronBits & CategoryBit(category), 0u);
  }
  World lost = start;
  cases[1].change(lost, first, squadron, ship);
  EXPECT_NE(lost.StatusBits(squadron) & CategoryBit(TargetCategory::kShieldsDown), 0u);
  World half = start;
  cases[5].change(half, first, squadron, ship);
  EXPECT_EQ(half.StatusBits(ship) & CategoryBit(TargetCategory::kDamaged), 0u);
  EXPECT_EQ(half.StatusBits(squadron) & CategoryBit(TargetCategory::kDamaged), 0u);
}

// The record lookups tell a bad index by one comparison each: a negative unit, group or slot, or one at
// or past the end of its list, finds nothing; the last of each list is found.
TEST(BattleWorldQueries, AnIndexOrSlotOutsideItsListFindsNoRecord) {
  World world;
  world.units.resize(3);
  world.classes.resize(3);
  world.ships.resize(2);
  world.AddGroup(0, false, "Task Force 1");
  for (int32_t unit = 0; unit < 3; ++unit) {
    world.units[static_cast<size_t>(unit)].kind = static_cast<uint8_t>(UnitKind::kShip);
    world.units[static_cast<size_t>(unit)].slot = unit;
  }
  constexpr int32_t kLowest = std::numeric_limits<int32_t>::min();
  constexpr int32_t kHighest = std::numeric_limits<int32_t>::max();
  for (const int32_t unit : {-1, kLowest, 3, kHighest}) {
    SCOPED_TRACE(unit);
    EXPECT_FALSE(world.ValidUnit(unit));
    EXPECT_EQ(world.ShipOf(unit), nullptr);
    EXPECT_EQ(world.ClassIfAny(unit), nullptr);
    EXPECT_EQ(world.GroupAt(unit), nullptr);
  }
  EXPECT_EQ(world.GroupAt(0), &world.groups[0]);
  EXPECT_EQ(world.ClassIfAny(2), &world.classes[2]);
  EXPECT_EQ(world.ShipOf(1), &world.ships[1]);
  // Unit 2 names a slot past the two ships, then slots outside the list either way.
  for (const int32_t slot : {2, -1, kLowest, kHighest}) {
    SCOPED_TRACE(slot);
    world.units[2].slot = slot;
    EXPECT_TRUE(world.ValidUnit(2));
    EXPECT_EQ(world.ShipOf(2), nullptr);
  }
}

TEST(BattleWorldQueries, CommandGainAndReductionFollowTheSidesCommand) {
  World world;
  world.sides[1].command = 0.5f;
  EXPECT_EQ(world.CommandGain(0), 1.0f);
  EXPECT_EQ(world.CommandGain(1), 2.0f);
  EXPECT_EQ(world.CommandReduction(1), 0.8f);
  EXPECT_EQ(world.CommandGain(0x101), 2.0f);  // the side's low 8 bits
  EXPECT_EQ(OpponentOf(0), 1);
  EXPECT_EQ(OpponentOf(1), 0);
  EXPECT_EQ(OpponentOf(7), 0);
}

TEST(BattleWorldGroups, NewGroupsTakeTheDefaultsAndStaggerTheirDecisions) {
  World world;
  for (int i = 0; i < 21; ++i) world.AddGroup(1, i % 2 == 1, "Task Force " + std::to_string(i + 1));
  const Group& last = world.groups.back();
  EXPECT_EQ(last.id, 20);
  EXPECT_EQ(last.nextDecisionTick, 0);
  EXPECT_EQ(world.groups[7].nextDecisionTick, 7);
  EXPECT_EQ(world.groups[7].isFlight, 1);
  EXPECT_EQ(last.shipDoctrine, ShipDoctrine{});
  EXPECT_EQ(last.flightDoctrine, FlightDoctrine{});
  EXPECT_EQ(last.target, -1);
  EXPECT_EQ(last.approachTarget, -1);
  EXPECT_EQ(world.GroupAt(21), nullptr);
  EXPECT_EQ(world.GroupAt(-1), nullptr);
}

TEST(BattleWorldGroups, MovingUnitsKeepsMembersSortedAndSingle) {
  World world;
  world.units.resize(6);
  const int32_t first = world.AddGroup(0, false, "Task Force 1");
  const int32_t second = world.AddGroup(0, false, "Task Force 2");
  for (int32_t unit : {4, 1, 3}) world.MoveToGroup(unit, first);
  EXPECT_EQ(world.groups[0].members, (std::vector<int32_t>{1, 3, 4}));
  world.MoveToGroup(3, first);
  EXPECT_EQ(world.groups[0].members, (std::vector<int32_t>{1, 3, 4}));
  world.MoveToGroup(3, second);
  EXPECT_EQ(world.groups[0].members, (std::vector<int32_t>{1, 4}));
  EXPECT_EQ(world.groups[1].members, (std::vector<int32_t>{3}));
  EXPECT_EQ(world.units[3].group, second);
  world.MoveToGroup(4, -1);
  EXPECT_EQ(world.groups[0].members, (std::vector<int32_t>{1}));
  EXPECT_EQ(world.units[4].group, -1);
}

TEST(BattleWorldDoctrine, OverridesReplaceOnlyTheirFieldsAndSomeMakeAShipActAlone) {
  World world;
  world.units.resize(1);
  world.units[0].kind = static_cast<uint8_t>(UnitKind::kShip);
  const int32_t group = world.AddGroup(0, false, "Task Force 1");
  world.groups[0].shipDoctrine.formation = 2;
  world.groups[0].shipDoctrine.power = 1;
  world.MoveToGroup(0, group);
  EXPECT_FALSE(world.ActsIndependently(0));
  world.units[0].shipDoctrine.power = 3;
  world.units[0].shipDoctrine.formation = 4;
  world.units[0].overrideMask = FieldBit(ShipDoctrineField::kPower);
  const ShipDoctrine power = world.EffectiveShipDoctrine(0);
  EXPECT_EQ(power.power, 3);
  EXPECT_EQ(power.formation, 2);
  // One field asked alone comes from the same place.
  EXPECT_EQ(world.EffectiveShipField<&ShipDoctrine::power>(0), 3);
  EXPECT_EQ(world.EffectiveShipField<&ShipDoctrine::formation>(0), 2);
  EXPECT_EQ(world.EffectiveShipField<&ShipDoctrine::formation>(7), ShipDoctrine{}.formation);
  EXPECT_FALSE(world.ActsIndependently(0));
  world.units[0].overrideMask |= FieldBit(ShipDoctrineField::kFormation);
  EXPECT_EQ(world.EffectiveShipDoctrine(0).formation, 4);
  EXPECT_TRUE(world.ActsIndependently(0));

  world.units[0].overrideMask = 0;
  world.groups[0].orders.push_back(UnitOrder{static_cast<uint8_t>(OrderKind::kHold), {}});
  EXPECT_EQ(world.EffectiveOrders(0).size(), 1u);
  world.units[0].orders.push_back(UnitOrder{static_cast<uint8_t>(OrderKind::kWithdraw), {}});
  EXPECT_EQ(world.EffectiveOrders(0).front().kind, static_cast<uint8_t>(OrderKind::kWithdraw));
  EXPECT_TRUE(world.ActsIndependently(0));
  EXPECT_TRUE(world.EffectiveOrders(5).empty());
}

TEST(BattleUnitNames, NamesComeFromOwnNamesLabelsAndOrdinals) {
  BattleSetupBuilder builder;
  const int32_t named = builder.AddShip(0, 3, "Steadfast");
  const int32_t digits = builder.AddShip(0, 3, "  42 ");
  const int32_t third = builder.AddShip(0, 3);
  const int32_t otherSide = builder.AddShip(1, 3);
  const int32_t unlisted = builder.AddShip(0, 60);
  const int32_t squadron = builder.AddSquadron(0, -1, 6, 6, 29);
  const int32_t bare = builder.AddSquadron(0, -1, 6, 6, 70);
  builder.Setup().units[static_cast<size_t>(bare)].className.clear();
  const World world = WorldOfSetup(builder.Setup());

  const UnitName proper = world.UnitDisplayName(named, "");
  EXPECT_EQ(proper.name, "Steadfast");
  EXPECT_TRUE(proper.proper);
  const std::string label = proper.label;
  EXPECT_FALSE(label.empty());
  EXPECT_EQ(world.UnitDisplayName(digits, "").name, label + " 42");
  EXPECT_FALSE(world.UnitDisplayName(digits, "").proper);
  EXPECT_EQ(world.UnitDisplayName(third, "").name, label + " 3");
  EXPECT_EQ(world.UnitDisplayName(otherSide, "").name, label + " 1");
  // Past the built-in table the caller's label counts, else the setup's class name.
  EXPECT_EQ(world.UnitDisplayName(unlisted, "Raider").name, "Raider 1");
  EXPECT_EQ(world.UnitDisplayName(unlisted, "").name, "Test Cruiser 1");
  const UnitName wing = world.UnitDisplayName(squadron, "");
  EXPECT_EQ(wing.name, wing.label + " Squadron 1");
  EXPECT_EQ(world.UnitDisplayName(bare, "").name, "Squadron 1");
  EXPECT_EQ(world.UnitDisplayName(99, "").name, "");
}

TEST(BattleUnitNames, FormatUnitNameFallsBackToShipAndSquadron) {
  EXPECT_EQ(FormatUnitName(99, false, "", "", 2).name, "Ship 2");
  EXPECT_EQ(FormatUnitName(99, true, " 7 ", "", 2).name, "Squadron 7");
  EXPECT_EQ(FormatUnitName(99, true, "", "Lancers", 5).name, "Lancers Squadron 5");
  const UnitName proper = FormatUnitName(99, false, "  Far Reach  ", "Cruiser", 1);
  EXPECT_EQ(proper.name, "Far Reach");
  EXPECT_EQ(proper.label, "Cruiser");
  EXPECT_TRUE(proper.proper);
}

TEST(BattleUnitNames, EventNamesUseTheRoleAsLabelPastTheTable) {
  BattleSetupBuilder builder;
  const int32_t unlisted = builder.AddShip(0, 45);
  World world = WorldOfSetup(builder.Setup());
  world.classes[static_cast<size_t>(unlisted)].role = static_cast<uint8_t>(ClassRole::kCarrier);
  EXPECT_EQ(world.UnitEventName(unlisted), "Carrier 1");
}

TEST(BattleEventRing, SixtyFiveEventsLeaveTheLastSixtyFour) {
  World world;
  for (int i = 0; i < 65; ++i) {
    world.tick = i;
    world.LogEvent(static_cast<uint8_t>(i % 2), i % 3 - 1, "line ", int64_t{i});
  }
  ASSERT_EQ(world.events.size(), 64u);
  EXPECT_EQ(world.events[0].text, "line 1");
  EXPECT_EQ(world.events[0].tick, 1);
  EXPECT_EQ(world.events[63].text, "line 64");
  EXPECT_EQ(world.events.back().side, 0);
  for (size_t i = 1; i < world.events.size(); ++i) EXPECT_EQ(world.events[i].tick, world.events[i - 1].tick + 1);
}

TEST(BattleEventRing, ALineIsWrittenFromItsPiecesInOrderAndALongOneKeepsAllItsText) {
  BattleSetupBuilder builder;
  const int32_t unlisted = builder.AddShip(0, 45);
  const int32_t named = builder.AddShip(1);
  builder.Setup().units[static_cast<size_t>(named)].name = "Steadfast";
  World world = WorldOfSetup(builder.Setup());
  world.classes[static_cast<size_t>(unlisted)].role = static_cast<uint8_t>(ClassRole::kCarrier);
  world.tick = 30;
  world.LogEvent(1, named, EventNameOf{named}, ": tractor lock on ", EventNameOf{unlisted}, ", ", int64_t{-12},
                 " and ", int64_t{0}, EventNameOf{99});
  ASSERT_EQ(world.events.size(), 1u);
  EXPECT_EQ(world.events[0].text, "Steadfast: tractor lock on Carrier 1, -12 and 0");
  EXPECT_EQ(world.events[0].tick, 30);
  EXPECT_EQ(world.events[0].side, 1);
  EXPECT_EQ(world.events[0].unit, named);
  const std::string longer(BattleEventLog::kLineRoom + 40, 'x');
  world.LogEvent(0, -1, longer, "!");
  EXPECT_EQ(world.events.back().text, longer + "!");
  EXPECT_EQ(world.events[0].text, "Steadfast: tractor lock on Carrier 1, -12 and 0");
}

TEST(BattleTick, MarkersLeaveOnceMoreThanFortyTicksOld) {
  BattleSetupBuilder builder;
  builder.AddShip(0);
  builder.AddShip(1);
  World world = WorldOfSetup(builder.Setup());
  world.AddMarker(0, {10, 20}, 5, -1);
  world.tick = 10;
  world.AddMarker(2, {0, 0}, 1, -1);
  world.tick = 40;
  world.Tick();  // tick 41: the first marker is 41 behind
  ASSERT_EQ(world.markers.size(), 1u);
  EXPECT_EQ(world.markers[0].tick, 10);
  world.tick = 49;
  world.Tick();
  ASSERT_EQ(world.markers.size(), 1u);
  world.Tick();
  EXPECT_TRUE(world.markers.empty());
}

// A battle's markers stand in the order they were made, so that the expired ones are dropped from the
// front. Across a battle each tick must keep exactly those of the tick before still within their forty
// ticks, in order, and add only the tick's own behind them.
TEST(BattleTick, ABattleDropsEveryExpiredMarkerAndKeepsTheRestInOrder) {
  std::unique_ptr<Battle> battle = Battle::Create(test::GeneratedBattle(4, 6, 6, 0, false), BattleOptions{});
  ASSERT_NE(battle, nullptr);
  const World& world = battle->GetWorld();
  const auto key = [](const BattleMarker& marker) {
    return std::tuple(marker.tick, marker.unit, marker.kind, marker.size, marker.position.x, marker.position.y);
  };
  size_t expired = 0;
  for (int step = 0; step < 3000 && world.finished == 0; ++step) {
    std::vector<BattleMarker> expected = world.markers;
    const int64_t made = world.tick;
    battle->Step();
    SCOPED_TRACE(world.tick);
    const size_t before = expected.size();
    std::erase_if(expected, [&](const BattleMarker& marker) { return marker.tick < world.tick - kMarkerLifeTicks; });
    expired += before - expected.size();
    ASSERT_GE(world.markers.size(), expected.size());
    for (size_t at = 0; at < world.markers.size(); ++at) {
      if (at < expected.size()) {
        ASSERT_EQ(key(world.markers[at]), key(expected[at]));
      } else {
        ASSERT_EQ(world.markers[at].tick, made);
      }
    }
  }
  EXPECT_GT(expired, 0u);
}

// The craft of a squadron out of space are passed over once their places are copied: the tick after one
// docks, is lost or jumps must still copy where its craft last flew to.
TEST(BattleTick, EveryCraftRemembersWhereItStoodAsTheTickBegan) {
  std::unique_ptr<Battle> battle = Battle::Create(test::GeneratedBattle(4, 6, 6, 0, false), BattleOptions{});
  ASSERT_NE(battle, nullptr);
  const World& world = battle->GetWorld();
  std::vector<Fighter> before;
  std::vector<uint8_t> stateBefore;
  int leftSpace = 0;
  for (int step = 0; step < 3000 && !world.finished; ++step) {
    before.assign(world.fighters.begin(), world.fighters.end());
    stateBefore.clear();
    for (const Squadron& squadron : world.squadrons) stateBefore.push_back(squadron.state);
    battle->Step();
    for (size_t k = 0; k < world.fighters.size(); ++k) {
      const ConstFighterRef craft = world.fighters[k];
      // A launch puts a craft down with both places alike.
      if (craft.prevPosition == craft.position && craft.prevHeading == craft.heading) continue;
      ASSERT_EQ(craft.prevPosition, before[k].position) << "craft " << k << " at tick " << world.tick;
      ASSERT_EQ(craft.prevHeading, before[k].heading) << "craft " << k << " at tick " << world.tick;
    }
    for (size_t s = 0; s < world.squadrons.size(); ++s) {
      const bool wasOut = stateBefore[s] != static_cast<uint8_t>(SquadronState::kInSpace);
      const bool isOut = world.squadrons[s].state != static_cast<uint8_t>(SquadronState::kInSpace);
      leftSpace += !wasOut && isOut ? 1 : 0;
    }
  }
  // The run crossed the boundary.
  EXPECT_GT(leftSpace, 0);
}

// What a world keeps from tick to tick (the units, ships and squadrons still in the battle, the settled craft
// places) only spares walks: a world copied before every tick, which counts afresh each time, runs the same
// battle, its craft flying, placed and firing alike and its task forces listing the same targets once units
// have left the walks.
TEST(BattleTick, AWorldKeepingItsCountsAcrossTicksRunsAsOneCountingAfreshEachTick) {
  World kept = WorldOfSetup(test::GeneratedBattle(8, 10, 6, 4, true, 11));
  World fresh = kept;
  for (int step = 0; step < 2000 && kept.finished == 0; ++step) {
    kept.Tick();
    World copy = fresh;
    copy.Tick();
    fresh = copy;
    ASSERT_TRUE(kept.units == fresh.units && kept.ships == fresh.ships && kept.squadrons == fresh.squadrons &&
                kept.fighters == fresh.fighters && kept.groups == fresh.groups && kept.sides == fresh.sides &&
                kept.rngState == fresh.rngState)
        << "tick " << kept.tick;
  }
  EXPECT_LT(kept.scratch.unitsInBattle.places.size(), kept.units.size());
  EXPECT_LT(kept.scratch.shipsInBattle.places.size(), kept.ships.size());
  EXPECT_LT(kept.scratch.squadronsInBattle.places.size(), kept.squadrons.size());
}

TEST(BattleTick, RemembersPositionsAndRunsTheAftermathToItsEnd) {
  BattleSetupBuilder builder;
  builder.AddShip(0);
  builder.AddSquadron(1, -1, 2, 2);
  World world = WorldOfSetup(builder.Setup());
  world.units[0].position = {100, 200};
  world.units[0].heading = 1.5f;
  world.fighters[0].position = {-5, 5};
  world.Tick();
  EXPECT_EQ(world.units[0].prevPosition, (Point{100, 200}));
  EXPECT_EQ(world.units[0].prevHeading, 1.5f);
  EXPECT_EQ(world.fighters[0].prevPosition, (Point{-5, 5}));
  EXPECT_EQ(world.tick, 1);

  world.result = 1;
  world.endTick = 3;
  Shot due;
  due.target = 0;
  due.arrivalTick = 1;
  Shot later = due;
  later.arrivalTick = 5;
  world.shots = {due, later};
  world.Tick();
  ASSERT_EQ(world.shots.size(), 1u);  // the due shot leaves unresolved
  EXPECT_EQ(world.shots[0].arrivalTick, 5);
  EXPECT_FALSE(world.finished);
  world.Tick();
  EXPECT_EQ(world.tick, 3);
  EXPECT_TRUE(world.finished);
  world.Tick();
  EXPECT_EQ(world.tick, 3);
}

TEST(BattleTick, GroupsAndShipsComeDueOnTheirStaggeredTimers) {
  BattleSetupBuilder builder;
  builder.AddShip(0);
  builder.AddShip(0);
  builder.AddShip(1);  // an enemy, so that the battle goes on
  World world = WorldOfSetup(builder.Setup());
  world.ships[1].nextDecisionTick = 3;
  world.units[1].inPlay = 1;
  world.groups.clear();
  world.AddGroup(0, false, "Task Force 1");
  world.AddGroup(0, true, "Flight 1");
  world.groups[0].nextDecisionTick = 2;
  world.groups[1].nextDecisionTick = 0;
  world.Tick();  // tick 0
  EXPECT_EQ(world.groups[1].nextDecisionTick, 20);
  EXPECT_EQ(world.groups[0].nextDecisionTick, 2);
  world.Tick();
  world.Tick();  // tick 2
  EXPECT_EQ(world.groups[0].nextDecisionTick, 22);
  world.Tick();  // tick 3
  EXPECT_EQ(world.ships[1].nextDecisionTick, 13);
}


// A battle's world passes over the ships' decisions on ticks it knows none is due: over a battle with
// commands that bring ships' decisions forward, ships lost and a state read in, each tick's decisions are
// those of a copy of the world that walks the ships every tick.
TEST(BattleTick, TheKeptSoonestShipDecisionGivesTheWholeWalksDecisionsAsABattleRuns) {
  std::unique_ptr<World> world = Battle::BuildWorld(test::GeneratedBattle(8, 2, 4, 0, false, 9), BattleOptions{});
  ASSERT_NE(world, nullptr);
  world->scratch.shipDecisions.enabled = true;
  int passedOver = 0;
  int commands = 0;
  bool commandDue = false;
  for (int step = 0; step < 900 && world->result == 0; ++step) {
    commandDue = commandDue || step % 150 == 33;
    if (commandDue && world->tick < world->scratch.shipDecisions.soonest) {
      // A command to a ship brings its decision to this tick, between the fleet's own: always the same
      // ship, so that the others' stay on the same ticks.
      commandDue = false;
      ++commands;
      const Ship& ship = world->ships[1];
      const PointOrder to{world->units[ship.unit].position.x + 2000, world->units[ship.unit].position.y, 0, 0};
      test::GiveCommand(*world, test::CommandOf(CommandKind::kMove, world->units[ship.unit].side, {ship.unit}, to));
    }
    if (step == 300) world->DestroyUnit(world->ships[0].unit);
    if (step == 400) {
      const World other = *world;
      *world = other;
      ASSERT_EQ(world->scratch.shipDecisions.soonest, 0);
    }
    if (step == 0 || step == 600) {
      // A state read in, on the battle's first tick too, where ships are due: the next pass walks them all.
      std::vector<uint8_t> bytes;
      WriteWorldState(*world, bytes);
      ASSERT_TRUE(ReadWorldState(*world, bytes, nullptr));
      ASSERT_EQ(world->scratch.shipDecisions.soonest, 0);
    }
    passedOver += world->tick < world->scratch.shipDecisions.soonest ? 1 : 0;
    World walked = *world;
    ASSERT_FALSE(walked.scratch.shipDecisions.enabled);
    world->Tick();
    walked.Tick();
    SCOPED_TRACE(testing::Message() << "tick " << walked.tick);
    for (size_t k = 0; k < world->ships.size(); ++k) {
      const Ship& kept = world->ships[k];
      const Ship& fresh = walked.ships[k];
      ASSERT_EQ(kept.nextDecisionTick, fresh.nextDecisionTick) << "ship " << k;
      ASSERT_EQ(std::bit_cast<uint32_t>(kept.desiredHeading), std::bit_cast<uint32_t>(fresh.desiredHeading));
      ASSERT_EQ(std::bit_cast<uint32_t>(kept.desiredSpeed), std::bit_cast<uint32_t>(fresh.desiredSpeed));
      ASSERT_EQ(world->units[kept.unit].activity, walked.units[fresh.unit].activity);
    }
  }
  EXPECT_GT(passedOver, 30);
  EXPECT_GT(commands, 3);
}

// A battle's world keeps its squadrons' headings as their craft's heading directions added up and takes the
// bearing only when asked: over a battle with launches, dogfights, squadrons lost, moves that turn squadrons
// about their mean heading, a copy and a state read in, every heading it answers, shows and saves is, bit for
// bit, the one a world setting each as its squadron moved holds.
TEST(BattleTick, SquadronHeadingsWorkedOutWhenAskedAreThoseSetAsTheSquadronsMove) {
  const BattleSetup setup = test::GeneratedBattle(6, 8, 6, 0, false, 5);
  std::unique_ptr<World> kept = Battle::BuildWorld(setup, BattleOptions{});
  std::unique_ptr<World> eager = Battle::BuildWorld(setup, BattleOptions{});
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(eager, nullptr);
  kept->squadronHeadings.Enable();
  const auto bits = [](float value) { return std::bit_cast<uint32_t>(value); };
  const auto squadron = [](const World& world, size_t unit) {
    return world.units[unit].kind == static_cast<uint8_t>(UnitKind::kSquadron);
  };
  ScreenFrameScratch keptScratch;
  ScreenFrameScratch eagerScratch;
  battle_ui::ScreenFrame keptFrame;
  battle_ui::ScreenFrame eagerFrame;
  std::vector<uint8_t> saved;
  int keptSums = 0;
  int moves = 0;
  int launches = 0;
  int lost = 0;
  for (int step = 0; step < 2400 && eager->result == 0; ++step) {
    if (step % 300 == 200) {
      // Side 0's squadrons in space and a ship, moved with a heading: their places turn about the mean of
      // their headings, the squadrons' among them.
      std::vector<int32_t> movers;
      for (size_t k = 0; k < eager->units.size(); ++k) {
        if (eager->units[k].side == 0 && eager->InPlay(static_cast<int32_t>(k)) &&
            (squadron(*eager, k) || movers.empty())) {
          movers.push_back(static_cast<int32_t>(k));
        }
      }
      const BattleCommand move = test::CommandOf(CommandKind::kMove, 0, movers, PointOrder{1500, -800, 1.0f, 1});
      ASSERT_EQ(test::GiveCommand(*kept, move), test::GiveCommand(*eager, move));
      moves += movers.size() > 1 ? 1 : 0;
    }
    if (step % 300 == 50 || step % 300 == 250) {
      // Side 1's squadrons in space called home, and those docked sent out again: launches set headings.
      const bool home = step % 300 == 50;
      std::vector<int32_t> called;
      for (const Squadron& each : eager->squadrons) {
        if (eager->units[static_cast<size_t>(each.unit)].side == 1 && each.state == (home ? 1 : 0)) {
          called.push_back(each.unit);
        }
      }
      const BattleCommand order = test::CommandOf(home ? CommandKind::kDock : CommandKind::kLaunch, 1, called);
      ASSERT_EQ(test::GiveCommand(*kept, order), test::GiveCommand(*eager, order));
    }
    if (step == 700) {
      const World other = *kept;
      *kept = other;
    }
    if (step == 1000) WriteWorldState(*kept, saved);
    if (step == 1300) {
      // Both back to an earlier state: the headings read in are the units' own, whatever sums were kept.
      ASSERT_TRUE(ReadWorldState(*kept, saved, nullptr));
      ASSERT_TRUE(ReadWorldState(*eager, saved, nullptr));
    }
    std::vector<uint8_t> states;
    for (const Squadron& each : eager->squadrons) states.push_back(each.state);
    kept->Tick();
    eager->Tick();
    SCOPED_TRACE(testing::Message() << "tick " << eager->tick);
    for (size_t s = 0; s < eager->squadrons.size(); ++s) {
      launches += states[s] == 0 && eager->squadrons[s].state == 1 ? 1 : 0;
      lost += states[s] == 1 && eager->squadrons[s].state == 2 ? 1 : 0;
    }
    for (size_t k = 0; k < eager->units.size(); ++k) {
      const auto unit = static_cast<int32_t>(k);
      ASSERT_EQ(bits(kept->HeadingOf(unit)), bits(eager->units[k].heading)) << "unit " << k;
      ASSERT_EQ(bits(kept->PrevHeadingOf(unit)), bits(eager->units[k].prevHeading)) << "unit " << k;
      ASSERT_EQ(bits(eager->HeadingOf(unit)), bits(eager->units[k].heading)) << "unit " << k;
      keptSums += kept->squadronHeadings.Now(k) != nullptr ? 1 : 0;
    }
    if (step % 150 == 0) {
      FillScreenFrame(*kept, 0.5f, keptScratch, keptFrame);
      FillScreenFrame(*eager, 0.5f, eagerScratch, eagerFrame);
      ASSERT_EQ(keptFrame.units.size(), eagerFrame.units.size());
      for (size_t k = 0; k < eagerFrame.units.size(); ++k) {
        ASSERT_EQ(bits(keptFrame.units[k].heading), bits(eagerFrame.units[k].heading)) << "row " << k;
      }
      std::vector<uint8_t> keptBytes;
      std::vector<uint8_t> eagerBytes;
      WriteWorldState(*kept, keptBytes);
      WriteWorldState(*eager, eagerBytes);
      ASSERT_EQ(keptBytes, eagerBytes);
    }
  }
  // The battle ran through what the test is about.
  EXPECT_GT(keptSums, 1000);
  EXPECT_GT(moves, 2);
  EXPECT_GT(launches, 0);
  EXPECT_GT(lost, 0);
}

}  // namespace
}  // namespace qor::battle

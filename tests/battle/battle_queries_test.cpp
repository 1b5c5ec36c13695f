// Battle queries: damage rates against shields up and down, engines, tractor holds and jumps, priority
// weights, power settings, side strength and the planetary batteries.
#include "battle/battle_queries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "battle/battle.h"
#include "battle/craft_run.h"
#include "battle/world.h"
#include "support/battle_fixture.h"
#include "support/battle_setup_builder.h"

namespace qor::battle {
namespace {

using test::BattleShip;
using test::BattleSquadron;
using test::ShipPayload;
using test::SquadronPayload;

// A battle of the given units; both sides may retreat. Unit 0 is placed at the origin facing +x and unit 1
// one thousand units ahead of it, so that the fore guns reach.
class BattleQueriesTest : public ::testing::Test {
 protected:
  void Build(std::vector<BattleUnitSetup> units, std::vector<BattleDefenseSetup> defenses = {}) {
    BattleSetup setup;
    setup.units = std::move(units);
    setup.defenses = std::move(defenses);
    setup.sideParams[0].canRetreat = setup.sideParams[1].canRetreat = 1;
    ASSERT_TRUE(test::SetUpBattleWorld(world_, setup));
    Place(0, {0, 0}, 0);
    if (world_.units.size() > 1) Place(1, {1000, 0}, 3.14159265f);
  }
  void Place(int32_t unit, Point at, float heading) {
    world_.units[unit].position = at;
    world_.units[unit].heading = heading;
    if (Squadron* squadron = world_.SquadronOf(unit)) squadron->centroid = at;
  }
  Ship& ShipAt(int32_t unit) { return *world_.ShipOf(unit); }

  World world_;
};

BattleUnitSetup IonShip(uint8_t side) {
  BattleUnitSetup unit = BattleShip(side);
  ShipPayload(unit).fore = {0, 4, 0};
  return unit;
}

TEST_F(BattleQueriesTest, IonGunsDoHalfAgainstLoweredShieldsAndHeavyGunsDoNot) {
  Build({IonShip(0), BattleShip(1), BattleShip(0)});
  // Recharge 30 over four ion guns; crew 60 hits 0.87 of the time at half range.
  EXPECT_FLOAT_EQ(world_.DamageRate(0, 1, true), 30 * 0.87f);
  const float inPlace = world_.DamageRate(0, 1, false);
  EXPECT_GT(inPlace, 0);
  ShipAt(1).shields = 0;
  EXPECT_FLOAT_EQ(world_.DamageRate(0, 1, true), 30 * 0.87f * 0.5f);
  EXPECT_FLOAT_EQ(world_.DamageRate(0, 1, false), inPlace * 0.5f);

  Place(2, {0, 0}, 0);
  const float arclance = world_.DamageRate(2, 1, true);
  ShipAt(1).shields = 500;
  EXPECT_FLOAT_EQ(world_.DamageRate(2, 1, true), arclance);
}

// The best arc's rate takes each gun's hit chance at half its range: the crew's alone for an ordinary
// range, and for any other the chance as worked out from the range, bit for bit; and the ship's weapon
// factor as it is now, here of a damaged ship with its power on the guns.
TEST_F(BattleQueriesTest, TheBestArcsRateTakesEachGunsHitChanceAtHalfItsRangeWhateverTheRange) {
  Build({BattleShip(0), BattleShip(1)});
  ShipAt(0).power = 1;
  ShipAt(0).critWeapon = 1;
  ShipAt(0).hull *= 0.5f;
  ASSERT_NE(world_.WeaponFactor(0), 1);
  constexpr float kMin = std::numeric_limits<float>::min();
  const struct {
    const char* what;
    float range;
  } cases[] = {
      {"an ordinary range", 5000},
      {"the largest finite range", std::numeric_limits<float>::max()},
      {"the smallest range whose half is a normal number", 2 * kMin},
      {"the smallest normal range", kMin},
      {"a range whose half rounds", 3 * std::numeric_limits<float>::denorm_min()},
      {"no range", 0},
      {"a range below 0", -5000},
      {"an endless range", std::numeric_limits<float>::infinity()},
      {"a range that is not a number", std::numeric_limits<float>::quiet_NaN()},
  };
  UnitClass& cls = world_.classes[0];
  cls.weaponCount = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cls.weapons[0] = ClassWeapon{0, 0, 1, c.range, 10, 0};
    const float want = 10 * World::HitChance(cls, c.range * 0.5f, c.range) * world_.WeaponFactor(0);
    EXPECT_EQ(std::bit_cast<uint32_t>(world_.DamageRate(0, 1, true)), std::bit_cast<uint32_t>(want));
  }
}

TEST_F(BattleQueriesTest, TorpedoesHitFourTimesHarderOnceShieldsAreDown) {
  BattleUnitSetup bombers = BattleSquadron(0, -1);
  SquadronPayload(bombers).fore = {};
  SquadronPayload(bombers).torpedoes = 2;
  Build({bombers, BattleShip(1)});
  // Twelve craft, no guns: only the torpedo figure counts, scaled by 0.35.
  EXPECT_FLOAT_EQ(world_.DamageRate(0, 1, true), 12 * 3.375f * 0.35f);
  ShipAt(1).shields = 0;
  EXPECT_FLOAT_EQ(world_.DamageRate(0, 1, true), 12 * 13.5f * 0.35f);

  // Spent torpedoes count for nothing.
  const Squadron& squadron = *world_.SquadronOf(0);
  for (int32_t k = 0; k < squadron.fighterCount; ++k) world_.fighters[squadron.firstFighter + k].torpedoes = 0;
  EXPECT_FLOAT_EQ(world_.DamageRate(0, 1, true), 0);
}

TEST_F(BattleQueriesTest, ASquadronsIonGunsAlsoLoseHalfAgainstLoweredShields) {
  BattleUnitSetup bombers = BattleSquadron(0, -1);
  SquadronPayload(bombers).fore = {0, 1, 0};
  SquadronPayload(bombers).range = {0, 5, 0};
  Build({bombers, BattleShip(1)});
  EXPECT_FLOAT_EQ(world_.DamageRate(0, 1, false), 12 * 3 * 0.9f * 0.35f);
  ShipAt(1).shields = 0;
  EXPECT_FLOAT_EQ(world_.DamageRate(0, 1, false), 12 * 1.5f * 0.9f * 0.35f);
  // Beyond its reach and the margin the squadron scores nothing, unless asked what it could do.
  Place(0, {-20000, 0}, 0);
  EXPECT_FLOAT_EQ(world_.DamageRate(0, 1, false), 0);
  EXPECT_GT(world_.DamageRate(0, 1, true), 0);
}

TEST_F(BattleQueriesTest, ATargetOutOfRangeOrArcScoresOnlyItsBestArc) {
  Build({BattleShip(0), BattleShip(1), test::BattleStation(1)});
  const float best = world_.DamageRate(0, 1, true);
  EXPECT_GT(world_.DamageRate(0, 1, false), 0);
  Place(1, {-1000, 0}, 0);  // behind: the fore guns do not bear
  EXPECT_FLOAT_EQ(world_.DamageRate(0, 1, false), 0);
  Place(1, {9000, 0}, 0);  // beyond 3000
  EXPECT_FLOAT_EQ(world_.DamageRate(0, 1, false), 0);
  EXPECT_FLOAT_EQ(world_.DamageRate(0, 1, true), best);
  // The battle station is fought by its own rules, never scored.
  Place(2, {1000, 0}, 0);
  EXPECT_FLOAT_EQ(world_.DamageRate(0, 2, true), 0);
  EXPECT_FLOAT_EQ(world_.DamageRate(0, 2, false), 0);
}

TEST_F(BattleQueriesTest, ATractorPullAsStrongAsTheEnginesHoldsTheShipAndItsJump) {
  Build({BattleShip(0), BattleShip(1)});
  const float fullTurn = world_.TurnRate(0);
  // Sublight 4: top speed 360, held still by a pull of 360 / 90 = 4.
  EXPECT_FLOAT_EQ(world_.EffectiveSpeed(0), 360);
  uint8_t reason = 9;
  EXPECT_TRUE(world_.CheckJump(0, reason));
  EXPECT_EQ(reason, 0);

  ShipAt(0).tractorPull = 2;
  EXPECT_FLOAT_EQ(world_.EffectiveSpeed(0), 180);
  EXPECT_FLOAT_EQ(world_.TurnRate(0), fullTurn);
  EXPECT_TRUE(world_.CheckJump(0, reason));

  ShipAt(0).tractorPull = 4;
  EXPECT_FLOAT_EQ(world_.EffectiveSpeed(0), 0);
  EXPECT_FLOAT_EQ(world_.TurnRate(0), fullTurn * 0.1f);
  EXPECT_FALSE(world_.CheckJump(0, reason));
  EXPECT_EQ(reason, 3);
}

TEST_F(BattleQueriesTest, EnginesKnockedOutStopTheShipAndSlowItsTurn) {
  Build({BattleShip(0), BattleShip(1)});
  const float fullTurn = world_.TurnRate(0);
  // Agility 3 plus the command gain of a side without command, ten degrees a point.
  EXPECT_FLOAT_EQ(fullTurn, 4 * 0.17453292f);
  ShipAt(0).ionEngineTicks = 5;
  EXPECT_FLOAT_EQ(world_.EffectiveSpeed(0), 0);
  EXPECT_FLOAT_EQ(world_.TurnRate(0), fullTurn * 0.1f);
  uint8_t reason = 0;
  EXPECT_FALSE(world_.CheckJump(0, reason));
  EXPECT_EQ(reason, 2);
}

TEST_F(BattleQueriesTest, JumpReasonsComeInTheirOrder) {
  BattleUnitSetup interdictor = BattleShip(1);
  ShipPayload(interdictor).gravityWell = 1;
  BattleUnitSetup jumper = BattleSquadron(0, -1);
  SquadronPayload(jumper).hyperdrive = 1;
  Build({BattleShip(0), interdictor, BattleSquadron(0, -1), jumper});
  uint8_t reason = 0;
  // The interdictor's well holds the Alliance, not its own side.
  EXPECT_FALSE(world_.CheckJump(0, reason));
  EXPECT_EQ(reason, 4);
  EXPECT_TRUE(world_.CheckJump(1, reason));
  EXPECT_FALSE(world_.CheckJump(2, reason));
  EXPECT_EQ(reason, 1);  // a squadron without hyperdrive
  EXPECT_FALSE(world_.CheckJump(3, reason));
  EXPECT_EQ(reason, 4);

  world_.units[1].inPlay = 0;  // the well is gone
  EXPECT_TRUE(world_.CheckJump(3, reason));
  ShipAt(0).critHyperdrive = 1;
  EXPECT_FALSE(world_.CheckJump(0, reason));
  EXPECT_EQ(reason, 1);
  world_.classes[0].hyperdriveBackup = 1;  // the backup drive takes over
  EXPECT_TRUE(world_.CheckJump(0, reason));
  ShipAt(0).tractorPull = 10;
  world_.sideParams[0].canRetreat = 0;  // no retreat comes before anything else
  EXPECT_FALSE(world_.CheckJump(0, reason));
  EXPECT_EQ(reason, 5);
}

TEST(MatchPriorityTest, WeighsTheFirstListedCategoryTheTargetBelongsTo) {
  using C = TargetCategory;
  const TargetPriority list = MakePriorityList({C::kHeavyShips, C::kMediumShips, C::kFighters, C::kLightShips}, 0);
  struct Case {
    uint32_t categories;
    float weight;
    uint8_t rank, category;
  };
  const Case cases[] = {
      {CategoryBit(C::kHeavyShips) | CategoryBit(C::kLightShips), 8, 0, 3},
      {CategoryBit(C::kMediumShips), 4, 1, 2},
      {CategoryBit(C::kFighters) | CategoryBit(C::kNearest), 2, 2, 0},
      {CategoryBit(C::kLightShips), 1, 3, 1},
      {CategoryBit(C::kCarriers) | CategoryBit(C::kNearest), 0.5f, 255, 18},
  };
  for (const Case& c : cases) {
    uint8_t rank = 0;
    uint8_t category = 0;
    EXPECT_FLOAT_EQ(World::MatchPriority(list, c.categories, rank, category), c.weight) << c.categories;
    EXPECT_EQ(rank, c.rank);
    EXPECT_EQ(category, c.category);
  }
  // Only the places in use count; with none every target weighs the same.
  TargetPriority two = list;
  two.count = 2;
  uint8_t rank = 0;
  uint8_t category = 0;
  EXPECT_FLOAT_EQ(World::MatchPriority(two, CategoryBit(C::kFighters), rank, category), 0.5f);
  TargetPriority none = list;
  none.count = 0;
  EXPECT_FLOAT_EQ(World::MatchPriority(none, CategoryBit(C::kHeavyShips), rank, category), 0.5f);
  EXPECT_EQ(rank, 255);
  EXPECT_EQ(category, 18);
  // "Nearest" in a list matches every unit.
  const TargetPriority nearest = MakePriorityList({C::kBombers, C::kNearest}, 0);
  EXPECT_FLOAT_EQ(World::MatchPriority(nearest, CategoryBit(C::kNearest), rank, category), 4);
}

TEST_F(BattleQueriesTest, PowerSettingsAndCriticalDamageScaleGunsAndShields) {
  Build({BattleShip(0), BattleShip(1)});
  EXPECT_FLOAT_EQ(world_.WeaponFactor(0), 1);
  ShipAt(0).power = 1;
  EXPECT_FLOAT_EQ(world_.WeaponFactor(0), 1.3f);
  ShipAt(0).previousPower = 0;
  ShipAt(0).powerTransition = 5;  // halfway between the two rows while changing over
  EXPECT_FLOAT_EQ(world_.WeaponFactor(0), 1.15f);
  ShipAt(0).powerTransition = 0;
  ShipAt(0).power = 0;
  ShipAt(0).critWeapon = 2;
  ShipAt(0).hull = 500;
  EXPECT_FLOAT_EQ(world_.WeaponFactor(0), 0.5f * (0.35f + 0.65f * 0.5f));
  ShipAt(0).critWeapon = 6;
  EXPECT_FLOAT_EQ(world_.WeaponFactor(0), 0);

  ShipAt(0).power = 2;
  ShipAt(0).critShield = 1;
  EXPECT_FLOAT_EQ(world_.ShieldRecharge(0), 5 * 3 * 0.28f * 0.5f * 0.75f * 1.8f);
  EXPECT_FLOAT_EQ(world_.WeaponFactor(1), 1);  // a unit's factors are its own
}

TEST_F(BattleQueriesTest, TimeToKillIsMinusOneWhileTheShieldsKeepUp) {
  Build({BattleShip(0), BattleSquadron(1, -1)});
  const float recharge = world_.ShieldRecharge(0);
  EXPECT_FLOAT_EQ(world_.TimeToKill(0, recharge), -1);
  EXPECT_FLOAT_EQ(world_.TimeToKill(0, recharge + 10), 1500.0f / 10);
  // Twelve craft recover 1.2 shield points a second between them.
  EXPECT_FLOAT_EQ(world_.ShieldRecharge(1), 1.2f);
  EXPECT_FLOAT_EQ(world_.HitPoints(1), 12 * 10.0f);
  EXPECT_FLOAT_EQ(world_.NominalHitPoints(1), 12 * 10.0f);
  EXPECT_FLOAT_EQ(world_.TimeToKill(1, 13.2f), 120.0f / 12);
}

TEST_F(BattleQueriesTest, SideStrengthCombinesFirepowerAndHitPoints) {
  Build({BattleShip(0), BattleShip(1)}, {test::BattleDefense(0, 0, 100), test::BattleDefense(0, 1, 100)});
  // Batteries of power 5 add fire (an ion one half) but no hit points.
  const float fire = world_.classes[0].firepower + 5 + 2.5f;
  EXPECT_FLOAT_EQ(world_.SideStrength(0), std::sqrt(fire * 1500));
  EXPECT_FLOAT_EQ(world_.SideStrength(1), std::sqrt(world_.classes[1].firepower * 1500));
  EXPECT_FLOAT_EQ(world_.SideHull(0), 1000);
  // A side outside the battle has neither.
  for (int side : {-1, 2, 255}) {
    EXPECT_EQ(world_.SideStrength(side), 0.0f);
    EXPECT_EQ(world_.SideHull(side), 0.0f);
  }
  EXPECT_TRUE(world_.SideHasBatteries(0));
  EXPECT_FALSE(world_.SideHasBatteries(1));
}

TEST_F(BattleQueriesTest, SideTotalsCountADockedSquadronWhileItsCarrierIsInPlayAndNeverADeadCraft) {
  // Ship 0 carries squadron 2 aboard; its first craft is dead with hull left in its record.
  Build({BattleShip(0), BattleShip(1), BattleSquadron(0, 0)});
  Squadron& squadron = *world_.SquadronOf(2);
  squadron.state = 0;
  squadron.homeCarrier = 0;
  squadron.alive = 11;
  world_.fighters[static_cast<size_t>(squadron.firstFighter)].alive = 0;
  ASSERT_EQ(world_.fighters[static_cast<size_t>(squadron.firstFighter)].hull, 8);
  const float shipFire = world_.classes[0].firepower;
  const float craftFire = world_.classes[2].firepower * (11.0f / 12);
  struct Case {
    const char* what;
    uint8_t carrierInPlay;
    uint8_t squadronState;
    float hull;
    float fire;
    float hits;
  };
  const Case cases[] = {
      {"aboard a carrier in play", 1, 0, 1000 + 11 * 8, shipFire + craftFire, 1500 + 11 * 10},
      {"withdrawn from a carrier in play", 1, static_cast<uint8_t>(UnitState::kWithdrew), 1000, shipFire, 1500},
      {"aboard a lost carrier", 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world_.units[0].inPlay = c.carrierInPlay;
    world_.units[2].inPlay = 0;
    world_.units[2].state = c.squadronState;
    EXPECT_FLOAT_EQ(world_.SideHull(0), c.hull);
    EXPECT_FLOAT_EQ(world_.SideStrength(0), std::sqrt(c.fire * c.hits));
  }
}

// The side totals of a world under way walk only the units it still counts in the battle. A copy counts
// none and walks them all; a world given an earlier state must not keep the list of a later one, where
// units still fighting in the earlier state are gone.
TEST(SideTotals, AWorldUnderWayAddsUpAsAFullWalkDoes) {
  std::unique_ptr<Battle> battle = Battle::Create(test::GeneratedBattle(4, 6, 6, 2, true), BattleOptions{});
  ASSERT_NE(battle, nullptr);
  const World& world = battle->GetWorld();
  const auto bits = [](std::array<float, kSideCount> totals) {
    return std::array<uint32_t, kSideCount>{std::bit_cast<uint32_t>(totals[0]), std::bit_cast<uint32_t>(totals[1])};
  };
  const auto expectFullWalkTotals = [&](const World& kept, const World& full) {
    EXPECT_EQ(bits(kept.SideStrengths()), bits(full.SideStrengths()));
    EXPECT_EQ(bits(kept.SideHulls()), bits(full.SideHulls()));
  };
  const World early = world;
  World later = world;
  for (int step = 0; step < 2000 && world.result == 0; ++step) {
    battle->Step();
    const World copy = world;
    SCOPED_TRACE(world.tick);
    expectFullWalkTotals(world, copy);
    if (world.result == 0) later = copy;
  }
  size_t goneEarly = 0;
  for (const Unit& unit : early.units) goneEarly += unit.inPlay == 0 && unit.state != 0 ? 1 : 0;
  later.Tick();
  ASSERT_EQ(later.scratch.unitsInBattle.counted, later.units.size());
  ASSERT_LT(later.scratch.unitsInBattle.places.size() + goneEarly, later.units.size());
  later = early;
  expectFullWalkTotals(later, early);
}

// A battle's world keeps each squadron's craft sums from tick to tick; the craft hit, lost, rearmed and
// launched as the battle goes must leave every answer that reads them as a copy, which keeps none, gives.
TEST(SideTotals, ASquadronsKeptCraftSumsAnswerAsTheCraftAddedUpNow) {
  std::unique_ptr<Battle> battle = Battle::Create(test::GeneratedBattle(6, 8, 6, 2, true), BattleOptions{});
  ASSERT_NE(battle, nullptr);
  const World& world = battle->GetWorld();
  size_t keptAnswers = 0;
  size_t rearmed = 0;
  for (int step = 0; step < 3000 && world.result == 0; ++step) {
    // The squadrons out fighting are called home once their craft have been hit, to rearm aboard.
    if (step == 300) {
      test::DockSquadronsInSpace(*battle);
    }
    for (const Squadron& squadron : world.squadrons) rearmed += squadron.state == 0 && squadron.rearmTicks == 1 ? 1 : 0;
    battle->Step();
    const World copy = world;
    SCOPED_TRACE(world.tick);
    for (size_t at = 0; at < world.squadrons.size(); ++at) {
      const int32_t unit = world.squadrons[at].unit;
      keptAnswers += world.scratch.craftSums.Known(at) ? 1 : 0;
      EXPECT_EQ(std::bit_cast<uint32_t>(world.HitPoints(unit)), std::bit_cast<uint32_t>(copy.HitPoints(unit)));
      const UnitStanding kept = world.FreshStanding(unit);
      const UnitStanding fresh = copy.FreshStanding(unit);
      EXPECT_EQ(std::bit_cast<uint32_t>(kept.hitPoints), std::bit_cast<uint32_t>(fresh.hitPoints));
      EXPECT_EQ(kept.status, fresh.status);
    }
  }
  EXPECT_GT(keptAnswers, 0u);
  EXPECT_GT(rearmed, 0u);
}

// Whenever the craft sums tell that a side's hull total stands above a mark, SideHulls, adding up every craft,
// must come out above it, for marks far below the total and within a rounding of it alike. The battle hits,
// loses, docks, rearms and launches craft and sends a ship away, and each squadron's kept hull sum must stay
// the hulls of its live craft added up now.
TEST(SideTotals, TheKeptCraftSumsTellAHullTotalAboveAMarkOnlyWhenItIs) {
  std::unique_ptr<Battle> battle = Battle::Create(test::GeneratedBattle(6, 8, 6, 2, true), BattleOptions{});
  ASSERT_NE(battle, nullptr);
  const World& world = battle->GetWorld();
  size_t told = 0;
  size_t untold = 0;
  for (int step = 0; step < 3000 && world.result == 0; ++step) {
    if (step == 300 || step == 900) {
      test::DockSquadronsInSpace(*battle);
    }
    if (step == 1200 && !world.ships.empty()) {
      const int32_t unit = world.ships.front().unit;
      const uint8_t side = world.units[static_cast<size_t>(unit)].side;
      battle->SubmitCommand(test::CommandOf(CommandKind::kWithdraw, side, {unit}));
    }
    battle->Step();
    SCOPED_TRACE(world.tick);
    for (size_t at = 0; at < world.squadrons.size(); ++at) {
      const KeptCraftSums::Sums* kept = world.scratch.craftSums.Find(at);
      if (kept == nullptr) continue;
      const KeptCraftSums::Sums fresh = AddUpCraft(world.fighters, CraftRunOf(world, world.squadrons[at]));
      EXPECT_EQ(std::bit_cast<uint32_t>(kept->hulls), std::bit_cast<uint32_t>(fresh.hulls)) << "squadron " << at;
    }
    const std::array<float, kSideCount> hulls = world.SideHulls();
    const auto below = [&hulls](float scale) {
      return std::array<float, kSideCount>{hulls[0] * scale, hulls[1] * scale};
    };
    const std::array<float, kSideCount> marks[] = {
        hulls,
        {std::nextafter(hulls[0], -1.0f), std::nextafter(hulls[1], -1.0f)},
        below(1 - 1e-6f),
        below(0.999f),
        below(0.5f),
        {-1.0f, -1.0f},
    };
    // A copy keeps no sums; told to, it adds them up afresh as it answers.
    World probe = world;
    probe.scratch.craftSums.Enable();
    for (const std::array<float, kSideCount>& mark : marks) {
      // The end check's walk, which also keeps the side strengths, tells the same.
      constexpr bool kKeepStrengths = true;
      const bool surely = probe.SideHullsSurelyAbove(mark);
      EXPECT_EQ(probe.SideHullsSurelyAbove(mark, kKeepStrengths), surely);
      if (!surely) {
        ++untold;
        continue;
      }
      ++told;
      EXPECT_GT(hulls[0], mark[0]);
      EXPECT_GT(hulls[1], mark[1]);
    }
    // A tenth of a percent is far more than the rounding the bound allows for: every unit and craft counts
    // towards it, the squadrons' through their kept sums.
    EXPECT_TRUE(probe.SideHullsSurelyAbove(below(0.999f)));
  }
  EXPECT_GT(told, 0u);
  EXPECT_GT(untold, 0u);
}

// The end check passes over the hull totals while the kept craft sums show both above their loss marks. A
// copy, which keeps no sums and adds up every hull each tick, must record the same losses at the same ticks;
// with no commander deciding, the copy ticked alone fights the same battle.
TEST(SideTotals, TheEndCheckRecordsTheLossesThatAddingUpEveryHullRecords) {
  BattleOptions options;
  options.aiControlled = {0, 0};
  std::unique_ptr<Battle> battle = Battle::Create(test::GeneratedBattle(6, 8, 6, 2, true), options);
  ASSERT_NE(battle, nullptr);
  const World& world = battle->GetWorld();
  World copy = world;
  size_t losses = 0;
  size_t passedOver = 0;
  for (int step = 0; step < 4000 && world.result == 0; ++step) {
    const int64_t lossBefore = world.lastLossTick;
    std::array<float, kSideCount> marks{};
    for (size_t side = 0; side < kSideCount; ++side) {
      const float last = world.sides[side].lastSideHull;
      marks[side] = last - std::max(0.01f * last, 8.0f);
    }
    battle->Step();
    copy.Tick();
    SCOPED_TRACE(world.tick);
    // The end check is the tick's last pass: the world stands as the check saw it.
    World probe = world;
    probe.scratch.craftSums.Enable();
    passedOver += probe.SideHullsSurelyAbove(marks) ? 1 : 0;
    ASSERT_EQ(world.lastLossTick, copy.lastLossTick);
    for (size_t side = 0; side < kSideCount; ++side) {
      ASSERT_EQ(std::bit_cast<uint32_t>(world.sides[side].lastSideHull),
                std::bit_cast<uint32_t>(copy.sides[side].lastSideHull));
    }
    losses += world.lastLossTick != lossBefore ? 1 : 0;
  }
  EXPECT_GT(passedOver, 0u);
  EXPECT_GT(losses, 1u);
}

// The lists of units and ships still in the battle are counted again only once a unit has gone: after each
// tick they must hold every unit still in it and none of those that had gone, destroyed or jumped, before it.
TEST(SideTotals, TheListsOfUnitsInTheBattleDropEveryUnitGoneBeforeTheTick) {
  std::unique_ptr<Battle> battle = Battle::Create(test::GeneratedBattle(6, 8, 6, 2, true), BattleOptions{});
  ASSERT_NE(battle, nullptr);
  const World& world = battle->GetWorld();
  const auto gone = [&world](int32_t unit) {
    const Unit& u = world.units[static_cast<size_t>(unit)];
    return u.inPlay == 0 && u.state != 0;
  };
  std::array<size_t, 3> goneBy{};  // by unit state: in battle, withdrew, destroyed
  for (int step = 0; step < 4000 && world.result == 0; ++step) {
    // Each side sends its ships with squadrons aboard away, so that ships and squadrons jump too.
    if (step == 50) {
      for (const Ship& ship : world.ships) {
        const uint8_t side = world.units[static_cast<size_t>(ship.unit)].side;
        const bool carrier = std::any_of(world.squadrons.begin(), world.squadrons.end(), [&ship](const Squadron& q) {
          return q.homeCarrier == ship.unit;
        });
        if (carrier) battle->SubmitCommand(test::CommandOf(CommandKind::kWithdraw, side, {ship.unit}));
      }
    }
    std::vector<uint8_t> goneBefore(world.units.size());
    for (size_t u = 0; u < world.units.size(); ++u) goneBefore[u] = gone(static_cast<int32_t>(u)) ? 1 : 0;
    battle->Step();
    SCOPED_TRACE(world.tick);
    std::vector<uint8_t> listed(world.units.size());
    for (int32_t u : world.scratch.unitsInBattle.places) {
      listed[static_cast<size_t>(u)] = 1;
      EXPECT_EQ(goneBefore[static_cast<size_t>(u)], 0) << "unit " << u;
    }
    for (size_t u = 0; u < world.units.size(); ++u) {
      if (!gone(static_cast<int32_t>(u))) EXPECT_EQ(listed[u], 1) << "unit " << u;
    }
    for (int32_t s : world.scratch.shipsInBattle.places) {
      EXPECT_EQ(goneBefore[static_cast<size_t>(world.ships[static_cast<size_t>(s)].unit)], 0) << "ship " << s;
    }
  }
  for (size_t u = 0; u < world.units.size(); ++u) {
    if (gone(static_cast<int32_t>(u))) ++goneBy[std::min<size_t>(world.units[u].state, 2)];
  }
  EXPECT_GT(goneBy[1], 0u);
  EXPECT_GT(goneBy[2], 0u);
}

// Each ship's best arcs are kept from tick to tick by the share a target asks of its guns. As the battle
// goes, shields fall and rise and craft come and go: the rate from the arcs each ship has kept must be the
// one worked out afresh, at every target in play.
// A share asked after another of its kind (craft, shields up, shields down) is worked out anew, and one
// asked again after another kind's is still the one kept.
TEST_F(BattleQueriesTest, KeptBestArcsAnswerEachShareAsArcsWorkedOutForItAlone) {
  BattleUnitSetup mixed = BattleShip(0);
  ShipPayload(mixed).fore = {0, 4, 0};
  Build({mixed, BattleShip(1)});
  const UnitClass& cls = world_.classes[0];
  struct Ask {
    bool atCraft;
    float share;
  };
  const Ask asks[] = {{false, 1.0f}, {false, 0.5f}, {true, 0.3f}, {false, 1.0f}, {true, 0.75f},
                      {true, 0.3f},  {false, 0.5f}, {true, std::numeric_limits<float>::quiet_NaN()}, {true, 0.3f}};
  KeptBestArcs kept;
  for (const Ask& ask : asks) {
    SCOPED_TRACE(ask.share);
    KeptBestArcs fresh;
    EXPECT_EQ(std::bit_cast<uint32_t>(kept.At(cls, ask.atCraft, ask.share)),
              std::bit_cast<uint32_t>(fresh.At(cls, ask.atCraft, ask.share)));
  }
  EXPECT_NE(kept.At(cls, false, 1.0f), kept.At(cls, false, 0.5f));
}

TEST(KeptBestArcs, AShipsKeptBestArcsGiveTheRateWorkedOutAfresh) {
  std::unique_ptr<Battle> battle = Battle::Create(test::GeneratedBattle(6, 8, 6, 2, true), BattleOptions{});
  ASSERT_NE(battle, nullptr);
  const World& world = battle->GetWorld();
  size_t compared = 0;
  size_t kept = 0;
  for (int step = 0; step < 3000 && world.result == 0; ++step) {
    battle->Step();
    if (world.scratch.shipBestArcs.size() != world.ships.size()) continue;
    ++kept;
    if (step % 7 != 0) continue;
    SCOPED_TRACE(world.tick);
    for (size_t s = 0; s < world.ships.size(); ++s) {
      const int32_t attacker = world.ships[s].unit;
      for (int32_t target = 0; target < static_cast<int32_t>(world.units.size()); ++target) {
        if (!world.InPlay(target)) continue;
        // A copy, so that what this asks is not kept for the battle's next ask.
        KeptBestArcs arcs = world.scratch.shipBestArcs[s];
        EXPECT_EQ(std::bit_cast<uint32_t>(world.DamageRate(attacker, target, true, &arcs)),
                  std::bit_cast<uint32_t>(world.DamageRate(attacker, target, true)))
            << "ship " << s << " at unit " << target;
        ++compared;
      }
    }
  }
  EXPECT_GT(kept, 0u);
  EXPECT_GT(compared, 0u);
}

TEST_F(BattleQueriesTest, BatteriesHitLessOftenFartherFromTheSurface) {
  EXPECT_FLOAT_EQ(World::BatteryHitChance(-10), 0.92f);
  EXPECT_FLOAT_EQ(World::BatteryHitChance(7500), 0.92f - 0.0625f);
  EXPECT_FLOAT_EQ(World::BatteryHitChance(40000), 0.795f);

  Build({BattleShip(0), BattleShip(1)}, {test::BattleDefense(0, 1, 100)});
  const float radius = world_.classes[1].radius;
  Place(1, {-24000 + 9000 + radius + 7500, 0}, 0);
  EXPECT_TRUE(world_.UnderEnemyBatteries(0, 1));
  EXPECT_FALSE(world_.UnderEnemyBatteries(1, 1));
  EXPECT_FLOAT_EQ(world_.BatteryDamageRate(1), 5 * (0.92f - 0.0625f));
  ShipAt(1).shields = 0;
  EXPECT_FLOAT_EQ(world_.BatteryDamageRate(1), 5 * 0.5f * (0.92f - 0.0625f));
  Place(1, {24000 + radius + 1, 0}, 0);  // from the planet centre at -24000: out of cover
  EXPECT_FLOAT_EQ(world_.BatteryDamageRate(1), 0);
}

TEST_F(BattleQueriesTest, ACommandersSquadronsNearTheFlagshipFightHarder) {
  BattleUnitSetup bombers = BattleSquadron(0, -1);
  SquadronPayload(bombers).fore = {};
  SquadronPayload(bombers).torpedoes = 1;
  Build({bombers, BattleShip(1), BattleShip(0), test::BattleCharacter(0, 2, false, 0, true, 80)});
  Place(2, {-7600, 0}, 0);
  const float alone = world_.DamageRate(0, 1, true);
  EXPECT_FLOAT_EQ(world_.CommanderBonus(0, 0.25f), 0);
  Place(2, {7000, 0}, 0);
  EXPECT_FLOAT_EQ(world_.CommanderBonus(0, 0.25f), 0.25f * 0.8f);
  EXPECT_FLOAT_EQ(world_.DamageRate(0, 1, true), alone * 1.2f);
  world_.units[2].inPlay = 0;  // the commander's ship gone
  EXPECT_FLOAT_EQ(world_.CommanderBonus(0, 0.25f), 0);
}

}  // namespace
}  // namespace qor::battle

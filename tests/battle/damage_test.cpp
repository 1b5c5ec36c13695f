// Damage, shields and repair: how a hit divides between shields and hull, ion charge, system hits and
// their lines, the loss of craft and of a carrier with its hangar, arriving shots, and damage control.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "battle/world.h"
#include "support/battle_fixture.h"
#include "support/battle_setup_builder.h"

namespace qor::battle {
namespace {

using test::BattleSetupBuilder;

std::vector<std::string> LogTexts(const World& world) {
  std::vector<std::string> texts;
  for (size_t i = 0; i < world.events.size(); ++i) texts.push_back(world.events[i].text);
  return texts;
}

int CountMarkers(const World& world, uint8_t kind) {
  int n = 0;
  for (const BattleMarker& marker : world.markers) n += marker.kind == kind ? 1 : 0;
  return n;
}

// A side-1 ship of 400 hull and 100 shield points in its class, hit by the side-0 ship.
class ShipDamage : public ::testing::Test {
 protected:
  void SetUp() override {
    BattleSetupBuilder builder;
    builder.AddShip(0);
    ship_ = builder.AddShip(1);
    ASSERT_TRUE(test::SetUpBattleWorld(world_, builder.Setup()));
    UnitClass& cls = Class();
    cls.hullMax = 400;
    cls.shieldMax = 100;
    Hull(500);
    Shields(30);
    name_ = world_.UnitEventName(ship_);
  }
  UnitClass& Class() { return world_.classes[static_cast<size_t>(ship_)]; }
  Ship& Target() { return *world_.ShipOf(ship_); }
  void Hull(float hull) { Target().hull = hull; }
  void Shields(float shields) { Target().shields = shields; }
  // The target's hull after one hit from a fresh copy of the world.
  World Hit(float amount, uint8_t kind, uint8_t focus = 0, bool fromBattery = false) {
    World copy = world_;
    copy.DamageShip(ship_, amount, kind, focus, fromBattery);
    return copy;
  }

  World world_;
  int32_t ship_ = -1;
  std::string name_;
};

TEST_F(ShipDamage, HitsComeOffTheShieldsFirstThenTheHull) {
  struct Case {
    const char* what;
    float amount;
    uint8_t kind;
    uint8_t focus;
    float shields;
    float shieldsAfter;
    float hullAfter;
  };
  const Case cases[] = {
      {"arclance through 30 shields", 100, 0, 0, 30, 0, 430},
      {"arclance aimed at the engines", 100, 0, 2, 30, 0, 451},
      {"laser held by the shields", 20, 2, 0, 30, 10, 500},
      {"torpedo on raised shields", 18, 3, 0, 10, 5.5f, 500},
      {"torpedo on bare hull", 18, 3, 0, 0, 0, 482},
      {"torpedo with a focus still costs the hull", 18, 3, 1, 0, 0, 500 - 18 * 0.7f},
      {"ion past the shields", 100, 1, 0, 30, 0, 500},
      {"ion on bare hull", 40, 1, 0, 0, 0, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Shields(c.shields);
    const World after = Hit(c.amount, c.kind, c.focus);
    const Ship& ship = *after.ShipOf(ship_);
    EXPECT_FLOAT_EQ(ship.shields, c.shieldsAfter);
    EXPECT_FLOAT_EQ(ship.hull, c.hullAfter);
    EXPECT_EQ(ship.lastHitTick, after.tick);
  }
}

TEST_F(ShipDamage, ShieldsGoingDownAreLoggedOnlyWhenAQuarterOrMoreWasLeft) {
  for (float shieldMax : {120.0f, 100.0f, 121.0f}) {
    SCOPED_TRACE(shieldMax);
    Class().shieldMax = shieldMax;
    const std::vector<std::string> lines = LogTexts(Hit(100, 0));
    const bool logged = std::find(lines.begin(), lines.end(), name_ + ": shields down") != lines.end();
    EXPECT_EQ(logged, shieldMax <= 120);
  }
}

TEST_F(ShipDamage, IonFireNeverLowersTheHullAndEveryStepOfChargeSetsOffAnEffect) {
  // 400 + 100 class points: a step of 10. 70 points beyond the shields are seven effects.
  const World after = Hit(100, 1);
  const Ship& ship = *after.ShipOf(ship_);
  EXPECT_FLOAT_EQ(ship.hull, 500);
  EXPECT_FLOAT_EQ(ship.ionCharge, 0);
  EXPECT_EQ(CountMarkers(after, 4), 7);
  EXPECT_GE(ship.ionWeaponTicks, 240);
  EXPECT_EQ(ship.tractorTarget, -1);
  const std::vector<std::string> lines = LogTexts(after);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), name_ + ": disrupted by ion fire"), 1);
  if (ship.ionEngineTicks > 0) {
    EXPECT_GE(ship.ionEngineTicks, 600);
    EXPECT_LE(ship.ionEngineTicks, 1000);
  }
  // Charge below a step waits for the next hit.
  Shields(0);
  const World small = Hit(9, 1);
  EXPECT_FLOAT_EQ(small.ShipOf(ship_)->ionCharge, 9);
  EXPECT_EQ(CountMarkers(small, 4), 0);
  EXPECT_FLOAT_EQ(small.ShipOf(ship_)->hull, 500);
}

TEST_F(ShipDamage, PlanetaryIonFireKnocksOutTheEnginesFirst) {
  Shields(0);
  const World after = Hit(10, 1, 0, true);
  const Ship& ship = *after.ShipOf(ship_);
  EXPECT_GE(ship.ionEngineTicks, 600);
  EXPECT_LE(ship.ionEngineTicks, 1000);
  EXPECT_EQ(ship.ionWeaponTicks, 240);
  EXPECT_EQ(LogTexts(after), std::vector<std::string>{name_ + ": engines knocked out by planetary ion fire"});
  // With the engines out, the next step goes to the weapons: a full reload on one arc, and the
  // disruption is not logged again.
  World again = after;
  again.DamageShip(ship_, 10, 1, 0, true);
  EXPECT_EQ(LogTexts(again).size(), 1u);
  EXPECT_EQ(CountMarkers(again, 4), 2);
}

TEST_F(ShipDamage, AnIonChargeTooLargeToCountDownEndsTheHitAnyway) {
  Shields(0);
  Target().ionCharge = 3e38f;
  const World after = Hit(1e30f, 1);
  EXPECT_FLOAT_EQ(after.ShipOf(ship_)->hull, 500);
  EXPECT_EQ(CountMarkers(after, 4), 64);
}

TEST_F(ShipDamage, ADestroyingHitEndsTheShipAndItsLogLine) {
  Shields(0);
  Hull(50);
  const World after = Hit(60, 0);
  EXPECT_EQ(after.units[static_cast<size_t>(ship_)].state, static_cast<uint8_t>(UnitState::kDestroyed));
  EXPECT_EQ(after.units[static_cast<size_t>(ship_)].inPlay, 0);
  EXPECT_EQ(LogTexts(after), std::vector<std::string>{name_ + " destroyed"});
  // Nothing more happens to a wreck or for no damage.
  World wreck = after;
  wreck.DamageShip(ship_, 60, 0, 0, false);
  EXPECT_EQ(wreck.events.size(), after.events.size());
  const World nothing = Hit(0, 0);
  EXPECT_EQ(nothing.ShipOf(ship_)->lastHitTick, world_.ShipOf(ship_)->lastHitTick);
}

TEST_F(ShipDamage, SystemHitsDegradeStepByStepAndDisableAtTheFourth) {
  World world = world_;
  for (int k = 0; k < 4; ++k) world.HitSystem(ship_, 3);
  EXPECT_EQ(world.ShipOf(ship_)->critSpeed, 4);
  EXPECT_EQ(LogTexts(world), std::vector<std::string>{name_ + ": engines disabled"});
  EXPECT_EQ(CountMarkers(world, 3), 4);
  struct Case {
    int system;
    int32_t Ship::*level;
    const char* name;
  };
  for (const Case& c : {Case{0, &Ship::critShield, "shield recharge"}, Case{1, &Ship::critWeapon, "weapon recharge"},
                        Case{2, &Ship::critTractor, "tractor beam"}}) {
    SCOPED_TRACE(c.name);
    World copy = world_;
    copy.ShipOf(ship_)->*c.level = 3;
    copy.HitSystem(ship_, c.system);
    EXPECT_EQ(LogTexts(copy), std::vector<std::string>{name_ + ": " + c.name + " disabled"});
  }
}

TEST_F(ShipDamage, HyperdriveHitsTakeTheMainDriveThenTheBackup) {
  Class().hyperdrive = 2;
  Class().hyperdriveBackup = 1;
  World world = world_;
  world.HitSystem(ship_, 4);
  EXPECT_EQ(world.ShipOf(ship_)->critHyperdrive, 1);
  world.HitSystem(ship_, 4);
  EXPECT_EQ(world.ShipOf(ship_)->critHyperdriveBackup, 1);
  EXPECT_EQ(LogTexts(world),
            (std::vector<std::string>{name_ + ": hyperdrive hit", name_ + ": hyperdrive knocked out"}));
  Class().hyperdriveBackup = 0;
  World single = world_;
  single.HitSystem(ship_, 4);
  EXPECT_EQ(LogTexts(single), std::vector<std::string>{name_ + ": hyperdrive knocked out"});
}

TEST(CarrierLoss, ACarrierDestroyedWithTwoSquadronsAboardLogsItsLineAndOneForEach) {
  BattleSetupBuilder builder;
  builder.AddShip(0);
  const int32_t carrier = builder.AddShip(1);
  const int32_t first = builder.AddSquadron(1, carrier);
  const int32_t second = builder.AddSquadron(1, carrier);
  World world;
  ASSERT_TRUE(test::SetUpBattleWorld(world, builder.Setup()));
  for (int32_t squadron : {first, second}) {
    world.SquadronOf(squadron)->state = 0;
    world.SquadronOf(squadron)->homeCarrier = carrier;
    world.units[static_cast<size_t>(squadron)].inPlay = 0;
  }
  world.ShipOf(carrier)->shields = 0;
  world.events = {};
  world.DamageShip(carrier, 1e6f, 0, 0, false);
  EXPECT_EQ(LogTexts(world),
            (std::vector<std::string>{world.UnitEventName(carrier) + " destroyed", world.UnitEventName(first) + " lost",
                                      world.UnitEventName(second) + " lost"}));
  for (int32_t squadron : {first, second}) {
    EXPECT_EQ(world.SquadronOf(squadron)->state, 2);
    EXPECT_EQ(world.SquadronOf(squadron)->alive, 0);
  }
}

// A side-1 squadron of two craft with 2 shield points each.
class CraftDamage : public ::testing::Test {
 protected:
  void SetUp() override {
    BattleSetupBuilder builder;
    builder.AddShip(0);
    squadron_ = builder.AddSquadron(1, -1, 2, 2);
    ASSERT_TRUE(test::SetUpBattleWorld(world_, builder.Setup()));
    first_ = world_.SquadronOf(squadron_)->firstFighter;
    for (int k = 0; k < 2; ++k) {
      world_.fighters[static_cast<size_t>(first_ + k)].shields = 2;
      world_.fighters[static_cast<size_t>(first_ + k)].hull = 8;
    }
    world_.events = {};
  }
  FighterRef Craft(int k) { return world_.fighters[static_cast<size_t>(first_ + k)]; }
  World world_;
  int32_t squadron_ = -1;
  int32_t first_ = 0;
};

TEST_F(CraftDamage, ShieldsTakeTheFirstPointsAndTheLastCraftLostTakesTheSquadron) {
  world_.tick = 12;
  world_.DamageFighter(squadron_, first_, 5);
  EXPECT_FLOAT_EQ(Craft(0).shields, 0);
  EXPECT_FLOAT_EQ(Craft(0).hull, 5);
  EXPECT_EQ(world_.SquadronOf(squadron_)->lastHitTick, 12);
  world_.DamageFighter(squadron_, first_, 5);
  EXPECT_EQ(Craft(0).alive, 0);
  EXPECT_FLOAT_EQ(Craft(0).hull, 0);
  EXPECT_EQ(world_.SquadronOf(squadron_)->alive, 1);
  EXPECT_EQ(CountMarkers(world_, 0), 1);
  EXPECT_TRUE(world_.events.empty());
  // A dead craft takes nothing more; another squadron's craft index is not this squadron's.
  world_.DamageFighter(squadron_, first_, 5);
  world_.DamageFighter(squadron_, first_ + 2, 50);
  EXPECT_EQ(world_.SquadronOf(squadron_)->alive, 1);
  world_.DamageFighter(squadron_, first_ + 1, 50);
  EXPECT_EQ(world_.units[static_cast<size_t>(squadron_)].state, static_cast<uint8_t>(UnitState::kDestroyed));
  EXPECT_EQ(LogTexts(world_), std::vector<std::string>{world_.UnitEventName(squadron_) + " lost"});
}

TEST_F(CraftDamage, ArrivingShotsHitWhenDueAndOthersWaitInOrder) {
  Shot hit;
  hit.arrivalTick = 3;
  hit.target = squadron_;
  hit.targetFighter = first_;
  hit.hits = 1;
  hit.damage = 4;
  Shot miss = hit;
  miss.hits = 0;
  Shot later = hit;
  later.arrivalTick = 4;
  Shot laterStill = hit;
  laterStill.arrivalTick = 9;
  world_.shots = {later, hit, miss, laterStill};
  world_.tick = 3;
  world_.ResolveShots();
  EXPECT_FLOAT_EQ(Craft(0).hull, 6);
  EXPECT_EQ(world_.shots, (std::vector<Shot>{later, laterStill}));
  // A shot at a unit gone from the battle lands harmlessly.
  world_.units[static_cast<size_t>(squadron_)].inPlay = 0;
  world_.tick = 4;
  world_.ResolveShots();
  EXPECT_FLOAT_EQ(Craft(0).hull, 6);
  EXPECT_EQ(world_.shots.size(), 1u);
}

class DamageControl : public ShipDamage {};

TEST_F(DamageControl, ShieldsRechargeIonWearsOffAndAPowerChangeTakesFiveSeconds) {
  Class().shieldRecharge = 20;
  Ship& ship = Target();
  ship.hull = 400;
  ship.shields = 10;
  ship.ionEngineTicks = 1;
  ship.ionWeaponTicks = 0;
  ship.ionCharge = 1;
  ship.repairCountdown = 500;
  world_.RunDamageControl();
  EXPECT_FLOAT_EQ(ship.shields, 10 + world_.ShieldRecharge(ship_) * 0.05f);
  EXPECT_EQ(ship.ionEngineTicks, 0);
  EXPECT_EQ(ship.ionWeaponTicks, 0);
  EXPECT_FLOAT_EQ(ship.ionCharge, 1 - 10 * 0.0025f);
  EXPECT_EQ(ship.repairCountdown, 499);
  ship.shields = 99.99f;
  world_.RunDamageControl();
  EXPECT_FLOAT_EQ(ship.shields, 100);

  Unit& unit = world_.units[static_cast<size_t>(ship_)];
  unit.shipDoctrine.power = 2;
  unit.overrideMask |= FieldBit(ShipDoctrineField::kPower);
  const uint8_t was = ship.power;
  world_.RunDamageControl();
  EXPECT_EQ(ship.power, 2);
  EXPECT_EQ(ship.previousPower, was);
  EXPECT_EQ(ship.powerTransition, 100);
  world_.RunDamageControl();
  EXPECT_EQ(ship.powerTransition, 99);
  // A fully rated admiral shortens the change-over to three seconds.
  world_.sides[1].command = 1;
  unit.shipDoctrine.power = 3;
  world_.RunDamageControl();
  EXPECT_EQ(ship.powerTransition, 60);
}

// An ion charge drains by a four-hundredth of the class's charge step a tick down to 0, bit for bit: from a
// charge less than one tick's drain, from none, from below none and from one that is not a number.
TEST_F(DamageControl, AnIonChargeDrainsToNothingAndStaysThere) {
  const float drain = 10 * 0.0025f;
  const struct {
    float charge;
    float left;
  } cases[] = {{1, 1 - drain},
               {drain, 0},
               {std::nextafter(drain, 0.0f), 0},
               {std::numeric_limits<float>::denorm_min(), 0},
               {0.0f, 0},
               {-0.0f, 0},
               {-5, 0},
               {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.charge);
    Target().ionCharge = c.charge;
    world_.RunDamageControl();
    EXPECT_EQ(std::bit_cast<uint32_t>(Target().ionCharge), std::bit_cast<uint32_t>(c.left));
  }
}

// A ship with no ion charge left still counts down whichever ion effect it carries, and one below zero comes
// back to zero; with neither, the three stay as they are.
TEST_F(DamageControl, EachIonCountdownWearsOffByItselfWithNoChargeLeft) {
  const struct {
    int32_t engine;
    int32_t weapon;
    int32_t engineLeft;
    int32_t weaponLeft;
  } cases[] = {{0, 3, 0, 2}, {3, 0, 2, 0}, {-2, 0, 0, 0}, {0, -7, 0, 0}, {0, 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.engine << " " << c.weapon);
    Ship& ship = Target();
    ship.ionEngineTicks = c.engine;
    ship.ionWeaponTicks = c.weapon;
    ship.ionCharge = 0.0f;
    world_.RunDamageControl();
    EXPECT_EQ(ship.ionEngineTicks, c.engineLeft);
    EXPECT_EQ(ship.ionWeaponTicks, c.weaponLeft);
    EXPECT_EQ(std::bit_cast<uint32_t>(ship.ionCharge), 0u);
  }
}

// Full shields stay at the cap without their recharge being worked out; the cases beside it are those where
// the recharge still decides: below the cap, a draining rate, no cap at all and a hull that is not a number.
TEST_F(DamageControl, FullShieldsStayAtTheCapAndOnlyARechargeThatCanLowerThemMovesThem) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    float shields;
    float shieldMax;
    float rate;
    float hull;
  };
  const Case cases[] = {
      {"at the cap", 100, 100, 20, 400},
      {"above the cap", 130, 100, 20, 400},
      {"a step below the cap", std::nextafter(100.0f, 0.0f), 100, 20, 400},
      {"at the cap with no recharge", 100, 100, 0, 400},
      {"at the cap draining", 100, 100, -20, 400},
      {"at a cap of nothing", 0, 0, 20, 400},
      {"at the cap with a hull not a number", 100, 100, 20, kNaN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Class().shieldMax = c.shieldMax;
    Class().shieldRecharge = c.rate;
    Ship& ship = Target();
    ship.hull = c.hull;
    ship.shields = c.shields;
    ship.repairCountdown = 500;
    World fresh = world_;
    world_.RunDamageControl();
    // What the recharge makes of them, worked out the long way in the same state.
    Ship& expected = *fresh.ShipOf(ship_);
    const float recharge = fresh.ShieldRecharge(ship_);
    expected.shields = std::min(expected.shields + recharge * 0.05f, c.shieldMax);
    if (std::isnan(expected.shields)) {
      EXPECT_TRUE(std::isnan(ship.shields));
    } else {
      EXPECT_EQ(std::bit_cast<uint32_t>(ship.shields), std::bit_cast<uint32_t>(expected.shields));
    }
    if (c.rate < 0) EXPECT_LT(ship.shields, c.shieldMax);
  }
}

TEST_F(DamageControl, RepairsComeEveryFiftySecondsAStepAtATimeAndFasterWhileHoldingTheLine) {
  Class().repairChance = 100;
  Ship& ship = Target();
  ship.critSpeed = 2;
  ship.repairCountdown = 1;
  world_.RunDamageControl();
  EXPECT_EQ(ship.critSpeed, 1);
  EXPECT_EQ(ship.repairCountdown, 1000);
  EXPECT_EQ(LogTexts(world_), std::vector<std::string>{name_ + ": repaired engines"});
  world_.sides[1].signalTicks[1] = 5;
  world_.RunDamageControl();
  EXPECT_EQ(ship.repairCountdown, 998);
  // Nothing to repair: the countdown starts again without a line.
  ship.critSpeed = 0;
  ship.repairCountdown = 1;
  world_.RunDamageControl();
  EXPECT_EQ(ship.repairCountdown, 1000);
  EXPECT_EQ(world_.events.size(), 1u);
  // Without a damage-control rating nothing is ever repaired.
  Class().repairChance = 0;
  ship.critWeapon = 1;
  ship.repairCountdown = 1;
  world_.RunDamageControl();
  EXPECT_EQ(ship.critWeapon, 1);
}

TEST(BattleDamage, TwoFleetsWearEachOtherDownTheSameWayOnEveryRun) {
  std::unique_ptr<Battle> first = Battle::Create(test::TwoFleetSetup(), {});
  std::unique_ptr<Battle> second = Battle::Create(test::TwoFleetSetup(), {});
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const float startHull[2] = {first->GetWorld().SideHull(0), first->GetWorld().SideHull(1)};
  for (int step = 0; step < 30; ++step) {
    first->StepTicks(100);
    second->StepTicks(100);
    ASSERT_EQ(first->StateDigest(), second->StateDigest()) << "tick " << first->CurrentTick();
  }
  const World& world = first->GetWorld();
  EXPECT_LT(world.SideHull(0) + world.SideHull(1), startHull[0] + startHull[1]);
}

// The world keeps the ships whose hull may be low for the commanders' damage checks. As the battle hits,
// destroys and sends away ships, its list must be the one made afresh from the ships as they stand, in
// ship order; a battle restored from its saved state midway makes it again, and a copy, which keeps none,
// walks every ship. The commanders' damage checks find ships whose hulls came down during the battle.
TEST(LowHulls, TheShipsListedAsMaybeLowOnHullAreThoseAListMadeNowHolds) {
  const BattleSetup setup = test::GeneratedBattle(6, 8, 6, 2, true);
  std::unique_ptr<Battle> battle = Battle::Create(setup, BattleOptions{});
  ASSERT_NE(battle, nullptr);
  const World& world = battle->GetWorld();
  // The places listed of the ships still in the battle: one gone within the tick stays listed until the
  // units are counted again, and every walk passes over it.
  const auto listed = [](const World& of) {
    std::vector<int32_t> places;
    of.ShipsMaybeLowOnHull().ForEach([&](size_t s) {
      const Unit& unit = of.units[static_cast<size_t>(of.ships[s].unit)];
      if (unit.inPlay != 0 || unit.state == 0) places.push_back(static_cast<int32_t>(s));
    });
    return places;
  };
  const auto madeNow = [&listed](const World& of) {
    World copy = of;
    copy.KeepLowHulls();
    return listed(copy);
  };
  const std::vector<int32_t> lowFirst = listed(world);
  const size_t listedFirst = lowFirst.size();
  size_t restoredAt = 0;
  for (int step = 0; step < 4000 && world.result == 0; ++step) {
    if (step == 100 && !world.ships.empty()) {
      const int32_t unit = world.ships.front().unit;
      battle->SubmitCommand(test::CommandOf(CommandKind::kWithdraw, world.units[static_cast<size_t>(unit)].side, {unit}));
    }
    battle->Step();
    SCOPED_TRACE(world.tick);
    ASSERT_EQ(listed(world), madeNow(world));
    if (restoredAt == 0 && listed(world).size() > listedFirst) {
      restoredAt = static_cast<size_t>(world.tick);
      const World copy = world;
      EXPECT_EQ(copy.ShipsMaybeLowOnHull().Count(), copy.ships.size());
      const std::vector<uint8_t> bytes = battle->SaveState();
      std::span<const uint8_t> span(bytes);
      std::unique_ptr<Battle> restored = Battle::RestoreState(setup, BattleOptions{}, span);
      ASSERT_NE(restored, nullptr);
      EXPECT_EQ(listed(restored->GetWorld()), listed(world));
    }
  }
  EXPECT_GT(restoredAt, 0u);
  // The commanders' damage checks found ships whose hulls were not low at the start.
  size_t foundLater = 0;
  for (uint8_t side = 0; side < kSideCount; ++side) {
    const auto* commander = dynamic_cast<const DefaultCommander*>(battle->GetCommander(side));
    ASSERT_NE(commander, nullptr);
    for (const DefaultCommander::Candidate& candidate : commander->WithdrawCandidates()) {
      const auto place = static_cast<int32_t>(world.ShipOf(candidate.unit) - world.ships.data());
      foundLater += std::find(lowFirst.begin(), lowFirst.end(), place) == lowFirst.end() ? 1 : 0;
    }
  }
  EXPECT_GT(foundLater, 0u);
}

}  // namespace
}  // namespace qor::battle

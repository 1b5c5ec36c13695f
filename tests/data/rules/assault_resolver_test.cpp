// Tests of the assault resolver: side selection, defence fire, the fights and their thresholds, facility
// damage, the garrison and the flags it leaves.
#include "data/rules/assault_resolver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/random_generator.h"
#include "core/tables/checked_arithmetic.h"
#include "core/base/order_origin.h"
#include "support/resolver_world.h"
#include "support/test_notify_context.h"
#include "world/cap_ship.h"
#include "world/character.h"
#include "world/facility.h"
#include "world/fleet.h"
#include "world/system.h"
#include "world/troop_reg.h"

namespace qor {
namespace {

using test::ResolverWorld;
namespace rw = test::resolver_world;

using ::qor::test::kCtx;

// A side-2 system (100) with side-1 regiments aboard a cruiser of an assaulting side-1 fleet. Unless a
// test installs a generator, no rules generator runs: every RollUpTo answers 0 and a percent chance
// succeeds exactly when it is positive.
class AssaultResolverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    system_ = world_.AddSystem(rw::kSystem100, 2, 30);
    ASSERT_NE(system_, nullptr);
    fleet_ = world_.AddFleet(system_, 1);
    ASSERT_NE(fleet_, nullptr);
    ship_ = world_.AddShip(test::forces::kCruiser, fleet_, 1);
    ASSERT_NE(ship_, nullptr);
    ASSERT_EQ(fleet_->GetUsable(), 1);
    fleet_->SetAssault(1, kCtx);
    // Defences that never hit, fights that always end in a draw, no facility damage, a garrison of 2.
    Rules({{512, 1000}, {513, 10}, {514, 0}, {515, -100}, {516, 100}, {517, 0}, {7761, 5}, {7762, -4}});
  }

  void Rules(std::vector<std::pair<int32_t, int32_t>> params) {
    for (const auto& [id, value] : params) world_.rules().SetGeneral(id, value);
    ASSERT_EQ(world_.ApplyRules(), 1);
    SetRulesRandomGenerator(nullptr);
  }

  std::vector<TroopReg*> AddAttackers(int32_t n) {
    std::vector<TroopReg*> added;
    for (int32_t i = 0; i < n; ++i) added.push_back(world_.AddRegiment(ship_, 1));
    return added;
  }
  std::vector<TroopReg*> AddDefenders(int32_t n) {
    std::vector<TroopReg*> added;
    for (int32_t i = 0; i < n; ++i) added.push_back(world_.AddRegiment(system_, 2));
    return added;
  }

  int32_t Run(AssaultResolver& resolver) { return resolver.Run(system_, nullptr, kCtx); }

  ResolverWorld world_;
  System* system_ = nullptr;
  Fleet* fleet_ = nullptr;
  CapShip* ship_ = nullptr;
};

int32_t CountLive(const std::vector<TroopReg*>& regiments) {
  int32_t live = 0;
  for (const TroopReg* regiment : regiments) live += regiment->GetUsable();
  return live;
}

TEST_F(AssaultResolverTest, WithoutDefendersThereIsNoCombatAndTheGarrisonMovesIn) {
  const auto attackers = AddAttackers(3);
  system_->SetSystemEnergy(3, kCtx);
  Rules({{517, 100}});  // a fight would damage the system for sure
  AssaultResolver resolver;
  EXPECT_EQ(Run(resolver), 1);
  EXPECT_EQ(resolver.walker().attacking_side, 1);
  EXPECT_EQ(resolver.walker().defending_side, 2);
  EXPECT_EQ(resolver.walker().attackers_total, 3);
  EXPECT_EQ(resolver.walker().defenders_total, 0);
  EXPECT_EQ(resolver.walker().combats, 0);
  EXPECT_EQ(system_->GetSystemEnergy(), 3);
  // CheckedCeilDivide (5, 4) = 2 regiments land, in walk order; the third stays aboard.
  EXPECT_EQ(attackers[0]->GetParent(), system_);
  EXPECT_EQ(attackers[1]->GetParent(), system_);
  EXPECT_EQ(attackers[2]->GetParent(), ship_);
  EXPECT_EQ(system_->GetAssault(), 0);
  EXPECT_EQ(fleet_->GetAssault(), 0);
}

struct GarrisonCase {
  const char* name;
  int32_t threshold;  // parameter 7761
  int32_t divisor;    // parameter 7762
  int32_t landed;
};

class AssaultGarrisonTest : public AssaultResolverTest, public ::testing::WithParamInterface<GarrisonCase> {};

TEST_P(AssaultGarrisonTest, TheRequirementAtLoyaltyZeroSetsHowManyLand) {
  const GarrisonCase& c = GetParam();
  const auto attackers = AddAttackers(3);
  Rules({{7761, c.threshold}, {7762, c.divisor}});
  AssaultResolver resolver;
  EXPECT_EQ(Run(resolver), 1);
  int32_t landed = 0;
  for (const TroopReg* regiment : attackers) landed += regiment->GetParent() == system_;
  EXPECT_EQ(landed, c.landed);
}

INSTANTIATE_TEST_SUITE_P(Requirements, AssaultGarrisonTest,
                         ::testing::Values(GarrisonCase{"One", 4, -4, 1}, GarrisonCase{"RoundedUp", 5, -4, 2},
                                           GarrisonCase{"NoneAtThresholdZero", 0, -4, 0},
                                           // A negative requirement lands everyone.
                                           GarrisonCase{"NegativeLandsAll", 5, 4, 3}),
                         [](const ::testing::TestParamInfo<GarrisonCase>& info) {
                           return std::string(info.param.name);
                         });

struct ThresholdCase {
  const char* name;
  int32_t attacker_falls_at;  // parameter 515: the score at or below which the attacker falls
  int32_t defender_falls_at;  // parameter 516: the score at or above which the defender falls
  bool attacker_survives;
  bool defender_survives;
};

class AssaultThresholdTest : public AssaultResolverTest,
                             public ::testing::WithParamInterface<ThresholdCase> {};

// Side 1's regiment attacks with 4, side 2's defends with 4; without leaders or a roll the score is 0.
TEST_P(AssaultThresholdTest, TheScoreAgainstTheThresholdsDecidesWhoFalls) {
  const ThresholdCase& c = GetParam();
  const auto attackers = AddAttackers(1);
  const auto defenders = AddDefenders(1);
  Rules({{515, c.attacker_falls_at}, {516, c.defender_falls_at}, {7761, 0}});
  AssaultResolver resolver;
  EXPECT_EQ(Run(resolver), 1);
  EXPECT_EQ(resolver.walker().combats, 1);
  EXPECT_EQ(attackers[0]->GetDestroyed() == 0, c.attacker_survives);
  EXPECT_EQ(defenders[0]->GetDestroyed() == 0, c.defender_survives);
  EXPECT_EQ(resolver.walker().attackers_left, c.attacker_survives ? 1 : 0);
  EXPECT_EQ(resolver.walker().defenders_left, c.defender_survives ? 1 : 0);
  for (const TroopReg* fallen : {attackers[0], defenders[0]}) {
    if (fallen->GetDestroyed()) {
      EXPECT_EQ(fallen->GetDestroyedReason(), kDestroyedAssault);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Thresholds, AssaultThresholdTest,
                         ::testing::Values(ThresholdCase{"DefenderFalls", -1, 0, true, false},
                                           ThresholdCase{"AttackerFalls", 0, 1, false, true},
                                           ThresholdCase{"NobodyFalls", -1, 1, true, true},
                                           // A score that meets both thresholds fells only the defender.
                                           ThresholdCase{"BothMetDefenderFalls", 0, 0, true, false}),
                         [](const ::testing::TestParamInfo<ThresholdCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(AssaultResolverTest, CommandersLeadershipShiftsTheScore) {
  const auto attackers = AddAttackers(1);
  const auto defenders = AddDefenders(1);
  // Leadership / 10 is added for the attacker and taken off for the defender.
  Character* attacking = world_.AddCharacter(rw::kMajorChar30, ship_, 1);
  Character* defending = world_.AddCharacter(rw::kMajorChar34, system_, 2);
  ASSERT_NE(attacking, nullptr);
  ASSERT_NE(defending, nullptr);
  attacking->SetCommandKind(3, kCtx);
  defending->SetCommandKind(3, kCtx);
  attacking->SetBaseLeadership(40, kCtx);
  defending->SetBaseLeadership(19, kCtx);
  ASSERT_EQ(attacking->GetEnhancedLeadership(), 40);
  ASSERT_EQ(defending->GetEnhancedLeadership(), 19);
  // Score 4 + 4 - 4 - 1 = 3 fells the defender at 3, not at 4.
  Rules({{515, -100}, {516, 4}, {7761, 0}});
  AssaultResolver no_fall;
  no_fall.Run(system_, nullptr, kCtx);
  EXPECT_EQ(defenders[0]->GetDestroyed(), 0);
  fleet_->SetAssault(1, kCtx);
  Rules({{516, 3}});
  AssaultResolver falls;
  falls.Run(system_, nullptr, kCtx);
  EXPECT_EQ(defenders[0]->GetDestroyed(), 1);
  EXPECT_EQ(attackers[0]->GetDestroyed(), 0);
}

TEST_F(AssaultResolverTest, EveryAttackerFightsUntilOneSideIsGone) {
  const auto attackers = AddAttackers(3);
  const auto defenders = AddDefenders(2);
  Rules({{515, -1}, {516, 0}, {7761, 0}});  // every fight fells the defender
  AssaultResolver resolver;
  EXPECT_EQ(Run(resolver), 1);
  EXPECT_EQ(resolver.walker().combats, 2);  // the third attacker finds no one left
  EXPECT_EQ(CountLive(defenders), 0);
  EXPECT_EQ(CountLive(attackers), 3);
}

TEST_F(AssaultResolverTest, DefenceFireDestroysAttackersBeforeTheFight) {
  const auto attackers = AddAttackers(2);
  const auto defenders = AddDefenders(1);
  // Strength 6 / 6 = a 1% chance, which hits without a generator; both facilities hit, one per attacker.
  ASSERT_NE(world_.AddFacility(rw::kDefense22, system_, 2), nullptr);
  ASSERT_NE(world_.AddFacility(rw::kDefense25, system_, 1), nullptr);  // a defence of any side fires
  Rules({{512, 6}});
  AssaultResolver resolver;
  EXPECT_EQ(Run(resolver), 1);
  EXPECT_EQ(resolver.walker().attackers_total, 2);
  EXPECT_EQ(resolver.walker().attackers_left, 0);
  EXPECT_EQ(CountLive(attackers), 0);
  EXPECT_EQ(attackers[0]->GetDestroyedReason(), kDestroyedAssault);
  EXPECT_EQ(resolver.walker().combats, 0);
  EXPECT_EQ(CountLive(defenders), 1);
  EXPECT_EQ(system_->GetAssault(), 0);
  EXPECT_EQ(fleet_->GetAssault(), 0);
}

struct DefenceIndexCase {
  const char* name;
  int32_t second_index;    // the second battery's draw over the attackers counted before the fire
  bool first_survives;
  int32_t attackers_left;
};

class AssaultDefenceIndexTest : public AssaultResolverTest,
                                public ::testing::WithParamInterface<DefenceIndexCase> {};

// Two batteries that always hit; the first draws index 1 and destroys the second attacker. The second
// battery's draw counts the live attackers only: 0 names the first, 1 lies past the one left.
TEST_P(AssaultDefenceIndexTest, AHitCountsOnlyTheLiveAttackers) {
  const DefenceIndexCase& c = GetParam();
  const auto attackers = AddAttackers(2);
  ASSERT_NE(world_.AddFacility(rw::kBattery25, system_, 2), nullptr);
  ASSERT_NE(world_.AddFacility(rw::kBattery25, system_, 2), nullptr);
  Rules({{512, 1}, {7761, 0}});
  const int32_t second_index = c.second_index;
  ASSERT_NE(world_.UseSeedWhere([second_index] {
              if (!RollPercentChance(100) || RollUpTo(1) != 1) return false;
              return RollPercentChance(100) && RollUpTo(1) == second_index;
            }),
            0);
  AssaultResolver resolver;
  EXPECT_EQ(Run(resolver), 1);
  SetRulesRandomGenerator(nullptr);
  EXPECT_EQ(resolver.walker().attackers_total, 2);
  EXPECT_EQ(resolver.walker().attackers_left, c.attackers_left);
  EXPECT_EQ(attackers[1]->GetDestroyed(), 1);
  EXPECT_EQ(attackers[0]->GetDestroyed() == 0, c.first_survives);
}

INSTANTIATE_TEST_SUITE_P(Indices, AssaultDefenceIndexTest,
                         ::testing::Values(DefenceIndexCase{"FirstLiveAttacker", 0, false, 0},
                                           DefenceIndexCase{"PastTheLiveAttackers", 1, true, 1}),
                         [](const ::testing::TestParamInfo<DefenceIndexCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(AssaultResolverTest, WeakDefencesMissAltogether) {
  const auto attackers = AddAttackers(1);
  ASSERT_NE(world_.AddFacility(rw::kDefense22, system_, 2), nullptr);
  Rules({{512, 7}});  // 6 / 7 = no chance
  AssaultResolver resolver;
  EXPECT_EQ(Run(resolver), 1);
  EXPECT_EQ(CountLive(attackers), 1);
}

TEST_F(AssaultResolverTest, FightsDamageFacilitiesButSpareTheHeadquarters) {
  AddAttackers(1);
  AddDefenders(1);
  Facility* headquarters = world_.AddFacility(rw::kHeadquarters, system_, 2);
  Facility* shipyard = world_.AddFacility(rw::kShipyard, system_, 2);
  ASSERT_NE(headquarters, nullptr);
  ASSERT_NE(shipyard, nullptr);
  system_->SetSystemEnergy(2, kCtx);
  Rules({{517, 100}});  // one sure hit per fight
  AssaultResolver resolver;
  EXPECT_EQ(Run(resolver), 1);
  EXPECT_EQ(resolver.walker().combats, 1);
  // The first draw (0) names the first facility after the headquarters.
  EXPECT_EQ(headquarters->GetDestroyed(), 0);
  EXPECT_EQ(shipyard->GetDestroyed(), 1);
  EXPECT_EQ(shipyard->GetDestroyedReason(), kDestroyedAssault);
  EXPECT_EQ(system_->GetSystemEnergy(), 2);
}

struct DamageCase {
  const char* name;
  int32_t energy;
  int32_t raw_material;
  int32_t energy_after;
  int32_t raw_material_after;
};

class AssaultDamageTest : public AssaultResolverTest, public ::testing::WithParamInterface<DamageCase> {};

// Only the headquarters stands: the hit falls on energy first, else raw material, else nothing.
TEST_P(AssaultDamageTest, WithOnlyTheHeadquartersTheHitFallsOnTheResources) {
  const DamageCase& c = GetParam();
  AddAttackers(1);
  AddDefenders(1);
  Facility* headquarters = world_.AddFacility(rw::kHeadquarters, system_, 2);
  ASSERT_NE(headquarters, nullptr);
  system_->SetSystemEnergy(c.energy, kCtx);
  system_->SetSystemRawMaterial(c.raw_material, kCtx);
  Rules({{517, 100}});
  AssaultResolver resolver;
  EXPECT_EQ(Run(resolver), 1);
  EXPECT_EQ(resolver.walker().combats, 1);
  EXPECT_EQ(headquarters->GetDestroyed(), 0);
  EXPECT_EQ(system_->GetSystemEnergy(), c.energy_after);
  EXPECT_EQ(system_->GetSystemRawMaterial(), c.raw_material_after);
}

INSTANTIATE_TEST_SUITE_P(Resources, AssaultDamageTest,
                         ::testing::Values(DamageCase{"Energy", 2, 1, 1, 1},
                                           DamageCase{"Nothing", 0, 0, 0, 0}),
                         [](const ::testing::TestParamInfo<DamageCase>& info) {
                           return std::string(info.param.name);
                         });

// Raw material never exceeds energy, so it is hit only by the draw past the energy.
TEST_F(AssaultResolverTest, TheDrawPastTheEnergyHitsTheRawMaterial) {
  AddAttackers(1);
  AddDefenders(1);
  system_->SetSystemEnergy(1, kCtx);
  system_->SetSystemRawMaterial(1, kCtx);
  Rules({{517, 100}});
  ASSERT_NE(world_.UseSeedWhere([] {
              RollPercentChance(100);   // the fight's hit
              return RollUpTo(1) == 1;  // the target among energy and raw material
            }),
            0);
  AssaultResolver resolver;
  EXPECT_EQ(Run(resolver), 1);
  SetRulesRandomGenerator(nullptr);
  EXPECT_EQ(system_->GetSystemEnergy(), 1);
  EXPECT_EQ(system_->GetSystemRawMaterial(), 0);
}

TEST_F(AssaultResolverTest, TheFirstAssaultingFleetNamesTheAttacker) {
  const auto attackers = AddAttackers(1);
  const auto defenders = AddDefenders(1);
  // A later assaulting fleet of side 2 changes nothing, and keeps its flag.
  Fleet* other = world_.AddFleet(system_, 2);
  ASSERT_NE(other, nullptr);
  CapShip* other_ship = world_.AddShip(test::forces::kCruiser, other, 2);
  ASSERT_NE(other_ship, nullptr);
  const TroopReg* other_troop = world_.AddRegiment(other_ship, 2);
  other->SetAssault(1, kCtx);
  ASSERT_LT(fleet_->GetKey(), other->GetKey());
  Rules({{515, -1}, {516, 0}, {7761, 0}});
  AssaultResolver resolver;
  EXPECT_EQ(Run(resolver), 1);
  EXPECT_EQ(resolver.walker().attacking_side, 1);
  EXPECT_EQ(resolver.walker().attackers_total, 1);
  EXPECT_EQ(defenders[0]->GetDestroyed(), 1);
  EXPECT_EQ(other_troop->GetDestroyed(), 0);
  EXPECT_EQ(fleet_->GetAssault(), 0);
  EXPECT_EQ(other->GetAssault(), 1);
}

TEST_F(AssaultResolverTest, OnlyUsableAssaultingFleetsAndShipsCarryAttackers) {
  const auto attackers = AddAttackers(1);
  // A fleet without Assault and a ship of another side aboard the assaulting fleet carry no attackers.
  Fleet* idle = world_.AddFleet(system_, 1);
  CapShip* idle_ship = world_.AddShip(test::forces::kCruiser, idle, 1);
  ASSERT_NE(idle_ship, nullptr);
  world_.AddRegiment(idle_ship, 1);
  AssaultResolver resolver;
  EXPECT_EQ(Run(resolver), 1);
  EXPECT_EQ(resolver.walker().attackers_total, 1);
  EXPECT_EQ(idle->GetAssault(), 0);
}

TEST_F(AssaultResolverTest, NoAssaultingFleetMeansNoAssault) {
  AddAttackers(1);
  fleet_->SetAssault(0, kCtx);
  AssaultResolver resolver;
  EXPECT_EQ(Run(resolver), 0);
  EXPECT_EQ(resolver.walker().attacking_side, 0);
  EXPECT_EQ(system_->GetAssault(), 0);
  AssaultResolver without_system;
  EXPECT_EQ(without_system.Run(nullptr, nullptr, kCtx), 0);
  EXPECT_EQ(without_system.status(), 1);
}

// With a generator: the draws of the resolver, replayed on a copy of the generator, pick a seed whose
// second attacker draws the defender index 1 after the first fight left one defender.
TEST_F(AssaultResolverTest, APickBeyondTheLiveDefendersSkipsTheFightAndIsNoCombat) {
  const auto attackers = AddAttackers(2);
  const auto defenders = AddDefenders(2);
  Rules({{514, 3}, {515, -100}, {516, -100}, {7761, 0}});  // every fight fells the defender
  ASSERT_NE(world_.UseSeedWhere([] {
              RollUpTo(1);              // the first attacker's pick
              RollUpTo(3);              // its fight
              return RollUpTo(1) == 1;  // the second attacker's pick
            }),
            0);
  AssaultResolver resolver;
  EXPECT_EQ(Run(resolver), 1);
  SetRulesRandomGenerator(nullptr);
  EXPECT_EQ(resolver.walker().combats, 1);
  EXPECT_EQ(resolver.walker().defenders_left, 1);
  EXPECT_EQ(CountLive(defenders), 1);
  EXPECT_EQ(CountLive(attackers), 2);
}

TEST_F(AssaultResolverTest, AfterSetUpTheLandingRunsThroughTheSystemsRules) {
  AddAttackers(2);
  AddDefenders(1);
  world_.FinishSetup();
  Rules({{515, -1}, {516, 0}, {7761, 5}, {7762, -4}});
  AssaultResolver resolver;
  EXPECT_EQ(Run(resolver), 1);
  EXPECT_EQ(system_->CountTroopRegs(1, kFilterUsable), 2);
  EXPECT_EQ(system_->CountTroopRegs(2, kFilterUsable), 0);
  EXPECT_EQ(system_->GetAssault(), 0);
  EXPECT_EQ(fleet_->GetAssault(), 0);
}

}  // namespace
}  // namespace qor

// Tests of the bombardment resolver: side selection, the kinds and their targets, defence fire, shielding,
// the hits, the battle station's strike and the loyalty it costs.
#include "data/rules/bombardment_resolver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/random_generator.h"
#include "core/tables/checked_arithmetic.h"
#include "world/events/loyalty_event.h"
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
namespace forces = test::forces;

using ::qor::test::kCtx;

OrderOrigin OrderOfKind(int32_t kind) {
  OrderOrigin origin;
  origin.side = 1;
  origin.orderTypeId = kFirstBombardOrderTypeId + kind;
  return origin;
}

// Side 2's system 100 at loyalty 30, bombarded by one cruiser of a side-1 fleet (strength 20, shield 40,
// hull 25). Without a generator every RollUpTo answers 0, a percent chance succeeds exactly when it is
// positive and RollInRange answers its first bound: with evasion 100..100 every target below resistance
// 100 falls to the first hit that picks it.
class BombardResolverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    system_ = world_.AddSystem(rw::kSystem100, 2, 30);
    ASSERT_NE(system_, nullptr);
    fleet_ = world_.AddFleet(system_, 1);
    ASSERT_NE(fleet_, nullptr);
    ship_ = world_.AddShip(forces::kCruiser, fleet_, 1);
    ASSERT_NE(ship_, nullptr);
    ASSERT_EQ(fleet_->GetBombardmentStrength(), 20);
    fleet_->SetBombard(1, kCtx);
    world_.rules()
        .SetSide(5128, -2, -2)    // 0x92 systems: amount
        .SetSide(5129, 101, 101)  // 0x92 systems: threshold
        .SetSide(5130, -4, -4)    // 0x90 systems: amount
        .SetSide(5131, 101, 101);
    Rules({{1536, 10},
           {1537, 10},
           {1538, 100},
           {1539, 100},
           {1540, 0},
           {1541, 0},
           {1542, 100},
           {5121, 2},
           {5122, 101},
           {5123, 3},
           {5124, 101},
           {7705, -6}});
  }

  void Rules(std::vector<std::pair<int32_t, int32_t>> params) {
    for (const auto& [id, value] : params) world_.rules().SetGeneral(id, value);
    ASSERT_EQ(world_.ApplyRules(), 1);
    SetRulesRandomGenerator(nullptr);
  }

  // Side 2's commander at the system (command kind 3, the defence's) with the base leadership.
  Character* AddDefendingCommander(int32_t leadership) {
    Character* commander = world_.AddCharacter(rw::kMajorChar34, system_, 2);
    if (commander == nullptr) return nullptr;
    commander->SetCommandKind(3, kCtx);
    commander->SetBaseLeadership(leadership, kCtx);
    return commander;
  }

  int32_t Run(BombardResolver& resolver, int32_t kind) {
    world_.ClearEvents();
    return resolver.Run(system_, OrderOfKind(kind), kCtx);
  }

  ResolverWorld world_;
  System* system_ = nullptr;
  Fleet* fleet_ = nullptr;
  CapShip* ship_ = nullptr;
};

struct ShieldingCase {
  const char* name;
  int32_t shields;  // type-0x24 facilities, each shielding 5
  bool hit;
};

class BombardShieldingTest : public BombardResolverTest,
                             public ::testing::WithParamInterface<ShieldingCase> {};

TEST_P(BombardShieldingTest, OnlyStrengthAboveTheShieldingHits) {
  const ShieldingCase& c = GetParam();
  TroopReg* regiment = world_.AddRegiment(system_, 2);
  ASSERT_NE(regiment, nullptr);
  for (int32_t i = 0; i < c.shields; ++i) ASSERT_NE(world_.AddFacility(rw::kDefense24, system_, 2), nullptr);
  // A shield of the bombarding side shields nothing.
  ASSERT_NE(world_.AddFacility(rw::kDefense24, system_, 1), nullptr);
  const int32_t loyalty = system_->GetLoyalty(1);
  BombardResolver resolver;
  EXPECT_EQ(Run(resolver, 0), 1);
  EXPECT_EQ(regiment->GetDestroyed(), c.hit ? 1 : 0);
  if (c.hit) {
    EXPECT_EQ(regiment->GetDestroyedReason(), kDestroyedBombardEnemy);
  }
  // Troops are no part of the economy: no loyalty is lost either way.
  EXPECT_EQ(resolver.walker().economy_hit, 0);
  EXPECT_EQ(system_->GetLoyalty(1), loyalty);
  EXPECT_TRUE(world_.LoyaltyEvents().empty());
}

INSTANTIATE_TEST_SUITE_P(Shielding, BombardShieldingTest,
                         ::testing::Values(ShieldingCase{"EqualToStrength", 4, false},
                                           ShieldingCase{"AboveStrength", 5, false},
                                           ShieldingCase{"BelowStrength", 3, true}),
                         [](const ::testing::TestParamInfo<ShieldingCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(BombardResolverTest, ASecondBombardingSideCancelsEverythingBeforeAnyFlagIsSet) {
  TroopReg* regiment = world_.AddRegiment(system_, 2);
  Fleet* other = world_.AddFleet(system_, 2);
  ASSERT_NE(world_.AddShip(forces::kCruiser, other, 2), nullptr);
  other->SetBombard(1, kCtx);
  ASSERT_NE(world_.AddFacility(rw::kDefense22, system_, 2), nullptr);
  world_.FinishSetup();  // so that every flag change would post its event
  BombardResolver resolver;
  EXPECT_EQ(Run(resolver, 2), 0);
  EXPECT_TRUE(world_.world().EventCodes().empty());
  EXPECT_EQ(system_->GetBombard(), 0);
  EXPECT_EQ(fleet_->GetBombard(), 1);
  EXPECT_EQ(other->GetBombard(), 1);
  EXPECT_EQ(regiment->GetDestroyed(), 0);
  EXPECT_EQ(ship_->GetBombardAccumulatorA(), 0);
  EXPECT_EQ(ship_->GetHullValueDamage(), 0);
  EXPECT_EQ(resolver.walker().system, nullptr);
}

TEST_F(BombardResolverTest, TheStagesNeedASystem) {
  BombardResolver resolver;
  EXPECT_EQ(resolver.Begin(kCtx), 0);
  EXPECT_EQ(resolver.FireDefences(kCtx), 0);
  EXPECT_EQ(resolver.Bombard(kCtx), 0);
  EXPECT_EQ(resolver.Finish(kCtx), 0);
  EXPECT_EQ(resolver.Run(nullptr, OrderOfKind(0), kCtx), 0);
  EXPECT_EQ(resolver.status(), 1);
}

TEST_F(BombardResolverTest, NoBombardingFleetOrAnUnknownKindDoesNothing) {
  TroopReg* regiment = world_.AddRegiment(system_, 2);
  BombardResolver unknown_low;
  EXPECT_EQ(Run(unknown_low, -1), 0);
  BombardResolver unknown_high;
  EXPECT_EQ(Run(unknown_high, 4), 0);
  EXPECT_EQ(fleet_->GetBombard(), 1);
  fleet_->SetBombard(0, kCtx);
  BombardResolver idle;
  EXPECT_EQ(Run(idle, 0), 0);
  EXPECT_EQ(regiment->GetDestroyed(), 0);
  EXPECT_EQ(system_->GetBombard(), 0);
}

struct KindCase {
  const char* name;
  int32_t kind;
  bool regiment_falls;
  bool headquarters_falls;
  bool mine_falls;
  int32_t energy_after;
};

class BombardKindTest : public BombardResolverTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(BombardKindTest, EachKindHitsItsOwnTargets) {
  const KindCase& c = GetParam();
  TroopReg* regiment = world_.AddRegiment(system_, 2);
  Facility* headquarters = world_.AddFacility(rw::kHeadquarters, system_, 2);
  Facility* mine = world_.AddFacility(rw::kMine, system_, 2);
  ASSERT_NE(regiment, nullptr);
  ASSERT_NE(headquarters, nullptr);
  ASSERT_NE(mine, nullptr);
  system_->SetSystemEnergy(2, kCtx);
  system_->SetSystemRawMaterial(1, kCtx);
  System* neighbour = world_.AddSystem(rw::kCapital, 2, 30);  // in the same sector
  ASSERT_NE(neighbour, nullptr);
  const int32_t loyalty = system_->GetLoyalty(1);

  BombardResolver resolver;
  EXPECT_EQ(Run(resolver, c.kind), 1);
  EXPECT_EQ(regiment->GetDestroyed(), c.regiment_falls ? 1 : 0);
  EXPECT_EQ(headquarters->GetDestroyed(), c.headquarters_falls ? 1 : 0);
  EXPECT_EQ(mine->GetDestroyed(), c.mine_falls ? 1 : 0);
  EXPECT_EQ(system_->GetSystemEnergy(), c.energy_after);
  EXPECT_EQ(system_->GetSystemRawMaterial(), c.energy_after == 2 ? 1 : 0);
  if (c.mine_falls) {
    EXPECT_EQ(mine->GetDestroyedReason(), kDestroyedBombardEnemy);
  }

  // Every kind here hits the economy: the attacker loses loyalty 6 and the sector's 0x90 systems shift by
  // the bombardment effect (the 0x92 half reaches none of them).
  EXPECT_EQ(resolver.walker().economy_hit, 1);
  EXPECT_EQ(system_->GetLoyalty(1), loyalty - 6);
  const auto events = world_.LoyaltyEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]->GetTarget(), system_->GetKey());
  EXPECT_EQ(events[1]->GetTarget(), neighbour->GetKey());
  EXPECT_EQ(events[0]->GetLoyaltyChange(), -4);

  EXPECT_EQ(system_->GetBombard(), 0);
  EXPECT_EQ(fleet_->GetBombard(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BombardKindTest,
    ::testing::Values(
        // Units and defences, and the strike on the economy (always landing without a generator).
        KindCase{"Order220", 0, true, true, true, 2}, KindCase{"Order221", 1, false, false, true, 2},
        KindCase{"Order222", 2, true, true, true, 0},
        // The battle-station kind without a battle station bombards like kind 2.
        KindCase{"Order223WithoutStation", 3, true, true, true, 0}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST_F(BombardResolverTest, TheStrikeLandsWithOneChanceInDefendersPlusOne) {
  world_.AddRegiment(system_, 2);
  world_.AddRegiment(system_, 2);
  Facility* mine = world_.AddFacility(rw::kMine, system_, 2);
  ASSERT_NE(mine, nullptr);
  // Kind 0 counts only the two regiments as targets, so the strike draws over 0..2 and lands on 0.
  ASSERT_NE(world_.UseSeedWhere([] { return RollUpTo(2) != 0; }), 0);
  BombardResolver missed;
  EXPECT_EQ(Run(missed, 0), 1);
  SetRulesRandomGenerator(nullptr);
  EXPECT_EQ(missed.walker().defenders, 2);
  EXPECT_EQ(mine->GetDestroyed(), 0);
  EXPECT_EQ(missed.walker().economy_hit, 0);

  // Both regiments fell to the hits; with one target left the strike draws over 0..1.
  fleet_->SetBombard(1, kCtx);
  world_.AddRegiment(system_, 2);
  ASSERT_NE(world_.UseSeedWhere([] { return RollUpTo(1) == 0; }), 0);
  BombardResolver struck;
  EXPECT_EQ(Run(struck, 0), 1);
  SetRulesRandomGenerator(nullptr);
  EXPECT_EQ(mine->GetDestroyed(), 1);
  EXPECT_EQ(struck.walker().economy_hit, 1);
}

TEST_F(BombardResolverTest, AnIndexBeyondTheLiveTargetsWastesTheHit) {
  TroopReg* first = world_.AddRegiment(system_, 2);
  TroopReg* second = world_.AddRegiment(system_, 2);
  // Hull damage 23 of 25 leaves the cruiser a strength of 20 - 20 * 23 / 25 = 2: two hits over two targets.
  ship_->SetHullValueDamage(23, kCtx);
  ASSERT_EQ(fleet_->GetBombardmentStrength(), 2);
  ASSERT_NE(world_.UseSeedWhere([] {
              RollUpTo(1);              // the first hit destroys one of them
              return RollUpTo(1) == 1;  // the second draws the index of the one gone
            }),
            0);
  BombardResolver resolver;
  EXPECT_EQ(Run(resolver, 2), 1);
  SetRulesRandomGenerator(nullptr);
  EXPECT_EQ(first->GetDestroyed() + second->GetDestroyed(), 1);
  EXPECT_EQ(resolver.walker().done, 0);
}

TEST_F(BombardResolverTest, ResistantTargetsEvadeTheHits) {
  TroopReg* regiment = world_.AddRegiment(system_, 2);  // resistance 3
  system_->SetSystemEnergy(1, kCtx);
  Rules({{1538, 3}, {1539, 3}, {1540, 3}});  // resistance 3 is not below 3
  BombardResolver resolver;
  EXPECT_EQ(Run(resolver, 2), 1);
  EXPECT_EQ(regiment->GetDestroyed(), 0);
  EXPECT_EQ(system_->GetSystemEnergy(), 1);
  EXPECT_EQ(resolver.walker().economy_hit, 0);
}

TEST_F(BombardResolverTest, BombardingItsOwnSystemCostsTheOwnSide) {
  System* own = world_.AddSystem(rw::kSystem101, 1, 70);
  Fleet* fleet = world_.AddFleet(own, 1);
  ASSERT_NE(world_.AddShip(forces::kCruiser, fleet, 1), nullptr);
  fleet->SetBombard(1, kCtx);
  TroopReg* regiment = world_.AddRegiment(own, 1);
  BombardResolver resolver;
  EXPECT_EQ(resolver.Run(own, OrderOfKind(0), kCtx), 1);
  EXPECT_EQ(regiment->GetDestroyed(), 1);
  EXPECT_EQ(regiment->GetDestroyedReason(), kDestroyedBombardOwn);
}

TEST_F(BombardResolverTest, Type22FireAboveTheShieldStaysInTheFirstAccumulatorAndSilencesTheShip) {
  TroopReg* regiment = world_.AddRegiment(system_, 2);
  ASSERT_NE(world_.AddFacility(rw::kDefense22, system_, 2), nullptr);
  // The defending commander's leadership 100 / 10 makes each shot count 6 x 11 = 66 against a shield of 40.
  ASSERT_NE(AddDefendingCommander(100), nullptr);
  BombardResolver resolver;
  EXPECT_EQ(Run(resolver, 0), 1);
  // The excess never reached the hull, and the ship had no strength left to bombard with.
  EXPECT_EQ(ship_->GetHullValueDamage(), 0);
  EXPECT_EQ(regiment->GetDestroyed(), 0);
  // Finish empties the accumulators.
  EXPECT_EQ(ship_->GetBombardAccumulatorA(), 0);
  EXPECT_EQ(ship_->GetBombardAccumulatorB(), 0);
}

TEST_F(BombardResolverTest, Type23FireThroughTheShieldDamagesTheHull) {
  TroopReg* regiment = world_.AddRegiment(system_, 2);
  ASSERT_NE(world_.AddFacility(rw::kDefense23, system_, 2), nullptr);
  // 4 x 11 = 44 against a shield of 40: 4 points of hull damage.
  ASSERT_NE(AddDefendingCommander(100), nullptr);
  BombardResolver resolver;
  EXPECT_EQ(Run(resolver, 0), 1);
  EXPECT_EQ(ship_->GetHullValueDamage(), 4);
  EXPECT_EQ(ship_->GetDestroyed(), 0);
  // The damaged ship still bombards: 20 - 20 * 4 / 25 = 17 hits.
  EXPECT_EQ(regiment->GetDestroyed(), 1);
  EXPECT_EQ(ship_->GetBombardAccumulatorA(), 0);
  EXPECT_EQ(ship_->GetBombardAccumulatorB(), 0);
}

TEST_F(BombardResolverTest, FireThatDestroysEveryShipEndsTheBombardment) {
  TroopReg* regiment = world_.AddRegiment(system_, 2);
  ASSERT_NE(world_.AddFacility(rw::kDefense23, system_, 2), nullptr);
  ASSERT_NE(AddDefendingCommander(1000), nullptr);  // 4 x 101 = 404: far beyond shield and hull
  BombardResolver resolver;
  EXPECT_EQ(Run(resolver, 0), 1);
  EXPECT_EQ(ship_->GetDestroyed(), 1);
  EXPECT_EQ(ship_->GetDestroyedReason(), kDestroyedBombardEnemy);
  EXPECT_EQ(resolver.walker().done, 1);
  EXPECT_EQ(regiment->GetDestroyed(), 0);
}

TEST_F(BombardResolverTest, ABattleStationDestroysTheSystem) {
  CapShip* station = world_.AddShip(forces::kBattleStation, fleet_, 1);
  ASSERT_NE(station, nullptr);
  Character* agent = world_.AddCharacter(rw::kAgent, system_, 2);
  ASSERT_NE(agent, nullptr);
  // The planet's loss reaches every sector: 101 (0x92) in sector 12 and the capital (0x90) in sector 11.
  System* far = world_.AddSystem(rw::kSystem101, 1, 30);
  System* capital = world_.AddSystem(rw::kCapital, 2, 30);
  ASSERT_NE(far, nullptr);
  ASSERT_NE(capital, nullptr);
  BombardResolver resolver;
  EXPECT_EQ(Run(resolver, 3), 1);
  EXPECT_EQ(system_->GetDestroyed(), 1);
  EXPECT_EQ(system_->GetDestroyedReason(), kDestroyedBombardEnemy);
  EXPECT_EQ(resolver.walker().system_destroyed, 1);
  EXPECT_EQ(resolver.walker().economy_hit, 1);
  EXPECT_EQ(resolver.walker().done, 1);
  EXPECT_EQ(agent->GetDestroyed(), 1);
  EXPECT_EQ(agent->GetDestroyedReason(), kDestroyedPlanetLost);

  const auto events = world_.LoyaltyEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]->GetTarget(), capital->GetKey());
  EXPECT_EQ(events[0]->GetLoyaltyChange(), 3);
  EXPECT_EQ(events[1]->GetTarget(), far->GetKey());
  EXPECT_EQ(events[1]->GetLoyaltyChange(), 2);
  EXPECT_EQ(system_->GetBombard(), 0);
  EXPECT_EQ(fleet_->GetBombard(), 0);
}

TEST_F(BombardResolverTest, ABattleStationOfItsOwnSideGivesReasonSixteen) {
  System* own = world_.AddSystem(rw::kSystem101, 1, 70);
  Fleet* fleet = world_.AddFleet(own, 1);
  ASSERT_NE(world_.AddShip(forces::kBattleStation, fleet, 1), nullptr);
  fleet->SetBombard(1, kCtx);
  BombardResolver resolver;
  EXPECT_EQ(resolver.Run(own, OrderOfKind(3), kCtx), 1);
  EXPECT_EQ(own->GetDestroyed(), 1);
  EXPECT_EQ(own->GetDestroyedReason(), kDestroyedBombardOwn);
}

TEST_F(BombardResolverTest, AfterSetUpTheSystemsRulesFollowTheBombardment) {
  world_.AddRegiment(system_, 2);
  Facility* mine = world_.AddFacility(rw::kMine, system_, 2);
  ASSERT_NE(mine, nullptr);
  system_->SetSystemEnergy(2, kCtx);
  world_.FinishSetup();
  BombardResolver resolver;
  EXPECT_EQ(Run(resolver, 2), 1);
  EXPECT_EQ(mine->GetDestroyed(), 1);
  EXPECT_EQ(system_->GetSystemEnergy(), 0);
  EXPECT_EQ(system_->GetBombard(), 0);
  EXPECT_EQ(fleet_->GetBombard(), 0);
  // The Bombard flag was set and cleared again, each change announced.
  int32_t bombard_events = 0;
  for (const int32_t code : world_.world().EventCodes()) bombard_events += code == 0x310;
  EXPECT_EQ(bombard_events, 2);
  EXPECT_FALSE(world_.LoyaltyEvents().empty());
}

}  // namespace
}  // namespace qor

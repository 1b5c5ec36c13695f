// Tests of the system's derived state: uprisings, blockade and pending battle, excess facilities, loyalty
// changes, reserve fleets and the losses a system tallies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/objects/child_iterator.h"
#include "core/objects/host_hooks.h"
#include "core/objects/object_registry.h"
#include "world/fleet.h"
#include "world/system.h"
#include "world/system_rules_fixture.h"

namespace qor {
namespace {

using test::SystemRulesWorld;

// Counts only children that still exist. A destroyed object can remain a child of the system, so
// this count can be lower than that of an AnyState iterator.
int32_t CountExisting(const GameObj* parent, TypeCodeRange range) {
  return ChildIterator::Existing(parent, range).Count();
}

// ---------------------------------------------------------------------------------------------------------
// Uprising

TEST(SystemDerivedStateTest, ANegativeSurplusStartsAnUprisingThatTheEndTimerEndsOnceSuppressed) {
  SystemRulesWorld world;
  System* system = world.NewSystem(1, true);
  ASSERT_NE(system, nullptr);
  ASSERT_EQ(system->GetLoyalty(), 100);  // a newly populated system is loyal to its controller
  world.Add(system, test::kArmyRegiment, 1);

  // Loyalty 50 needs one regiment: the garrison is enough.
  ASSERT_EQ(system->SetLoyalty(50, world.ctx()), 1);
  EXPECT_EQ(system->GetTroopRegRequired(), 1);
  EXPECT_EQ(system->GetTroopRegSurplus(), 0);
  // One regiment against one required gives a surplus of 0, which is still enough: only a negative
  // surplus starts an uprising.
  EXPECT_EQ(system->GetUprising(), 0);
  EXPECT_EQ(system->GetGarrisoned(), 1);

  // Loyalty 30 needs three: the surplus turns negative and the people rise.
  world.world().ClearEvents();
  ASSERT_EQ(system->SetLoyalty(30, world.ctx()), 1);
  EXPECT_EQ(system->GetControlKind(), 1);  // the garrison still holds the system
  EXPECT_EQ(system->GetControlData().GetG(), 1);
  EXPECT_EQ(system->GetControlData().GetL(), 2);
  EXPECT_EQ(system->GetUprising(), 1);
  EXPECT_EQ(system->GetControlKindUprising(), 1);
  EXPECT_EQ(system->GetTroopRegRequired(), 6);  // doubled while the uprising lasts
  // At first the surplus is 1 - 3 = -2, which starts the uprising. That doubles the requirement to
  // 6, so the surplus settles at 1 - 6 = -5.
  EXPECT_EQ(system->GetTroopRegSurplus(), -5);
  EXPECT_EQ(system->GetSuppressing(), 0);
  // A single event is expected, although the surplus changes again when the requirement doubles;
  // that second change must not announce the uprising anew.
  EXPECT_EQ(world.PostedValues(0x303), std::vector<int32_t>{1});
  EXPECT_EQ(system->GetUprisingLoyaltyTimerSpec()->IsActive(), 1);
  EXPECT_EQ(system->GetUprisingPulseTimerSpec()->IsActive(), 1);
  // The loyalty and pulse timers run from the start of the uprising, but the end timer waits until
  // the troops suffice.
  EXPECT_EQ(system->GetUprisingEndTimerSpec()->IsActive(), 0);

  // Enough troops again: the uprising is being suppressed, and the end timer runs.
  for (int i = 0; i < 4; ++i) world.Add(system, test::kArmyRegiment, 1);
  // Five regiments against six required leave -1, so nothing is suppressed yet. The next one
  // brings the surplus to 0, which sets the suppressing flag and starts the end timer.
  EXPECT_EQ(system->GetTroopRegSurplus(), -1);
  EXPECT_EQ(system->GetSuppressing(), 0);
  world.Add(system, test::kArmyRegiment, 1);
  EXPECT_EQ(system->GetTroopRegSurplus(), 0);
  EXPECT_EQ(system->GetUprising(), 1);  // a surplus of 0 does not end it by itself
  EXPECT_EQ(system->GetSuppressing(), 1);
  EXPECT_EQ(system->GetUprisingEndTimerSpec()->IsActive(), 1);

  // The timer's handler is called directly instead of letting game time pass. Ending the uprising
  // also undoes the doubling, so the requirement falls from 6 back to 3, and all three timers
  // stop.
  ASSERT_EQ(system->OnUprisingEndTimer(world.ctx()), 1);
  EXPECT_EQ(system->GetUprising(), 0);
  EXPECT_EQ(system->GetControlKindUprising(), 0);
  EXPECT_EQ(system->GetSuppressing(), 0);
  EXPECT_EQ(system->GetTroopRegRequired(), 3);
  EXPECT_EQ(system->GetUprisingLoyaltyTimerSpec()->IsActive(), 0);
  EXPECT_EQ(system->GetUprisingPulseTimerSpec()->IsActive(), 0);
  EXPECT_EQ(system->GetUprisingEndTimerSpec()->IsActive(), 0);
}

TEST(SystemDerivedStateTest, OnlyAPopulatedSystemOfAPlayingSideRises) {
  struct Case {
    const char* what;
    int32_t side;
    bool populated;
    int32_t uprising;
  };
  const Case cases[] = {
      {"populated, side 1", 1, true, 1},
      {"populated, side 2", 2, true, 1},
      {"unpopulated, side 1", 1, false, 0},
      {"neutral", 3, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SystemRulesWorld world;
    System* system = world.NewSystem(c.side, c.populated);
    ASSERT_NE(system, nullptr);
    // The surplus is written directly, without troops or loyalty changes, so that only the side
    // and the population decide the outcome.
    ASSERT_EQ(system->SetTroopRegSurplus(-1, world.ctx()), 1);
    EXPECT_EQ(system->GetUprising(), c.uprising);
  }
}

// ---------------------------------------------------------------------------------------------------------
// Blockade and pending battle

TEST(SystemDerivedStateTest, AnEnemyFleetBlockadesOnlyOnceTheManagementEventHasRun) {
  SystemRulesWorld world;
  System* system = world.NewSystem(1, true);
  ASSERT_NE(system, nullptr);

  Fleet* enemy = world.AddFleet(system, 2);
  ASSERT_NE(enemy, nullptr);
  // The move only asks for the blockade state to be worked out: event 0x311 with value 1.
  EXPECT_EQ(system->GetBlockade(), 0);
  EXPECT_EQ(system->GetBlockadeAndBattlePendingManagementRequired(), 0);
  EXPECT_EQ(world.PostedValues(0x311), std::vector<int32_t>{1});
  // The battle-ready side and the observation change as soon as the fleet arrives; only the
  // blockade itself waits for the event.
  EXPECT_EQ(system->GetControlKindBattleReady(), 2);
  EXPECT_EQ(system->GetObservedByEmpire(), 1);

  // What event 0x311 runs when the queue gets to it.
  world.world().ClearEvents();
  // The test makes the queued call itself. The system and the enemy fleet both get their blockade
  // flag from it, and the loyalty timer starts with the blockade.
  ASSERT_EQ(system->RecomputeBattleFlags(world.ctx()), 1);
  EXPECT_EQ(system->GetBlockade(), 1);
  EXPECT_EQ(system->GetBattlePending(), 0);
  EXPECT_EQ(system->GetBattlePendingCausedCurrentBlockade(), 0);
  EXPECT_EQ(enemy->GetBlockade(), 1);
  EXPECT_EQ(system->GetBlockadingSide(), 2);
  EXPECT_EQ(system->GetBlockadeLoyaltyTimerSpec()->IsActive(), 1);
  // The cruiser's 30 is taken from the full 100, leaving 70. The figure returns to 100 once the
  // blockade ends.
  EXPECT_EQ(system->GetTroopRegWithdrawPercent(), 70);  // one cruiser at 30 percent
  EXPECT_EQ(world.PostedValues(0x305), std::vector<int32_t>{1});

  // Forces of both sides: the battle is pending and ends the blockade.
  Fleet* defender = world.AddFleet(system, 1);
  ASSERT_NE(defender, nullptr);
  // The defender's arrival changes nothing yet: the old blockade stands until the flags are worked
  // out again.
  EXPECT_EQ(system->GetBlockade(), 1);
  ASSERT_EQ(system->RecomputeBattleFlags(world.ctx()), 1);
  EXPECT_EQ(system->GetBattlePending(), 1);
  EXPECT_EQ(system->GetBlockade(), 0);
  // Blockade and pending battle exclude each other here, with the battle taking precedence. This
  // flag keeps the link between them after the blockade flag has been cleared.
  EXPECT_EQ(system->GetBattlePendingCausedCurrentBlockade(), 1);
  EXPECT_EQ(enemy->GetBlockade(), 0);
  EXPECT_EQ(system->GetBlockadeLoyaltyTimerSpec()->IsActive(), 0);
  EXPECT_EQ(system->GetTroopRegWithdrawPercent(), 100);
  EXPECT_EQ(system->IsBattleReviewPending(), 1);
  EXPECT_EQ(world.PostedValues(0x304), std::vector<int32_t>{1});
}

TEST(SystemDerivedStateTest, TheForcesPresentDecideBlockadeAndPendingBattle) {
  // Each row names the forces placed and the flags expected. A populated neutral system is
  // blockaded by a single fleet of side 1, while an unpopulated neutral one is not. Forces of both
  // sides lead to a pending battle and no blockade, whoever holds the system.
  struct Case {
    const char* what;
    int32_t side;
    bool populated;
    std::vector<int32_t> fleets;
    int32_t squadron_side;  // 0: none
    int32_t blockade;
    int32_t pending;
  };
  const Case cases[] = {
      {"an enemy fleet at a populated system", 1, true, {2}, 0, 1, 0},
      {"an enemy fleet at an empty world of side 1", 1, false, {2}, 0, 1, 0},
      {"the system's own fleet", 1, true, {1}, 0, 0, 0},
      {"a fleet at an unpopulated neutral system", 3, false, {2}, 0, 0, 0},
      {"fleets of both sides at an unpopulated neutral system", 3, false, {1, 2}, 0, 0, 1},
      {"a fleet at a populated neutral system", 3, true, {1}, 0, 1, 0},
      {"fleets of both sides", 2, true, {1, 2}, 0, 0, 1},
      {"an enemy fleet and the system's squadron", 1, true, {2}, 1, 0, 1},
      {"no forces", 1, true, {}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SystemRulesWorld world;
    System* system = world.NewSystem(c.side, c.populated);
    ASSERT_NE(system, nullptr);
    for (int32_t side : c.fleets) {
      ASSERT_NE(world.AddFleet(system, side), nullptr);
    }
    // A squadron without a fleet counts as a force too: side 1's fighters turn the blockade by
    // side 2's fleet into a pending battle.
    if (c.squadron_side != 0) {
      ASSERT_NE(world.Add(system, test::forces::kFighters, c.squadron_side), nullptr);
    }
    // Adding the forces only asks for the flags to be worked out, so they are computed here. The
    // call returns 1 even where neither flag is set.
    EXPECT_EQ(system->RecomputeBattleFlags(world.ctx()), 1);
    EXPECT_EQ(system->GetBlockade(), c.blockade);
    EXPECT_EQ(system->GetBattlePending(), c.pending);
  }
}

// ---------------------------------------------------------------------------------------------------------
// Facility slots

TEST(SystemDerivedStateTest, ExcessFacilitiesAreRemovedAtRandomSparingTheHeadquarters) {
  struct Case {
    int32_t energy;
    int32_t left;
    int32_t headquarters_left;
  };
  // Five facilities are built, so energy 4 removes one and energy 1 removes four, leaving just the
  // headquarters. It goes only at 0, when no slot is left at all.
  const Case cases[] = {{5, 5, 1}, {4, 4, 1}, {2, 2, 1}, {1, 1, 1}, {0, 0, 0}};
  for (const Case& c : cases) {
    // Removal is random, so one seed might spare the headquarters by luck. Several seeds make it
    // likely that a missing exemption would show.
    for (int32_t seed : {1, 2, 3, 77}) {
      SCOPED_TRACE("energy " + std::to_string(c.energy) + ", seed " + std::to_string(seed));
      SystemRulesWorld world(test::SystemRulesTables(), seed);
      System* system = world.NewSystem(1, true);
      ASSERT_NE(system, nullptr);
      // The energy is raised before anything is built, so that all five facilities fit, and before
      // the raw material, which may not exceed it.
      ASSERT_EQ(system->SetSystemEnergy(10, world.ctx()), 1);
      ASSERT_EQ(system->SetSystemRawMaterial(1, world.ctx()), 1);
      GameObj* headquarters = world.Add(system, test::facilities::kHeadquarters, 1);
      ASSERT_NE(headquarters, nullptr);
      ASSERT_EQ(headquarters->GetKey(), ObjectKey(0x20000005u));
      for (TypeKey type : {test::facilities::kDefense22, test::facilities::kDefense24,
                           test::facilities::kShipyard, TypeKey(0x2C000001u)}) {
        ASSERT_NE(world.Add(system, type, 1), nullptr);
      }
      ASSERT_EQ(CountExisting(system, type_range::kFacilities), 5);
      EXPECT_EQ(system->GetSystemEnergyAllocated(), 5);
      EXPECT_EQ(system->GetSystemRawMaterialAllocated(), 1);

      EXPECT_EQ(system->SetSystemEnergy(c.energy, world.ctx()), 1);
      EXPECT_EQ(CountExisting(system, type_range::kFacilities), c.left);
      EXPECT_EQ(headquarters->GetExisting(), c.headquarters_left);
      EXPECT_EQ(system->GetSystemEnergyAllocated(), c.energy);
      // Lowering the energy has to pull the raw material down with it: at energy 0, the 1 set
      // above must become 0.
      EXPECT_LE(system->GetSystemRawMaterial(), system->GetSystemEnergy());
      // This iterator also visits destroyed facilities that are still children of the system,
      // which CountExisting passes over. Those found must carry the excess reason.
      auto facilities = FacilityIterator::AnyState(system);
      for (facilities.First(); facilities.GetCurrent() != nullptr; facilities.Next()) {
        const GameObj& facility = *facilities.GetCurrent();
        if (facility.GetDestroyed()) {
          EXPECT_EQ(facility.GetDestroyedReason(), kDestroyedExcess);
        }
      }
    }
  }
}

TEST(SystemDerivedStateTest, MinesBeyondTheRawMaterialGoFirstInKeyOrder) {
  SystemRulesWorld world;
  System* system = world.NewSystem(2, true);
  ASSERT_NE(system, nullptr);
  ASSERT_EQ(system->SetSystemEnergy(5, world.ctx()), 1);
  ASSERT_EQ(system->SetSystemRawMaterial(2, world.ctx()), 1);
  GameObj* first = world.Add(system, TypeKey(0x2C000001u), 2);
  GameObj* second = world.Add(system, TypeKey(0x2C000001u), 2);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The test expects the first mine to be the one lost, which holds only if its key is the lower
  // one, so that is checked before anything is removed.
  ASSERT_LT(first->GetKey().Value(), second->GetKey().Value());
  EXPECT_EQ(system->GetSystemRawMaterialAllocated(), 2);

  // Two mines use two units of raw material. Lowering it to 1 leaves one mine too many, although
  // the energy of 5 would still have room for both.
  ASSERT_EQ(system->SetSystemRawMaterial(1, world.ctx()), 1);
  EXPECT_EQ(first->GetDestroyed(), 1);
  EXPECT_EQ(second->GetDestroyed(), 0);
  EXPECT_EQ(system->GetSystemRawMaterialAllocated(), 1);
  // Raw material never exceeds the energy.
  ASSERT_EQ(system->SetSystemRawMaterial(9, world.ctx()), 1);
  // The call asking for 9 succeeds but stores 5, the energy set above: the value is cut down, not
  // refused.
  EXPECT_EQ(system->GetSystemRawMaterial(), 5);
}

// ---------------------------------------------------------------------------------------------------------
// Loyalty

TEST(SystemDerivedStateTest, LoyaltyChangesAreDampedNearABattleStationAndStayWithinBounds) {
  // Loyalty toward the two sides adds up to 100, so a gain of 10 for side 2 turns 60 into 50. Near
  // the station, a change that raises loyalty toward side 1 is halved: 60 + 5 = 65, whether it is
  // a gain for side 1 or a loss for side 2. Changes the other way count in full.
  struct Case {
    const char* what;
    bool populated;
    int32_t ossarak_nearby;
    int32_t change;
    int32_t side;
    int32_t result;
    int32_t loyalty_toward_1;
  };
  // The system starts at loyalty 60 toward side 1.
  const Case cases[] = {
      {"a gain toward side 1", true, 0, 10, 1, 1, 70},
      {"a gain toward side 1, damped", true, 1, 10, 1, 1, 65},
      {"a loss toward side 1 in full", true, 1, -10, 1, 1, 50},
      {"a gain toward side 2 in full", true, 1, 10, 2, 1, 50},
      {"a loss toward side 2, damped", true, 1, -10, 2, 1, 65},
      {"clamped at 100", true, 0, 70, 1, 1, 100},
      {"clamped at 0", true, 0, 70, 2, 1, 0},
      {"side 3 fails", true, 0, 10, 3, 0, 60},
      {"side 4 is ignored", true, 0, 10, 4, 1, 60},
      {"an unpopulated system keeps its loyalty", false, 0, 10, 1, 1, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SystemRulesWorld world;
    System* system = world.NewSystem(1, c.populated);
    ASSERT_NE(system, nullptr);
    // Only a populated system is set to 60. The unpopulated one keeps the 50 it was created with,
    // which is what its row expects.
    if (c.populated) {
      ASSERT_EQ(system->SetLoyalty(60, world.ctx()), 1);
    }
    ASSERT_EQ(system->SetOssarakNearby(c.ossarak_nearby, world.ctx()), 1);
    // Sides 3 and 4 both leave loyalty at 60 and differ only in the result: 0 for side 3, 1 for
    // side 4.
    EXPECT_EQ(system->AdjustLoyalty(c.change, c.side, world.ctx()), c.result);
    EXPECT_EQ(system->GetLoyalty(), c.loyalty_toward_1);
  }
}

TEST(SystemDerivedStateTest, TheHeadquartersMovesLoyaltyTowardSide1AndAGarrisonTowardItsSide) {
  SystemRulesWorld world;
  System* system = world.NewSystem(2, true);
  ASSERT_NE(system, nullptr);
  ASSERT_EQ(system->GetLoyalty(2), 100);
  // The headquarters takes up a facility slot, so the system needs energy before it can be built.
  ASSERT_EQ(system->SetSystemEnergy(3, world.ctx()), 1);
  GameObj* headquarters = world.Add(system, test::facilities::kHeadquarters, 2);
  ASSERT_NE(headquarters, nullptr);
  // Loyalty toward side 1 was 0, the rest of side 2's 100. The headquarters adds 10 for side 1
  // although side 2 owns it, and its departure takes the same 10 away.
  EXPECT_EQ(system->GetLoyalty(1), 10);
  world.Leave(system, headquarters);
  EXPECT_EQ(system->GetLoyalty(1), 0);

  // A garrison arriving at a system below loyalty 50 toward its side wins it 5 points.
  ASSERT_EQ(system->SetLoyaltyToward(45, 2, world.ctx()), 1);
  world.Add(system, test::kGuardLegion, 2);
  EXPECT_EQ(system->GetGarrisoned(), 1);
  // The legion is the first garrison here, and 45 + 5 gives 50. Its arrival also starts the
  // assault loyalty timer.
  EXPECT_EQ(system->GetLoyalty(2), 50);
  EXPECT_EQ(system->GetAssaultLoyaltyTimerSpec()->IsActive(), 1);
}

// ---------------------------------------------------------------------------------------------------------
// Reserve fleets and losses

TEST(SystemDerivedStateTest, EverySideKeepsOneHoldingAndOneSpareFleetAtEverySystem) {
  SystemRulesWorld world;
  System* system = world.NewSystem(1, true);
  System* other = world.galaxy().AddSystem(0x92000065u, 1);
  ASSERT_NE(system, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(system->EnsureHoldingFleets(world.ctx()), 1);
  EXPECT_EQ(system->EnsureSpareFleets(world.ctx()), 1);
  // Repeating the call must add nothing: two sides with a holding and a spare fleet each make
  // four, and the count below would show a duplicate.
  EXPECT_EQ(system->EnsureHoldingFleets(world.ctx()), 1);  // nothing more to create
  EXPECT_EQ(FleetIterator::AnyState(system).Count(), 4);
  Fleet* spare = nullptr;
  ASSERT_EQ(system->FindSpareFleet(1, &spare), 1);
  ASSERT_NE(spare, nullptr);

  // The spare fleet leaves; the next fleet movement at the system makes a new one.
  ASSERT_EQ(spare->SetParent(other, world.ctx()), 1);
  Fleet* found = nullptr;
  // Finding no spare fleet is not a failure: the call returns 1 and the pointer is null, so a
  // caller has to check both.
  ASSERT_EQ(system->FindSpareFleet(1, &found), 1);
  EXPECT_EQ(found, nullptr);
  // A fleet of side 2 arrives, yet it is side 1's missing spare that gets replaced: a movement by
  // either side fills the gaps.
  ASSERT_NE(world.AddFleet(system, 2), nullptr);
  ASSERT_EQ(system->FindSpareFleet(1, &found), 1);
  ASSERT_NE(found, nullptr);
  EXPECT_NE(found, spare);

  // A fleet flagged as both kinds of reserve is a broken set.
  Fleet* holding = nullptr;
  ASSERT_EQ(system->FindHoldingFleet(2, &holding), 1);
  ASSERT_NE(holding, nullptr);
  // The holding fleet now carries both flags. Both Ensure calls must report failure, not just the
  // one for the kind that was flagged last.
  ASSERT_EQ(holding->SetSpareFleet(1, world.ctx()), 1);
  EXPECT_EQ(system->EnsureHoldingFleets(world.ctx()), 0);
  EXPECT_EQ(system->EnsureSpareFleets(world.ctx()), 0);
}

TEST(SystemDerivedStateTest, UnitsLostInBattleOrToABlockadeAreTalliedBySide) {
  struct Case {
    int32_t reason;
    int32_t battle;
    int32_t blockade_a;
    int32_t blockade_b;
  };
  // The army regiment's record word 26 is 1.
  const Case cases[] = {{12, 1, 0, 0}, {14, 0, 1, 0}, {15, 0, 0, 1}, {4, 0, 0, 0}};
  // Reason 12 goes to the battle losses, 14 and 15 to the two separate blockade tallies, and 4 to
  // none. The amount added is the record word, here 1, not a count of units.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    SystemRulesWorld world;
    System* system = world.NewSystem(1, true);
    ASSERT_NE(system, nullptr);
    GameObj* regiment = world.Add(system, test::kArmyRegiment, 1);
    ASSERT_NE(regiment, nullptr);
    ASSERT_EQ(regiment->Destroy(c.reason, world.ctx()), 1);
    ASSERT_EQ(regiment->GetExisting(), 0);
    // The change is reported to the system by hand, after the regiment has been destroyed, because
    // the tally is chosen by the reason stored on the unit.
    EXPECT_EQ(system->OnExistingContentChangedSystem(regiment, 0, world.ctx()), 1);
    EXPECT_EQ(system->GetBattleLosses(1), c.battle);
    EXPECT_EQ(system->GetBlockadeLosses(1), c.blockade_a);
    EXPECT_EQ(system->GetBlockadeLossesB(1), c.blockade_b);
    // The loss is booked under the regiment's own side, so side 2's tally stays at 0.
    EXPECT_EQ(system->GetBattleLosses(2), 0);
  }
}

TEST(SystemDerivedStateTest, SetupEndDerivesEveryPropertyOnce) {
  SystemRulesWorld world;
  System* system = world.NewSystem(1, false);
  ASSERT_NE(system, nullptr);
  // Stage 23 of new-game setup: the rules are still off while the values are laid down.
  SetSetupStage(23);
  ASSERT_EQ(system->SetPopulated(1, world.ctx()), 1);
  ASSERT_EQ(system->SetLoyalty(40, world.ctx()), 1);
  ASSERT_NE(system->CreateChild(test::kArmyRegiment, 1, world.ctx(), 1, 1), nullptr);
  // A populated system at loyalty 40 would need troops, so a requirement of 0 shows that the
  // setters derived nothing during setup.
  EXPECT_EQ(system->GetTroopRegRequired(), 0);

  // This runs while the stage is still 23, before setup is marked as finished. It has to derive
  // everything in one go from the stored population, loyalty and regiment.
  EXPECT_EQ(system->InitAtSetupEnd(world.ctx()), 1);
  SetSetupStage(kSetupStageFinished);
  EXPECT_EQ(system->GetControlData().GetFirst(), 1);  // the garrison's
  EXPECT_EQ(system->GetControlData().GetL(), 2);
  EXPECT_EQ(system->GetControlData().GetG(), 1);
  EXPECT_EQ(system->GetControlKind(), 1);
  EXPECT_EQ(system->GetTroopRegRequired(), 2);
  // One regiment against two required gives -1, enough for the system to come out of setup already
  // in an uprising.
  EXPECT_EQ(system->GetTroopRegSurplus(), -1);
  EXPECT_EQ(system->GetGarrisoned(), 1);
  EXPECT_EQ(system->GetUprising(), 1);
  EXPECT_EQ(system->GetControlKindUprising(), 1);
  EXPECT_EQ(system->GetSuppressing(), 0);
  EXPECT_EQ(system->GetSmugglingPercent(), 20 - 5);  // the middle band, less one regiment
  // The modifier works out as 5000 / 40 = 125.
  EXPECT_EQ(system->GetProductionModifier(), 50 * 100 / 40);
  EXPECT_EQ(system->GetTroopRegWithdrawPercent(), 100);
  EXPECT_EQ(system->GetCombatUnitFastRepair(), 0);
  // The reserve fleets are created by the same call; the test adds none itself.
  EXPECT_EQ(FleetIterator::AnyState(system).Count(), 4);  // a holding and a spare fleet per side
}

}  // namespace
}  // namespace qor

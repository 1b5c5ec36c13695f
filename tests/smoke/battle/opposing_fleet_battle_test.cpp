// The opposing-fleet battle the battle self-tests start from, on new games of the invented install: which
// fleets it takes, when it refuses, and the battle the flow then takes up.
#include "smoke/battle/opposing_fleet_battle.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/base/crc32.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_root.h"
#include "core/objects/typed_lookup.h"
#include "flow/battle_flow.h"
#include "flow/battle_flow_holder.h"
#include "sim/game_manager.h"
#include "sim/game_step_driver.h"
#include "support/self_test_probe.h"
#include "world/fleet.h"
#include "world/system.h"

namespace qor::smoke {
namespace {

// Checks that preparing an opposing-fleet battle picks the first fit fleet of each side, brings
// the Empire's to the Alliance's system and marks the battle there, or else refuses with a reason.
// The cases go through AtEndOfStep, which starts a new game, steps it to the end of a step, lets
// the case alter the campaign, runs the preparation and hands over its answer. What a case learns
// while arranging is kept in locals outside both callbacks, mostly as object keys that are looked
// up again afterwards.
constexpr const char* kNotAtFinishPhase = "Prepare the battle after the strategic scheduler, before the finish phase.";

// Two equal values before and after a call are how the tests show that a refusal left the game
// state alone.
uint32_t CampaignChecksum() {
  Crc32 crc;
  CurrentGameManager()->StateChecksum(crc);
  return crc.GetRegister();
}

// At the end of a step of a new game: `arrange` changes the campaign, then the preparation runs and
// `check` sees its answer.
void AtEndOfStep(const std::function<void(app::QorvessanApplication&)>& arrange,
                 const std::function<void(app::QorvessanApplication&, bool, const std::string&)>& check) {
  test::ProbedSimRun run;
  ASSERT_TRUE(run.fixture.ok()) << run.fixture.failure();
  bool ran = false;
  // The probe takes the place of the self-test itself, so the runner supplies the game and this
  // callback decides what happens in it.
  run.probe.stalemate = [&](app::QorvessanApplication& application, std::string*) {
    // The current-campaign lookups in the callbacks and the preparation need this campaign in
    // scope.
    CampaignScope scope(application.GetCampaign());
    EXPECT_TRUE(StepToEndOfStep(application));
    arrange(application);
    // Starts non-empty so that a success must clear the text, which the first test checks.
    std::string error = "left over";
    const bool prepared = PrepareOpposingFleetBattle(error);
    check(application, prepared, error);
    ran = true;
    // The run is reported as passed whatever was found; the verdict comes from the expectations.
    return true;
  };
  run.Run("QOR_STALEMATE_ROUTING_SMOKE");
  // Without this, a run that never reached the probe would pass with nothing checked.
  EXPECT_TRUE(ran);
}

TEST(PrepareOpposingFleetBattle, TheFirstUsableFleetOfEachSideMeetInTheAlliancesSystemAndTheFlowTakesTheBattle) {
  ObjectKey alliance_system;
  ObjectKey empire_fleet;
  AtEndOfStep(
      [&](app::QorvessanApplication&) {
        // Recorded before the preparation, which moves the Empire fleet and may change what the
        // lists return.
        alliance_system = UsableFleetsOfSide(1).front()->GetParent()->GetKey();
        empire_fleet = UsableFleetsOfSide(2).front()->GetKey();
      },
      [&](app::QorvessanApplication& application, bool prepared, const std::string& error) {
        EXPECT_TRUE(prepared);
        EXPECT_EQ(error, "");
        EXPECT_EQ(GetGameRoot()->GetBattleInProgress(), 1);
        EXPECT_EQ(FindFleet(empire_fleet)->GetParent()->GetKey(), alliance_system);
        EXPECT_EQ(FindSystem(alliance_system)->GetBattlePending(), 1);
        // The bound ends the loop if the flow never asks for the battle type; the expectation
        // after it then fails.
        int32_t steps = 0;
        while (CurrentBattleFlow()->GetState() != kFlowWaitForTypeChoice && steps++ < kMaxSmokeSteps) TakeStep(application);
        EXPECT_EQ(CurrentBattleFlow()->GetState(), kFlowWaitForTypeChoice);
        // The flow is in a battle now: the preparation refuses and changes nothing.
        const uint32_t before = CampaignChecksum();
        std::string again;
        EXPECT_FALSE(PrepareOpposingFleetBattle(again));
        EXPECT_EQ(again, kNotAtFinishPhase);
        EXPECT_EQ(CampaignChecksum(), before);
      });
}

TEST(PrepareOpposingFleetBattle, OutsideTheEndOfAStepItRefusesAndLeavesTheCampaignAsItWas) {
  // Each state gets its own new game, so the second case does not start from what the first left.
  for (uint32_t cycle_state : {12u, 0u}) {
    uint32_t before = 0;
    AtEndOfStep(
        [&](app::QorvessanApplication& application) {
          // Steps on from the end of a step until the wanted state comes round, giving up after
          // 5000 steps.
          for (int32_t step = 0; step < 5000 && CurrentStepDriver()->GetCycleState() != cycle_state; ++step) {
            TakeStep(application);
          }
          ASSERT_EQ(CurrentStepDriver()->GetCycleState(), cycle_state);
          // Taken last, after all the stepping, so any difference seen later comes from the
          // preparation alone.
          before = CampaignChecksum();
        },
        [&](app::QorvessanApplication&, bool prepared, const std::string& error) {
          EXPECT_FALSE(prepared) << cycle_state;
          EXPECT_EQ(error, kNotAtFinishPhase) << cycle_state;
          EXPECT_EQ(CampaignChecksum(), before) << cycle_state;
          EXPECT_EQ(GetGameRoot()->GetBattleInProgress(), 0) << cycle_state;
        });
  }
}

// A first Alliance fleet made unfit in each way is passed over for the next one in key order.
TEST(PrepareOpposingFleetBattle, AnUnfitFirstFleetIsPassedOverForTheNextInKeyOrder) {
  struct Case {
    const char* name;
    // Each change must leave the second Alliance fleet fit, as that is the one expected to be
    // chosen.
    std::function<void(Fleet&, Fleet&)> unfit;  // the first Alliance fleet, and another Alliance fleet
  };
  const NotifyContext ctx = BothSidesContext();
  const std::vector<Case> cases = {
      {"not usable", [&](Fleet& fleet, Fleet&) { ASSERT_EQ(fleet.SetUsable(0, ctx), 1); }},
      {"only unusable ships",
       [&](Fleet& fleet, Fleet&) {
         // The fleet itself stays usable here; only its ships are ruled out, so a check of the
         // fleet's own flag would not be enough.
         for (GameObj* ship : CapShipIterator::AnyState(&fleet)) ASSERT_EQ(ship->SetUsable(0, ctx), 1);
       }},
      {"inside a fleet", [&](Fleet& fleet, Fleet& other) { ASSERT_EQ(fleet.MoveTo(other.GetKey(), ctx), 1); }},
  };
  for (const Case& c : cases) {
    Fleet* first = nullptr;
    ObjectKey next_system;
    AtEndOfStep(
        [&](app::QorvessanApplication&) {
          std::vector<Fleet*> alliance = UsableFleetsOfSide(1);
          ASSERT_GE(alliance.size(), 3u);
          first = alliance[0];
          // The third fleet is the container, which keeps the second free to be the next choice.
          c.unfit(*first, *alliance[2]);
          // The list was taken before the change, so index 1 is still the second fleet even though
          // the first is now unfit.
          next_system = alliance[1]->GetParent()->GetKey();
          // If both fleets shared a system, choosing the wrong one would give the same result and
          // go unnoticed. A first fleet without a parent compares as an empty key.
          ASSERT_NE(next_system, alliance[0]->GetParent() != nullptr ? alliance[0]->GetParent()->GetKey() : ObjectKey());
        },
        [&](app::QorvessanApplication&, bool prepared, const std::string& error) {
          EXPECT_TRUE(prepared) << c.name << ": " << error;
          // The Empire fleet's new system shows which Alliance fleet was chosen. With no usable
          // Empire fleet left, the empty key makes the comparison fail.
          EXPECT_EQ(UsableFleetsOfSide(2).size() > 0 ? FindFleet(UsableFleetsOfSide(2).front()->GetKey())->GetParent()->GetKey()
                                                      : ObjectKey(),
                    next_system)
              << c.name;
          EXPECT_EQ(FindSystem(next_system)->GetBattlePending(), 1) << c.name;
        });
  }
}

TEST(PrepareOpposingFleetBattle, FleetsAlreadyTogetherAreNotMovedAndTheBattleIsStillPrepared) {
  ObjectKey system;
  ObjectKey empire;
  AtEndOfStep(
      [&](app::QorvessanApplication&) {
        system = UsableFleetsOfSide(1).front()->GetParent()->GetKey();
        Fleet* fleet = UsableFleetsOfSide(2).front();
        // Puts the two fleets the preparation would choose in one system beforehand, so no move is
        // left for it to make.
        ASSERT_EQ(fleet->MoveTo(system, BothSidesContext()), 1);
        empire = fleet->GetKey();
      },
      [&](app::QorvessanApplication&, bool prepared, const std::string& error) {
        EXPECT_TRUE(prepared) << error;
        EXPECT_EQ(FindFleet(empire)->GetParent()->GetKey(), system);
        EXPECT_EQ(GetGameRoot()->GetBattleInProgress(), 1);
      });
}

TEST(PrepareOpposingFleetBattle, WithoutAUsableEmpireFleetThereIsNoBattle) {
  AtEndOfStep(
      [&](app::QorvessanApplication&) {
        for (Fleet* fleet : UsableFleetsOfSide(2)) ASSERT_EQ(fleet->SetUsable(0, BothSidesContext()), 1);
      },
      [&](app::QorvessanApplication&, bool prepared, const std::string& error) {
        EXPECT_FALSE(prepared);
        // The text tells this refusal from the one for a wrong phase, which would also return
        // false.
        EXPECT_EQ(error, "The starting campaign has no opposing usable fleets with capital ships.");
        EXPECT_EQ(GetGameRoot()->GetBattleInProgress(), 0);
      });
}

}  // namespace
}  // namespace qor::smoke

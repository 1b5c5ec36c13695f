// The stalemate-routing self-test on new games of the invented install, run by the headless runner as the
// program runs it.
#include "smoke/battle/stalemate_routing_smoke.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_root.h"
#include "core/objects/typed_lookup.h"
#include "sim/game_step_driver.h"
#include "smoke/battle/opposing_fleet_battle.h"
#include "support/self_test_probe.h"
#include "world/fleet.h"

namespace qor::smoke {
namespace {

// The runner's game with the variable set; `arrange` changes the campaign at the end of a step, where the
// self-test starts, so no step of the game comes between the change and the self-test.
struct RoutingRun : test::ProbedSimRun {
  explicit RoutingRun(std::function<void()> arrange = {}, std::function<void()> after = {}) {
    probe.stalemate = [arrange, after](app::QorvessanApplication& application, std::string* error) {
      {
        CampaignScope scope(application.GetCampaign());
        EXPECT_TRUE(StepToEndOfStep(application));
        if (arrange) arrange();
      }
      const bool passed = RunStalemateRoutingSmoke(application, *error);
      CampaignScope scope(application.GetCampaign());
      if (after) after();
      return passed;
    };
  }
  int32_t Run() { return ProbedSimRun::Run("QOR_STALEMATE_ROUTING_SMOKE"); }
};

// The usable fleets of the side, in key order.
std::vector<Fleet*> Fleets(int32_t side) { return UsableFleetsOfSide(side); }

// Moves the first two usable Empire squadrons of the game aboard the ship.
void BoardTwoSquadrons(GameObj& ship) {
  int32_t boarded = 0;
  for (GameObj* unit = FirstGameObj(); unit != nullptr && boarded < 2;
       unit = NextObjectInTypeRange<GameObj>(unit, lookup_range::kGameObj, 1)) {
    if (!type_range::kSquadrons.Contains(unit->GetTypeCode()) || unit->GetControlKind() != 2) continue;
    if (unit->GetUsable() == 0) continue;
    ASSERT_NE(unit->MoveTo(ship.GetKey(), BothSidesContext()), 0);
    ++boarded;
  }
  ASSERT_EQ(boarded, 2);
}

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", value);
  return text;
}

GameObj& FirstShip(const Fleet& fleet) {
  GameObj* ship = CapShipIterator::Usable(&fleet).First()->GetCurrent();
  EXPECT_NE(ship, nullptr);
  return *ship;
}

TEST(StalemateRoutingSmoke, TwoEmpireFleetsOutsideAreRoutedAndStrandedAsTheStalemateRuleSays) {
  // The second Empire fleet in key order goes into the Alliance's system first, so it is not used: the one
  // after it, a single ship, is the stranded fleet, and with its one ship the carrier's first squadron is
  // left behind and the second stays aboard.
  RoutingRun run([] {
    const std::vector<Fleet*> alliance = Fleets(1);
    const std::vector<Fleet*> empire = Fleets(2);
    ASSERT_GE(empire.size(), 3u);
    ASSERT_EQ(empire[1]->MoveTo(alliance.front()->GetParent()->GetKey(), BothSidesContext()), 1);
    BoardTwoSquadrons(FirstShip(*empire[0]));
  });
  ASSERT_TRUE(run.fixture.ok()) << run.fixture.failure();
  EXPECT_EQ(run.Run(), 0) << run.fixture.error_output;
  EXPECT_NE(run.fixture.error_output.find("STALEMATE_ROUTING_SMOKE passed: 3 ships routed with 1 squadrons aboard, 1 "
                                          "squadrons routed alone, 1 stranded units destroyed, "),
            std::string::npos)
      << run.fixture.error_output;
  EXPECT_NE(run.fixture.error_output.find("STALEMATE_ROUTING_SMOKE routed: flags 0x"), std::string::npos);
  EXPECT_NE(run.fixture.error_output.find("STALEMATE_ROUTING_SMOKE holder: flags 0x"), std::string::npos);
  EXPECT_TRUE(run.Logged("Stalemate routing smoke passed"));
}

TEST(StalemateRoutingSmoke, OneEmpireFleetOutsideTheAllianceSystemFailsWithNoFleetMoved) {
  std::map<uint32_t, uint32_t> before;
  std::map<uint32_t, uint32_t> after;
  auto parents = [](std::map<uint32_t, uint32_t>& into) {
    for (Fleet* fleet = FirstFleet(); fleet != nullptr;
         fleet = NextObjectInTypeRange<Fleet>(fleet, lookup_range::kFleet, 1)) {
      into[fleet->GetKey().Value()] = fleet->GetParent() != nullptr ? fleet->GetParent()->GetKey().Value() : 0;
    }
  };
  RoutingRun run(
      [&] {
        const std::vector<Fleet*> alliance = Fleets(1);
        const std::vector<Fleet*> empire = Fleets(2);
        ASSERT_GE(empire.size(), 3u);
        for (size_t i = 1; i < empire.size(); ++i) {
          ASSERT_EQ(empire[i]->MoveTo(alliance.front()->GetParent()->GetKey(), BothSidesContext()), 1);
        }
        parents(before);
      },
      [&] { parents(after); });
  ASSERT_TRUE(run.fixture.ok()) << run.fixture.failure();
  EXPECT_EQ(run.Run(), 9);
  EXPECT_TRUE(run.Logged(
      "Stalemate routing smoke failed: The smoke needs two Empire fleets outside the Alliance fleet's system."));
  EXPECT_EQ(run.Log().back(), "QOR_SIM: stalemate routing smoke failed");
  EXPECT_FALSE(before.empty());
  EXPECT_EQ(before, after);
}

TEST(StalemateRoutingSmoke, AReferenceBrokenAfterThePassEndsTheRunWithSix) {
  RoutingRun run({}, [] { GetGameRoot()->SetFixedObject(FixedObject::kSide2, nullptr); });
  ASSERT_TRUE(run.fixture.ok()) << run.fixture.failure();
  EXPECT_EQ(run.Run(), 6);
  const std::vector<std::string> log = run.Log();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2].rfind("QOR_SIM: invalid reference after stalemate routing: ", 0), 0u) << log[log.size() - 2];
  EXPECT_EQ(log.back(), "QOR_SIM: stalemate routing reference validation failed");
}

// The checks after the battle need the game to go on: on a game held at its tick gate (as a loaded game
// whose halt nothing released was) the self-test fails instead of passing them unseen.
TEST(StalemateRoutingSmoke, AGameWhoseClockStandsStillAfterTheBattleFails) {
  RoutingRun run([] {
    CurrentStepDriver()->SetCycleState(GameStepDriver::kTickGate);
    CurrentStepDriver()->SetHalt(1);
  });
  ASSERT_TRUE(run.fixture.ok()) << run.fixture.failure();
  EXPECT_EQ(run.Run(), 9);
  EXPECT_TRUE(run.Logged("Stalemate routing smoke failed: The game did not go on after the battle."));
}

TEST(TraceRoutingUnit, AUnitNoLongerInTheGameIsTracedAsDeleted) {
  test::ProbedSimRun run;
  ASSERT_TRUE(run.fixture.ok()) << run.fixture.failure();
  run.probe.stalemate = [](app::QorvessanApplication&, std::string*) { return true; };
  ASSERT_EQ(run.Run("QOR_STALEMATE_ROUTING_SMOKE"), 0);
  CampaignScope scope(run.fixture.application().GetCampaign());
  const Fleet* fleet = Fleets(1).front();
  ::testing::internal::CaptureStderr();
  TraceRoutingUnit("stranded", ObjectKey::Make(0x14, 0xfffff0));
  TraceRoutingUnit("holder", FirstShip(*fleet).GetKey());
  const std::string traced = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(traced, "STALEMATE_ROUTING_SMOKE stranded: deleted\nSTALEMATE_ROUTING_SMOKE holder: flags 0x" +
                        Hex(FirstShip(*fleet).GetStateFlags()) + ", fleet flags 0x" + Hex(fleet->GetStateFlags()) +
                        ", system " + std::to_string(fleet->GetParent()->GetKey().Value()) + "\n");
}

}  // namespace
}  // namespace qor::smoke

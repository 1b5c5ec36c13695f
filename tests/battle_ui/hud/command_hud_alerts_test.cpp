// The auto-pause alerts: each fires once, on the frame its change is first seen, only for the player's
// own ships, carriers and station and the enemy's wells; the first alert the player asked for pauses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/hud_test_screen.h"

namespace qor::battle_ui {
namespace {

using battle::WithdrawRule;

class HudAlertsTest : public ::testing::Test, public test::HudTestScreen {
 protected:
  // Hull and shields of a row set before the next scan.
  UnitFacts& Row(int32_t id) {
    for (UnitFacts& row : source.frame.units) {
      if (row.id == id) return row;
    }
    return source.frame.units.front();
  }
  // A scan of the snapshot the screen refills from the source now.
  std::vector<HudAlert> Alerts() {
    screen->Tick(0);
    return hud->alertScan.Scan(
        screen->Snapshot(), 0, [&](int32_t unit) -> const HudUnitFacts& { return hud->FactsOf(unit); },
        [&](int32_t unit) {
          UnitDetails d;
          return source.QueryUnit(d, unit).shipDoctrine.withdrawal;
        });
  }
  std::vector<uint8_t> Scan() {
    std::vector<uint8_t> kinds;
    for (const HudAlert& alert : Alerts()) kinds.push_back(alert.kind);
    return kinds;
  }
};

using Kinds = std::vector<uint8_t>;

TEST_F(HudAlertsTest, AShipCrossingItsOwnHullThresholdRaisesOneAlert) {
  Unit(0, 0);
  Details(0).shipDoctrine.withdrawal = WithdrawRule::kHullBelow50;
  Attach();
  struct Step {
    float hull;
    Kinds kinds;
  };
  // From exactly the threshold counts as crossing it.
  const Step steps[] = {{0.6f, {}}, {0.45f, {1}}, {0.3f, {}}, {0.8f, {}},
                        {0.2f, {1}}, {0.1f, {}},  {0.5f, {}}, {0.45f, {1}}};
  for (const Step& step : steps) {
    Row(0).hullFraction = step.hull;
    EXPECT_EQ(Scan(), step.kinds) << step.hull;
  }
}

TEST_F(HudAlertsTest, ShieldsDownFiresOnCollapseAndNeverAndOnOrderNeverFire) {
  Unit(0, 0);
  Unit(1, 0);
  Unit(2, 0);
  Details(0).shipDoctrine.withdrawal = WithdrawRule::kShieldsDown;
  Details(1).shipDoctrine.withdrawal = WithdrawRule::kNever;
  Details(2).shipDoctrine.withdrawal = WithdrawRule::kOnOrder;
  Attach();
  for (const int32_t id : {0, 1, 2}) {
    Row(id).shieldFraction = 0.3f;
    Row(id).hullFraction = 0.9f;
  }
  EXPECT_EQ(Scan(), Kinds{});
  for (const int32_t id : {0, 1, 2}) {
    Row(id).shieldFraction = 0;
    Row(id).hullFraction = 0.1f;
  }
  const std::vector<HudAlert> alerts = Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], (HudAlert{1, 0, screen->Labels()[0].name + " is below its withdrawal threshold"}));
}

TEST_F(HudAlertsTest, OnlyOwnCapitalShipsAndOwnCarriersLostRaiseAlerts) {
  Unit(0, 0, 1);  // an own squadron
  Unit(1, 1);     // an enemy carrier
  Unit(2, 0);     // an own carrier that withdraws
  Unit(3, 0);     // an own ship that is no carrier
  Unit(4, 0);     // an own carrier destroyed
  Details(0).shipDoctrine.withdrawal = WithdrawRule::kHullBelow75;
  for (const int32_t id : {1, 2, 4}) Details(id).hangarCapacity = 4;
  Attach();
  EXPECT_EQ(Scan(), Kinds{});
  Row(0).hullFraction = 0.1f;
  Row(1).status = kStatusDestroyed;
  Row(2).status = kStatusWithdrew;
  Row(3).status = kStatusDestroyed;
  EXPECT_EQ(Scan(), Kinds{});
  Row(4).status = kStatusDestroyed;
  const std::vector<HudAlert> lost = Alerts();
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(lost[0], (HudAlert{2, 4, "Carrier " + screen->Labels()[4].name + " lost"}));
  EXPECT_EQ(Scan(), Kinds{});  // already destroyed
  // A carrier first seen destroyed, or a ship first seen below its mark, was never seen alive.
  Unit(5, 0).status = kStatusDestroyed;
  Details(5).hangarCapacity = 4;
  Unit(6, 0).hullFraction = 0.1f;
  Details(6).shipDoctrine.withdrawal = WithdrawRule::kHullBelow50;
  EXPECT_EQ(Scan(), Kinds{});
}

TEST_F(HudAlertsTest, EnemyWellsRaiseAnAlertWhenNewButNotAtTheFirstScan) {
  Unit(0, 0);
  Unit(5, 1);
  Unit(6, 1);
  source.frame.gravityWells = {{5, {}, 1}, {0, {}, 0}};
  Attach();
  EXPECT_EQ(Scan(), Kinds{});  // present at the first scan
  EXPECT_EQ(Scan(), Kinds{});
  source.frame.gravityWells.push_back({6, {}, 1});
  const std::vector<HudAlert> alerts = Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], (HudAlert{0, 6, "Gravity well active: " + screen->Labels()[6].name}));
  source.frame.gravityWells.erase(source.frame.gravityWells.begin());
  EXPECT_EQ(Scan(), Kinds{});
  source.frame.gravityWells.push_back({5, {}, 1});
  EXPECT_EQ(Scan(), Kinds{0});  // it came back
}

TEST_F(HudAlertsTest, TheNullbeamChargedFiresOnReachingFullFromACharge) {
  Unit(0, 0);
  source.frame.stationCharge = -1;
  Attach();
  EXPECT_EQ(Scan(), Kinds{});
  source.frame.stationCharge = 1;
  EXPECT_EQ(Scan(), Kinds{});  // from no station
  source.frame.stationCharge = 0.98f;
  EXPECT_EQ(Scan(), Kinds{});
  source.frame.stationCharge = 1;
  EXPECT_EQ(Scan(), Kinds{3});
  EXPECT_EQ(Scan(), Kinds{});
  source.frame.stationCharge = 0;  // fired: from empty to full in one frame counts too
  EXPECT_EQ(Scan(), Kinds{});
  source.frame.stationCharge = 1;
  EXPECT_EQ(Scan(), Kinds{3});
}

TEST_F(HudAlertsTest, TheFirstAlertThePlayerAskedForPausesAndIsAnnouncedOnlyWhenRunning) {
  Unit(0, 0);
  Details(0).shipDoctrine.withdrawal = WithdrawRule::kHullBelow50;
  source.frame.stationCharge = 0.5f;
  CommandHud& hud = Attach();
  screen->SetPaused(false);
  Frame();
  ASSERT_EQ(hud.prefs.autoPause, (std::array<uint8_t, 4>{0, 0, 0, 1}));
  Row(0).hullFraction = 0.4f;
  source.frame.stationCharge = 1;
  Frame();
  EXPECT_TRUE(screen->IsPaused());
  EXPECT_EQ(hud.eventLog.back(), "Paused: Ossarak nullbeam charged");
  // Already paused: an alert pauses nothing and says nothing, and does not fire again later.
  const size_t lines = hud.eventLog.size();
  source.frame.stationCharge = 0.2f;
  Frame();
  source.frame.stationCharge = 1;
  Frame();
  EXPECT_EQ(hud.eventLog.size(), lines);
  screen->SetPaused(false);
  Frame();
  EXPECT_FALSE(screen->IsPaused());
  // The deployment phase runs no scan.
  source.tick = 0;
  CommandHud& deploying = Attach();
  ASSERT_TRUE(deploying.deploymentPhase);
  Frame();
  EXPECT_FALSE(deploying.alertScan.primed);
}

}  // namespace
}  // namespace qor::battle_ui

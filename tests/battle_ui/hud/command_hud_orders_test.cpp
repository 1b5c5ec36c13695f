// The HUD's order entry through the screen: pick modes and the clicks that end them, orders at once with
// their left-out report, the Withdraw description, fleet withdrawal, doctrine changes and the effective
// doctrine of the selection; and a real generated battle taking the HUD's orders.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "battle/battle.h"
#include "battle_ui/live_battle.h"
#include "support/battle_fixture.h"
#include "support/hud_test_screen.h"

namespace qor::battle_ui {
namespace {

using battle::CommandKind;

// Drives the HUD against a hand-built battle frame and reads back what it sends. A test fills in
// units and groups, attaches the HUD and makes a selection, then starts an order with IssueOrder
// or BeginPick and supplies the target through OnPointerEvent. The resulting commands are read
// from the recording source and the announcements from the HUD's last log line; setting
// source.accept to false makes the source turn commands down. The closing test swaps in a
// generated battle, where acceptance shows through the pick mode and the event log instead.
constexpr uint8_t kShift = BattleHostEvent::kShift;
constexpr uint8_t kCtrl = BattleHostEvent::kControl;

uint8_t Kind(CommandKind kind) { return static_cast<uint8_t>(kind); }

class HudOrdersTest : public ::testing::Test, public test::HudTestScreen {
 protected:
  // Own ships 0-2 in task force 0, own squadrons 3-4 loose, enemies 10 (ship) and 11 (squadron), and an
  // own battle station 12.
  void Fleet() {
    // The arguments are id, side, kind (0 ship, 1 squadron, 2 station) and group; leaving the
    // group out makes the unit loose. Membership is stated twice, here and in the Group call
    // below, and the two must agree.
    for (int32_t id = 0; id < 3; ++id) Unit(id, 0, 0, 0);
    Unit(3, 0, 1);
    Unit(4, 0, 1);
    Unit(10, 1, 0);
    Unit(11, 1, 1);
    Unit(12, 0, 2);
    Group(0, 0, false, {0, 1, 2});
  }
  // This is the live list, so it grows as orders go out; a reference to one of its elements may
  // dangle after the next order.
  std::vector<BattleCommand>& Sent() { return source.commands; }
};

TEST_F(HudOrdersTest, AttackWithCtrlKeepsPickingAndQueuesEveryTargetAfterTheFirst) {
  Fleet();
  Unit(13, 1, 0);
  Unit(14, 1, 0);
  CommandHud& hud = Attach();
  Select({0, 1});
  hud.IssueOrder(HudOrder::kAttack);
  ASSERT_EQ(hud.pendingOrder.mode, PickMode::kAttack);
  // Each Ctrl click sends its own command at once rather than collecting targets. The clicks on
  // 10, 13 and 14 give three commands with queued 0, 1 and 1, so the later attacks line up behind
  // the first.
  for (const int32_t enemy : {10, 13, 14}) EXPECT_TRUE(hud.OnPointerEvent(enemy, 0, 0, kCtrl));
  ASSERT_EQ(Sent().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Sent()[i].kind, Kind(CommandKind::kAttack));
    EXPECT_EQ(Sent()[i].queued, i == 0 ? 0 : 1) << i;
    EXPECT_EQ(Sent()[i].units, (std::vector<int32_t>{0, 1}));
  }
  // The payload holds just the target of its own click, not the targets picked so far.
  EXPECT_EQ(std::get<battle::IdList>(Sent()[2].payload), (std::vector<int32_t>{14}));
  EXPECT_EQ(hud.pendingOrder.mode, PickMode::kAttack);
  EXPECT_EQ(hud.pendingOrder.picks, 3);
  // A click without Ctrl submits and ends the mode.
  hud.OnPointerEvent(10, 0, 0, 0);
  EXPECT_EQ(hud.pendingOrder.mode, PickMode::kNone);
  // This is the fourth pick of the same mode, so it queues although no modifier was held.
  EXPECT_EQ(Sent().back().queued, 1);
  // Shift queues even the first target; Esc ends a kept mode.
  hud.IssueOrder(HudOrder::kAttack);
  // The mode was started anew, so this is a first pick again, which the loop above shows going out
  // unqueued without Shift.
  hud.OnPointerEvent(13, 0, 0, kShift | kCtrl);
  EXPECT_EQ(Sent().back().queued, 1);
  EXPECT_TRUE(hud.CancelPendingMode());
  EXPECT_EQ(hud.pendingOrder.mode, PickMode::kNone);
}

TEST_F(HudOrdersTest, AMoveClickAlwaysSubmitsThePointAndEndsTheMode) {
  Fleet();
  CommandHud& hud = Attach();
  hud.SelectGroup(0);
  hud.IssueOrder(HudOrder::kMove);
  EXPECT_TRUE(hud.OnPointerEvent(10, 120, -40, 0));  // an enemy under the pointer makes no difference
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0].kind, Kind(CommandKind::kMove));
  EXPECT_EQ(Sent()[0].groups, (std::vector<int32_t>{0}));
  // A group selection is addressed by its group id alone; its three ships are not listed as units
  // as well.
  EXPECT_TRUE(Sent()[0].units.empty());
  EXPECT_EQ(std::get<battle::PointOrder>(Sent()[0].payload), (battle::PointOrder{120, -40, 0, 0}));
  EXPECT_EQ(hud.pendingOrder.mode, PickMode::kNone);
}

TEST_F(HudOrdersTest, UnsuitablePicksAreRefusedWithTheModesTextAndTheModeStays) {
  Fleet();
  CommandHud& hud = Attach();
  struct Case {
    std::vector<int32_t> selected;  // empty: the group
    PickMode pick;
    // The id of the unit under the pointer, or -1 for none.
    int32_t clicked;
    std::string refusal;
  };
  const Case cases[] = {
      {{}, PickMode::kEscort, 1, "Pick one of your own ships or squadrons to protect"},  // a ship of the group
      {{3, 4}, PickMode::kEscort, 4, "Pick one of your own ships or squadrons to protect"},  // an ordered unit
      {{3}, PickMode::kEscort, 10, "Pick one of your own ships or squadrons to protect"},
      {{0}, PickMode::kTractor, 11, "Pick an enemy capital ship"},
      {{0}, PickMode::kAttack, 2, "Pick an enemy unit"},
      {{0}, PickMode::kAttack, -1, "Pick an enemy unit"},
  };
  for (const Case& c : cases) {
    if (c.selected.empty()) {
      hud.SelectGroup(0);
    } else {
      Select(c.selected);
    }
    // A refused pick leaves its mode standing, so without this reset each row would start with the
    // pending order of the row before.
    hud.pendingOrder = PendingOrder{};
    hud.BeginPick(c.pick);
    // A refused click still counts as handled, hence true.
    EXPECT_TRUE(hud.OnPointerEvent(c.clicked, 0, 0, 0));
    EXPECT_EQ(LastLine(), c.refusal) << c.clicked;
    EXPECT_NE(hud.pendingOrder.mode, PickMode::kNone);
  }
  // Checked once after the loop: none of the six refusals may have sent a command.
  EXPECT_TRUE(Sent().empty());
  // Escort on a ship outside the ordered ones goes through.
  Select({3});
  hud.BeginPick(PickMode::kEscort);
  hud.OnPointerEvent(0, 0, 0, 0);
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0].kind, Kind(CommandKind::kEscort));
  // Escort carries a bare unit id, where an attack carries a list of ids.
  EXPECT_EQ(std::get<int32_t>(Sent()[0].payload), 0);
}

TEST_F(HudOrdersTest, ConcentrateFireAndTheNullbeamNeedNoSelectionAndTheNullbeamCarriesTheStations) {
  Fleet();
  Unit(15, 0, 2);
  Unit(16, 1, 2);  // the enemy's station fires nothing of ours
  CommandHud& hud = Attach();
  Frame();
  ASSERT_TRUE(hud.selection.IsEmpty());
  hud.BeginPick(PickMode::kConcentrateFire);
  hud.OnPointerEvent(10, 0, 0, 0);
  hud.BeginPick(PickMode::kNullbeam);
  // The firing stations are gathered when the pick begins, before any click. Stations 12 and 15
  // are own; 16 is left out by its side.
  EXPECT_EQ(hud.pendingOrder.units, (std::vector<int32_t>{12, 15}));
  hud.OnPointerEvent(11, 0, 0, 0);  // a squadron: refused
  EXPECT_EQ(LastLine(), "Pick an enemy capital ship");
  hud.OnPointerEvent(10, 0, 0, 0);
  // Two commands from three clicks: the refused squadron sent nothing, and the mode survived it,
  // so the next click on ship 10 could complete the order.
  ASSERT_EQ(Sent().size(), 2u);
  EXPECT_EQ(Sent()[0].kind, Kind(CommandKind::kSignal));
  EXPECT_EQ(std::get<battle::SignalOrder>(Sent()[0].payload), (battle::SignalOrder{0, 10}));
  // The signal names a target but no units, which is why it works without a selection.
  EXPECT_TRUE(Sent()[0].units.empty());
  EXPECT_EQ(Sent()[1].kind, Kind(CommandKind::kFireNullbeam));
  EXPECT_EQ(Sent()[1].units, (std::vector<int32_t>{12, 15}));
  EXPECT_EQ(std::get<int32_t>(Sent()[1].payload), 10);
  // A selection-based pick with nothing selected is refused before it begins.
  hud.BeginPick(PickMode::kAttack);
  EXPECT_EQ(hud.pendingOrder.mode, PickMode::kNone);
  EXPECT_EQ(LastLine(), "Select ships or a group first");
}

TEST_F(HudOrdersTest, ARefusedPickIsAnnouncedAndDoesNotCount) {
  Fleet();
  CommandHud& hud = Attach();
  Select({0});
  hud.IssueOrder(HudOrder::kAttack);
  source.accept = false;
  hud.OnPointerEvent(10, 0, 0, kCtrl);
  EXPECT_EQ(LastLine(), "The order was not accepted");
  // Had the refused target counted, the next accepted one would no longer be the first pick and
  // would be queued behind an order that was never taken.
  EXPECT_EQ(hud.pendingOrder.picks, 0);
  EXPECT_EQ(hud.pendingOrder.mode, PickMode::kAttack);
  // Starting another pick replaces the attack mode that the Ctrl click kept open.
  hud.BeginPick(PickMode::kTractor);
  hud.OnPointerEvent(10, 0, 0, 0);
  EXPECT_EQ(hud.pendingOrder.mode, PickMode::kNone);  // a refused command still ends the mode
}

TEST_F(HudOrdersTest, ProtectSetsTheEscortTargetOfTheDoctrineOfTheSelectionsKind) {
  Fleet();
  CommandHud& hud = Attach();
  Select({3, 4});
  hud.BeginPick(PickMode::kProtect);
  // The clicked unit may be of either kind: squadrons protect ship 1 here, and the task force
  // protects squadron 3 below. The selection, not the target, decides which doctrine record is
  // sent.
  hud.OnPointerEvent(1, 0, 0, kShift);
  hud.SelectGroup(0);
  hud.BeginPick(PickMode::kProtect);
  hud.OnPointerEvent(3, 0, 0, 0);
  ASSERT_EQ(Sent().size(), 2u);
  EXPECT_EQ(Sent()[0].kind, Kind(CommandKind::kSetFlightDoctrine));
  EXPECT_EQ(Sent()[0].queued, 1);
  // The reference is taken after both commands are in the list, since adding another could move
  // the elements.
  const auto& flight = std::get<battle::FlightDoctrineChange>(Sent()[0].payload);
  // The record carries a full set of values, and the mask marks the one being set. The escort
  // target has a different bit in each record: 0x20 for flights, 0x1000 for ships.
  EXPECT_EQ(flight.setMask, 0x20u);
  EXPECT_EQ(flight.values.escortTarget, 1);
  EXPECT_EQ(flight.values.returnRule, 2);  // the defaults apart from the target
  EXPECT_EQ(Sent()[1].kind, Kind(CommandKind::kSetShipDoctrine));
  EXPECT_EQ(Sent()[1].groups, (std::vector<int32_t>{0}));
  const auto& ship = std::get<battle::ShipDoctrineChange>(Sent()[1].payload);
  EXPECT_EQ(ship.setMask, 0x1000u);
  EXPECT_EQ(ship.values.escortTarget, 3);
}

TEST_F(HudOrdersTest, OrdersAtOnceGoToTheSelectionAndReportWhatTheyLeftOut) {
  Fleet();
  CommandHud& hud = Attach();
  Frame();
  hud.IssueOrder(HudOrder::kHold);
  EXPECT_EQ(LastLine(), "Select ships or a group first");
  EXPECT_TRUE(Sent().empty());
  Select({0, 3, 1, 4, 2});
  // A HUD selection holds one kind of unit. Of the five ids, ships 0, 1 and 2 stay and squadrons 3
  // and 4 are counted as left out.
  ASSERT_EQ(hud.selection.leftOut, 2);
  hud.IssueOrder(HudOrder::kHold);
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0].kind, Kind(CommandKind::kHold));
  EXPECT_EQ(Sent()[0].queued, 0);
  EXPECT_EQ(Sent()[0].units, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(LastLine(), "Hold: " + hud.SelectionName() + "; 2 squadrons not included");
  hud.IssueOrder(HudOrder::kWithdraw);
  EXPECT_EQ(LastLine(), "Withdrawing " + hud.SelectionName() + "; 2 squadrons not included");
  // Move needs a point, so nothing is sent yet; the left-out report comes when the pick starts,
  // not with the click that ends it.
  hud.IssueOrder(HudOrder::kMove);
  EXPECT_EQ(hud.pendingOrder.mode, PickMode::kMove);
  EXPECT_EQ(LastLine(), "Move: " + hud.SelectionName() + "; 2 squadrons not included");
  // A refused order reports only the refusal.
  source.accept = false;
  hud.IssueOrder(HudOrder::kLaunch);
  EXPECT_EQ(LastLine(), "The order was not accepted");
  source.accept = true;
  struct Case {
    HudOrder order;
    CommandKind kind;
  };
  // The selection is still the three ships, for which the order bar offers neither Dock nor the
  // station run. IssueOrder sends them regardless, so matching orders to the kind of unit is left
  // to the bar.
  for (const Case& c : {Case{HudOrder::kDock, CommandKind::kDock}, Case{HudOrder::kWithdraw, CommandKind::kWithdraw},
                        Case{HudOrder::kAttackOssarak, CommandKind::kStationAttackRun}}) {
    hud.IssueOrder(c.order);
    EXPECT_EQ(Sent().back().kind, Kind(c.kind));
    // These orders have no target, so their payload stays empty.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(Sent().back().payload));
  }
}

TEST_F(HudOrdersTest, TheWithdrawTextNamesWhoLeavesAndHow) {
  Fleet();
  Unit(5, 0, 1);
  Unit(6, 0, 1);
  Details(0).name = "Resolute";
  CommandHud& hud = Attach();
  Select({0});
  // The expected text takes the name from the screen's labels, so the test does not depend on how
  // a label is built from the ship's own name.
  EXPECT_EQ(hud.WithdrawOrderText(),
            screen->Labels()[0].name + " spools its hyperdrive and jumps out as soon as it can.");
  Select({3, 4, 5, 6});
  EXPECT_TRUE(hud.WithdrawOrderText().starts_with("4 selected squadrons leave the battle. Squadrons with a hyperdrive"));
  // One of each kind: squadron 3, named first, is kept and ship 0 becomes the one left out.
  Select({3, 0});
  EXPECT_TRUE(hud.WithdrawOrderText().starts_with(screen->Labels()[3].name + " leaves the battle."));
  EXPECT_TRUE(hud.WithdrawOrderText().ends_with(" Not included: the 1 ship also selected."));
  // Rows stand in the order they were added, so index 1 is ship 1. With it destroyed the group's
  // count drops from 3 to 2, once a frame has been drawn with the new status.
  source.frame.units[1].status = kStatusDestroyed;
  hud.SelectGroup(0);
  Frame();
  EXPECT_EQ(hud.WithdrawOrderText(), "Task Force 1: 2 ships spool hyperdrives and jump out as soon as they can.");
}

TEST_F(HudOrdersTest, FleetWithdrawalTakesEveryGroupAndLooseUnitInPlayAndStillGoesWithNone) {
  Fleet();
  Unit(5, 0, 1).status = kStatusWithdrew;
  // An own group without members, and below it an enemy group; neither may appear in the fleet's
  // withdrawal.
  Group(1, 0, true, {});
  Group(2, 1, false, {10});
  CommandHud& hud = Attach();
  hud.WithdrawFleet();
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0].kind, Kind(CommandKind::kWithdraw));
  EXPECT_EQ(Sent()[0].groups, (std::vector<int32_t>{0}));
  // Ships 0-2 are covered by their group and so not repeated here. Squadron 5 has already
  // withdrawn, and station 12 is not sent either.
  EXPECT_EQ(Sent()[0].units, (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(LastLine(), "Fleet withdrawing: ships jump as soon as they can");
  source.frame.units.clear();
  source.frame.groups.clear();
  Frame();
  hud.WithdrawFleet();
  // With no unit or group left, the command still goes out, with both lists empty.
  ASSERT_EQ(Sent().size(), 2u);
  EXPECT_TRUE(Sent()[1].units.empty());
  EXPECT_TRUE(Sent()[1].groups.empty());
  source.accept = false;
  hud.WithdrawFleet();
  EXPECT_EQ(LastLine(), "The order was not accepted");
}

TEST_F(HudOrdersTest, TheEffectiveDoctrineMixesOnlyCardSettingsAndTakesTheGroupsDoctrine) {
  Fleet();
  Details(1).shipDoctrine.role = 4;
  Details(0).overrideMask = 0x1;
  Details(1).overrideMask = 0x40;
  Details(2).overrideMask = 0x2;
  // The group's range is set apart from its members' own value of 1, so the checks below can tell
  // which of the two was read.
  source.frame.groups[0].shipDoctrine.range = 2;
  CommandHud& hud = Attach();
  Select({0, 1});
  EffectiveDoctrine effective = hud.ComputeEffectiveDoctrine();
  EXPECT_EQ(effective.mixedMask, 0u);  // Role is not on a card
  // The override masks of the selected units are joined: 0x1 | 0x40 = 0x41. Ship 2 is not
  // selected, so its 0x2 is absent.
  EXPECT_EQ(effective.overrideMask, 0x41u);
  EXPECT_TRUE(effective.hasGroup);
  EXPECT_EQ(effective.groupDoctrine.ship.range, 2);
  EXPECT_EQ(effective.doctrine.ship.range, 1);
  Details(1).shipDoctrine.systemFocus = 3;
  Details(1).shipDoctrine.withdrawal = battle::WithdrawRule::kNever;
  effective = hud.ComputeEffectiveDoctrine();
  // System focus contributes 0x40 and withdrawal 0x100, together 0x140. The differing role still
  // adds nothing; power, changed next, adds 0x80 for 0x1C0.
  EXPECT_EQ(effective.mixedMask, 0x140u);
  EXPECT_EQ(effective.doctrine.ship.systemFocus, 0);  // the first unit's value
  Details(1).shipDoctrine.power = 3;  // the POWER segments compare it too
  EXPECT_EQ(hud.ComputeEffectiveDoctrine().mixedMask, 0x1C0u);
  Details(1).shipDoctrine.power = 0;
  // Squadrons with the same categories but other counts differ in Targets.
  Details(4).flightDoctrine.priority.count = 3;
  Select({3, 4});
  effective = hud.ComputeEffectiveDoctrine();
  // Flight masks number their settings separately from ship masks; here 0x2 is Targets.
  EXPECT_EQ(effective.mixedMask, 0x2u);
  EXPECT_FALSE(effective.hasGroup);
  // A group selection takes the group row's doctrine and no override.
  hud.SelectGroup(0);
  effective = hud.ComputeEffectiveDoctrine();
  EXPECT_EQ(effective.doctrine.ship.range, 2);
  EXPECT_EQ(effective.overrideMask, 0u);
  EXPECT_TRUE(effective.hasGroup);
}

TEST_F(HudOrdersTest, ADoctrineChangeTravelsWithItsMaskInTheRecordOfTheSelectionsKind) {
  Fleet();
  CommandHud& hud = Attach();
  Select({0, 1});
  battle::ShipDoctrine ship;
  ship.systemFocus = 4;
  battle::FlightDoctrine flight;
  // Both records are passed, and the selection picks one: with ships selected the flight record is
  // not sent. The mask 0x40 matches the changed system focus.
  EXPECT_TRUE(hud.SubmitDoctrineChange(ship, flight, 0x40));
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0].kind, Kind(CommandKind::kSetShipDoctrine));
  EXPECT_EQ(std::get<battle::ShipDoctrineChange>(Sent()[0].payload), (battle::ShipDoctrineChange{ship, 0x40, 0}));
  EXPECT_EQ(Sent()[0].units, (std::vector<int32_t>{0, 1}));
}

// The engine takes what the HUD builds: a generated battle accepts a Hold and an attack on an enemy.
TEST(HudLiveOrdersTest, AGeneratedBattleAcceptsTheHudsOrders) {
  battle::BattleOptions options;
  std::unique_ptr<battle::Battle> battle = battle::Battle::Create(test::GeneratedBattle(4, 2, 3, 0, false), options);
  // Must stop the test on failure, because the next line dereferences the pointer.
  ASSERT_NE(battle, nullptr);
  LiveBattle source(*battle);
  test::FixedMetricsMeasurer measurer;
  NoSpriteSource sprites;
  test::RecordingBattleHost host;
  MemorySettingsStore settings;
  BattleScreen screen(source, measurer, sprites, {});
  CommandHud& hud = AttachCommandHud(screen, host, settings);
  screen.SetPaused(false);
  Canvas canvas;
  // One tick and one draw come before the key press, so the screen and HUD have a battle state to
  // select from.
  screen.Tick(0.25);
  screen.Draw(canvas);
  // The digit key selects the group in the HUD's first slot; the redraw after it lets the HUD take
  // over that selection.
  screen.HandleEvent(BattleHostEvent::Key(static_cast<uint8_t>(BattleKey::kDigit1), true));
  canvas.Clear();
  screen.Draw(canvas);
  ASSERT_FALSE(hud.selection.IsEmpty());
  hud.IssueOrder(HudOrder::kHold);
  int32_t enemy = -1;
  for (const UnitFacts& row : screen.Snapshot().units) {
    // The last match wins, as it does not matter which enemy ship in play is attacked; -1 remains
    // if there is none and fails the check below.
    if (row.side != 0 && row.kind == 0 && row.IsInPlay()) enemy = row.id;
  }
  ASSERT_GE(enemy, 0);
  hud.IssueOrder(HudOrder::kAttack);
  hud.OnPointerEvent(enemy, 0, 0, 0);
  EXPECT_EQ(hud.pendingOrder.mode, PickMode::kNone);
  // No recorded command list exists here, so acceptance of the Hold and the attack is read from
  // the absence of the refusal line.
  for (const std::string& line : hud.eventLog) EXPECT_NE(line, "The order was not accepted");
  hud.WithdrawFleet();
  EXPECT_EQ(hud.eventLog.back(), "Fleet withdrawing: ships jump as soon as they can");
}

}  // namespace
}  // namespace qor::battle_ui

// The FLEET roster through the screen: its rows and first fold, clicks, drags and drops as the pointer
// makes them, each row's state, bars and tooltip, and its picture against a committed draw-list dump.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle_ui/hud/fleet_roster.h"

#include "battle_ui/fake/fake_battle.h"
#include "battle_ui/hud/hud_control_id.h"
#include "support/draw_list_dump.h"
#include "support/hud_test_screen.h"
#include "support/running_hud_screen.h"
#include "support/test_folders.h"

namespace qor::battle_ui {
namespace {

constexpr Rect kRoster{8, 42, 264, 536};  // 1280 x 720 at scale 1

// Drives the roster as a player would: pointer events go to the screen, a frame is drawn, and rows
// are then located by control id. The roster tests fill the source first, then call Attach, then
// draw a frame, because a row has no rectangle to find until it has been laid out.
class FleetRosterTest : public ::testing::Test, public test::HudTestScreen {
 protected:
  void Button(Vec2 at, bool down, int32_t clicks = 1) {
    BattleHostEvent e = BattleHostEvent::Pointer(BattleHostEvent::kPointerButton, at.x, at.y, 0, down);
    e.clicks = clicks;
    screen->HandleEvent(e);
  }
  // Press and release arrive before the same frame. A double click is sent as one press and
  // release carrying a count of 2, not as two pairs.
  void ClickAt(Vec2 at, int32_t clicks = 1) {
    Move(at);
    Button(at, true, clicks);
    Button(at, false, clicks);
    Frame();
  }
  // A missing row records a failure but lets the test run on with an empty rectangle. Use this
  // only for rows that must be there, and ask FindControl directly to check that one is absent.
  Rect RowOf(uint64_t control) const {
    const std::optional<Rect> rect = hud->FindControl(control);
    EXPECT_TRUE(rect.has_value()) << std::hex << control;
    return rect.value_or(Rect{});
  }
  // A press on the point, a move by the offset with the button held, and the release there.
  void DragBy(Vec2 from, Vec2 by, bool release = true) {
    Move(from);
    Button(from, true);
    Frame();
    Move({from.x + by.x, from.y + by.y});
    Frame();
    // Without the release the button stays down, so the caller can inspect the drag in progress
    // and must send any release itself.
    if (!release) return;
    Button({from.x + by.x, from.y + by.y}, false);
    Frame();
  }
  void Ships(int32_t group, std::vector<int32_t> ids, bool flight = false) {
    for (const int32_t id : ids) Unit(id, 0, flight ? 1 : 0, group);
    // The ids are moved only after the loop has read them. Units are added in the order given, so
    // their index in the frame follows that order and not their ids.
    Group(group, 0, flight, std::move(ids));
  }
  std::vector<int32_t> Folded() const { return {hud->foldedGroups.begin(), hud->foldedGroups.end()}; }
};

TEST_F(FleetRosterTest, BothListsAlwaysHaveHeadersAndEachGroupItsUnitsBelowIt) {
  Ships(0, {0, 1});
  Unit(9, 1, 0);  // an enemy: never listed
  Attach();
  Frame();
  EXPECT_NE(FindText("TASK FORCES"), nullptr);
  EXPECT_NE(FindText("FLIGHTS"), nullptr);
  const Rect group = RowOf(HudControlId::RosterGroupRow(0));
  // From the roster's top come the title bar (22), a margin (6) and the TASK FORCES header (18),
  // which puts the group row at 42 + 46 = 88. Its 24 pixels place the first unit at 112, and a
  // unit row of 34 places the second at 146.
  EXPECT_EQ(group.y, kRoster.y + 22 + 6 + 18);
  EXPECT_EQ(group.h, 24);
  EXPECT_EQ(RowOf(HudControlId::RosterUnitRow(0)).y, group.y + 24);
  EXPECT_EQ(RowOf(HudControlId::RosterUnitRow(1)).y, group.y + 24 + 34);
  EXPECT_FALSE(hud->FindControl(HudControlId::RosterUnitRow(9)).has_value());
  // Drop rows exist only during a drag, and nothing is being dragged here.
  EXPECT_FALSE(hud->FindControl(HudControlId::RosterDropRow(0)).has_value());
  // Folding the roster keeps only its title bar.
  ClickAt(Centre(RowOf(HudControlId::FoldRoster)));
  // One more frame makes sure the checks read a picture drawn wholly after the fold.
  Frame();
  EXPECT_TRUE(hud->rosterFolded);
  EXPECT_EQ(FindText("TASK FORCES"), nullptr);
}

TEST_F(FleetRosterTest, TheFirstFrameFoldsTheTallestGroupsUntilTheRosterFitsAndLaterUnfoldsStay) {
  // Group 0: 12 ships (408 px of unit rows); groups 1-5: 2 ships each (68 px). The room is 536 - 22 - 12.
  std::vector<int32_t> big;
  for (int32_t id = 0; id < 12; ++id) big.push_back(id);
  Ships(0, big);
  // These ids run from 102 to 111, clear of the 0 to 11 used by group 0.
  for (int32_t g = 1; g <= 5; ++g) Ships(g, {100 + 2 * g, 101 + 2 * g});
  Attach();
  Frame();
  // 36 + 432 + 5 x 92 = 928: fold group 0 (520), then group 5, the larger id of the ties (452).
  EXPECT_EQ(Folded(), (std::vector<int32_t>{0, 5}));
  EXPECT_FALSE(hud->FindControl(HudControlId::RosterUnitRow(0)).has_value());
  // A click on the arrow unfolds it, and it stays unfolded.
  const Rect row = RowOf(HudControlId::RosterGroupRow(0));
  ClickAt({row.x + 10, row.y + row.h / 2});
  Frame();
  // With group 0 open again the rows need 452 + 408 = 860 pixels, well over the room of 502, yet
  // group 0 stays open. The fitting is done for the first frame only and must not undo the
  // player's choice.
  EXPECT_EQ(Folded(), (std::vector<int32_t>{5}));
  EXPECT_TRUE(hud->FindControl(HudControlId::RosterUnitRow(0)).has_value());
  // A click past the arrow selects the group instead.
  ClickAt({row.x + 60, row.y + row.h / 2});
  EXPECT_EQ(hud->currentGroup, 0);
  EXPECT_EQ(Folded(), (std::vector<int32_t>{5}));
  // The scroll thumb: h^2 / S high at the right edge.
  const Rect content{kRoster.x + 6, kRoster.y + 22 + 6, kRoster.w - 12, kRoster.h - 22 - 12};
  // The terms are the first header, group 0 with its 12 units, groups 1 to 4 open, group 5 folded
  // and the second header, 860 in all. The thumb should then be 502 x 502 / 860, about 293 pixels
  // high.
  const float total = 18 + 24 + 12 * 34 + 4 * (24 + 68) + 24 + 18;
  bool thumb = false;
  // The thumb is recognised by position: triangles whose first vertex lies 3 pixels in from the
  // content's right edge. The flag set in the loop keeps the test from passing when no such shape
  // was drawn.
  for (const DrawCommand& command : canvas.Commands()) {
    if (const auto* t = std::get_if<TrianglesCmd>(&command); t != nullptr && !t->vertices.empty() &&
                                                               t->vertices[0].pos.x == content.x + content.w - 3) {
      float top = 1e9f;
      float bottom = -1e9f;
      for (const ColoredVertex& v : t->vertices) {
        top = std::min(top, v.pos.y);
        bottom = std::max(bottom, v.pos.y);
      }
      EXPECT_NEAR(bottom - top, content.h * content.h / total, 1);
      EXPECT_NEAR(top, content.y, 1);
      thumb = true;
    }
  }
  EXPECT_TRUE(thumb);
}

TEST_F(FleetRosterTest, APressMovedMoreThanSixPixelsDragsAndTheDropZoneFormsANewGroup) {
  Ships(0, {0, 1, 2});
  Ships(1, {3, 4}, true);
  Attach();
  Frame();
  const Vec2 ship = Centre(RowOf(HudControlId::RosterUnitRow(1)));
  // Six pixels is still a click: it selects the ship.
  DragBy(ship, {6, 0});
  EXPECT_FALSE(hud->rosterDragActive);
  EXPECT_EQ(screen->Selection(), (std::vector<int32_t>{1}));
  // Selected ships drag together, the selected squadron stays behind.
  screen->SetSelection({0, 1, 3});
  Frame();
  // Seven pixels is just past the limit, and the button stays down so that the drag can be
  // examined before the drop.
  DragBy(ship, {0, 7}, false);
  ASSERT_TRUE(hud->rosterDragActive);
  EXPECT_EQ(hud->rosterDragUnits, (std::vector<int32_t>{0, 1}));
  Frame();
  // Ships are held, so only the task force list offers a drop row; the flight list does not.
  EXPECT_TRUE(hud->FindControl(HudControlId::RosterDropRow(0)).has_value());
  EXPECT_FALSE(hud->FindControl(HudControlId::RosterDropRow(1)).has_value());
  EXPECT_NE(FindText(screen->Labels()[0].name + " +1"), nullptr);  // the chip by the pointer
  // Released over the drop zone: a new task force.
  const Vec2 zone = Centre(RowOf(HudControlId::RosterDropRow(0)));
  Move(zone);
  Frame();
  Button(zone, false);
  Frame();
  EXPECT_FALSE(hud->rosterDragActive);
  ASSERT_EQ(source.commands.size(), 1u);
  EXPECT_EQ(source.commands[0].kind, static_cast<uint8_t>(battle::CommandKind::kRegroup));
  EXPECT_EQ(source.commands[0].units, (std::vector<int32_t>{0, 1}));
  // A payload of -1 asks for a new group. A move to an existing one carries that group's id, as
  // the next test shows.
  EXPECT_EQ(std::get<int32_t>(source.commands[0].payload), -1);
  EXPECT_EQ(LastLine(), "Formed a new task force");
}

TEST_F(FleetRosterTest, DropsOnTheWrongListOrTheUnitsOwnGroupSendNothing) {
  Ships(0, {0, 1});
  Ships(1, {3, 4}, true);
  Ships(2, {5});
  Attach();
  Frame();
  const Vec2 ship = Centre(RowOf(HudControlId::RosterUnitRow(0)));
  struct Case {
    uint64_t target;
    size_t commands;
  };
  // The command list is never cleared between cases, so the counts are running totals. The one
  // drop that sends a command has to stay last, or the zeros after it would fail.
  const Case cases[] = {
      {HudControlId::RosterGroupRow(1), 0},  // a flight
      {HudControlId::RosterUnitRow(3), 0},   // a flight's unit
      {HudControlId::RosterGroupRow(0), 0},  // its own group
      {HudControlId::RosterUnitRow(1), 0},   // its own group's unit
      {HudControlId::RosterUnitRow(5), 1},   // another task force, by its unit
  };
  for (const Case& c : cases) {
    const Vec2 to = Centre(RowOf(c.target));
    DragBy(ship, {to.x - ship.x, to.y - ship.y});
    EXPECT_FALSE(hud->rosterDragActive);
    EXPECT_EQ(source.commands.size(), c.commands) << std::hex << c.target;
  }
  // The payload is the group id, 2. The name shown is Task Force 3, although this is only the
  // second task force in the list, because the flight has taken id 1.
  EXPECT_EQ(std::get<int32_t>(source.commands[0].payload), 2);
  EXPECT_EQ(LastLine(), "Moved to Task Force 3");
}

TEST_F(FleetRosterTest, ClicksSelectUnitsOrADockedFlightsGroupAndDoubleClicksCentre) {
  Ships(0, {0, 1});
  Ships(1, {3, 4}, true);
  // The index is the position in the frame, not the id: units 0, 1, 3 and 4 were added in that
  // order, so index 2 is squadron 3.
  source.frame.units[2].status = kStatusDocked;  // squadron 3 in its carrier
  Attach();
  Frame();
  ClickAt(Centre(RowOf(HudControlId::RosterUnitRow(3))));
  EXPECT_EQ(hud->currentGroup, 1);
  // Clicking the docked squadron selects its group instead, and the selection holds only squadron
  // 4, leaving the docked one out.
  EXPECT_EQ(screen->Selection(), (std::vector<int32_t>{4}));
  ClickAt(Centre(RowOf(HudControlId::RosterUnitRow(1))), 2);
  EXPECT_EQ(screen->Selection(), (std::vector<int32_t>{1}));
  EXPECT_TRUE(screen->CameraMovedByUser());
  // Header rows do nothing.
  const std::vector<int32_t> before = screen->Selection();
  // The point is halfway down the 18 pixel TASK FORCES header.
  ClickAt({kRoster.x + 40, kRoster.y + 22 + 6 + 9});
  EXPECT_EQ(screen->Selection(), before);
}

TEST_F(FleetRosterTest, UnitRowsShowTheFirstStateThatAppliesAndTheirCraftAndNoJumpOnceTheBattleIsOver) {
  struct Case {
    uint16_t status;
    const char* state;
  };
  // Each case but the last sets the expected state's flag together with one that ranks lower, so
  // the table fixes the order: lost, withdrawn, in hangar, jumping, tractored, disrupted.
  const Case cases[] = {
      {kStatusDestroyed | kStatusWithdrew, "Lost"}, {kStatusWithdrew | kStatusDocked, "Withdrawn"},
      {kStatusDocked | kStatusWithdrawing, "In hangar"}, {kStatusWithdrawing | kStatusTractored, "Jumping 37%"},
      {kStatusTractored | kStatusIonised, "Tractored"}, {kStatusIonised, "Disrupted"},
  };
  for (const Case& c : cases) {
    source.frame = {};
    Ships(0, {0});
    source.frame.units[0].status = c.status;
    // The percentage is cut off, not rounded: 0.379 must show as 37, where rounding would give 38.
    source.frame.units[0].spoolFraction = 0.379f;
    Attach();
    Frame();
    SCOPED_TRACE(c.state);
    const TextCmd* state = FindTextIn(c.state, kRoster);
    ASSERT_NE(state, nullptr);
    // Only tractored and disrupted use the bad-health colour; the other states, lost included, use
    // the middle one. The conversion to std::string makes the comparison go by text and not by
    // pointer.
    const bool alarm = std::string(c.state) == "Tractored" || std::string(c.state) == "Disrupted";
    EXPECT_EQ(state->colour, alarm ? screen->GetUi().GetTheme().healthBad : screen->GetUi().GetTheme().healthMid);
  }
  // Once the battle is over a ship still spooling is not jumping anywhere.
  source.frame = {};
  Ships(0, {0});
  source.frame.units[0].status = kStatusWithdrawing;
  // This flag lies outside the frame, so resetting the frame does not clear it. The jumping case
  // above needs it unset and therefore has to run first.
  source.finished = true;
  Attach();
  Frame();
  EXPECT_EQ(FindTextIn("Jumping 0%", kRoster), nullptr);
  EXPECT_FALSE(HasTextStartingWith("Jumping"));
  // A member without a row: withdrawn, muted, no bar; a flight of no craft.
  source.frame = {};
  // Group 0 names unit 7, but no unit row is added for it, which is how a member that has left the
  // frame looks to the roster.
  Group(0, 0, false, {7});
  Ships(1, {3}, true);
  Attach();
  Frame();
  EXPECT_NE(FindTextIn("Withdrawn", kRoster), nullptr);
  EXPECT_NE(FindTextIn("0/0 craft", kRoster), nullptr);
  EXPECT_NE(FindTextIn("Intercept  0/0", kRoster), nullptr);
}

TEST_F(FleetRosterTest, TooltipsDescribeGroupsAndShipsWithTheirSubsystems) {
  Ships(0, {0});
  // A tractor range makes the tractor beam part of the expected tooltip.
  Details(0).tractorRange = 500;
  UnitFacts& ship = source.frame.units[0];
  ship.shieldFraction = 0.459f;
  ship.hullFraction = 0.8f;
  ship.critSpeed = 1;
  // Damage beyond the maximum stops at zero, so 9 gives 0/4 and not a negative level. The
  // hyperdrive value of 2 below takes away one of its two drives, not both.
  ship.critTractor = 9;
  ship.critHyperdrive = 2;
  Attach();
  Frame();
  // The pointer is moved once and then rests through a second frame before the tooltip is read.
  const auto tooltip = [&](Vec2 at) {
    Move(at);
    Frame();
    Frame(1);
    return screen->GetUi().PendingTooltip();
  };
  const std::string name = screen->Labels()[0].name;
  const std::string cls = screen->Labels()[0].classText;
  std::string head = name;
  // The class is added only when it is present and differs from the name, so a ship named after
  // its class is not described twice.
  if (!cls.empty() && cls != name) head += ", " + cls;
  EXPECT_EQ(tooltip(Centre(RowOf(HudControlId::RosterUnitRow(0)))),
            head + ". Shields 45%, hull 80%. Engines 3/4. Shield generator 4/4. Weapon generator 4/4. Tractor beam 0/4."
                   " Hyperdrive 1/2. Click to select; drag onto another group to move it there.");
  EXPECT_EQ(tooltip(Centre(RowOf(HudControlId::RosterGroupRow(0)))),
            "Click to select the group and edit its doctrine; double-click to centre on it. Click the arrow to fold it.");
}

TEST_F(FleetRosterTest, SubsystemLevelsComeFromDamageAndTheHyperdrivesTwoValues) {
  UnitFacts facts;
  facts.critSpeed = -2;
  facts.critShield = 3;
  facts.critWeapon = 7;
  facts.critHyperdrive = 1;
  facts.critHyperdriveBackup = 0;
  // The builder is called directly, with no screen. Working levels are 4 less the damage, held
  // between 0 and 4: -2 gives 4, 3 gives 1 and 7 gives 0.
  const std::array<SubsystemStatus, 5> s = BuildSubsystemStatus(facts, false);
  EXPECT_EQ(s[0].working, 4);
  EXPECT_EQ(s[1].working, 1);
  EXPECT_EQ(s[2].working, 0);
  // Without a tractor beam the entry is hidden but keeps its place, so the hyperdrive is still at
  // index 4.
  EXPECT_FALSE(s[3].shown);
  EXPECT_TRUE(BuildSubsystemStatus(facts, true)[3].shown);
  EXPECT_EQ(s[4].working, 1);
  EXPECT_EQ(s[4].maximum, 2);
}

TEST_F(FleetRosterTest, TheRosterMatchesItsDump) {
  Ships(0, {0, 1, 2});
  Ships(1, {3, 4}, true);
  // The pointer is taken after the last Ships call, since adding more units could reallocate the
  // vector and leave it dangling. Here the ids 0 to 4 are also the indices.
  UnitFacts* units = source.frame.units.data();
  units[0].status = kStatusFlagship;
  units[0].shieldFraction = 0.6f;
  units[0].hullFraction = 0.5f;
  units[0].critSpeed = 2;
  units[0].critHyperdrive = 1;
  // Unit 1 has its engines, shield generator and weapon generator at full damage and both
  // hyperdrive values set, so the picture covers a ship with these systems out.
  units[1].critSpeed = 4;
  units[1].critShield = 4;
  units[1].critWeapon = 4;
  units[1].critHyperdrive = 1;
  units[1].critHyperdriveBackup = 1;
  units[2].status = kStatusDestroyed;
  units[3].craftAlive = 8;
  units[3].craftTotal = 12;
  units[3].shieldFraction = 1;
  units[4].status = kStatusDocked;
  units[4].craftAlive = 6;
  units[4].craftTotal = 6;
  Attach();
  Frame();
  screen->SetSelection({0});
  Frame();
  const Vec2 ship = Centre(RowOf(HudControlId::RosterUnitRow(0)));
  // The drag ends over the ship's own group, a target that accepts no drop, and the button is
  // still held when the picture is taken.
  const Vec2 target = Centre(RowOf(HudControlId::RosterGroupRow(0)));
  DragBy(ship, {0, 10}, false);
  Move(target);
  Frame();
  EXPECT_TRUE(test::MatchesDrawList(canvas, test::SourceFolder("battle_ui/draw_lists") + "/hud_fleet_roster.txt",
                                    test::BuildFolder("draw_list_differences")));
}

// The scripted battle's own rows, not rows made here: each flight counts its craft against what it came with.
TEST(FleetRosterOverTheScriptedBattle, FlightsCountTheirCraftAgainstTheCraftTheyCameWith) {
  FakeBattle battle(1, 1);
  test::RunningHudScreen running(battle);
  BattleScreen& screen = running.screen;
  CommandHud& hud = running.hud;
  Canvas canvas;
  const auto shows = [&](std::string_view text) {
    for (const DrawCommand& command : canvas.Commands()) {
      const auto* t = std::get_if<TextCmd>(&command);
      // The position is checked too, so the same words drawn elsewhere on the screen do not count.
      if (t != nullptr && t->text == text && kRoster.Contains(t->pos)) return true;
    }
    return false;
  };
  const auto frame = [&] {
    // Every group is unfolded before drawing, or the first-frame fitting could hide the unit rows
    // whose texts are looked for.
    for (int32_t group = 0; group < 12; ++group) hud.SetGroupFolded(group, false);
    screen.Tick(0);
    // Clearing first leaves only this frame's texts to search, so an old 12/12 cannot be mistaken
    // for a current one.
    canvas.Clear();
    screen.Draw(canvas);
  };
  frame();
  for (const char* text : {"12/12 craft", "10/10 craft", "6/6 craft", "Strike  12/12", "Strike  6/6"}) {
    EXPECT_TRUE(shows(text)) << text;
  }
  // Red Lance (unit 7) loses craft; its full count stays.
  int32_t alive = 12;
  // The battle runs until the first loss, with 6000 steps as a ceiling so that a battle without
  // losses ends the loop too.
  for (int i = 0; i < 6000 && alive == 12; ++i) {
    battle.Step();
    screen.Tick(0);
    alive = UnitTable::Find(screen.Snapshot().units, 7)->craftAlive;
  }
  // If nothing was lost, the last check would look for 12/12, which the roster already showed at
  // the start, and would prove nothing.
  ASSERT_LT(alive, 12);
  frame();
  EXPECT_TRUE(shows(std::to_string(alive) + "/12 craft"));
}

}  // namespace
}  // namespace qor::battle_ui

// The battle screen's core: time keeping, keys, commands, selection, camera, labels and layout, over a
// scripted source for the exact cases and over real generated battles through LiveBattle.
#include "battle_ui/battle_screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <variant>
#include <vector>

#include "battle/battle.h"
#include "battle_ui/live_battle.h"
#include "support/battle_fixture.h"
#include "support/fixed_metrics_measurer.h"
#include "support/scripted_screen_source.h"

namespace qor::battle_ui {
namespace {

// Key codes as the host's events carry them. F2 is written as kF1 + 1 further down, so the
// function keys have to stay consecutive.
constexpr uint8_t kSpace = 51;
constexpr uint8_t kEnter = 52;
constexpr uint8_t kEscape = 49;
constexpr uint8_t kTab = 50;
constexpr uint8_t kLeft = 60;
constexpr uint8_t kHome = 56;
constexpr uint8_t kF1 = 37;
constexpr uint8_t kLetterF = 6;
constexpr uint8_t kLetterH = 8;
constexpr uint8_t kDigit1 = 28;
constexpr uint8_t kDigit2 = 29;

// Adds the modifiers and the repeat mark to the plain key event. A repeat can be combined with
// down or up, which the pan key test uses.
BattleHostEvent Key(uint8_t key, bool down = true, uint8_t modifiers = 0, bool repeat = false) {
  BattleHostEvent e = BattleHostEvent::Key(key, down);
  e.modifiers = modifiers;
  e.repeat = repeat ? 1 : 0;
  return e;
}

// Button 0 is the left one, which selects, and 1 the right one, which gives orders.
BattleHostEvent Button(Vec2 at, int32_t button, bool down, uint8_t modifiers = 0, int32_t clicks = 1) {
  BattleHostEvent e = BattleHostEvent::Pointer(BattleHostEvent::kPointerButton, at.x, at.y, button, down);
  e.modifiers = modifiers;
  e.clicks = clicks;
  return e;
}

BattleHostEvent Move(Vec2 at, uint8_t modifiers = 0) {
  BattleHostEvent e = BattleHostEvent::Pointer(BattleHostEvent::kPointerMotion, at.x, at.y);
  e.modifiers = modifiers;
  return e;
}

// Writes down what the screen asks of it and answers as the test has set. With the defaults it
// takes no click, key or Escape for itself, so the screen goes on with its own handling.
class RecordingHook final : public ScreenInputHook {
 public:
  bool OnPointerEvent(int32_t unit, float, float, uint8_t) override {
    clicks.push_back(unit);
    return takeClicks;
  }
  bool CancelPendingMode() override {
    ++cancels;
    return cancel;
  }
  bool OnKeyEvent(const BattleHostEvent&) override { return false; }
  void ResumeCommand(const BattleCommand& command) override { resumed.push_back(command.kind); }
  std::vector<int32_t> clicks;
  std::vector<uint8_t> resumed;
  int32_t cancels = 0;
  bool cancel = false;
  bool takeClicks = false;
};

// Own ships 0 and 1, enemy ship 2, an own squadron 3, spread across the plane.
class ScreenTest : public ::testing::Test {
 protected:
  // Ids are given in order from 0, so an id is also the unit's index in source_.frame.units and
  // source_.details; tests rely on that when they edit a row. The fifth argument makes unit 3 kind
  // 1, a squadron.
  ScreenTest() {
    source_.frame.planeMin = {-10000, -10000};
    source_.frame.planeMax = {10000, 10000};
    source_.AddUnit(0, 0, -2000, 0);
    source_.AddUnit(1, 0, -2000, 1500);
    source_.AddUnit(2, 1, 3000, 0);
    source_.AddUnit(3, 0, -2500, -1500, 1, 29);
  }
  // The options count only on the call that builds the screen. A test that wants others resets
  // screen_ first.
  BattleScreen& Screen(BattleScreenOptions options = {}) {
    if (screen_ == nullptr) screen_ = std::make_unique<BattleScreen>(source_, measurer_, sprites_, options);
    return *screen_;
  }
  // The screen must exist and the unit must be in its snapshot, as neither is checked. The result
  // holds for the present camera only, so ask again after a pan, zoom or focus.
  Vec2 At(int32_t id) {
    const UnitFacts* row = UnitTable::Find(screen_->Snapshot().units, id);
    const Vec2 p{row->position.x, row->position.y};
    // Squadrons are projected at height 220 and ships at 0. A click aimed at a squadron's plane
    // position would land beside where it is shown.
    return screen_->Camera().WorldToScreenAt(p, row->kind == 1 ? 220.0f : 0.0f);
  }
  // The motion comes first so that the pointer is already over the target at the press. Press and
  // release at one point keep this a click rather than a drag.
  void Click(Vec2 at, int32_t button, uint8_t modifiers = 0, int32_t clicks = 1) {
    screen_->HandleEvent(Move(at, modifiers));
    screen_->HandleEvent(Button(at, button, true, modifiers, clicks));
    screen_->HandleEvent(Button(at, button, false, modifiers, clicks));
  }
  // A single motion between press and release is enough to make the drag. The modifiers are set on
  // all four events, since the screen may read them at any of them.
  void Drag(Vec2 from, Vec2 to, int32_t button, uint8_t modifiers = 0) {
    screen_->HandleEvent(Move(from, modifiers));
    screen_->HandleEvent(Button(from, button, true, modifiers));
    screen_->HandleEvent(Move(to, modifiers));
    screen_->HandleEvent(Button(to, button, false, modifiers));
  }

  test::ScriptedScreenSource source_;
  test::FixedMetricsMeasurer measurer_;
  NoSpriteSource sprites_;
  std::unique_ptr<BattleScreen> screen_;
};

// Speed index 4 runs 160 steps a second: 0.25 times 160 is 40, the most one Tick may run. Nothing
// is left over, hence an accumulator of exactly 0.
TEST_F(ScreenTest, AFullSpeedQuarterSecondRunsExactlyFortySteps) {
  BattleScreen& screen = Screen();
  screen.SetPaused(false);
  screen.SetSpeedIndex(4);
  screen.Tick(0.25);
  EXPECT_EQ(source_.steps, 40);
  EXPECT_EQ(screen.Accumulator(), 0);
}

TEST_F(ScreenTest, TheDecisionMidTickDropsTheSpeedToNormalAndStopsStepping) {
  for (const int32_t index : {2, 3, 4}) {
    source_.steps = 0;
    source_.frame.decided = 0;
    // The decision falls inside the seventh step, while the same Tick still owes more.
    source_.onStep = [](test::ScriptedScreenSource& s) {
      if (s.steps == 7) s.frame.decided = 1;
    };
    // Screen() would return the existing object, whose speed the last round has already lowered.
    screen_.reset();
    BattleScreen& screen = Screen();
    screen.SetPaused(false);
    screen.SetSpeedIndex(index);
    screen.Tick(0.25);
    // At index 4 forty steps were owed: seven ran and the other 33 are dropped, not kept for
    // later. The empty accumulator shows that no remainder plays on at normal speed either.
    EXPECT_EQ(source_.steps, 7) << index;
    EXPECT_EQ(screen.SpeedIndex(), 1) << index;
    EXPECT_EQ(screen.Accumulator(), 0) << index;
  }
  // At normal speed the decision changes nothing.
  source_.steps = 0;
  source_.frame.decided = 0;
  screen_.reset();
  BattleScreen& screen = Screen();
  screen.SetPaused(false);
  screen.SetSpeedIndex(1);
  screen.Tick(0.25);
  EXPECT_EQ(source_.steps, 5);
  EXPECT_EQ(screen.SpeedIndex(), 1);
}

TEST_F(ScreenTest, OwedTicksBeyondFortyAreDroppedAndTheAccumulatorIsCapped) {
  BattleScreen& screen = Screen();
  screen.SetPaused(false);
  screen.SetSpeedIndex(4);
  screen.Tick(0.3);  // 48 owed
  EXPECT_EQ(source_.steps, 40);
  // 48 steps are owed and 40 run. The remaining 8 are cut to just under one step, so a slow frame
  // does not make the next one run a burst to catch up.
  EXPECT_DOUBLE_EQ(screen.Accumulator(), 0.999);
  source_.steps = 0;
  screen.SetPaused(true);
  screen.Tick(0.25);
  EXPECT_EQ(source_.steps, 0);  // paused: nothing runs
  // The clock counts all time passed, 0.3 + 0.25, whether or not steps were dropped or the battle
  // was paused.
  EXPECT_DOUBLE_EQ(screen.Clock(), 0.55);
}

// The automatic rule shows the range overlay while paused and hides it while running. Tab departs
// from that rule until the next change of pause, which puts it back in force.
TEST_F(ScreenTest, SpaceTogglesPauseAndClearsTheRangeOverride) {
  BattleScreen& screen = Screen();
  ASSERT_TRUE(screen.IsPaused());
  EXPECT_TRUE(screen.RangeOverlay());
  screen.HandleEvent(Key(kTab));
  EXPECT_FALSE(screen.RangeOverlay());  // overridden while paused
  screen.HandleEvent(Key(kSpace));
  EXPECT_FALSE(screen.IsPaused());
  EXPECT_FALSE(screen.RangeOverlay());  // back to the automatic rule
  screen.HandleEvent(Key(kTab));
  EXPECT_TRUE(screen.RangeOverlay());
  screen.HandleEvent(Key(kSpace));
  EXPECT_TRUE(screen.IsPaused());
  EXPECT_TRUE(screen.RangeOverlay());
  // A held key sends repeats. Taking them would flip the pause again and again.
  screen.HandleEvent(Key(kSpace, true, 0, true));  // a repeat
  EXPECT_TRUE(screen.IsPaused());
}

TEST_F(ScreenTest, SpaceOrEnterInTheAftermathOnlySkipsIt) {
  source_.frame.decided = 1;
  BattleScreen& screen = Screen();
  screen.HandleEvent(Key(kSpace));
  EXPECT_EQ(source_.skips, 1);
  EXPECT_TRUE(screen.IsPaused());
  // The skip has ended the scripted battle. It is put back into the aftermath so that Enter meets
  // the same state as Space did.
  source_.finished = false;
  screen.HandleEvent(Key(kEnter));
  EXPECT_EQ(source_.skips, 2);
  EXPECT_TRUE(screen.IsPaused());
  screen.HandleEvent(Key(kSpace, true, 0, true));  // a repeat skips nothing
  EXPECT_EQ(source_.skips, 2);
}

TEST_F(ScreenTest, AHeldPanKeyMovesTheViewAndARepeatChangesNothing) {
  BattleScreen& screen = Screen();
  const Vec2 before = screen.Camera().centre;
  screen.HandleEvent(Key(kLeft));
  // The key must still count as held after this, or the Tick below would not move the view.
  screen.HandleEvent(Key(kLeft, false, 0, true));  // a repeat of a release is not a release
  screen.Tick(0.5);
  const Vec2 moved = screen.Camera().centre;
  // 900 px a second for half a second: 450 px of content to the right, the view further left.
  EXPECT_NEAR((before.x - moved.x) * screen.Camera().zoom, 450, 0.05);
  EXPECT_TRUE(screen.CameraMovedByUser());
  // A real release. The half second after it must leave the centre exactly where it was.
  screen.HandleEvent(Key(kLeft, false));
  screen.Tick(0.5);
  EXPECT_EQ(screen.Camera().centre, moved);
}

// Escape does one thing per press, in a fixed order: an open drag, then the hook's pending mode,
// and only then the menu.
TEST_F(ScreenTest, EscapeCancelsADragElseAsksTheHookElseRaisesTheMenu) {
  RecordingHook hook;
  BattleScreen& screen = Screen();
  screen.SetInputHook(&hook);
  screen.HandleEvent(Button({600, 300}, 0, true));
  // Mode 1 begins with the left press itself, before any motion, so Escape already has something
  // to cancel.
  ASSERT_EQ(screen.DragMode(), 1);
  screen.HandleEvent(Key(kEscape));
  EXPECT_EQ(screen.DragMode(), 0);
  // The hook was not even asked, because the drag used up the key.
  EXPECT_EQ(hook.cancels, 0);
  EXPECT_FALSE(screen.MenuRequested());
  hook.cancel = true;
  screen.HandleEvent(Key(kEscape));
  EXPECT_EQ(hook.cancels, 1);
  EXPECT_FALSE(screen.MenuRequested());
  hook.cancel = false;
  screen.HandleEvent(Key(kEscape));
  EXPECT_TRUE(screen.TakeMenuRequest());
  // Taking the request clears it, so one Escape opens the menu once.
  EXPECT_FALSE(screen.TakeMenuRequest());
}

// Both an empty spot and an enemy are tried, as they would give different commands if anything
// were selected.
TEST_F(ScreenTest, ARightClickWithNothingSelectedSubmitsNothingAndLeavesNoMarker) {
  Screen();
  Click({640, 100}, 1);
  Click(At(2), 1);
  EXPECT_TRUE(source_.commands.empty());
  EXPECT_TRUE(screen_->Markers().empty());
}

TEST_F(ScreenTest, RightClicksBuildAttackEscortAndMoveCommands) {
  BattleScreen& screen = Screen();
  Click(At(0), 0);
  ASSERT_EQ(screen.Selection(), (std::vector<int32_t>{0}));
  struct Case {
    int32_t unit;  // -1: empty plane
    uint8_t modifiers;
    uint8_t kind;
    uint8_t queued;
  };
  // Kind 0 is an attack on a list of targets, 4 an escort of one own unit and 1 a move to a point.
  // Shift and Control both queue. The selection stays {0} throughout, so the last row clicks the
  // very unit that is being commanded.
  const Case cases[] = {
      {2, 0, 0, 0},
      {2, BattleHostEvent::kShift, 0, 1},
      {2, BattleHostEvent::kControl, 0, 1},
      {1, 0, 4, 0},
      {-1, 0, 1, 0},
      {-1, BattleHostEvent::kShift, 1, 1},
      {0, 0, 1, 0},  // a commanding unit itself: a move
  };
  for (const Case& c : cases) {
    source_.commands.clear();
    const Vec2 at = c.unit >= 0 ? At(c.unit) : Vec2{640, 150};
    Click(at, 1, c.modifiers);
    ASSERT_EQ(source_.commands.size(), 1u) << c.unit;
    const BattleCommand& command = source_.commands[0];
    EXPECT_EQ(command.kind, c.kind) << c.unit;
    EXPECT_EQ(command.queued, c.queued) << c.unit;
    EXPECT_EQ(command.units, (std::vector<int32_t>{0}));
    // std::get throws when the payload holds another type, so each branch also proves that the
    // payload belongs to its kind.
    if (c.kind == 0) {
      EXPECT_EQ(std::get<battle::IdList>(command.payload), (std::vector<int32_t>{2}));
    } else if (c.kind == 4) {
      EXPECT_EQ(std::get<int32_t>(command.payload), 1);
    } else {
      EXPECT_EQ(std::get<battle::PointOrder>(command.payload).hasHeading, 0);
    }
  }
}

TEST_F(ScreenTest, MarkersFollowOnlyAcceptedCommandsAndGoAfterASecond) {
  BattleScreen& screen = Screen();
  Click(At(0), 0);
  source_.accept = false;
  Click({640, 150}, 1);
  // The command did reach the source and was refused there. A marker therefore depends on the
  // source's answer, not on the click.
  EXPECT_EQ(source_.commands.size(), 1u);
  EXPECT_TRUE(screen.Markers().empty());
  source_.accept = true;
  Click(At(2), 1);
  ASSERT_EQ(screen.Markers().size(), 1u);
  EXPECT_EQ(screen.Markers()[0].onUnit, 1);
  // The marker on an enemy takes the unit's world position, not the point clicked on the screen.
  EXPECT_EQ(screen.Markers()[0].point, (Vec2{3000, 0}));
  // The age limit is inclusive: at 1.0 s the marker is still there, at 1.01 s it is gone.
  screen.Tick(1.0);
  EXPECT_EQ(screen.Markers().size(), 1u);  // exactly one second old
  screen.Tick(0.01);
  EXPECT_TRUE(screen.Markers().empty());
}

TEST_F(ScreenTest, RightDragsEngageWithAnApproachOrMoveWithAFacing) {
  BattleScreen& screen = Screen();
  Click(At(0), 0);
  const Vec2 enemy = At(2);
  // The enemy lies to the right of the fleet: u points along +x. Dragging up the screen is +y in the world.
  struct Case {
    Vec2 to;
    uint8_t approach;
  };
  // Screen y grows downwards, so enemy.y - 100 is a drag up. Up gives approach 1 and down gives 2.
  // The last case moves 100 along the line from fleet to enemy and only 10 across it, which counts
  // as straight on, 0.
  const Case cases[] = {{{enemy.x, enemy.y - 100}, 1}, {{enemy.x, enemy.y + 100}, 2}, {{enemy.x + 100, enemy.y - 10}, 0}};
  for (const Case& c : cases) {
    source_.commands.clear();
    Drag(enemy, c.to, 1);
    ASSERT_EQ(source_.commands.size(), 1u);
    EXPECT_EQ(source_.commands[0].kind, 2);
    const auto& engage = std::get<battle::EngageOrder>(source_.commands[0].payload);
    EXPECT_EQ(engage.target, 2);
    EXPECT_EQ(engage.approach, c.approach) << c.to.x << "," << c.to.y;
  }
  source_.commands.clear();
  const Vec2 from{640, 150};
  // A drag from empty plane is a move to the press point with a facing. The release point gives
  // only the direction: straight up is +y, a heading of half pi.
  Drag(from, {from.x, from.y - 100}, 1);
  ASSERT_EQ(source_.commands.size(), 1u);
  EXPECT_EQ(source_.commands[0].kind, 1);
  const auto& move = std::get<battle::PointOrder>(source_.commands[0].payload);
  EXPECT_EQ(move.hasHeading, 1);
  EXPECT_NEAR(move.heading, 3.1415927f / 2, 1e-4);
  const Vec2 world = screen.Camera().ScreenToWorld(from);
  EXPECT_NEAR(move.x, world.x, 1e-2);
  EXPECT_NEAR(move.y, world.y, 1e-2);
}

TEST_F(ScreenTest, HoldGoesToTheSelectedOwnUnitsInPlayButNotWithControl) {
  RecordingHook hook;
  BattleScreen& screen = Screen();
  screen.SetInputHook(&hook);
  Click(At(1), 0);
  Click(At(0), 0, BattleHostEvent::kShift);
  // The selection keeps the order of the clicks, 1 before 0.
  ASSERT_EQ(screen.Selection(), (std::vector<int32_t>{1, 0}));
  // Control with H must not give the order, although H alone and Shift with H do.
  screen.HandleEvent(Key(kLetterH, true, BattleHostEvent::kControl));
  EXPECT_TRUE(source_.commands.empty());
  screen.HandleEvent(Key(kLetterH, true, BattleHostEvent::kShift));
  ASSERT_EQ(source_.commands.size(), 1u);
  EXPECT_EQ(source_.commands[0].kind, 3);
  // The command lists its units in ascending ids, whatever the order of selection. Shift marks it
  // as queued.
  EXPECT_EQ(source_.commands[0].units, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(source_.commands[0].queued, 1);
  EXPECT_EQ(source_.commands[0].side, 0);
  // The hook hears of a command given past it, by its kind, and here exactly once.
  EXPECT_EQ(hook.resumed, (std::vector<uint8_t>{3}));
  EXPECT_TRUE(screen.HasCommanded());
}

// Own units and an enemy are never selected together in this sequence. Shift, which otherwise adds
// or removes, replaces the selection whenever the side changes.
TEST_F(ScreenTest, ShiftClickOnAnEnemyReplacesAnOwnSelectionByTheInspection) {
  BattleScreen& screen = Screen();
  Click(At(0), 0);
  Click(At(2), 0, BattleHostEvent::kShift);
  EXPECT_EQ(screen.Selection(), (std::vector<int32_t>{2}));
  EXPECT_TRUE(screen.EnemyInspection());
  // An inspection stores an empty group; recalling it changes nothing.
  screen.HandleEvent(Key(kDigit1, true, BattleHostEvent::kControl));
  EXPECT_TRUE(screen.ControlGroups()[1].empty());
  // The group just stored is empty. If recalling it cleared the selection, the inspected enemy
  // would be lost.
  screen.HandleEvent(Key(kDigit1));
  EXPECT_EQ(screen.Selection(), (std::vector<int32_t>{2}));
  // Shift on an own unit clears the inspection first; a second shift-click removes it again.
  Click(At(1), 0, BattleHostEvent::kShift);
  EXPECT_EQ(screen.Selection(), (std::vector<int32_t>{1}));
  EXPECT_FALSE(screen.EnemyInspection());
  Click(At(1), 0, BattleHostEvent::kShift);
  EXPECT_TRUE(screen.Selection().empty());
}

TEST_F(ScreenTest, RecallingADestroyedGroupChangesNothingAndADoubleTapCentres) {
  BattleScreen& screen = Screen();
  Click(At(0), 0);
  screen.HandleEvent(Key(kDigit2, true, BattleHostEvent::kControl));
  EXPECT_EQ(screen.ControlGroups()[2], (std::vector<int32_t>{0}));
  Click(At(1), 0);
  const Vec2 centre = screen.Camera().centre;
  screen.HandleEvent(Key(kDigit2));
  EXPECT_EQ(screen.Selection(), (std::vector<int32_t>{0}));
  EXPECT_EQ(screen.Camera().centre, centre);  // a single tap does not move the camera
  // 0.3 s after the first tap the second still counts as a double tap and centres the group.
  screen.Tick(0.3);
  screen.HandleEvent(Key(kDigit2));
  const Vec2 area{screen.Layout().centreArea.x + screen.Layout().centreArea.w / 2,
                  screen.Layout().centreArea.y + screen.Layout().centreArea.h / 2};
  Vec2 shown = At(0);
  EXPECT_NEAR(shown.x, area.x, 0.01);
  EXPECT_NEAR(shown.y, area.y, 0.01);
  // Looks away first, so the next check can only pass if the third tap centres again. The time is
  // counted from the tap before, not from the first of a pair.
  screen.FocusPoint(5000, 5000);
  screen.Tick(0.3);
  screen.HandleEvent(Key(kDigit2));  // a third tap 0.3 s after the second
  shown = At(0);
  EXPECT_NEAR(shown.x, area.x, 0.01);
  // Group 2's unit destroyed: recalling changes nothing.
  Click(At(1), 0);
  source_.frame.units[0].status = kStatusDestroyed;
  // The status was changed in the source only. This Tick brings it into the snapshot, from which
  // the recall learns that the unit is no longer in play.
  screen.Tick(0);
  screen.HandleEvent(Key(kDigit2));
  EXPECT_EQ(screen.Selection(), (std::vector<int32_t>{1}));
}

TEST_F(ScreenTest, BoxSelectionIsEdgeInclusiveInAscendingIds) {
  BattleScreen& screen = Screen();
  const Vec2 a = At(3);
  const Vec2 b = At(1);
  // From the squadron's projected point to ship 1's exactly: both corners count; the enemy never does.
  Drag({std::max(a.x, b.x), a.y}, {std::min(a.x, b.x), b.y}, 0);
  const Vec2 c = At(0);
  // Ship 0 has the same world x as ship 1, so it lies on the box's very edge, where rounding in
  // the projection can put it on either side. The expected list is therefore worked out from the
  // projected points.
  const bool zeroInside = c.x >= std::min(a.x, b.x) && c.x <= std::max(a.x, b.x) && c.y >= b.y && c.y <= a.y;
  EXPECT_EQ(screen.Selection(), zeroInside ? (std::vector<int32_t>{0, 1, 3}) : (std::vector<int32_t>{1, 3}));
  // This box covers the enemy as well, yet only side 0's units are taken.
  Drag({0, 40}, {1280, 700}, 0);
  EXPECT_EQ(screen.Selection(), (std::vector<int32_t>{0, 1, 3}));
}

TEST_F(ScreenTest, FollowWithAnEmptySelectionStopsFollowing) {
  BattleScreen& screen = Screen();
  Click(At(1), 0);
  screen.HandleEvent(Key(kLetterF));
  EXPECT_EQ(screen.FollowedUnit(), 1);
  // Clearing the selection is a step of its own; it is the F after it that the test expects to end
  // the following.
  Click({640, 100}, 0);
  ASSERT_TRUE(screen.Selection().empty());
  screen.HandleEvent(Key(kLetterF));
  EXPECT_EQ(screen.FollowedUnit(), -1);
}

TEST_F(ScreenTest, AWheelStepZoomsByOnePointTwoAboutThePointer) {
  BattleScreen& screen = Screen();
  const float zoom = screen.Camera().zoom;
  const Vec2 pointer{300, 200};
  const Vec2 world = screen.Camera().ScreenToWorld(pointer);
  BattleHostEvent wheel = BattleHostEvent::Pointer(BattleHostEvent::kWheel, pointer.x, pointer.y);
  wheel.wheel = 1;
  screen.HandleEvent(wheel);
  // One wheel step multiplies the zoom by 1.2. The world point under the pointer must then project
  // back to the same pixel, so the centre has to shift along with the zoom.
  EXPECT_FLOAT_EQ(screen.Camera().zoom, zoom * 1.2f);
  const Vec2 still = screen.Camera().WorldToScreen(world);
  EXPECT_NEAR(still.x, pointer.x, 0.01);
  EXPECT_NEAR(still.y, pointer.y, 0.01);
  // While following, about the centre area's centre.
  Click(At(0), 0);
  screen.HandleEvent(Key(kLetterF));
  const Rect& area = screen.Layout().centreArea;
  const Vec2 middle{area.x + area.w / 2, area.y + area.h / 2};
  const Vec2 held = screen.Camera().ScreenToWorld(middle);
  // The same event, still carrying the pointer at 300, 200. While a unit is followed that position
  // is not the anchor; the middle of the centre area is.
  screen.HandleEvent(wheel);
  const Vec2 after = screen.Camera().WorldToScreen(held);
  EXPECT_NEAR(after.x, middle.x, 0.01);
  EXPECT_NEAR(after.y, middle.y, 0.01);
}

TEST_F(ScreenTest, BookmarksStoreAndRecallTheViewAndAnUnsetOneRecallsNothing) {
  BattleScreen& screen = Screen();
  const Vec2 before = screen.Camera().centre;
  // An unset bookmark must also leave the camera unmarked as moved by the user, or later window
  // changes would stop refitting the view.
  screen.HandleEvent(Key(kF1 + 1));  // F2, never stored
  EXPECT_EQ(screen.Camera().centre, before);
  EXPECT_FALSE(screen.CameraMovedByUser());
  screen.Camera().rotationStep = 3;
  screen.HandleEvent(Key(kF1, true, BattleHostEvent::kControl));
  const CameraBookmark& mark = screen.Bookmark(0);
  EXPECT_EQ(mark.valid, 1);
  // A bookmark keeps the zoom relative to the pixel scale. Stored at scale 1 and recalled at scale
  // 2, it gives twice the zoom, so the same stretch of the world is shown at the larger size.
  const float ratio = screen.Camera().zoom / screen.Camera().pixelScale;
  screen.FocusPoint(4000, 4000);
  // Rotation, centre, scale and zoom are all changed before the recall, so each value checked
  // below must come from the bookmark.
  screen.Camera().rotationStep = 0;
  BattleHostEvent layout = BattleHostEvent::OfKind(BattleHostEvent::kLayout);
  layout.viewport.uiScale = 2;
  screen.HandleEvent(layout);
  screen.Camera().SetZoom(0.01f);
  screen.HandleEvent(Key(kF1));
  EXPECT_EQ(screen.Camera().centre, before);
  EXPECT_EQ(screen.Camera().rotationStep, 3);
  EXPECT_FLOAT_EQ(screen.Camera().zoom, ratio * 2);
}

TEST_F(ScreenTest, HomeFitsTheUnitsInPlayIntoTheCentreArea) {
  BattleScreen& screen = Screen();
  screen.FocusPoint(8000, 8000);
  screen.HandleEvent(Key(kHome));
  // A copy of the camera is fitted by the same function to the rectangle worked out by hand. Both
  // sides go through the same arithmetic, so exact equality can be asked for.
  ViewProjection expected = screen.Camera();
  // Units span x -2540..3040 and y -1540..1540 grown by their radius 40, widened by 1500.
  expected.FitWorldRectInArea({-4040, -3040}, {4540, 3040}, screen.Layout().centreArea, 0.08f);
  EXPECT_EQ(screen.Camera().centre, expected.centre);
  EXPECT_EQ(screen.Camera().zoom, expected.zoom);
}

TEST_F(ScreenTest, AViewportRefitsOnlyUntilTheUserMovesTheCamera) {
  BattleScreen& screen = Screen();
  BattleHostEvent layout = BattleHostEvent::OfKind(BattleHostEvent::kLayout);
  layout.viewport.width = 1920;
  layout.viewport.height = 1080;
  screen.HandleEvent(layout);
  const float fitted = screen.Camera().zoom;
  EXPECT_GT(fitted, 0);
  // The top bar takes 34 at scale 1 and the plane area has the rest: 1080 - 34 = 1046.
  EXPECT_EQ(screen.Layout().planeArea, (Rect{0, 34, 1920, 1046}));
  // The turn marks the camera as the user's. From here a new window size changes the layout but
  // neither centre nor zoom.
  screen.HandleEvent(Key(17));  // Q rotates: a user move
  const Vec2 centre = screen.Camera().centre;
  layout.viewport.width = 800;
  layout.viewport.height = 600;
  screen.HandleEvent(layout);
  EXPECT_EQ(screen.Camera().centre, centre);
  EXPECT_EQ(screen.Camera().zoom, fitted);
}

// Everything is spaced by 8. The columns start at 34 + 8 = 42 and end at 578, and the bottom strip
// follows at 586 and ends at 712, 8 above the edge. The info box ends at x 610, so the status
// strip starts at 618 and ends at 1000, with the right column at 1008.
TEST(ScreenLayoutTest, TheRectanglesAt1280By720AtScaleOne) {
  const ScreenLayout l = ComputeScreenLayout(1280, 720, 1);
  EXPECT_EQ(l.planeArea, (Rect{0, 34, 1280, 686}));
  EXPECT_EQ(l.leftColumn, (Rect{8, 42, 264, 536}));
  EXPECT_EQ(l.centreArea, (Rect{280, 42, 720, 536}));
  EXPECT_EQ(l.infoBox, (Rect{280, 410, 330, 168}));
  EXPECT_EQ(l.statusStrip, (Rect{618, 560, 382, 18}));
  EXPECT_EQ(l.rightColumn, (Rect{1008, 42, 264, 536}));
  EXPECT_EQ(l.bottomStrip, (Rect{8, 586, 1264, 126}));
  // Narrow: the columns take 0.21 of the width each.
  const ScreenLayout narrow = ComputeScreenLayout(640, 480, 2);
  EXPECT_FLOAT_EQ(narrow.leftColumn.w, 0.21f * 640);
  // At scale 2 the gap is 16, and five of them lie across the width: 80. The columns take 134.4
  // each and the info box 0.32 of the width, 204.8, which leaves 86.4 for the strip.
  EXPECT_FLOAT_EQ(narrow.statusStrip.w, 640 - 80 - 2 * 0.21f * 640 - 0.32f * 640);
}

TEST_F(ScreenTest, LabelsAreNumberedPerSideAndClassOnceAndNamesAreKept) {
  source_.AddUnit(4, 0, 0, 0).typeIndex = 0;  // a third unnamed side-0 ship of class 0
  source_.details.back().name = "Resolute";
  BattleScreen& screen = Screen();
  const std::vector<UnitLabel>& labels = screen.Labels();
  ASSERT_EQ(labels.size(), 5u);
  // Only the last two characters are compared, so the test does not depend on what the class is
  // called.
  EXPECT_EQ(labels[0].name.substr(labels[0].name.size() - 2), " 1");
  EXPECT_EQ(labels[1].name.substr(labels[1].name.size() - 2), " 2");
  EXPECT_EQ(labels[2].name.substr(labels[2].name.size() - 2), " 1");  // the enemy's own count
  EXPECT_EQ(labels[4].name, "Resolute");
  EXPECT_EQ(labels[4].named, 1);
  EXPECT_EQ(labels[0].named, 0);
  EXPECT_EQ(screen.UnitNames()[4], "Resolute");
  // Never remade: a later name or a new unit does not renumber.
  source_.details[0].name = "Renamed";
  source_.AddUnit(5, 0, 100, 0);
  screen.Tick(0);
  EXPECT_EQ(labels[0].name.substr(labels[0].name.size() - 2), " 1");
  // The named ship 4 used up number 3 although its label does not show it, so the next ship of the
  // class is 4. labels refers to the screen's own list, which is why the new entry can be seen
  // through it.
  EXPECT_EQ(labels[5].name.substr(labels[5].name.size() - 2), " 4");
}

TEST_F(ScreenTest, BeforeTheFirstTickWhilePausedUndetectedEnemiesAreHidden) {
  // Set before the screen is built, because the hiding already applies to the snapshot made in the
  // constructor. The enemy's craft must go with it, or they would give its place away.
  source_.details[2].knownAlliance = 0;
  source_.frame.craft.push_back({2, {3000, 0}, 0});
  source_.frame.craft.push_back({3, {-2500, -1500}, 0});
  BattleScreen& screen = Screen();
  EXPECT_EQ(UnitTable::Find(screen.Snapshot().units, 2), nullptr);
  ASSERT_EQ(screen.Snapshot().craft.size(), 1u);
  EXPECT_EQ(screen.Snapshot().craft[0].squadron, 3);
  screen.SetPaused(false);
  // One step is enough to end this: from then on the screen shows what the source reports, the
  // enemy and both craft included.
  screen.Tick(0.05);
  EXPECT_EQ(source_.steps, 1);
  EXPECT_NE(UnitTable::Find(screen.Snapshot().units, 2), nullptr);
  EXPECT_EQ(screen.Snapshot().craft.size(), 2u);
}

// Normally three calls are made, and the last one takes side 0 off the AI. An observer's screen
// leaves that call out until the first command, and a restored battle gets no call at all, so its
// AI settings stay as they were.
TEST_F(ScreenTest, ConstructionHandsOnlyTheOtherSideToTheAiUnlessObservingOrRestored) {
  Screen();
  ASSERT_EQ(source_.aiCalls.size(), 3u);
  EXPECT_EQ(source_.aiCalls[2].side, 0);
  EXPECT_FALSE(source_.aiCalls[2].on);
  screen_.reset();
  // The source outlives the screen, so its list of calls must be emptied before the next
  // construction is counted.
  source_.aiCalls.clear();
  BattleScreenOptions observing;
  observing.startObserving = true;
  BattleScreen& screen = Screen(observing);
  EXPECT_EQ(source_.aiCalls.size(), 2u);
  Click(At(0), 0);
  screen.HandleEvent(Key(kLetterH));
  ASSERT_EQ(source_.aiCalls.size(), 3u);  // the first command takes the side back
  EXPECT_FALSE(source_.aiCalls[2].on);
  screen_.reset();
  source_.aiCalls.clear();
  BattleScreenOptions restored;
  restored.restored = true;
  Screen(restored);
  EXPECT_TRUE(source_.aiCalls.empty());
}

// A real generated battle through the live source: the control groups come from the player's task forces
// and flights, and a minute of play keeps every selected id in play.
TEST(LiveScreenTest, AGeneratedBattleSeedsGroupsAndPlays) {
  battle::BattleOptions options;
  std::unique_ptr<battle::Battle> battle =
      battle::Battle::Create(test::GeneratedBattle(6, 4, 3, 2, true), options);
  ASSERT_NE(battle, nullptr);
  LiveBattle source(*battle);
  test::FixedMetricsMeasurer measurer;
  NoSpriteSource sprites;
  BattleScreen screen(source, measurer, sprites, {});
  size_t seeded = 0;
  // Counts the groups that hold something. Which ones are filled depends on the generated fleet,
  // so only group 1 is relied on, by the key press below.
  for (const auto& group : screen.ControlGroups()) seeded += group.empty() ? 0 : 1;
  EXPECT_GT(seeded, 0u);
  EXPECT_TRUE(screen.ControlGroups()[0].empty());
  screen.HandleEvent(BattleHostEvent::Key(kDigit1, true));
  EXPECT_FALSE(screen.Selection().empty());
  screen.SetPaused(false);
  // Sixty seconds in quarter-second ticks, which stays within the forty steps that one Tick may
  // run.
  for (int i = 0; i < 240; ++i) screen.Tick(0.25);
  EXPECT_GT(source.CurrentTick(), 0);
  // Ships may be lost in that minute. Whatever is still selected has to be found in the snapshot
  // and in play, so lost units must have been dropped from the selection.
  for (const int32_t id : screen.Selection()) {
    const UnitFacts* row = UnitTable::Find(screen.Snapshot().units, id);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->IsInPlay());
  }
}

// A screen opened on a battle under way, as a restored one is, shows the last tick's frame until time
// passes, the frame its first paused tick shows: the clock and the units do not step back a tick.
TEST(LiveScreenTest, OpenedOnABattleUnderWayItShowsTheLastTicksFrameAsItsFirstTickDoes) {
  battle::BattleOptions options;
  // Neither side is under the AI, so nothing overrides the move order given below.
  options.aiControlled = {0, 0};
  std::unique_ptr<battle::Battle> battle = battle::Battle::Create(test::TwoFleetSetup(), options);
  ASSERT_NE(battle, nullptr);
  LiveBattle source(*battle);
  const int32_t ship = 0;
  ASSERT_TRUE(source.SubmitCommand(
      test::CommandOf(battle::CommandKind::kMove, 0, {ship}, battle::PointOrder{20000, 20000, 0, 0})));
  for (int32_t i = 0; i < 41; ++i) source.Step();
  ScreenFrame last;
  ScreenFrame now;
  // Advance with 0 fills the frame as of the tick before, and with 1 as of the present tick.
  source.Advance(0, last);
  source.Advance(1, now);
  const UnitFacts* was = UnitTable::Find(last.units, ship);
  const UnitFacts* is = UnitTable::Find(now.units, ship);
  ASSERT_TRUE(was != nullptr && is != nullptr);
  // Without motion between the two ticks the comparison below would pass whichever of them the
  // screen showed.
  ASSERT_NE(was->position.x, is->position.x);  // it moved in the last tick
  ASSERT_NE(last.time, now.time);

  test::FixedMetricsMeasurer measurer;
  NoSpriteSource sprites;
  BattleScreenOptions restored;
  restored.restored = true;
  BattleScreen screen(source, measurer, sprites, restored);
  // A failed ASSERT returns from the lambda only. The test goes on, and the text in when tells
  // which of the two moments failed.
  const auto showsTheLastTick = [&](const char* when) {
    const UnitFacts* shown = UnitTable::Find(screen.Snapshot().units, ship);
    ASSERT_NE(shown, nullptr) << when;
    EXPECT_EQ(screen.Snapshot().time, last.time) << when;
    EXPECT_EQ(shown->position.x, was->position.x) << when;
    EXPECT_EQ(shown->position.y, was->position.y) << when;
  };
  showsTheLastTick("opened");
  // Half a second passes while paused: the tick count stays at 41 and the picture must not change
  // from the one shown at opening.
  screen.Tick(0.5);
  EXPECT_EQ(source.CurrentTick(), 41);
  showsTheLastTick("after a paused tick");
}

}  // namespace
}  // namespace qor::battle_ui

// The command HUD's core: deployment, group slots and the current group, the selection it builds, notices
// and observing, its control identifiers, its state text, and its overlays compared with draw-list dumps.
#include "battle_ui/hud/command_hud.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "battle_ui/hud/hud_control_id.h"
#include "support/draw_list_dump.h"
#include "support/hud_test_screen.h"
#include "support/test_folders.h"

namespace qor::battle_ui {
namespace {

// Feeds key presses, pointer events and frames to a HUD attached to the shared test screen and
// reads the outcome from the HUD's own members. The source stands for the battle: a test edits its
// units, groups, tick or details, and the HUD picks up group and tick changes at the next Frame().
// The host records each change of who commands the side, so a test can tell a real hand-over from
// a flag that was merely set. A second fixture draws the HUD by itself and compares the result
// with stored draw lists.
BattleHostEvent KeyPress(BattleKey key, uint8_t modifiers = 0) {
  BattleHostEvent e = BattleHostEvent::Key(static_cast<uint8_t>(key), true);
  e.modifiers = modifiers;
  return e;
}

// Counts up from kDigit0, so it relies on the digit keys having consecutive codes and on a digit
// from 0 to 9. The modifiers are set afterwards because Key() is given only the key and its state.
BattleHostEvent Digit(int32_t digit, uint8_t modifiers = 0) {
  BattleHostEvent e = BattleHostEvent::Key(static_cast<uint8_t>(static_cast<int32_t>(BattleKey::kDigit0) + digit), true);
  e.modifiers = modifiers;
  return e;
}

// The shared HUD screen, opened at tick 0 as a battle starts.
class CommandHudTest : public ::testing::Test, public test::HudTestScreen {
 protected:
  // Has to happen before Attach(), since the HUD decides on opening whether it starts in
  // deployment.
  CommandHudTest() { source.tick = 0; }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const DrawCommand& command : canvas.Commands()) {
      if (const auto* text = std::get_if<TextCmd>(&command)) out.push_back(text->text);
    }
    return out;
  }
  // Three task forces (ships 0-1, 2-3, 4-5) and two flights (squadrons 6-7, 8-9) of side 0; an enemy 20.
  void FiveGroups() {
    // Integer division pairs the units up: ships 0 and 1 get group 0, and squadrons 6 and 7 get
    // group 3.
    for (int32_t id = 0; id < 10; ++id) Unit(id, 0, id < 6 ? 0 : 1, id / 2);
    Unit(20, 1);
    // Gives each group the same pair its units name above; group 3 is {6, 7} and, from 3 on, a
    // flight.
    for (int32_t g = 0; g < 5; ++g) Group(g, 0, g >= 3, {2 * g, 2 * g + 1});
  }
  // Called before Attach() by tests that want a battle already under way, without the deployment
  // phase.
  void Started() {
    source.tick = 5;
    source.frame.time = 0.25f;
  }
};

TEST_F(CommandHudTest, ABattleOpenedPausedAtTickZeroIsInDeploymentUntilReturn) {
  Unit(0, 0);
  CommandHud& hud = Attach();
  EXPECT_TRUE(hud.deploymentPhase);
  EXPECT_FALSE(screen->InfoBoxShown());
  Frame();
  // One Return does both: it ends deployment and lets the paused battle run.
  screen->HandleEvent(KeyPress(BattleKey::kEnter));
  EXPECT_FALSE(hud.deploymentPhase);
  EXPECT_FALSE(screen->IsPaused());
  // Outside deployment Return is left to the screen.
  EXPECT_FALSE(hud.OnKeyEvent(KeyPress(BattleKey::kEnter)));
}

TEST_F(CommandHudTest, DeploymentEndsByItselfOnceTheBattleHasTicked) {
  Unit(0, 0);
  Started();
  EXPECT_FALSE(Attach().deploymentPhase);
  source.tick = 0;
  // Attaching again opens a new HUD, now at tick 0, so the same test covers both ways of starting.
  CommandHud& again = Attach();
  ASSERT_TRUE(again.deploymentPhase);
  // The tick moves on without Return being pressed; the next frame notices it and ends the phase.
  source.tick = 1;
  Frame();
  EXPECT_FALSE(again.deploymentPhase);
}

TEST_F(CommandHudTest, TheFirstFrameBindsTheInitialGroupsAndARebindingFreesItsSlot) {
  FiveGroups();
  CommandHud& hud = Attach();
  Frame();
  // The index is the digit key and the value the group id. Groups 0-4 get keys 1-5, key 0 is
  // passed over, and -1 marks a key without a group.
  EXPECT_EQ(hud.groupSlots, (std::array<int32_t, 10>{-1, 0, 1, 2, 3, 4, -1, -1, -1, -1}));
  EXPECT_EQ(hud.SlotOfGroup(3), 4);
  // A group without a key gives no value rather than -1.
  EXPECT_FALSE(hud.SlotOfGroup(9).has_value());
  // The player binds key 2 to two ships of other groups.
  screen->SetSelection({0, 4});
  // Key 2 belonged to group 1. Ships 0 and 4 come from groups 0 and 2, so the new set matches no
  // group.
  screen->HandleEvent(Digit(2, BattleHostEvent::kControl));
  Frame();
  // The HUD gives up the slot and leaves the player's set in place instead of writing group 1 back
  // over it.
  EXPECT_EQ(hud.groupSlots[2], -1);
  EXPECT_EQ(screen->ControlGroups()[2], (std::vector<int32_t>{0, 4}));
  // The group left without a key, and then a new group, take the lowest free slots whose control groups
  // are empty: never 2.
  EXPECT_EQ(hud.groupSlots[6], 1);
  // Group 1 moves to key 6, the lowest one free after 1-5, and its ships 2 and 3 are bound there.
  EXPECT_EQ(screen->ControlGroups()[6], (std::vector<int32_t>{2, 3}));
  Unit(10, 0, 0, 5);
  Group(5, 0, false, {10});
  Frame();
  EXPECT_EQ(hud.groupSlots[2], -1);
  // Key 6 has just gone to group 1, so the new group 5 gets 7, although slot 2 has no group
  // either.
  EXPECT_EQ(hud.groupSlots[7], 5);
  EXPECT_EQ(screen->ControlGroups()[7], (std::vector<int32_t>{10}));
  // Emptying the player's set is what makes key 2 available again; it is then lower than 8 and
  // goes to the next new group.
  screen->SetControlGroup(2, {});
  Unit(11, 0, 0, 6);
  Group(6, 0, false, {11});
  Frame();
  EXPECT_EQ(hud.groupSlots[2], 6);
  EXPECT_EQ(screen->ControlGroups()[2], (std::vector<int32_t>{11}));
}

TEST_F(CommandHudTest, AGroupLosingAShipUpdatesItsControlGroupAndAGoneGroupFreesItsSlot) {
  FiveGroups();
  CommandHud& hud = Attach();
  Frame();
  // Ship 2 leaves group 1, which sits on key 2.
  source.frame.groups[1].members = {3};
  Frame();
  EXPECT_EQ(screen->ControlGroups()[2], (std::vector<int32_t>{3}));
  // slotMembers follows along with the screen's control group; the two have to stay equal.
  EXPECT_EQ(hud.slotMembers[2], (std::vector<int32_t>{3}));
  source.frame.groups.erase(source.frame.groups.begin() + 1);
  Frame();
  EXPECT_EQ(hud.groupSlots[2], -1);
}

TEST_F(CommandHudTest, ADigitRecallsItsGroupAsCurrentAndASingleShipClearsIt) {
  FiveGroups();
  CommandHud& hud = Attach();
  Frame();
  screen->HandleEvent(Digit(3));
  // Key 3 stands for group 2. The key press only notes the recall; the group becomes current in
  // the next frame.
  EXPECT_EQ(hud.pendingRecall, 2);
  Frame();
  EXPECT_EQ(hud.currentGroup, 2);
  EXPECT_EQ(hud.selection.groupId, 2);
  // Names count from 1, so group id 2 reads as 3.
  EXPECT_EQ(hud.SelectionName(), "Task Force 3");
  // Ship 4 belongs to the group that is current, yet choosing it alone means the ship and not the
  // group.
  screen->SetSelection({4});
  Frame();
  EXPECT_EQ(hud.currentGroup, -1);
  EXPECT_EQ(hud.selection.unitIds, (std::vector<int32_t>{4}));
  // A group whose membership changes under an unchanged selection takes the selection along.
  hud.SelectGroup(1);
  EXPECT_EQ(screen->Selection(), (std::vector<int32_t>{2, 3}));
  // Ship 0 joins at the end of the member list, while the selection comes out in ascending order.
  source.frame.groups[1].members = {2, 3, 0};
  Frame();
  EXPECT_EQ(hud.currentGroup, 1);
  EXPECT_EQ(screen->Selection(), (std::vector<int32_t>{0, 2, 3}));
}

TEST_F(CommandHudTest, TheSelectionTakesTheKindOfItsFirstUnitAndCountsTheOthersAsLeftOut) {
  for (int32_t id = 0; id < 5; ++id) Unit(id, 0, id < 3 ? 0 : 1);
  Unit(5, 0, 2);  // a battle station is never part of it
  Attach();
  struct Case {
    std::vector<int32_t> selected;
    uint8_t kind;
    std::vector<int32_t> ids;
    int32_t leftOut;
  };
  // In the first case ship 0 comes first, so the ships are kept and squadrons 3 and 4 are counted.
  // Station 5 is not counted, or leftOut would be 3. In the second case squadron 3 leads and the
  // three ships are left out.
  const Case cases[] = {
      {{0, 3, 1, 4, 2, 5}, 0, {0, 1, 2}, 2},
      {{3, 0, 1, 4, 2}, 1, {3, 4}, 3},
      {{}, 0, {}, 0},
  };
  for (const Case& c : cases) {
    // The last argument is the current group; -1 stands for none.
    const HudSelection s = BuildSelection(*screen, c.selected, -1);
    EXPECT_EQ(s.kind, c.kind);
    EXPECT_EQ(s.unitIds, c.ids);
    EXPECT_EQ(s.leftOut, c.leftOut);
    EXPECT_EQ(s.groupId, -1);
  }
  EXPECT_EQ(LeftOutPhrase(BuildSelection(*screen, {0, 3, 1, 4, 2}, -1)), "2 squadrons");
  EXPECT_EQ(LeftOutPhrase(BuildSelection(*screen, {3, 0}, -1)), "1 ship");
}

TEST_F(CommandHudTest, AMultiUnitSelectionEqualToAGroupIsThatGroupButASingleUnitNever) {
  Unit(0, 0, 0, 7);
  Unit(1, 0, 0, 7);
  Unit(2, 0, 0, 8);
  // With ship 3 destroyed, ship 2 is all that is left of group 8. Selecting it must still give the
  // single ship and not the group.
  Unit(3, 0, 0, 8).status = kStatusDestroyed;
  Group(7, 0, false, {0, 1});
  Group(8, 0, false, {2, 3});
  Attach();
  // Given in the reverse of the group's order, to show that a match does not depend on order.
  const HudSelection whole = BuildSelection(*screen, {1, 0}, -1);
  EXPECT_EQ(whole.groupId, 7);
  // The group id stands for the members, so they are not listed a second time.
  EXPECT_TRUE(whole.unitIds.empty());
  const HudSelection single = BuildSelection(*screen, {2}, -1);
  EXPECT_EQ(single.groupId, -1);
  EXPECT_EQ(single.unitIds, (std::vector<int32_t>{2}));
}

TEST(CommandHudNamesTest, GroupsAndSelectionsAreNamedByTheirCounts) {
  GroupView force;
  force.id = 2;
  EXPECT_EQ(GroupDisplayName(force), "Task Force 3");
  force.isFlight = 1;
  EXPECT_EQ(GroupDisplayName(force), "Flight 3");
  // A name of its own replaces the numbered one entirely.
  force.name = "Red Wing";
  EXPECT_EQ(GroupDisplayName(force), "Red Wing");
  EXPECT_EQ(CountPhrase(0, "ship", "ships"), "0 ships");
  EXPECT_EQ(CountPhrase(1, "ship", "ships"), "1 ship");
  HudSelection s;
  s.unitIds = {1, 2, 3};
  s.kind = 1;
  EXPECT_EQ(SelectionNoun(s), "3 squadrons");
  // The three unit ids are still there, but a group takes precedence and the count disappears from
  // the wording. Kind 1 makes it a flight.
  s.groupId = 4;
  EXPECT_EQ(SelectionNoun(s), "flight");
  // Nothing was left out, so there is no phrase at all, not "0 ships".
  EXPECT_EQ(LeftOutPhrase(s), "");
}

TEST_F(CommandHudTest, AFourthNoticeDropsTheOldestWhileTheLogKeepsEveryLine) {
  Unit(0, 0);
  CommandHud& hud = Attach();
  for (const char* text : {"one", "two", "three", "four"}) hud.Announce(text);
  // An ASSERT, because front() on an empty list would be undefined.
  ASSERT_EQ(hud.notices.size(), 3u);
  EXPECT_EQ(hud.notices.front().text, "two");
  EXPECT_EQ(hud.eventLog, (std::vector<std::string>{"one", "two", "three", "four"}));
}

TEST_F(CommandHudTest, ANoticeLivesThreeAndAHalfSecondsAndFadesInItsLastPart) {
  Unit(0, 0);
  Started();
  CommandHud& hud = Attach();
  // An unfolded log would show the same words, and FindText could then find them after the notice
  // itself is gone.
  hud.eventLogFolded = true;  // the log keeps the line
  Frame(10);  // announced at a screen time of its own
  hud.Announce("Hello");
  // The notice is now 3.2 s old with 0.3 s left to live, and is drawn at half the text colour's
  // alpha.
  Frame(3.2);
  const TextCmd* text = FindText("Hello");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->colour.a, static_cast<uint8_t>(screen->GetUi().GetTheme().text.a * 0.5f));
  Frame(0.29);  // nearly 3.5 s: still shown
  EXPECT_EQ(hud.notices.size(), 1u);
  // 3.2 + 0.29 = 3.49 s was just inside the limit; 0.02 more makes 3.51 s and the notice goes.
  Frame(0.02);
  EXPECT_TRUE(hud.notices.empty());
  EXPECT_EQ(FindText("Hello"), nullptr);
}

TEST_F(CommandHudTest, ObservingAnnouncesOnceAndACommandTakesTheSideBack) {
  Unit(0, 0);
  Started();
  CommandHud& hud = Attach();
  hud.SetObserving(true);
  // The repeated call must change nothing: one host call and one log line follow from the two.
  hud.SetObserving(true);
  EXPECT_EQ(host.calls, (std::vector<bool>{true}));
  EXPECT_EQ(hud.eventLog, (std::vector<std::string>{"Observing: the AI commands your fleet with your doctrines"}));
  screen->SetSelection({0});
  screen->HandleEvent(BattleHostEvent::Key(8, true));  // H: hold
  // An order from the player while the AI commands ends observing, tells the host and announces
  // it.
  EXPECT_FALSE(hud.observing);
  EXPECT_EQ(host.calls, (std::vector<bool>{true, false}));
  EXPECT_EQ(hud.eventLog.back(), "You have command");
}

TEST_F(CommandHudTest, EscWithNothingPendingIsLeftToTheScreen) {
  Unit(0, 0);
  CommandHud& hud = Attach();
  // The return value tells whether there was anything to cancel. On false Esc goes on to the
  // screen, which asks for the menu.
  EXPECT_FALSE(hud.CancelPendingMode());
  screen->HandleEvent(KeyPress(BattleKey::kEscape));
  EXPECT_TRUE(screen->TakeMenuRequest());
  hud.pendingOrder.mode = PickMode::kAttack;
  EXPECT_TRUE(hud.CancelPendingMode());
  EXPECT_EQ(hud.pendingOrder.mode, PickMode::kNone);
  hud.popup.kind = 2;
  EXPECT_TRUE(hud.CancelPendingMode());
  EXPECT_EQ(hud.popup.kind, 0);
  hud.rosterDragActive = true;
  EXPECT_TRUE(hud.CancelPendingMode());
  // The button may still be down when a drag is cancelled, so clicks are suppressed along with it.
  EXPECT_TRUE(hud.suppressClicks);
}

TEST_F(CommandHudTest, TheBannersTakeCommandIsFoundOnlyAfterAFrameDrawnWhileObserving) {
  Unit(0, 0);
  Started();
  CommandHud& hud = Attach();
  Frame();
  EXPECT_FALSE(hud.FindControl(HudControlId::BannerTakeCommand).has_value());
  hud.SetObserving(true);
  // Controls are registered by drawing them. The flag is set, but no frame has drawn the banner
  // yet.
  EXPECT_FALSE(hud.FindControl(HudControlId::BannerTakeCommand).has_value());
  Frame();
  const std::optional<Rect> button = hud.FindControl(HudControlId::BannerTakeCommand);
  ASSERT_TRUE(button.has_value());
  // Clicking it hands the side back.
  const Vec2 at{button->x + button->w / 2, button->y + button->h / 2};
  // Motion, press and release all arrive before a single frame, which must still count as a click.
  screen->HandleEvent(BattleHostEvent::Pointer(BattleHostEvent::kPointerMotion, at.x, at.y));
  screen->HandleEvent(BattleHostEvent::Pointer(BattleHostEvent::kPointerButton, at.x, at.y, 0, true));
  screen->HandleEvent(BattleHostEvent::Pointer(BattleHostEvent::kPointerButton, at.x, at.y, 0, false));
  Frame();
  EXPECT_FALSE(hud.observing);
  EXPECT_EQ(host.calls, (std::vector<bool>{true, false}));
  // The frame above handled the click itself; this one is drawn with observing off from its start.
  Frame();
  EXPECT_FALSE(hud.FindControl(HudControlId::BannerTakeCommand).has_value());
}

TEST_F(CommandHudTest, UnitFactsComeFromTheDetailsOnceAndTheNameFromTheLabel) {
  Unit(0, 0);
  Unit(1, 0);
  source.details[0].hangarCapacity = 4;
  source.details[1].tractorRange = 2000;
  CommandHud& hud = Attach();
  EXPECT_TRUE(hud.FactsOf(0).carrier);
  EXPECT_FALSE(hud.FactsOf(0).tractor);
  EXPECT_TRUE(hud.FactsOf(1).tractor);
  EXPECT_FALSE(hud.FactsOf(1).carrier);
  EXPECT_EQ(hud.FactsOf(1).name, screen->Labels()[1].name);
  // An id that belongs to no unit gives empty facts and does not fail.
  EXPECT_TRUE(hud.FactsOf(-1).name.empty());
  // The facts were read at the first FactsOf call and kept, so a later change to the details does
  // not reach them.
  source.details[0].hangarCapacity = 0;
  EXPECT_TRUE(hud.FactsOf(0).carrier);  // cached
  hud.SelectGroup(99);                  // no such group: nothing
  EXPECT_EQ(hud.currentGroup, -1);
}

TEST(HudControlIdTest, IndexedIdsAreFnvOverTheWidenedIndex) {
  constexpr uint64_t k = 0x8AE06998A9C3EC82ull;
  EXPECT_EQ(HudControlId::DoctrineCard(1), 0xE847088270EC5AE3ull);
  // An index is widened to eight bytes and hashed from the lowest up. For 1 the first byte is
  // mixed in by the XOR, and the other seven are zero and only multiply. The second factor is
  // therefore the prime 0x100000001B3 to the eighth power, cut to 64 bits.
  EXPECT_EQ(HudControlId::DoctrineCard(1), (k ^ 1) * 0x1EFAC7090AEF4A21ull);
  uint64_t ones = 0x8AAE25B09B8A9A2Dull;
  // -1 widens with its sign to eight bytes of 0xFF, so the short form does not apply and all eight
  // rounds are written out.
  for (int i = 0; i < 8; ++i) ones = (ones ^ 0xFF) * 0x100000001B3ull;
  EXPECT_EQ(HudControlId::RosterUnitRow(-1), ones);
  // 255 is one byte of 0xFF and seven zeros. Were the index cut to a byte, it would collide with
  // -1.
  EXPECT_NE(HudControlId::RosterUnitRow(-1), HudControlId::RosterUnitRow(255));
  EXPECT_EQ(HudControlId::RosterUnitRow(255), (0x8AAE25B09B8A9A2Dull ^ 0xFF) * 0x1EFAC7090AEF4A21ull);
  struct Case {
    uint64_t id;
    uint64_t expected;
  };
  // The expected ids are written as numbers, so a change to a name or to the hashing shows up
  // here. The entries without an index are plain constants and take no multiplication.
  const Case cases[] = {
      {HudControlId::OrderButton(0), 0xA4B4BFEF3103B450ull * 0x1EFAC7090AEF4A21ull},
      {HudControlId::PowerButton(3), (0x574237DCB44393D1ull ^ 3) * 0x1EFAC7090AEF4A21ull},
      {HudControlId::SignalButton(2), (0x83C9A0431542B9DCull ^ 2) * 0x1EFAC7090AEF4A21ull},
      {HudControlId::DoctrineOption(4), (0xE9B40495FC9A79B1ull ^ 4) * 0x1EFAC7090AEF4A21ull},
      {HudControlId::RosterGroupRow(5), (0x386B392E2B243776ull ^ 5) * 0x1EFAC7090AEF4A21ull},
      {HudControlId::RosterDropRow(1), (0xCFF79F41D71A46AFull ^ 1) * 0x1EFAC7090AEF4A21ull},
      {HudControlId::BriefingGroup(6), (0xD4A209E7B03BBA4Bull ^ 6) * 0x1EFAC7090AEF4A21ull},
      {HudControlId::AutoPauseToggle(3), (0x04094C112F1F368Full ^ 3) * 0x1EFAC7090AEF4A21ull},
      {HudControlId::PaletteChoice(1), (0x14C7C2289E887497ull ^ 1) * 0x1EFAC7090AEF4A21ull},
      {HudControlId::HudSizeChoice(2), (0xECBDAE5B5CD2883Aull ^ 2) * 0x1EFAC7090AEF4A21ull},
      {HudControlId::DefenceEntry(7), (0xDC49DBC70E2D7825ull ^ 7) * 0x1EFAC7090AEF4A21ull},
      {HudControlId::EventLogEntry(8), (0x7D67FCE3E5C09680ull ^ 8) * 0x1EFAC7090AEF4A21ull},
      {HudControlId::StartBattle, 0xBEB3BF98C1093EF7ull},
      {HudControlId::OptionsButton, 0xB75D8CDC3A7CE4A6ull},
      {HudControlId::WithdrawFleetButton, 0x198B419F996B0599ull},
      {HudControlId::ConfirmWithdrawFleet, 0x470957B417872ABFull},
      {HudControlId::TakeCommandToggle, 0xC9BA2680D55C70A4ull},
      {HudControlId::ImmediateResult, 0xEFDC5CFF60952EFDull},
      {HudControlId::FireNullbeam, 0x27DF9F58633F05D6ull},
      {HudControlId::FoldRoster, 0x62E8C0D84024E680ull},
      {HudControlId::FoldSignals, 0x73527B006E200AA0ull},
      {HudControlId::FoldEventLog, 0x11C2A981C43EA436ull},
      {HudControlId::CompactCommandPanel, 0xF9CD563C06E0C905ull},
      {HudControlId::BannerTakeCommand, 0xB5F4EDAC1A59AF98ull},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].id, cases[i].expected) << i;
}

TEST_F(CommandHudTest, TheStateTextWritesTheFlagsGroupAndFolds) {
  Unit(0, 0);
  Started();
  CommandHud& hud = Attach();
  EXPECT_EQ(hud.SaveState(), "QOR_HUD 1 0 0 0 0 0 0 -1 0");
  hud.observing = true;
  hud.signalsFolded = true;
  hud.currentGroup = 4;
  hud.SetGroupFolded(9, true);
  hud.SetGroupFolded(-2, true);
  // After the version, the third number is observing, the fifth the folded signals and the eighth
  // the current group 4. Then come the number of folded groups and their ids in ascending order,
  // though 9 was folded before -2.
  EXPECT_EQ(hud.SaveState(), "QOR_HUD 1 0 1 0 1 0 0 4 2 -2 9");
}

TEST_F(CommandHudTest, RestoringTheStateTextSetsFlagsRecallAndFoldsWithoutTheHost) {
  Unit(0, 0);
  Unit(1, 0);
  Group(5, 0, false, {0});
  Group(7, 0, false, {1});
  Started();
  CommandHud& hud = Attach();
  // White space after the last number is accepted; a further number is not, as the refused texts
  // below show.
  for (const char* end : {"", " ", "\n"}) {
    ASSERT_TRUE(hud.RestoreState(std::string("QOR_HUD 1 0 1 0 0 1 0 3 2 5 7") + end)) << end;
    EXPECT_TRUE(hud.observing);
    EXPECT_TRUE(hud.eventLogFolded);
    EXPECT_FALSE(hud.deploymentPhase);
    // The saved group is kept only as a recall. Restoring does not select it, so currentGroup
    // remains -1 below.
    EXPECT_EQ(hud.pendingRecall, 3);
    EXPECT_EQ(hud.foldedGroups, (std::set<int32_t>{5, 7}));
    EXPECT_TRUE(hud.foldStateSettled);
  }
  // Restoring sets the observing flag directly. SetObserving would have called the host and added
  // a line to the log.
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(hud.currentGroup, -1);
  const std::string before = hud.SaveState();
  // In order: a number too many, another version, a wrong tag, a flag that is neither 0 nor 1,
  // three folded groups where the battle has two, a negative count, a text cut short, a tag in
  // lower case and an empty text.
  for (const char* text : {"QOR_HUD 1 0 1 0 0 1 0 3 2 5 7 8", "QOR_HUD 2 0 1 0 0 1 0 3 2 5 7",
                           "QOR_HUX 1 0 1 0 0 1 0 3 2 5 7", "QOR_HUD 1 0 2 0 0 1 0 3 2 5 7",
                           "QOR_HUD 1 0 0 0 0 0 0 3 3 5 7 9", "QOR_HUD 1 0 0 0 0 0 0 3 -1", "QOR_HUD 1 0 0 0",
                           "qor_hud 1 0 0 0 0 0 0 -1 0", ""}) {
    EXPECT_FALSE(hud.RestoreState(text)) << text;
    // A refused text must leave the state as it was, so nothing may be applied before the whole
    // text has been accepted.
    EXPECT_EQ(hud.SaveState(), before) << text;
  }
  // A valid text replaces the folds rather than adding to them, and -1 clears the recall.
  ASSERT_TRUE(hud.RestoreState("QOR_HUD 1 0 0 0 0 0 0 -1 0"));
  EXPECT_TRUE(hud.foldedGroups.empty());
  EXPECT_EQ(hud.pendingRecall, -1);
  // A round trip keeps the flags and folds; the group comes back as a recall.
  hud.rosterFolded = true;
  hud.currentGroup = 7;
  hud.SetGroupFolded(5, true);
  const std::string saved = hud.SaveState();
  hud.currentGroup = -1;
  ASSERT_TRUE(hud.RestoreState(saved));
  EXPECT_EQ(hud.pendingRecall, 7);
  EXPECT_EQ(hud.currentGroup, -1);
  // The saved text held group 7, but until a frame carries out the recall there is no current
  // group, so -1 is written here.
  EXPECT_EQ(hud.SaveState(), "QOR_HUD 1 0 0 1 0 0 0 -1 1 5");
}

// ---- pictures ----

class CommandHudPictureTest : public CommandHudTest {
 protected:
  // The HUD alone, drawn through a Ui of its own over the screen's state.
  void Check(const char* name) {
    // Removes what the screen's own frame drew, leaving only the HUD for the comparison.
    canvas.Clear();
    Ui ui(screen->GetUi().GetTheme());
    ui.BeginFrame(canvas, measurer, screen->Viewport(), screen->Clock());
    hud->Draw(ui, *screen);
    ui.EndFrame();
    EXPECT_TRUE(test::MatchesDrawList(canvas, test::SourceFolder("battle_ui/draw_lists") + "/" + name,
                                      test::BuildFolder("draw_list_differences")));
  }
};

TEST_F(CommandHudPictureTest, ThePickOverlayOverAValidTargetMatchesItsDump) {
  Unit(0, 0);
  Unit(1, 1);
  Started();
  CommandHud& hud = Attach();
  Frame();
  hud.pendingOrder.mode = PickMode::kAttack;
  const UnitFacts& enemy = screen->Snapshot().units[1];
  // The enemy's place in the world is turned into a point on the screen, so the pointer lands on
  // it wherever the camera stands.
  const Vec2 at = screen->Camera().WorldToScreen({enemy.position.x, enemy.position.y});
  screen->HandleEvent(BattleHostEvent::Pointer(BattleHostEvent::kPointerMotion, at.x, at.y));
  // The hovered unit is worked out in a frame, so the checks below need one after the motion.
  Frame(0.5);
  ASSERT_EQ(screen->HoveredUnit(), 1);
  EXPECT_TRUE(hud.IsValidPickTarget(1));
  // An attack takes the enemy as its target and refuses a ship of the player's own side.
  EXPECT_FALSE(hud.IsValidPickTarget(0));
  ASSERT_NE(FindText(std::string(PickModePrompt(PickMode::kAttack))), nullptr);
  Check("hud_pick_overlay.txt");
}

TEST_F(CommandHudPictureTest, TheObservingBannerAndNoticesMatchTheirDump) {
  Unit(0, 0);
  Started();
  CommandHud& hud = Attach();
  Frame();
  // Announces a line of its own, so with the next call there are two notices in the picture.
  hud.SetObserving(true);
  hud.Announce("Second line");
  // Both notices are 3.1 s old, still within their 3.5 s.
  Frame(3.1);
  ASSERT_NE(FindText("OBSERVING: the AI commands your fleet with your doctrines"), nullptr);
  Check("hud_observing_notices.txt");
}

}  // namespace
}  // namespace qor::battle_ui

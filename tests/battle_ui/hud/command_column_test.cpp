// The right-hand column through the screen: the briefing card while deploying, else the COMMAND panel
// (its height and fold, the signals, the planetary defences, the battle station) and the EVENTS log (its
// grouping of repeats, rows, scrolling, clicks). Pictures are compared with committed draw-list dumps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle_ui/hud/event_log.h"
#include "battle_ui/hud/hud_control_id.h"
#include "support/draw_list_dump.h"
#include "support/hud_test_screen.h"
#include "support/test_folders.h"

namespace qor::battle_ui {
namespace {

constexpr uint64_t kEventList = 0xD849AA3F66407EE9ull;
// The right edge is 1272, 8 short of the viewport's 1280, and the bottom is 578. The tests below
// derive exact coordinates from this rectangle, so a change to the column's layout has to be
// repeated here.
constexpr Rect kColumn{1008, 42, 264, 536};  // 1280 x 720 at scale 1
// Height of a title bar and also the width of each square button at its right end, which is why
// button positions are counted in multiples of it.
constexpr float kTitle = 22;

// Each test fills the fake source, calls Attach and then Frame, and reads the result from three
// places: the HUD's controls, the texts on the canvas and the commands the source received. The
// source may be changed after Attach too; the next Frame shows the new state. Controls are looked
// up by id, so a test has to draw a frame before it can click on or measure one.
class CommandColumnTest : public ::testing::Test, public test::HudTestScreen {
 protected:
  // The closing frame redraws the column, so callers can check the result at once. A missing
  // control fails the test, but the ASSERT leaves only this helper and the caller runs on.
  void Click(uint64_t control) {
    const std::optional<Rect> rect = hud->FindControl(control);
    ASSERT_TRUE(rect.has_value()) << std::hex << control;
    ClickAt(Centre(*rect));
    Frame();
  }
  // The tooltip once the pointer has rested on the point.
  std::string TooltipAt(Vec2 at) {
    // The order matters: the first frame sees the pointer in its new place, and the second lets
    // enough time pass there for the tooltip to become due.
    Move(at);
    Frame();
    Frame(1);
    return screen->GetUi().PendingTooltip();
  }
  // The maximum decides whether the signals section exists, the charges left only whether its
  // buttons work: with 0 of 3 the buttons are still drawn, with 0 of 0 the section takes no
  // height.
  void Signals(int32_t left, int32_t max) {
    source.frame.sides[0].signalsLeft = left;
    source.frame.sides[0].signalsMax = max;
  }
  // Adds a gun the player knows about; a test that wants a hidden one clears knownAlliance through
  // the result. That reference points into the vector, so use it before the next call, which may
  // move the elements. A target of -1 means none, and a negative sinceFired means the gun has
  // never fired.
  BatteryView& Defence(uint8_t side, uint8_t ion, std::string label, int32_t target, float sinceFired) {
    BatteryView d;
    d.side = side;
    d.ion = ion;
    d.label = std::move(label);
    d.target = target;
    d.sinceFired = sinceFired;
    d.knownAlliance = 1;
    source.frame.batteries.push_back(d);
    return source.frame.batteries.back();
  }
  // Without a unit the event has no subject. The marker is -1 because 0 is a valid unit id.
  void Event(float time, uint8_t side, std::string text, int32_t unit = -1) {
    source.frame.events.push_back({time, side, std::move(text), unit});
  }
  // The fold button sits at the top of the log's title bar, so its y is the top of the log. The
  // optional is not checked: call this only when the log is drawn.
  float EventLogTop() const { return hud->FindControl(HudControlId::FoldEventLog)->y; }
};

TEST_F(CommandColumnTest, AColumnWithNoRoomDrawsNothingEvenWhileDeploying) {
  // Tick 0 takes the briefing path and tick 5 the COMMAND panel path; the ASSERT on
  // deploymentPhase makes sure that both are really covered.
  for (const int64_t tick : {int64_t{0}, int64_t{5}}) {
    source.tick = tick;
    Attach(BattleScreenOptions{.startPaused = tick == 0});
    ASSERT_EQ(hud->deploymentPhase, tick == 0);
    BattleHostEvent layout = BattleHostEvent::OfKind(BattleHostEvent::kLayout);
    layout.viewport.width = 1280;
    // At a height of 720 the column gets 536, so 184 goes to the space above and below it; with
    // the same margins, 150 leaves -34.
    layout.viewport.height = 150;  // the column's height goes below 0
    screen->HandleEvent(layout);
    Frame();
    EXPECT_EQ(FindText("COMMAND"), nullptr);
    EXPECT_EQ(FindText("BRIEFING"), nullptr);
    EXPECT_EQ(FindText("EVENTS"), nullptr);
  }
}

TEST_F(CommandColumnTest, WhileDeployingTheColumnHoldsTheBriefingAndThenTheCommandPanel) {
  source.tick = 0;
  Unit(0, 0, 0, 0);
  Group(0, 0, false, {0});
  Attach(BattleScreenOptions{.startPaused = true});
  Frame();
  EXPECT_NE(FindText("BRIEFING"), nullptr);
  EXPECT_EQ(FindText("COMMAND"), nullptr);
  // The tick alone ends the deployment: the next frame swaps the card for the panel, though nobody
  // pressed ENGAGE.
  source.tick = 5;
  Frame();
  EXPECT_EQ(FindText("BRIEFING"), nullptr);
  EXPECT_NE(FindText("COMMAND"), nullptr);
}

TEST_F(CommandColumnTest, APanelWithoutContentIsItsTitleBarWithTheOptionsSquareAtTheEnd) {
  Attach();
  Frame();
  // With no section there is nothing to fold, so the options button takes the outermost square of
  // the title bar.
  EXPECT_FALSE(hud->FindControl(HudControlId::FoldSignals).has_value());
  const Rect options = *hud->FindControl(HudControlId::OptionsButton);
  EXPECT_EQ(options.x, kColumn.x + kColumn.w - kTitle);
  // 42 + 22 + 8 = 72: the bare title bar, then the gap between the two panels.
  EXPECT_EQ(EventLogTop(), kColumn.y + kTitle + 8);
  EXPECT_NE(FindText("Nothing to report yet."), nullptr);
  Click(HudControlId::OptionsButton);
  EXPECT_EQ(hud->popup.kind, 2);
  EXPECT_EQ(TooltipAt(Centre(options)), "Options: auto-pause events, colours and HUD size.");
}

TEST_F(CommandColumnTest, ThePanelIsAsTallAsItsSectionsAndFoldsToItsTitleBar) {
  struct Case {
    int32_t signals;
    int32_t ownDefences;
    int32_t enemyDefences;
    bool station;
    float height;
  };
  // Below the title bar come 6 of padding, then 78 for the signals, 68 for the station, and for
  // each side with guns a 17 high header, 17 per gun and 6 of space. The last case adds up to 22 +
  // 6 + 78 + 2 * 40 + 68 = 254.
  const Case cases[] = {
      {3, 0, 0, false, kTitle + 6 + 78},
      {0, 2, 0, false, kTitle + 6 + 3 * 17 + 6},
      {0, 2, 1, false, kTitle + 6 + 3 * 17 + 6 + 2 * 17 + 6},
      {0, 0, 0, true, kTitle + 6 + 68},
      {3, 1, 1, true, kTitle + 6 + 78 + 2 * (2 * 17 + 6) + 68},
  };
  for (const Case& c : cases) {
    // Clears the units and batteries of the case before, which would otherwise add to this one's
    // height. The plane's bounds are lost with them and are set again.
    source.frame = {};
    source.frame.planeMin = {-5000, -5000};
    source.frame.planeMax = {5000, 5000};
    Signals(c.signals, c.signals);
    for (int32_t i = 0; i < c.ownDefences; ++i) Defence(0, 0, "", -1, -1);
    for (int32_t i = 0; i < c.enemyDefences; ++i) Defence(1, 0, "", -1, -1);
    if (c.station) Unit(20, 0, 2);
    Attach();
    Frame();
    SCOPED_TRACE(c.height);
    EXPECT_FLOAT_EQ(EventLogTop(), kColumn.y + c.height + 8);
    ASSERT_TRUE(hud->FindControl(HudControlId::FoldSignals).has_value());
    // The fold button now holds the outer square, which moves the options button one square
    // inwards, to 1272 - 44 = 1228.
    EXPECT_EQ(hud->FindControl(HudControlId::OptionsButton)->x, kColumn.x + kColumn.w - 2 * kTitle);
  }
  // The screen still shows the last case, which has every section, so folding has to hide the Fire
  // button along with the rest. The fold button itself stays, and the options button keeps its
  // place beside it.
  Click(HudControlId::FoldSignals);
  EXPECT_TRUE(hud->signalsFolded);
  EXPECT_EQ(EventLogTop(), kColumn.y + kTitle + 8);
  EXPECT_FALSE(hud->FindControl(HudControlId::FireNullbeam).has_value());
  EXPECT_EQ(hud->FindControl(HudControlId::OptionsButton)->x, kColumn.x + kColumn.w - 2 * kTitle);
}

TEST_F(CommandColumnTest, ThePanelNeverGrowsPastTheColumnAndATitleBarWithoutRoomHidesTheLog) {
  Signals(3, 3);
  // Thirty guns would need 22 + 6 + 78 + 31 * 17 + 6 = 639, more than the column's 536, so the
  // panel is cut to the column and no room is left for the log's title bar.
  for (int32_t i = 0; i < 30; ++i) Defence(0, 0, "", -1, -1);
  Attach();
  Frame();
  EXPECT_EQ(FindText("EVENTS"), nullptr);
  EXPECT_FALSE(hud->FindControl(HudControlId::FoldEventLog).has_value());
}

TEST_F(CommandColumnTest, SignalButtonsSubmitOrPickAndNeedACharge) {
  Signals(2, 3);
  Attach();
  Frame();
  // Three pips, two lit, right-aligned in the header row.
  const Rect first = *hud->FindControl(HudControlId::SignalButton(0));
  const float x0 = kColumn.x + 8;
  // 264 less 8 on either side is 248; two buttons with a gap of 4 are then 122 wide each, and the
  // second column starts at 1016 + 122 + 4 = 1142.
  const float w0 = kColumn.w - 16;
  EXPECT_EQ(first.x, x0);
  EXPECT_EQ(first.w, (w0 - 4) / 2);
  EXPECT_EQ(first.h, 26);
  EXPECT_EQ(hud->FindControl(HudControlId::SignalButton(3))->x, x0 + first.w + 4);
  EXPECT_EQ(hud->FindControl(HudControlId::SignalButton(3))->y, first.y + 30);
  // This signal needs no target, so one click submits it, with -1 in the target's place.
  Click(HudControlId::SignalButton(1));
  ASSERT_EQ(source.commands.size(), 1u);
  EXPECT_EQ(source.commands[0].kind, static_cast<uint8_t>(battle::CommandKind::kSignal));
  EXPECT_EQ(std::get<battle::SignalOrder>(source.commands[0].payload), (battle::SignalOrder{1, -1}));
  EXPECT_EQ(LastLine(), "Signal: Hold the line");
  // Concentrate Fire needs a target: the click only starts a pick and sends nothing, so the count
  // stays at 1. A second click on the same button cancels the pick.
  Click(HudControlId::SignalButton(0));
  EXPECT_EQ(hud->pendingOrder.mode, PickMode::kConcentrateFire);
  EXPECT_EQ(source.commands.size(), 1u);
  Click(HudControlId::SignalButton(0));
  EXPECT_EQ(hud->pendingOrder.mode, PickMode::kNone);
  EXPECT_EQ(TooltipAt(Centre(*hud->FindControl(HudControlId::SignalButton(2)))),
            "Scramble: Every hangar launches at three times the normal rate. Uses one of the admiral's charges, "
            "which recharge slowly.");
  // A refusal logs no signal line.
  source.accept = false;
  Click(HudControlId::SignalButton(3));
  EXPECT_EQ(LastLine(), "The order was not accepted");
  // No charge left, or the battle over: nothing clicks.
  source.accept = true;
  // The two reasons are tested apart: first no charges in a running battle, then two charges in a
  // finished one. The commands are counted anew in each round, so earlier orders do not matter.
  for (const bool over : {false, true}) {
    Signals(over ? 2 : 0, 3);
    source.finished = over;
    Frame();
    const size_t sent = source.commands.size();
    Click(HudControlId::SignalButton(2));
    Click(HudControlId::SignalButton(0));
    EXPECT_EQ(source.commands.size(), sent);
    EXPECT_EQ(hud->pendingOrder.mode, PickMode::kNone);
  }
}

TEST_F(CommandColumnTest, DefenceRowsSayWhatEachVisibleGunIsDoing) {
  Unit(5, 1, 0).hullFraction = 1;
  Details(5).name = "Tyrant";
  // This gun and the next have the same target; what tells them apart is the time since the last
  // shot. 1.5 still counts as firing, 4 does not.
  Defence(0, 1, "Sky Lance", 5, 1.5f);        // own ion cannon, firing
  Defence(0, 0, "", 5, 4.0f);                 // fired 4 s ago: idle
  Defence(1, 0, "Hidden", -1, -1).knownAlliance = 0;  // never seen, never fired: not listed
  Defence(1, 0, "Warden", -1, -1);
  Attach();
  Frame();
  EXPECT_NE(FindText("PLANETARY DEFENSES"), nullptr);
  EXPECT_NE(FindText("ENEMY PLANETARY DEFENSES"), nullptr);
  EXPECT_NE(FindText("Sky Lance"), nullptr);
  // The name comes from the screen's labels, as the row must show the unit as the screen names it,
  // which need not be the bare name from the details.
  const std::string firing = "firing at " + screen->Labels()[5].name;
  ASSERT_NE(FindText(firing), nullptr);
  EXPECT_EQ(FindText(firing)->colour, screen->GetUi().GetTheme().beamColour);
  // A gun without a label is listed under this general name.
  EXPECT_NE(FindText("Battery"), nullptr);
  EXPECT_EQ(FindText("Hidden"), nullptr);
  // Entries are numbered by the gun's place in the frame's table, not by its row: the hidden gun
  // leaves number 2 unused and the one after it keeps number 3.
  EXPECT_FALSE(hud->FindControl(HudControlId::DefenceEntry(2)).has_value());
  ASSERT_TRUE(hud->FindControl(HudControlId::DefenceEntry(3)).has_value());
  EXPECT_EQ(TooltipAt(Centre(*hud->FindControl(HudControlId::DefenceEntry(0)))),
            "Sky Lance. Ion cannon: drains shields, then knocks out the engines of a ship whose shields are down. "
            "Fires on enemy capital ships inside the ring around the planet; it cannot be destroyed in this battle. "
            "It joins your Concentrate Fire signal when the target is in reach.");
  EXPECT_EQ(TooltipAt(Centre(*hud->FindControl(HudControlId::DefenceEntry(3)))),
            "Warden. Arclance battery: damages shields and hulls. Fires on your capital ships inside the ring around "
            "the planet; it cannot be destroyed in this battle.");
  // The idle gun's status is muted and its name keeps the room the status leaves.
  int32_t idle = 0;
  for (const DrawCommand& command : canvas.Commands()) {
    if (const auto* t = std::get_if<TextCmd>(&command); t != nullptr && t->text == "no target in range") {
      EXPECT_EQ(t->colour, screen->GetUi().GetTheme().textMuted);
      ++idle;
    }
  }
  // The gun that fired 4 s ago and the enemy's that never fired. The firing gun and the hidden one
  // must not add to this.
  EXPECT_EQ(idle, 2);
  const float statusWidth = measurer.MeasureText("no target in range", 10, false) + 4;
  // The name gets only what the status leaves of the 248 wide row, so a longer status shortens the
  // name instead of running into it.
  EXPECT_FLOAT_EQ(FindText("Battery")->maxWidth, kColumn.w - 16 - statusWidth - 21);
}

TEST_F(CommandColumnTest, TheStationSectionShowsTheChargeAndFiresWhenReady) {
  struct Case {
    uint8_t side;
    float charge;
    const char* status;
  };
  // READY needs a full charge: 0.995 is rounded to 100% but is not ready yet. A full enemy weapon
  // reads CHARGED instead, and a negative charge is shown as 0%.
  const Case cases[] = {{0, 1.0f, "READY"}, {0, 0.995f, "100%"}, {1, 1.0f, "CHARGED"}, {1, -1.0f, "0%"}};
  for (const Case& c : cases) {
    source.frame = {};
    // The section belongs to the first station in the table that is still in play, so the order of
    // these three units matters.
    Unit(0, 1, 2);  // a withdrawn station comes first and is passed over
    source.frame.units[0].status = kStatusWithdrew;
    Unit(1, c.side, 2);
    Unit(2, c.side == 0 ? 1 : 0, 2);  // the other side's, later in the table: not shown
    source.frame.stationCharge = c.charge;
    Attach();
    Frame();
    SCOPED_TRACE(c.status);
    EXPECT_NE(FindText(c.side == 0 ? "NULLBEAM" : "ENEMY OSSARAK"), nullptr);
    EXPECT_EQ(FindText(c.side == 0 ? "ENEMY OSSARAK" : "NULLBEAM"), nullptr);
    // The search is limited to the column, so the same text elsewhere on the screen cannot satisfy
    // it.
    ASSERT_NE(FindTextIn(c.status, kColumn), nullptr);
    EXPECT_EQ(hud->FindControl(HudControlId::FireNullbeam).has_value(), c.side == 0);
  }
  // The screen still holds the last case, the enemy's station with a charge of -1; the checks up
  // to the next reset build on it.
  EXPECT_EQ(FindTextIn("0%", kColumn)->colour, screen->GetUi().GetTheme().text);
  EXPECT_NE(FindText("Weak point closed."), nullptr);
  source.frame.stationOpen = 1;
  source.frame.stationCharge = 1;
  Frame();
  // Colours take the player's view: a charged enemy weapon is bad news, its open weak point good
  // news.
  EXPECT_EQ(FindText("CHARGED")->colour, screen->GetUi().GetTheme().healthBad);
  ASSERT_NE(FindText("Weak point open: select a flight to attack it."), nullptr);
  EXPECT_EQ(FindText("Weak point open: select a flight to attack it.")->colour, screen->GetUi().GetTheme().healthGood);

  // The player's weapon: Fire toggles the pick while charged, never while charging.
  source.frame = {};
  Unit(0, 0, 2);
  source.frame.stationCharge = 0.5f;
  Attach();
  Frame();
  EXPECT_NE(FindText("Cannot be damaged by ordinary weapons"), nullptr);
  EXPECT_EQ(TooltipAt(Centre(*hud->FindControl(HudControlId::FireNullbeam))), "The Nullbeam is recharging.");
  // The button is drawn while the weapon charges, so the click does reach it, and it must not
  // start a pick.
  Click(HudControlId::FireNullbeam);
  EXPECT_EQ(hud->pendingOrder.mode, PickMode::kNone);
  source.frame.stationCharge = 1;
  Frame();
  EXPECT_EQ(TooltipAt(Centre(*hud->FindControl(HudControlId::FireNullbeam))),
            "Fire the Nullbeam at an enemy capital ship you pick; it is destroyed outright and the recharge takes "
            "five minutes.");
  Click(HudControlId::FireNullbeam);
  EXPECT_EQ(hud->pendingOrder.mode, PickMode::kNullbeam);
  Click(HudControlId::FireNullbeam);
  EXPECT_EQ(hud->pendingOrder.mode, PickMode::kNone);
}

TEST_F(CommandColumnTest, RepeatsOfOneEventWithinTenSecondsFoldIntoOneGroup) {
  // The ten seconds count back from a group's newest event, not from its neighbour: 25 and 28 join
  // 30, but 19 stays out although it is only 6 s before 25. Side, unit and text, including upper
  // and lower case, must match as well.
  const std::vector<EventView> events = {
      {19, 0, "destroyed", 3},  // 11 s before the newest: a group of its own
      {25, 0, "destroyed", 3}, {28, 0, "destroyed", 3}, {30, 0, "destroyed", 3},
      {29, 1, "destroyed", 3},  // the other side
      {29, 0, "destroyed", 4},  // another unit
      {29, 0, "Destroyed", 3},  // another text
  };
  std::vector<const EventView*> pointers;
  // The groups point back at these events, and the checks compare addresses, so the vector must
  // not change from here on.
  for (const EventView& e : events) pointers.push_back(&e);
  const std::vector<EventGroup> groups = GroupEvents(pointers);
  ASSERT_EQ(groups.size(), 5u);
  // Groups follow the input from its end, not the time: the last event, at 29 s, comes before the
  // group whose newest is at 30 s.
  EXPECT_EQ(groups[0].event, &events[6]);
  EXPECT_EQ(groups[3].event, &events[3]);
  EXPECT_EQ(groups[3].count, 3);
  EXPECT_EQ(groups[4].event, &events[0]);
  EXPECT_EQ(groups[4].count, 1);
  // One event each, while the order of the two middle groups is left open.
  EXPECT_EQ(groups[1].count + groups[2].count, 2);
}

TEST_F(CommandColumnTest, EventRowsNameTheirSubjectCountRepeatsAndFocusOnAClick) {
  Unit(3, 0);
  Unit(7, 1);
  Details(3).name = "Resolute";
  Attach();
  Frame();
  const std::string resolute = screen->Labels()[3].name;
  const std::string enemy = screen->Labels()[7].name;
  Event(10, 1, enemy + " fled");  // no subject: the unit whose name starts the text
  Event(11, 0, "Reinforcements are near");
  Event(12, 0, "Hello there", 3);
  // A text that starts with a colon is shown with its subject's name in front. The three repeats
  // share one row, which ends in their count.
  for (const float t : {20.0f, 21.0f, 22.0f}) Event(t, 0, ": shields down", 3);
  Frame();
  EXPECT_NE(FindText(resolute + ": shields down  x3"), nullptr);
  EXPECT_NE(FindText("Hello there"), nullptr);
  const std::optional<Rect> newest = hud->FindControl(HudControlId::EventLogEntry(0));
  ASSERT_TRUE(newest.has_value());
  // Six events make four rows, newest first: the shields are row 0, the greeting 1, the
  // reinforcements 2 and the flight 3.
  EXPECT_FALSE(hud->FindControl(HudControlId::EventLogEntry(4)).has_value());
  // A row without a subject does nothing but still explains itself.
  const Rect loose = *hud->FindControl(HudControlId::EventLogEntry(2));
  // The tooltip is the row's text closed with a full stop.
  EXPECT_EQ(TooltipAt(Centre(loose)), "Reinforcements are near.");
  ClickAt(Centre(loose));
  // This has to be checked before the next click, which does move the camera and would hide a
  // wrong move made here.
  EXPECT_FALSE(screen->CameraMovedByUser());
  // The subject found by its name's prefix is focused (centred across the plane).
  ClickAt(Centre(*hud->FindControl(HudControlId::EventLogEntry(3))));
  EXPECT_TRUE(screen->CameraMovedByUser());
  const UnitFacts& fled = *UnitTable::Find(screen->Snapshot().units, 7);
  const Vec2 shown = screen->Camera().WorldToScreen({fled.position.x, fled.position.y});
  const Rect& plane = screen->Layout().planeArea;
  EXPECT_NEAR(shown.x, plane.x + plane.w / 2, 1);
  // The HUD's own lines join the log.
  hud->Announce("Formed a new flight");
  Frame();
  EXPECT_NE(FindText("Formed a new flight"), nullptr);
}

TEST_F(CommandColumnTest, ARowAboutUnitZeroFocusesThatUnit) {
  Unit(0, 0);
  Unit(5, 1);
  Attach();
  Frame();
  // The text does not begin with the unit's name, so only the id can lead to the unit. Code that
  // took 0 for "no subject" would leave the camera where it is.
  Event(10, 0, "Hull breach", 0);
  Frame();
  ClickAt(Centre(*hud->FindControl(HudControlId::EventLogEntry(0))));
  EXPECT_TRUE(screen->CameraMovedByUser());
  const UnitFacts& first = *UnitTable::Find(screen->Snapshot().units, 0);
  const Vec2 shown = screen->Camera().WorldToScreen({first.position.x, first.position.y});
  const Rect& plane = screen->Layout().planeArea;
  EXPECT_NEAR(shown.x, plane.x + plane.w / 2, 1);
}

TEST_F(CommandColumnTest, TwentyGroupsShowFourteenRowsAndScrollOneRowAStep) {
  // The texts differ and lie 20 s apart, so no two events fold and each has a row of its own.
  for (int32_t i = 0; i < 20; ++i) Event(static_cast<float>(i) * 20, 0, "Event " + std::to_string(i));
  Attach();
  Frame();
  const float t = EventLogTop();
  EXPECT_EQ(hud->FindControl(HudControlId::EventLogEntry(0))->y, t + kTitle + 6);
  EXPECT_NE(FindText("Event 19"), nullptr);
  // Row i shows event 19 - i, which makes this one row 15; it appears only after the list has
  // moved by one step.
  EXPECT_EQ(FindText("Event 4"), nullptr);  // the fifteenth row is below the panel
  const Rect row = *hud->FindControl(HudControlId::EventLogEntry(0));
  // The pointer has to be over the list for the wheel to scroll it; a negative step moves towards
  // older events.
  BattleHostEvent wheel = BattleHostEvent::Pointer(BattleHostEvent::kWheel, row.x + 20, row.y + 5);
  wheel.wheel = -1;
  screen->HandleEvent(wheel);
  Frame();
  // Entry numbers stay with their groups while the list scrolls: entry 1 now lies where entry 0
  // was.
  EXPECT_EQ(hud->FindControl(HudControlId::EventLogEntry(1))->y, row.y);
  EXPECT_NE(FindText("Event 4"), nullptr);
  Click(HudControlId::FoldEventLog);
  EXPECT_TRUE(hud->eventLogFolded);
  EXPECT_EQ(FindText("Event 19"), nullptr);
}

TEST_F(CommandColumnTest, TheColumnMatchesItsDump) {
  Unit(0, 0, 2);
  Unit(5, 1, 0);
  Signals(1, 3);
  Defence(0, 1, "Sky Lance", 5, 1.0f);
  Defence(1, 0, "", -1, 6.0f);
  // With signals, one gun a side and a station, the panel is 254 high, so the log starts at 42 +
  // 254 + 8 = 304. The values here are part of the committed picture: changing one means renewing
  // the dump.
  source.frame.stationCharge = 0.4f;
  Event(12, 1, "Contact", 5);
  Event(40, 0, ": shields down", 5);
  Event(41, 0, ": shields down", 5);
  Attach();
  Frame();
  // The first frame is needed to find the row, the second to draw it under the pointer, so the
  // dump includes the hovered look.
  Move(Centre(*hud->FindControl(HudControlId::EventLogEntry(0))));
  Frame();
  EXPECT_TRUE(test::MatchesDrawList(canvas, test::SourceFolder("battle_ui/draw_lists") + "/hud_right_column.txt",
                                    test::BuildFolder("draw_list_differences")));
}

}  // namespace
}  // namespace qor::battle_ui

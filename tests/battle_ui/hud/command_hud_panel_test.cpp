// The command panel through the screen: its two forms, the selection line's texts, the doctrine cards,
// the order bar's buttons and fitting, and the intent line; clicks and hovers go through the screen as
// the host would send them. The panel's pictures are compared with committed draw-list dumps.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "battle_ui/hud/hud_control_id.h"
#include "support/draw_list_dump.h"
#include "support/hud_test_screen.h"
#include "support/test_folders.h"

namespace qor::battle_ui {
namespace {

class CommandPanelTest : public ::testing::Test, public test::HudTestScreen {
 protected:
  // Own ships 0-2 in task force 0 (named), own squadrons 3-4 in flight 1, enemy ship 10.
  void Fleet() {
    for (int32_t id = 0; id < 3; ++id) {
      Unit(id, 0, 0, 0);
      Details(id).roleName = id < 2 ? "Cruiser" : "Frigate";
    }
    source.frame.units[2].typeIndex = 1;
    Unit(3, 0, 1, 1);
    Unit(4, 0, 1, 1);
    Unit(10, 1, 0);
    Details(10).roleName = "Destroyer";
    Details(0).name = "Resolute";
    Group(0, 0, false, {0, 1, 2});
    Group(1, 0, true, {3, 4});
  }
  void Click(uint64_t control) {
    const std::optional<Rect> rect = hud->FindControl(control);
    ASSERT_TRUE(rect.has_value()) << std::hex << control;
    ClickAt(Centre(*rect));
    Frame();  // drawn as the click left it
  }
  Color ColourOf(std::string_view text) {
    const TextCmd* t = FindText(text);
    return t != nullptr ? t->colour : Color{};
  }
  const Theme& Colours() { return screen->GetUi().GetTheme(); }
  // The panel alone, drawn through a Ui of its own.
  void CheckPanel(const char* name) {
    canvas.Clear();
    Ui ui(screen->GetUi().GetTheme());
    ui.BeginFrame(canvas, measurer, screen->Viewport(), screen->Clock());
    hud->ui = &ui;
    hud->DrawCommandPanel();
    ui.EndFrame();
    EXPECT_TRUE(test::MatchesDrawList(canvas, test::SourceFolder("battle_ui/draw_lists") + "/" + name,
                                      test::BuildFolder("draw_list_differences")));
  }
};

TEST_F(CommandPanelTest, ACommandAreaWithoutWidthDrawsNothing) {
  Fleet();
  CommandHud& hud = Attach();
  Layout(16);
  ASSERT_EQ(screen->Layout().bottomStrip.w, 0);
  EXPECT_FALSE(hud.FindControl(HudControlId::CompactCommandPanel).has_value());
  EXPECT_FALSE(hud.FindControl(HudControlId::TakeCommandToggle).has_value());
  EXPECT_EQ(FindText("No ships selected"), nullptr);
}

TEST_F(CommandPanelTest, TheCompactFormIsTheBottomStripWithoutCardsOrIntentLine) {
  Fleet();
  CommandHud& hud = Attach();
  Select({0});
  const Rect strip = screen->Layout().bottomStrip;
  ASSERT_TRUE(hud.FindControl(HudControlId::DoctrineCard(1)).has_value());
  ASSERT_NE(FindText("INTENT"), nullptr);
  EXPECT_EQ(TooltipOf(HudControlId::CompactCommandPanel), "Hide the doctrine settings and intent line");
  Click(HudControlId::CompactCommandPanel);
  ASSERT_TRUE(hud.commandPanelCompact);
  Frame();
  EXPECT_FALSE(hud.FindControl(HudControlId::DoctrineCard(1)).has_value());
  EXPECT_EQ(FindText("INTENT"), nullptr);
  const std::optional<Rect> toggle = hud.FindControl(HudControlId::CompactCommandPanel);
  ASSERT_TRUE(toggle.has_value());
  EXPECT_EQ(toggle->y, strip.y + strip.h - 67 + 7);
  EXPECT_EQ(hud.FindControl(HudControlId::OrderButton(0))->y, strip.y + strip.h - 67 + 34);
  EXPECT_TRUE(TooltipOf(HudControlId::CompactCommandPanel).starts_with("Show "));
}

TEST_F(CommandPanelTest, TheSelectionLineSaysWhatTheNextOrderAppliesTo) {
  Fleet();
  Unit(12, 0, 2);  // an own station: never part of the HUD's selection
  CommandHud& hud = Attach();
  hud.rosterFolded = true;  // the roster names the units and groups too
  Frame();
  EXPECT_NE(FindText("No ships selected"), nullptr);
  // A lone enemy picked on the plane.
  const UnitFacts& enemy = *UnitTable::Find(screen->Snapshot().units, 10);
  ClickAt(screen->Camera().WorldToScreen({enemy.position.x, enemy.position.y}));
  ASSERT_EQ(screen->Selection(), (std::vector<int32_t>{10}));
  Frame();
  EXPECT_NE(FindText(screen->Labels()[10].name), nullptr);
  EXPECT_NE(FindText(screen->Labels()[10].classText + ", enemy: its doctrine is unknown"), nullptr);
  // An own station alone on the plane leaves the HUD's selection empty.
  const UnitFacts& station = *UnitTable::Find(screen->Snapshot().units, 12);
  ClickAt(screen->Camera().WorldToScreen({station.position.x, station.position.y}));
  ASSERT_EQ(screen->Selection(), (std::vector<int32_t>{12}));
  Frame();
  EXPECT_NE(FindText("No ships selected"), nullptr);
  // One ship, with its class and group.
  Select({1});
  EXPECT_NE(FindText(screen->Labels()[1].classText + ", in Task Force 1"), nullptr);
  const float lineLeft = FindTextIn(screen->Labels()[1].name, screen->Layout().bottomStrip)->pos.x;
  // A group with its key, its members counted by class.
  hud.SelectGroup(0);
  Frame();
  ASSERT_EQ(hud.SlotOfGroup(0), 1);
  ASSERT_NE(FindText("1"), nullptr);  // the key badge, then the name after it
  ASSERT_NE(FindText("Task Force 1"), nullptr);
  EXPECT_EQ(FindTextIn("Task Force 1", screen->Layout().bottomStrip)->pos.x, lineLeft + 24);
  const std::string cruiser = screen->Labels()[0].classText;
  const std::string frigate = screen->Labels()[2].classText;
  EXPECT_NE(FindText(std::min(cruiser, frigate) == cruiser ? cruiser + " x2, " + frigate : frigate + ", " + cruiser + " x2"),
            nullptr);
  // Three ships and two squadrons taken as ships: the left-out phrase, tinted, and no edit note.
  Select({0, 3, 1, 4, 2});
  EXPECT_NE(FindText("3 ships"), nullptr);
  EXPECT_EQ(ColourOf("2 squadrons not included"), Mix(Colours().accent, Colours().titleText, 0.6));
  EXPECT_EQ(FindText("edits apply to this selection"), nullptr);
  Select({0, 1});
  EXPECT_NE(FindText("edits apply to this selection"), nullptr);
  // A group whose members are all gone.
  hud.SelectGroup(1);
  for (UnitFacts& row : source.frame.units) {
    if (row.id == 3 || row.id == 4) row.status = kStatusDestroyed;
  }
  hud.currentGroup = 1;
  Frame();
  ASSERT_EQ(hud.selection.groupId, 1);
  EXPECT_NE(FindText("no units on the field"), nullptr);
}

TEST_F(CommandPanelTest, CardsShowTheSharedValuesGrowAtMostAFifteenthAndLoseTheirIconWhenNarrow) {
  Fleet();
  Details(1).shipDoctrine.systemFocus = 2;
  source.frame.groups[1].flightDoctrine.mission = 1;
  source.frame.groups[1].flightDoctrine.escortTarget = 0;
  CommandHud& hud = Attach();
  Select({0, 1});
  int32_t cards = 0;
  for (uint8_t setting = 0; setting < 14; ++setting) cards += hud.FindControl(HudControlId::DoctrineCard(setting)) ? 1 : 0;
  EXPECT_EQ(cards, 4);
  // Every natural width is the 120 minimum here; the wide row stretches them by 1.15 only.
  const Rect range = *hud.FindControl(HudControlId::DoctrineCard(1));
  EXPECT_FLOAT_EQ(range.w, 138);
  EXPECT_EQ(FindText("Range")->pos.x, range.x + 28);
  EXPECT_EQ(ColourOf("Optimal"), Colours().text);
  EXPECT_EQ(ColourOf("Mixed"), Colours().textMuted);
  EXPECT_EQ(TooltipOf(HudControlId::DoctrineCard(6)),
            "Aim: The system that hull hits favour; anything but Hull costs 30% of the damage and triples critical hits.");
  EXPECT_EQ(TooltipOf(HudControlId::DoctrineCard(1)),
            "Range: The distance at which the group fights. Now Optimal: Hold the range at which this group's own mix "
            "of batteries does the most damage.");
  // An escorting flight names its target; two cards for squadrons.
  Select({3, 4});
  ASSERT_EQ(hud.selection.groupId, 1);
  cards = 0;
  for (uint8_t setting = 0; setting < 14; ++setting) cards += hud.FindControl(HudControlId::DoctrineCard(setting)) ? 1 : 0;
  EXPECT_EQ(cards, 2);
  EXPECT_NE(FindText("Escort: " + screen->Labels()[0].name), nullptr);
  EXPECT_TRUE(TooltipOf(HudControlId::DoctrineCard(10)).ends_with("Now Escort: Fly cover for a ship or another flight."));
  // A narrow row shrinks the cards below their natural width and below 72 the icon goes.
  Select({0, 1});
  Layout(300);
  const Rect narrow = *hud.FindControl(HudControlId::DoctrineCard(1));
  EXPECT_LT(narrow.w, 72);
  EXPECT_EQ(FindText("Range")->pos.x, narrow.x + 6);
  Layout(338);  // exactly 72 wide: the icon stays
  const Rect edge = *hud.FindControl(HudControlId::DoctrineCard(1));
  ASSERT_FLOAT_EQ(edge.w, 72);
  EXPECT_EQ(FindText("Range")->pos.x, edge.x + 28);
}

TEST_F(CommandPanelTest, ACardClickOpensItsListAndAgainClosesItWhileAnotherMovesIt) {
  Fleet();
  CommandHud& hud = Attach();
  Frame();
  EXPECT_FALSE(hud.FindControl(HudControlId::DoctrineCard(1)).has_value());  // nothing selected: no cards
  Select({0, 1});
  Click(HudControlId::DoctrineCard(1));
  EXPECT_EQ(hud.popup.kind, 1);
  EXPECT_EQ(hud.popup.variant, 1);
  EXPECT_EQ(hud.popup.anchor, *hud.FindControl(HudControlId::DoctrineCard(1)));
  EXPECT_EQ(hud.popup.snapshot.unitIds, (std::vector<int32_t>{0, 1}));
  Click(HudControlId::DoctrineCard(1));
  EXPECT_EQ(hud.popup.kind, 0);
  Click(HudControlId::DoctrineCard(1));
  Click(HudControlId::DoctrineCard(6));
  EXPECT_EQ(hud.popup.kind, 1);
  EXPECT_EQ(hud.popup.variant, 6);
}

TEST_F(CommandPanelTest, TheOrderBarOffersWhatTheSelectionCanDo) {
  Fleet();
  Unit(20, 1, 2);  // an enemy station
  Details(2).tractorRange = 2000;
  Unit(5, 0);
  Details(5).hangarCapacity = 2;
  CommandHud& hud = Attach();
  Frame();
  // Nothing selected: orders disabled, the battle buttons enabled, no POWER.
  EXPECT_EQ(ColourOf("Attack"), Colours().textDisabled);
  EXPECT_EQ(ColourOf("Withdraw"), Colours().textDisabled);
  EXPECT_EQ(FindText("POWER"), nullptr);
  EXPECT_EQ(ColourOf("Withdraw fleet"), Colours().text);
  EXPECT_EQ(ColourOf("Observe"), Colours().text);
  // Ships: Hold, Tractor (one has a beam), POWER; never Dock or the station run.
  Select({0, 1, 2});
  EXPECT_EQ(ColourOf("Attack"), Colours().text);
  for (const char* shown : {"Hold", "Tractor", "POWER", "Withdraw task force"}) EXPECT_NE(FindText(shown), nullptr) << shown;
  for (const char* absent : {"Dock", "Attack Ossarak", "Launch"}) EXPECT_EQ(FindText(absent), nullptr) << absent;
  Select({1, 5});  // a carrier among them launches its squadrons
  EXPECT_EQ(TooltipOf(HudControlId::OrderButton(5)), "Launch the squadrons docked aboard.");
  Select({0, 1, 2});
  EXPECT_EQ(TooltipOf(HudControlId::OrderButton(7)), hud.WithdrawOrderText());
  // Squadrons: Launch, Dock and the station run (disabled until the run is open); never Hold, Tractor, POWER.
  Select({3, 4});
  for (const char* shown : {"Launch", "Dock", "Attack Ossarak", "Withdraw flight"}) {
    EXPECT_NE(FindText(shown), nullptr) << shown;
  }
  for (const char* absent : {"Hold", "Tractor", "POWER"}) EXPECT_EQ(FindText(absent), nullptr) << absent;
  EXPECT_EQ(ColourOf("Attack Ossarak"), Colours().textDisabled);
  EXPECT_TRUE(TooltipOf(HudControlId::OrderButton(8)).starts_with("Not possible now"));
  source.frame.stationOpen = 1;
  Frame();
  EXPECT_EQ(ColourOf("Attack Ossarak"), Colours().text);
  // A finished battle disables everything.
  source.finished = true;
  Frame();
  EXPECT_EQ(ColourOf("Attack"), Colours().textDisabled);
  EXPECT_EQ(ColourOf("Withdraw fleet"), Colours().textDisabled);
}

TEST_F(CommandPanelTest, OrderButtonsStartPicksAndTheBattleButtonsDriveTheBattle) {
  Fleet();
  CommandHud& hud = Attach();
  Select({0, 1});
  Click(HudControlId::OrderButton(0));
  EXPECT_EQ(hud.pendingOrder.mode, PickMode::kAttack);
  EXPECT_EQ(ColourOf("Attack"), Colours().textBright);  // highlighted while its pick is on
  Click(HudControlId::OrderButton(0));
  EXPECT_EQ(hud.pendingOrder.mode, PickMode::kNone);
  Click(HudControlId::OrderButton(2));
  ASSERT_EQ(source.commands.size(), 1u);
  EXPECT_EQ(source.commands[0].kind, static_cast<uint8_t>(battle::CommandKind::kHold));
  Click(HudControlId::WithdrawFleetButton);
  EXPECT_EQ(hud.popup.kind, 3);
  Click(HudControlId::WithdrawFleetButton);
  EXPECT_EQ(hud.popup.kind, 0);
  Click(HudControlId::TakeCommandToggle);
  EXPECT_TRUE(hud.observing);
  EXPECT_NE(FindText("Take command"), nullptr);
  EXPECT_EQ(TooltipOf(HudControlId::TakeCommandToggle), "Take command of your fleet back from the AI.");
  Click(HudControlId::TakeCommandToggle);
  EXPECT_FALSE(hud.observing);
  EXPECT_EQ(host.calls, (std::vector<bool>{true, false}));
}

TEST_F(CommandPanelTest, MixedPowerSelectsNoSegmentAndASegmentRoutesTheWholeSelection) {
  Fleet();
  Details(1).shipDoctrine.power = 2;
  CommandHud& hud = Attach();
  Select({0, 1});
  ASSERT_NE(hud.ComputeEffectiveDoctrine().mixedMask & 0x80u, 0u);
  for (const char* segment : {"Bal", "Wpn", "Shd", "Eng"}) EXPECT_FALSE(FindText(segment)->bold) << segment;
  EXPECT_EQ(TooltipOf(HudControlId::PowerButton(1)),
            "Route power: Weapons. Weapons recharge 30% faster, shields at half rate, speed 10% lower. Switching "
            "takes about five seconds.");
  Click(HudControlId::PowerButton(1));
  ASSERT_EQ(source.commands.size(), 1u);
  EXPECT_EQ(source.commands[0].kind, static_cast<uint8_t>(battle::CommandKind::kSetPower));
  EXPECT_EQ(std::get<uint8_t>(source.commands[0].payload), 1);
  EXPECT_EQ(source.commands[0].units, (std::vector<int32_t>{0, 1}));
  Select({0});
  EXPECT_TRUE(FindText("Bal")->bold);
}

TEST_F(CommandPanelTest, ANarrowRowDropsEveryLabelBeforeAnyBattleButtonAndWithdrawFleetLast) {
  Fleet();
  CommandHud& hud = Attach();
  struct Case {
    int32_t width;
    bool observeLabel, attackLabel, observe, immediate, withdrawLabel, withdraw;
  };
  const Case cases[] = {
      {900, true, true, true, true, true, true},     {700, false, true, true, true, true, true},
      {500, false, false, true, true, true, true},   {380, false, false, true, true, false, true},
      {350, false, false, true, true, false, true},  {300, false, false, false, true, false, true},
      {250, false, false, false, false, false, true}, {200, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    Layout(c.width);
    EXPECT_EQ(FindText("Observe") != nullptr, c.observeLabel) << c.width;
    EXPECT_EQ(FindText("Attack") != nullptr, c.attackLabel) << c.width;
    EXPECT_EQ(hud.FindControl(HudControlId::TakeCommandToggle).has_value(), c.observe) << c.width;
    EXPECT_EQ(hud.FindControl(HudControlId::ImmediateResult).has_value(), c.immediate) << c.width;
    EXPECT_EQ(FindText("Withdraw fleet") != nullptr, c.withdrawLabel) << c.width;
    EXPECT_EQ(hud.FindControl(HudControlId::WithdrawFleetButton).has_value(), c.withdraw) << c.width;
  }
  Layout(500);
  EXPECT_EQ(TooltipOf(HudControlId::OrderButton(0)),
            "Attack: Attack a target you pick, overriding target focus; Ctrl+click adds more targets in order.");
}

TEST_F(CommandPanelTest, TheSmallestWindowKeepsEveryBattleButtonForTheLongestShipSelection) {
  Fleet();
  Details(2).tractorRange = 2000;
  Unit(5, 0);
  Details(5).hangarCapacity = 2;
  CommandHud& hud = Attach();
  Layout(640, 480);
  Select({1, 2, 5});  // Hold, Tractor and Launch beside the four orders, and POWER
  ASSERT_TRUE(hud.FindControl(HudControlId::OrderButton(4)).has_value());
  ASSERT_TRUE(hud.FindControl(HudControlId::OrderButton(5)).has_value());
  for (const uint64_t button :
       {HudControlId::TakeCommandToggle, HudControlId::ImmediateResult, HudControlId::WithdrawFleetButton}) {
    EXPECT_TRUE(hud.FindControl(button).has_value()) << std::hex << button;
  }
  EXPECT_EQ(TooltipOf(HudControlId::TakeCommandToggle),
            "Observe: Hand your fleet to the AI, which fights with your doctrines; any order takes it back.");
}

TEST_F(CommandPanelTest, TheIntentLineTellsWhatTheHoveredOrSelectedUnitIsDoing) {
  Fleet();
  source.frame.units[1].statusText = "Holding the line";
  CommandHud& hud = Attach();
  Frame();
  EXPECT_EQ(ColourOf("Hover over a ship to see what it is doing and why."), Colours().textMuted);
  Select({0, 1});
  EXPECT_NE(FindText(screen->Labels()[0].name + ":"), nullptr);
  EXPECT_EQ(ColourOf("No orders"), Colours().textMuted);
  source.frame.units[0].status = kStatusDestroyed;
  Frame();
  EXPECT_EQ(ColourOf("Holding the line"), Colours().text);
  // The hovered unit goes first, named in its side's colour.
  const UnitFacts& enemy = *UnitTable::Find(screen->Snapshot().units, 10);
  Move(screen->Camera().WorldToScreen({enemy.position.x, enemy.position.y}));
  Frame();
  ASSERT_EQ(screen->HoveredUnit(), 10);
  EXPECT_EQ(ColourOf(screen->Labels()[10].name + ":"), Colours().sideColour[1]);
  // Nothing hovered: an enemy alone in the screen's selection is the one described.
  ClickAt(screen->Camera().WorldToScreen({enemy.position.x, enemy.position.y}));
  Move({-1, -1});
  Frame();
  ASSERT_TRUE(hud.selection.IsEmpty());
  EXPECT_NE(FindText(screen->Labels()[10].name + ":"), nullptr);
  // Two units in the screen's selection and none in the HUD's (stations): the hint.
  Unit(12, 0, 2);
  Unit(13, 0, 2);
  Select({12, 13});
  ASSERT_TRUE(hud.selection.IsEmpty());
  EXPECT_NE(FindText("Hover over a ship to see what it is doing and why."), nullptr);
}

TEST_F(CommandPanelTest, ThePanelsFormsMatchTheirDumps) {
  Fleet();
  source.frame.units[0].statusText = "Engaging the enemy line";
  CommandHud& hud = Attach();
  struct Case {
    std::vector<int32_t> selected;
    bool compact;
    const char* dump;
  };
  const Case cases[] = {
      {{0}, false, "hud_command_panel_ship.txt"},       {{0}, true, "hud_command_panel_ship_compact.txt"},
      {{3}, false, "hud_command_panel_squadron.txt"},   {{3}, true, "hud_command_panel_squadron_compact.txt"},
      {{}, false, "hud_command_panel_empty.txt"},       {{}, true, "hud_command_panel_empty_compact.txt"},
  };
  for (const Case& c : cases) {
    Select(c.selected);
    hud.commandPanelCompact = c.compact;
    Frame();
    CheckPanel(c.dump);
  }
}

}  // namespace
}  // namespace qor::battle_ui

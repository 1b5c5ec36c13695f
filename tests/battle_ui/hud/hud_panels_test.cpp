// The command HUD's shared panel helpers: popup placement and toggling, folds, button widths, the order
// bar's width, roster drops, deployment's end and the preferences the HUD applies.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "battle_ui/hud/command_hud.h"
#include "battle_ui/hud/fleet_roster.h"
#include "battle_ui/hud/hud_control_id.h"
#include "battle_ui/hud/hud_widgets.h"
#include "support/fixed_metrics_measurer.h"
#include "support/recording_battle_host.h"
#include "support/scripted_screen_source.h"

namespace qor::battle_ui {
namespace {

class HudPanelsTest : public ::testing::Test {
 protected:
  HudPanelsTest() {
    source_.frame.planeMin = {-5000, -5000};
    source_.frame.planeMax = {5000, 5000};
    source_.tick = 10;
    for (int32_t id = 0; id < 4; ++id) source_.AddUnit(id, 0, 300.0f * static_cast<float>(id), 0, id < 2 ? 0 : 1).group = id < 2 ? 0 : -1;
    GroupView force;
    force.id = 0;
    force.members = {0, 1};
    force.name = "Home Guard";
    source_.frame.groups.push_back(force);
    screen_ = std::make_unique<BattleScreen>(source_, measurer_, sprites_, BattleScreenOptions{});
    hud_ = &AttachCommandHud(*screen_, host_, settings_);
  }
  void Frame() {
    canvas_.Clear();
    screen_->Tick(0);
    screen_->Draw(canvas_);
  }

  test::ScriptedScreenSource source_;
  test::FixedMetricsMeasurer measurer_;
  NoSpriteSource sprites_;
  test::RecordingBattleHost host_;
  MemorySettingsStore settings_;
  std::unique_ptr<BattleScreen> screen_;
  CommandHud* hud_ = nullptr;
  Canvas canvas_;
};

TEST_F(HudPanelsTest, APopupOpensAboveItsAnchorOrBelowWhenThatWouldCrossTheTopBar) {
  Frame();
  struct Case {
    Rect anchor;
    float w, h;
    Rect expected;
  };
  const Case cases[] = {
      {{500, 400, 80, 20}, 200, 100, {500, 296, 200, 100}},   // above
      {{500, 60, 80, 20}, 200, 100, {500, 84, 200, 100}},     // below: above would cross the bar's edge at 34
      {{1200, 400, 80, 20}, 200, 100, {1076, 296, 200, 100}}, // kept 4 inside the right edge
      {{-50, 700, 80, 20}, 200, 100, {4, 596, 200, 100}},     // kept 4 inside the left edge
      {{500, 700, 80, 20}, 200, 800, {500, 34, 200, 800}},    // taller than the screen: at the bar's edge
  };
  for (const Case& c : cases) {
    hud_->popup.anchor = c.anchor;
    EXPECT_EQ(hud_->PopupRect(screen_->GetUi(), c.w, c.h), c.expected) << c.anchor.x << "," << c.anchor.y;
  }
}

TEST_F(HudPanelsTest, TogglingAPopupClosesTheSameOneAndOpeningAnotherEndsThePick) {
  hud_->pendingOrder.mode = PickMode::kAttack;
  hud_->TogglePopup(1, {10, 10, 5, 5}, 4);
  EXPECT_EQ(hud_->popup.kind, 1);
  EXPECT_EQ(hud_->popup.variant, 4);
  EXPECT_EQ(hud_->pendingOrder.mode, PickMode::kNone);
  hud_->TogglePopup(1, {10, 10, 5, 5}, 5);  // another variant replaces it
  EXPECT_EQ(hud_->popup.variant, 5);
  hud_->TogglePopup(1, {10, 10, 5, 5}, 5);
  EXPECT_EQ(hud_->popup.kind, 0);
  hud_->TogglePopup(3, {}, 0);
  hud_->EndDeployment();
  EXPECT_EQ(hud_->popup.kind, 0);
  EXPECT_FALSE(screen_->IsPaused());
  hud_->TogglePopup(2, {}, 0);
  EXPECT_TRUE(hud_->OnPointerEvent(-1, 0, 0, 0));  // a click on the plane closes it
  EXPECT_EQ(hud_->popup.kind, 0);
  hud_->currentGroup = 0;
  EXPECT_FALSE(hud_->OnPointerEvent(-1, 0, 0, 0));  // a click on empty space drops the current group
  EXPECT_EQ(hud_->currentGroup, -1);
}

TEST_F(HudPanelsTest, ButtonWidthsAndTheOrderBarsWidthAddTheirParts) {
  Frame();
  const Ui& ui = screen_->GetUi();
  const float label = measurer_.MeasureText("Attack", 12, true);
  EXPECT_FLOAT_EQ(IconButtonWidth(ui, "Attack", true), 16 + label + 14 + 5);
  EXPECT_FLOAT_EQ(IconButtonWidth(ui, "Attack", false), 16 + label);
  EXPECT_FLOAT_EQ(IconButtonWidth(ui, "", true), 30);
  const std::array<std::string_view, 3> battle = {"Observe", "Get Immediate Result", "Withdraw fleet"};
  const float orders = IconButtonWidth(ui, "Attack", true) + 3;
  const float full = 24 + 50 + orders;
  float labelled = 0;
  for (const std::string_view b : battle) labelled += IconButtonWidth(ui, b, true) + 3;
  EXPECT_FLOAT_EQ(hud_->OrderBarWidth(50, {"Attack"}, 3, battle, 0), full + labelled);
  EXPECT_FLOAT_EQ(hud_->OrderBarWidth(50, {"Attack"}, 3, battle, 1),
                  full + 2 * (30 + 3) + IconButtonWidth(ui, "Withdraw fleet", true) + 3);
}

TEST_F(HudPanelsTest, ARosterDropOfTheSameKindRegroupsAndSaysWhere) {
  const RosterRow flightRow{RosterRow::kGroup, 0, -1, 1, 24};
  const RosterRow forceRow{RosterRow::kUnit, 0, 1, 0, 34};
  const RosterRow forceZone{RosterRow::kDropZone, -1, -1, 0, 26};
  const RosterRow flightZone{RosterRow::kDropZone, -1, -1, 1, 26};
  const RosterRow header{RosterRow::kHeader, -1, -1, 0, 18};
  hud_->rosterDragActive = true;
  hud_->rosterDragUnits = {2, 3};
  hud_->rosterDragKind = 0;
  DropOnRosterRow(*hud_, &flightRow);  // a row of the other list: nothing
  EXPECT_TRUE(source_.commands.empty());
  DropOnRosterRow(*hud_, &forceRow);
  ASSERT_EQ(source_.commands.size(), 1u);
  EXPECT_EQ(source_.commands[0].kind, static_cast<uint8_t>(battle::CommandKind::kRegroup));
  EXPECT_EQ(source_.commands[0].units, (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(std::get<int32_t>(source_.commands[0].payload), 0);
  EXPECT_EQ(hud_->eventLog.back(), "Moved to Home Guard");
  DropOnRosterRow(*hud_, &forceZone);
  EXPECT_EQ(std::get<int32_t>(source_.commands.back().payload), -1);
  EXPECT_EQ(hud_->eventLog.back(), "Formed a new task force");
  hud_->rosterDragKind = 1;
  DropOnRosterRow(*hud_, &flightZone);
  EXPECT_EQ(hud_->eventLog.back(), "Formed a new flight");
  // Units already all in the group: nothing to send.
  hud_->rosterDragKind = 0;
  hud_->rosterDragUnits = {0, 1};
  const size_t sent = source_.commands.size();
  DropOnRosterRow(*hud_, &forceRow);
  EXPECT_EQ(source_.commands.size(), sent);
  // A refusal is said and nothing else.
  source_.accept = false;
  hud_->rosterDragUnits = {2};
  DropOnRosterRow(*hud_, &forceRow);
  EXPECT_EQ(hud_->eventLog.back(), "The order was not accepted");
  // No row, a header or no dragged unit: nothing.
  DropOnRosterRow(*hud_, nullptr);
  DropOnRosterRow(*hud_, &header);
  hud_->rosterDragUnits.clear();
  DropOnRosterRow(*hud_, &forceRow);
  EXPECT_EQ(source_.commands.size(), sent + 1);
  // A group that has gone is named plainly.
  source_.accept = true;
  hud_->rosterDragUnits = {2};
  const RosterRow gone{RosterRow::kGroup, 7, -1, 0, 24};
  DropOnRosterRow(*hud_, &gone);
  EXPECT_EQ(hud_->eventLog.back(), "Moved to group");
}

TEST_F(HudPanelsTest, AppliedPreferencesAreSavedAndScaleTheScreen) {
  HudPreferences prefs;
  prefs.scale = 1.5f;
  prefs.colourBlind = 1;
  prefs.autoPause = {1, 0, 0, 0};
  hud_->ApplyPreferences(prefs);
  EXPECT_EQ(settings_.Get("battle.hud.scale_percent"), "150");
  EXPECT_EQ(settings_.Get("battle.hud.palette"), "colorblind");
  EXPECT_EQ(settings_.Get("battle.hud.autopause.gravity_well"), "1");
  EXPECT_FLOAT_EQ(screen_->Viewport().uiScale, 1.5f);
  EXPECT_EQ(screen_->GetUi().GetTheme().Words(), Theme::Build(0, true).Words());
  // A HUD built later starts from them.
  auto again = std::make_unique<CommandHud>(*screen_, host_, settings_);
  EXPECT_EQ(again->prefs, prefs);
}

TEST_F(HudPanelsTest, FoldTogglesAndChipButtonsClickThroughTheScreenAndSayWhatTheyDo) {
  static constexpr uint64_t kProbeFold = 0x9E1D0C7B5A4F3E21ull;  // none of the HUD's own
  // Drawn by a panel of the test through the HUD's widgets.
  struct Probe final : HudPanel {
    int32_t folds = 0;
    int32_t segments = 0;
    void Draw(Ui& ui, BattleScreen&) override {
      if (FoldToggle(ui, kProbeFold, {100, 100, 200, 20}, true, "the fleet roster")) ++folds;
      if (ChipButton(ui, HudControlId::PowerButton(1), {100, 200, 60, 20}, "Shields", true, true)) ++segments;
      SectionHeader(ui, {100, 300, 200, 16}, "POWER");
    }
  };
  auto probe = std::make_unique<Probe>();
  Probe* raw = probe.get();
  screen_->AddPanel(std::move(probe));
  hud_->rosterFolded = true;  // out of the probe's way
  Frame();
  const auto click = [&](Vec2 at) {
    screen_->HandleEvent(BattleHostEvent::Pointer(BattleHostEvent::kPointerMotion, at.x, at.y));
    screen_->HandleEvent(BattleHostEvent::Pointer(BattleHostEvent::kPointerButton, at.x, at.y, 0, true));
    screen_->HandleEvent(BattleHostEvent::Pointer(BattleHostEvent::kPointerButton, at.x, at.y, 0, false));
    Frame();
  };
  click({290, 110});
  EXPECT_EQ(raw->folds, 1);
  click({150, 110});  // left of the square: not the toggle
  EXPECT_EQ(raw->folds, 1);
  click({130, 210});
  EXPECT_EQ(raw->segments, 1);
  bool shadedLine = false;
  for (const DrawCommand& command : canvas_.Commands()) {
    if (const auto* line = std::get_if<PolylineCmd>(&command); line && line->points.size() == 2 && line->points[0].y == 308) {
      shadedLine = true;
    }
  }
  EXPECT_TRUE(shadedLine);
  // The fold tooltip names what it shows once the pointer rests on it.
  screen_->HandleEvent(BattleHostEvent::Pointer(BattleHostEvent::kPointerMotion, 290, 110));
  Frame();
  screen_->Tick(1);
  Frame();
  EXPECT_EQ(screen_->GetUi().PendingTooltip(), "Show the fleet roster");
}

}  // namespace
}  // namespace qor::battle_ui

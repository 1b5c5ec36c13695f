// The presentation host's wrapper of the battle screen: the flow's panels drawn through the screen's
// widgets, the command HUD over it, the saved state text and the frame clock.
#include "native/space_battle/battle_presentation_host.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "battle/battle.h"
#include "battle_ui/hud/command_hud.h"
#include "battle_ui/hud/hud_control_id.h"
#include "support/battle_fixture.h"

namespace qor::native::space_battle {
namespace {

class RecordingHost final : public BattleHost {
 public:
  explicit RecordingHost(battle::Battle& battle) : battle_(battle) {}
  bool ResolveNow() override { return false; }
  void SetPlayerAiControl(bool on) override {
    calls.push_back(on);
    battle_.SetAiControl(0, on);
  }
  std::vector<bool> calls;

 private:
  battle::Battle& battle_;
};

// A flow panel with one button.
class ButtonPanel final : public BattlePanel {
 public:
  void Draw(BattleUi& ui) override {
    const BattleUi::Rect content = ui.Panel({100, 100, 200, 120}, "Probe");
    button = {content.x, content.y, 100, 30};
    if (ui.Button(7, button, "Press")) ++clicks;
  }
  std::string SaveState() const override { return "probe"; }
  bool RestoreState(std::string_view text) override { return text == "probe"; }
  BattleUi::Rect button;
  int clicks = 0;
};

class HostedBattleScreenTest : public ::testing::Test {
 protected:
  HostedBattleScreenTest() {
    battle::BattleOptions options;
    battle_ = battle::Battle::Create(test::TwoFleetSetup(), options);
    host_.SetClock([this] { return now_; });
    screen_ = std::make_unique<HostedBattleScreen>(*battle_, BattleScreenOptions{}, host_);
    LayOut(*screen_);
  }
  // The view the tests lay out for: 800 x 600, as a host window of that size would report it.
  static void LayOut(HostedBattleScreen& screen) {
    BattleHostEvent layout = BattleHostEvent::OfKind(BattleHostEvent::kLayout);
    layout.viewport.width = 800;
    layout.viewport.height = 600;
    screen.HandleEvent(layout);
  }
  void ClickAt(float x, float y) {
    screen_->HandleEvent(BattleHostEvent::Pointer(BattleHostEvent::kPointerMotion, x, y));
    screen_->HandleEvent(BattleHostEvent::Pointer(BattleHostEvent::kPointerButton, x, y, 0, true));
    screen_->HandleEvent(BattleHostEvent::Pointer(BattleHostEvent::kPointerButton, x, y, 0, false));
  }
  bool Shows(const std::string& text) const {
    for (const battle_ui::DrawCommand& command : screen_->GetCanvas().Commands()) {
      if (const auto* t = std::get_if<battle_ui::TextCmd>(&command); t && t->text == text) return true;
    }
    return false;
  }

  // The host stays closed: frames tick and draw, nothing is shown.
  BattlePresentationHost host_;
  double now_ = 0;
  std::unique_ptr<battle::Battle> battle_;
  std::unique_ptr<HostedBattleScreen> screen_;
};

TEST_F(HostedBattleScreenTest, TheStateTextIsTheScreensAndTheOldFormNoLongerRestores) {
  EXPECT_EQ(screen_->ViewWidth(), 800);
  EXPECT_EQ(screen_->ViewHeight(), 600);
  screen_->SetPaused(false);
  const std::string saved = screen_->SaveState();
  EXPECT_EQ(saved.rfind("QOR_BATTLE_UI 1\n", 0), 0u);
  screen_->SetPaused(true);
  EXPECT_TRUE(screen_->RestoreState(saved));
  EXPECT_FALSE(screen_->IsPaused());
  EXPECT_FALSE(screen_->RestoreState("battle-screen paused=1 side=0"));
  EXPECT_FALSE(screen_->IsPaused());
  EXPECT_FALSE(screen_->RestoreState("QOR_BATTLE_UI 1"));
  EXPECT_FALSE(screen_->IsPaused());
}

TEST_F(HostedBattleScreenTest, AScreenWithTheHudAndAFlowPanelReopensFromItsStateText) {
  RecordingHost host(*battle_);
  battle_ui::CommandHud& hud = battle_ui::AttachCommandHud(screen_->GetScreen(), host, screen_->Settings());
  screen_->AddPanel(std::make_unique<ButtonPanel>());
  hud.SetObserving(true);
  hud.SetGroupFolded(0, true);
  screen_->RunFrame();
  const std::string saved = screen_->SaveState();
  EXPECT_NE(saved.find("\"QOR_HUD 1 1 1 0 0 0 0 -1 1 0\""), std::string::npos);
  EXPECT_NE(saved.find("\"probe\""), std::string::npos);

  BattleScreenOptions options;
  options.restored = true;
  HostedBattleScreen again(*battle_, options, host_);
  LayOut(again);
  battle_ui::CommandHud& second = battle_ui::AttachCommandHud(again.GetScreen(), host, again.Settings());
  // Without its flow panel the count differs: refused, nothing changed.
  EXPECT_FALSE(again.RestoreState(saved));
  EXPECT_FALSE(second.observing);
  again.AddPanel(std::make_unique<ButtonPanel>());
  ASSERT_TRUE(again.RestoreState(saved));
  EXPECT_TRUE(second.observing);
  EXPECT_EQ(second.foldedGroups, (std::set<int32_t>{0}));
  EXPECT_EQ(again.SaveState(), saved);
}

TEST_F(HostedBattleScreenTest, AFramesTimeIsTheHostClocksAtMostAQuarterSecond) {
  screen_->RunFrame();  // the first frame: no time
  EXPECT_EQ(screen_->GetScreen().Clock(), 0);
  now_ = 0.1;
  screen_->RunFrame();
  EXPECT_DOUBLE_EQ(screen_->GetScreen().Clock(), 0.1);
  now_ = 30;
  screen_->RunFrame();
  EXPECT_DOUBLE_EQ(screen_->GetScreen().Clock(), 0.35);
  // While the menu request is raised no time passes and the last frame stays drawn.
  const size_t drawn = screen_->GetCanvas().Commands().size();
  screen_->HandleEvent(BattleHostEvent::Key(BattleHostEvent::kEscapeKey, true));
  now_ = 30.2;
  screen_->RunFrame();
  EXPECT_DOUBLE_EQ(screen_->GetScreen().Clock(), 0.35);
  EXPECT_EQ(screen_->GetCanvas().Commands().size(), drawn);
  EXPECT_TRUE(screen_->TakeMenuRequest());
  // Taken, the next frame counts from the last one that ran.
  now_ = 30.3;
  screen_->RunFrame();
  EXPECT_DOUBLE_EQ(screen_->GetScreen().Clock(), 0.6);
}

TEST_F(HostedBattleScreenTest, FlowPanelsDrawThroughTheWidgetsAndTheirButtonsClick) {
  auto panel = std::make_unique<ButtonPanel>();
  ButtonPanel* probe = panel.get();
  screen_->AddPanel(std::move(panel));
  screen_->RunFrame();
  EXPECT_TRUE(Shows("Probe"));
  EXPECT_TRUE(Shows("Press"));
  ClickAt(probe->button.x + 10, probe->button.y + 10);
  screen_->RunFrame();
  EXPECT_EQ(probe->clicks, 1);
  EXPECT_TRUE(screen_->GetScreen().Selection().empty());
}

TEST_F(HostedBattleScreenTest, TheHudsObserveButtonHandsTheSideOverAndACommandTakesItBack) {
  RecordingHost host(*battle_);
  battle_ui::CommandHud& hud = battle_ui::AttachCommandHud(screen_->GetScreen(), host, screen_->Settings());
  screen_->RunFrame();
  // At 800 pixels the order bar has no room for the toggle's label: it shows its icon alone.
  const std::optional<battle_ui::Rect> toggle = hud.FindControl(battle_ui::HudControlId::TakeCommandToggle);
  ASSERT_TRUE(toggle.has_value());
  ClickAt(toggle->x + toggle->w / 2, toggle->y + toggle->h / 2);
  screen_->RunFrame();
  EXPECT_EQ(host.calls, (std::vector<bool>{true}));
  screen_->RunFrame();
  EXPECT_TRUE(Shows("Take command"));
  // The player's own command takes the side back first.
  battle_ui::BattleScreen& screen = screen_->GetScreen();
  for (const battle_ui::UnitFacts& row : screen.Snapshot().units) {
    if (row.side == 0 && row.kind == 0 && row.IsInPlay()) {
      const battle_ui::Vec2 at = screen.Camera().WorldToScreen({row.position.x, row.position.y});
      ClickAt(at.x, at.y);
      break;
    }
  }
  ASSERT_FALSE(screen.Selection().empty());
  screen_->HandleEvent(BattleHostEvent::Key(8, true));  // H: hold
  EXPECT_EQ(host.calls, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace qor::native::space_battle

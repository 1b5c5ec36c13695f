// The battle screen's first form without a window: its keys, clock, Ui clicks, drawing and saved state.
#include "battle_ui/battle_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "support/battle_fixture.h"

namespace qor::battle_ui {
namespace {

// A headless output with a clock moved by hand.
class ManualOutput final : public ScreenOutput {
 public:
  SDL_Renderer* Renderer() override { return nullptr; }
  double NowSeconds() override { return now; }
  bool ViewSize(float* width, float* height) override {
    *width = width_;
    *height = height_;
    return width_ > 0;
  }
  double now = 10;
  float width_ = 800;
  float height_ = 600;
};

// A panel drawing what the test asks for each frame and keeping what its buttons answered.
class ProbePanel final : public BattlePanel {
 public:
  struct Control {
    bool button;  // else a hit region
    uint64_t id;
    BattleUi::Rect rect;
  };
  void Draw(BattleUi& ui) override {
    for (const Control& control : controls) {
      if (!control.button) {
        ui.HitRegion(control.id, control.rect);
      } else if (ui.Button(control.id, control.rect, "probe")) {
        clicked.push_back(control.id);
      }
    }
  }
  std::string SaveState() const override { return {}; }
  bool RestoreState(std::string_view text) override { return text.empty(); }

  std::vector<Control> controls;
  std::vector<uint64_t> clicked;
};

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

BattleHostEvent Click(float x, float y, int32_t button = BattleHostEvent::kLeftButton) {
  return BattleHostEvent::Pointer(BattleHostEvent::kPointerButton, x, y, button, true);
}

class BattleScreenTest : public ::testing::Test {
 protected:
  BattleScreenTest() {
    battle::BattleOptions options;
    options.aiControlled = {0, 1};
    battle_ = battle::Battle::Create(test::TwoFleetSetup(), options);
    screen_ = std::make_unique<BattleScreen>(*battle_, BattleScreenOptions{}, output_);
  }
  ProbePanel& AddProbe() {
    auto panel = std::make_unique<ProbePanel>();
    ProbePanel& raw = *panel;
    screen_->AddPanel(std::move(panel));
    return raw;
  }

  ManualOutput output_;
  std::unique_ptr<battle::Battle> battle_;
  std::unique_ptr<BattleScreen> screen_;
};

TEST_F(BattleScreenTest, EscapeGoingDownRaisesTheMenuRequestOnceAndSpaceTogglesThePause) {
  ASSERT_NE(battle_, nullptr);
  EXPECT_TRUE(screen_->IsPaused());  // screens start paused
  screen_->HandleEvent(BattleHostEvent::Key(kKeyEscape, false));
  EXPECT_FALSE(screen_->TakeMenuRequest());
  screen_->HandleEvent(BattleHostEvent::Key(kKeyEscape, true));
  EXPECT_TRUE(screen_->TakeMenuRequest());
  EXPECT_FALSE(screen_->TakeMenuRequest());
  screen_->HandleEvent(BattleHostEvent::Key(kKeySpace, true));
  EXPECT_FALSE(screen_->IsPaused());
  screen_->HandleEvent(BattleHostEvent::Key(kKeySpace, false));
  EXPECT_FALSE(screen_->IsPaused());
  screen_->HandleEvent(BattleHostEvent::Key(kKeySpace, true));
  EXPECT_TRUE(screen_->IsPaused());
}

TEST_F(BattleScreenTest, FramesStepTheBattleByTheTimeElapsedCappedAndNotWhilePaused) {
  ASSERT_NE(battle_, nullptr);
  screen_->SetPaused(false);
  screen_->RunFrame();  // the first frame has no elapsed time
  EXPECT_EQ(battle_->CurrentTick(), 0);
  output_.now += 0.1;
  screen_->RunFrame();
  EXPECT_EQ(battle_->CurrentTick(), 2);
  output_.now += 30;  // a stall
  screen_->RunFrame();
  EXPECT_EQ(battle_->CurrentTick(), 7);
  screen_->SetPaused(true);
  output_.now += 0.2;
  screen_->RunFrame();
  EXPECT_EQ(battle_->CurrentTick(), 7);
  // A raised menu request holds the battle until the session takes it.
  screen_->SetPaused(false);
  screen_->HandleEvent(BattleHostEvent::Key(kKeyEscape, true));
  output_.now += 0.2;
  screen_->RunFrame();
  EXPECT_EQ(battle_->CurrentTick(), 7);
}

TEST_F(BattleScreenTest, AClickGoesToTheControlOnTopAtItsPointInTheFrameShown) {
  ProbePanel& probe = AddProbe();
  probe.controls = {
      {false, 10, {0, 0, 800, 600}},     // a blocker under everything
      {true, 20, {100, 100, 100, 40}},   // a button over it
      {true, 30, {300, 100, 100, 40}},   // a button under the region drawn next
      {false, 40, {280, 80, 200, 100}},  // a region over button 30
  };
  // A click before the controls were ever shown reaches none of them.
  screen_->HandleEvent(Click(150, 120));
  screen_->RunFrame();
  EXPECT_TRUE(probe.clicked.empty());
  EXPECT_EQ(screen_->FieldClicks(), 1);

  struct Case {
    float x, y;
    int32_t button;
    std::vector<uint64_t> clicked;
  };
  const Case cases[] = {
      {150, 120, 0, {20}},  // on the button
      {150, 120, 1, {}},    // the right button clicks nothing
      {150, 120, 2, {}},    // nor does the middle one
      {350, 120, 0, {}},    // button 30 lies under region 40
      {600, 400, 0, {}},    // only the blocker: swallowed
  };
  for (const Case& c : cases) {
    probe.clicked.clear();
    screen_->HandleEvent(Click(c.x, c.y, c.button));
    screen_->RunFrame();
    EXPECT_EQ(probe.clicked, c.clicked) << c.x << "," << c.y << " button " << c.button;
    EXPECT_EQ(screen_->FieldClicks(), 0);
  }
  // Two clicks on a button within one frame answer it once; the next frame has no click left.
  probe.clicked.clear();
  screen_->HandleEvent(Click(150, 120));
  screen_->HandleEvent(Click(160, 125));
  screen_->RunFrame();
  screen_->RunFrame();
  EXPECT_EQ(probe.clicked, (std::vector<uint64_t>{20}));
  // With the blocker gone, a click away from the buttons falls to the battlefield.
  probe.controls.erase(probe.controls.begin());
  screen_->RunFrame();
  screen_->HandleEvent(Click(600, 400));
  screen_->RunFrame();
  EXPECT_EQ(screen_->FieldClicks(), 1);
}

TEST_F(BattleScreenTest, APanelsBodyTakesTheClicksOnItAndItsButtonsStillWork) {
  struct MenuLike final : public BattlePanel {
    void Draw(BattleUi& ui) override {
      const BattleUi::Rect content = ui.Panel({100, 100, 300, 200}, "Panel");
      if (ui.Button(5, {content.x + 8, content.y + 8, 100, 32}, "Go")) ++clicks;
    }
    std::string SaveState() const override { return {}; }
    bool RestoreState(std::string_view) override { return true; }
    int32_t clicks = 0;
  };
  auto panel = std::make_unique<MenuLike>();
  MenuLike& menu = *panel;
  screen_->AddPanel(std::move(panel));
  screen_->RunFrame();
  screen_->HandleEvent(Click(350, 250));  // the panel's body
  screen_->RunFrame();
  EXPECT_EQ(screen_->FieldClicks(), 0);
  EXPECT_EQ(menu.clicks, 0);
  screen_->HandleEvent(Click(120, 140));  // 8 inside the content, which starts 24 below the top
  screen_->RunFrame();
  EXPECT_EQ(menu.clicks, 1);
}

TEST_F(BattleScreenTest, TheFieldShowsOneDotPerUnitInPlayInItsSidesColourUnderTheHeader) {
  screen_->Draw();
  const std::vector<DrawItem>& items = screen_->GetUi().Items();
  battle_ui::ScreenFrame frame;
  battle_->FillScreenFrame(0, frame);
  int32_t in_play = 0;
  for (const UnitFacts& unit : frame.units) {
    in_play += (unit.status & (kStatusWithdrew | kStatusDestroyed | kStatusDocked)) == 0 ? 1 : 0;
  }
  ASSERT_GT(in_play, 0);
  int32_t dots[2] = {};
  bool header = false;
  for (const DrawItem& item : items) {
    if (item.kind == DrawItem::kFill && item.colour == 0x4aa0ff) ++dots[0];
    if (item.kind == DrawItem::kFill && item.colour == 0xff5a48) ++dots[1];
    if (item.kind == DrawItem::kText && item.text == "tick 0  paused") header = true;
    if (item.kind == DrawItem::kFill) {
      EXPECT_GE(item.rect.x, 0);
      EXPECT_LE(item.rect.x + item.rect.w, 800);
      EXPECT_GE(item.rect.y, 0);
      EXPECT_LE(item.rect.y + item.rect.h, 600);
    }
  }
  EXPECT_EQ(dots[0] + dots[1], in_play);
  EXPECT_GT(dots[0], 0);
  EXPECT_GT(dots[1], 0);
  EXPECT_TRUE(header);
}

TEST_F(BattleScreenTest, TheViewTakesTheOutputsSizeAtEachLayoutRecordAndKeepsItWhileUnknown) {
  EXPECT_EQ(screen_->ViewWidth(), 800);
  EXPECT_EQ(screen_->ViewHeight(), 600);
  output_.width_ = 1920;
  output_.height_ = 1080;
  screen_->RunFrame();
  EXPECT_EQ(screen_->ViewWidth(), 800);  // only a layout record makes it look again
  screen_->HandleEvent(BattleHostEvent::OfKind(BattleHostEvent::kLayout));
  EXPECT_EQ(screen_->ViewWidth(), 1920);
  EXPECT_EQ(screen_->ViewHeight(), 1080);
  output_.width_ = 0;
  screen_->HandleEvent(BattleHostEvent::OfKind(BattleHostEvent::kLayout));
  EXPECT_EQ(screen_->ViewWidth(), 1920);
  output_.width_ = 0;
  BattleScreen unknown(*battle_, BattleScreenOptions{}, output_);
  EXPECT_EQ(unknown.ViewWidth(), BattleScreen::kDefaultWidth);
  EXPECT_EQ(unknown.ViewHeight(), BattleScreen::kDefaultHeight);
}

TEST_F(BattleScreenTest, TheStateTextKeepsThePauseAndRefusesAnotherSideOrForm) {
  EXPECT_EQ(screen_->SaveState(), "battle-screen paused=1 side=0");
  screen_->SetPaused(false);
  const std::string running = screen_->SaveState();
  EXPECT_EQ(running, "battle-screen paused=0 side=0");
  screen_->SetPaused(true);
  EXPECT_TRUE(screen_->RestoreState(running));
  EXPECT_FALSE(screen_->IsPaused());
  for (const char* bad : {"battle-screen paused=1 side=1", "battle-screen paused=2 side=0", "",
                          "battle-screen paused=1 side=0\n", "paused=1"}) {
    EXPECT_FALSE(screen_->RestoreState(bad)) << bad;
    EXPECT_FALSE(screen_->IsPaused()) << bad;
  }
}

TEST_F(BattleScreenTest, TheHudsKeyHandsThePlayersSideToTheAiAndBack) {
  RecordingHost host(*battle_);
  AttachCommandHud(*screen_, host);
  auto hud_line = [&] {
    screen_->Draw();
    for (const DrawItem& item : screen_->GetUi().Items()) {
      if (item.kind == DrawItem::kText && item.text.find("AI") != std::string::npos) return item.text;
    }
    return std::string();
  };
  EXPECT_EQ(hud_line(), "A: hand your side to the AI");
  screen_->HandleEvent(BattleHostEvent::Key(kKeyA, true));
  screen_->HandleEvent(BattleHostEvent::Key(kKeyA, false));
  EXPECT_EQ(host.calls, (std::vector<bool>{true}));
  EXPECT_EQ(battle_->GetOptions().aiControlled[0], 1);
  EXPECT_EQ(hud_line(), "your side is under AI command (A: take command)");
  screen_->HandleEvent(BattleHostEvent::Key(kKeyA, true));
  EXPECT_EQ(host.calls, (std::vector<bool>{true, false}));
  EXPECT_EQ(battle_->GetOptions().aiControlled[0], 0);
  // Other keys still reach the screen.
  screen_->HandleEvent(BattleHostEvent::Key(kKeyEscape, true));
  EXPECT_TRUE(screen_->TakeMenuRequest());
}

}  // namespace
}  // namespace qor::battle_ui

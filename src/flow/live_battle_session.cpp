/*
 * Fights one battle on screen, a FrameStep per frame, until it finishes or is resolved under AI.
 * FrameStep gives the host's events to the screen, or through the pause menu's filter while that
 * is open, and then runs the screen's frame. The menu's buttons set state in the shared Impl;
 * save, quit and resolve requests are acted on later by FrameStep. Once resolve_now is set it
 * stays set. The presentation may close and reopen between frames while the screen and the battle
 * stay.
 */
#include "flow/live_battle_session.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "battle/battle.h"
#include "core/base/campaign.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"

namespace qor {

namespace {

// The battle runs on this long after its result is decided, so the player sees the end.
constexpr float kAftermathSeconds = 5.0f;
// A battle being resolved is stepped this far per frame: a few frames finish it without a long stall.
constexpr int64_t kResolveTicksPerFrame = 200;

// The application as the current campaign's step driver knows it; the headless shell without a driver.
GameShell& CurrentShell() {
  GameStepDriver* driver = CurrentStepDriver();
  return driver != nullptr ? driver->GetShell() : DefaultGameShell();
}

}  // namespace

BattleUi::~BattleUi() = default;
BattlePanel::~BattlePanel() = default;
BattleScreenView::~BattleScreenView() = default;
BattleHost::~BattleHost() = default;
BattlePresentation::~BattlePresentation() = default;

// The state shared by the session and its pause menu. It is held by unique_ptr, so its address
// stays fixed and the menu can keep a reference to it.
struct LiveBattleSession::Impl {
  class PauseMenu;

  Impl(Campaign& campaign_in, battle::Battle& battle_in, int32_t side)
      : campaign(campaign_in), battle(battle_in), player_side(side) {}

  // Looked up on every use and not kept, so each caller must be ready for null.
  BattlePresentation* Presentation() const { return campaign.Find<BattlePresentation>(); }
  void ClosePresentation() const {
    BattlePresentation* presentation = Presentation();
    if (presentation != nullptr && presentation->IsOpen()) presentation->Close();
  }
  int32_t PlayerSide() const { return screen != nullptr ? screen->PlayerSide() : player_side; }
  void OpenMenu() {
    // A second request while the menu is up must not forget the state from before the first.
    if (menu_open) return;
    // The screen handles the loss of focus before its pause state is read, so any change it makes
    // there is part of what CloseMenu brings back.
    screen->HandleEvent(BattleHostEvent::OfKind(BattleHostEvent::kFocusLost));
    paused_before_menu = screen->IsPaused();
    screen->SetPaused(true);
    menu_open = true;
  }
  void CloseMenu() {
    menu_open = false;
    screen->SetPaused(paused_before_menu);
  }
  // What the menu holds back while it is open: only pointer and layout events reach the screen, and
  // only through the menu's hit regions; Escape closes the menu.
  void HandleMenuEvent(const BattleHostEvent& event) {
    switch (event.kind) {
      case BattleHostEvent::kPointerMotion:
      case BattleHostEvent::kPointerButton:
      case BattleHostEvent::kLayout:
        screen->HandleEvent(event);
        break;
      case BattleHostEvent::kKey:
        if (event.key == BattleHostEvent::kEscapeKey && event.down != 0) CloseMenu();
        break;
      default:
        break;
    }
  }

  Campaign& campaign;
  battle::Battle& battle;
  int32_t player_side;
  std::unique_ptr<BattleScreenView> screen;
  bool resolve_now = false;
  bool menu_open = false;
  // OpenMenu overwrites this before CloseMenu can read it; true matches the screen's paused start.
  bool paused_before_menu = true;
  // 0 none, 1 save or load asked for, 2 quit asked for.
  int32_t menu_action = 0;
};

class LiveBattleSession::Impl::PauseMenu final : public BattlePanel {
 public:
  explicit PauseMenu(Impl& impl) : impl_(impl) {}

  void Draw(BattleUi& ui) override {
    if (!impl_.menu_open || impl_.screen == nullptr) return;
    const float s = ui.Scale();
    const float view_width = impl_.screen->ViewWidth();
    const float view_height = impl_.screen->ViewHeight();
    ui.HitRegion(kMenuBlockerId, {0, 0, view_width, view_height});
    const BattleUi::Rect content =
        ui.Panel({(view_width - 300 * s) * 0.5f, view_height * 0.25f, 300 * s, 220 * s}, "Battle paused");
    struct Entry {
      uint64_t id;
      const char* label;
    };
    static constexpr Entry kButtons[] = {
        {kResumeId, "Resume"},
        {kSaveLoadId, "Save / load game"},
        {kImmediateResultId, "Get Immediate Result"},
        {kQuitId, "Quit game"},
    };
    float top = content.y + 8 * s;
    // Rows are 32 high on a step of 40, so at scale 1 they start 8, 48, 88 and 128 below the
    // content's top. The loop goes on after a press, so the remaining buttons are still drawn.
    for (const Entry& entry : kButtons) {
      const BattleUi::Rect rect{content.x + 8 * s, top, content.w - 16 * s, 32 * s};
      top += 40 * s;
      if (!ui.Button(entry.id, rect, entry.label)) continue;
      if (entry.id == kResumeId) {
        impl_.CloseMenu();
      } else if (entry.id == kSaveLoadId) {
        impl_.menu_action = 1;
      } else if (entry.id == kImmediateResultId) {
        impl_.resolve_now = true;
      } else {
        // Any id without its own branch above ends up here, so a new button needs a branch or it
        // quits the game.
        impl_.menu_action = 2;
      }
    }
  }
  // The menu keeps nothing in a save, and RestoreState takes back only the empty text that this
  // answers.
  std::string SaveState() const override { return {}; }
  bool RestoreState(std::string_view text) override { return text.empty(); }

 private:
  Impl& impl_;
};

LiveBattleSession::LiveBattleSession(battle::Battle& battle, int32_t player_side, bool restored)
    : impl_(std::make_unique<Impl>(CurrentCampaign(), battle, player_side)) {
  BattlePresentation* presentation = impl_->Presentation();
  if (presentation != nullptr) {
    BattleScreenOptions options;
    options.playerSide = player_side;
    options.startPaused = true;
    options.restored = restored;
    options.picture = battle.GetWorld().picture;
    // The screen gets this session as its host while the constructor still runs: until the
    // assignment is done, PlayerSide answers the given side and GetScreen null.
    impl_->screen = presentation->CreateScreen(battle, options, *this);
  }
  battle.SetAftermathSeconds(kAftermathSeconds);
  if (impl_->screen != nullptr) {
    presentation->AttachCommandHud(*impl_->screen, *this);
    impl_->screen->AddPanel(std::make_unique<Impl::PauseMenu>(*impl_));
  }
}

// Runs before impl_ is destroyed, so the presentation is closed while the screen still exists.
LiveBattleSession::~LiveBattleSession() {
  impl_->ClosePresentation();
}

bool LiveBattleSession::OpenPresentation() {
  BattlePresentation* presentation = impl_->Presentation();
  return impl_->screen != nullptr && presentation != nullptr && (presentation->IsOpen() || presentation->Open());
}

int32_t LiveBattleSession::FrameStep() {
  Impl& impl = *impl_;
  battle::Battle& battle = impl.battle;
  // Tested before the shell is asked anything, so resolving goes on even while the application
  // shows another screen or a dialog.
  if (impl.resolve_now) {
    battle.SetAftermathSeconds(0);
    battle.SkipAftermath();
    battle.SetAiControl(0, true);
    battle.SetAiControl(1, true);
    return battle.StepTicks(kResolveTicksPerFrame) ? 1 : 0;
  }
  GameShell& shell = CurrentShell();
  // The application shows another screen (save/load, options): idle until it comes back.
  if (shell.HasApplication() != 0 && shell.UiPhase() != kPhaseBattle) return 0;
  // Only the presentation closes for a dialog; the first frame after it goes through
  // OpenPresentation, which opens it again.
  if (shell.ApplicationDialogOpen() != 0) {
    impl.ClosePresentation();
    return 0;
  }
  if (!OpenPresentation()) {
    std::fputs("battle: the battle screen did not reopen; resolving headless\n", stderr);
    // This leaves resolve_now set, so the 0 below only delays the answer: the next frame takes the
    // resolving branch and answers from there.
    ResolveNow();
    return 0;
  }
  BattlePresentation& presentation = *impl.Presentation();
  BattleScreenView& screen = *impl.screen;
  for (const BattleHostEvent& event : presentation.TakeEvents()) {
    if (event.kind == BattleHostEvent::kClose) {
      // The window is going: keep the battle where it stands; the next frame reopens the screen.
      screen.SetPaused(true);
      presentation.Close();
      return 0;
    }
    if (impl.menu_open) {
      impl.HandleMenuEvent(event);
    } else {
      screen.HandleEvent(event);
    }
  }
  // Asked after the events and before the frame, so the menu's pause already holds for the frame
  // that follows.
  if (screen.TakeMenuRequest()) impl.OpenMenu();
  screen.RunFrame();
  if (impl.menu_action != 0) {
    // The request is cleared before the phase changes, so it is handed over once. CloseMenu is not
    // used, so the screen is not set back to its state from before the menu.
    const int32_t action = impl.menu_action;
    impl.menu_action = 0;
    impl.menu_open = false;
    impl.ClosePresentation();
    shell.QuitToPhase(action == 1 ? kPhaseOptions : kPhaseQuitQuestion);
  }
  return battle.IsFinished() ? 1 : 0;
}

bool LiveBattleSession::ResolveNow() {
  battle::Battle& battle = impl_->battle;
  battle.SetAftermathSeconds(0);
  battle.SkipAftermath();
  impl_->resolve_now = true;
  battle.SetAiControl(static_cast<uint8_t>(impl_->PlayerSide()), true);
  battle.SetAiControl(0, true);
  battle.SetAiControl(1, true);
  // Offers the whole tick limit in this one call, unlike the resolving in FrameStep, which spreads
  // it over frames.
  return battle.StepTicks(battle.GetOptions().tickLimit);
}

void LiveBattleSession::SetPlayerAiControl(bool on) {
  impl_->battle.SetAiControl(static_cast<uint8_t>(impl_->PlayerSide()), on);
}

BattleScreenView* LiveBattleSession::GetScreen() const { return impl_->screen.get(); }

battle::Battle& LiveBattleSession::GetBattle() const { return impl_->battle; }

int32_t LiveBattleSession::PlayerSide() const { return impl_->PlayerSide(); }

bool LiveBattleSession::MenuOpen() const { return impl_->menu_open; }

std::string LiveBattleSession::SaveScreenState() const {
  return impl_->screen != nullptr ? impl_->screen->SaveState() : std::string();
}

bool LiveBattleSession::RestoreScreenState(std::string_view text) {
  return impl_->screen == nullptr || impl_->screen->RestoreState(text);
}

bool LiveBattleAvailable(Campaign& campaign) {
  const BattlePresentation* presentation = campaign.Find<BattlePresentation>();
  if (presentation != nullptr && presentation->ScreenCapable()) return true;
  const char* smoke = std::getenv("QOR_LIVE_BATTLE_SMOKE");
  // An unset variable gives null, which strcmp must not be handed, so that is tested first.
  return smoke != nullptr && std::strcmp(smoke, "1") == 0;
}

}  // namespace qor

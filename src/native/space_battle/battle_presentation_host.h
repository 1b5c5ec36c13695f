// The battle presentation on the program's one host window: it takes the window over from the emulated
// desktop while a live battle is shown, turns the host's events into the battle screen's input records,
// builds the battle screen (the platform-neutral screen over the live battle, wrapped as the flow's
// BattleScreenView, its frames replayed on the host renderer), and gives the window back as it found it.
// The application installs one on its campaign (campaign.Install<BattlePresentation>(&host)) and uninstalls
// it before it goes. Main thread only.
#pragma once

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_render.h>
#include <SDL3/SDL_scancode.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "battle_ui/battle_screen.h"
#include "battle_ui/canvas.h"
#include "battle_ui/hud_preferences.h"
#include "battle_ui/live_battle.h"
#include "flow/battle_presentation.h"
#include "minwin/host_window.h"
#include "native/space_battle/battle_text_atlas.h"
#include "native/space_battle/canvas_replayer.h"

namespace qor::native::space_battle {

// The host key codes of the battle screen's key records: letters A..Z 1..26, digit 0 27, digits 1..9
// 28..36, F1..F12 37..48, Escape 49, Tab 50, Space 51, Return (and keypad Enter) 52, Backspace 53,
// Delete 54, Insert 55, Home 56, End 57, Page Up 58, Page Down 59, Left 60, Right 61, Up 62, Down 63,
// minus 64, equals 65, brackets 66 and 67, comma 68, period 69, slash 70, grave 71, keypad plus 72 and
// minus 73, Shift 74, Ctrl or GUI 75, Alt 76; 0 for every other key.
uint8_t BattleKeyFromScancode(SDL_Scancode code);

// The input record of one host event, positions in output pixels; none for an event the screen has no use
// for. `buttons` holds the held pointer buttons (bit 0 left, 1 right, 2 middle) and is kept up to date; a
// layout record carries the window's drawable size and scales.
std::optional<BattleHostEvent> TranslatePlatformEvent(const SDL_Event& event, SDL_Window* window,
                                                      SDL_Renderer* renderer, uint8_t& buttons);

// Whether a battle screen can be shown: never on the "dummy" and "offscreen" video drivers; otherwise yes
// while video is not initialised yet, else when the host renderer exists.
bool BattleScreenCapable();

// Where the hosted screen's frames go and what time it is: the presentation host while it owns the window.
class ScreenOutput {
 public:
  virtual ~ScreenOutput();
  // The renderer to draw on now; null when nothing is shown (headless, or the window was given back).
  virtual SDL_Renderer* Renderer() = 0;
  // A steady clock in seconds; only differences are used.
  virtual double NowSeconds() = 0;
  // The view size in pixels; false when it is not known.
  virtual bool ViewSize(float* width, float* height) = 0;
};

// The platform-neutral battle screen over a live battle, as the flow drives it: each frame ticks the screen
// by the output's clock (at most 0.25 s, none while the menu request is raised), draws it into its canvas
// and replays that on the output's renderer, its text measured and drawn through its text atlas. The
// flow's panels draw through the screen's widgets.
class HostedBattleScreen final : public BattleScreenView {
 public:
  static constexpr double kMaxFrameSeconds = 0.25;

  // Over the battle, which outlives the screen; frames go to the output, which outlives it too.
  HostedBattleScreen(battle::Battle& battle, const BattleScreenOptions& options, ScreenOutput& output);
  ~HostedBattleScreen() override;

  void HandleEvent(const BattleHostEvent& event) override { screen_->HandleEvent(event); }
  void SetPaused(bool paused) override { screen_->SetPaused(paused); }
  bool IsPaused() const override { return screen_->IsPaused(); }
  bool TakeMenuRequest() override { return screen_->TakeMenuRequest(); }
  float ViewWidth() const override { return static_cast<float>(screen_->Viewport().width); }
  float ViewHeight() const override { return static_cast<float>(screen_->Viewport().height); }
  int32_t PlayerSide() const override { return screen_->Options().playerSide; }
  void AddPanel(std::unique_ptr<BattlePanel> panel) override;
  // The screen's state text ("QOR_BATTLE_UI 1"); RestoreState refuses any other text, changing nothing.
  std::string SaveState() const override;
  bool RestoreState(std::string_view text) override;
  void RunFrame() override;

  battle_ui::BattleScreen& GetScreen() { return *screen_; }
  // Where the command HUD keeps its preferences while this screen lives.
  battle_ui::SettingsStore& Settings() { return settings_; }
  const battle_ui::Canvas& GetCanvas() const { return canvas_; }
  battle::Battle& GetBattle() const { return source_.GetBattle(); }

 private:
  ScreenOutput& output_;
  battle_ui::LiveBattle source_;
  battle_ui::NoSpriteSource sprites_;
  TextAtlas atlas_;
  CanvasReplayer replayer_;
  battle_ui::MemorySettingsStore settings_;
  std::unique_ptr<battle_ui::BattleScreen> screen_;
  battle_ui::Canvas canvas_;
  double lastFrame_ = -1;  // none yet
};

class BattlePresentationHost final : public BattlePresentation,
                                     public minwin::takeover::Client,
                                     public ScreenOutput {
 public:
  BattlePresentationHost() = default;
  // Gives the window back when still open.
  ~BattlePresentationHost() override;

  bool ScreenCapable() const override { return BattleScreenCapable(); }
  bool IsOpen() const override { return open_; }
  // Takes the host window over (once); queues a layout record so the first frame fits the real window.
  bool Open() override;
  // Restores the renderer's state, gives the window back and drops the queued records.
  void Close() noexcept override;
  // Reads the host's pending events first, so the records are there whether or not the run loop pumped.
  std::vector<BattleHostEvent> TakeEvents() override;
  std::unique_ptr<BattleScreenView> CreateScreen(battle::Battle& battle, const BattleScreenOptions& options,
                                                 BattleHost& host) override;
  // Only for a screen this host made; another is left as it is.
  void AttachCommandHud(BattleScreenView& screen, BattleHost& host) override;

  void OnPlatformEvent(const SDL_Event& event) override;

  SDL_Renderer* Renderer() override;
  double NowSeconds() override;
  bool ViewSize(float* width, float* height) override;

 private:
  // What the renderer was set to before the battle drew on it.
  struct RendererState {
    int vsync = 0;
    uint8_t r = 0, g = 0, b = 0, a = 255;
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
  };

  bool open_ = false;
  uint8_t buttons_ = 0;
  RendererState saved_;
  std::vector<BattleHostEvent> queue_;
};

}  // namespace qor::native::space_battle

// The battle presentation on the program's one host window: it takes the window over from the emulated
// desktop while a live battle is shown, turns the host's events into the battle screen's input records,
// builds the battle screen, and gives the window back as it found it. The application installs one on its
// campaign (campaign.Install<BattlePresentation>(&host)) and uninstalls it before it goes. Main thread only.
#pragma once

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_render.h>
#include <SDL3/SDL_scancode.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "battle_ui/battle_screen.h"
#include "flow/battle_presentation.h"
#include "minwin/host_window.h"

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

class BattlePresentationHost final : public BattlePresentation,
                                     public minwin::takeover::Client,
                                     public battle_ui::ScreenOutput {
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

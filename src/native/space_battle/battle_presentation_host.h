// The battle presentation on the program's one host window: for the length of a live battle it takes the
// window over from the emulated desktop, turns the host's events into the battle screen's input records,
// advances and draws the screen once a frame, sounds its cues, presents the frame with vsync, and gives the
// window back as it found it. It also renders draw lists offscreen for captures and timing. The
// application installs one on its campaign (campaign.Install<BattlePresentation>(&host)) and uninstalls it
// before it goes; the host owns what the battle screens share (text atlas, sprites, replayer, sound).
// Main thread only.
#pragma once

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_render.h>
#include <SDL3/SDL_scancode.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "battle_ui/audio/cue_player.h"
#include "battle_ui/battle_screen.h"
#include "battle_ui/canvas.h"
#include "battle_ui/live_battle.h"
#include "flow/battle_presentation.h"
#include "minwin/host_window.h"
#include "native/space_battle/audio_player.h"
#include "native/space_battle/battle_text_atlas.h"
#include "native/space_battle/canvas_replayer.h"
#include "native/space_battle/config_settings_store.h"

namespace qor::native::space_battle {

// The host key codes of the battle screen's key records: letters A..Z 1..26, digit 0 27, digits 1..9
// 28..36, F1..F12 37..48, Escape 49, Tab 50, Space 51, Return (and keypad Enter) 52, Backspace 53,
// Delete 54, Insert 55, Home 56, End 57, Page Up 58, Page Down 59, Left 60, Right 61, Up 62, Down 63,
// minus 64, equals 65, brackets 66 and 67, comma 68, period 69, slash 70, grave 71, keypad plus 72 and
// minus 73, Shift 74, Ctrl or GUI 75, Alt 76; 0 for every other key.
uint8_t BattleKeyFromScancode(SDL_Scancode code);

// The view's output size and scales: the defaults without a window and renderer; the UI scale is
// QOR_BATTLE_UI_SCALE when that is a positive number, else the display scale, at least 1.
ViewportInfo CurrentViewMetrics(SDL_Window* window, SDL_Renderer* renderer);

// The input record of one host event, positions in output pixels; none for an event the screen has no use
// for. `buttons` holds the held pointer buttons (bit 0 left, 1 right, 2 middle) and is kept up to date,
// with the mouse captured while any is held; a layout record carries CurrentViewMetrics.
std::optional<BattleHostEvent> TranslatePlatformEvent(const SDL_Event& event, SDL_Window* window,
                                                      SDL_Renderer* renderer, uint8_t& buttons);

// Whether a battle screen can be shown: never on the "dummy" and "offscreen" video drivers; otherwise yes
// while video is not initialised yet, else when the host renderer exists.
bool HasVideoOutput();

// Seconds of SDL's tick counter.
double PresentationClock();

class BattlePresentationHost;

// The platform-neutral battle screen over a live battle, as the flow drives it: its frames are the host's
// (RunBattleFrame), its text and sprites the host's shared ones, and its command HUD keeps its
// preferences in config.ini.
class HostedBattleScreen final : public BattleScreenView {
 public:
  // Over the battle and the host, which both outlive the screen.
  HostedBattleScreen(battle::Battle& battle, const BattleScreenOptions& options, BattlePresentationHost& host);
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
  // The host's frame; while a leave request is raised it neither ticks nor draws.
  void RunFrame() override;

  battle_ui::BattleScreen& GetScreen() { return *screen_; }
  // Where the command HUD keeps its preferences while this screen lives.
  battle_ui::SettingsStore& Settings() { return settings_; }
  // The last frame drawn.
  const battle_ui::Canvas& GetCanvas() const;
  battle::Battle& GetBattle() const { return source_.GetBattle(); }

 private:
  BattlePresentationHost& host_;
  battle_ui::LiveBattle source_;
  ConfigSettingsStore settings_;
  std::unique_ptr<battle_ui::BattleScreen> screen_;
};

class BattlePresentationHost final : public BattlePresentation, public minwin::takeover::Client {
 public:
  static constexpr double kMaxFrameSeconds = 0.25;

  BattlePresentationHost();
  // Gives the window back when still open.
  ~BattlePresentationHost() override;
  BattlePresentationHost(const BattlePresentationHost&) = delete;
  BattlePresentationHost& operator=(const BattlePresentationHost&) = delete;

  // HasVideoOutput.
  bool ScreenCapable() const override { return HasVideoOutput(); }
  bool IsOpen() const override { return open_; }
  // Takes the host window over (once), starts the sound output, switches vsync on and queues one layout
  // record of the current metrics, so the first frame fits the real window; false when the window cannot
  // be had.
  bool Open() override;
  // Stops every battle sound, restores the renderer's vsync, draw colour and blend mode, lifts the clip,
  // releases the GPU textures of the text and the sprites, gives the window back and drops the queued
  // records. Nothing when closed.
  void Close() noexcept override;
  // Reads the host's pending events first, so the records are there whether or not the run loop pumped.
  std::vector<BattleHostEvent> TakeEvents() override;
  std::unique_ptr<BattleScreenView> CreateScreen(battle::Battle& battle, const BattleScreenOptions& options,
                                                 BattleHost& host) override;
  // Only for a screen this host made; another is left as it is.
  void AttachCommandHud(BattleScreenView& screen, BattleHost& host) override;

  void OnPlatformEvent(const SDL_Event& event) override;

  // The metrics of the host window now.
  ViewportInfo CurrentViewMetrics() const;
  // One frame of the screen: the queued records, then (unless they raised the leave request, which makes
  // it false) the time since the last frame at most kMaxFrameSeconds (none for the first after opening),
  // the sounds, the drawing and the presenting.
  bool RunBattleFrame(battle_ui::BattleScreen& screen);
  // The frame's sound alone: the player's housekeeping and the screen's new cues placed by its camera.
  void UpdateBattleAudio(battle_ui::BattleScreen& screen);
  // Replays the list to the window and presents it; nothing while closed or without a renderer.
  void PresentDrawList(const battle_ui::Canvas& canvas);
  // Replays the list at that size offscreen and writes it as a PNG file; false without a renderer
  // (silently) or when the target, the read-back or the file fails (with a line on standard error).
  bool CaptureDrawListToPng(const battle_ui::Canvas& canvas, int width, int height, const std::string& path);
  // Replays the list offscreen at that size and waits for the renderer, for timing; the target (the
  // captures' too) is kept for the next call of the same size.
  void RenderDrawListOffscreen(const battle_ui::Canvas& canvas, int width, int height);

  TextAtlas& SharedTextAtlas() { return atlas_; }
  // The sprite pack's catalogue, chosen at the first call; a pack that does not load is reported once and
  // leaves the screens their silhouettes.
  battle_ui::SpriteCatalog& SharedSpriteSource();
  AudioPlayer& GetAudioPlayer();
  const battle_ui::CuePlayer& GetCuePlayer() const { return cues_; }
  const battle_ui::Canvas& FrameCanvas() const { return canvas_; }
  uint8_t HeldButtons() const { return buttons_; }
  SDL_Texture* OffscreenTarget() const { return offscreen_; }
  // The frame clock, PresentationClock unless a test sets its own.
  void SetClock(std::function<double()> clock) { clock_ = std::move(clock); }
  double Now() const { return clock_(); }

 private:
  // What the renderer was set to before the battle drew on it.
  struct RendererState {
    int vsync = 0;
    uint8_t r = 0, g = 0, b = 0, a = 255;
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
  };

  CanvasReplayer& Replayer();
  // Clears the renderer's current target to black and replays the list on it; on `reused`, the current target,
  // drawing again only what differs from the last list replayed there (captures: timed frames draw whole).
  void ReplayToTarget(SDL_Renderer* renderer, const battle_ui::Canvas& canvas, SDL_Texture* reused = nullptr);
  // The kept offscreen target, made anew for another size; null when none can be made.
  SDL_Texture* EnsureOffscreenTarget(SDL_Renderer* renderer, int width, int height);
  void DestroyOffscreenTarget();

  uint8_t buttons_ = 0;
  std::unique_ptr<AudioPlayer> audio_;
  battle_ui::CuePlayer cues_;
  battle_ui::Canvas canvas_;
  double lastFrame_ = -1;  // none yet
  std::vector<BattleHostEvent> queue_;
  bool open_ = false;
  RendererState saved_;
  TextAtlas atlas_;
  std::unique_ptr<battle_ui::SpriteCatalog> sprites_;
  std::unique_ptr<CanvasReplayer> replayer_;
  SDL_Texture* offscreen_ = nullptr;
  std::function<double()> clock_ = &PresentationClock;
};

}  // namespace qor::native::space_battle

#include "native/space_battle/battle_presentation_host.h"

#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_init.h>
#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_mouse.h>
#include <SDL3/SDL_timer.h>
#include <SDL3/SDL_video.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "battle/battle.h"
#include "battle_ui/battle_ui_state.h"
#include "battle_ui/hud/command_hud.h"
#include "battle_ui/ui.h"

namespace qor::native::space_battle {

namespace {

// Scales a window point to output pixels, where the screen lays itself out; unchanged when a size is
// unknown.
void ToOutput(SDL_Window* window, SDL_Renderer* renderer, float& x, float& y) {
  int window_w = 0;
  int window_h = 0;
  int output_w = 0;
  int output_h = 0;
  if (window == nullptr || renderer == nullptr || !SDL_GetWindowSize(window, &window_w, &window_h) ||
      !SDL_GetRenderOutputSize(renderer, &output_w, &output_h) || window_w <= 0 || window_h <= 0) {
    return;
  }
  x = x * static_cast<float>(output_w) / static_cast<float>(window_w);
  y = y * static_cast<float>(output_h) / static_cast<float>(window_h);
}

// The screen's button of an SDL button: 0 left, 1 right, 2 middle; -1 for the others.
int32_t ScreenButton(uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT:
      return BattleHostEvent::kLeftButton;
    case SDL_BUTTON_RIGHT:
      return BattleHostEvent::kRightButton;
    case SDL_BUTTON_MIDDLE:
      return BattleHostEvent::kMiddleButton;
    default:
      return -1;
  }
}

uint8_t ScreenModifiers(SDL_Keymod mod) {
  uint8_t bits = 0;
  if ((mod & SDL_KMOD_SHIFT) != 0) bits |= BattleHostEvent::kShift;
  if ((mod & (SDL_KMOD_CTRL | SDL_KMOD_GUI)) != 0) bits |= BattleHostEvent::kControl;
  if ((mod & SDL_KMOD_ALT) != 0) bits |= BattleHostEvent::kAlt;
  return bits;
}

// The drawable size and scales of the window; the defaults for what cannot be read.
ViewportInfo ReadViewport(SDL_Window* window, SDL_Renderer* renderer) {
  ViewportInfo info;
  int w = 0;
  int h = 0;
  if (renderer != nullptr && SDL_GetRenderOutputSize(renderer, &w, &h) && w > 0 && h > 0) {
    info.width = w;
    info.height = h;
  }
  if (window != nullptr) {
    const float density = SDL_GetWindowPixelDensity(window);
    if (density > 0) info.pixelDensity = density;
    const float scale = SDL_GetWindowDisplayScale(window);
    if (scale > 1) info.uiScale = scale;
  }
  return info;
}

bool IsDriver(const char* name, const char* wanted) { return name != nullptr && SDL_strcasecmp(name, wanted) == 0; }

}  // namespace

uint8_t BattleKeyFromScancode(SDL_Scancode code) {
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return static_cast<uint8_t>(1 + (code - SDL_SCANCODE_A));
  if (code == SDL_SCANCODE_0) return 27;
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) return static_cast<uint8_t>(28 + (code - SDL_SCANCODE_1));
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) return static_cast<uint8_t>(37 + (code - SDL_SCANCODE_F1));
  struct Entry {
    SDL_Scancode code;
    uint8_t key;
  };
  static constexpr Entry kKeys[] = {
      {SDL_SCANCODE_ESCAPE, 49},     {SDL_SCANCODE_TAB, 50},          {SDL_SCANCODE_SPACE, 51},
      {SDL_SCANCODE_RETURN, 52},     {SDL_SCANCODE_KP_ENTER, 52},     {SDL_SCANCODE_BACKSPACE, 53},
      {SDL_SCANCODE_DELETE, 54},     {SDL_SCANCODE_INSERT, 55},       {SDL_SCANCODE_HOME, 56},
      {SDL_SCANCODE_END, 57},        {SDL_SCANCODE_PAGEUP, 58},       {SDL_SCANCODE_PAGEDOWN, 59},
      {SDL_SCANCODE_LEFT, 60},       {SDL_SCANCODE_RIGHT, 61},        {SDL_SCANCODE_UP, 62},
      {SDL_SCANCODE_DOWN, 63},       {SDL_SCANCODE_MINUS, 64},        {SDL_SCANCODE_EQUALS, 65},
      {SDL_SCANCODE_LEFTBRACKET, 66}, {SDL_SCANCODE_RIGHTBRACKET, 67}, {SDL_SCANCODE_COMMA, 68},
      {SDL_SCANCODE_PERIOD, 69},     {SDL_SCANCODE_SLASH, 70},        {SDL_SCANCODE_GRAVE, 71},
      {SDL_SCANCODE_KP_PLUS, 72},    {SDL_SCANCODE_KP_MINUS, 73},     {SDL_SCANCODE_LSHIFT, 74},
      {SDL_SCANCODE_RSHIFT, 74},     {SDL_SCANCODE_LCTRL, 75},        {SDL_SCANCODE_RCTRL, 75},
      {SDL_SCANCODE_LGUI, 75},       {SDL_SCANCODE_RGUI, 75},         {SDL_SCANCODE_LALT, 76},
      {SDL_SCANCODE_RALT, 76},
  };
  for (const Entry& entry : kKeys) {
    if (entry.code == code) return entry.key;
  }
  return 0;
}

std::optional<BattleHostEvent> TranslatePlatformEvent(const SDL_Event& event, SDL_Window* window,
                                                      SDL_Renderer* renderer, uint8_t& buttons) {
  if (minwin::IsWindowGeometryEvent(event)) {
    BattleHostEvent record = BattleHostEvent::OfKind(BattleHostEvent::kLayout);
    record.viewport = ReadViewport(window, renderer);
    return record;
  }
  switch (event.type) {
    case SDL_EVENT_QUIT:
    case SDL_EVENT_WINDOW_CLOSE_REQUESTED:
      return BattleHostEvent::OfKind(BattleHostEvent::kClose);
    case SDL_EVENT_WINDOW_MINIMIZED:
    case SDL_EVENT_WINDOW_FOCUS_LOST:
      // No button stays held across the loss, nor the capture that held it.
      buttons = 0;
      SDL_CaptureMouse(false);
      return BattleHostEvent::OfKind(BattleHostEvent::kFocusLost);
    case SDL_EVENT_WINDOW_MOUSE_LEAVE:
      return BattleHostEvent::Pointer(BattleHostEvent::kPointerMotion, -1, -1);
    case SDL_EVENT_MOUSE_MOTION: {
      float x = event.motion.x;
      float y = event.motion.y;
      ToOutput(window, renderer, x, y);
      BattleHostEvent record = BattleHostEvent::Pointer(BattleHostEvent::kPointerMotion, x, y);
      record.held = buttons;
      record.modifiers = ScreenModifiers(SDL_GetModState());
      return record;
    }
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_UP: {
      const int32_t button = ScreenButton(event.button.button);
      if (button < 0) return std::nullopt;
      const uint8_t bit = static_cast<uint8_t>(1u << button);
      const bool down = event.type == SDL_EVENT_MOUSE_BUTTON_DOWN;
      buttons = down ? static_cast<uint8_t>(buttons | bit) : static_cast<uint8_t>(buttons & ~bit);
      // A drag that leaves the window keeps reporting to the screen until the buttons are released.
      SDL_CaptureMouse(buttons != 0);
      float x = event.button.x;
      float y = event.button.y;
      ToOutput(window, renderer, x, y);
      BattleHostEvent record = BattleHostEvent::Pointer(BattleHostEvent::kPointerButton, x, y, button, down);
      record.clicks = event.button.clicks > 1 ? event.button.clicks : 1;
      record.modifiers = ScreenModifiers(SDL_GetModState());
      return record;
    }
    case SDL_EVENT_MOUSE_WHEEL: {
      float x = event.wheel.mouse_x;
      float y = event.wheel.mouse_y;
      ToOutput(window, renderer, x, y);
      BattleHostEvent record = BattleHostEvent::Pointer(BattleHostEvent::kWheel, x, y);
      const bool flipped = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED;
      record.wheel = flipped ? -event.wheel.y : event.wheel.y;
      record.wheelX = flipped ? -event.wheel.x : event.wheel.x;
      // Touchpads and smooth wheels report parts of a step.
      record.precise = event.wheel.y != std::trunc(event.wheel.y) || event.wheel.x != std::trunc(event.wheel.x) ? 1 : 0;
      record.modifiers = ScreenModifiers(SDL_GetModState());
      return record;
    }
    case SDL_EVENT_KEY_DOWN:
    case SDL_EVENT_KEY_UP: {
      const uint8_t key = BattleKeyFromScancode(event.key.scancode);
      if (key == 0) return std::nullopt;
      BattleHostEvent record = BattleHostEvent::Key(key, event.key.down);
      record.repeat = event.key.repeat ? 1 : 0;
      record.modifiers = ScreenModifiers(event.key.mod);
      return record;
    }
    case SDL_EVENT_TEXT_INPUT: {
      BattleHostEvent record = BattleHostEvent::OfKind(BattleHostEvent::kText);
      if (event.text.text != nullptr) record.text = event.text.text;
      return record;
    }
    default:
      return std::nullopt;
  }
}

bool BattleScreenCapable() {
  const bool video = SDL_WasInit(SDL_INIT_VIDEO) != 0;
  // Before video starts, the driver SDL will start: its hint, which the environment's SDL_VIDEO_DRIVER sets.
  const char* driver = video ? SDL_GetCurrentVideoDriver() : SDL_GetHint(SDL_HINT_VIDEO_DRIVER);
  // These drivers show nothing to anyone: a battle there is resolved without the screen.
  if (IsDriver(driver, "dummy") || IsDriver(driver, "offscreen")) return false;
  if (!video) return true;
  return minwin::GetHostRenderer() != nullptr;
}

ScreenOutput::~ScreenOutput() = default;

// ---- the hosted screen ----

namespace {

// The flow's drawing context over the screen's widgets.
class BattleUiOverWidgets final : public BattleUi {
 public:
  explicit BattleUiOverWidgets(battle_ui::Ui& ui) : ui_(ui) {}
  Rect Panel(const Rect& rect, std::string_view title) override { return Of(ui_.Panel(To(rect), title)); }
  void HitRegion(uint64_t id, const Rect& rect) override { ui_.HitRegion(id, To(rect), false); }
  bool Button(uint64_t id, const Rect& rect, std::string_view label) override {
    return ui_.Button(id, To(rect), label);
  }
  float Scale() const override { return ui_.Scale(); }

 private:
  static battle_ui::Rect To(const Rect& r) { return {r.x, r.y, r.w, r.h}; }
  static Rect Of(const battle_ui::Rect& r) { return {r.x, r.y, r.w, r.h}; }
  battle_ui::Ui& ui_;
};

// A flow panel as one of the screen's panels.
class FlowPanel final : public battle_ui::HudPanel {
 public:
  explicit FlowPanel(std::unique_ptr<BattlePanel> panel) : panel_(std::move(panel)) {}
  void Draw(battle_ui::Ui& ui, battle_ui::BattleScreen&) override {
    BattleUiOverWidgets context(ui);
    panel_->Draw(context);
  }
  std::string SaveState() const override { return panel_->SaveState(); }
  bool RestoreState(std::string_view text) override { return panel_->RestoreState(text); }

 private:
  std::unique_ptr<BattlePanel> panel_;
};

}  // namespace

HostedBattleScreen::HostedBattleScreen(battle::Battle& battle, const BattleScreenOptions& options, ScreenOutput& output)
    : output_(output), source_(battle), replayer_(atlas_, sprites_) {
  screen_ = std::make_unique<battle_ui::BattleScreen>(source_, atlas_, sprites_, options);
  float width = 0;
  float height = 0;
  if (output_.ViewSize(&width, &height) && width > 0 && height > 0) {
    BattleHostEvent layout = BattleHostEvent::OfKind(BattleHostEvent::kLayout);
    layout.viewport.width = static_cast<int32_t>(width);
    layout.viewport.height = static_cast<int32_t>(height);
    screen_->HandleEvent(layout);
  }
}

HostedBattleScreen::~HostedBattleScreen() = default;

void HostedBattleScreen::AddPanel(std::unique_ptr<BattlePanel> panel) {
  if (panel != nullptr) screen_->AddPanel(std::make_unique<FlowPanel>(std::move(panel)));
}

std::string HostedBattleScreen::SaveState() const { return battle_ui::SaveBattleUiState(*screen_); }

bool HostedBattleScreen::RestoreState(std::string_view text) { return battle_ui::RestoreBattleUiState(*screen_, text); }

void HostedBattleScreen::RunFrame() {
  const double now = output_.NowSeconds();
  const double elapsed = lastFrame_ < 0 ? 0.0 : std::clamp(now - lastFrame_, 0.0, kMaxFrameSeconds);
  lastFrame_ = now;
  screen_->Tick(screen_->MenuRequested() ? 0.0 : elapsed);
  canvas_.Clear();
  screen_->Draw(canvas_);
  SDL_Renderer* renderer = output_.Renderer();
  if (renderer == nullptr) return;
  SDL_SetRenderTarget(renderer, nullptr);
  SDL_SetRenderViewport(renderer, nullptr);
  SDL_SetRenderClipRect(renderer, nullptr);
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  replayer_.Replay(renderer, canvas_);
  SDL_RenderPresent(renderer);
}

BattlePresentationHost::~BattlePresentationHost() { Close(); }

bool BattlePresentationHost::Open() {
  if (open_) return true;
  if (!minwin::BeginTakeover(this)) return false;
  SDL_Renderer* renderer = minwin::GetHostRenderer();
  if (renderer != nullptr) {
    SDL_GetRenderVSync(renderer, &saved_.vsync);
    SDL_SetRenderVSync(renderer, 1);
    SDL_GetRenderDrawColor(renderer, &saved_.r, &saved_.g, &saved_.b, &saved_.a);
    SDL_GetRenderDrawBlendMode(renderer, &saved_.blend);
  }
  buttons_ = 0;
  queue_.clear();
  BattleHostEvent layout = BattleHostEvent::OfKind(BattleHostEvent::kLayout);
  layout.viewport = ReadViewport(minwin::GetHostWindow(), renderer);
  queue_.push_back(std::move(layout));
  open_ = true;
  return true;
}

void BattlePresentationHost::Close() noexcept {
  if (!open_) return;
  if (SDL_Renderer* renderer = minwin::GetHostRenderer()) {
    SDL_SetRenderVSync(renderer, saved_.vsync);
    SDL_SetRenderDrawColor(renderer, saved_.r, saved_.g, saved_.b, saved_.a);
    SDL_SetRenderDrawBlendMode(renderer, saved_.blend);
    SDL_SetRenderClipRect(renderer, nullptr);
  }
  minwin::EndTakeover();
  queue_.clear();
  buttons_ = 0;
  open_ = false;
}

std::vector<BattleHostEvent> BattlePresentationHost::TakeEvents() {
  if (open_) minwin::PumpHostEventsForClient();
  return std::exchange(queue_, {});
}

std::unique_ptr<BattleScreenView> BattlePresentationHost::CreateScreen(battle::Battle& battle,
                                                                      const BattleScreenOptions& options,
                                                                      BattleHost& host) {
  (void)host;  // the HUD reaches the host; the screen itself does not
  return std::make_unique<HostedBattleScreen>(battle, options, *this);
}

void BattlePresentationHost::AttachCommandHud(BattleScreenView& screen, BattleHost& host) {
  if (auto* own = dynamic_cast<HostedBattleScreen*>(&screen)) {
    battle_ui::AttachCommandHud(own->GetScreen(), host, own->Settings());
  }
}

void BattlePresentationHost::OnPlatformEvent(const SDL_Event& event) {
  std::optional<BattleHostEvent> record =
      TranslatePlatformEvent(event, minwin::GetHostWindow(), minwin::GetHostRenderer(), buttons_);
  if (record.has_value()) queue_.push_back(std::move(*record));
}

SDL_Renderer* BattlePresentationHost::Renderer() { return open_ ? minwin::GetHostRenderer() : nullptr; }

double BattlePresentationHost::NowSeconds() { return static_cast<double>(SDL_GetTicksNS()) / 1e9; }

bool BattlePresentationHost::ViewSize(float* width, float* height) {
  SDL_Renderer* renderer = minwin::GetHostRenderer();
  int w = 0;
  int h = 0;
  if (renderer == nullptr || !SDL_GetRenderOutputSize(renderer, &w, &h) || w <= 0 || h <= 0) return false;
  *width = static_cast<float>(w);
  *height = static_cast<float>(h);
  return true;
}

}  // namespace qor::native::space_battle

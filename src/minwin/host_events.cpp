// The host event pump and its routing in normal and takeover mode.
#include "minwin/host_events.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "minwin/host_audio_output.h"
#include "minwin/host_clock.h"
#include "minwin/host_window.h"
#include "minwin/input_state.h"
#include "minwin/message_queue.h"
#include "minwin/screen_presentation.h"
#include "minwin/screen_surface.h"
#include "minwin/window_focus.h"
#include "minwin/window_manager.h"

namespace qor::minwin {
namespace {

// Feeds SDL's events into the program's input and window state, and does the work due at each
// pump. PumpHostEvents polls, and HandleHostEvent sends an event down the takeover path while a
// host client is set, else down the normal one. The pump then applies a pending resize, presents
// and runs due timers. Handlers can end the current window manager, so the pump compares it again
// after the hook and after each polled event.
constexpr SDL_Scancode kReturn = SDL_SCANCODE_RETURN;
constexpr SDL_Scancode kKeypadEnter = SDL_SCANCODE_KP_ENTER;

struct PumpHook {
  std::function<void()> run;
  bool running = false;
};

// One hook for the whole process, not one per window manager, so it stays set when the manager
// changes.
PumpHook& HostPumpHook() {
  static PumpHook hook;
  return hook;
}

void RunPumpHook() {
  PumpHook& hook = HostPumpHook();
  // A hook that pumps events itself comes back here; the flag keeps it from running inside itself.
  if (!hook.run || hook.running) return;
  hook.running = true;
  // The hook may remove itself: it runs from a copy.
  const std::function<void()> run = hook.run;
  run();
  hook.running = false;
}

bool IsEnter(SDL_Scancode code) { return code == kReturn || code == kKeypadEnter; }
bool IsWindowEvent(uint32_t type) { return type >= SDL_EVENT_WINDOW_FIRST && type <= SDL_EVENT_WINDOW_LAST; }

// Focus loss and minimising release what is held and deactivate the application.
void HandleFocusEvents(HostWindow& host, const SDL_Event& event) {
  switch (event.type) {
    case SDL_EVENT_WINDOW_MINIMIZED:
    case SDL_EVENT_WINDOW_FOCUS_LOST:
      // Minimising can bring both events; with app_focused already off, the second does nothing.
      if (host.app_focused) {
        ReleaseHeldInput();
        SetAppActive(false);
      }
      break;
    case SDL_EVENT_WINDOW_FOCUS_GAINED:
      host.app_focused = true;
      SetAppActive(true);
      break;
    default:
      break;
  }
}

void HandleTakeoverEvent(HostWindow& host, const SDL_Event& event) {
  if (IsWindowEvent(event.type)) {
    if (HandleHostWindowEvent(event)) ApplyScreenLayout();
    HandleFocusEvents(host, event);
    if (host.client != nullptr) host.client->OnPlatformEvent(event);
    return;
  }
  if (event.type == SDL_EVENT_KEY_DOWN || event.type == SDL_EVENT_KEY_UP) {
    const bool alt = (event.key.mod & SDL_KMOD_ALT) != 0;
    const bool press = event.type == SDL_EVENT_KEY_DOWN;
    // While Alt is held, press, repeats and release are all kept from the client; just the first
    // press toggles.
    if (alt && IsEnter(event.key.scancode)) {
      if (press && !event.key.repeat) ToggleFullscreen();
      return;
    }
    if (alt && event.key.scancode == SDL_SCANCODE_F4) {
      if (!press || event.key.repeat) return;
      // The client gets a close request for the window in place of the key.
      SDL_Event close{};
      close.type = SDL_EVENT_WINDOW_CLOSE_REQUESTED;
      close.window.windowID = SDL_GetWindowID(host.window);
      host.close_requested = true;
      if (host.client != nullptr) host.client->OnPlatformEvent(close);
      return;
    }
  }
  if (event.type == SDL_EVENT_WINDOW_CLOSE_REQUESTED || event.type == SDL_EVENT_QUIT) host.close_requested = true;
  if (host.client != nullptr) host.client->OnPlatformEvent(event);
}

void HandleKey(InputState& input, const SDL_KeyboardEvent& key) {
  const bool down = key.down;
  const SDL_Scancode code = key.scancode;
  if (IsEnter(code) && down && (key.mod & SDL_KMOD_ALT) != 0) {
    if (!key.repeat) ToggleFullscreen();
    // Alt may be let go before Enter, and the release then carries no Alt. The flag lets the test
    // below drop it all the same, so no release is posted without its press.
    input.swallow_enter = true;
    return;
  }
  if (IsEnter(code) && !down && input.swallow_enter) {
    input.swallow_enter = false;
    return;
  }
  if (code == SDL_SCANCODE_F12) {
    if (down && !key.repeat) RequestScreenshot();
    return;
  }
  if (code == SDL_SCANCODE_F4 && down && (key.mod & SDL_KMOD_ALT) != 0) {
    if (!key.repeat) PostCloseCommand();
    return;
  }
  // The table is written before the post, so code run by PostKeyEvent finds the new state.
  if (code >= 0 && static_cast<size_t>(code) < input.host_keys.size()) input.host_keys[code] = down ? 1 : 0;
  PostKeyEvent(static_cast<int32_t>(code), down, key.repeat);
}

void HandleNormalEvent(HostWindow& host, InputState& input, const SDL_Event& event) {
  if (IsWindowEvent(event.type)) {
    if (HandleHostWindowEvent(event)) {
      ApplyScreenLayout();
      host.dirty = true;
    }
    HandleFocusEvents(host, event);
    // A restore does not itself mean focus: the flag test keeps a window restored in the
    // background from activating the application here.
    if (event.type == SDL_EVENT_WINDOW_RESTORED && host.window != nullptr &&
        (SDL_GetWindowFlags(host.window) & SDL_WINDOW_INPUT_FOCUS) != 0) {
      SetAppActive(true);
    }
    if (event.type == SDL_EVENT_WINDOW_CLOSE_REQUESTED) PostCloseCommand();
    return;
  }
  switch (event.type) {
    case SDL_EVENT_QUIT:
      PostCloseCommand();
      break;
    case SDL_EVENT_KEY_DOWN:
    case SDL_EVENT_KEY_UP:
      HandleKey(input, event.key);
      break;
    case SDL_EVENT_TEXT_INPUT:
      AttachTypedChar(event.text.text);
      break;
    case SDL_EVENT_MOUSE_MOTION: {
      const POINT game = MapWindowToGame(event.motion.x, event.motion.y);
      input.mapped = game;
      input.mapped_known = true;
      if (host.trace_pointer) {
        std::fprintf(stderr, "minwin: mouse window (%g,%g) -> game (%d,%d)\n", static_cast<double>(event.motion.x),
                     static_cast<double>(event.motion.y), game.x, game.y);
      }
      PostPointerMove(game.x, game.y);
      break;
    }
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_UP: {
      const SDL_MouseButtonEvent& button = event.button;
      const POINT game = MapWindowToGame(button.x, button.y);
      // A button event has its own position. When it differs from the last mapped one, or none is
      // known, a move goes first: after (100,50), a press at (103,50) posts the move, then the
      // button.
      if (!input.mapped_known || game.x != input.mapped.x || game.y != input.mapped.y) PostPointerMove(game.x, game.y);
      input.mapped = game;
      input.mapped_known = true;
      if (host.trace_pointer) {
        std::fprintf(stderr, "minwin: mouse button %u %s window (%g,%g) -> game (%d,%d)\n",
                     static_cast<unsigned>(button.button), button.down ? "down" : "up", static_cast<double>(button.x),
                     static_cast<double>(button.y), game.x, game.y);
      }
      // Left is 1, right 2, and the middle and side buttons share 3; host_buttons is indexed one
      // lower.
      const int32_t index = button.button == SDL_BUTTON_LEFT ? 1 : button.button == SDL_BUTTON_RIGHT ? 2 : 3;
      input.host_buttons[static_cast<size_t>(index - 1)] = button.down ? 1 : 0;
      // SDL stamps events in nanoseconds: 2500000000 becomes 2500 ms, cut to 32 bits as in
      // HostTicks.
      PostPointerButton(index, button.down, static_cast<uint32_t>(event.common.timestamp / 1000000), game.x, game.y);
      break;
    }
    default:
      break;
  }
}

}  // namespace

// Goes from window units to output pixels, then into the picture, then to surface pixels. With a
// window 800 wide, an output of 1600, a picture 1280 wide at x 160 and a surface 640 wide, x 400
// becomes 800, then (800 - 160) * 640 / 1280 = 320. Without a usable window or sizes, which would
// also mean dividing by zero, the point is taken as game coordinates.
POINT MapWindowToGame(float x, float y) {
  const HostWindow* host = CurrentHostWindow();
  const int32_t surface_w = LogicalScreenWidth();
  const int32_t surface_h = mwgdi::ScreenSurface::kHeight;
  double gx = x;
  double gy = y;
  int window_w = 0;
  int window_h = 0;
  if (host != nullptr && host->window != nullptr && host->renderer != nullptr &&
      SDL_GetWindowSize(host->window, &window_w, &window_h) && window_w > 0 && window_h > 0 &&
      host->output_width > 0 && host->output_height > 0 && host->present_rect.w > 0 && host->present_rect.h > 0) {
    const double ox = static_cast<double>(x) * host->output_width / window_w;
    const double oy = static_cast<double>(y) * host->output_height / window_h;
    gx = (ox - host->present_rect.x) * surface_w / host->present_rect.w;
    gy = (oy - host->present_rect.y) * surface_h / host->present_rect.h;
  }
  // NaN and huge values must not reach the integer conversion.
  const double fx = std::isfinite(gx) ? std::floor(gx) : 0.0;
  const double fy = std::isfinite(gy) ? std::floor(gy) : 0.0;
  // A point in the bars beside the picture lands on its nearest edge: in the example above, x 40
  // comes to -40 and is returned as 0.
  return {static_cast<LONG>(std::clamp(fx, 0.0, static_cast<double>(surface_w - 1))),
          static_cast<LONG>(std::clamp(fy, 0.0, static_cast<double>(surface_h - 1)))};
}

// Aims at the pixel's centre, so that mapping back finds the same pixel. With the sizes of the
// example above, 320 becomes 320.5, then 801 in the output and 400.5 in the window, which
// MapWindowToGame floors to 320 again.
SDL_FPoint MapGameToWindow(int32_t x, int32_t y) {
  const HostWindow* host = CurrentHostWindow();
  const double gx = x + 0.5;
  const double gy = y + 0.5;
  int window_w = 0;
  int window_h = 0;
  if (host == nullptr || host->window == nullptr || host->renderer == nullptr ||
      !SDL_GetWindowSize(host->window, &window_w, &window_h) || window_w <= 0 || window_h <= 0 ||
      host->output_width <= 0 || host->output_height <= 0 || host->present_rect.w <= 0 || host->present_rect.h <= 0) {
    return {static_cast<float>(gx), static_cast<float>(gy)};
  }
  const double ox = host->present_rect.x + gx * host->present_rect.w / LogicalScreenWidth();
  const double oy = host->present_rect.y + gy * host->present_rect.h / mwgdi::ScreenSurface::kHeight;
  return {static_cast<float>(ox * window_w / host->output_width), static_cast<float>(oy * window_h / host->output_height)};
}

void SetHostPumpHook(std::function<void()> hook) { HostPumpHook().run = std::move(hook); }

void HandleHostEvent(const SDL_Event& event) {
  WindowManager* manager = CurrentWindowManager();
  if (manager == nullptr) return;
  // Chosen anew for each event, so a client set or removed by one handler already changes the path
  // of the next event.
  if (manager->host.client != nullptr) {
    HandleTakeoverEvent(manager->host, event);
  } else {
    HandleNormalEvent(manager->host, manager->input, event);
  }
}

void PumpHostEvents() {
  WindowManager* manager = CurrentWindowManager();
  if (manager == nullptr) return;
  CheckAudioOutput();
  HostWindow& host = manager->host;
  RunPumpHook();
  // `host` refers into the manager, so nothing below may run once the hook has ended or replaced
  // it.
  if (CurrentWindowManager() != manager) return;
  if (manager->host_events != nullptr) {
    manager->host_events->PumpEvents();
  } else if (host.window != nullptr) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      HandleHostEvent(event);
      // A handler may have let the manager go (a window procedure ending the run): stop reading.
      if (CurrentWindowManager() != manager) return;
    }
  }
  if (host.main_resize) {
    // Cleared first, so a resize asked for during ResizeMainWindow waits for the next pump instead
    // of being lost.
    host.main_resize = false;
    ResizeMainWindow();
  }
  if (host.client == nullptr) {
    // During takeover this flag is left alone, so a redraw still pending is done by a pump after
    // the client has gone.
    if (host.dirty) {
      host.dirty = false;
      host.must_draw = true;
      PresentScreen();
    }
    SetHostMouseCapture(GetCaptureRecord() != nullptr);
  }
  // A pump entered from inside a multimedia timer's callback leaves the timers to the run in progress.
  if (!manager->mm_timers.running()) manager->mm_timers.RunDue();
  if (host.window != nullptr) {
    const uint64_t now = CurrentHostClock().Milliseconds();
    // At most one of these presents in 15 ms, about 66 a second; unlike the one above, it is
    // reached in takeover too.
    if (now - host.last_present_ms >= 15) {
      host.last_present_ms = now;
      PresentScreen();
    }
  }
}

void WaitForHostEvents(uint32_t milliseconds) {
  if (milliseconds == 0) return;
  WindowManager* manager = CurrentWindowManager();
  if (manager != nullptr && manager->host_events != nullptr) {
    manager->host_events->WaitForEvents(milliseconds);
    return;
  }
  WaitForHostWindowEvents(milliseconds);
}

}  // namespace qor::minwin

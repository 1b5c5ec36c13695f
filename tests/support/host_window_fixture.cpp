// The offscreen host window fixture.
#include "support/host_window_fixture.h"

#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_render.h>

#include "minwin/host_clock.h"
#include "minwin/message_queue.h"

namespace qor::test {

HostWindowFixture::HostWindowFixture() {
  // SDL reads this hint when its video subsystem starts, so it has to be set before the host
  // window opens.
  SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
  // The offscreen window's surface would otherwise be drawn through a GL context whose driver keeps
  // allocations past exit, which the leak checker reports.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  manager_->host_clock = &clock_;
  config_.Set("renderer", "software");
  previous_config_ = minwin::InstallConfigStore(&config_);
}

// The window goes first, while the clock and configuration store it was opened with are still
// installed. Both are members of this fixture, so the manager and the global store must stop
// pointing at them before they are destroyed.
HostWindowFixture::~HostWindowFixture() {
  minwin::DestroyHostWindow();
  manager_->host_clock = nullptr;
  minwin::InstallConfigStore(previous_config_);
}

bool HostWindowFixture::OpenHost() {
  if (!minwin::EnsureHostWindow()) return false;
  // SDL gathers its events, the host pump turns them into messages, and draining discards those,
  // so a test starts with only what it pushes itself.
  SDL_PumpEvents();
  minwin::PumpHostEvents();
  Drain();
  return true;
}

void HostWindowFixture::Push(const SDL_Event& event) {
  // SDL_PushEvent takes a non-const pointer, hence the copy.
  SDL_Event copy = event;
  SDL_PushEvent(&copy);
  minwin::PumpHostEvents();
}

void HostWindowFixture::PushKey(SDL_Scancode code, bool down, SDL_Keymod mod, bool repeat) {
  SDL_Event event{};
  event.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
  event.key.scancode = code;
  event.key.mod = mod;
  event.key.down = down;
  event.key.repeat = repeat;
  Push(event);
}

void HostWindowFixture::PushButton(uint8_t button, bool down, float x, float y, uint64_t time_ms) {
  SDL_Event event{};
  event.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
  // SDL event timestamps are in nanoseconds: 250 ms becomes 250,000,000.
  event.common.timestamp = time_ms * 1000000;
  event.button.button = button;
  event.button.down = down;
  event.button.x = x;
  event.button.y = y;
  Push(event);
}

std::vector<minwin::MSG> HostWindowFixture::Drain() {
  std::vector<minwin::MSG> out;
  minwin::MSG msg{};
  while (minwin::PeekMessageA(&msg, 0, 0, 0, minwin::PM_REMOVE)) {
    // Recorded before dispatch, so the list keeps retrieval order. Messages posted by translation
    // or by a window procedure are picked up by later turns, and the loop ends only once the queue
    // is empty.
    out.push_back(msg);
    minwin::TranslateMessage(&msg);
    minwin::DispatchMessageA(&msg);
  }
  return out;
}

uint32_t HostWindowFixture::OutputPixel(int x, int y) {
  SDL_Renderer* renderer = minwin::GetHostRenderer();
  const SDL_Rect rect{x, y, 1, 1};
  SDL_Surface* surface = SDL_RenderReadPixels(renderer, &rect);
  // A real pixel has a zero top byte, so this value cannot be mistaken for a colour.
  if (surface == nullptr) return 0xDEADBEEF;
  uint8_t r = 0, g = 0, b = 0, a = 0;
  SDL_ReadSurfacePixel(surface, 0, 0, &r, &g, &b, &a);
  SDL_DestroySurface(surface);
  return (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
}

}  // namespace qor::test

// A real host window on SDL's offscreen video driver, for the tests of the host side: an installed window
// manager with a hand-moved clock, a configuration store (software renderer), the probe window class, and
// helpers that push host events and drain the messages they become.
#pragma once

#include <SDL3/SDL_events.h>
#include <gtest/gtest.h>

#include <vector>

#include "minwin/config_store.h"
#include "minwin/host_window.h"
#include "support/fake_host.h"
#include "support/probe_windows.h"
#include "support/queue_fixture.h"

namespace qor::test {

class HostWindowFixture : public ProbeWindows {
 protected:
  HostWindowFixture();
  ~HostWindowFixture() override;

  // Opens the host window (offscreen) and drains the events its creation raised.
  bool OpenHost();
  // Pushes the event into SDL's queue and runs one host pump.
  void Push(const SDL_Event& event);
  void PushKey(SDL_Scancode code, bool down, SDL_Keymod mod = SDL_KMOD_NONE, bool repeat = false);
  void PushButton(uint8_t button, bool down, float x, float y, uint64_t time_ms);
  // Every message retrieval hands out now, each translated and dispatched.
  std::vector<minwin::MSG> Drain();
  // The pixel the renderer shows at an output point, as 0xRRGGBB.
  uint32_t OutputPixel(int x, int y);

  minwin::ConfigStore config_;
  FakeHostClock clock_;

 private:
  minwin::ConfigStore* previous_config_ = nullptr;
};

}  // namespace qor::test

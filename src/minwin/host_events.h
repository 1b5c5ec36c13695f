// The bridge from the host's events to Win32 input: the host pump, which handles the host's own keys
// (fullscreen, screenshot, close), maps the pointer onto the game surface and queues raw input, or hands
// every event to a takeover client that owns the window. UI thread only.
#pragma once

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_rect.h>

#include <functional>

#include "minwin/win32_types.h"

namespace qor::minwin {

// A point in window coordinates on the game surface: floored and clamped to it, so the bars map to the
// nearest edge pixel.
POINT MapWindowToGame(float x, float y);
// The window point over the middle of a game-surface pixel: what a pointer there reports to SDL, so that
// MapWindowToGame gives the pixel back.
SDL_FPoint MapGameToWindow(int32_t x, int32_t y);
// Run at the start of every host pump, before the host's events are read: a script that types and clicks
// pushes its events into SDL's queue there, and they come in as the host's own. Not run again from a pump it
// starts itself. An empty function removes it.
void SetHostPumpHook(std::function<void()> hook);
// One host event, by the rules of the current mode (normal or taken over).
void HandleHostEvent(const SDL_Event& event);

}  // namespace qor::minwin

// The bridge from the host's events to Win32 input: the host pump, which handles the host's own keys
// (fullscreen, screenshot, close), maps the pointer onto the game surface and queues raw input, or hands
// every event to a takeover client that owns the window. UI thread only.
#pragma once

#include <SDL3/SDL_events.h>

#include "minwin/win32_types.h"

namespace qor::minwin {

// A point in window coordinates on the game surface: floored and clamped to it, so the bars map to the
// nearest edge pixel.
POINT MapWindowToGame(float x, float y);
// One host event, by the rules of the current mode (normal or taken over).
void HandleHostEvent(const SDL_Event& event);

}  // namespace qor::minwin

// The speed-key group of the interface self-test: the number keys 1 to 4 of the galaxy screen set the game
// speed and submit one speed order each (a held key none, and none with the enhancements off), key 0 asks
// for a pause, a speed key still works in front of a modal panel but stays in a text field, key D opens no
// menu while a field has the focus, and an open popup blocks the speed keys. The orders are taken back out
// of the player's queue; the speed and the next message id are put back at the end.
#pragma once

#include <cstdint>

namespace qor::smoke {

class UiSmokeRun;

inline constexpr int32_t kSpeedKeysGroup = 13;

void RunSpeedKeys(UiSmokeRun& run);

}  // namespace qor::smoke

// The LAN lobby self-test: the real application window brings up the lobby, two clicks press Host and the
// Join tab, and each of the three states is captured into the folder QOR_LAN_LOBBY_SMOKE names. It runs
// instead of the interactive run loop and needs no game. UI thread only.
#pragma once

#include <cstdint>

namespace qor::app {
class QorvessanApplication;
}

namespace qor::smoke {

// 0 when the lobby was opened, driven and captured; a failure throws (std::runtime_error with the failed
// capture's text, std::filesystem::filesystem_error for a folder that cannot be made).
int32_t RunLanLobbySmoke(app::QorvessanApplication& application);

// Lets the interface run for 400 ms of the monotonic clock: the window messages and one LAN poll per pass,
// 1 ms apart; the game is not stepped and a quit message is not acted on.
void PumpLanSmokeFrames(app::QorvessanApplication& application);

}  // namespace qor::smoke

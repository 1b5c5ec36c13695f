// Whether a multiplayer save slot holds the same game on both computers: this computer's stamp of the
// slot (the last value of its multiplayer saved-game information) against the other computer's.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace qor::app {
class SavedGameInfo;
}

namespace qor::net {

// Slots 0 to 6: the saved-game table's range.
inline constexpr int32_t kStampSlots = 7;

// The other computer's stamp per slot, all 0 at start.
struct PeerSlotStamps {
  std::array<int32_t, kStampSlots> stamps{};
};

// How a slot's saved-game information is read: (slot, multiplayer names) as the application answers it.
using SavedGameInfoReader = std::function<app::SavedGameInfo(int32_t slot, int32_t multiplayer_names)>;

// The application's reading (AppReadSavedGameInfo).
SavedGameInfoReader ApplicationSavedGameInfo();

// The slot's stamp; 0 for a slot outside 0 to 6, an empty slot or one without a stamp.
int32_t MultiplayerSlotStamp(int32_t slot, const SavedGameInfoReader& read = ApplicationSavedGameInfo());
// True when the slot is within 0 to 6 and both stamps are non-zero and equal.
bool MultiplayerSlotAgrees(int32_t slot, const PeerSlotStamps& peer,
                           const SavedGameInfoReader& read = ApplicationSavedGameInfo());

}  // namespace qor::net

/*
 * Reads this computer's stamp of a save slot through a replaceable reader and compares it with the
 * stamp held for the other computer, both only after the same range check.
 */
#include "net/mp_save_stamp.h"

#include "app/app_globals.h"
#include "app/saved_game.h"

namespace qor::net {
namespace {

bool InTable(int32_t slot) { return slot >= 0 && slot < kStampSlots; }

}  // namespace

SavedGameInfoReader ApplicationSavedGameInfo() {
  return [](int32_t slot, int32_t multiplayer_names) { return app::AppReadSavedGameInfo(slot, multiplayer_names); };
}

int32_t MultiplayerSlotStamp(int32_t slot, const SavedGameInfoReader& read) {
  // A negative slot is no slot either: it would read outside the table.
  if (!InTable(slot) || !read) return 0;
  return read(slot, 1).saveStamp;
}

bool MultiplayerSlotAgrees(int32_t slot, const PeerSlotStamps& peer, const SavedGameInfoReader& read) {
  if (!InTable(slot)) return false;
  const int32_t own = MultiplayerSlotStamp(slot, read);
  const int32_t theirs = peer.stamps[static_cast<size_t>(slot)];
  // Zero means no stamp, so 0 and 0 do not agree, while 17 and 17 do.
  return own != 0 && theirs != 0 && own == theirs;
}

}  // namespace qor::net

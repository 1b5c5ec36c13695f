// Voice lines and portraits.
#include "ui/player/voice_lines.h"

#include "core/objects/game_obj.h"
#include "sim/session_facade.h"
#include "ui/player/classic_resources.h"
#include "ui/player/player_host.h"

namespace qor::player {

int32_t PickVoiceLine(int32_t list_id) {
  const std::span<const uint8_t> list = FindRcData(kSideSpriteSlot, list_id);
  if (list.size() < 2) return 0;
  // The count is little-endian: bytes 03 00 mean three ids, so the list needs at least 2 + 2 * 3 =
  // 8 bytes.
  const size_t count = list[0] | (list[1] << 8);
  if (count == 0 || list.size() < 2 + 2 * count) return 0;
  const size_t index = count == 1 ? 0 : static_cast<size_t>(SessionRandom(static_cast<int32_t>(count)));
  // A negative draw becomes a huge size_t and is refused here as well.
  if (index >= count) return 0;
  return list[2 + 2 * index] | (list[3 + 2 * index] << 8);
}

void PlayVoiceLine(int32_t line_id) { CurrentPlayerHost().PlaySound(kSideSpriteSlot, line_id); }

int32_t ObjectPortraitId(const GameObj* object) {
  if (object == nullptr) return 0;
  // For example, name text id 0x2345 gives portrait 0x1345.
  return 0x1000 | (object->GetNameTextId() & 0xFFF);
}

}  // namespace qor::player

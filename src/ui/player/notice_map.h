// The notice registry (a new notice of each kind by its type number) and the notice map, the container in
// which the notice desk keeps notices, with the stream form of a whole map.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/id_map.h"
#include "core/objects/ui_notice.h"

namespace qor {

// An IdMap of owned notices: ordered by id, numbered from 1; the notice desk keeps its notices in these
// (HumanSeat::MessageStore answers one). Clearing or destroying the map deletes its notices without
// handing anything back to the game (its owner is going); DeleteInPlay does both.
class NoticeMap : public IdMap {
 public:
  // A saved map's count is 16 bits.
  static constexpr std::size_t kMaxSavedNotices = 0xFFFF;

  NoticeMap() = default;

  UiNotice* FindNotice(uint32_t id) const { return FindAs<UiNotice>(id); }
  // Takes the notice out, lets it release what it kept for the player, and deletes it. 0 when absent.
  int32_t DeleteInPlay(uint32_t id);

  // A 16-bit count, then per notice in ascending id order its type number and body. A map of more notices
  // than the count can tell writes nothing and fails the stream. 1 when the stream is still good.
  int32_t Save(io::ostream& out) const;
  // Reads a saved map into this one; each notice takes the next free id. The first failure (a failed
  // read, a type number without a kind, a refused insertion) fails the stream and stops; the notices
  // read before it stay. 1 when everything was read.
  int32_t Load(io::istream& in);
};

}  // namespace qor

namespace qor::player {

// The registry's slots are the type numbers 0..45.
inline constexpr int32_t kNoticeRegistrySlots = 46;

// A new default-made notice of the kind filed under the type number; null for an empty slot (0, 17, 18
// and 27) or a number outside the table. Slot 26 makes a Notice26a: the two type-26 classes share one
// body, and a loaded notice no longer takes notifications, where they differ.
std::unique_ptr<UiNotice> CreateNotice(int32_t type);
// 1 when the slot holds a kind.
int32_t IsNoticeTypeFiled(int32_t type);

// The notice released and deleted: what a notice deleted in play goes through.
void DeleteNoticeInPlay(std::unique_ptr<UiNotice> notice);

}  // namespace qor::player

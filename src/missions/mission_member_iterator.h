// Walks over a mission's members: the team, then the decoys, then the captured, each in key order,
// filtered by the members' type codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/object_key.h"

namespace qor {

class Mission;
class Role;

// The walk takes the member keys when it starts (First, Count, Any), so a member removed while the walk
// goes on, even the current one, does not cut it short: a key that has left its list since, or whose
// object no longer exists, is passed over and the walk goes on with the next. A member in two lists is
// met once per list.
class MissionMemberIterator {
 public:
  virtual ~MissionMemberIterator() = default;

  // The first member, or null when there is none.
  Role* First();
  // The next member, or null at the end.
  Role* Next();
  Role* Current() const { return current_; }
  // The current member's key; the null key before the start and at the end.
  ObjectKey CurrentKey() const { return current_key_; }
  // A fresh walk: how many members it meets; 1 when it meets any.
  int32_t Count();
  int32_t Any();

 protected:
  MissionMemberIterator(const Mission* mission, TypeCodeRange types, bool team, bool decoys, bool captured);

 private:
  enum class List : uint8_t { kTeam, kDecoys, kCaptured };
  struct Entry {
    ObjectKey key;
    List list;
  };

  void TakeKeys();
  // From the entry at `next_` on: the first one still in its list whose role exists.
  Role* Settle();
  bool StillListed(const Entry& entry) const;

  const Mission* mission_;
  TypeCodeRange types_;
  bool team_;
  bool decoys_;
  bool captured_;
  std::vector<Entry> keys_;
  size_t next_ = 0;
  ObjectKey current_key_;
  Role* current_ = nullptr;
};

// One kind of walk: its type codes [Low, High) and the lists it takes.
template <uint32_t Low, uint32_t High, bool Team, bool Decoys, bool Captured>
class MissionMembersOf final : public MissionMemberIterator {
 public:
  explicit MissionMembersOf(const Mission* mission)
      : MissionMemberIterator(mission, TypeCodeRange{Low, High}, Team, Decoys, Captured) {}
};

using MissionPersonIterator = MissionMembersOf<0x30, 0x40, true, true, true>;
using MissionPersonTeamIterator = MissionMembersOf<0x30, 0x40, true, false, false>;
using MissionPersonCapturedIterator = MissionMembersOf<0x30, 0x40, false, false, true>;
using MissionSpecialForcesIterator = MissionMembersOf<0x3C, 0x40, true, true, true>;
using MissionSpecialForcesTeamIterator = MissionMembersOf<0x3C, 0x40, true, false, false>;
using MissionSpecialForcesDecoyIterator = MissionMembersOf<0x3C, 0x40, false, true, false>;
using MissionCharacterIterator = MissionMembersOf<0x30, 0x3C, true, true, true>;
using MissionCharacterTeamIterator = MissionMembersOf<0x30, 0x3C, true, false, false>;
using MissionCharacterDecoyIterator = MissionMembersOf<0x30, 0x3C, false, true, false>;
using MissionMajorTeamIterator = MissionMembersOf<0x30, 0x38, true, false, false>;
using MissionMajorDecoyIterator = MissionMembersOf<0x30, 0x38, false, true, false>;
using MissionMinorTeamIterator = MissionMembersOf<0x38, 0x3C, true, false, false>;
using MissionMinorDecoyIterator = MissionMembersOf<0x38, 0x3C, false, true, false>;

}  // namespace qor

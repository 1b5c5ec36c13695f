// The member walks over the keys a walk takes at its start.
#include "missions/mission_member_iterator.h"

#include "core/base/object_key_set.h"
#include "core/objects/typed_lookup.h"
#include "missions/mission.h"
#include "world/role.h"

namespace qor {

MissionMemberIterator::MissionMemberIterator(const Mission* mission, TypeCodeRange types, bool team, bool decoys,
                                             bool captured)
    : mission_(mission), types_(types), team_(team), decoys_(decoys), captured_(captured) {}

// With no mission the key list stays empty, so Settle ends at once and StillListed, which uses
// mission_ without a test, is never reached.
void MissionMemberIterator::TakeKeys() {
  keys_.clear();
  next_ = 0;
  current_key_ = ObjectKey::Null();
  current_ = nullptr;
  if (mission_ == nullptr) return;
  const auto take = [this](const ObjectKeyValueSet& list, List which) {
    for (const auto& item : list.GetItems()) {
      if (types_.Contains(item.first)) keys_.push_back({item.first, which});
    }
  };
  if (team_) take(mission_->Team(), List::kTeam);
  if (decoys_) take(mission_->Decoys(), List::kDecoys);
  if (captured_) take(mission_->Captured(), List::kCaptured);
}

// Asks only the list the key was taken from: a member moved from the team to the decoys after the
// start is passed over under its team entry.
bool MissionMemberIterator::StillListed(const Entry& entry) const {
  switch (entry.list) {
    case List::kTeam:
      return mission_->IsInTeam(entry.key) != 0;
    case List::kDecoys:
      return mission_->IsDecoy(entry.key) != 0;
    case List::kCaptured:
      return mission_->IsCaptive(entry.key) != 0;
  }
  return false;
}

Role* MissionMemberIterator::Settle() {
  current_key_ = ObjectKey::Null();
  current_ = nullptr;
  while (next_ < keys_.size()) {
    // The index moves on before either test, so a skipped entry is not tried again and the next
    // call starts behind the role returned here.
    const Entry& entry = keys_[next_++];
    if (!StillListed(entry)) continue;
    if (Role* role = FindRole(entry.key)) {
      current_key_ = entry.key;
      current_ = role;
      break;
    }
  }
  return current_;
}

Role* MissionMemberIterator::First() {
  TakeKeys();
  return Settle();
}

Role* MissionMemberIterator::Next() { return Settle(); }

// Walks to the end with this object's own state, so a walk in progress is lost and Current() is
// null afterwards.
int32_t MissionMemberIterator::Count() {
  int32_t count = 0;
  for (Role* role = First(); role != nullptr; role = Next()) ++count;
  return count;
}

// Leaves the walk standing on the first member found.
int32_t MissionMemberIterator::Any() { return First() != nullptr ? 1 : 0; }

}  // namespace qor

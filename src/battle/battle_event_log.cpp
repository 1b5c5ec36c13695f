// The battle's ring of log lines.
#include "battle/battle_event_log.h"

#include <utility>

namespace qor::battle {

void BattleEventLog::Push(BattleEvent event) {
  if (count_ < kCapacity) {
    ring_[(first_ + count_) % kCapacity] = std::move(event);
    ++count_;
    return;
  }
  ring_[first_] = std::move(event);
  first_ = (first_ + 1) % kCapacity;
}

void BattleEventLog::Clear() {
  for (BattleEvent& event : ring_) event = BattleEvent{};
  first_ = 0;
  count_ = 0;
}

bool operator==(const BattleEventLog& a, const BattleEventLog& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!(a[i] == b[i])) return false;
  }
  return true;
}

}  // namespace qor::battle

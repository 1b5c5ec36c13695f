// The battle's ring of log lines.
#include "battle/battle_event_log.h"


namespace qor::battle {

BattleEventLog::BattleEventLog() {
  for (BattleEvent& event : ring_) event.text.reserve(kLineRoom);
}

std::string& BattleEventLog::PushLine(int64_t tick, uint8_t side, int32_t unit) {
  size_t slot = first_;
  if (count_ < kCapacity) {
    slot = (first_ + count_) % kCapacity;
    ++count_;
  } else {
    first_ = (first_ + 1) % kCapacity;
  }
  BattleEvent& event = ring_[slot];
  event.tick = tick;
  event.side = side;
  event.unit = unit;
  event.text.clear();
  return event.text;
}

void BattleEventLog::Push(const BattleEvent& event) {
  PushLine(event.tick, event.side, event.unit).assign(event.text);
}

void BattleEventLog::Clear() {
  for (BattleEvent& event : ring_) {
    event.tick = 0;
    event.side = 0;
    // Clearing the text, rather than assigning a fresh BattleEvent, keeps the slot's reserved
    // room.
    event.text.clear();
    event.unit = -1;
  }
  first_ = 0;
  count_ = 0;
}

bool operator==(const BattleEventLog& a, const BattleEventLog& b) {
  if (a.size() != b.size()) return false;
  // Lines are compared by age, not by slot, so logs whose rings start at different places can
  // still be equal.
  for (size_t i = 0; i < a.size(); ++i) {
    if (!(a[i] == b[i])) return false;
  }
  return true;
}

}  // namespace qor::battle

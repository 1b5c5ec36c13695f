// The battle's log lines: the last 64, oldest first, kept in a ring so a new line never shifts the others.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace qor::battle {

// One log line: when, for which side, what, and the unit it is about (-1 none).
struct BattleEvent {
  int64_t tick = 0;
  uint8_t side = 0;
  std::string text;
  int32_t unit = -1;
  friend bool operator==(const BattleEvent&, const BattleEvent&) = default;
};

class BattleEventLog {
 public:
  static constexpr size_t kCapacity = 64;
  // The room each line's text has from the start, so that writing a line of a battle under way reuses
  // the storage of the line it replaces; a longer line grows its slot once.
  static constexpr size_t kLineRoom = 192;

  BattleEventLog();

  // Appends a line; when the log is full the oldest line goes. The text is copied into the slot's own room.
  void Push(const BattleEvent& event);
  // Appends a line with an empty text for the caller to write, in the room of the slot it takes.
  std::string& PushLine(int64_t tick, uint8_t side, int32_t unit);
  void Clear();
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // Line i, 0 the oldest; i must be below size().
  const BattleEvent& operator[](size_t i) const { return ring_[(first_ + i) % kCapacity]; }
  const BattleEvent& back() const { return (*this)[count_ - 1]; }

  friend bool operator==(const BattleEventLog& a, const BattleEventLog& b);

 private:
  std::array<BattleEvent, kCapacity> ring_{};
  size_t first_ = 0;
  size_t count_ = 0;
};

}  // namespace qor::battle

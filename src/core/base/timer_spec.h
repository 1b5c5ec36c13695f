// The stored setting of one timer event: a change count and a packed word of active bit, spread and base delay.
#pragma once

#include <cstdint>

#include "core/base/crc32.h"

namespace qor {

namespace io {
class istream;
class ostream;
}  // namespace io

// A fired timer event carries the change count it was scheduled with; any later change bumps the
// count, so stale events recognise themselves and drop out without a queue search.
class TimerSpec {
 public:
  static constexpr uint32_t kActiveBit = 0x1;
  static constexpr int32_t kMaxBase = 0x7FFF;
  static constexpr int32_t kMaxSpread = 0x3FFF;

  TimerSpec() = default;
  TimerSpec(uint32_t change_count, uint32_t packed) : change_count_(change_count), packed_(packed) {}

  uint32_t GetChangeCount() const { return change_count_; }
  uint32_t GetPackedWord() const { return packed_; }
  int32_t IsActive() const { return (packed_ & kActiveBit) != 0 ? 1 : 0; }
  // Bits 16-31 read unsigned.
  int32_t GetBase() const { return static_cast<int32_t>(packed_ >> 16); }
  int32_t GetSpread() const { return static_cast<int32_t>((packed_ >> 1) & 0x7FFF); }

  // Stores the active bit; a change bumps the change count. Schedules nothing: the posting services'
  // SetTimerActive, SetTimerDelay and SetTimerSpread also reschedule the timer's event.
  void SetActiveBit(int32_t flag);
  // Clamped to 0x7FFF; a negative value is stored as its low 16 bits and switches an active setting off.
  void SetBase(int32_t value);
  // Clamped to 0x3FFF.
  void SetSpread(int32_t value);

  // Change count, then packed word, each as one 32-bit word; errors show in the stream's fail bit.
  int32_t Read(io::istream& in);
  int32_t Write(io::ostream& out) const;
  int32_t AddToCrc(Crc32& crc) const {
    crc.AddUInt32s(change_count_, packed_);
    return 1;
  }

  friend bool operator==(const TimerSpec&, const TimerSpec&) = default;

 private:
  uint32_t change_count_ = 0;
  uint32_t packed_ = 0;
};

static_assert(sizeof(TimerSpec) == 8, "TimerSpec is a pair of 32-bit words");

}  // namespace qor

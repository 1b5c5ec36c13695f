// The stored timer setting: packing, clamping and its change count.
#include "core/base/timer_spec.h"

#include <algorithm>

#include "core/base/int32_pair.h"

namespace qor {

void TimerSpec::SetActiveBit(int32_t flag) {
  const uint32_t wanted = flag != 0 ? kActiveBit : 0u;
  if ((packed_ & kActiveBit) == wanted) return;
  packed_ = (packed_ & ~kActiveBit) | wanted;
  ++change_count_;
}

void TimerSpec::SetBase(int32_t value) {
  const int32_t v = std::min(value, kMaxBase);
  // A negative value never equals the unsigned stored base, so it always counts as a change.
  if (v == GetBase()) return;
  packed_ = (packed_ & 0x0000FFFFu) | (static_cast<uint32_t>(v) << 16);
  ++change_count_;
  if (value < 0 && (packed_ & kActiveBit) != 0) {
    packed_ &= ~kActiveBit;
    ++change_count_;
  }
}

void TimerSpec::SetSpread(int32_t value) {
  const int32_t v = std::min(value, kMaxSpread);
  if (v == GetSpread()) return;
  packed_ = (packed_ & ~0xFFFEu) | ((static_cast<uint32_t>(v) & 0x7FFFu) << 1);
  ++change_count_;
}

int32_t TimerSpec::Read(io::istream& in) {
  return ReadInt32Pair(in, change_count_, packed_);
}

int32_t TimerSpec::Write(io::ostream& out) const {
  return WriteInt32Pair(out, change_count_, packed_);
}

}  // namespace qor

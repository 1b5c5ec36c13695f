// The campaign's random generator: seeding, warm-up, 30-bit chunks and range reduction.
#include "core/base/random_generator.h"

#include "core/base/save_stream.h"
#include "os/calendar_clock.h"

namespace qor {
namespace {

constexpr int64_t kModulus = 2147483647;  // 2^31 - 1, prime
constexpr int64_t kMultiplier = 41358;
constexpr int32_t kMaxState = 2147483646;
constexpr int32_t kUnseeded = -1;
constexpr uint32_t kChunkLimit = 1u << 30;
constexpr int kWarmUpSteps = 16;

int32_t Step(int32_t x) {
  if (x < 1 || x > kMaxState) return 0;
  return static_cast<int32_t>(x * kMultiplier % kModulus);
}

// The runtime library's classic rand() sequence, kept only to turn the clock into a seed
// the same way everywhere.
uint32_t NextClockOutput(uint32_t& x) {
  x = x * 214013u + 2531011u;
  return (x >> 16) & 0x7FFFu;
}

uint32_t SeedFromClock() {
  uint32_t x = static_cast<uint32_t>(os::CurrentCalendarTime());
  uint32_t seed = 0;
  while (seed == 0) {
    const uint32_t o1 = NextClockOutput(x);
    const uint32_t o2 = NextClockOutput(x);
    const uint32_t o3 = NextClockOutput(x);
    const uint32_t o4 = NextClockOutput(x);
    seed = o1 * o2 + o3 * o4;  // at most 2147352578: never overflows, always a valid state
  }
  return seed;
}

}  // namespace

uint32_t RandomGenerator::Seed(uint32_t seed) {
  state_ = kUnseeded;
  if (seed < 1 || seed > static_cast<uint32_t>(kMaxState)) seed = SeedFromClock();
  int32_t x = static_cast<int32_t>(seed);
  for (int i = 0; i < kWarmUpSteps; ++i) x = Step(x);
  state_ = x;
  return seed;
}

uint32_t RandomGenerator::DrawChunk() {
  if (state_ == kUnseeded) Seed(static_cast<uint32_t>(kUnseeded));
  // Rejected steps still advance the state: that is part of the sequence.
  do {
    state_ = Step(state_);
  } while (state_ < 1 || static_cast<uint32_t>(state_) > kChunkLimit);
  return static_cast<uint32_t>(state_) - 1;
}

uint32_t RandomGenerator::DrawWord(int bits) {
  if (bits == 30) return DrawChunk();
  const uint32_t high = DrawChunk();
  const uint32_t low = DrawChunk();
  return (high << 30) | low;  // only the low 2 bits of the first chunk survive
}

uint32_t RandomGenerator::ReduceBelow(uint32_t n, int bits) {
  const uint64_t mask = (uint64_t{1} << bits) - 1;
  uint64_t m = uint64_t{n} * DrawWord(bits);
  uint64_t low = m & mask;
  if (low < n) {
    const uint64_t threshold = ((uint64_t{1} << bits) - n) % n;
    while (low < threshold) {
      m = uint64_t{n} * DrawWord(bits);
      low = m & mask;
    }
  }
  return static_cast<uint32_t>(m >> bits);
}

int32_t RandomGenerator::UniformBelow(int32_t n) {
  if (n < 2) return 0;
  const uint32_t range = static_cast<uint32_t>(n);
  return static_cast<int32_t>(ReduceBelow(range, range <= kChunkLimit ? 30 : 32));
}

int32_t RandomGenerator::UniformBetween(int32_t a, int32_t b) {
  if (a == b) return a;
  const int32_t lo = a < b ? a : b;
  const int32_t hi = a < b ? b : a;
  const uint32_t span = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo);
  uint32_t offset;
  if (span == 0xFFFFFFFFu) {
    offset = Next32();
  } else {
    offset = ReduceBelow(span + 1, span < kChunkLimit ? 30 : 32);
  }
  return static_cast<int32_t>(static_cast<uint32_t>(lo) + offset);
}

uint32_t RandomGenerator::Next32() { return DrawWord(32); }

int RandomGenerator::Read(io::istream& in) {
  int32_t value = 0;
  ReadInt32(in, &value);
  if (!io::IsStreamGood(in)) return 0;
  if (value != kUnseeded && (value < 1 || value > kMaxState)) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  state_ = value;
  return 1;
}

}  // namespace qor

// The campaign's random generator: x <- x*41358 mod (2^31 - 1), bit-exact on every machine.
#pragma once

#include <cstdint>

namespace qor::io {
class istream;
}

namespace qor {

// Two computers in a LAN game step the same simulation, so seeding, warm-up, chunking and
// range reduction are all fixed; any change here changes every campaign.
class RandomGenerator {
 public:
  // Unseeded (-1): the first draw seeds from the clock.
  RandomGenerator() = default;
  explicit RandomGenerator(int32_t seed) { Seed(static_cast<uint32_t>(seed)); }
  ~RandomGenerator() = default;

  // A seed outside [1, 2147483646] is replaced by one derived from the calendar clock.
  // Answers the seed actually used.
  uint32_t Seed(uint32_t seed);

  // Uniform in [0, n); 0 without drawing when n < 2.
  int32_t UniformBelow(int32_t n);
  // Uniform in [min(a, b), max(a, b)], both ends included; a without drawing when a == b.
  int32_t UniformBetween(int32_t a, int32_t b);
  // 32 random bits.
  uint32_t Next32();

  // Reads the saved state (one int32). A value other than -1 or [1, 2147483646] sets the
  // stream's fail bit and leaves the state as it was; a failed stream changes nothing.
  // Answers 1 when the state was taken.
  int Read(io::istream& in);

  // -1 while unseeded, else in [1, 2147483646]; the owner saves it as one int32.
  int32_t GetState() const { return state_; }

 private:
  uint32_t DrawChunk();
  uint32_t DrawWord(int bits);
  // Multiply-and-reject reduction of a k-bit word to [0, n): answers the 64-bit product's top.
  uint32_t ReduceBelow(uint32_t n, int bits);

  int32_t state_ = -1;
};

}  // namespace qor

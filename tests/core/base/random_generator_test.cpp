// Tests of the campaign random generator: pinned sequences, clock seeding, ranges and the saved state.
#include "core/base/random_generator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "core/base/save_stream.h"
#include "os/calendar_clock.h"

namespace qor {
namespace {

// Pins a multiplicative random generator, state times 41358 modulo 2147483647, to exact numbers,
// so that a given seed or saved state yields the same draws again. A draw steps the state until it
// falls within 1 to 2^30 and uses that state less one as a 30-bit chunk; larger ranges need two
// chunks. A state of -1 means not yet seeded, and the first draw then seeds from the clock. Tests
// that reach the clock use the fixture that makes it deterministic. The largest state is one below
// the modulus.
constexpr int32_t kMaxState = 2147483646;

// Counts how many accepted 30-bit chunks lie between two states, stepping the plain recurrence.
int CountAcceptedChunks(int32_t from, int32_t to) {
  int accepted = 0;
  // The product can reach about 8.9e13, far beyond 32 bits, so the recurrence is computed in 64.
  int64_t x = from;
  // The bound ends the search when the target does not lie on the path from the start.
  for (int guard = 0; guard < 1000 && x != to; ++guard) {
    x = x * 41358 % 2147483647;
    // From 901021934 the next state is 1328903628, above 2^30 and so rejected; the one after it,
    // 247269153, is accepted.
    if (x >= 1 && x <= (int64_t{1} << 30)) ++accepted;
  }
  // The -1 fails both the equality and the at-least checks of the callers, so an unrelated state
  // cannot pass as a count.
  return x == to ? accepted : -1;
}

class RandomGeneratorClockTest : public ::testing::Test {
 protected:
  // The variable is set before the mode is reset, so the code under test starts from the new
  // setting. With it the clock yields a fixed seed, which lets the clock cases expect exact
  // numbers.
  void SetUp() override {
    setenv("QOR_DETERMINISTIC", "1", 1);
    os::ResetDeterministicModeForTesting();
  }
  void TearDown() override {
    unsetenv("QOR_DETERMINISTIC");
    os::ResetDeterministicModeForTesting();
  }
};

TEST(RandomGeneratorTest, SeedOneGivesThePinnedSequence) {
  RandomGenerator rng;
  EXPECT_EQ(rng.GetState(), -1);
  EXPECT_EQ(rng.Seed(1), 1u);
  // Seeding does not store the seed as the state: seed 1 leaves 901021934.
  EXPECT_EQ(rng.GetState(), 901021934);
  // The chunk is scaled into the range, not reduced by remainder: 247269152 * 100 / 2^30 is 23.03,
  // hence 23, where a remainder would give 52.
  EXPECT_EQ(rng.UniformBelow(100), 23);
  EXPECT_EQ(rng.GetState(), 247269153);
  const std::vector<int32_t> rest = {22, 85, 30, 4};
  for (int32_t expected : rest) EXPECT_EQ(rng.UniformBelow(100), expected);
  EXPECT_EQ(rng.GetState(), 44986088);
}

TEST(RandomGeneratorTest, WideDrawsCombineTwoChunks) {
  struct Case {
    const char* what;
    int64_t (*draw)(RandomGenerator&);
    int64_t expected;
  };
  // The three draws end in the same state, 240502760, whose chunk is 240502759 or 0x0E55C7E7. The
  // full span adds that to INT32_MIN, and the range just below 2^31 scales it to about half,
  // 120251379.
  const Case cases[] = {
      {"Next32", [](RandomGenerator& r) { return int64_t{r.Next32()}; }, 0x0E55C7E7},
      {"full int32 span", [](RandomGenerator& r) { return int64_t{r.UniformBetween(INT32_MIN, INT32_MAX)}; },
       -1906980889},
      {"below 2^31-1", [](RandomGenerator& r) { return int64_t{r.UniformBelow(INT32_MAX)}; }, 120251379},
  };
  for (const Case& c : cases) {
    RandomGenerator rng(1);
    const int32_t before = rng.GetState();
    EXPECT_EQ(c.draw(rng), c.expected) << c.what;
    EXPECT_EQ(rng.GetState(), 240502760) << c.what;
    EXPECT_GE(CountAcceptedChunks(before, rng.GetState()), 2) << c.what;
  }
}

TEST(RandomGeneratorTest, NarrowDrawsTakeOneAcceptedChunk) {
  RandomGenerator rng(1);
  const int32_t before = rng.GetState();
  // With the full 30-bit range no scaling is left, so the result is the accepted state 247269153
  // less one.
  EXPECT_EQ(rng.UniformBelow(1 << 30), 247269152);  // the largest range one chunk serves
  EXPECT_EQ(CountAcceptedChunks(before, rng.GetState()), 1);

  RandomGenerator many(777);
  for (int i = 0; i < 200; ++i) {
    const int32_t from = many.GetState();
    many.UniformBelow(1000);
    EXPECT_EQ(CountAcceptedChunks(from, many.GetState()), 1) << "draw " << i;
  }
}

TEST(RandomGeneratorTest, DegenerateRangesDoNotDraw) {
  RandomGenerator rng(1);
  for (int32_t n : {1, 0, -1, INT32_MIN}) {
    // With at most one possible result the answer is 0 and the state stays put, so such calls do
    // not shift later draws.
    EXPECT_EQ(rng.UniformBelow(n), 0) << n;
    EXPECT_EQ(rng.GetState(), 901021934) << n;
  }
  EXPECT_EQ(rng.UniformBetween(5, 5), 5);
  EXPECT_EQ(rng.UniformBetween(INT32_MIN, INT32_MIN), INT32_MIN);
  EXPECT_EQ(rng.GetState(), 901021934);
}

TEST(RandomGeneratorTest, BetweenCoversBothEndsInEitherOrder) {
  RandomGenerator rng(1);
  // Both ends count, giving 21 values: 247269152 * 21 / 2^30 is 4.8, and 4 above -10 is -6.
  const std::vector<int32_t> pinned = {-6, -6, 8, -4, -10, 5};
  for (int32_t expected : pinned) EXPECT_EQ(rng.UniformBetween(-10, 10), expected);
  EXPECT_EQ(rng.GetState(), 813789202);

  RandomGenerator reversed(99);
  bool seen[7] = {};
  for (int i = 0; i < 500; ++i) {
    const int32_t v = reversed.UniformBetween(9, 3);
    ASSERT_GE(v, 3);
    ASSERT_LE(v, 9);
    seen[v - 3] = true;
  }
  // The seed is fixed, so asking that all seven values turn up in 500 draws cannot fail by chance.
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(seen[i]) << "never drew " << i + 3;
}

TEST(RandomGeneratorTest, EqualSeedsGiveEqualSequences) {
  RandomGenerator a(12345);
  RandomGenerator b(12345);
  RandomGenerator other(12346);
  EXPECT_EQ(a.GetState(), 1297967417);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const int32_t x = a.UniformBelow(1000);
    EXPECT_EQ(x, b.UniformBelow(1000));
    differs = differs || x != other.UniformBelow(1000);
  }
  // Without a differing third generator, one that ignored its seed would pass the loop.
  EXPECT_TRUE(differs);
}

TEST_F(RandomGeneratorClockTest, InvalidSeedsSeedFromTheClock) {
  // Zero and the modulus 2147483647 would hold the recurrence at 0 for good, so the clock supplies
  // the seed, and the answer is the seed actually used.
  for (uint32_t seed : {0u, 2147483647u, 0xFFFFFFFFu}) {
    RandomGenerator rng;
    EXPECT_EQ(rng.Seed(seed), 205165350u) << seed;
    EXPECT_EQ(rng.GetState(), 31542514) << seed;
  }
  // The -1 becomes 0xFFFFFFFF as an unsigned seed and so takes the clock path.
  RandomGenerator from_int(-1);
  EXPECT_EQ(from_int.GetState(), 31542514);
}

TEST_F(RandomGeneratorClockTest, UnseededGeneratorSeedsAtItsFirstDraw) {
  RandomGenerator lazy;
  RandomGenerator seeded;
  seeded.Seed(0);
  // The first draw of an unseeded generator does what Seed(0) followed by a draw does.
  EXPECT_EQ(lazy.UniformBelow(100), 94);
  EXPECT_EQ(lazy.GetState(), 1012720283);
  EXPECT_EQ(seeded.UniformBelow(100), 94);
  EXPECT_EQ(seeded.GetState(), lazy.GetState());
}

std::vector<uint8_t> Int32Bytes(int32_t value) {
  io::MemoryWriter writer(64);
  WriteInt32(writer, value);
  const auto bytes = writer.GetBytes();
  return {bytes.begin(), bytes.end()};
}

TEST(RandomGeneratorTest, ReadAcceptsOnlyReachableStates) {
  struct Case {
    int32_t stored;
    bool accepted;
  };
  // Apart from -1 for unseeded, the accepted values run from 1 to 2147483646. Zero is refused
  // because the recurrence could not leave it.
  const Case cases[] = {
      {-1, true}, {1, true}, {kMaxState, true}, {247269153, true},
      {0, false}, {2147483647, false}, {-2, false}, {INT32_MIN, false},
  };
  for (const Case& c : cases) {
    RandomGenerator rng(1);
    const std::vector<uint8_t> bytes = Int32Bytes(c.stored);
    io::MemoryReader reader(bytes.data(), bytes.size());
    EXPECT_EQ(rng.Read(reader), c.accepted ? 1 : 0) << c.stored;
    // All four bytes were present, so a failed stream here results from the refused value alone,
    // which lets a surrounding load notice it.
    EXPECT_EQ(io::IsStreamGood(reader), c.accepted ? 1 : 0) << c.stored;
    EXPECT_EQ(rng.GetState(), c.accepted ? c.stored : 901021934) << c.stored;
  }
}

TEST(RandomGeneratorTest, ReadFromAFailedStreamChangesNothing) {
  const uint8_t short_state[2] = {0x01, 0x00};
  RandomGenerator rng(1);
  io::MemoryReader truncated(short_state, sizeof short_state);
  EXPECT_EQ(rng.Read(truncated), 0);
  EXPECT_EQ(rng.GetState(), 901021934);

  const std::vector<uint8_t> bytes = Int32Bytes(5);
  io::MemoryReader reader(bytes.data(), bytes.size());
  // The bytes hold a valid state, yet a stream that has already failed must not alter the
  // generator.
  reader.Stream().setstate(io::ios::failbit);
  EXPECT_EQ(rng.Read(reader), 0);
  EXPECT_EQ(rng.GetState(), 901021934);
}

TEST(RandomGeneratorTest, SavedStateContinuesTheSequence) {
  RandomGenerator original(4242);
  original.UniformBelow(10);
  const std::vector<uint8_t> bytes = Int32Bytes(original.GetState());
  RandomGenerator restored(1);
  io::MemoryReader reader(bytes.data(), bytes.size());
  ASSERT_EQ(restored.Read(reader), 1);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(restored.UniformBetween(-50, 50), original.UniformBetween(-50, 50));
}

TEST_F(RandomGeneratorClockTest, ReadingMinusOneLeavesAClockSeededGenerator) {
  const std::vector<uint8_t> bytes = Int32Bytes(-1);
  RandomGenerator rng(1);
  io::MemoryReader reader(bytes.data(), bytes.size());
  ASSERT_EQ(rng.Read(reader), 1);
  // The old state is dropped at once, but the clock seeding waits for the next draw.
  EXPECT_EQ(rng.GetState(), -1);
  EXPECT_EQ(rng.UniformBelow(100), 94);
  EXPECT_EQ(rng.GetState(), 1012720283);
}

}  // namespace
}  // namespace qor

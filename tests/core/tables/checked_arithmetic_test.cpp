// Checked rule arithmetic, percentage adjustments and the rules' random rolls.
#include "core/tables/checked_arithmetic.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>

#include "core/base/random_generator.h"

namespace qor {
namespace {

// Runs the call and answers the message of the exception of type E, or a note of what happened instead.
template <class E, class F>
std::string ErrorOf(F call) {
  // E is caught before the general std::exception, since the types used here derive from it. Any
  // other standard exception comes back with a prefix, so the comparison with the expected message
  // fails and shows what was thrown.
  try {
    call();
  } catch (const E& error) {
    return error.what();
  } catch (const std::exception& other) {
    return std::string("other exception: ") + other.what();
  }
  return "no exception";
}

// The messages are part of the contract: tests compare the full text, so rewording one in the
// implementation breaks them.
constexpr const char* kMathOverflow = "integer math result is outside int range";
constexpr const char* kDivisionOverflow = "integer division result is outside int range";
constexpr const char* kDivisionByZero = "division by zero";

TEST(CheckedArithmeticTest, Clamps) {
  EXPECT_EQ(ClampInt(5, 0, 10), 5);
  EXPECT_EQ(ClampInt(-5, 0, 10), 0);
  EXPECT_EQ(ClampInt(15, 0, 10), 10);
  // The lower bound is applied first and the upper bound last: 5 is raised to 10, then cut to 0.
  // The opposite order would give 10.
  EXPECT_EQ(ClampInt(5, 10, 0), 0);  // low > high: high wins
  EXPECT_EQ(ClampInt(-5, 10, 0), 0);
  EXPECT_EQ(MinInt(-3, 2), -3);
  EXPECT_EQ(MaxInt(-3, 2), 2);
  EXPECT_EQ(ClampNonNegative(-1), 0);
  EXPECT_EQ(ClampNonNegative(INT_MIN), 0);
  EXPECT_EQ(ClampNonNegative(7), 7);
  EXPECT_EQ(ClampPercent(-1), 0);
  EXPECT_EQ(ClampPercent(101), 100);
  EXPECT_EQ(ClampPercent(42), 42);
}

TEST(CheckedArithmeticTest, DivisionsForEverySignCombination) {
  struct Case {
    int32_t a;
    int32_t b;
    int32_t truncated;
    int32_t ceiling;
  };
  // The two results differ only when there is a remainder and the exact quotient is positive. 7 /
  // 2 is 3.5, giving 3 and 4, while -7 / 2 is -3.5, giving -3 for both, because truncation already
  // rounds a negative quotient up.
  const Case cases[] = {
      {7, 2, 3, 4},   {-7, 2, -3, -3}, {7, -2, -3, -3}, {-7, -2, 3, 4},  {6, 3, 2, 2},  {-6, 3, -2, -2},
      {6, -3, -2, -2}, {-6, -3, 2, 2}, {0, 5, 0, 0},    {0, -5, 0, 0},   {1, 2, 0, 1}, {-1, 2, 0, 0},
      {1, -2, 0, 0},  {-1, -2, 0, 1},  {INT_MAX, 1, INT_MAX, INT_MAX},   {INT_MIN, 1, INT_MIN, INT_MIN},
      {INT_MAX, 2, 1073741823, 1073741824},  {INT_MIN, 2, -1073741824, -1073741824},
      {INT_MIN, -2, 1073741824, 1073741824}, {INT_MAX, -1, -INT_MAX, -INT_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckedDivide(c.a, c.b), c.truncated) << c.a << " / " << c.b;
    EXPECT_EQ(CheckedCeilDivide(c.a, c.b), c.ceiling) << "ceil " << c.a << " / " << c.b;
  }
}

TEST(CheckedArithmeticTest, DivisionErrorsCarryTheirMessages) {
  // The quotient would be 2147483648, one past INT_MAX. Plain and ceiling division report this
  // same case with different messages.
  EXPECT_EQ(ErrorOf<std::overflow_error>([] { CheckedDivide(INT_MIN, -1); }), kDivisionOverflow);
  EXPECT_EQ(ErrorOf<std::overflow_error>([] { CheckedCeilDivide(INT_MIN, -1); }), kMathOverflow);
  EXPECT_EQ(ErrorOf<std::domain_error>([] { CheckedDivide(5, 0); }), kDivisionByZero);
  EXPECT_EQ(ErrorOf<std::domain_error>([] { CheckedDivide(0, 0); }), kDivisionByZero);
  EXPECT_EQ(ErrorOf<std::domain_error>([] { CheckedCeilDivide(5, 0); }), kDivisionByZero);
  EXPECT_EQ(ErrorOf<std::domain_error>([] { CheckedMulDiv(1, 2, 0); }), kDivisionByZero);
  EXPECT_EQ(ErrorOf<std::domain_error>([] { CheckedPercentRatio(1, 0); }), kDivisionByZero);
}

TEST(CheckedArithmeticTest, ProductsUse64BitIntermediates) {
  // The product, 10000000000, does not fit in 32 bits, but only the final quotient has to.
  EXPECT_EQ(CheckedMulDiv(100000, 100000, 100000), 100000);
  // -21 / 2 is -10.5 and is cut toward zero to -10, not floored to -11.
  EXPECT_EQ(CheckedMulDiv(-7, 3, 2), -10);
  EXPECT_EQ(CheckedMulDiv(INT_MIN, -1, -1), INT_MIN);
  // -150 / 100 is -1.5, which also truncates toward zero.
  EXPECT_EQ(CheckedPercentOf(-50, 3), -1);
  EXPECT_EQ(CheckedPercentOf(2147483647, 100), 2147483647);
  EXPECT_EQ(CheckedPercentOf(200, -150), -300);
  // The ratio multiplies by 100 before dividing; dividing first would turn 1 / 3 into 0 instead of
  // 33.
  EXPECT_EQ(CheckedPercentRatio(1, 3), 33);
  EXPECT_EQ(CheckedPercentRatio(-2, 3), -66);
  EXPECT_EQ(CheckedPercentRatio(30000000, 2), 1500000000);
}

TEST(CheckedArithmeticTest, ProductsOutsideInt32Overflow) {
  EXPECT_EQ(ErrorOf<std::overflow_error>([] { CheckedPercentOf(2147483647, 200); }), kMathOverflow);
  EXPECT_EQ(ErrorOf<std::overflow_error>([] { CheckedPercentOf(INT_MIN, 101); }), kMathOverflow);
  EXPECT_EQ(ErrorOf<std::overflow_error>([] { CheckedMulDiv(INT_MIN, -1, 1); }), kMathOverflow);
  // The product is 2^32, and halving it leaves 2^31, exactly one more than an int32 can hold.
  EXPECT_EQ(ErrorOf<std::overflow_error>([] { CheckedMulDiv(65536, 65536, 2); }), kMathOverflow);
  EXPECT_EQ(ErrorOf<std::overflow_error>([] { CheckedPercentRatio(30000000, 1); }), kMathOverflow);
  EXPECT_EQ(ErrorOf<std::overflow_error>([] { CheckedPercentRatio(INT_MIN, -1); }), kMathOverflow);
}

TEST(CheckedArithmeticTest, IntSqrtIsTheFloorRoot) {
  struct Case {
    uint64_t value;
    uint32_t root;
  };
  // 4294967295 squared is the largest square below 2^64, so UINT64_MAX has the same root, while
  // one less than that square must drop to 4294967294. A root rounded up in floating point would
  // miss that step.
  const Case cases[] = {{0, 0},  {1, 1},  {2, 1},  {3, 1},  {4, 2},  {24, 4},  {25, 5},  {26, 5},
                        {4294967295u, 65535}, {4294967296u, 65536}, {UINT64_MAX, 4294967295u},
                        {uint64_t(4294967295u) * 4294967295u, 4294967295u},
                        {uint64_t(4294967295u) * 4294967295u - 1, 4294967294u}};
  for (const Case& c : cases) EXPECT_EQ(IntSqrt(c.value), c.root) << c.value;
  // Around squares past 2^53, where the value no longer converts to a double exactly: r * r - 1, r * r and
  // r * r + 1 have roots r - 1, r and r.
  for (uint64_t root : {uint64_t(94906265), uint64_t(94906267), uint64_t(3037000499), uint64_t(4294967294),
                        uint64_t(1) << 27, (uint64_t(1) << 31) + 1}) {
    // The product is formed in 64 bits. Even for the largest root, 4294967294, both the square and
    // the square plus 1 still fit.
    const uint64_t square = root * root;
    EXPECT_EQ(IntSqrt(square - 1), root - 1) << root;
    EXPECT_EQ(IntSqrt(square), root) << root;
    EXPECT_EQ(IntSqrt(square + 1), root) << root;
  }
}

TEST(CheckedArithmeticTest, PercentAdjustments) {
  int32_t out = -1;
  EXPECT_EQ(PercentOfValue(250, 10), 25);
  // The percentage is added to the value: 250 + 25 = 275. For -250 the share is -25, so the result
  // moves away from zero to -275.
  EXPECT_EQ(ApplyPercent(250, 10, out), 1);
  EXPECT_EQ(out, 275);
  EXPECT_EQ(ApplyPercent(-250, 10, out), 1);
  EXPECT_EQ(out, -275);
  // The percentage is applied first and the amount subtracted after: 275 - 100 = 175.
  EXPECT_EQ(ApplyPercentMinus(250, 10, 100, out), 1);
  EXPECT_EQ(out, 175);
  // 250 - 125 - 200 is -75, which is raised to 0.
  EXPECT_EQ(ApplyPercentMinus(250, -50, 200, out), 1);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(ApplyPercentMinus(INT_MIN, 0, INT_MAX, out), 1);  // far below zero still clamps to 0
  EXPECT_EQ(out, 0);
}

TEST(CheckedArithmeticTest, SumsAndDifferencesOutsideInt32Overflow) {
  int32_t out = 0;
  int32_t first = 0;
  int32_t second = 0;
  EXPECT_EQ(ErrorOf<std::overflow_error>([&] { ApplyPercent(2000000000, 10, out); }), kMathOverflow);
  EXPECT_EQ(ErrorOf<std::overflow_error>([&] { ApplyPercent(-2000000000, 10, out); }), kMathOverflow);
  // The clamp covers only the low end: 2200000000 is too large and throws, unlike a result far
  // below zero.
  EXPECT_EQ(ErrorOf<std::overflow_error>([&] { ApplyPercentMinus(2000000000, 10, 0, out); }), kMathOverflow);
  EXPECT_EQ(ErrorOf<std::overflow_error>([&] { ApplyPercentMinus(INT_MAX, 0, -1, out); }), kMathOverflow);
  // The difference is 2147483648, one too many. In the next case -2 - INT_MAX is -2147483649, one
  // below INT_MIN.
  EXPECT_EQ(ErrorOf<std::overflow_error>([&] { SplitDifference(-1, INT_MAX, first, second); }), kMathOverflow);
  EXPECT_EQ(ErrorOf<std::overflow_error>([&] { SplitDifference(INT_MAX, -2, first, second); }), kMathOverflow);
  EXPECT_EQ(ApplyPercent(INT_MAX, 0, out), 1);
  EXPECT_EQ(out, INT_MAX);
}

TEST(CheckedArithmeticTest, SplitDifferenceGivesTheExcessOfTheLarger) {
  struct Case {
    int32_t a;
    int32_t b;
    int32_t excess_a;
    int32_t excess_b;
    int32_t result;
  };
  // The result is b - a, and the positive excess goes to the larger side: 10 and 3 give 7, 0 and
  // -7. Equal inputs leave both at 0.
  const Case cases[] = {{10, 3, 7, 0, -7}, {3, 10, 0, 7, 7}, {5, 5, 0, 0, 0}, {-2, -9, 7, 0, -7},
                        {0, INT_MIN + 1, INT_MAX, 0, INT_MIN + 1}, {-1, INT_MAX - 1, 0, INT_MAX, INT_MAX}};
  for (const Case& c : cases) {
    // Starting at -1 shows that the smaller side's 0 is really written, not left over.
    int32_t excess_a = -1;
    int32_t excess_b = -1;
    EXPECT_EQ(SplitDifference(c.a, c.b, excess_a, excess_b), c.result) << c.a << ", " << c.b;
    EXPECT_EQ(excess_a, c.excess_a);
    EXPECT_EQ(excess_b, c.excess_b);
  }
}

class RollTest : public ::testing::Test {
 protected:
  // The rules' generator is shared state and the tests install locals, so it must be unset after
  // each test or later rolls would use a destroyed object.
  void TearDown() override { SetRulesRandomGenerator(nullptr); }
};

TEST_F(RollTest, WithoutAGeneratorRollsAreFixed) {
  SetRulesRandomGenerator(nullptr);
  EXPECT_EQ(RollUpTo(10), 0);
  EXPECT_EQ(RollUpTo(-10), 0);
  // Without a generator the first argument comes back, even when it is the upper end of the range.
  EXPECT_EQ(RollInRange(7, 3), 7);
  EXPECT_EQ(RollBelow(10), 0);
  EXPECT_EQ(RollPercent(), 0);
  EXPECT_EQ(RollPercentChance(0), 0);
  EXPECT_EQ(RollPercentChance(-5), 0);
  // The percent roll is fixed at 0 and a chance succeeds when the roll is below it, so 1 already
  // succeeds while 0 and -5 fail.
  EXPECT_EQ(RollPercentChance(1), 1);
}

TEST_F(RollTest, EachRollIsOneDrawOfTheInstalledGenerator) {
  // Every roll must draw exactly what the generator's own call draws, from the same state.
  RandomGenerator rules(1);
  // The mirror starts from the same seed and must make the matching draw for every roll, in the
  // same order.
  RandomGenerator mirror(1);
  SetRulesRandomGenerator(&rules);
  EXPECT_EQ(RollBelow(100), 23);  // the generator's first draw below 100 from seed 1
  // The draw's value is not needed; it only brings the mirror level with the roll just checked
  // against 23.
  mirror.UniformBelow(100);
  EXPECT_EQ(RollUpTo(50), mirror.UniformBetween(0, 50));
  // A negative limit makes the range -5 to 0, and reversed bounds are put in order: 9 and 3 draw
  // from 3 to 9.
  EXPECT_EQ(RollUpTo(-5), mirror.UniformBetween(-5, 0));
  EXPECT_EQ(RollInRange(9, 3), mirror.UniformBetween(3, 9));
  EXPECT_EQ(RollPercent(), mirror.UniformBetween(0, 99));
  EXPECT_EQ(RollPercentChance(50), mirror.UniformBetween(0, 99) < 50 ? 1 : 0);
  // Equal end states show that no roll made an extra draw, which equal values alone would not
  // prove.
  EXPECT_EQ(rules.GetState(), mirror.GetState());
}

TEST_F(RollTest, RangesAndCertainChancesStillDraw) {
  RandomGenerator rules(12345);
  SetRulesRandomGenerator(&rules);
  for (int i = 0; i < 200; ++i) {
    const int32_t up = RollUpTo(-5);
    EXPECT_GE(up, -5);
    EXPECT_LE(up, 0);
    const int32_t percent = RollPercent();
    EXPECT_GE(percent, 0);
    EXPECT_LE(percent, 99);
    const int32_t ranged = RollInRange(9, 3);
    EXPECT_GE(ranged, 3);
    EXPECT_LE(ranged, 9);
  }
  // Chances of 0 and 100 have a known answer but still advance the generator. Short-cutting them
  // would shift every later roll made from the same seed.
  int32_t state = rules.GetState();
  EXPECT_EQ(RollPercentChance(0), 0);
  EXPECT_NE(rules.GetState(), state);
  state = rules.GetState();
  EXPECT_EQ(RollPercentChance(100), 1);
  EXPECT_NE(rules.GetState(), state);
}

TEST_F(RollTest, RollBelowTwoDoesNotDraw) {
  RandomGenerator rules(1);
  SetRulesRandomGenerator(&rules);
  const int32_t state = rules.GetState();
  EXPECT_EQ(RollBelow(1), 0);
  EXPECT_EQ(RollBelow(0), 0);
  EXPECT_EQ(RollBelow(-3), 0);
  EXPECT_EQ(RollUpTo(0), 0);  // a one-value range answers without a step as well
  EXPECT_EQ(rules.GetState(), state);
}

}  // namespace
}  // namespace qor

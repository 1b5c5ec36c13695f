// The integer arithmetic of the rules: clamps, checked divisions and percentages, and the rules' random rolls.
#pragma once

#include <cstdint>

namespace qor {

class RandomGenerator;

// Clamps. ClampInt raises to low first, then lowers to high, so high wins when low > high.
int32_t ClampInt(int32_t value, int32_t low, int32_t high);
int32_t MinInt(int32_t a, int32_t b);
int32_t MaxInt(int32_t a, int32_t b);
int32_t ClampNonNegative(int32_t value);
int32_t ClampPercent(int32_t value);

// Checked arithmetic over 64-bit intermediates, truncating toward zero. A zero divisor throws
// std::domain_error("division by zero"); a result outside int32 throws std::overflow_error with
// "integer math result is outside int range" (CheckedDivide: "integer division result is outside int range").
int32_t CheckedDivide(int32_t a, int32_t b);
// The exact ceiling of a / b.
int32_t CheckedCeilDivide(int32_t a, int32_t b);
int32_t CheckedMulDiv(int32_t a, int32_t b, int32_t c);
// value * percent / 100.
int32_t CheckedPercentOf(int32_t value, int32_t percent);
// a * 100 / b.
int32_t CheckedPercentRatio(int32_t a, int32_t b);
// The largest r with r * r <= value.
uint32_t IntSqrt(uint64_t value);

// Percentage adjustments through CheckedPercentOf. The sums are checked too: a result outside int32 throws
// std::overflow_error as above.
int32_t PercentOfValue(int32_t value, int32_t percent);
// out = value + value * percent / 100; answers 1.
int ApplyPercent(int32_t value, int32_t percent, int32_t& out);
// out = ClampNonNegative(value + value * percent / 100 - deduction); answers 1.
int ApplyPercentMinus(int32_t value, int32_t percent, int32_t deduction, int32_t& out);
// Sets the excess of the larger side and 0 for the other (b wins ties); answers b - a.
int32_t SplitDifference(int32_t a, int32_t b, int32_t& excess_of_a, int32_t& excess_of_b);

// The generator behind the rolls below (not owned), the current campaign's: the running root makes its own
// the one whenever it replaces it, and removes it (null) with it. Each roll is exactly one draw when a
// generator is installed.
void SetRulesRandomGenerator(RandomGenerator* generator);

// Uniform in [0, n] (n >= 0) or [n, 0] (n < 0); 0 without a generator.
int32_t RollUpTo(int32_t n);
// Uniform in [min(a, b), max(a, b)]; a without a generator.
int32_t RollInRange(int32_t a, int32_t b);
// Uniform in [0, n); 0 without drawing for n < 2, and 0 without a generator.
int32_t RollBelow(int32_t n);
// Uniform in [0, 99]; 0 without a generator.
int32_t RollPercent();
// 1 when a draw in [0, 99] is below p (the draw is made even for p <= 0 or p >= 100); without a generator
// 1 exactly when p > 0.
int RollPercentChance(int32_t p);

}  // namespace qor

// Checked rule arithmetic and the rules' random rolls.
#include "core/tables/checked_arithmetic.h"

#include <cmath>
#include <stdexcept>

#include "core/base/campaign.h"
#include "core/base/random_generator.h"

namespace qor {
namespace {

// Computes products, sums and differences in 64 bits and narrows them through ToInt32, which
// throws instead of wrapping. The rolls look up the current campaign's generator on each call and
// give a fixed answer when there is none, so rules code can run without one.
RandomGenerator* RulesGenerator() { return CurrentCampaign().GetRulesGenerator(); }

[[noreturn]] void ThrowDivisionByZero() { throw std::domain_error("division by zero"); }

int32_t ToInt32(int64_t value) {
  if (value < INT32_MIN || value > INT32_MAX) throw std::overflow_error("integer math result is outside int range");
  return static_cast<int32_t>(value);
}

}  // namespace

int32_t ClampInt(int32_t value, int32_t low, int32_t high) {
  if (value < low) value = low;
  if (value > high) value = high;
  return value;
}

int32_t MinInt(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t MaxInt(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t ClampNonNegative(int32_t value) { return value <= 0 ? 0 : value; }
int32_t ClampPercent(int32_t value) { return ClampInt(value, 0, 100); }

int32_t CheckedDivide(int32_t a, int32_t b) {
  if (b == 0) ThrowDivisionByZero();
  // The one quotient of two int32 values that does not fit: 2147483648 is one above the maximum,
  // and the plain division would be undefined.
  if (a == INT32_MIN && b == -1) throw std::overflow_error("integer division result is outside int range");
  return a / b;
}

int32_t CheckedCeilDivide(int32_t a, int32_t b) {
  if (b == 0) ThrowDivisionByZero();
  const int64_t quotient = int64_t(a) / b;
  // Only a positive quotient with a remainder needs the extra step: 7 / 2 gives 3 remainder 1 and
  // becomes 4, while -7 / 2 stays -3.
  const bool same_sign = (a > 0 && b > 0) || (a < 0 && b < 0);
  // A negative quotient truncates toward zero, which is already its ceiling.
  return ToInt32(same_sign && int64_t(a) % b != 0 ? quotient + 1 : quotient);
}

int32_t CheckedMulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) ThrowDivisionByZero();
  // Multiplying first keeps the precision: 7 * 3 / 2 is 10, where 7 / 2 * 3 would be 9. The
  // product of two int32 values always fits 64 bits.
  return ToInt32(int64_t(a) * b / c);
}

int32_t CheckedPercentOf(int32_t value, int32_t percent) { return ToInt32(int64_t(value) * percent / 100); }

int32_t CheckedPercentRatio(int32_t a, int32_t b) {
  if (b == 0) ThrowDivisionByZero();
  return ToInt32(int64_t(a) * 100 / b);
}

uint32_t IntSqrt(uint64_t value) {
  // The floating root is within a step or two of the answer (the value rounds to 53 bits), and the integer
  // checks make it exact: no sum of squares gets a different root. A load measures every pair of systems
  // with it, where a bisection's 32 divisions were a sixth of the load.
  constexpr uint64_t kLargest = 0xFFFFFFFFu;
  uint64_t root = static_cast<uint64_t>(std::sqrt(static_cast<double>(value)));
  // The largest inputs round up to 2^64 as a double, giving a root of 2^32 whose square would wrap
  // to 0. The cap keeps the squares in both loops within 64 bits.
  if (root > kLargest) root = kLargest;
  while (root > 0 && root * root > value) --root;
  while (root < kLargest && (root + 1) * (root + 1) <= value) ++root;
  return static_cast<uint32_t>(root);
}

int32_t PercentOfValue(int32_t value, int32_t percent) { return CheckedPercentOf(value, percent); }

int ApplyPercent(int32_t value, int32_t percent, int32_t& out) {
  out = ToInt32(int64_t(value) + CheckedPercentOf(value, percent));
  return 1;
}

int ApplyPercentMinus(int32_t value, int32_t percent, int32_t deduction, int32_t& out) {
  // The percentage share must fit int32 by itself, even if the deduction would bring the total
  // back into range. With 80, 25 percent and a deduction of 30 the result is 80 + 20 - 30 = 70; a
  // deduction of 120 gives -20, stored as 0.
  const int64_t result = int64_t(value) + CheckedPercentOf(value, percent) - deduction;
  out = result <= 0 ? 0 : ToInt32(result);
  return 1;
}

int32_t SplitDifference(int32_t a, int32_t b, int32_t& excess_of_a, int32_t& excess_of_b) {
  // Checked before either output is written, so a throw leaves both untouched. For a = 5 and b = 8
  // it is 3, which is also the excess of b.
  const int32_t difference = ToInt32(int64_t(b) - a);
  if (b < a) {
    // Computed anew rather than by negating the difference: with a = 0 and b = INT32_MIN the
    // difference fits, but the excess does not and throws.
    excess_of_a = ToInt32(int64_t(a) - b);
    excess_of_b = 0;
  } else {
    excess_of_a = 0;
    excess_of_b = difference;
  }
  return difference;
}

void SetRulesRandomGenerator(RandomGenerator* generator) { CurrentCampaign().SetRulesGenerator(generator); }

int32_t RollUpTo(int32_t n) {
  RandomGenerator* generator = RulesGenerator();
  if (generator == nullptr) return 0;
  // The bounds are ordered low to high, so n = -3 draws from -3 to 0.
  return n >= 0 ? generator->UniformBetween(0, n) : generator->UniformBetween(n, 0);
}

int32_t RollInRange(int32_t a, int32_t b) {
  RandomGenerator* generator = RulesGenerator();
  if (generator == nullptr) return a;
  return generator->UniformBetween(MinInt(a, b), MaxInt(a, b));
}

int32_t RollBelow(int32_t n) {
  RandomGenerator* generator = RulesGenerator();
  if (generator == nullptr || n < 2) return 0;
  return generator->UniformBelow(n);
}

int32_t RollPercent() {
  RandomGenerator* generator = RulesGenerator();
  if (generator == nullptr) return 0;
  return generator->UniformBetween(0, 99);
}

int RollPercentChance(int32_t p) {
  RandomGenerator* generator = RulesGenerator();
  if (generator == nullptr) return p > 0 ? 1 : 0;
  // With p = 30 the draws 0 to 29 succeed, 30 of the 100 values.
  return generator->UniformBetween(0, 99) < p ? 1 : 0;
}

}  // namespace qor

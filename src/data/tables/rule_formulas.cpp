// The numeric rules of the game: small formulas over the rule parameters, the rules tables and the rules' rolls.
#include "data/tables/rule_formulas.h"

#include "data/tables/checked_arithmetic.h"
#include "data/tables/g_data_tables.h"
#include "data/tables/game_parameters.h"
#include "data/tables/table_entry.h"

namespace qor {

namespace {

// General and side parameters are separate lookups that share id numbers: P(7680) divides a
// garrison while PS(7680, side) is a control share. Swapping P and PS compiles but reads another
// rule.
int32_t P(int32_t id) { return GetGeneralParamSlot(id); }
int32_t PS(int32_t id, int32_t side) { return GetSideParamSlot(id, side); }

// The rules compute in 32 bits; sums and products are formed in 64 bits and wrapped back, which gives the
// same bits as 32-bit machine arithmetic without undefined overflow.
int32_t Wrap(int64_t value) { return static_cast<int32_t>(value); }

// A plain truncating division by a rule parameter. The loaders refuse a zero divisor; should one slip
// through (a failed load that was ignored), the quotient is 0 rather than a crash.
int32_t DivideByParam(int32_t value, int32_t divisor) {
  if (divisor == 0) return 0;
  // The 64-bit quotient covers INT32_MIN / -1, which would overflow in 32 bits; Wrap brings it
  // back to INT32_MIN.
  return Wrap(static_cast<int64_t>(value) / divisor);
}

// Any side other than 1 and 2, neutral 3 included, gives 0. ControlChangeSides relies on this to
// recognise words that name no playing side.
int32_t OtherSide(int32_t side) { return side == 1 ? 2 : side == 2 ? 1 : 0; }
bool IsPlayingSide(int32_t side) { return side == 1 || side == 2; }

// RollUpTo (spread) + base: the draw happens before the sum is formed.
int32_t RollSpread(int32_t spread, int32_t base) {
  int32_t draw = RollUpTo(spread);
  return Wrap(static_cast<int64_t>(draw) + base);
}

// 50 + RollUpTo (spread) + spread / -2: a loyalty around the middle.
int32_t CenteredLoyalty(int32_t spread) {
  int32_t draw = RollUpTo(spread);
  // The halved spread truncates toward zero. With spread 20 a draw of 0 gives 40 and a draw of 20
  // gives 60; with spread 21 the lowest value is still 40.
  return Wrap(50 + static_cast<int64_t>(draw) + spread / -2);
}

// Two stages: a percent roll for the fixed 2C facility, then a table draw when that roll misses.
// The outputs are cleared first, so a failure leaves create 0 and an unset key.
int PickInitialFacility(int32_t raw_material, int32_t facilities_present, int32_t chance_param, int32_t table,
                        int32_t& create, TypeKey& type_key) {
  create = 0;
  type_key = TypeKey();
  int32_t left = Wrap(static_cast<int64_t>(raw_material) - facilities_present);
  // The chance grows with the raw material not yet covered by facilities: 6 raw material, 2
  // facilities and a parameter of 5 give 4 * 5 = 20 percent.
  if (RollPercentChance(Wrap(static_cast<int64_t>(left) * P(chance_param)))) {
    create = 1;
    type_key = TypeKey::Make(type_code::kProductionFacilityType2C, 1);
    return 1;
  }
  const TableEntry* entry = FindTableEntry(table, RollUpTo(100));
  if (entry == nullptr) return 0;
  // The table value is itself a type key. An unset key is a valid result meaning that nothing is
  // created, so the answer is still 1.
  type_key = TypeKey(static_cast<uint32_t>(entry->GetValue()));
  create = type_key.IsSet() ? 1 : 0;
  return 1;
}

// The garrison requirement before the uprising factor.
int32_t BaseTroopsRequired(int32_t side, int32_t loyalty, bool ossarak_nearby) {
  int32_t d = RequiredGarrison(loyalty);
  // Only side 2 gets the reduction, and the division truncates: a requirement of 5 with a divisor
  // of 2 becomes 2.
  if (side == 2 && ossarak_nearby) d = DivideByParam(d, P(7680));
  return d;
}

// Shared by the destruction and bombardment effects: the same side supplies both the threshold and
// the direction, and the kind selects one of two type ranges that meet at 0x92.
int PlanetEffect(int32_t side, bool kind90, int32_t threshold, int32_t amount, LoyaltyEffect& effect) {
  effect.type_low = kind90 ? 0x90 : 0x92;
  effect.type_high = kind90 ? 0x92 : 0x94;
  effect.threshold_side = side;
  effect.direction_side = side;
  effect.threshold = threshold;
  effect.amount = amount;
  return 1;
}

// The sides of a change of controller: s is the side whose parameters apply (the direction side).
// Answers 0 when the words do not name two playing sides.
bool ControlChangeSides(int32_t old_side, int32_t new_side, LoyaltyEffect& effect) {
  // A neutral 3 is replaced by the opponent of the other word. Old 3 and new 1 give threshold side
  // 2 and direction side 1; old 1 and new 3 give threshold side 1 and direction side 2. Two 3s end
  // as 0 and are refused. Equal playing sides would pass, so callers must rule them out first.
  int32_t threshold_side = old_side != 3 ? old_side : OtherSide(new_side);
  int32_t direction_side = new_side != 3 ? new_side : OtherSide(threshold_side);
  if (!IsPlayingSide(threshold_side) || !IsPlayingSide(direction_side)) return false;
  effect.threshold_side = threshold_side;
  effect.direction_side = direction_side;
  return true;
}

// The sum of a side parameter for each playing side that held or takes the system.
int32_t InvolvedSidesAmount(int32_t id, int32_t old_side, int32_t new_side) {
  // A change from 1 to 2 adds both sides' parameters; a change from 3 to 1 adds side 1's alone.
  int64_t amount = 0;
  if (old_side == 1 || new_side == 1) amount += PS(id, 1);
  if (old_side == 2 || new_side == 2) amount += PS(id, 2);
  return Wrap(amount);
}

// The chance is used twice, as the percent chance of any gain and as the spread of the first draw,
// so a larger chance makes a gain both likelier and larger. A miss answers 1 with out 0 and makes
// no further draws.
int RollRatingGain(int32_t chance, int32_t base_param, int32_t spread_param, int32_t& out) {
  out = 0;
  if (!RollPercentChance(chance)) return 1;
  // Separate statements fix the order of the two draws; inside one sum C++ would leave the order
  // open and the same generator state could give another result.
  int32_t first = RollUpTo(chance);
  int32_t second = RollUpTo(P(spread_param));
  out = Wrap(static_cast<int64_t>(P(base_param)) + first + second);
  return 1;
}

// The parameters come as base then spread, while RollSpread takes the spread first. A target held
// by the opposing side gains 0 and consumes no draw.
int32_t RollLoyaltyGain(int32_t side, int32_t target_side, int32_t equal_base, int32_t equal_spread,
                        int32_t neutral_base, int32_t neutral_spread) {
  if (side == target_side) return RollSpread(P(equal_spread), P(equal_base));
  if (target_side == 3) return RollSpread(P(neutral_spread), P(neutral_base));
  return 0;
}

// The floor value of a table for the key; 0 without an entry.
int LevelFromTable(int32_t table, int64_t key, int32_t& level) {
  // Keys are summed in 64 bits by the callers and wrapped only here. Without an entry level is
  // left untouched, so callers set its default beforehand.
  const TableEntry* entry = FindTableEntry(table, Wrap(key));
  if (entry == nullptr) return 0;
  level = entry->GetValue();
  return 1;
}

}  // namespace

// Travel.

int32_t MapDistance(MapPosition a, MapPosition b) {
  // The differences are widened before squaring, so large coordinates can't overflow the products.
  // Differences of 30 and 40 give a distance of 50.
  int64_t dx = static_cast<int64_t>(b.x) - a.x;
  int64_t dy = static_cast<int64_t>(b.y) - a.y;
  return static_cast<int32_t>(IntSqrt(static_cast<uint64_t>(dx * dx + dy * dy)));
}

// The distance is divided by parameter 5120 and then scaled by the rating as a percentage:
// distance 300 with a divisor of 10 and a rating of 100 takes 30 days.
int32_t ComputeTravelDays(MapPosition a, MapPosition b, int32_t rating) {
  int32_t distance = MapDistance(a, b);
  if (distance == 0) return 0;
  int32_t days = CheckedPercentOf(CheckedDivide(distance, P(5120)), rating);
  // Only an equal position takes 0 days; a short trip whose result comes down to 0 still costs one
  // day.
  return days == 0 ? 1 : days;
}

// Parameter 1 is the rating used when no unit's own rating applies, as in AssessWithdrawal.
int32_t ComputeDefaultTravelDays(MapPosition a, MapPosition b) { return ComputeTravelDays(a, b, P(1)); }

// Systems.

int32_t RollPopulatedType90() { return RollPercentChance(P(7730)); }
int32_t RollPopulatedType92() { return RollPercentChance(P(7731)); }

// Loyalty is one scale on which high values favour side 1. The roll is made in the side's own
// terms and mirrored for side 2, so a rolled 70 is stored as 30. Side 3 gets a value around 50,
// and any other side 0 without a draw.
int32_t InitialLoyaltyType90(int32_t side, bool initial_stronghold) {
  if (IsPlayingSide(side)) {
    int32_t spread = PS(initial_stronghold ? 7685 : 7683, side);
    int32_t base = PS(initial_stronghold ? 7684 : 7682, side);
    int32_t loyalty = RollSpread(spread, base);
    return side == 1 ? loyalty : Wrap(100 - static_cast<int64_t>(loyalty));
  }
  if (side == 3) return CenteredLoyalty(P(7764));
  return 0;
}

int32_t InitialLoyaltyType92() { return CenteredLoyalty(P(7765)); }

int32_t InitialEnergyType90() { return ClampInt(RollSpread(P(7722), P(7721)), P(7713), P(7714)); }

int32_t InitialEnergyType92() {
  // Two draws in fixed order are added to the base before the result is limited to the same energy
  // bounds as for type 90.
  int32_t first = RollUpTo(P(7726));
  int32_t second = RollUpTo(P(7727));
  return ClampInt(Wrap(static_cast<int64_t>(first) + second + P(7725)), P(7713), P(7714));
}

int32_t InitialRawMaterialType90(int32_t energy) {
  // Clamped twice: first to the raw material bounds, then with the energy as the upper limit. A
  // roll of 12 within 0 to 15 becomes 8 when the energy is 8, so the energy has to be rolled
  // before this is called.
  return ClampInt(ClampInt(RollSpread(P(7724), P(7723)), P(7711), P(7712)), P(7711), energy);
}

int32_t InitialRawMaterialType92(int32_t energy) {
  return ClampInt(ClampInt(RollSpread(P(7729), P(7728)), P(7711), P(7712)), P(7711), energy);
}

int32_t InitialControlShare(int32_t side, bool second_group) {
  if (IsPlayingSide(side)) return PS(second_group ? 7681 : 7680, side);
  if (side == 3) {
    if (second_group) return 0;
    // Side 3 takes what the four side shares leave of 100. Shares of 20 and 25 in the first group
    // and 10 and 15 in the second leave 30; the second group has no neutral share.
    return Wrap(100 - static_cast<int64_t>(PS(7680, 1)) - PS(7680, 2) - PS(7681, 1) - PS(7681, 2));
  }
  return 0;
}

int PickInitialFacilityType90(int32_t raw_material, int32_t facilities_present, int32_t& create,
                              TypeKey& type_key) {
  // The type 90 and type 92 versions differ only in the chance parameter and the table: 7766 with
  // table 1 here, 7767 with table 2 there.
  return PickInitialFacility(raw_material, facilities_present, 7766, 1, create, type_key);
}

int PickInitialFacilityType92(int32_t raw_material, int32_t facilities_present, int32_t& create,
                              TypeKey& type_key) {
  return PickInitialFacility(raw_material, facilities_present, 7767, 2, create, type_key);
}

int32_t ScaleLoyaltyChange(int32_t change, int32_t side, bool ossarak_nearby) {
  // Positive changes favour side 1 and negative ones side 2, so only a change in the given side's
  // own favour is reduced. With a divisor of 2, side 2's -9 becomes -4 while +9 passes unchanged.
  // A change smaller than the divisor becomes 0.
  if (ossarak_nearby && ((side == 1 && change > 0) || (side == 2 && change < 0))) {
    return DivideByParam(change, P(7681));
  }
  return change;
}

// The modifier is inverse to loyalty: a parameter of 50 gives 100 at loyalty 50 and 200 at loyalty
// 25. Loyalty 0 counts as 1 to keep the divisor nonzero.
int32_t ComputeProductionModifier(int32_t loyalty) { return CheckedMulDiv(P(7763), 100, loyalty == 0 ? 1 : loyalty); }

int32_t ComputeSmugglingPercent(int32_t side, int32_t loyalty, bool ossarak_nearby, int32_t capital_ships,
                                int32_t squadrons, int32_t regiments, int32_t battle_stations) {
  // One battle station, or loyalty above parameter 7732, stops smuggling whatever the other counts
  // are.
  if (battle_stations > 0 || loyalty > P(7732)) return 0;
  // The low band is tested first, then the high one; what lies between gets 7735.
  int32_t base = loyalty <= P(7736) ? P(7737) : loyalty > P(7734) ? P(7733) : P(7735);
  int64_t factor = side == 2 && ossarak_nearby ? P(7680) : 1;
  // Each ship, squadron and regiment lowers the base by its own weight. A base of 40 with 2 ships
  // at 5, 3 squadrons at 2 and 4 regiments at 3 leaves 12. The sign of the result then shows the
  // side: 12 for side 1, -12 for side 2.
  int32_t m = ClampPercent(Wrap(base - static_cast<int64_t>(capital_ships) * P(7686) -
                                static_cast<int64_t>(squadrons) * P(7687) -
                                static_cast<int64_t>(Wrap(regiments * factor)) * P(7688)));
  if (side == 1) return m;
  if (side == 2) return -m;
  return 0;
}

// One regiment for each started step of loyalty below parameter 7761. The step parameter is
// negated before use: with 7761 at 60 and 7762 at -10, loyalty 35 needs 25 / 10 rounded up, so 3
// regiments. At 60 or more none are needed.
int32_t RequiredGarrison(int32_t loyalty) {
  if (loyalty >= P(7761)) return 0;
  return CheckedCeilDivide(Wrap(static_cast<int64_t>(P(7761)) - loyalty), Wrap(-static_cast<int64_t>(P(7762))));
}

// The uprising factor counts only if the caller asks for it with apply_factor; otherwise the
// uprising flag has no effect.
int32_t ComputeTroopsRequired(int32_t side, int32_t loyalty, bool ossarak_nearby, bool uprising,
                              bool apply_factor) {
  int32_t d = BaseTroopsRequired(side, loyalty, ossarak_nearby);
  if (!apply_factor) return d;
  return Wrap(static_cast<int64_t>(d) * (uprising ? P(7682) : 1));
}

int32_t UprisingMargin(int32_t side, int32_t loyalty, bool ossarak_nearby, bool apply_factor, bool uprising,
                       int32_t regiments_present) {
  int32_t d = BaseTroopsRequired(side, loyalty, ossarak_nearby);
  int64_t factor = apply_factor && uprising ? P(7682) : 1;
  // Positive means regiments to spare, negative a shortfall. Five regiments against a requirement
  // of 3 doubled by an uprising give -1.
  return Wrap(regiments_present - static_cast<int64_t>(Wrap(d * factor)));
}

// The plain requirement, without the side 2 division and the uprising factor.
int32_t InitialGarrisonCount(int32_t loyalty) { return RequiredGarrison(loyalty); }

int32_t ComputeTroopWithdrawPercent(int32_t capital_ships, int32_t squadrons) {
  // Only the lower end is limited: 3 ships at 10 and 4 squadrons at 5 leave 50, and larger forces
  // stop at 0.
  return ClampNonNegative(Wrap(100 - static_cast<int64_t>(capital_ships) * P(7684) -
                               static_cast<int64_t>(squadrons) * P(7685)));
}

int32_t LoyaltyControlSide(int32_t loyalty) {
  // The same threshold is applied from both ends of the scale. At 60, loyalty 60 and above is side
  // 1, 40 and below is side 2, and 41 to 59 is 3.
  if (loyalty >= P(7760)) return 1;
  if (100 - static_cast<int64_t>(loyalty) >= P(7760)) return 2;
  return 3;
}

// A higher score comes from a larger garrison requirement, two rolls and the two values; regiments
// and special regiments lower it. Both draws are made in any case, so the generator advances
// equally on every call.
int RollUnrestOutcome(int32_t side, int32_t loyalty, bool ossarak_nearby, int32_t regiments,
                      int32_t special_regiments, int32_t value_a, int32_t value_b, int32_t& first,
                      int32_t& second) {
  first = 0;
  second = 0;
  int32_t r1 = RollUpTo(P(7708));
  int32_t r2 = RollUpTo(P(7708));
  int64_t factor = ossarak_nearby ? P(7680) : 1;
  // The nearby factor multiplies the regiments of side 2 only; the special regiments are not
  // multiplied for either side.
  int64_t counted_regiments = Wrap(regiments * (side == 2 ? factor : 1));
  int64_t score = static_cast<int64_t>(RequiredGarrison(loyalty)) + r2 + P(7707) + r1 + P(7707) + value_a +
                  value_b - special_regiments - counted_regiments;
  // Table 41 is consulted only when table 40 had an entry. A missing entry leaves its level at 0
  // and the answer is still 1.
  if (LevelFromTable(40, score, first)) LevelFromTable(41, score, second);
  return 1;
}

int RollRevealLevel(int32_t& level) {
  level = 0;
  // Unlike RollUnrestOutcome, a missing table entry is passed on as 0.
  return LevelFromTable(42, RollSpread(P(7710), P(7709)), level);
}

int RollDisasterLoss(int32_t& out) {
  out = RollPercentChance(P(7716));
  return 1;
}

// Every point of raw material and energy gets one roll, so neither value can lose more than it
// has. Both inputs are replaced only at the end.
int ApplyDisasterDamage(int32_t& raw_material, int32_t& energy) {
  const int32_t r = raw_material;
  const int32_t e = energy;
  int32_t lost_r = 0;
  int32_t lost_e = 0;
  const int32_t chance = P(7715);
  const int32_t rounds = MaxInt(r, e);
  for (int32_t i = 0; i < rounds; ++i) {
    // The chance is the points still left times the parameter, so it falls as losses mount. With 3
    // and 5 points and a parameter of 2 the first roll has 16 percent, and after one loss the next
    // has 14.
    if (i < r) lost_r += RollPercentChance(Wrap((static_cast<int64_t>(r) + e - lost_e - lost_r) * chance));
    if (i < e) lost_e += RollPercentChance(Wrap(chance * (static_cast<int64_t>(e) + r - lost_e - lost_r)));
  }
  // A disaster costs at least one point, taken from raw material if there is any, else from
  // energy. With both at 0 nothing is lost.
  if (lost_r == 0 && lost_e == 0) {
    if (r > 0) {
      lost_r = 1;
    } else if (e > 0) {
      lost_e = 1;
    }
  }
  raw_material = r - lost_r;
  energy = e - lost_e;
  // Raw material may not exceed energy: 5 left beside an energy of 3 is cut to 3.
  if (raw_material > energy) raw_material = energy;
  return 1;
}

int ApplyResourceIncident(int32_t& raw_material, int32_t& energy, bool may_lose_raw_material,
                          bool may_lose_energy) {
  int32_t kind = 0;
  // Table 43 turns a percent roll into the kind of incident. Without an entry the answer is 0 and
  // both values stay as they were.
  if (!LevelFromTable(43, RollPercent(), kind)) return 0;
  switch (kind) {
    case 1:
      // Kinds 1 and 2 take a point, only with the caller's permission and above the lower bound.
      // Kinds 3 and 4 add one and ignore the two flags.
      if (may_lose_raw_material && raw_material > P(7711)) --raw_material;
      break;
    case 2:
      if (may_lose_energy && energy > P(7713)) --energy;
      break;
    case 3:
      // The gain has two limits, the general maximum and the present energy.
      if (raw_material < P(7712) && raw_material < energy) ++raw_material;
      break;
    case 4:
      if (energy < P(7714)) ++energy;
      break;
    default:
      break;
  }
  return 1;
}

int RollInformantIncident(int32_t loyalty, int32_t& out) {
  // The roll is inverted: a hit on the loyalty percentage gives 0, so loyalty 80 leaves a 20
  // percent chance of 1.
  out = RollPercentChance(loyalty) ? 0 : 1;
  return 1;
}

int32_t GetDefenseFacility24Limit() { return P(7683); }
// The bonus is all or nothing and stops exactly at the threshold.
int32_t GarrisonLoyaltyBonus(int32_t loyalty) { return loyalty < P(7690) ? P(7689) : 0; }
int32_t GetBombardLoyaltyLoss() { return P(7705); }
// One parameter serves both directions: unchanged with the flag set, negated without it.
int32_t HeadquartersMoveLoyaltyChange(bool flag) { return flag ? P(7706) : Wrap(-static_cast<int64_t>(P(7706))); }

// Loyalty-effect builders.

int PlanetDestructionEffect(int32_t side, bool kind90, LoyaltyEffect& effect) {
  // The effect is reset before the side is tested, so a refused call leaves a reset effect and no
  // values of an earlier use. The other builders do the same.
  effect.Reset();
  if (!IsPlayingSide(side)) return 0;
  return PlanetEffect(side, kind90, P(kind90 ? 5124 : 5122), P(kind90 ? 5123 : 5121), effect);
}

int BombardmentEffect(int32_t side, bool kind90, LoyaltyEffect& effect) {
  effect.Reset();
  if (!IsPlayingSide(side)) return 0;
  // These are side parameters. PS(5128, side) here is not the P(5128) that HeadquartersLostEffect
  // reads.
  return PlanetEffect(side, kind90, PS(kind90 ? 5131 : 5129, side), PS(kind90 ? 5130 : 5128, side), effect);
}

// Turns the strengths and the two values into one loyalty effect. Each value is weighted by a
// percentage that depends on how uneven the strengths are, the weighted values form a swing seen
// from the given side, and the sign of the swing decides whom the effect favours.
int BattleBalanceEffect(int32_t strength_1, int32_t strength_2, int32_t side, int32_t value_1, int32_t value_2,
                        LoyaltyEffect& effect) {
  effect.Reset();
  if (!IsPlayingSide(side)) return 0;
  // w is the stronger side (side 2 on a tie), o the other.
  const int32_t w = strength_2 < strength_1 ? 1 : 2;
  const int32_t o = OtherSide(w);
  const int32_t big = MaxInt(strength_1, strength_2);
  const int32_t margin = Wrap(static_cast<int64_t>(big) - MinInt(strength_1, strength_2));
  int32_t g = 0;
  int32_t h = 0;
  if (big > 0) {
    // The stronger side's percentage rises with the margin and the weaker side's falls. Strengths
    // 80 and 60 have a margin of a quarter: 5138 at 40 and 5139 at 20 give g = 45, while 5140 at
    // 40 and 5141 at 20 give h = 55.
    g = Wrap(static_cast<int64_t>(PS(5138, w)) + CheckedMulDiv(PS(5139, w), margin, big));
    h = Wrap(static_cast<int64_t>(PS(5141, o)) + PS(5140, o) - CheckedMulDiv(PS(5141, o), margin, big));
  }
  const int32_t l = CheckedPercentOf(w == 1 ? value_1 : value_2, g);
  const int32_t m = CheckedPercentOf(o == 1 ? value_1 : value_2, h);
  // The opponent's weighted value counts double and the side's own is subtracted. With l = 30 and
  // m = 40 the stronger side gets 80 - 30 = 50, the weaker 60 - 40 = 20.
  const int32_t swing = side == w ? Wrap(2 * static_cast<int64_t>(m) - l) : Wrap(2 * static_cast<int64_t>(l) - m);
  const int32_t x = DivideByParam(swing, P(5152));
  // A negative result turns the effect around to the other side, and the amount becomes its
  // magnitude, limited by the favoured side's maximum.
  effect.direction_side = x >= 0 ? side : OtherSide(side);
  effect.amount = ClampInt(Wrap(x < 0 ? -static_cast<int64_t>(x) : x), 0, PS(5137, effect.direction_side));
  // The threshold belongs to the side that the effect works against, so it is set after the
  // direction is known.
  effect.threshold_side = OtherSide(effect.direction_side);
  effect.threshold = PS(5136, effect.threshold_side);
  return 1;
}

// The low two bits of a control word hold the side and the bits 0x30 tell whether a garrison side
// is set. From 0x01 to 0x12 the side goes from 1 to 2 with a garrison only in the new word, which
// selects 5185 and 5184 for side 2.
int ControlChangeEffect(int32_t old_control, int32_t new_control, LoyaltyEffect& effect) {
  effect.Reset();
  const int32_t old_side = old_control & 3;
  const int32_t new_side = new_control & 3;
  // The same side before and after is a success with a reset effect, unlike the 0 for words that
  // name no playing side.
  if (old_side == new_side) return 1;
  if (!ControlChangeSides(old_side, new_side, effect)) {
    effect.Reset();
    return 0;
  }
  const int32_t s = effect.direction_side;
  const bool old_g = (old_control & 0x30) != 0;
  const bool new_g = (new_control & 0x30) != 0;
  if (old_g && new_g) {
    effect.threshold = PS(5189, s);
    effect.amount = PS(5188, s);
  } else if (old_g) {
    effect.threshold = PS(5187, s);
    effect.amount = PS(5186, s);
  } else if (new_g) {
    effect.threshold = PS(5185, s);
    effect.amount = PS(5184, s);
  } else {
    effect.threshold = PS(5153, s);
    // Without a garrison in either word the amount can add both sides' parameters, while the
    // threshold still comes from the direction side alone.
    effect.amount = InvolvedSidesAmount(5152, old_side, new_side);
  }
  return 1;
}

// Works like ControlChangeEffect but ignores the garrison bits: one pair of parameters covers
// every change of side.
int CapitalControlChangeEffect(int32_t old_control, int32_t new_control, LoyaltyEffect& effect) {
  effect.Reset();
  const int32_t old_side = old_control & 3;
  const int32_t new_side = new_control & 3;
  if (old_side == new_side) return 1;
  if (!ControlChangeSides(old_side, new_side, effect)) {
    effect.Reset();
    return 0;
  }
  effect.threshold = PS(5155, effect.direction_side);
  effect.amount = InvolvedSidesAmount(5154, old_side, new_side);
  return 1;
}

int HeadquartersDepartureEffect(LoyaltyEffect& effect) {
  effect.Reset();
  // HeadquartersLostEffect leaves this field as Reset set it; only the departure is tied to a
  // controller.
  effect.required_controller = 1;
  effect.threshold_side = 1;
  effect.threshold = P(5126);
  effect.direction_side = 1;
  effect.amount = P(5125);
  return 1;
}

int HeadquartersLostEffect(LoyaltyEffect& effect) {
  effect.Reset();
  effect.threshold_side = 1;
  effect.threshold = P(5128);
  effect.direction_side = 1;
  effect.amount = P(5127);
  return 1;
}

// Assault and bombardment.

int RollAssaultStrengthChance(int32_t strength, int32_t& out) {
  // The strength divided by parameter 512 is the percent chance: strength 60 with a divisor of 2
  // gives 30 percent.
  out = RollPercentChance(DivideByParam(strength, P(512)));
  return 1;
}

int ResolveAssaultRound(int32_t attack, int32_t attack_bonus, int32_t defence, int32_t defence_bonus,
                        int32_t& low, int32_t& high) {
  low = 0;
  high = 0;
  int32_t draw = RollUpTo(P(514));
  // Each bonus is divided and truncated on its own before the difference is taken: bonuses 9 and 7
  // with a divisor of 4 add 2 - 1 = 1, where dividing their difference would add 0.
  int32_t s = Wrap(static_cast<int64_t>(attack) + DivideByParam(attack_bonus, P(513)) + draw - defence -
                   DivideByParam(defence_bonus, P(513)));
  // The two results are tested separately, so a total strictly between the two thresholds leaves
  // both at 0.
  low = P(515) >= s ? 1 : 0;
  high = s >= P(516) ? 1 : 0;
  return 1;
}

int CountAssaultHits(int32_t n, int32_t& out) {
  out = 0;
  // One roll per attempt; a count of 0 or less makes no roll and gives 0.
  for (int32_t i = 0; i < n; ++i) out += RollPercentChance(P(517));
  return 1;
}

// One draw over a combined list: the available candidates first, then option a, then option b.
// With 3 candidates and both options, draws 0 to 2 pick a candidate, 3 picks a and 4 picks b.
// Without option a, draw 3 picks b.
int PickAssaultTarget(int32_t candidates, int32_t excluded, bool option_a, bool option_b, int32_t& picked,
                      int32_t& index, int32_t& out_a, int32_t& out_b) {
  picked = 0;
  index = 0;
  out_a = 0;
  out_b = 0;
  const int64_t available = static_cast<int64_t>(candidates) - excluded;
  const int64_t n = available + (option_a ? 1 : 0) + (option_b ? 1 : 0);
  // With nothing to choose from the answer is 1 with every output 0, and no draw is made.
  if (n <= 0 || n > 0x7FFFFFFF) return 1;
  const int32_t k = RollUpTo(static_cast<int32_t>(n - 1));
  if (k < available) {
    picked = 1;
    index = k;
  } else if (k == available && option_a) {
    out_a = 1;
  } else if (option_b) {
    out_b = 1;
  }
  return 1;
}

int BombardShotCount(int32_t count, int32_t strength, int32_t& out) {
  // Each unit has one shot plus one for every full step of strength: 3 units of strength 25 with a
  // step of 10 fire 3 * (2 + 1) = 9.
  out = Wrap(static_cast<int64_t>(count) * Wrap(static_cast<int64_t>(DivideByParam(strength, P(1536))) + 1));
  return 1;
}

int BombardTargetCount(int32_t count, int32_t strength, int32_t& out) {
  out = Wrap(static_cast<int64_t>(count) * Wrap(static_cast<int64_t>(DivideByParam(strength, P(1537))) + 1));
  return 1;
}

int RollBombardEvade(int32_t value, int32_t& out) {
  // A fresh draw between the two parameters has to exceed the value, so a higher value makes a
  // result of 1 less likely.
  out = value < RollInRange(P(1538), P(1539)) ? 1 : 0;
  return 1;
}

int RollBombardDefence(int32_t& out) {
  out = RollPercentChance(P(1542));
  return 1;
}

// Characters.

int MeetsFastHealVyre(int32_t vyre, int32_t& out) {
  out = vyre >= P(2560) ? 1 : 0;
  return 1;
}

int MeetsVyreOrderThreshold(int32_t vyre) { return vyre >= P(2579) ? 1 : 0; }
int MeetsVyreDiscoveryThreshold(int32_t vyre) { return vyre >= P(2580) ? 1 : 0; }
int MeetsVyreUserThreshold(int32_t vyre) { return vyre >= P(2581) ? 1 : 0; }

int RollRatingGain1(int32_t rating, int32_t& out) {
  // The chance is the distance to 100 but at least parameter 2565: rating 70 gives 30, and rating
  // 95 with a minimum of 10 gives 10. High ratings, even above 100, therefore keep a chance to
  // gain.
  return RollRatingGain(MaxInt(P(2565), Wrap(100 - static_cast<int64_t>(rating))), 2566, 2567, out);
}

int RollRatingGain2(int32_t rating, int32_t& out) {
  return RollRatingGain(MaxInt(P(2568), Wrap(100 - static_cast<int64_t>(rating))), 2569, 2570, out);
}

int RollRatingGain3(int32_t rating, int32_t target, int32_t& out) {
  // Here the distance is measured to the given target instead of 100; at or past the target the
  // minimum chance remains.
  return RollRatingGain(MaxInt(P(2571), Wrap(static_cast<int64_t>(target) - rating)), 2572, 2573, out);
}

// The rating plays no part here: parameter 2574 is both the percent chance and the spread of the
// first draw.
int RollFlatRatingGain(int32_t& out) {
  out = 0;
  if (!RollPercentChance(P(2574))) return 1;
  int32_t first = RollUpTo(P(2574));
  int32_t second = RollUpTo(P(2576));
  out = Wrap(static_cast<int64_t>(P(2575)) + first + second);
  return 1;
}

int RollMinorCharacterChance(int32_t& out) {
  out = RollPercentChance(P(2577));
  return 1;
}

int MapCommandIndex(int32_t code, int32_t& out) {
  out = 0;
  // The four codes 608 to 611 map to 0 to 3. Any other code answers 0, which tells it apart from
  // code 608, whose index is also 0.
  if (code < 608 || code > 611) return 0;
  out = code - 608;
  return 1;
}

int32_t SystemControlCharacterShift(int32_t side, int32_t value_1, int32_t value_2) {
  if (!IsPlayingSide(side)) return 0;
  // The leading figure for side 1 is value_2 and for side 2 value_1. It enters both the difference
  // and the second term, each truncated separately: 30 against 10 with a divisor of 4 gives 5 + 7
  // = 12.
  const int32_t own = side == 1 ? value_2 : value_1;
  const int32_t other = side == 1 ? value_1 : value_2;
  const int32_t divisor = PS(2560, side);
  return Wrap(static_cast<int64_t>(DivideByParam(Wrap(static_cast<int64_t>(own) - other), divisor)) +
              DivideByParam(own, divisor));
}

int32_t RollControlChangeCharacterShift(int32_t side, bool for_new_controller) {
  // The old controller, or a side that isn't playing, gets 0 without using a draw.
  if (!for_new_controller || !IsPlayingSide(side)) return 0;
  return RollSpread(PS(2561, side), PS(2562, side));
}

int32_t RollHeadquartersCharacterShift() { return RollSpread(P(2592), P(2593)); }

int RollStoryCharacterGain(int32_t& out) {
  out = RollSpread(P(3080), P(3079));
  return 1;
}

int RollEscapeChance(int32_t a, int32_t b, int32_t c, int32_t d, int32_t& out) {
  // The first two values raise the key into table 44 and the last two lower it.
  return RollTableEntryChance(44, Wrap(static_cast<int64_t>(a) + b - c - d), out);
}

// Processing facilities.

int ComputeProcessingTime(int32_t base_days, int32_t capacity, int32_t allocated, int32_t production_modifier,
                          bool not_in_startup_cycle, int32_t& days) {
  const int32_t d = CheckedPercentOf(capacity, P(param::kProductionAllocationPercent));
  // A share that comes out as 0 counts as 1, so small capacities can't divide by zero.
  const int32_t e = CheckedCeilDivide(allocated, d == 0 ? 1 : d);
  const int32_t t = CheckedPercentOf(Wrap(static_cast<int64_t>(base_days) + e), production_modifier);
  if (not_in_startup_cycle) {
    days = t;
  } else {
    int32_t draw = RollUpTo(t);
    // During start-up the time is scattered, half of the total plus a draw up to the total: 14
    // days become 7 plus the draw. Outside start-up no draw is used.
    days = Wrap(static_cast<int64_t>(t / 2) + draw);
  }
  return 1;
}

// Missions.

int RollMissionOdds(int32_t a, int32_t b, int32_t c, bool second_table, int32_t& success, int32_t& percent) {
  // Only a percentage of b is subtracted, while c counts in full. The flag changes the table, not
  // the key.
  const int32_t key = Wrap(static_cast<int64_t>(a) - c - CheckedPercentOf(b, P(3588)));
  return RollTableChance(second_table ? 11 : 10, key, success, percent);
}

int RollMissionOdds12(int32_t a, int32_t b, int32_t c, int32_t d, int32_t& success, int32_t& percent) {
  const int32_t key = Wrap(static_cast<int64_t>(a) - c - d - CheckedPercentOf(b, P(3589)) - P(3584));
  return RollTableChance(12, key, success, percent);
}

int RollMissionBonusChance(int32_t a, int32_t b, int32_t& success, int32_t& percent) {
  success = 0;
  percent = 0;
  // If either input is 0 there is no bonus: both outputs stay 0 and no roll is made.
  if (a == 0 || b == 0) return 1;
  percent = Wrap(static_cast<int64_t>(a) + b + P(3587));
  // A percentage of 0 or less is still reported, but it can't succeed and uses no roll.
  if (percent > 0) success = RollPercentChance(percent);
  return 1;
}

int RollMissionComplement(int32_t a, int32_t& success, int32_t& percent) {
  percent = Wrap(100 - static_cast<int64_t>(a));
  success = RollPercentChance(percent);
  return 1;
}

int RollMissionPlain(int32_t a, int32_t& success, int32_t& percent) {
  percent = a;
  success = RollPercentChance(a);
  return 1;
}

int MeetsMissionThreshold3585(int32_t a) { return a >= P(3585) ? 1 : 0; }
int MeetsMissionThreshold3586(int32_t a) { return a >= P(3586) ? 1 : 0; }
int32_t MissionScaled6144(int32_t a) { return DivideByParam(a, P(6144)); }
// Negated after the truncating division, so its magnitude matches MissionScaled6144.
int32_t MissionScaledNegative6144(int32_t a) { return Wrap(-static_cast<int64_t>(DivideByParam(a, P(6144)))); }
int32_t GetMissionParam6145() { return P(6145); }

int RollMissionDuration6152(int32_t& out) {
  out = RollSpread(P(6153), P(6152));
  return 1;
}

// Each mission type combines the ratings into its own key and table. The level starts at 0 and
// stays there when the type is unknown or the table has no entry, both answered with 0.
int MissionSuccessLevel(uint32_t mission_type_code, const MissionRatings& ratings, int32_t& level) {
  level = 0;
  const int64_t a = ratings.a;
  const int64_t b = ratings.b;
  const int64_t c = ratings.c;
  switch (mission_type_code) {
    case type_code::kMissionDiplomacy:
      return LevelFromTable(20, a + c - b, level);
    case type_code::kMissionRescue:
      return LevelFromTable(21, a, level);
    case type_code::kMissionSabotage:
      // The sum is wrapped to 32 bits before it is halved, so an overflowing sum keeps the result
      // of 32-bit arithmetic.
      return LevelFromTable(22, Wrap(a + b) / 2, level);
    case type_code::kMissionEspionage:
      return LevelFromTable(23, a, level);
    case type_code::kMissionRecruit:
      return LevelFromTable(24, a - b, level);
    case type_code::kMissionAbduction:
      return LevelFromTable(25, a - b, level);
    case type_code::kMissionIncite:
      return LevelFromTable(26, a - b - c, level);
    case type_code::kMissionOssSabotage:
      return LevelFromTable(27, Wrap(a + b) / 2, level);
    case type_code::kMissionSubdue:
      return LevelFromTable(28, a + c - b, level);
    case type_code::kMissionAssassination:
      return LevelFromTable(29, a - b, level);
    case type_code::kMissionResearch:
      // Research and Velari training use no table: the level is the rating itself or the
      // difference b - a, which may be negative.
      level = ratings.a;
      return 1;
    case type_code::kMissionVelariTraining:
      level = Wrap(b - a);
      return 1;
    default:
      return 0;
  }
}

int PalaceMissionScore(int32_t a, int32_t b, int32_t& out) {
  // The two parts have separate divisors and are truncated before they are added.
  out = Wrap(static_cast<int64_t>(DivideByParam(a, P(6154))) + DivideByParam(b, P(6155)));
  return 1;
}

int RollEspionageDetail(bool run, bool second, bool third, int32_t& value, int32_t& set, int32_t& deep) {
  value = 0;
  set = 0;
  deep = 0;
  if (!run) return 1;
  // The third flag takes precedence over the second when both are set; either of them sets deep.
  // Without run everything stays 0 and no draw is made.
  const int32_t spread = P(third ? 6181 : second ? 6179 : 6177);
  const int32_t base = P(third ? 6180 : second ? 6178 : 6176);
  value = RollSpread(spread, base);
  set = 1;
  deep = second || third ? 1 : 0;
  return 1;
}

int RollResearchGain(int32_t& out) {
  out = RollSpread(P(6172), P(6171));
  return 1;
}

int RollVyreTrainingGain(int32_t current, int32_t potential, int32_t& value) {
  value = current;
  if (current < potential) {
    int32_t gap = Wrap(static_cast<int64_t>(potential) - current);
    // The gain is a draw up to a percentage of the gap that remains: from 40 toward 90 at 20
    // percent the value lands between 40 and 50. At or above the potential it stays as it is.
    value = RollSpread(CheckedPercentOf(gap, P(6173)), current);
  }
  return 1;
}

int ZelvothTrainingBoost(int32_t a, int32_t& out) {
  out = Wrap(static_cast<int64_t>(a) + CheckedPercentOf(a, P(6174)));
  return 1;
}

int ZelvothTrainingBoostScaled(int32_t a, int32_t b, int32_t& out) {
  // The percentage itself comes from b: with a = 60, b = 50 and a divisor of 5 it is 10 percent,
  // giving 66.
  out = Wrap(static_cast<int64_t>(a) + CheckedPercentOf(a, DivideByParam(b, P(6175))));
  return 1;
}

int32_t RollDiplomacyLoyaltyGain(int32_t side, int32_t target_side) {
  // The ids go in as base and spread for a target of the same side, then base and spread for a
  // neutral one. RollSubdualLoyaltyGain follows the same order with 6187 to 6190.
  return RollLoyaltyGain(side, target_side, 6183, 6184, 6185, 6186);
}

int32_t RollSubdualLoyaltyGain(int32_t side, int32_t target_side) {
  return RollLoyaltyGain(side, target_side, 6187, 6188, 6189, 6190);
}

}  // namespace qor

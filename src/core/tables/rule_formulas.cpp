// The numeric rules of the game: small formulas over the rule parameters, the rules tables and the rules' rolls.
#include "core/tables/rule_formulas.h"

#include "core/tables/checked_arithmetic.h"
#include "core/tables/g_data_tables.h"
#include "core/tables/game_parameters.h"
#include "core/tables/table_entry.h"

namespace qor {

namespace {

// The formulas below take their general parameters from the current campaign's loaded slots, not
// from table 60, so they follow the last reset. An id without a value counts as 0.
int32_t P(int32_t id) { return GetGeneralParamSlot(id); }
int32_t PS(int32_t id, int32_t side) { return GetSideParamSlot(id, side); }

// The rules compute in 32 bits; sums and products are formed in 64 bits and wrapped back, which gives the
// same bits as 32-bit machine arithmetic without undefined overflow.
int32_t Wrap(int64_t value) { return static_cast<int32_t>(value); }

// A plain truncating division by a rule parameter. The loaders refuse a zero divisor; should one slip
// through (a failed load that was ignored), the quotient is 0 rather than a crash.
int32_t DivideByParam(int32_t value, int32_t divisor) {
  if (divisor == 0) return 0;
  // The 64-bit quotient keeps the lowest 32-bit value divided by -1 defined. Division truncates
  // toward zero: -7 by 2 gives -3.
  return Wrap(static_cast<int64_t>(value) / divisor);
}

// Neutral (3) and unknown (0) have no opposite and give 0.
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
  // The last term pulls the draw back by half the spread: with spread 20 and a draw of 10 the
  // result is 50 + 10 - 10 = 50. An odd spread truncates, so 15 takes off 7.
  return Wrap(50 + static_cast<int64_t>(draw) + spread / -2);
}

// Tries a facility of type 2C first and falls back to a table draw. The answer is 0 only when the
// table has no entry for the draw; whether something is to be built is told by create.
int PickInitialFacility(int32_t raw_material, int32_t facilities_present, int32_t chance_param, int32_t table,
                        int32_t& create, TypeKey& type_key) {
  create = 0;
  type_key = TypeKey();
  int32_t left = Wrap(static_cast<int64_t>(raw_material) - facilities_present);
  // The chance grows with the raw material that no facility uses yet: 8 raw material, 3 facilities
  // and a parameter of 10 give (8 - 3) * 10 = 50 percent.
  if (RollPercentChance(Wrap(static_cast<int64_t>(left) * P(chance_param)))) {
    create = 1;
    type_key = TypeKey::Make(type_code::kProductionFacilityType2C, 1);
    return 1;
  }
  // This second draw is made only when the first roll fails, so the two paths use up different
  // numbers of random draws.
  const TableEntry* entry = FindTableEntry(table, RollUpTo(100));
  if (entry == nullptr) return 0;
  type_key = TypeKey(static_cast<uint32_t>(entry->GetValue()));
  // An entry may hold an unset key, which means no facility: create is then 0 although the answer
  // is 1.
  create = type_key.IsSet() ? 1 : 0;
  return 1;
}

// The garrison requirement before the uprising factor.
int32_t BaseTroopsRequired(int32_t side, int32_t loyalty, bool ossarak_nearby) {
  int32_t d = RequiredGarrison(loyalty);
  // Only side 2 gets the reduction, and the quotient is cut: with a factor of 2, a need of 5
  // becomes 2.
  if (side == 2 && ossarak_nearby) d = DivideByParam(d, P(param::kBattleStationFactor));
  return d;
}

// Narrows the default type window [0x90, 0x98) to two codes, 0x90..0x91 or 0x92..0x93. The side
// tested against the threshold is also the side that gains, so it gains only where its loyalty is
// still below the threshold.
int PlanetEffect(int32_t side, bool kind90, int32_t threshold, int32_t amount, LoyaltyEffect& effect) {
  effect.type_low = kind90 ? 0x90 : 0x92;
  effect.type_high = kind90 ? 0x92 : 0x94;
  effect.threshold_side = side;
  effect.direction_side = side;
  effect.threshold = threshold;
  effect.amount = amount;
  return 1;
}

// The sides of a change of controller: the threshold side is the old controller (for a neutral one, the
// side other than the new), the direction side the new controller (for a neutral one, the side other than
// the threshold side); the direction side's parameters apply. A word whose side code is 0 (unknown) still
// makes an effect: its side comes out as 0, whose parameters read as 0, and the application skips it.
void ControlChangeSides(int32_t old_side, int32_t new_side, LoyaltyEffect& effect) {
  effect.threshold_side = old_side != 3 ? old_side : OtherSide(new_side);
  // Uses the threshold side set just above, so the order matters. From side 1 to neutral the
  // threshold side is 1 and the direction side 2; from neutral to side 2 the result is the same
  // pair.
  effect.direction_side = new_side != 3 ? new_side : OtherSide(effect.threshold_side);
}

// The sum of a side parameter for each playing side that held or takes the system.
int32_t InvolvedSidesAmount(int32_t id, int32_t old_side, int32_t new_side) {
  // A change from side 1 to side 2 adds both sides' values, one from neutral to side 2 only the
  // value of side 2.
  int64_t amount = 0;
  if (old_side == 1 || new_side == 1) amount += PS(id, 1);
  if (old_side == 2 || new_side == 2) amount += PS(id, 2);
  return Wrap(amount);
}

// The chance is a value, but base_param and spread_param are parameter ids. The chance serves
// twice, as the percent to pass and as the range of the first draw: chance 30, base 1 and draws of
// 12 and 3 give 16. A failed roll still answers 1, with out 0.
int RollRatingGain(int32_t chance, int32_t base_param, int32_t spread_param, int32_t& out) {
  out = 0;
  if (!RollPercentChance(chance)) return 1;
  int32_t first = RollUpTo(chance);
  int32_t second = RollUpTo(P(spread_param));
  out = Wrap(static_cast<int64_t>(P(base_param)) + first + second);
  return 1;
}

// The last four arguments are parameter ids. A system of the own side uses the equal pair, a
// neutral one (3) the neutral pair; for the opposing side the gain is 0 and no random number is
// drawn.
int32_t RollLoyaltyGain(int32_t side, int32_t target_side, int32_t equal_base, int32_t equal_spread,
                        int32_t neutral_base, int32_t neutral_spread) {
  if (side == target_side) return RollSpread(P(equal_spread), P(equal_base));
  if (target_side == 3) return RollSpread(P(neutral_spread), P(neutral_base));
  return 0;
}

// The floor value of a table for the key; 0 without an entry.
int LevelFromTable(int32_t table, int64_t key, int32_t& level) {
  const TableEntry* entry = FindTableEntry(table, Wrap(key));
  // The level is left untouched on a miss, so callers must set it to their default beforehand.
  if (entry == nullptr) return 0;
  level = entry->GetValue();
  return 1;
}

}  // namespace

// Travel.

int32_t MapDistance(MapPosition a, MapPosition b) {
  // Widened before the subtraction, so coordinates far apart cannot overflow. From (0, 0) to (30,
  // 40) the sum is 900 + 1600 = 2500 and the distance 50.
  int64_t dx = static_cast<int64_t>(b.x) - a.x;
  int64_t dy = static_cast<int64_t>(b.y) - a.y;
  return static_cast<int32_t>(IntSqrt(static_cast<uint64_t>(dx * dx + dy * dy)));
}

int32_t ComputeTravelDays(MapPosition a, MapPosition b, int32_t rating) {
  int32_t distance = MapDistance(a, b);
  if (distance == 0) return 0;
  // The rating is a percentage of the basic time: distance 100, divisor 10 and rating 80 give 80
  // percent of 10, which is 8 days.
  int32_t days = CheckedPercentOf(CheckedDivide(distance, P(param::kTravelSpeedDivisor)), rating);
  // Only a trip within one position takes 0 days; a short trip that works out at 0 is raised to 1.
  return days == 0 ? 1 : days;
}

int32_t ComputeDefaultTravelDays(MapPosition a, MapPosition b) {
  return ComputeTravelDays(a, b, P(param::kDefaultTravelFactor));
}

// Systems.

int32_t RollPopulatedType90() { return RollPercentChance(P(param::kPopulatedChance90)); }
int32_t RollPopulatedType92() { return RollPercentChance(P(param::kPopulatedChance92)); }

int32_t InitialLoyaltyType90(int32_t side, bool initial_stronghold) {
  if (IsPlayingSide(side)) {
    int32_t spread =
        PS(initial_stronghold ? side_param::kStrongholdLoyaltySpread90 : side_param::kLoyaltySpread90, side);
    int32_t base = PS(initial_stronghold ? side_param::kStrongholdLoyaltyBase90 : side_param::kLoyaltyBase90, side);
    int32_t loyalty = RollSpread(spread, base);
    // Loyalty is kept on one scale that counts toward side 1, so side 2's roll is mirrored: 70 for
    // side 2 is stored as 30. LoyaltyControlSide reads the same scale.
    return side == 1 ? loyalty : Wrap(100 - static_cast<int64_t>(loyalty));
  }
  if (side == 3) return CenteredLoyalty(P(param::kNeutralLoyaltySpread90));
  return 0;
}

int32_t InitialLoyaltyType92() { return CenteredLoyalty(P(param::kLoyaltySpread92)); }

int32_t InitialEnergyType90() {
  return ClampInt(RollSpread(P(param::kEnergySpread90), P(param::kEnergyBase90)), P(param::kEnergyMinimum),
                  P(param::kEnergyMaximum));
}

int32_t InitialEnergyType92() {
  // Two statements fix the order of the draws; C++ leaves the order open for calls within one sum,
  // and another order would change the outcome for the same random sequence.
  int32_t first = RollUpTo(P(param::kEnergyFirstSpread92));
  int32_t second = RollUpTo(P(param::kEnergySecondSpread92));
  return ClampInt(Wrap(static_cast<int64_t>(first) + second + P(param::kEnergyBase92)), P(param::kEnergyMinimum),
                  P(param::kEnergyMaximum));
}

int32_t InitialRawMaterialType90(int32_t energy) {
  // The inner clamp applies the range of the parameters, the outer one uses the system's energy as
  // the upper end: a roll of 12 in a range 1..10 becomes 10, and with energy 7 it becomes 7. The
  // energy must therefore be settled first.
  return ClampInt(ClampInt(RollSpread(P(param::kRawMaterialSpread90), P(param::kRawMaterialBase90)),
                           P(param::kRawMaterialMinimum), P(param::kRawMaterialMaximum)),
                  P(param::kRawMaterialMinimum), energy);
}

int32_t InitialRawMaterialType92(int32_t energy) {
  return ClampInt(ClampInt(RollSpread(P(param::kRawMaterialSpread92), P(param::kRawMaterialBase92)),
                           P(param::kRawMaterialMinimum), P(param::kRawMaterialMaximum)),
                  P(param::kRawMaterialMinimum), energy);
}

int32_t InitialControlShare(int32_t side, bool second_group) {
  if (IsPlayingSide(side))
    return PS(second_group ? side_param::kControlShareSecondGroup : side_param::kControlShareFirstGroup, side);
  if (side == 3) {
    if (second_group) return 0;
    // The neutral share is what the four shares of the two sides leave of 100: shares of 20, 25, 5
    // and 5 leave 45. All of it belongs to the first group, which is why the second group got 0
    // above.
    return Wrap(100 - static_cast<int64_t>(PS(side_param::kControlShareFirstGroup, 1)) -
                PS(side_param::kControlShareFirstGroup, 2) - PS(side_param::kControlShareSecondGroup, 1) -
                PS(side_param::kControlShareSecondGroup, 2));
  }
  return 0;
}

int PickInitialFacilityType90(int32_t raw_material, int32_t facilities_present, int32_t& create,
                              TypeKey& type_key) {
  return PickInitialFacility(raw_material, facilities_present, param::kInitialFacilityChance90, 1, create, type_key);
}

int PickInitialFacilityType92(int32_t raw_material, int32_t facilities_present, int32_t& create,
                              TypeKey& type_key) {
  return PickInitialFacility(raw_material, facilities_present, param::kInitialFacilityChance92, 2, create, type_key);
}

int32_t ScaleLoyaltyChange(int32_t change, int32_t side, bool ossarak_nearby) {
  // Only a change in favour of the given side is weakened: with divisor 2, +5 for side 1 becomes 2
  // while -5 stays. Truncation can remove a small change altogether, since 1 becomes 0.
  if (ossarak_nearby && ((side == 1 && change > 0) || (side == 2 && change < 0))) {
    return DivideByParam(change, P(param::kBattleStationLoyaltyDivisor));
  }
  return change;
}

int32_t ComputeProductionModifier(int32_t loyalty) {
  // The modifier rises as loyalty falls: with a numerator of 50, loyalty 50 gives 100 and loyalty
  // 25 gives 200. ComputeProcessingTime uses it as a percentage of the time. Loyalty 0 counts as 1
  // to avoid a division by zero.
  return CheckedMulDiv(P(param::kProductionModifierNumerator), 100, loyalty == 0 ? 1 : loyalty);
}

int32_t ComputeSmugglingPercent(int32_t side, int32_t loyalty, bool ossarak_nearby, int32_t capital_ships,
                                int32_t squadrons, int32_t regiments, int32_t battle_stations) {
  if (battle_stations > 0 || loyalty > P(param::kSmugglingLoyaltyCeiling)) return 0;
  // A loyalty equal to the low mark still takes the low base, while one equal to the high mark
  // takes the middle base.
  int32_t base = loyalty <= P(param::kSmugglingLowLoyalty)   ? P(param::kSmugglingBaseLow)
                 : loyalty > P(param::kSmugglingHighLoyalty) ? P(param::kSmugglingBaseHigh)
                                                             : P(param::kSmugglingBaseMiddle);
  int64_t factor = side == 2 && ossarak_nearby ? P(param::kBattleStationFactor) : 1;
  // Forces present lower the base, and the factor makes each regiment of side 2 count more near an
  // Ossarak. Base 40, 2 ships at 5, 3 squadrons at 2 and 4 regiments at 1 with factor 2 leave 40 -
  // 10 - 6 - 8 = 16.
  int32_t m = ClampPercent(Wrap(base - static_cast<int64_t>(capital_ships) * P(param::kSmugglingLossPerCapitalShip) -
                                static_cast<int64_t>(squadrons) * P(param::kSmugglingLossPerSquadron) -
                                static_cast<int64_t>(Wrap(regiments * factor)) * P(param::kSmugglingLossPerRegiment)));
  if (side == 1) return m;
  // The sign carries the side: positive for side 1, negative for side 2.
  if (side == 2) return -m;
  return 0;
}

int32_t RequiredGarrison(int32_t loyalty) {
  if (loyalty >= P(param::kGarrisonLoyaltyThreshold)) return 0;
  // The gap below the threshold is divided by the negated parameter, rounding up: threshold 60,
  // loyalty 35 and a parameter of -10 give 25 / 10, so 3 regiments.
  return CheckedCeilDivide(Wrap(static_cast<int64_t>(P(param::kGarrisonLoyaltyThreshold)) - loyalty),
                           Wrap(-static_cast<int64_t>(P(param::kGarrisonLoyaltyDivisor))));
}

int32_t ComputeTroopsRequired(int32_t side, int32_t loyalty, bool ossarak_nearby, bool uprising,
                              bool apply_factor) {
  int32_t d = BaseTroopsRequired(side, loyalty, ossarak_nearby);
  if (!apply_factor) return d;
  // The uprising factor counts only when the caller asks for it and there is an uprising; in the
  // other cases the basic need stands.
  return Wrap(static_cast<int64_t>(d) * (uprising ? P(param::kUprisingTroopFactor) : 1));
}

int32_t UprisingMargin(int32_t side, int32_t loyalty, bool ossarak_nearby, bool apply_factor, bool uprising,
                       int32_t regiments_present) {
  int32_t d = BaseTroopsRequired(side, loyalty, ossarak_nearby);
  int64_t factor = apply_factor && uprising ? P(param::kUprisingTroopFactor) : 1;
  // Negative when too few regiments are present: a need of 3 with factor 2 against 4 regiments
  // gives 4 - 6 = -2.
  return Wrap(regiments_present - static_cast<int64_t>(Wrap(d * factor)));
}

int32_t InitialGarrisonCount(int32_t loyalty) { return RequiredGarrison(loyalty); }

int32_t ComputeTroopWithdrawPercent(int32_t capital_ships, int32_t squadrons) {
  return ClampNonNegative(Wrap(100 - static_cast<int64_t>(capital_ships) * P(param::kWithdrawLossPerCapitalShip) -
                               static_cast<int64_t>(squadrons) * P(param::kWithdrawLossPerSquadron)));
}

// With a threshold of 60, loyalty 60 and above belongs to side 1, 40 and below to side 2, and
// 41..59 to neither (3). Side 1 is tested first, so it wins where a threshold of 50 or less would
// suit both.
int32_t LoyaltyControlSide(int32_t loyalty) {
  if (loyalty >= P(param::kControlLoyaltyThreshold)) return 1;
  if (100 - static_cast<int64_t>(loyalty) >= P(param::kControlLoyaltyThreshold)) return 2;
  return 3;
}

int RollUnrestOutcome(int32_t side, int32_t loyalty, bool ossarak_nearby, int32_t regiments,
                      int32_t special_regiments, int32_t value_a, int32_t value_b, int32_t& first,
                      int32_t& second) {
  first = 0;
  second = 0;
  // Two separate draws over the same range; each gets the offset added in the score.
  int32_t r1 = RollUpTo(P(param::kUnrestRollRange));
  int32_t r2 = RollUpTo(P(param::kUnrestRollRange));
  int64_t factor = ossarak_nearby ? P(param::kBattleStationFactor) : 1;
  int64_t counted_regiments = Wrap(regiments * (side == 2 ? factor : 1));
  // A need of 4, draws of 3 and 5, an offset of -2 added twice, no extra values, 1 special and 2
  // counted regiments give 4 + 8 - 4 - 1 - 2 = 5, the key for tables 40 and 41.
  int64_t score = static_cast<int64_t>(RequiredGarrison(loyalty)) + r2 + P(param::kUnrestRollOffset) + r1 +
                  P(param::kUnrestRollOffset) + value_a + value_b - special_regiments - counted_regiments;
  // Table 41 is asked only when table 40 had an entry. A miss leaves the outputs at 0 and the
  // answer is still 1.
  if (LevelFromTable(40, score, first)) LevelFromTable(41, score, second);
  return 1;
}

int RollRevealLevel(int32_t& level) {
  level = 0;
  return LevelFromTable(42, RollSpread(P(param::kRevealLevelSpread), P(param::kRevealLevelBase)), level);
}

int RollDisasterLoss(int32_t& out) {
  out = RollPercentChance(P(param::kDisasterLossChance));
  return 1;
}

int ApplyDisasterDamage(int32_t& raw_material, int32_t& energy) {
  // The starting values stay fixed during the loop, since the loop bounds and the chances are
  // worked out from them and the losses so far.
  const int32_t r = raw_material;
  const int32_t e = energy;
  int32_t lost_r = 0;
  int32_t lost_e = 0;
  const int32_t chance = P(param::kDisasterDamageChance);
  const int32_t rounds = MaxInt(r, e);
  for (int32_t i = 0; i < rounds; ++i) {
    // The chance shrinks with every point lost: 5 raw material, 4 energy and a parameter of 3
    // start at 27 percent, and after one loss it is 24. The energy roll below already counts a raw
    // material loss of the same round.
    if (i < r) lost_r += RollPercentChance(Wrap((static_cast<int64_t>(r) + e - lost_e - lost_r) * chance));
    if (i < e) lost_e += RollPercentChance(Wrap(chance * (static_cast<int64_t>(e) + r - lost_e - lost_r)));
  }
  // A disaster costs at least one point where there is one to lose, raw material before energy.
  if (lost_r == 0 && lost_e == 0) {
    if (r > 0) {
      lost_r = 1;
    } else if (e > 0) {
      lost_e = 1;
    }
  }
  raw_material = r - lost_r;
  energy = e - lost_e;
  // Raw material may not exceed the energy that is left, so a loss of energy can pull it down
  // further.
  if (raw_material > energy) raw_material = energy;
  return 1;
}

int ApplyResourceIncident(int32_t& raw_material, int32_t& energy, bool may_lose_raw_material,
                          bool may_lose_energy) {
  int32_t kind = 0;
  // One roll picks the incident from table 43. Without an entry both values stay as they were and
  // the answer is 0.
  if (!LevelFromTable(43, RollPercent(), kind)) return 0;
  switch (kind) {
    case 1:
      if (may_lose_raw_material && raw_material > P(param::kRawMaterialMinimum)) --raw_material;
      break;
    case 2:
      if (may_lose_energy && energy > P(param::kEnergyMinimum)) --energy;
      break;
    case 3:
      // Growth stops at the system's energy as well as at the general maximum.
      if (raw_material < P(param::kRawMaterialMaximum) && raw_material < energy) ++raw_material;
      break;
    case 4:
      if (energy < P(param::kEnergyMaximum)) ++energy;
      break;
    // Another kind changes nothing, yet the incident counts as handled and the answer is 1.
    default:
      break;
  }
  return 1;
}

int RollInformantIncident(int32_t loyalty, int32_t& out) {
  // The roll is inverted: passing the loyalty roll prevents the incident, so at loyalty 80 an 80
  // percent roll leads to 0.
  out = RollPercentChance(loyalty) ? 0 : 1;
  return 1;
}

int32_t GetDefenseFacility24Limit() { return P(param::kDefenseFacility24Limit); }
int32_t GarrisonLoyaltyBonus(int32_t loyalty) {
  return loyalty < P(param::kGarrisonLoyaltyBonusBelow) ? P(param::kGarrisonLoyaltyBonus) : 0;
}
int32_t GetBombardLoyaltyLoss() { return P(param::kBombardLoyaltyLoss); }
int32_t HeadquartersMoveLoyaltyChange(bool flag) {
  return flag ? P(param::kHeadquartersMoveLoyaltyChange)
              : Wrap(-static_cast<int64_t>(P(param::kHeadquartersMoveLoyaltyChange)));
}

// Loyalty-effect builders.

int PlanetDestructionEffect(int32_t side, bool kind90, LoyaltyEffect& effect) {
  // Reset before the side test, so that a refused call leaves amount 0, which means no shift.
  effect.Reset();
  if (!IsPlayingSide(side)) return 0;
  return PlanetEffect(side, kind90,
                      P(kind90 ? param::kPlanetDestructionThreshold90 : param::kPlanetDestructionThreshold92),
                      P(kind90 ? param::kPlanetDestructionAmount90 : param::kPlanetDestructionAmount92), effect);
}

int BombardmentEffect(int32_t side, bool kind90, LoyaltyEffect& effect) {
  effect.Reset();
  if (!IsPlayingSide(side)) return 0;
  return PlanetEffect(side, kind90,
                      PS(kind90 ? side_param::kBombardmentThreshold90 : side_param::kBombardmentThreshold92, side),
                      PS(kind90 ? side_param::kBombardmentAmount90 : side_param::kBombardmentAmount92, side), effect);
}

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
  // Keeps the division by the greater strength away from 0. Without any strength both percentages
  // stay 0, and so does the amount.
  if (big > 0) {
    // The winner's percentage grows with the margin: strengths 30 and 10 give margin 20, so scale
    // 30 and base 10 yield 10 + 30 * 20 / 30 = 30.
    g = Wrap(static_cast<int64_t>(PS(side_param::kBattleBalanceWinnerBase, w)) +
             CheckedMulDiv(PS(side_param::kBattleBalanceWinnerScale, w), margin, big));
    // The loser's percentage shrinks with the margin: the same numbers give 30 + 10 - 20 = 20.
    h = Wrap(static_cast<int64_t>(PS(side_param::kBattleBalanceLoserScale, o)) +
             PS(side_param::kBattleBalanceLoserBase, o) -
             CheckedMulDiv(PS(side_param::kBattleBalanceLoserScale, o), margin, big));
  }
  const int32_t l = CheckedPercentOf(w == 1 ? value_1 : value_2, g);
  const int32_t m = CheckedPercentOf(o == 1 ? value_1 : value_2, h);
  // Seen from the given side, the other side's share counts double and its own is taken off. With
  // values 200 and 100 the shares above are 60 and 20, so for the winner the swing is 2 * 20 - 60
  // = -20.
  const int32_t swing = side == w ? Wrap(2 * static_cast<int64_t>(m) - l) : Wrap(2 * static_cast<int64_t>(l) - m);
  const int32_t x = DivideByParam(swing, P(param::kBattleBalanceDivisor));
  // A negative result favours the other side: -20 with divisor 10 gives -2, a shift of 2 toward
  // the opponent. A result of 0 keeps the given side.
  effect.direction_side = x >= 0 ? side : OtherSide(side);
  // The cap belongs to the side that gains, so direction_side must be set first.
  effect.amount = ClampInt(Wrap(x < 0 ? -static_cast<int64_t>(x) : x), 0,
                           PS(side_param::kBattleBalanceMaximum, effect.direction_side));
  // The threshold is tested on the side that does not gain, with that side's own parameter.
  effect.threshold_side = OtherSide(effect.direction_side);
  effect.threshold = PS(side_param::kBattleBalanceThreshold, effect.threshold_side);
  return 1;
}

int ControlChangeEffect(int32_t old_control, int32_t new_control, LoyaltyEffect& effect) {
  effect.Reset();
  // The low two bits of a control word hold the side: 1, 2, 3 for neutral, 0 for unknown.
  const int32_t old_side = old_control & 3;
  const int32_t new_side = new_control & 3;
  // No change of side: the reset effect with amount 0 is a valid result, so the answer is 1.
  if (old_side == new_side) return 1;
  ControlChangeSides(old_side, new_side, effect);
  const int32_t s = effect.direction_side;
  // Whether any of the bits 0x30 is set before and after the change picks one of four parameter
  // pairs.
  const bool old_g = (old_control & 0x30) != 0;
  const bool new_g = (new_control & 0x30) != 0;
  if (old_g && new_g) {
    effect.threshold = PS(side_param::kKeptGroupControlThreshold, s);
    effect.amount = PS(side_param::kKeptGroupControlAmount, s);
  } else if (old_g) {
    effect.threshold = PS(side_param::kLostGroupControlThreshold, s);
    effect.amount = PS(side_param::kLostGroupControlAmount, s);
  } else if (new_g) {
    effect.threshold = PS(side_param::kGainedGroupControlThreshold, s);
    effect.amount = PS(side_param::kGainedGroupControlAmount, s);
  } else {
    effect.threshold = PS(side_param::kControlChangeThreshold, s);
    // Only this case adds up the amounts of both sides involved; the three above use the direction
    // side's amount alone.
    effect.amount = InvolvedSidesAmount(side_param::kControlChangeAmount, old_side, new_side);
  }
  return 1;
}

int CapitalControlChangeEffect(int32_t old_control, int32_t new_control, LoyaltyEffect& effect) {
  effect.Reset();
  const int32_t old_side = old_control & 3;
  const int32_t new_side = new_control & 3;
  if (old_side == new_side) return 1;
  ControlChangeSides(old_side, new_side, effect);
  // Works like ControlChangeEffect without regard to the bits 0x30, so one parameter pair covers
  // every change of side.
  effect.threshold = PS(side_param::kCapitalControlChangeThreshold, effect.direction_side);
  effect.amount = InvolvedSidesAmount(side_param::kCapitalControlChangeAmount, old_side, new_side);
  return 1;
}

int HeadquartersDepartureEffect(LoyaltyEffect& effect) {
  effect.Reset();
  // Limits the shift to systems held by side 1. HeadquartersLostEffect leaves this at 0, so there
  // the holder does not matter.
  effect.required_controller = 1;
  effect.threshold_side = 1;
  effect.threshold = P(param::kHeadquartersDepartureThreshold);
  effect.direction_side = 1;
  effect.amount = P(param::kHeadquartersDepartureAmount);
  return 1;
}

int HeadquartersLostEffect(LoyaltyEffect& effect) {
  effect.Reset();
  effect.threshold_side = 1;
  effect.threshold = P(param::kHeadquartersLostThreshold);
  effect.direction_side = 1;
  effect.amount = P(param::kHeadquartersLostAmount);
  return 1;
}

// Assault and bombardment.

int RollAssaultStrengthChance(int32_t strength, int32_t& out) {
  out = RollPercentChance(DivideByParam(strength, P(param::kAssaultStrengthDivisor)));
  return 1;
}

int ResolveAssaultRound(int32_t attack, int32_t attack_bonus, int32_t defence, int32_t defence_bonus,
                        int32_t& low, int32_t& high) {
  low = 0;
  high = 0;
  int32_t draw = RollUpTo(P(param::kAssaultRoundRollRange));
  // Each bonus is divided and cut on its own. Attack 10, bonus 7, draw 4 against defence 8, bonus
  // 4 with divisor 2 gives 10 + 3 + 4 - 8 - 2 = 7.
  int32_t s = Wrap(static_cast<int64_t>(attack) + DivideByParam(attack_bonus, P(param::kAssaultBonusDivisor)) + draw -
                   defence - DivideByParam(defence_bonus, P(param::kAssaultBonusDivisor)));
  // Both marks are inclusive and tested separately, so a score between them sets neither output,
  // and marks that overlap can set both.
  low = P(param::kAssaultRoundLowMark) >= s ? 1 : 0;
  high = s >= P(param::kAssaultRoundHighMark) ? 1 : 0;
  return 1;
}

int CountAssaultHits(int32_t n, int32_t& out) {
  out = 0;
  // One roll per attempt; a count of 0 or less draws nothing and gives 0 hits.
  for (int32_t i = 0; i < n; ++i) out += RollPercentChance(P(param::kAssaultHitChance));
  return 1;
}

int PickAssaultTarget(int32_t candidates, int32_t excluded, bool option_a, bool option_b, int32_t& picked,
                      int32_t& index, int32_t& out_a, int32_t& out_b) {
  picked = 0;
  index = 0;
  out_a = 0;
  out_b = 0;
  const int64_t available = static_cast<int64_t>(candidates) - excluded;
  // The choices are lined up as the candidates left, then option a, then option b, all equally
  // weighted. With 5 candidates, 2 excluded and both options there are 5: draws 0..2 pick a
  // candidate, 3 is option a and 4 option b.
  const int64_t n = available + (option_a ? 1 : 0) + (option_b ? 1 : 0);
  // With nothing to choose from, all outputs stay 0 and no number is drawn. The upper test keeps
  // the cast below within 32 bits.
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
  // The + 1 gives each unit a shot even when the strength is below the divisor: 3 units of
  // strength 25 with divisor 10 fire 3 * (2 + 1) = 9.
  out = Wrap(static_cast<int64_t>(count) *
             Wrap(static_cast<int64_t>(DivideByParam(strength, P(param::kBombardShotDivisor))) + 1));
  return 1;
}

int BombardTargetCount(int32_t count, int32_t strength, int32_t& out) {
  out = Wrap(static_cast<int64_t>(count) *
             Wrap(static_cast<int64_t>(DivideByParam(strength, P(param::kBombardTargetDivisor))) + 1));
  return 1;
}

int RollBombardEvade(int32_t value, int32_t& out) {
  // The draw must be greater than the value, so a higher value makes an out of 1 less likely.
  out = value < RollInRange(P(param::kBombardEvadeLow), P(param::kBombardEvadeHigh)) ? 1 : 0;
  return 1;
}

int RollBombardDefence(int32_t& out) {
  out = RollPercentChance(P(param::kBombardDefenceChance));
  return 1;
}

// Characters.

int MeetsFastHealVyre(int32_t vyre, int32_t& out) {
  out = vyre >= P(param::kFastHealVyre) ? 1 : 0;
  return 1;
}

int MeetsVyreOrderThreshold(int32_t vyre) { return vyre >= P(param::kVyreOrderThreshold) ? 1 : 0; }
int MeetsVyreDiscoveryThreshold(int32_t vyre) { return vyre >= P(param::kVyreDiscoveryThreshold) ? 1 : 0; }
int MeetsVyreUserThreshold(int32_t vyre) { return vyre >= P(param::kVyreUserThreshold) ? 1 : 0; }

int RollRatingGain1(int32_t rating, int32_t& out) {
  // A low rating improves the chance, and the parameter is its lower limit: with a limit of 10,
  // rating 70 gives 30 percent and rating 95 gives 10, not 5.
  return RollRatingGain(MaxInt(P(param::kRatingGain1Chance), Wrap(100 - static_cast<int64_t>(rating))),
                        param::kRatingGain1Base, param::kRatingGain1Spread, out);
}

int RollRatingGain2(int32_t rating, int32_t& out) {
  return RollRatingGain(MaxInt(P(param::kRatingGain2Chance), Wrap(100 - static_cast<int64_t>(rating))),
                        param::kRatingGain2Base, param::kRatingGain2Spread, out);
}

int RollRatingGain3(int32_t rating, int32_t target, int32_t& out) {
  return RollRatingGain(MaxInt(P(param::kRatingGain3Chance), Wrap(static_cast<int64_t>(target) - rating)),
                        param::kRatingGain3Base, param::kRatingGain3Spread, out);
}

int RollFlatRatingGain(int32_t& out) {
  out = 0;
  if (!RollPercentChance(P(param::kFlatRatingGainChance))) return 1;
  int32_t first = RollUpTo(P(param::kFlatRatingGainChance));
  int32_t second = RollUpTo(P(param::kFlatRatingGainSpread));
  out = Wrap(static_cast<int64_t>(P(param::kFlatRatingGainBase)) + first + second);
  return 1;
}

int RollMinorCharacterChance(int32_t& out) {
  out = RollPercentChance(P(param::kMinorCharacterChance));
  return 1;
}

int MapCommandIndex(int32_t code, int32_t& out) {
  out = 0;
  // Codes 608..611 become 0..3. Since 608 also yields 0, only the answer tells it from an unknown
  // code.
  if (code < 608 || code > 611) return 0;
  out = code - 608;
  return 1;
}

int32_t SystemControlCharacterShift(int32_t side, int32_t value_1, int32_t value_2) {
  if (!IsPlayingSide(side)) return 0;
  // The two values swap roles with the side: for side 1, own is value_2 and other is value_1.
  const int32_t own = side == 1 ? value_2 : value_1;
  const int32_t other = side == 1 ? value_1 : value_2;
  const int32_t divisor = PS(side_param::kControlShiftDivisor, side);
  // The two quotients are cut separately. For side 1 with value_1 10, value_2 30 and divisor 10
  // the shift is 20 / 10 + 30 / 10 = 5.
  return Wrap(static_cast<int64_t>(DivideByParam(Wrap(static_cast<int64_t>(own) - other), divisor)) +
              DivideByParam(own, divisor));
}

int32_t RollControlChangeCharacterShift(int32_t side, bool for_new_controller) {
  if (!for_new_controller || !IsPlayingSide(side)) return 0;
  return RollSpread(PS(side_param::kControlChangeShiftSpread, side), PS(side_param::kControlChangeShiftBase, side));
}

int32_t RollHeadquartersCharacterShift() {
  return RollSpread(P(param::kHeadquartersCharacterShiftSpread), P(param::kHeadquartersCharacterShiftBase));
}

int RollStoryCharacterGain(int32_t& out) {
  out = RollSpread(P(param::kStoryCharacterGainSpread), P(param::kStoryCharacterGainBase));
  return 1;
}

int RollEscapeChance(int32_t a, int32_t b, int32_t c, int32_t d, int32_t& out) {
  return RollTableEntryChance(44, Wrap(static_cast<int64_t>(a) + b - c - d), out);
}

// Processing facilities.

int ComputeProcessingTime(int32_t base_days, int32_t capacity, int32_t allocated, int32_t production_modifier,
                          bool not_in_startup_cycle, int32_t& days) {
  const int32_t d = CheckedPercentOf(capacity, P(param::kProductionAllocationPercent));
  // Rounds up, so a started portion costs a full day; a portion of 0 counts as 1 to avoid dividing
  // by zero. Capacity 50 at 20 percent is 10, and 45 allocated then takes 5 days.
  const int32_t e = CheckedCeilDivide(allocated, d == 0 ? 1 : d);
  // Base 10 plus those 5 days is 15, and a modifier of 200 doubles it to 30.
  const int32_t t = CheckedPercentOf(Wrap(static_cast<int64_t>(base_days) + e), production_modifier);
  if (not_in_startup_cycle) {
    days = t;
  } else {
    // In the start-up cycle the time is half the computed one plus a draw: for 30 days and a draw
    // of 12 it is 27.
    int32_t draw = RollUpTo(t);
    days = Wrap(static_cast<int64_t>(t / 2) + draw);
  }
  return 1;
}

// Missions.

int RollMissionOdds(int32_t a, int32_t b, int32_t c, bool second_table, int32_t& success, int32_t& percent) {
  // Of b only a percentage counts against a: a 80, c 10 and b 40 at 50 percent give the key 80 -
  // 10 - 20 = 50.
  const int32_t key = Wrap(static_cast<int64_t>(a) - c - CheckedPercentOf(b, P(param::kMissionOddsPercent)));
  return RollTableChance(second_table ? 11 : 10, key, success, percent);
}

int RollMissionOdds12(int32_t a, int32_t b, int32_t c, int32_t d, int32_t& success, int32_t& percent) {
  const int32_t key = Wrap(static_cast<int64_t>(a) - c - d - CheckedPercentOf(b, P(param::kMissionOdds12Percent)) -
                           P(param::kMissionOdds12Offset));
  return RollTableChance(12, key, success, percent);
}

int RollMissionBonusChance(int32_t a, int32_t b, int32_t& success, int32_t& percent) {
  success = 0;
  percent = 0;
  // When either value is 0 there is no bonus: both outputs stay 0 and no number is drawn.
  if (a == 0 || b == 0) return 1;
  percent = Wrap(static_cast<int64_t>(a) + b + P(param::kMissionBonusOffset));
  if (percent > 0) success = RollPercentChance(percent);
  return 1;
}

int RollMissionComplement(int32_t a, int32_t& success, int32_t& percent) {
  // Reported as computed, without a clamp, so a above 100 gives a negative percent.
  percent = Wrap(100 - static_cast<int64_t>(a));
  success = RollPercentChance(percent);
  return 1;
}

int RollMissionPlain(int32_t a, int32_t& success, int32_t& percent) {
  percent = a;
  success = RollPercentChance(a);
  return 1;
}

int MeetsMissionThreshold3585(int32_t a) { return a >= P(param::kMissionFirstThreshold) ? 1 : 0; }
int MeetsMissionThreshold3586(int32_t a) { return a >= P(param::kMissionSecondThreshold) ? 1 : 0; }
int32_t MissionScaled6144(int32_t a) { return DivideByParam(a, P(param::kUnrestDivisor)); }
int32_t MissionScaledNegative6144(int32_t a) {
  return Wrap(-static_cast<int64_t>(DivideByParam(a, P(param::kUnrestDivisor))));
}
int32_t GetMissionParam6145() { return P(param::kInciteFlagValue); }

int RollMissionDuration6152(int32_t& out) {
  out = RollSpread(P(param::kLostBattleInjurySpread), P(param::kLostBattleInjuryBase));
  return 1;
}

int MissionSuccessLevel(uint32_t mission_type_code, const MissionRatings& ratings, int32_t& level) {
  level = 0;
  // Widened so that the sums and differences below cannot overflow; LevelFromTable wraps the key
  // back to 32 bits.
  const int64_t a = ratings.a;
  const int64_t b = ratings.b;
  const int64_t c = ratings.c;
  switch (mission_type_code) {
    case type_code::kMissionDiplomacy:
      return LevelFromTable(20, a + c - b, level);
    case type_code::kMissionRescue:
      return LevelFromTable(21, a, level);
    case type_code::kMissionSabotage:
      // The average of two ratings, cut toward zero: 5 and 8 give 6. The sum is wrapped before it
      // is halved, and the reverse order could give another key.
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
      // This type and the next take the level straight from the ratings, so they need no table and
      // cannot miss.
      level = ratings.a;
      return 1;
    case type_code::kMissionVelariTraining:
      level = Wrap(b - a);
      return 1;
    default:
      // An unknown mission type answers 0 with level 0, the same as a table without an entry.
      return 0;
  }
}

int PalaceMissionScore(int32_t a, int32_t b, int32_t& out) {
  // Each quotient is cut before the sum: 15 and 15 with divisors of 10 give 1 + 1 = 2, not 3.
  out = Wrap(static_cast<int64_t>(DivideByParam(a, P(param::kPalaceScoreFirstDivisor))) +
             DivideByParam(b, P(param::kPalaceScoreSecondDivisor)));
  return 1;
}

int RollEspionageDetail(bool run, bool second, bool third, int32_t& value, int32_t& set, int32_t& deep) {
  value = 0;
  set = 0;
  deep = 0;
  if (!run) return 1;
  // When both flags are set, third takes precedence over second, here and for the base below.
  const int32_t spread = P(third    ? param::kEspionageThirdDetailSpread
                           : second ? param::kEspionageSecondDetailSpread
                                    : param::kEspionageDetailSpread);
  const int32_t base = P(third    ? param::kEspionageThirdDetailBase
                         : second ? param::kEspionageSecondDetailBase
                                  : param::kEspionageDetailBase);
  value = RollSpread(spread, base);
  set = 1;
  deep = second || third ? 1 : 0;
  return 1;
}

int RollResearchGain(int32_t& out) {
  out = RollSpread(P(param::kResearchGainSpread), P(param::kResearchGainBase));
  return 1;
}

int RollVyreTrainingGain(int32_t current, int32_t potential, int32_t& value) {
  value = current;
  if (current < potential) {
    int32_t gap = Wrap(static_cast<int64_t>(potential) - current);
    // The output is the new total, not the gain. A gap of 40 at 25 percent allows a draw over 10
    // on top of the current value, so up to 100 percent the result does not pass the potential.
    value = RollSpread(CheckedPercentOf(gap, P(param::kVyreTrainingGainPercent)), current);
  }
  return 1;
}

int ZelvothTrainingBoost(int32_t a, int32_t& out) {
  // The output includes the original value: 40 at 25 percent gives 50.
  out = Wrap(static_cast<int64_t>(a) + CheckedPercentOf(a, P(param::kZelvothTrainingBoostPercent)));
  return 1;
}

int ZelvothTrainingBoostScaled(int32_t a, int32_t b, int32_t& out) {
  // Here b sets the percentage: b 60 with divisor 3 gives 20 percent, so 50 becomes 60.
  out = Wrap(static_cast<int64_t>(a) + CheckedPercentOf(a, DivideByParam(b, P(param::kZelvothTrainingBoostDivisor))));
  return 1;
}

int32_t RollDiplomacyLoyaltyGain(int32_t side, int32_t target_side) {
  return RollLoyaltyGain(side, target_side, param::kDiplomacyGainOwnBase, param::kDiplomacyGainOwnSpread,
                         param::kDiplomacyGainNeutralBase, param::kDiplomacyGainNeutralSpread);
}

int32_t RollSubdualLoyaltyGain(int32_t side, int32_t target_side) {
  return RollLoyaltyGain(side, target_side, param::kSubdualGainOwnBase, param::kSubdualGainOwnSpread,
                         param::kSubdualGainNeutralBase, param::kSubdualGainNeutralSpread);
}

}  // namespace qor

// The numeric rules of the game: small formulas over the rule parameters, the rules tables and the rules' rolls.
#pragma once

#include <cstdint>

#include "core/base/object_key.h"
#include "core/tables/loyalty_effect.h"

namespace qor {

// Callers pass plain integers and apply the results themselves. Rolls draw from the rules generator in the
// order each formula's comment gives; the checked operations throw as their own header says. A divisor
// parameter is refused when the rules load; should one be 0 all the same, the quotient is 0.
// Formulas with outputs answer 1 unless their comment says otherwise.

// A place on the strategic map, in its 16-bit coordinates.
struct MapPosition {
  int16_t x = 0;
  int16_t y = 0;
};

// Travel.

// IntSqrt (dx * dx + dy * dy), squared in 64 bits.
int32_t MapDistance(MapPosition a, MapPosition b);
// 0 for distance 0; else CheckedPercentOf (CheckedDivide (distance, p5120), rating), at least 1.
int32_t ComputeTravelDays(MapPosition a, MapPosition b, int32_t rating);
// ComputeTravelDays with the default factor p1.
int32_t ComputeDefaultTravelDays(MapPosition a, MapPosition b);

// Systems. Loyalty values are 0..100 toward the named side.

// Whether a newly placed system of kind 0x90 (p7730) / 0x92 (p7731) is populated: one percent roll.
int32_t RollPopulatedType90();
int32_t RollPopulatedType92();
// Side 1: RollUpTo (spread) + base of side 1's (stronghold ? p7685/p7684 : p7683/p7682); side 2: 100 minus
// the same draw and base of side 2; side 3: 50 + RollUpTo (p7764) + p7764 / -2; any other side 0.
int32_t InitialLoyaltyType90(int32_t side, bool initial_stronghold);
// 50 + RollUpTo (p7765) + p7765 / -2.
int32_t InitialLoyaltyType92();
// ClampInt (RollUpTo (p7722) + p7721, p7713, p7714).
int32_t InitialEnergyType90();
// ClampInt (RollUpTo (p7726) + RollUpTo (p7727) + p7725, p7713, p7714), draws in that order.
int32_t InitialEnergyType92();
// ClampInt (ClampInt (RollUpTo (p7724) + p7723, p7711, p7712), p7711, energy); type 92 uses p7729, p7728.
int32_t InitialRawMaterialType90(int32_t energy);
int32_t InitialRawMaterialType92(int32_t energy);
// The percentage of each group's systems new-game set-up gives the side (side parameters 7680, 7681).
int32_t InitialControlShare(int32_t side, bool second_group);
// Called once per unit of a new system's energy. A percent roll of (raw material - facilities present) *
// p7766 (p7767 for kind 0x92) gives a mine (0x2C, record 1); else the floor entry of table 1 (table 2)
// for RollUpTo (100) gives the type key, created when not 0. Outputs 0, 0 first; answers whether a mine
// was rolled or an entry exists.
int PickInitialFacilityType90(int32_t raw_material, int32_t facilities_present, int32_t& create,
                              TypeKey& type_key);
int PickInitialFacilityType92(int32_t raw_material, int32_t facilities_present, int32_t& create,
                              TypeKey& type_key);
// A nearby battle station damps gains toward side 1 (change > 0) and toward side 2 (change < 0): change / p7681.
int32_t ScaleLoyaltyChange(int32_t change, int32_t side, bool ossarak_nearby);
// CheckedMulDiv (p7763, 100, loyalty, 0 counting as 1). Systems without a controlling side use 100.
int32_t ComputeProductionModifier(int32_t loyalty);
// -100..100: positive for side 1, negative for side 2, 0 for any other side.
int32_t ComputeSmugglingPercent(int32_t side, int32_t loyalty, bool ossarak_nearby, int32_t capital_ships,
                                int32_t squadrons, int32_t regiments, int32_t battle_stations);
// Below p7761: CheckedCeilDivide (p7761 - loyalty, -p7762); else 0.
int32_t RequiredGarrison(int32_t loyalty);
// RequiredGarrison, divided by p7680 for side 2 with a battle station nearby; with apply factor multiplied
// by p7682 during an uprising.
int32_t ComputeTroopsRequired(int32_t side, int32_t loyalty, bool ossarak_nearby, bool uprising,
                              bool apply_factor);
// Regiments present minus the requirement; a system ends an uprising when it is not negative.
int32_t UprisingMargin(int32_t side, int32_t loyalty, bool ossarak_nearby, bool apply_factor, bool uprising,
                       int32_t regiments_present);
// The regiments a system gets at galaxy population: RequiredGarrison (loyalty).
int32_t InitialGarrisonCount(int32_t loyalty);
// ClampNonNegative (100 - capital ships * p7684 - squadrons * p7685).
int32_t ComputeTroopWithdrawPercent(int32_t capital_ships, int32_t squadrons);
// 1 when loyalty toward side 1 >= p7760; else 2 when 100 - loyalty >= p7760; else 3.
int32_t LoyaltyControlSide(int32_t loyalty);
// Two draws RollUpTo (p7708) make a score; first = the floor value of table 40 for it, then second = that
// of table 41 (only when table 40 had an entry). Outputs 0 first.
int RollUnrestOutcome(int32_t side, int32_t loyalty, bool ossarak_nearby, int32_t regiments,
                      int32_t special_regiments, int32_t value_a, int32_t value_b, int32_t& first,
                      int32_t& second);
// The floor value of table 42 for RollUpTo (p7710) + p7709; output 0 and answer 0 without an entry.
int RollRevealLevel(int32_t& level);
// Whether one unit is lost to a disaster: a percent roll of p7716.
int RollDisasterLoss(int32_t& out);
// Rolls the losses of raw material and energy one unit at a time (chance p7715 times what is left); at
// least one unit is lost when there is any; raw material ends no higher than energy.
int ApplyDisasterDamage(int32_t& raw_material, int32_t& energy);
// The floor entry of table 43 for RollPercent picks the drift: 1 raw material - 1, 2 energy - 1, 3 raw
// material + 1, 4 energy + 1, each within its bounds; answers 0 without an entry.
int ApplyResourceIncident(int32_t& raw_material, int32_t& energy, bool may_lose_raw_material,
                          bool may_lose_energy);
// out = not a percent roll of the loyalty.
int RollInformantIncident(int32_t loyalty, int32_t& out);
// p7683: the number of usable type-0x24 defence facilities at which an assault is refused.
int32_t GetDefenseFacility24Limit();
// loyalty < p7690 ? p7689 : 0.
int32_t GarrisonLoyaltyBonus(int32_t loyalty);
// p7705.
int32_t GetBombardLoyaltyLoss();
// flag ? p7706 : -p7706.
int32_t HeadquartersMoveLoyaltyChange(bool flag);

// Loyalty-effect builders. Each resets the effect to its defaults first; a side other than 1 or 2 answers 0
// and leaves the defaults.

// Types [0x90, 0x92) when kind90, else [0x92, 0x94); both sides the given one; threshold p5124 / p5122,
// amount p5123 / p5121.
int PlanetDestructionEffect(int32_t side, bool kind90, LoyaltyEffect& effect);
// The same ranges with the side parameters 5131 / 5129 (threshold) and 5130 / 5128 (amount).
int BombardmentEffect(int32_t side, bool kind90, LoyaltyEffect& effect);
// The loyalty swing after a battle at a system from the two sides' strengths and values.
int BattleBalanceEffect(int32_t strength_1, int32_t strength_2, int32_t side, int32_t value_1, int32_t value_2,
                        LoyaltyEffect& effect);
// A system's controller changed between the two control words (ControlData values). Equal controllers
// leave the defaults; the answer is always 1 (an unknown side code gives an effect the application skips).
int ControlChangeEffect(int32_t old_control, int32_t new_control, LoyaltyEffect& effect);
// The same for the capital system, with side parameters 5155 (threshold) and 5154 (amount).
int CapitalControlChangeEffect(int32_t old_control, int32_t new_control, LoyaltyEffect& effect);
// Side-1 systems only; threshold p5126, amount p5125 toward side 1.
int HeadquartersDepartureEffect(LoyaltyEffect& effect);
// Threshold p5128, amount p5127 toward side 1.
int HeadquartersLostEffect(LoyaltyEffect& effect);

// Assault and bombardment.

// out = a percent roll of strength / p512.
int RollAssaultStrengthChance(int32_t strength, int32_t& out);
// s = attack + attack bonus / p513 + RollUpTo (p514) - defence - defence bonus / p513;
// low = (p515 >= s), high = (s >= p516).
int ResolveAssaultRound(int32_t attack, int32_t attack_bonus, int32_t defence, int32_t defence_bonus,
                        int32_t& low, int32_t& high);
// The successes among n percent rolls of p517.
int CountAssaultHits(int32_t n, int32_t& out);
// One draw among the candidates not excluded and the two options: a candidate index, option A or option B.
// Outputs 0 first; no draw when there is nothing to pick.
int PickAssaultTarget(int32_t candidates, int32_t excluded, bool option_a, bool option_b, int32_t& picked,
                      int32_t& index, int32_t& out_a, int32_t& out_b);
// count * (strength / p1536 + 1).
int BombardShotCount(int32_t count, int32_t strength, int32_t& out);
// count * (strength / p1537 + 1).
int BombardTargetCount(int32_t count, int32_t strength, int32_t& out);
// out = value < RollInRange (p1538, p1539).
int RollBombardEvade(int32_t value, int32_t& out);
// A percent roll of p1542.
int RollBombardDefence(int32_t& out);

// Characters. Vyre is the character's Vyre rating.

// out = Vyre >= p2560 (the character heals fast).
int MeetsFastHealVyre(int32_t vyre, int32_t& out);
// Vyre >= p2579; below it the character refuses the order.
int MeetsVyreOrderThreshold(int32_t vyre);
// Vyre >= p2580.
int MeetsVyreDiscoveryThreshold(int32_t vyre);
// Vyre >= p2581.
int MeetsVyreUserThreshold(int32_t vyre);
// c = MaxInt (p2565, 100 - rating); on a percent roll of c: p2566 + RollUpTo (c) + RollUpTo (p2567); else 0.
int RollRatingGain1(int32_t rating, int32_t& out);
// The same with p2568, p2569, p2570.
int RollRatingGain2(int32_t rating, int32_t& out);
// The same with c = MaxInt (p2571, target - rating), p2572, p2573.
int RollRatingGain3(int32_t rating, int32_t target, int32_t& out);
// On a percent roll of p2574: p2575 + RollUpTo (p2574) + RollUpTo (p2576); else 0.
int RollFlatRatingGain(int32_t& out);
// A percent roll of p2577.
int RollMinorCharacterChance(int32_t& out);
// 608..611 give 0..3; any other code outputs 0 and answers 0.
int MapCommandIndex(int32_t code, int32_t& out);
// The shift every character takes when a system changes hands (side parameter 2560 divides).
int32_t SystemControlCharacterShift(int32_t side, int32_t value_1, int32_t value_2);
// 0 unless for the new controller and side 1 or 2; else RollUpTo (p2561[side]) + p2562[side].
int32_t RollControlChangeCharacterShift(int32_t side, bool for_new_controller);
// RollUpTo (p2592) + p2593.
int32_t RollHeadquartersCharacterShift();
// RollUpTo (p3080) + p3079.
int RollStoryCharacterGain(int32_t& out);
// RollTableEntryChance (44, a + b - c - d); success 1 without an entry.
int RollEscapeChance(int32_t a, int32_t b, int32_t c, int32_t d, int32_t& out);

// Processing facilities.

// d = CheckedPercentOf (capacity, p4096); e = CheckedCeilDivide (allocated, d or 1); t = CheckedPercentOf
// (base days + e, production modifier); out = t when not in the start-up cycle, else t / 2 + RollUpTo (t).
int ComputeProcessingTime(int32_t base_days, int32_t capacity, int32_t allocated, int32_t production_modifier,
                          bool not_in_startup_cycle, int32_t& days);

// Missions. The odds are differences of character and target ratings supplied by the caller.

// RollTableChance (second table ? 11 : 10, a - c - CheckedPercentOf (b, p3588)); answers the lookup's result.
int RollMissionOdds(int32_t a, int32_t b, int32_t c, bool second_table, int32_t& success, int32_t& percent);
// RollTableChance (12, a - c - d - CheckedPercentOf (b, p3589) - p3584); answers the lookup's result.
int RollMissionOdds12(int32_t a, int32_t b, int32_t c, int32_t d, int32_t& success, int32_t& percent);
// Outputs 0; when a and b are both nonzero: percent = a + b + p3587, rolled when positive.
int RollMissionBonusChance(int32_t a, int32_t b, int32_t& success, int32_t& percent);
// percent = 100 - a, rolled.
int RollMissionComplement(int32_t a, int32_t& success, int32_t& percent);
// percent = a, rolled.
int RollMissionPlain(int32_t a, int32_t& success, int32_t& percent);
int MeetsMissionThreshold3585(int32_t a);
int MeetsMissionThreshold3586(int32_t a);
// a / p6144; -(a / p6144); p6145.
int32_t MissionScaled6144(int32_t a);
int32_t MissionScaledNegative6144(int32_t a);
int32_t GetMissionParam6145();
// RollUpTo (p6153) + p6152.
int RollMissionDuration6152(int32_t& out);

// The three ratings a mission's success level is computed from.
struct MissionRatings {
  int32_t a = 0;
  int32_t b = 0;
  int32_t c = 0;
};
// The success level of a mission kind, given by the mission class's type code: the floor value of the
// kind's table (20 to 29) for the kind's key; research takes a itself and Velari training b - a. Output 0;
// answers 0 without an entry or for a kind that has no level.
int MissionSuccessLevel(uint32_t mission_type_code, const MissionRatings& ratings, int32_t& level);
// a / p6154 + b / p6155.
int PalaceMissionScore(int32_t a, int32_t b, int32_t& out);
// Outputs 0; when run: value = RollUpTo (spread) + base by depth (third: p6181/p6180, second: p6179/p6178,
// else p6177/p6176), set 1, deep = second or third.
int RollEspionageDetail(bool run, bool second, bool third, int32_t& value, int32_t& set, int32_t& deep);
// RollUpTo (p6172) + p6171.
int RollResearchGain(int32_t& out);
// value = current, plus RollUpTo (CheckedPercentOf (potential - current, p6173)) below the potential.
int RollVyreTrainingGain(int32_t current, int32_t potential, int32_t& value);
// a + CheckedPercentOf (a, p6174).
int ZelvothTrainingBoost(int32_t a, int32_t& out);
// a + CheckedPercentOf (a, b / p6175).
int ZelvothTrainingBoostScaled(int32_t a, int32_t b, int32_t& out);
// 0 unless the sides are equal or the target side is 3; equal: RollUpTo (p6184) + p6183; else RollUpTo
// (p6186) + p6185.
int32_t RollDiplomacyLoyaltyGain(int32_t side, int32_t target_side);
// The same with p6188, p6187 (equal) and p6190, p6189.
int32_t RollSubdualLoyaltyGain(int32_t side, int32_t target_side);

}  // namespace qor

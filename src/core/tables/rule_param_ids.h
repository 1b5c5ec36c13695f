// The ids of the rule parameters the code reads: general parameters (table 60) in param, side
// parameters (table 61, one value per side) in side_param. The same number names different parameters
// in the two tables.
#pragma once

#include <cstdint>

namespace qor {

namespace param {
// Travel.
inline constexpr int32_t kDefaultTravelFactor = 1;  // percent, for units without a hyperdrive rating
// Listed under travel, but 3083 lies inside the run 3072 to 3087 of the character manager, so its
// loader reads this entry along with its own.
inline constexpr int32_t kDoskelTravelFactor = 3083;  // a mission team with Doskel and no special forces
inline constexpr int32_t kTravelSpeedDivisor = 5120;

// Assault.
inline constexpr int32_t kAssaultStrengthDivisor = 512;
// These constants are keys, not quantities: the divisor is whatever the table holds under 513.
// Both are plain integers, so dividing by the constant itself would compile and quietly divide by
// 513.
inline constexpr int32_t kAssaultBonusDivisor = 513;
inline constexpr int32_t kAssaultRoundRollRange = 514;
inline constexpr int32_t kAssaultRoundLowMark = 515;
inline constexpr int32_t kAssaultRoundHighMark = 516;
inline constexpr int32_t kAssaultHitChance = 517;

// Bombardment.
inline constexpr int32_t kBombardShotDivisor = 1536;
inline constexpr int32_t kBombardTargetDivisor = 1537;
// Low and high are two separate entries. That 1538 is below 1539 says nothing about the stored
// values; their order rests on the table's data.
inline constexpr int32_t kBombardEvadeLow = 1538;
inline constexpr int32_t kBombardEvadeHigh = 1539;
inline constexpr int32_t kBombardEnergyResistance = 1540;
inline constexpr int32_t kBombardRawMaterialResistance = 1541;
inline constexpr int32_t kBombardDefenceChance = 1542;

// Capital ships.
// Upper bound of a capital ship's 4-bit hit counters, and the divisor of its hit losses.
inline constexpr int32_t kCapShipHitMaximum = 2048;
// Not interchangeable with kCapShipHitTableRange at 2051: this one goes with the threshold at
// 2050, the other gives the key range of table 5.
inline constexpr int32_t kCapShipHitRollRange = 2049;
inline constexpr int32_t kCapShipHitThreshold = 2050;
// Key range of table 5, the capital-ship hit effects.
inline constexpr int32_t kCapShipHitTableRange = 2051;
inline constexpr int32_t kCapShipFastRepairDays = 2052;
inline constexpr int32_t kCapShipRepairDays = 2053;

// Characters.
inline constexpr int32_t kFastHealVyre = 2560;
// The fast and slow ids alternate by quantity, delays first and amounts after. The fast set is
// therefore 2561 and 2563 and the slow set 2562 and 2564, so neither can be read as two
// consecutive ids.
inline constexpr int32_t kFastHealDelay = 2561;
inline constexpr int32_t kSlowHealDelay = 2562;
inline constexpr int32_t kFastHealAmount = 2563;
inline constexpr int32_t kSlowHealAmount = 2564;
// Three gains follow, each a chance, a base and a spread, so gain n starts at 2565 + 3 * (n - 1):
// gain 2 at 2568, gain 3 at 2571. The flat gain continues the same layout at 2574.
inline constexpr int32_t kRatingGain1Chance = 2565;
inline constexpr int32_t kRatingGain1Base = 2566;
inline constexpr int32_t kRatingGain1Spread = 2567;
inline constexpr int32_t kRatingGain2Chance = 2568;
inline constexpr int32_t kRatingGain2Base = 2569;
inline constexpr int32_t kRatingGain2Spread = 2570;
inline constexpr int32_t kRatingGain3Chance = 2571;
inline constexpr int32_t kRatingGain3Base = 2572;
inline constexpr int32_t kRatingGain3Spread = 2573;
inline constexpr int32_t kFlatRatingGainChance = 2574;
inline constexpr int32_t kFlatRatingGainBase = 2575;
inline constexpr int32_t kFlatRatingGainSpread = 2576;
inline constexpr int32_t kMinorCharacterChance = 2577;
inline constexpr int32_t kCombatExperience = 2578;
inline constexpr int32_t kVyreOrderThreshold = 2579;
inline constexpr int32_t kVyreDiscoveryThreshold = 2580;
inline constexpr int32_t kVyreUserThreshold = 2581;
inline constexpr int32_t kDiscoveryDelay = 2582;
inline constexpr int32_t kDiscoverySpread = 2583;
inline constexpr int32_t kEscapeDelay = 2584;
inline constexpr int32_t kEscapeSpread = 2585;
// Here the spread comes before the base, the reverse of pairs such as kRatingGain1Base and
// kRatingGain1Spread. Code that takes the base id and adds one would read the wrong entry.
inline constexpr int32_t kHeadquartersCharacterShiftSpread = 2592;
inline constexpr int32_t kHeadquartersCharacterShiftBase = 2593;

// Character manager and story characters; its loader reads the whole run from the first to the last id.
inline constexpr int32_t kCharacterMgrFirst = 3072;
// The last id belongs to the run, which makes 3087 - 3072 + 1 = 16 ids. A loop that stops before
// this value drops one entry, and a parameter numbered above it falls outside what the loader
// reads.
inline constexpr int32_t kCharacterMgrLast = 3087;
inline constexpr int32_t kSeatOfPowerLeadership = 3076;
inline constexpr int32_t kHeritageWoundVyre = 3077;
inline constexpr int32_t kStoryCharacterGainBase = 3079;
inline constexpr int32_t kStoryCharacterGainSpread = 3080;
// Out of numeric order in this list: 3078 sits between kHeritageWoundVyre and
// kStoryCharacterGainBase. It is a separate entry from kFinalBattleVyre at 6151, so being ready
// for the battle and winning it are tuned apart.
inline constexpr int32_t kFinalBattleReadyVyre = 3078;   // Tarvo's Vyre from which he can face the Emperor
inline constexpr int32_t kTarvoWithstoodExperience = 3081;
// The next number, 3083, is already taken by kDoskelTravelFactor in the travel group, so a new
// story parameter cannot simply continue from here.
inline constexpr int32_t kImsaWithstoodExperience = 3082;

// Mission odds.
inline constexpr int32_t kMissionOdds12Offset = 3584;
inline constexpr int32_t kMissionFirstThreshold = 3585;
inline constexpr int32_t kMissionSecondThreshold = 3586;
inline constexpr int32_t kMissionBonusOffset = 3587;
inline constexpr int32_t kMissionOddsPercent = 3588;
inline constexpr int32_t kMissionOdds12Percent = 3589;

// Facilities.
inline constexpr int32_t kProductionAllocationPercent = 4096;

// Fighter squadrons.
inline constexpr int32_t kSquadronFastRepairDays = 4608;
// Squadrons have their own pair of repair times; changing the entries at 2052 and 2053 for capital
// ships leaves these as they are.
inline constexpr int32_t kSquadronRepairDays = 4609;

// Set-up and loyalty effects.
inline constexpr int32_t kPlanetDestructionAmount92 = 5121;
// The 92 pair precedes the 90 pair here, as it does for the bombardment ids of side_param, while
// kPopulatedChance90 precedes kPopulatedChance92. An id therefore can't be worked out from the
// suffix by one common rule.
inline constexpr int32_t kPlanetDestructionThreshold92 = 5122;
inline constexpr int32_t kPlanetDestructionAmount90 = 5123;
inline constexpr int32_t kPlanetDestructionThreshold90 = 5124;
inline constexpr int32_t kHeadquartersDepartureAmount = 5125;
inline constexpr int32_t kHeadquartersDepartureThreshold = 5126;
inline constexpr int32_t kHeadquartersLostAmount = 5127;
inline constexpr int32_t kHeadquartersLostThreshold = 5128;
inline constexpr int32_t kSetupFleetPlacementChance = 5129;
// The first and last keys of a seed-family table's placement range, in two consecutive ids each.
inline constexpr int32_t kSeedFamilyRange80 = 5130;
// Family 80 + n starts at 5130 + 2 * n: family 82 has its first key under 5134 and its last under
// 5135. The odd ids have no constant of their own but are in use, so they are not free for new
// parameters.
inline constexpr int32_t kSeedFamilyRange81 = 5132;
inline constexpr int32_t kSeedFamilyRange82 = 5134;
inline constexpr int32_t kSeedFamilyRange83 = 5136;
inline constexpr int32_t kSeedFamilyRange84 = 5138;
inline constexpr int32_t kSeedFamilyRange85 = 5140;
inline constexpr int32_t kSeedFamilyRange86 = 5142;
// The divisor is one value shared by both sides, whereas the other battle balance parameters are
// kept per side, in side_param from 5136 to 5141. The same number 5152 in side_param is
// kControlChangeAmount.
inline constexpr int32_t kBattleBalanceDivisor = 5152;

// Missions.
inline constexpr int32_t kUnrestDivisor = 6144;
inline constexpr int32_t kInciteFlagValue = 6145;
inline constexpr int32_t kZelvothTimerBase = 6146;
inline constexpr int32_t kZelvothTimerSpread = 6147;
inline constexpr int32_t kBountyTimerBase = 6148;
inline constexpr int32_t kBountyTimerSpread = 6149;
inline constexpr int32_t kBountyHuntPercent = 6150;
inline constexpr int32_t kFinalBattleVyre = 6151;        // the Vyre that wins the final battle
inline constexpr int32_t kLostBattleInjuryBase = 6152;
inline constexpr int32_t kLostBattleInjurySpread = 6153;
inline constexpr int32_t kPalaceScoreFirstDivisor = 6154;
inline constexpr int32_t kPalaceScoreSecondDivisor = 6155;
// What a successful mission member gains on its base ratings, by kind.
inline constexpr int32_t kDiplomacyRatingGain = 6156;
inline constexpr int32_t kEspionageRatingGain = 6157;
inline constexpr int32_t kResearchRatingGain = 6158;
inline constexpr int32_t kRecruitRatingGain = 6159;
inline constexpr int32_t kInciteRatingGain = 6160;
inline constexpr int32_t kSubdueRatingGain = 6161;
inline constexpr int32_t kRescueRatingGain = 6162;
inline constexpr int32_t kAbductionRatingGain = 6163;
inline constexpr int32_t kAssassinationRatingGain = 6164;
// Up to 6164 each kind has a single gain. From here on the sabotage and palace kinds take two ids
// each, espionage then combat, so adding a kind number to 6156 works no further than
// kAssassinationRatingGain.
inline constexpr int32_t kSabotageEspionageGain = 6165;
inline constexpr int32_t kSabotageCombatGain = 6166;
inline constexpr int32_t kOssSabotageEspionageGain = 6167;
inline constexpr int32_t kOssSabotageCombatGain = 6168;
inline constexpr int32_t kPalaceEspionageGain = 6169;
inline constexpr int32_t kPalaceCombatGain = 6170;
inline constexpr int32_t kResearchGainBase = 6171;
inline constexpr int32_t kResearchGainSpread = 6172;
inline constexpr int32_t kVyreTrainingGainPercent = 6173;
inline constexpr int32_t kZelvothTrainingBoostPercent = 6174;
inline constexpr int32_t kZelvothTrainingBoostDivisor = 6175;
inline constexpr int32_t kEspionageDetailBase = 6176;
inline constexpr int32_t kEspionageDetailSpread = 6177;
inline constexpr int32_t kEspionageSecondDetailBase = 6178;
inline constexpr int32_t kEspionageSecondDetailSpread = 6179;
inline constexpr int32_t kEspionageThirdDetailBase = 6180;
inline constexpr int32_t kEspionageThirdDetailSpread = 6181;
// The number 6182 has no name in this list, so the pairs change parity here: bases are odd and
// spreads even up to 6190, while in the espionage details above the bases are even.
inline constexpr int32_t kDiplomacyGainOwnBase = 6183;
inline constexpr int32_t kDiplomacyGainOwnSpread = 6184;
inline constexpr int32_t kDiplomacyGainNeutralBase = 6185;
inline constexpr int32_t kDiplomacyGainNeutralSpread = 6186;
// Same layout as the four diplomacy ids, four higher: kDiplomacyGainNeutralBase at 6185
// corresponds to kSubdualGainNeutralBase at 6189.
inline constexpr int32_t kSubdualGainOwnBase = 6187;
inline constexpr int32_t kSubdualGainOwnSpread = 6188;
inline constexpr int32_t kSubdualGainNeutralBase = 6189;
inline constexpr int32_t kSubdualGainNeutralSpread = 6190;

// Side timers.
inline constexpr int32_t kScrapTimerDelay = 7168;
inline constexpr int32_t kResearchTimerDelay = 7169;
inline constexpr int32_t kResearchTimerSpread = 7170;

// Systems.
// Side-2 troop regiments weigh this many times, and side 2's troop requirement is divided by it, while
// a battle station is nearby.
inline constexpr int32_t kBattleStationFactor = 7680;
// Divides damped loyalty changes while a battle station is nearby.
inline constexpr int32_t kBattleStationLoyaltyDivisor = 7681;
inline constexpr int32_t kUprisingTroopFactor = 7682;
inline constexpr int32_t kDefenseFacility24Limit = 7683;
inline constexpr int32_t kWithdrawLossPerCapitalShip = 7684;
inline constexpr int32_t kWithdrawLossPerSquadron = 7685;
inline constexpr int32_t kSmugglingLossPerCapitalShip = 7686;
inline constexpr int32_t kSmugglingLossPerSquadron = 7687;
// Regiments have a loss entry for smuggling only; the withdrawal losses stop at capital ships and
// squadrons.
inline constexpr int32_t kSmugglingLossPerRegiment = 7688;
inline constexpr int32_t kGarrisonLoyaltyBonus = 7689;
inline constexpr int32_t kGarrisonLoyaltyBonusBelow = 7690;
inline constexpr int32_t kAssaultLoyaltyChange = 7691;
inline constexpr int32_t kAssaultLoyaltyDelay = 7692;
// Change and delay alternate, and the unfavoured pair lies two above the favoured one: 7693 and
// 7694 against 7695 and 7696.
inline constexpr int32_t kBlockadeLoyaltyChangeFavoured = 7693;
inline constexpr int32_t kBlockadeLoyaltyDelayFavoured = 7694;
inline constexpr int32_t kBlockadeLoyaltyChangeUnfavoured = 7695;
inline constexpr int32_t kBlockadeLoyaltyDelayUnfavoured = 7696;
inline constexpr int32_t kUprisingLoyaltyChange = 7697;
inline constexpr int32_t kUprisingLoyaltyDelay = 7698;
// Three uprising delays exist, at 7698, 7699 and 7701. The last two have a spread directly after
// them; the loyalty delay has none.
inline constexpr int32_t kUprisingEndDelay = 7699;
inline constexpr int32_t kUprisingEndSpread = 7700;
inline constexpr int32_t kUprisingPulseDelay = 7701;
inline constexpr int32_t kUprisingPulseSpread = 7702;
inline constexpr int32_t kInformantDelay = 7703;
inline constexpr int32_t kInformantSpread = 7704;
inline constexpr int32_t kBombardLoyaltyLoss = 7705;
inline constexpr int32_t kHeadquartersMoveLoyaltyChange = 7706;
inline constexpr int32_t kUnrestRollOffset = 7707;
inline constexpr int32_t kUnrestRollRange = 7708;
inline constexpr int32_t kRevealLevelBase = 7709;
inline constexpr int32_t kRevealLevelSpread = 7710;
inline constexpr int32_t kRawMaterialMinimum = 7711;
inline constexpr int32_t kRawMaterialMaximum = 7712;
inline constexpr int32_t kEnergyMinimum = 7713;
inline constexpr int32_t kEnergyMaximum = 7714;
inline constexpr int32_t kDisasterDamageChance = 7715;
inline constexpr int32_t kDisasterLossChance = 7716;
inline constexpr int32_t kDisasterTimerBase = 7717;
inline constexpr int32_t kDisasterTimerSpread = 7718;
inline constexpr int32_t kResourceTimerBase = 7719;
inline constexpr int32_t kResourceTimerSpread = 7720;
inline constexpr int32_t kEnergyBase90 = 7721;
inline constexpr int32_t kEnergySpread90 = 7722;
inline constexpr int32_t kRawMaterialBase90 = 7723;
inline constexpr int32_t kRawMaterialSpread90 = 7724;
// The 92 block is not the 90 block moved by four, because energy has two spreads here. Raw
// material starts at 7721 + 2 = 7723 for 90 but at 7725 + 3 = 7728 for 92; adding four to 7723
// would hit kEnergySecondSpread92.
inline constexpr int32_t kEnergyBase92 = 7725;
inline constexpr int32_t kEnergyFirstSpread92 = 7726;
inline constexpr int32_t kEnergySecondSpread92 = 7727;
inline constexpr int32_t kRawMaterialBase92 = 7728;
inline constexpr int32_t kRawMaterialSpread92 = 7729;
inline constexpr int32_t kPopulatedChance90 = 7730;
inline constexpr int32_t kPopulatedChance92 = 7731;
inline constexpr int32_t kSmugglingLoyaltyCeiling = 7732;
// The three bases have the odd ids 7733, 7735 and 7737, with the high and low loyalty entries at
// the even ids between them, so stepping by one from a base lands on a loyalty value.
inline constexpr int32_t kSmugglingBaseHigh = 7733;
inline constexpr int32_t kSmugglingHighLoyalty = 7734;
inline constexpr int32_t kSmugglingBaseMiddle = 7735;
inline constexpr int32_t kSmugglingLowLoyalty = 7736;
inline constexpr int32_t kSmugglingBaseLow = 7737;
inline constexpr int32_t kControlLoyaltyThreshold = 7760;
inline constexpr int32_t kGarrisonLoyaltyThreshold = 7761;
inline constexpr int32_t kGarrisonLoyaltyDivisor = 7762;
inline constexpr int32_t kProductionModifierNumerator = 7763;
inline constexpr int32_t kNeutralLoyaltySpread90 = 7764;
inline constexpr int32_t kLoyaltySpread92 = 7765;
inline constexpr int32_t kInitialFacilityChance90 = 7766;
inline constexpr int32_t kInitialFacilityChance92 = 7767;
}  // namespace param

namespace side_param {
// Both namespaces hold plain integers, so the compiler won't notice an id used with the wrong
// table: 2560 looked up in table 60 is kFastHealVyre.
inline constexpr int32_t kControlShiftDivisor = 2560;
inline constexpr int32_t kControlChangeShiftSpread = 2561;
inline constexpr int32_t kControlChangeShiftBase = 2562;
// Character parameters 1..3 of GetSideCharacterParam: kCharacterParam1 + index - 1.
inline constexpr int32_t kCharacterParam1 = 5120;
inline constexpr int32_t kBombardmentAmount92 = 5128;
inline constexpr int32_t kBombardmentThreshold92 = 5129;
inline constexpr int32_t kBombardmentAmount90 = 5130;
inline constexpr int32_t kBombardmentThreshold90 = 5131;
// The winner and loser each have a base followed by a scale, the loser's two ids higher. The
// divisor that belongs with this group is not per side and stands in param at 5152.
inline constexpr int32_t kBattleBalanceThreshold = 5136;
inline constexpr int32_t kBattleBalanceMaximum = 5137;
inline constexpr int32_t kBattleBalanceWinnerBase = 5138;
inline constexpr int32_t kBattleBalanceWinnerScale = 5139;
inline constexpr int32_t kBattleBalanceLoserBase = 5140;
inline constexpr int32_t kBattleBalanceLoserScale = 5141;
inline constexpr int32_t kControlChangeAmount = 5152;
inline constexpr int32_t kControlChangeThreshold = 5153;
inline constexpr int32_t kCapitalControlChangeAmount = 5154;
inline constexpr int32_t kCapitalControlChangeThreshold = 5155;
// System shares of kinds 1..3 of GetSideSystemShare: kSystemShare1 + kind - 1.
inline constexpr int32_t kSystemShare1 = 5168;
// Gained, lost and kept each take an amount and a threshold, two ids apart: 5184, 5186 and 5188
// are the amounts. The system shares before them end at 5168 + 3 - 1 = 5170.
inline constexpr int32_t kGainedGroupControlAmount = 5184;
inline constexpr int32_t kGainedGroupControlThreshold = 5185;
inline constexpr int32_t kLostGroupControlAmount = 5186;
inline constexpr int32_t kLostGroupControlThreshold = 5187;
inline constexpr int32_t kKeptGroupControlAmount = 5188;
inline constexpr int32_t kKeptGroupControlThreshold = 5189;
inline constexpr int32_t kControlShareFirstGroup = 7680;
inline constexpr int32_t kControlShareSecondGroup = 7681;
inline constexpr int32_t kLoyaltyBase90 = 7682;
inline constexpr int32_t kLoyaltySpread90 = 7683;
// The stronghold base and spread repeat the layout of the ordinary pair two ids higher. In table
// 60 the numbers 7684 and 7685 are the withdrawal losses.
inline constexpr int32_t kStrongholdLoyaltyBase90 = 7684;
inline constexpr int32_t kStrongholdLoyaltySpread90 = 7685;
}  // namespace side_param

}  // namespace qor

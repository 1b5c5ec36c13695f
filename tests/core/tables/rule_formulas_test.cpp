// Tests of the rule formulas: hand-computed results, the order of their draws, the loyalty-effect builders.
#include "core/tables/rule_formulas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/base/random_generator.h"
#include "core/tables/checked_arithmetic.h"
#include "core/tables/g_data_tables.h"
#include "core/tables/game_parameters.h"
#include "install/rule_parameters.h"
#include "support/rules_tables_builder.h"

namespace qor {
namespace {

using test::RulesTablesBuilder;

// Formulas read the loaded parameter slots and draw from the generator in use. With none installed
// a draw is 0 and a chance succeeds exactly when it is above 0, so many expected values can be
// worked out by hand. Tests that need real draws call UseGenerator after Load.
class RuleFormulasTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The generator is a member of the fixture, so the global pointer to it must be dropped before
    // the fixture is destroyed.
    SetRulesRandomGenerator(nullptr);
    DeleteGDataTables();
  }

  // Installs the tables and loads column 0; the load must succeed.
  static void Load(const RulesTablesBuilder& tables) {
    // The tables go in first because the reset copies the parameters out of them. A failed
    // assertion here returns from Load only; the calling test carries on.
    tables.Install();
    std::string failure;
    ASSERT_EQ(ResetRuleParameters(0, &failure), 1) << failure;
  }

  void UseGenerator(int32_t seed) {
    // The member is assigned in place, so its address stays the same, and calling this again with
    // the same seed restarts the same sequence.
    generator_ = RandomGenerator(seed);
    SetRulesRandomGenerator(&generator_);
  }

  // The seed 1 is a placeholder until UseGenerator hands the object to the rules.
  RandomGenerator generator_{1};
};

// The distance is divided by parameter 5120 and scaled by the percentage: 100 / 10 = 10, and 150
// percent of that is 15. The default form takes its percentage from parameter 1, here 50, which
// gives 5.
TEST_F(RuleFormulasTest, TravelDays) {
  Load(RulesTablesBuilder().SetGeneral(5120, 10).SetGeneral(1, 50));
  EXPECT_EQ(MapDistance({0, 0}, {3, 4}), 5);
  // Each difference is 65535 and the sum of the squares is 8589672450, more than 32 bits hold.
  EXPECT_EQ(MapDistance({-32768, -32768}, {32767, 32767}), 92680);  // squared in 64 bits
  EXPECT_EQ(ComputeTravelDays({0, 0}, {3, 4}, 100), 1);             // 5 / 10 = 0 days become 1
  // No distance means no days. The minimum of 1 applies only between different places.
  EXPECT_EQ(ComputeTravelDays({7, 7}, {7, 7}, 100), 0);
  EXPECT_EQ(ComputeTravelDays({0, 0}, {60, 80}, 150), 15);
  EXPECT_EQ(ComputeTravelDays({10, 10}, {-50, -70}, 100), 10);
  EXPECT_EQ(ComputeDefaultTravelDays({0, 0}, {60, 80}), 5);
}

// Returned by value, so each test can chain its own settings onto a fresh copy. Id 7680 appears
// both as a side and as a general parameter; these are separate slots with separate values.
RulesTablesBuilder SystemTables() {
  return RulesTablesBuilder()
      .SetSide(7680, 20, 25)
      .SetSide(7681, 5, 10)
      .SetSide(7682, 40, 60)
      .SetSide(7683, 10, 10)
      .SetSide(7684, 70, 80)
      .SetSide(7685, 5, 5)
      .SetGeneral(7680, 2)
      .SetGeneral(7681, 4)
      .SetGeneral(7682, 3)
      .SetGeneral(7683, 2)
      .SetGeneral(7684, 10)
      .SetGeneral(7685, 5)
      .SetGeneral(7686, 5)
      .SetGeneral(7687, 2)
      .SetGeneral(7688, 1)
      .SetGeneral(7689, 7)
      .SetGeneral(7690, 30)
      .SetGeneral(7705, 12)
      .SetGeneral(7706, 3)
      .SetGeneral(7711, 1)
      .SetGeneral(7712, 6)
      .SetGeneral(7713, 2)
      .SetGeneral(7714, 8)
      .SetGeneral(7721, 5)
      .SetGeneral(7722, 3)
      .SetGeneral(7723, 4)
      .SetGeneral(7725, 9)
      .SetGeneral(7728, 0)
      .SetGeneral(7732, 80)
      .SetGeneral(7733, 10)
      .SetGeneral(7734, 60)
      .SetGeneral(7735, 20)
      .SetGeneral(7736, 30)
      .SetGeneral(7737, 40)
      .SetGeneral(7760, 60)
      .SetGeneral(7761, 60)
      .SetGeneral(7762, -10)
      .SetGeneral(7763, 50)
      .SetGeneral(7764, 10)
      .SetGeneral(7765, 5)
      .SetGeneral(7766, 10);
}

// No generator is installed, so wherever a formula draws it gets 0 and the expected numbers are
// the fixed part of the result.
TEST_F(RuleFormulasTest, SystemFormulasWithoutDraws) {
  Load(SystemTables());
  struct Case {
    const char* what;
    // Computed while the array below is being built, not in the loop that compares.
    int32_t got;
    int32_t want;
  };
  // Load must come before this array, because its initialisers already call the formulas. Garrison
  // at 45 with threshold 60 and step 10 is 15 / 10, rounded up to 2; at 51 it is 9 / 10, rounded
  // up to 1. An uprising triples 2 to 6. A station halves the troops for side 2 only. Damped
  // loyalty divides by parameter 7681 = 4 and truncates toward zero: 10 becomes 2 and -7 becomes
  // -1. Production at loyalty 0 divides by 1 and so gives 5000.
  const Case cases[] = {
      {"loyalty side 1", InitialLoyaltyType90(1, false), 40},
      {"loyalty side 1 stronghold", InitialLoyaltyType90(1, true), 70},
      {"loyalty side 2", InitialLoyaltyType90(2, false), 40},
      {"loyalty side 2 stronghold", InitialLoyaltyType90(2, true), 20},
      {"loyalty neutral", InitialLoyaltyType90(3, false), 45},
      {"loyalty other side", InitialLoyaltyType90(4, false), 0},
      {"energy 90", InitialEnergyType90(), 5},
      {"energy 92 clamped", InitialEnergyType92(), 8},
      {"raw material below energy", InitialRawMaterialType90(3), 3},
      {"raw material", InitialRawMaterialType90(10), 4},
      {"raw material raised to its minimum", InitialRawMaterialType92(5), 1},
      {"share side 1", InitialControlShare(1, false), 20},
      {"share side 1 second group", InitialControlShare(1, true), 5},
      {"share side 2", InitialControlShare(2, false), 25},
      {"share side 2 second group", InitialControlShare(2, true), 10},
      {"share neutral", InitialControlShare(3, false), 40},
      {"share neutral second group", InitialControlShare(3, true), 0},
      {"share other side", InitialControlShare(0, false), 0},
      {"damped gain toward 1", ScaleLoyaltyChange(10, 1, true), 2},
      {"gain toward 1 for side 2", ScaleLoyaltyChange(10, 2, true), 10},
      {"damped gain toward 2", ScaleLoyaltyChange(-7, 2, true), -1},
      {"no station", ScaleLoyaltyChange(10, 1, false), 10},
      {"production at loyalty 0", ComputeProductionModifier(0), 5000},
      {"production at loyalty 40", ComputeProductionModifier(40), 125},
      {"garrison 45", RequiredGarrison(45), 2},
      {"garrison 51", RequiredGarrison(51), 1},
      {"garrison 0", RequiredGarrison(0), 6},
      {"garrison at threshold", RequiredGarrison(60), 0},
      {"troops", ComputeTroopsRequired(1, 45, false, false, true), 2},
      {"troops in uprising", ComputeTroopsRequired(1, 45, false, true, true), 6},
      {"troops side 2 near station", ComputeTroopsRequired(2, 45, true, false, true), 1},
      {"troops without factor", ComputeTroopsRequired(2, 45, true, true, false), 1},
      {"station only damps side 2", ComputeTroopsRequired(1, 45, true, true, true), 6},
      {"margin in uprising", UprisingMargin(1, 45, false, true, true, 5), -1},
      {"margin without factor", UprisingMargin(1, 45, false, false, true, 5), 3},
      {"initial garrison", InitialGarrisonCount(45), 2},
      {"withdraw", ComputeTroopWithdrawPercent(3, 4), 50},
      {"withdraw floor", ComputeTroopWithdrawPercent(20, 0), 0},
      {"control 60", LoyaltyControlSide(60), 1},
      {"control 40", LoyaltyControlSide(40), 2},
      {"control 0", LoyaltyControlSide(0), 2},
      {"control 50", LoyaltyControlSide(50), 3},
      {"control 59", LoyaltyControlSide(59), 3},
      {"garrison bonus", GarrisonLoyaltyBonus(29), 7},
      {"no garrison bonus", GarrisonLoyaltyBonus(30), 0},
      {"bombard loss", GetBombardLoyaltyLoss(), 12},
      {"headquarters arrives", HeadquartersMoveLoyaltyChange(true), 3},
      {"headquarters leaves", HeadquartersMoveLoyaltyChange(false), -3},
      {"defence limit", GetDefenseFacility24Limit(), 2},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// Side 1 gets results from 0 up and side 2 from 0 down, and what is present pulls both toward 0
// without crossing it.
TEST_F(RuleFormulasTest, SmugglingPercent) {
  Load(SystemTables());
  struct Case {
    // The order matters, as most arguments are plain integers that the compiler would let anyone
    // swap.
    int32_t side, loyalty;
    bool ossarak;
    int32_t ships, squadrons, regiments, stations, want;
  };
  // With 2 ships, 3 squadrons and 4 regiments the weights 5, 2 and 1 take 10 + 6 + 4 off the base.
  // For side 2 near a station the regiments count double: -40 + 10 + 6 + 8 = -16. A hundred ships
  // would take side 2 past 0, so the result stops there.
  const Case cases[] = {
      {1, 20, false, 2, 3, 4, 0, 20},   // base p7737 40 - 10 - 6 - 4
      {2, 20, true, 2, 3, 4, 0, -16},   // regiments count p7680 = 2 times near a station
      {1, 20, true, 2, 3, 4, 0, 20},    // ... for side 2 only
      {2, 50, false, 0, 0, 0, 0, -20},  // base p7735
      {1, 70, false, 0, 0, 0, 0, 10},   // base p7733
      {1, 81, false, 0, 0, 0, 0, 0},    // loyal enough: none
      {1, 20, false, 0, 0, 0, 1, 0},    // a battle station stops it
      {2, 20, false, 100, 0, 0, 0, 0},  // clamped at 0
      {3, 20, false, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComputeSmugglingPercent(c.side, c.loyalty, c.ossarak, c.ships, c.squadrons, c.regiments, c.stations),
              c.want)
        << "side " << c.side << " loyalty " << c.loyalty;
  }
  // Side 2 stays within -100..0 whatever is present.
  for (int32_t loyalty = 0; loyalty <= 100; loyalty += 5) {
    // The remainders vary the ships between 0 and 2 and the regiments between 0 and 3 along with
    // the loyalty, so the limits are checked over mixed input.
    int32_t smuggling = ComputeSmugglingPercent(2, loyalty, true, loyalty % 3, 0, loyalty % 4, 0);
    EXPECT_GE(smuggling, -100);
    EXPECT_LE(smuggling, 0);
  }
}

// The division truncates: for spread 5 the shift is 5 / -2 = -2, and a draw of 0..5 gives 48..53,
// a range not centred on 50. For -4 the draw runs from -4 to 0 and the shift is +2, which gives
// 48..52.
TEST_F(RuleFormulasTest, InitialLoyaltyType92StaysInItsRange) {
  struct Case {
    int32_t spread, low, high;
  };
  // 50 + RollUpTo (spread) + spread / -2.
  for (Case c : {Case{5, 48, 53}, Case{0, 50, 50}, Case{-4, 48, 52}, Case{20, 40, 60}}) {
    SCOPED_TRACE(c.spread);
    Load(RulesTablesBuilder().SetGeneral(7765, c.spread));
    // Without a generator each draw would be 0 and the whole range would shrink to one value.
    UseGenerator(4242);
    // Both start outside any possible result, so the first roll replaces them.
    int32_t seen_low = 1000, seen_high = -1000;
    // At most 21 different values are possible, so 600 rolls reach both ends. Checking the ends
    // exactly, and not just the limits, proves that neither is left out.
    for (int i = 0; i < 600; ++i) {
      int32_t loyalty = InitialLoyaltyType92();
      ASSERT_GE(loyalty, c.low);
      ASSERT_LE(loyalty, c.high);
      seen_low = std::min(seen_low, loyalty);
      seen_high = std::max(seen_high, loyalty);
    }
    // Load asserts in its own function, so these checks also reveal a spread that did not take
    // effect.
    EXPECT_EQ(seen_low, c.low);
    EXPECT_EQ(seen_high, c.high);
  }
}

// Two formulas may agree on their results and still draw in another order. That would change
// everything drawn after them under the same seed, so the order of the draws is part of what must
// be kept.
TEST_F(RuleFormulasTest, DrawsHappenInTheWrittenOrder) {
  // Replays each formula's draws by hand on a second generator of the same seed.
  Load(RulesTablesBuilder()
           .SetGeneral(7725, 1)
           .SetGeneral(7726, 7)
           .SetGeneral(7727, 50)
           .SetGeneral(7713, 0)
           .SetGeneral(7714, 1000)
           .SetGeneral(2565, 30)
           .SetGeneral(2566, 2)
           .SetGeneral(2567, 90));
  // Several seeds, because the 30 percent chance below can go either way and both branches need
  // the same order.
  for (int32_t seed : {3, 17, 12345}) {
    SCOPED_TRACE(seed);
    UseGenerator(seed);
    // The limits 0 and 1000 are far from the largest sum, 7 + 50 + 1 = 58, so no clamping hides a
    // wrong draw.
    int32_t energy = InitialEnergyType92();
    int32_t gain = 0;
    // The chance is the larger of parameter 2565 and 100 - 95 = 5, hence the 30 that the replay
    // uses.
    RollRatingGain1(95, gain);

    // A separate object keeps generator_ untouched, so its final state can be compared below.
    RandomGenerator replay(seed);
    SetRulesRandomGenerator(&replay);
    // Each draw is its own statement. Inside one sum the language leaves the order of the two
    // calls open.
    int32_t first = RollUpTo(7);
    int32_t second = RollUpTo(50);
    EXPECT_EQ(energy, first + second + 1);
    int32_t expected_gain = 0;
    if (RollPercentChance(30)) {
      // Drawn only after the chance has succeeded, and before the larger draw; a failed chance
      // uses up a single draw.
      int32_t from_chance = RollUpTo(30);
      expected_gain = 2 + from_chance + RollUpTo(90);
    }
    EXPECT_EQ(gain, expected_gain);
    // Equal states mean equal numbers of draws, so an extra draw whose value was thrown away would
    // show here.
    EXPECT_EQ(replay.GetState(), generator_.GetState());
  }
}

// The result says whether the choice could be made and create says whether it names a facility, so
// 1 with create 0 is a valid answer.
TEST_F(RuleFormulasTest, InitialFacility) {
  // Parameter 7767 is set to 0 for kind 0x92 only, while 7766 keeps its value 10 for kind 0x90.
  // The entry for key 0 of table 1 names a type, and that of table 2 holds 0.
  Load(SystemTables().SetGeneral(7767, 0).SetIntTable(1, {{0, 0x2D000002}, {60, 0}}).SetIntTable(2, {{0, 0}}));
  int32_t create = -1;
  TypeKey key;
  // Raw material beyond the facilities present: a mine (no generator: any positive chance succeeds).
  EXPECT_EQ(PickInitialFacilityType90(5, 2, create, key), 1);
  EXPECT_EQ(create, 1);
  EXPECT_EQ(key, TypeKey(0x2C000001));
  // No chance left: table 1 for the draw 0.
  EXPECT_EQ(PickInitialFacilityType90(2, 2, create, key), 1);
  EXPECT_EQ(create, 1);
  EXPECT_EQ(key, TypeKey(0x2D000002));
  // Kind 0x92 uses p7767 and table 2, whose entry names nothing.
  EXPECT_EQ(PickInitialFacilityType92(5, 2, create, key), 1);
  EXPECT_EQ(create, 0);
  EXPECT_EQ(key, TypeKey());

  // With parameter 7766 at 0 the mine is ruled out again, and this time table 1 is absent, so the
  // call fails and clears both outputs.
  Load(SystemTables().SetGeneral(7766, 0));
  EXPECT_EQ(PickInitialFacilityType90(5, 2, create, key), 0);
  EXPECT_EQ(create, 0);
  EXPECT_EQ(key, TypeKey());
}

// A score selects the last entry whose key is not above it, so 30 is just enough for the second
// entry of tables 40 and 41.
TEST_F(RuleFormulasTest, UnrestAndRevealTables) {
  RulesTablesBuilder tables = SystemTables()
                                  .SetGeneral(7707, 3)
                                  .SetGeneral(7708, 5)
                                  .SetGeneral(7709, 5)
                                  .SetGeneral(7710, 10)
                                  .SetIntTable(40, {{0, 1}, {30, 2}})
                                  .SetIntTable(41, {{0, 5}, {30, 6}})
                                  .SetIntTable(42, {{0, 1}, {5, 2}, {12, 3}});
  Load(tables);
  int32_t first = -1, second = -1;
  // Score 3 + 3 + 10 + 20 - 2 - 4 = 30 (loyalty 70 needs no garrison; no generator draws 0).
  EXPECT_EQ(RollUnrestOutcome(1, 70, false, 4, 2, 10, 20, first, second), 1);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 6);
  // Side 2 near a station counts its regiments p7680 = 2 times: 26.
  EXPECT_EQ(RollUnrestOutcome(2, 70, true, 4, 2, 10, 20, first, second), 1);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 5);
  // The same station has no effect for side 1, so the score is 30 again.
  EXPECT_EQ(RollUnrestOutcome(1, 70, true, 4, 2, 10, 20, first, second), 1);
  EXPECT_EQ(first, 2);

  int32_t level = -1;
  EXPECT_EQ(RollRevealLevel(level), 1);
  // Level 2 belongs to keys 5 to 11 of table 42, so the parameters are added to a draw of 0.
  EXPECT_EQ(level, 2);

  // Table 40 is missing here. The unrest roll still returns 1 and reports 0 for both outcomes,
  // whereas the reveal roll returns 0 without its table, so the two results cannot be read alike.
  Load(SystemTables().SetIntTable(41, {{0, 5}}));
  EXPECT_EQ(RollUnrestOutcome(1, 70, false, 0, 0, 0, 0, first, second), 1);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0);  // table 41 is read only after table 40 answered
  EXPECT_EQ(RollRevealLevel(level), 0);
  EXPECT_EQ(level, 0);
}

// Both amounts are passed by reference and changed in place. Each call on a system that has
// something costs at least one unit, even if no chance succeeds.
TEST_F(RuleFormulasTest, DisasterDamage) {
  Load(SystemTables().SetGeneral(7715, 0));
  struct Case {
    int32_t raw, energy, want_raw, want_energy;
  };
  // A zero chance loses nothing in the rounds, so one unit goes: raw material first.
  for (Case c : {Case{0, 0, 0, 0}, Case{3, 2, 2, 2}, Case{0, 2, 0, 1}, Case{1, 4, 0, 4}}) {
    // Copies, because the call overwrites them and the original numbers are still needed for the
    // failure text.
    int32_t raw = c.raw, energy = c.energy;
    EXPECT_EQ(ApplyDisasterDamage(raw, energy), 1);
    EXPECT_EQ(raw, c.want_raw) << c.raw << "/" << c.energy;
    EXPECT_EQ(energy, c.want_energy) << c.raw << "/" << c.energy;
  }
  // Without a generator every positive chance succeeds: everything is lost.
  Load(SystemTables().SetGeneral(7715, 10));
  int32_t raw = 3, energy = 2;
  ApplyDisasterDamage(raw, energy);
  EXPECT_EQ(raw, 0);
  EXPECT_EQ(energy, 0);
  // With draws: something is lost, nothing goes negative, raw material never ends above energy.
  Load(SystemTables().SetGeneral(7715, 4));
  for (int32_t seed = 1; seed <= 60; ++seed) {
    // A new seed for each round gives sixty independent starting points, and a failing one can be
    // repeated alone.
    UseGenerator(seed);
    raw = 3;
    energy = 2;
    ApplyDisasterDamage(raw, energy);
    EXPECT_GE(raw, 0);
    EXPECT_GE(energy, 0);
    // The start, 3 against 2, already breaks this rule, so it holds afterwards only if the formula
    // restores it.
    EXPECT_LE(raw, energy);
    // The units add up to 3 + 2 = 5 before the call, so anything below 5 means a loss.
    EXPECT_LT(raw + energy, 5);
  }
}

// Kinds 1 and 2 take one unit of raw material or energy, kinds 3 and 4 add one, and an unknown
// kind such as 9 changes nothing. Raw material must not pass energy either: 5 and 5 stay as they
// are although the maximum is 6.
TEST_F(RuleFormulasTest, ResourceIncidents) {
  struct Case {
    int32_t kind, raw, energy;
    // For a loss, a false flag blocks the change for its own resource.
    bool may_lose_raw, may_lose_energy;
    int32_t want_raw, want_energy;
  };
  // Bounds: raw material 1..6, energy 2..8.
  const Case cases[] = {
      {1, 3, 5, true, true, 2, 5}, {1, 1, 5, true, true, 1, 5}, {1, 3, 5, false, true, 3, 5},
      {2, 3, 5, true, true, 3, 4}, {2, 3, 2, true, true, 3, 2}, {2, 3, 5, true, false, 3, 5},
      {3, 3, 5, true, true, 4, 5}, {3, 5, 5, true, true, 5, 5}, {3, 6, 9, true, true, 6, 9},
      {4, 3, 5, true, true, 3, 6}, {4, 3, 8, true, true, 3, 8}, {9, 3, 5, true, true, 3, 5},
  };
  for (const Case& c : cases) {
    // No generator: the draw is 0 and the table's only entry gives the kind.
    Load(SystemTables().SetIntTable(43, {{0, c.kind}}));
    int32_t raw = c.raw, energy = c.energy;
    // The result is 1 even when a bound or a flag prevented the change; it tells that the table
    // gave a kind.
    EXPECT_EQ(ApplyResourceIncident(raw, energy, c.may_lose_raw, c.may_lose_energy), 1);
    EXPECT_EQ(raw, c.want_raw) << "kind " << c.kind;
    EXPECT_EQ(energy, c.want_energy) << "kind " << c.kind;
  }
  Load(SystemTables());
  int32_t raw = 3, energy = 5;
  // Table 43 is missing, so the call fails and leaves the amounts alone.
  EXPECT_EQ(ApplyResourceIncident(raw, energy, true, true), 0);
  EXPECT_EQ(raw, 3);

  int32_t out = -1;
  // At 0 the chance is positive and succeeds without a generator; at 50 nothing remains of it.
  EXPECT_EQ(RollInformantIncident(0, out), 1);
  EXPECT_EQ(out, 1);
  RollInformantIncident(50, out);
  EXPECT_EQ(out, 0);
}

// Several ids exist as a general and as a side parameter, such as 5128 with 8 against 11 and 21.
// The values differ, so a lookup in the wrong set shows in the result.
RulesTablesBuilder EffectTables() {
  return RulesTablesBuilder()
      .SetGeneral(5121, 1)
      .SetGeneral(5122, 2)
      .SetGeneral(5123, 3)
      .SetGeneral(5124, 4)
      .SetGeneral(5125, 5)
      .SetGeneral(5126, 6)
      .SetGeneral(5127, 7)
      .SetGeneral(5128, 8)
      .SetGeneral(5152, 10)
      .SetSide(5128, 11, 21)
      .SetSide(5129, 12, 22)
      .SetSide(5130, 13, 23)
      .SetSide(5131, 14, 24)
      .SetSide(5136, 40, 45)
      .SetSide(5137, 9, 4)
      .SetSide(5138, 10, 12)
      .SetSide(5139, 20, 22)
      .SetSide(5140, 6, 5)
      .SetSide(5141, 31, 30)
      .SetSide(5152, 1, 2)
      .SetSide(5153, 3, 4)
      .SetSide(5154, 17, 18)
      .SetSide(5155, 19, 20)
      .SetSide(5184, 5, 6)
      .SetSide(5185, 7, 8)
      .SetSide(5186, 9, 10)
      .SetSide(5187, 11, 12)
      .SetSide(5188, 13, 14)
      .SetSide(5189, 15, 16);
}

// Builds the expected effect in one line. The threshold and the direction each take a side
// followed by a number, so the last four arguments are two pairs.
LoyaltyEffect Effect(int32_t required, uint32_t low, uint32_t high, int32_t threshold_side, int32_t threshold,
                     int32_t direction_side, int32_t amount) {
  LoyaltyEffect effect;
  effect.required_controller = required;
  effect.type_low = low;
  effect.type_high = high;
  effect.threshold_side = threshold_side;
  effect.threshold = threshold;
  effect.direction_side = direction_side;
  effect.amount = amount;
  return effect;
}

// The flag selects the type range: 0x90 with 0x92 when true, 0x92 with 0x94 when false. It selects
// the parameters as well: the bombardment of side 2 takes amount 23 and threshold 24 from the side
// parameters 5130 and 5131.
TEST_F(RuleFormulasTest, PlanetBombardmentAndHeadquartersEffects) {
  Load(EffectTables());
  LoyaltyEffect effect;
  EXPECT_EQ(PlanetDestructionEffect(2, true, effect), 1);
  EXPECT_EQ(effect, Effect(0, 0x90, 0x92, 2, 4, 2, 3));
  EXPECT_EQ(PlanetDestructionEffect(1, false, effect), 1);
  EXPECT_EQ(effect, Effect(0, 0x92, 0x94, 1, 2, 1, 1));
  EXPECT_EQ(BombardmentEffect(2, true, effect), 1);
  EXPECT_EQ(effect, Effect(0, 0x90, 0x92, 2, 24, 2, 23));
  EXPECT_EQ(BombardmentEffect(1, false, effect), 1);
  EXPECT_EQ(effect, Effect(0, 0x92, 0x94, 1, 12, 1, 11));
  // The departure requires side 1 to be in control, while the loss below sets no such condition;
  // the remaining fields differ only in their numbers.
  EXPECT_EQ(HeadquartersDepartureEffect(effect), 1);
  EXPECT_EQ(effect, Effect(1, 0x90, 0x98, 1, 6, 1, 5));
  EXPECT_EQ(HeadquartersLostEffect(effect), 1);
  EXPECT_EQ(effect, Effect(0, 0x90, 0x98, 1, 8, 1, 7));
  // Another side leaves the defaults, even over an effect that held something.
  EXPECT_EQ(PlanetDestructionEffect(3, true, effect), 0);
  EXPECT_EQ(effect, LoyaltyEffect());
  EXPECT_EQ(BombardmentEffect(0, false, effect), 0);
  EXPECT_EQ(effect, LoyaltyEffect());
}

// The strengths fix the expected balance and the values give the actual one; the difference,
// divided by parameter 5152 = 10, becomes the amount. In the first case the quotient is 6 but the
// amount is 4, the value that parameter 5137 has for side 2.
TEST_F(RuleFormulasTest, BattleBalanceEffect) {
  Load(EffectTables());
  struct Case {
    const char* what;
    // The strengths and the values are both ordered by side, 1 then 2, whichever side the rule is
    // asked for.
    int32_t strength_1, strength_2, side, value_1, value_2;
    LoyaltyEffect want;
  };
  // A swing against the asking side does not give a negative amount. The third case works out as
  // -4 and appears as 4 with the sides turned round. With no strength on either side there is no
  // ratio to form, and the amount is 0.
  const Case cases[] = {
      // w = 1: g = 10 + 20 * 50 / 100 = 20, h = 30 + 5 - 30 * 50 / 100 = 20; l = 40, m = 20.
      {"the weaker side's rule", 100, 50, 2, 200, 100, Effect(0, 0x90, 0x98, 1, 40, 2, 4)},  // (80 - 20) / 10
      {"balanced", 100, 50, 1, 200, 100, Effect(0, 0x90, 0x98, 2, 45, 1, 0)},              // (40 - 40) / 10
      {"swing against the side", 100, 50, 1, 300, 50, Effect(0, 0x90, 0x98, 1, 40, 2, 4)},  // (20 - 60) / 10
      // w = 2: g = 12 + 22 * 50 / 100 = 23, h = 31 + 6 - 15 = 22; l = 46, m = 22; (92 - 22) / 10.
      {"side 2 stronger", 50, 100, 1, 100, 200, Effect(0, 0x90, 0x98, 2, 45, 1, 7)},
      {"no strength at all", 0, 0, 1, 100, 100, Effect(0, 0x90, 0x98, 2, 45, 1, 0)},
  };
  for (const Case& c : cases) {
    // A new effect for each case, so nothing carries over from the one before.
    LoyaltyEffect effect;
    EXPECT_EQ(BattleBalanceEffect(c.strength_1, c.strength_2, c.side, c.value_1, c.value_2, effect), 1) << c.what;
    EXPECT_EQ(effect, c.want) << c.what;
  }
  LoyaltyEffect effect;
  // Side 3 has no rule here, so the call fails and leaves the defaults.
  EXPECT_EQ(BattleBalanceEffect(10, 5, 3, 1, 1, effect), 0);
  EXPECT_EQ(effect, LoyaltyEffect());
}

// In these codes the low two bits give the controller: 0x05 is side 1, 0x06 side 2, 0x0B and 0x0F
// are neutral. A garrison shows in the upper digit, so 0x25 to 0x15 is no change of control.
TEST_F(RuleFormulasTest, ControlChangeEffects) {
  Load(EffectTables());
  struct Case {
    const char* what;
    int32_t old_control, new_control, result;
    LoyaltyEffect want;
  };
  const LoyaltyEffect none;
  // Without a garrison, 1 to 2 gives 1 + 2 = 3, both values of side parameter 5152, and a neutral
  // end leaves only one of them. The threshold names the side that loses and the direction the
  // side that gains; where one end is neutral, the other side's opponent takes its place. With
  // garrisons at both ends the numbers come from 5188 and 5189, where side 2 has 14 and 16.
  const Case cases[] = {
      {"same controller", 0x25, 0x15, 1, none},
      {"1 to 2, no garrison", 0x05, 0x06, 1, Effect(0, 0x90, 0x98, 1, 4, 2, 3)},
      {"1 to neutral", 0x05, 0x0B, 1, Effect(0, 0x90, 0x98, 1, 4, 2, 1)},
      {"neutral to 1", 0x0F, 0x05, 1, Effect(0, 0x90, 0x98, 2, 3, 1, 1)},
      {"2 to 1", 0x06, 0x05, 1, Effect(0, 0x90, 0x98, 2, 3, 1, 3)},
      {"garrison in both", 0x25, 0x26, 1, Effect(0, 0x90, 0x98, 1, 16, 2, 14)},
      {"garrison in the old only", 0x15, 0x06, 1, Effect(0, 0x90, 0x98, 1, 12, 2, 10)},
      {"garrison in the new only", 0x05, 0x16, 1, Effect(0, 0x90, 0x98, 1, 8, 2, 6)},
      // An unknown side code (0) is carried into the effect, which the application then skips.
      {"unknown old controller", 0x04, 0x05, 1, Effect(0, 0x90, 0x98, 0, 3, 1, 1)},
      {"unknown new controller", 0x05, 0x04, 1, Effect(0, 0x90, 0x98, 1, 0, 0, 1)},
  };
  for (const Case& c : cases) {
    // No field has its default value, so one that the call failed to set would be noticed, also
    // where the expected effect is empty.
    LoyaltyEffect effect = Effect(1, 1, 2, 2, 3, 2, 9);  // overwritten by every call
    EXPECT_EQ(ControlChangeEffect(c.old_control, c.new_control, effect), c.result) << c.what;
    EXPECT_EQ(effect, c.want) << c.what;
  }
  LoyaltyEffect effect;
  // The capital takes 5154 and 5155 instead and ignores the garrison digit of 0x26: 17 + 18 = 35.
  // From neutral, only side 1's 17 counts.
  EXPECT_EQ(CapitalControlChangeEffect(0x05, 0x26, effect), 1);
  EXPECT_EQ(effect, Effect(0, 0x90, 0x98, 1, 20, 2, 35));
  EXPECT_EQ(CapitalControlChangeEffect(0x0F, 0x05, effect), 1);
  EXPECT_EQ(effect, Effect(0, 0x90, 0x98, 2, 19, 1, 17));
  // The same controller counts as handled, with an empty effect, just as for other systems.
  EXPECT_EQ(CapitalControlChangeEffect(0x05, 0x05, effect), 1);
  EXPECT_EQ(effect, none);
}

// Parameters 512, 1536 and 1537 are divisors here, and integer division drops the remainder before
// the result is used any further.
TEST_F(RuleFormulasTest, AssaultAndBombardment) {
  Load(RulesTablesBuilder()
           .SetGeneral(512, 10)
           .SetGeneral(513, 10)
           .SetGeneral(514, 8)
           .SetGeneral(515, 6)
           .SetGeneral(516, 6)
           .SetGeneral(517, 100)
           .SetGeneral(1536, 10)
           .SetGeneral(1537, 20)
           .SetGeneral(1538, 10)
           .SetGeneral(1539, 20)
           .SetGeneral(1542, 0));
  int32_t out = -1, low = -1, high = -1;
  RollAssaultStrengthChance(5, out);
  EXPECT_EQ(out, 0);  // 5 / 10 = 0 percent
  // 25 / 10 = 2 percent, which is above 0 and so succeeds without a generator.
  RollAssaultStrengthChance(25, out);
  EXPECT_EQ(out, 1);
  struct Round {
    int32_t attack, attack_bonus, defence, defence_bonus, low, high;
  };
  // s = attack + bonus / 10 + draw (0) - defence - bonus / 10 against 6 and 6.
  for (Round r : {Round{10, 20, 5, 10, 1, 1}, Round{20, 0, 5, 0, 0, 1}, Round{0, 0, 5, 0, 1, 0}}) {
    EXPECT_EQ(ResolveAssaultRound(r.attack, r.attack_bonus, r.defence, r.defence_bonus, low, high), 1);
    EXPECT_EQ(low, r.low) << r.attack;
    EXPECT_EQ(high, r.high) << r.attack;
  }
  UseGenerator(555);
  // Parameter 517 is 100 percent, so even with real draws each of the four attempts hits. A
  // negative count is treated as none.
  CountAssaultHits(4, out);
  EXPECT_EQ(out, 4);
  CountAssaultHits(-3, out);
  EXPECT_EQ(out, 0);

  // The count is multiplied by one more than the quotient: 3 * (1 + 25 / 10) = 9. With 5 / 10 = 0
  // the base of 3 remains.
  BombardShotCount(3, 25, out);
  EXPECT_EQ(out, 9);
  BombardShotCount(3, 5, out);
  EXPECT_EQ(out, 3);
  // The same rule with the divisor 1537: 2 * (1 + 45 / 20) = 6.
  BombardTargetCount(2, 45, out);
  EXPECT_EQ(out, 6);
  // The two inputs lie outside what the draw can decide with 10 and 20 as parameters, so the
  // answer must not change over fifty rolls.
  for (int i = 0; i < 50; ++i) {
    RollBombardEvade(20, out);
    EXPECT_EQ(out, 0);
    RollBombardEvade(9, out);
    EXPECT_EQ(out, 1);
  }
  // A chance of 0 fails with a generator too.
  RollBombardDefence(out);
  EXPECT_EQ(out, 0);
}

// A single draw covers the remaining candidates and the options allowed, so exactly one of picked,
// a and b is set as long as there is anything to choose.
TEST_F(RuleFormulasTest, AssaultTargetPick) {
  Load(RulesTablesBuilder());
  UseGenerator(808);
  // Left without values because the call writes all four outputs.
  int32_t picked, index, a, b;
  // Two candidates and option A: the draw covers 0..2 and 2 is option A.
  int counts[3] = {0, 0, 0};
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(PickAssaultTarget(2, 0, true, false, picked, index, a, b), 1);
    ASSERT_EQ(picked + a, 1);
    ASSERT_EQ(b, 0);
    // The index means something only when a candidate was picked; option A is counted in the third
    // place.
    ++counts[picked ? index : 2];
  }
  EXPECT_GT(counts[0], 0);
  EXPECT_GT(counts[1], 0);
  EXPECT_GT(counts[2], 0);
  // One candidate left of three, and both options: each of the three outcomes occurs.
  int outcomes[3] = {0, 0, 0};
  for (int i = 0; i < 300; ++i) {
    PickAssaultTarget(3, 2, true, true, picked, index, a, b);
    ASSERT_EQ(picked + a + b, 1);
    // The index counts the candidates that remain, and of three only one does, so it is 0 even
    // when an option wins.
    ASSERT_EQ(index, 0);
    ++outcomes[picked ? 0 : a ? 1 : 2];
  }
  EXPECT_GT(outcomes[0], 0);
  EXPECT_GT(outcomes[1], 0);
  EXPECT_GT(outcomes[2], 0);
  // Nothing to pick: no draw.
  const int32_t state = generator_.GetState();
  EXPECT_EQ(PickAssaultTarget(2, 2, false, false, picked, index, a, b), 1);
  EXPECT_EQ(picked + index + a + b, 0);
  EXPECT_EQ(generator_.GetState(), state);
}

// The thresholds include their own value, so 30 against parameter 2560 = 30 passes and 29 does
// not. The side parameter 2560, with 4 and 3, is a separate slot and serves as a divisor.
TEST_F(RuleFormulasTest, CharacterFormulas) {
  Load(RulesTablesBuilder()
           .SetGeneral(2560, 30)
           .SetGeneral(2579, 40)
           .SetGeneral(2565, 10)
           .SetGeneral(2566, 7)
           .SetGeneral(2574, 0)
           .SetGeneral(2593, 9)
           .SetGeneral(3079, 11)
           .SetSide(2560, 4, 3)
           .SetSide(2561, 3, 4)
           .SetSide(2562, 7, 8)
           .SetIntTable(44, {{-50, 10}, {0, 50}}));
  int32_t out = -1;
  MeetsFastHealVyre(30, out);
  EXPECT_EQ(out, 1);
  MeetsFastHealVyre(29, out);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(MeetsVyreOrderThreshold(40), 1);
  EXPECT_EQ(MeetsVyreOrderThreshold(39), 0);
  RollRatingGain1(80, out);  // chance max (10, 20) succeeds without a generator; the draws are 0
  EXPECT_EQ(out, 7);
  RollFlatRatingGain(out);
  EXPECT_EQ(out, 0);

  struct Shift {
    // The two values are ordered by side, so swapping them turns an advantage of one side into one
    // of the other.
    int32_t side, value_1, value_2, want;
  };
  for (Shift s : {Shift{1, 2, 10, 4}, Shift{2, 10, 2, 5}, Shift{1, 10, 2, -2}, Shift{3, 2, 10, 0}}) {
    EXPECT_EQ(SystemControlCharacterShift(s.side, s.value_1, s.value_2), s.want) << s.side << " " << s.value_1;
  }
  // Parameter 2562 gives the fixed part, 7 for side 1 and 8 for side 2. A false flag or an unknown
  // side gives 0.
  EXPECT_EQ(RollControlChangeCharacterShift(1, true), 7);
  EXPECT_EQ(RollControlChangeCharacterShift(2, true), 8);
  EXPECT_EQ(RollControlChangeCharacterShift(1, false), 0);
  EXPECT_EQ(RollControlChangeCharacterShift(3, true), 0);
  EXPECT_EQ(RollHeadquartersCharacterShift(), 9);
  RollStoryCharacterGain(out);
  EXPECT_EQ(out, 11);

  struct Command {
    // Codes 608 to 611 map to the indexes 0 to 3. The neighbours 607 and 612 are refused and still
    // write 0 over the output.
    int32_t code, result, index;
  };
  for (Command c : {Command{607, 0, 0}, Command{608, 1, 0}, Command{610, 1, 2}, Command{611, 1, 3},
                    Command{612, 0, 0}}) {
    out = -1;
    EXPECT_EQ(MapCommandIndex(c.code, out), c.result) << c.code;
    EXPECT_EQ(out, c.index) << c.code;
  }

  EXPECT_EQ(RollEscapeChance(1, 2, 3, 50, out), 1);  // key -50: 10 percent, a success without a generator
  EXPECT_EQ(out, 1);
  DeleteGDataTables();
  out = 0;
  // The output says success although the lookup failed, so the result has to be checked before the
  // output is used.
  EXPECT_EQ(RollEscapeChance(1, 2, 3, 50, out), 0);
  EXPECT_EQ(out, 1);  // no entry keeps the default success
}

// The capacity is reduced by the allocation percentage, and the work is divided by what remains,
// rounded up. The flag chooses between the full time and half of it plus a draw.
TEST_F(RuleFormulasTest, ProcessingTime) {
  Load(RulesTablesBuilder().SetGeneral(param::kProductionAllocationPercent, 50));
  int32_t days = -1;
  // d = 10 * 50 % = 5, e = ceil (12 / 5) = 3, t = (7 + 3) * 150 % = 15.
  ComputeProcessingTime(7, 10, 12, 150, true, days);
  EXPECT_EQ(days, 15);
  ComputeProcessingTime(7, 10, 12, 150, false, days);
  EXPECT_EQ(days, 7);  // t / 2 + a draw of 0
  // No capacity: the allocation is divided by 1.
  ComputeProcessingTime(7, 0, 12, 150, true, days);
  EXPECT_EQ(days, 28);
  // With t = 15 the result is 15 / 2 = 7 plus a draw of 0 to 15, which gives the limits 7 and 22.
  UseGenerator(31);
  for (int i = 0; i < 100; ++i) {
    ComputeProcessingTime(7, 10, 12, 150, false, days);
    ASSERT_GE(days, 7);
    ASSERT_LE(days, 22);
  }
}

// Each mission kind has its own table and its own way of combining the three ratings into a key.
TEST_F(RuleFormulasTest, MissionSuccessLevelUsesTheKindsTableAndKey) {
  struct Case {
    const char* kind;
    uint32_t type_code;
    int32_t table;
    // The ratings differ from each other so that a wrong sign or a missing term lands on another
    // key.
    int32_t key;  // with a = 7, b = 3, c = 2
  };
  const Case cases[] = {
      {"diplomacy", type_code::kMissionDiplomacy, 20, 6},          // a + c - b
      {"rescue", type_code::kMissionRescue, 21, 7},                // a
      {"sabotage", type_code::kMissionSabotage, 22, 5},            // (a + b) / 2
      {"espionage", type_code::kMissionEspionage, 23, 7},          // a
      {"recruitment", type_code::kMissionRecruit, 24, 4},          // a - b
      {"abduction", type_code::kMissionAbduction, 25, 4},          // a - b
      {"incitement", type_code::kMissionIncite, 26, 2},            // a - b - c
      {"station sabotage", type_code::kMissionOssSabotage, 27, 5},  // (a + b) / 2
      {"subdual", type_code::kMissionSubdue, 28, 6},               // a + c - b
      {"assassination", type_code::kMissionAssassination, 29, 4},  // a - b
  };
  // Each table answers table * 10 + 1 only at exactly its kind's key.
  RulesTablesBuilder tables;
  for (const Case& c : cases) {
    // The neighbouring keys catch an error of one in either direction. For diplomacy the key is 7
    // + 2 - 3 = 6, so table 20 holds 200, 201 and 202 at the keys 5, 6 and 7, and only 201 is
    // right.
    tables.SetIntTable(c.table, {{c.key - 1, c.table * 10}, {c.key, c.table * 10 + 1}, {c.key + 1, c.table * 10 + 2}});
  }
  // All ten tables are loaded together, so a kind that reads another kind's table returns a number
  // with the wrong tens.
  Load(tables);
  const MissionRatings ratings{7, 3, 2};
  for (const Case& c : cases) {
    int32_t level = -1;
    EXPECT_EQ(MissionSuccessLevel(c.type_code, ratings, level), 1) << c.kind;
    EXPECT_EQ(level, c.table * 10 + 1) << c.kind;
  }
  // The next two kinds need no table: research passes on a = 7, and the training gives b - a = 3 -
  // 7 = -4. A negative level is therefore a valid result.
  int32_t level = -1;
  EXPECT_EQ(MissionSuccessLevel(type_code::kMissionResearch, ratings, level), 1);
  EXPECT_EQ(level, 7);
  EXPECT_EQ(MissionSuccessLevel(type_code::kMissionVelariTraining, ratings, level), 1);
  EXPECT_EQ(level, -4);
  EXPECT_EQ(MissionSuccessLevel(type_code::kMission41, ratings, level), 0);
  EXPECT_EQ(level, 0);
  // The tables are replaced by a set without any for the missions, so a known kind fails as well
  // and its level becomes 0.
  Load(RulesTablesBuilder());
  level = -1;
  EXPECT_EQ(MissionSuccessLevel(type_code::kMissionDiplomacy, ratings, level), 0);
  EXPECT_EQ(level, 0);
}

// Most checks run without a generator so that the draws are 0. One is installed only where the
// absence of a draw or the range of a result is the point.
TEST_F(RuleFormulasTest, MissionFormulas) {
  Load(RulesTablesBuilder()
           .SetGeneral(3584, 3)
           .SetGeneral(3585, 20)
           .SetGeneral(3587, -15)
           .SetGeneral(3588, 50)
           .SetGeneral(3589, 25)
           .SetGeneral(6144, 4)
           .SetGeneral(6145, 77)
           .SetGeneral(6152, 5)
           .SetGeneral(6153, 3)
           .SetGeneral(6154, 3)
           .SetGeneral(6155, 4)
           .SetGeneral(6171, 6)
           .SetGeneral(6173, 50)
           .SetGeneral(6174, 20)
           .SetGeneral(6175, 5)
           .SetGeneral(6176, 1)
           .SetGeneral(6178, 2)
           .SetGeneral(6180, 3)
           .SetGeneral(6183, 1)
           .SetGeneral(6185, 3)
           .SetGeneral(6187, 5)
           .SetGeneral(6189, 7)
           .SetIntTable(10, {{-5, 31}, {-4, 32}, {-3, 33}})
           .SetIntTable(11, {{-5, 41}, {-4, 42}, {-3, 43}})
           .SetIntTable(12, {{1, 51}, {2, 52}, {3, 53}}));
  int32_t success = -1, percent = -1, out = -1;
  // The key is 10 - 4 - 20 / 2 = -4. The keys on both sides of it hold 31 and 33, so an error of
  // one would show.
  EXPECT_EQ(RollMissionOdds(10, 20, 4, false, success, percent), 1);  // key 10 - 4 - 10
  EXPECT_EQ(percent, 32);
  EXPECT_EQ(success, 1);
  // The flag switches from table 10 to table 11 and leaves the key the same.
  EXPECT_EQ(RollMissionOdds(10, 20, 4, true, success, percent), 1);
  EXPECT_EQ(percent, 42);
  EXPECT_EQ(RollMissionOdds12(10, 8, 1, 2, success, percent), 1);  // key 10 - 1 - 2 - 2 - 3
  EXPECT_EQ(percent, 52);

  // A real generator is needed here, because its state is what shows that nothing was drawn.
  UseGenerator(5);
  int32_t state = generator_.GetState();
  RollMissionBonusChance(0, 5, success, percent);
  EXPECT_EQ(success + percent, 0);
  // The percentage is the sum of both arguments and parameter 3587: 10 + 3 - 15 = -2. It is
  // reported although it is too low to roll.
  RollMissionBonusChance(10, 3, success, percent);  // -2: not rolled
  EXPECT_EQ(percent, -2);
  EXPECT_EQ(success, 0);
  EXPECT_EQ(generator_.GetState(), state);
  // Without the generator 10 + 10 - 15 = 5 percent is enough to succeed.
  SetRulesRandomGenerator(nullptr);
  RollMissionBonusChance(10, 10, success, percent);
  EXPECT_EQ(percent, 5);
  EXPECT_EQ(success, 1);
  // The chance is what is missing to 100, so 30 becomes 70.
  RollMissionComplement(30, success, percent);
  EXPECT_EQ(percent, 70);
  RollMissionPlain(30, success, percent);
  EXPECT_EQ(percent, 30);
  EXPECT_EQ(MeetsMissionThreshold3585(20), 1);
  EXPECT_EQ(MeetsMissionThreshold3585(19), 0);

  // Division by parameter 6144 = 4 truncates toward zero, so 10 and -10 give 2 and -2, equal in
  // size.
  EXPECT_EQ(MissionScaled6144(10), 2);
  EXPECT_EQ(MissionScaled6144(-10), -2);
  EXPECT_EQ(MissionScaledNegative6144(10), -2);
  EXPECT_EQ(GetMissionParam6145(), 77);
  RollMissionDuration6152(out);
  EXPECT_EQ(out, 5);
  // Both quotients are cut before they are added: 10 / 3 + 10 / 4 = 3 + 2 = 5.
  PalaceMissionScore(10, 10, out);
  EXPECT_EQ(out, 5);
  RollResearchGain(out);
  EXPECT_EQ(out, 6);
  // The boost is 20 percent of 50, so 10 is added. The scaled form below takes 25 percent of that
  // boost, 2.5 cut to 2, and adds it to the same 50.
  ZelvothTrainingBoost(50, out);
  EXPECT_EQ(out, 60);
  ZelvothTrainingBoostScaled(50, 25, out);
  EXPECT_EQ(out, 52);

  struct Detail {
    bool run, second, third;
    int32_t value, set, deep;
  };
  // Without the run nothing is set, whatever the other flags say. With it the third flag outranks
  // the second, so both together give 3 and not 2, and either of them sets deep.
  for (Detail d : {Detail{false, true, true, 0, 0, 0}, Detail{true, false, false, 1, 1, 0},
                   Detail{true, true, false, 2, 1, 1}, Detail{true, false, true, 3, 1, 1},
                   Detail{true, true, true, 3, 1, 1}}) {
    int32_t value = -1, set = -1, deep = -1;
    RollEspionageDetail(d.run, d.second, d.third, value, set, deep);
    EXPECT_EQ(value, d.value);
    EXPECT_EQ(set, d.set);
    EXPECT_EQ(deep, d.deep);
  }

  // The second argument decides the gain: the same number as the first gives one parameter, 3
  // gives another, and the opposing side gives nothing.
  EXPECT_EQ(RollDiplomacyLoyaltyGain(1, 1), 1);
  EXPECT_EQ(RollDiplomacyLoyaltyGain(1, 3), 3);
  EXPECT_EQ(RollDiplomacyLoyaltyGain(1, 2), 0);
  EXPECT_EQ(RollSubdualLoyaltyGain(2, 2), 5);
  EXPECT_EQ(RollSubdualLoyaltyGain(2, 3), 7);

  // The first value is already above the second, so there is no gap to close and it stays at 30.
  RollVyreTrainingGain(30, 10, out);
  EXPECT_EQ(out, 30);
  UseGenerator(61);
  for (int i = 0; i < 100; ++i) {
    // The gap is 20 and parameter 6173 allows half of it, so at most 10 is added.
    RollVyreTrainingGain(10, 30, out);  // 10 + up to 50 % of the gap
    ASSERT_GE(out, 10);
    ASSERT_LE(out, 20);
  }
}

// The tables are installed by hand because Load demands a successful reset, and this one has to be
// refused. The refused zeros still reach the slots, so the formulas must cope with them.
TEST_F(RuleFormulasTest, AZeroDivisorThatSlippedThroughGivesAQuotientOfZero) {
  RulesTablesBuilder()
      .SetGeneral(512, 0)
      .SetGeneral(1536, 0)
      .SetGeneral(5152, 0)
      .SetGeneral(6144, 0)
      .SetGeneral(6154, 0)
      .SetGeneral(7681, 0)
      .SetSide(2560, 0, 0)
      .Install();
  // The expected result is 0: the refusal is the precondition of everything that follows.
  ASSERT_EQ(ResetRuleParameters(0), 0);
  int32_t out = -1;
  RollAssaultStrengthChance(100, out);
  EXPECT_EQ(out, 0);
  // The quotient of 0 removes only the bonus: 3 * (1 + 0) = 3.
  BombardShotCount(3, 100, out);
  EXPECT_EQ(out, 3);
  EXPECT_EQ(MissionScaled6144(10), 0);
  PalaceMissionScore(10, 10, out);
  EXPECT_EQ(out, 10 / install::SyntheticParamValue(6155, 0, 0));  // only the first quotient is 0
  EXPECT_EQ(ScaleLoyaltyChange(10, 1, true), 0);
  EXPECT_EQ(SystemControlCharacterShift(1, 2, 10), 0);
  LoyaltyEffect effect;
  // The effect is still built and reported as 1; only its amount drops to 0.
  EXPECT_EQ(BattleBalanceEffect(100, 50, 2, 200, 100, effect), 1);
  EXPECT_EQ(effect.amount, 0);
}

// A fixed walk through formulas that draw, for the reproducibility test.
std::vector<int32_t> RollSequence() {
  std::vector<int32_t> values;
  int32_t a = 0, b = 0, c = 0, d = 0;
  // Twenty rounds of seven values give 140 numbers, enough for a change in the draws to show
  // somewhere.
  for (int i = 0; i < 20; ++i) {
    // The side runs through 1, 2 and 3 while the flag alternates, so six rounds cover all their
    // combinations.
    values.push_back(InitialLoyaltyType90(1 + i % 3, i % 2 == 0));
    values.push_back(InitialEnergyType92());
    ResolveAssaultRound(i, 5, 3, 2, a, b);
    values.push_back(a * 2 + b);
    PickAssaultTarget(3, 1, true, true, a, b, c, d);
    // Two candidates remain, so all four outputs are 0 or 1, and the weights pack them into one
    // number that differs for each combination.
    values.push_back(a + 2 * b + 4 * c + 8 * d);
    RollRatingGain3(i, 60, a);
    values.push_back(a);
    values.push_back(RollDiplomacyLoyaltyGain(1, 3));
    RollMissionPlain(i * 5, a, b);
    values.push_back(a);
  }
  // The order of the values follows the order of the calls. Moving a call would change the
  // sequence for a given seed, but both runs of the test would move alike.
  return values;
}

// Nothing but the generator may influence a roll: the tables stay loaded, and only the seed is set
// again between the runs.
TEST_F(RuleFormulasTest, TheSameSeedGivesTheSameRolls) {
  Load(RulesTablesBuilder());
  UseGenerator(77);
  const std::vector<int32_t> first = RollSequence();
  // Setting the seed again is essential, since the first run has moved the generator on.
  UseGenerator(77);
  EXPECT_EQ(RollSequence(), first);
  UseGenerator(78);
  // Another seed must show in the values. Otherwise the equality above could also come from
  // formulas that do not draw at all.
  EXPECT_NE(RollSequence(), first);
}

}  // namespace
}  // namespace qor

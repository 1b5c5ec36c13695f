// Capital ships and the battle station: damage bounds, hit losses, system hits, repair, berths, saving.
#include "world/cap_ship.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <vector>

#include "core/base/crc32.h"
#include "core/objects/object_factory.h"
#include "core/objects/object_registry.h"
#include "core/base/save_stream.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/game_parameters.h"
#include "core/base/order_origin.h"
#include "support/synthetic_forces.h"
#include "support/test_notify_context.h"
#include "world/character.h"

namespace qor {
namespace {

using test::ForcesFixture;
namespace forces = test::forces;

using ::qor::test::kCtx;
// The value matters beyond being stored: LosingTheShipWoundsTheCharactersAboard expects a ship
// destroyed for this reason to injure the officer aboard, while a ship destroyed for reason 20
// leaves the officer unhurt.
constexpr int32_t kBattleReason = 12;

// The six counters in repair order: shield, weapon, tractor, speed, primary drive, backup drive.
using Counters = std::array<int32_t, 6>;

// Goes through the six getters rather than the packed word, so a comparison with it does not
// depend on where a counter sits in that word.
Counters CountersOf(const CapShip& ship) {
  return {ship.GetShieldRechargeRateCHAllocated(),        ship.GetWeaponRechargeRateCHAllocated(),
          ship.GetTractorBeamPowerCHAllocated(),          ship.GetSpeedCHAllocated(),
          ship.GetPrimaryHyperdriveModifierCHAllocated(), ship.GetBackupHyperdriveModifierCHAllocated()};
}

// A failed ASSERT here leaves this helper but not the test that called it, so the caller runs on
// with the remaining counters unset. The type must own a drive before its counter can be 1; 0 is
// accepted even without the drive.
void SetCounters(CapShip& ship, const Counters& counters) {
  ASSERT_EQ(ship.SetShieldRechargeRateCHAllocated(counters[0], kCtx), 1);
  ASSERT_EQ(ship.SetWeaponRechargeRateCHAllocated(counters[1], kCtx), 1);
  ASSERT_EQ(ship.SetTractorBeamPowerCHAllocated(counters[2], kCtx), 1);
  ASSERT_EQ(ship.SetSpeedCHAllocated(counters[3], kCtx), 1);
  ASSERT_EQ(ship.SetPrimaryHyperdriveModifierCHAllocated(counters[4], kCtx), 1);
  ASSERT_EQ(ship.SetBackupHyperdriveModifierCHAllocated(counters[5], kCtx), 1);
}

// A seed whose first draw (the repair chance roll, 0..99) satisfies `chance_draw_ok` and whose second draw
// over 0..sum-1 is `pick`.
template <class ChanceOk>
int32_t SeedFor(int32_t sum, int32_t pick, ChanceOk chance_draw_ok) {
  // The search starts at 1 because 0 is the answer for "no seed found", which callers check with
  // ASSERT_NE. The sum must be at least 1, or the second draw has no range.
  for (int32_t seed = 1; seed < 100000; ++seed) {
    RandomGenerator twin(seed);
    // The twin has to make its draws in the order RepairStep makes them, chance first and pick
    // second. If RepairStep gained another draw before the pick, the seeds found here would no
    // longer lead to the wanted counter.
    if (!chance_draw_ok(twin.UniformBetween(0, 99))) continue;
    if (twin.UniformBetween(0, sum - 1) == pick) return seed;
  }
  return 0;
}

// Every ship made through NewShip gets a fleet of its own, so ships in one test do not share a
// parent unless the test moves them. The fleets all stand at one place.
class CapShipTest : public ::testing::Test {
 protected:
  CapShip* NewShip(TypeKey type, int32_t side = 1) {
    // The first call fixes the side of the shared place; a later ship of another side would still
    // be put there.
    if (place_ == nullptr) place_ = fixture_.NewPlace(side);
    Fleet* fleet = fixture_.NewFleet(place_, side);
    CapShip* ship = fixture_.NewShip(type, fleet, side);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. A test that gets null goes on and must check for itself if that matters.
    EXPECT_NE(ship, nullptr);
    return ship;
  }

  ForcesFixture fixture_;
  // Null until the first NewShip call. A test that uses it directly, as
  // TravelFactorComesFromTheWorkingDrive does, must have made a ship before.
  GameObj* place_ = nullptr;
};

TEST_F(CapShipTest, ANewShipIsUndamaged) {
  CapShip* ship = NewShip(forces::kCruiser);
  EXPECT_EQ(ship->GetTypeCode(), type_code::kCapitalShip);
  EXPECT_EQ(ship->GetHullValueDamage(), 0);
  EXPECT_EQ(ship->GetCHAllocatedWord(), 0u);
  EXPECT_EQ(ship->GetDamaged(), 0);
  EXPECT_EQ(ship->GetUsable(), 1);
  EXPECT_EQ(ship->GetCombatClass(), kCombatClassShip);
  EXPECT_EQ(ship->IsShipOrFleet(), 1);
  // The cruiser's 25 is the base of the arithmetic in later tests: the damage limit, the repair
  // step of 25 / 10 = 2, and the percentages in the system hit cases.
  EXPECT_EQ(ship->GetHullMaximum(), 25);
  EXPECT_EQ(ship->GetRepairInterval(), forces::kRepairDays);
  EXPECT_EQ(ship->GetRepairTimer()->GetBase(), forces::kRepairDays);
  EXPECT_NE(dynamic_cast<CapShipData*>(ship->MutableData()), nullptr);
  EXPECT_EQ(ship->Validate(), 1);
}

TEST_F(CapShipTest, HullDamageNeverExceedsTheHullValue) {
  struct Case {
    int32_t start;
    int32_t amount;
    int32_t answer;
    int32_t damage;
    bool destroyed;
  };
  // A start of 10 leaves 15 points: 14 more gives 24 and the ship lives, 15 gives exactly 25 and
  // destroys it, and 100 is cut to 25. INT32_MAX would overflow a plain 10 + amount, so the limit
  // has to hold without forming that sum. A negative amount is refused with answer 0, while zero
  // is accepted and changes nothing.
  const Case cases[] = {
      {0, 10, 1, 10, false},        {10, 14, 1, 24, false}, {10, 15, 1, 25, true}, {10, 100, 1, 25, true},
      {10, INT32_MAX, 1, 25, true}, {10, -1, 0, 10, false}, {10, 0, 1, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " + " << c.amount);
    // A new ship for each case, so that a ship destroyed by one case cannot affect the next.
    CapShip* ship = NewShip(forces::kCruiser);
    ASSERT_EQ(ship->SetHullValueDamage(c.start, kCtx), 1);
    EXPECT_EQ(ship->AddHullDamage(c.amount, kBattleReason, kCtx), c.answer);
    EXPECT_EQ(ship->GetHullValueDamage(), c.damage);
    EXPECT_EQ(ship->GetDestroyed(), c.destroyed ? 1 : 0);
    EXPECT_EQ(ship->GetDestroyedReason(), c.destroyed ? kBattleReason : 0);
  }
  // The setter's own bound.
  CapShip* ship = NewShip(forces::kCruiser);
  // The setter refuses a value out of range and keeps the old one, whereas AddHullDamage accepts
  // an amount that is too large and cuts it.
  EXPECT_EQ(ship->SetHullValueDamage(26, kCtx), 0);
  EXPECT_EQ(ship->SetHullValueDamage(-1, kCtx), 0);
  EXPECT_EQ(ship->GetHullValueDamage(), 0);
  EXPECT_EQ(ship->SetHullValueDamage(25, kCtx), 1);
  // Reaching the hull value through the setter alone does not destroy; AddHullDamage does.
  EXPECT_EQ(ship->GetDestroyed(), 0);
  EXPECT_EQ(ship->Validate(), 0);  // full damage is allowed only on a destroyed ship
}

TEST_F(CapShipTest, ReduceHullDamageStopsAtZero) {
  CapShip* ship = NewShip(forces::kCruiser);
  ASSERT_EQ(ship->SetHullValueDamage(10, kCtx), 1);
  // A negative repair is refused; otherwise it would act as damage that bypasses the destruction
  // done by AddHullDamage.
  EXPECT_EQ(ship->ReduceHullDamage(-1, kCtx), 0);
  EXPECT_EQ(ship->GetHullValueDamage(), 10);
  EXPECT_EQ(ship->ReduceHullDamage(4, kCtx), 1);
  EXPECT_EQ(ship->GetHullValueDamage(), 6);
  // With 6 points of damage left, the largest repair must stop at 0 and still answer 1.
  EXPECT_EQ(ship->ReduceHullDamage(INT32_MAX, kCtx), 1);
  EXPECT_EQ(ship->GetHullValueDamage(), 0);
  // The Damaged flag follows the values: with no hull damage and no counter hit it clears without
  // a separate call.
  EXPECT_EQ(ship->GetDamaged(), 0);
}

TEST_F(CapShipTest, CounterSettersKeepToTheirRanges) {
  CapShip* cruiser = NewShip(forces::kCruiser);
  CapShip* hulk = NewShip(forces::kHulk);
  CapShip* transport = NewShip(forces::kTransport);
  // The range includes the maximum itself; one more is refused, and the counter keeps the last
  // accepted value.
  EXPECT_EQ(cruiser->SetShieldRechargeRateCHAllocated(forces::kHitMaximum, kCtx), 1);
  EXPECT_EQ(cruiser->SetShieldRechargeRateCHAllocated(forces::kHitMaximum + 1, kCtx), 0);
  EXPECT_EQ(cruiser->SetSpeedCHAllocated(-1, kCtx), 0);
  EXPECT_EQ(cruiser->GetShieldRechargeRateCHAllocated(), forces::kHitMaximum);
  // A drive counter is a hit/no-hit mark, and only on a ship with that drive.
  EXPECT_EQ(cruiser->SetPrimaryHyperdriveModifierCHAllocated(1, kCtx), 1);
  EXPECT_EQ(cruiser->SetBackupHyperdriveModifierCHAllocated(2, kCtx), 0);
  EXPECT_EQ(hulk->SetPrimaryHyperdriveModifierCHAllocated(1, kCtx), 0);
  // Writing 0 to the counter of a missing drive succeeds, which lets the table tests use one set
  // of calls for all ship types.
  EXPECT_EQ(hulk->SetPrimaryHyperdriveModifierCHAllocated(0, kCtx), 1);
  EXPECT_EQ(transport->SetBackupHyperdriveModifierCHAllocated(1, kCtx), 0);
  EXPECT_EQ(hulk->GetCHAllocatedWord(), 0u);
  // Each setter writes its own four bits.
  EXPECT_EQ(cruiser->GetCHAllocatedWord(), 0x00010004u);
  // The hull is untouched here, so a counter hit alone is enough to mark the ship as damaged.
  EXPECT_EQ(cruiser->GetDamaged(), 1);
}

TEST_F(CapShipTest, CountersNeverSpillIntoTheirNeighbours) {
  // A hit maximum beyond the four bits is a data error; the counters still hold only what fits.
  fixture_.SetGeneralParam(param::kCapShipHitMaximum, 20);
  CapShip* ship = NewShip(forces::kCruiser);
  EXPECT_EQ(ship->SetShieldRechargeRateCHAllocated(15, kCtx), 1);
  EXPECT_EQ(ship->SetShieldRechargeRateCHAllocated(16, kCtx), 0);
  EXPECT_EQ(ship->SetWeaponRechargeRateCHAllocated(20, kCtx), 0);
  EXPECT_EQ(ship->GetCHAllocatedWord(), 0x0000000Fu);
}

TEST_F(CapShipTest, HitLossesFallWithCountersAndHullDamage) {
  struct Case {
    const char* what;
    Counters counters;
    int32_t damage;
    // A pointer to the getter lets one loop run all the loss functions; the call further down
    // needs the parentheses around ship->*c.loss.
    int32_t (CapShip::*loss)() const;
    int32_t expected;
  };
  // Where the formula leaves a fraction, the remaining value is rounded down, not the loss. Shield
  // 40 with 12 damage keeps 40 * 13 / 25 = 20.8, so 20, and loses 20. One hit and 5 damage keeps
  // 30 * 20 / 25 = 24 and loses 16. Weapons 78 with one hit keep 58.5, so 58, and lose 20.
  const Case cases[] = {
      // shield 40: 40 - 40 (4 - h) / 4 (25 - D) / 25
      {"no hits", {0, 0, 0, 0, 0, 0}, 0, &CapShip::GetShieldLoss, 0},
      {"one shield hit", {1, 0, 0, 0, 0, 0}, 0, &CapShip::GetShieldLoss, 10},
      {"shield hit and damage", {1, 0, 0, 0, 0, 0}, 5, &CapShip::GetShieldLoss, 16},
      {"damage alone", {0, 0, 0, 0, 0, 0}, 12, &CapShip::GetShieldLoss, 20},
      {"shield at maximum", {4, 0, 0, 0, 0, 0}, 0, &CapShip::GetShieldLoss, 40},
      {"speed 12, two hits", {0, 0, 0, 2, 0, 0}, 0, &CapShip::GetSpeedLoss, 6},
      {"weapons 78, one hit", {0, 1, 0, 0, 0, 0}, 0, &CapShip::GetWeaponLoss, 20},
      {"tractor 8, two hits", {0, 0, 2, 0, 0, 0}, 0, &CapShip::GetTractorBeamLoss, 4},
      {"weapon recharge 9, one hit", {0, 1, 0, 0, 0, 0}, 10, &CapShip::GetWeaponRechargeLoss, 2},
      {"shield recharge 12, three hits", {3, 0, 0, 0, 0, 0}, 10, &CapShip::GetShieldRechargeLoss, 9},
      {"primary drive hit", {0, 0, 0, 0, 1, 0}, 0, &CapShip::GetPrimaryHyperdriveLoss, 3},
      {"backup drive hit", {0, 0, 0, 0, 0, 1}, 0, &CapShip::GetBackupHyperdriveLoss, 6},
      {"backup drive intact", {0, 0, 0, 0, 1, 0}, 0, &CapShip::GetBackupHyperdriveLoss, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CapShip* ship = NewShip(forces::kCruiser);
    SetCounters(*ship, c.counters);
    ASSERT_EQ(ship->SetHullValueDamage(c.damage, kCtx), 1);
    // The two recharge cases carry 10 hull damage that must not count, and here the loss itself is
    // rounded down: 9 * 1 / 4 = 2.25 gives 2, and 12 * 3 / 4 gives 9. A hit drive loses its whole
    // modifier, 3 for the primary and 6 for the backup.
    EXPECT_EQ((ship->*c.loss)(), c.expected);
  }
  // The weapon hits lower every weapon value: triple B 22 and grid cell (1, 2) = 6.
  CapShip* ship = NewShip(forces::kCruiser);
  SetCounters(*ship, {0, 1, 0, 0, 0, 0});
  // One hit of four leaves 22 * 3 / 4 = 16.5, rounded down to 16; the grid cell keeps 4 of 6 by
  // the same rule.
  EXPECT_EQ(ship->GetWeaponTripleLoss(0), 22 - 16);
  EXPECT_EQ(ship->GetWeaponGridLoss(1, 2), 6 - 4);
  EXPECT_EQ(ship->GetWeaponGridLoss(4, 0), 0);
  // Without a hit maximum nothing is lost.
  fixture_.SetGeneralParam(param::kCapShipHitMaximum, 0);
  // The weapon counter is still 1 at this point, so the zero comes from the missing maximum. The
  // hit formulas divide by that maximum and need this case handled first.
  EXPECT_EQ(ship->GetWeaponLoss(), 0);
  EXPECT_EQ(ship->GetWeaponRechargeLoss(), 0);
}

TEST_F(CapShipTest, BombardmentRatingFallsWithDamageAndDefenceFire) {
  CapShip* ship = NewShip(forces::kCruiser);
  EXPECT_EQ(ship->GetBombardmentRating(), 20);
  ASSERT_EQ(ship->SetHullValueDamage(5, kCtx), 1);
  // The loss is the damaged share of the rating: 20 * 5 / 25 = 4, which leaves 16.
  EXPECT_EQ(ship->GetHullDamageLoss(), 4);
  EXPECT_EQ(ship->GetBombardmentRating(), 16);
  ship->SetBombardAccumulatorA(3);
  EXPECT_EQ(ship->GetBombardAccumulatorA(), 3);
  // Accumulator A is not subtracted from the rating: 3 does not give 16 - 3 = 13, it brings the
  // rating down to 0.
  EXPECT_EQ(ship->GetBombardmentRating(), 0);
  // A view has no accumulators and judges by the hull alone.
  auto* view = static_cast<CapShip*>(ship->GetView(kAllianceView));
  // The master still has 3 in accumulator A and rates 0, yet its view answers 16, so the two can
  // differ for the same ship.
  EXPECT_EQ(view->GetBombardmentRating(), 16);
  view->SetBombardAccumulatorA(9);  // no record: nothing happens
  EXPECT_EQ(view->GetBombardAccumulatorA(), 0);
  ship->SetBombardAccumulatorA(0);
  ship->SetBombardAccumulatorB(4);
  EXPECT_EQ(ship->GetBombardAccumulatorB(), 4);
  // Accumulator B leaves the rating alone; with A back at 0, the 4 in B changes nothing.
  EXPECT_EQ(ship->GetBombardmentRating(), 16);
}

TEST_F(CapShipTest, TravelFactorComesFromTheWorkingDrive) {
  struct Case {
    const char* what;
    TypeKey type;
    int32_t primary_hit;
    int32_t backup_hit;
    int32_t deployments;
    int32_t flag;
    int32_t expected;
  };
  // An intact primary drive wins, then an intact backup. With neither, the base factor is given
  // only if nothing is deployed and the flag is not 0; otherwise the answer is 0, meaning no
  // travel. The flag plays no part while a drive works.
  const Case cases[] = {
      {"primary drive", forces::kCruiser, 0, 0, 1, 1, 3},
      {"backup drive", forces::kCruiser, 1, 0, 1, 1, 6},
      {"both hit, deployed", forces::kCruiser, 1, 1, 1, 1, 0},
      {"both hit, not deployed", forces::kCruiser, 1, 1, 0, 1, forces::kBaseTravelFactor},
      {"both hit, base asked with flag 0", forces::kCruiser, 1, 1, 0, 0, 0},
      {"no backup, primary hit", forces::kTransport, 1, 0, 0, 1, forces::kBaseTravelFactor},
      {"no backup, primary hit, deployed", forces::kTransport, 1, 0, 2, 1, 0},
      {"no drives", forces::kHulk, 0, 0, 0, 1, forces::kBaseTravelFactor},
      {"drive works whatever the flag", forces::kCruiser, 0, 0, 1, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CapShip* ship = NewShip(c.type);
    // These two calls also succeed for the hulk and the transport, because their rows ask for 0
    // wherever the drive is missing.
    ASSERT_EQ(ship->SetPrimaryHyperdriveModifierCHAllocated(c.primary_hit, kCtx), 1);
    ASSERT_EQ(ship->SetBackupHyperdriveModifierCHAllocated(c.backup_hit, kCtx), 1);
    ASSERT_EQ(ship->SetDeploymentCount(c.deployments, kCtx), 1);
    EXPECT_EQ(ship->GetTravelTimeFactor(c.flag), c.expected);
  }
  // Not Existing: no travel.
  Fleet* fleet = fixture_.NewFleet(place_, 1);
  CapShip* unbuilt = fixture_.NewShip(forces::kCruiser, fleet, 1, 0, 0);
  // The flag is 1 and nothing is deployed, yet the base factor is not given either.
  EXPECT_EQ(unbuilt->GetTravelTimeFactor(1), 0);
}

TEST_F(CapShipTest, SystemHitsFollowTableFive) {
  struct Case {
    const char* what;
    int32_t effect;
    Counters before;
    int32_t answer;
    Counters after;
    bool destroyed;
  };
  // A system already at its maximum of 4 stays there and still counts as success. Effect 6 marks
  // the primary drive, then the backup, then nothing more. Effects 0 and 8 lie outside the known
  // ones and answer 0 with the counters untouched.
  const Case cases[] = {
      {"no effect", 1, {}, 1, {}, false},
      {"shield", 2, {}, 1, {1, 0, 0, 0, 0, 0}, false},
      {"weapons", 3, {}, 1, {0, 1, 0, 0, 0, 0}, false},
      {"tractor", 4, {}, 1, {0, 0, 1, 0, 0, 0}, false},
      {"speed", 5, {}, 1, {0, 0, 0, 1, 0, 0}, false},
      {"shield at maximum", 2, {4, 0, 0, 0, 0, 0}, 1, {4, 0, 0, 0, 0, 0}, false},
      {"primary drive first", 6, {}, 1, {0, 0, 0, 0, 1, 0}, false},
      {"then the backup", 6, {0, 0, 0, 0, 1, 0}, 1, {0, 0, 0, 0, 1, 1}, false},
      {"both drives already hit", 6, {0, 0, 0, 0, 1, 1}, 1, {0, 0, 0, 0, 1, 1}, false},
      {"destroyed", 7, {}, 1, {}, true},
      {"unknown effect", 8, {}, 0, {}, false},
      {"effect 0", 0, {}, 0, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Sets the effect the table yields, so that a case can name its outcome instead of depending
    // on a roll.
    fixture_.SetHitEffect(c.effect);
    CapShip* ship = NewShip(forces::kCruiser);
    SetCounters(*ship, c.before);
    // 13 of 25 hull points: 52 % of the hull left, above the threshold of 50.
    ASSERT_EQ(ship->AddHullDamage(13, kBattleReason, kCtx), 1);
    // The hull damage goes in first and the same amount is then passed here. The hit is weighed
    // against the points the ship had before it, 13 of 25, not against the 12 that remain.
    EXPECT_EQ(ship->ApplySystemHits(13, kBattleReason, kCtx), c.answer);
    EXPECT_EQ(CountersOf(*ship), c.after);
    EXPECT_EQ(ship->GetDestroyed(), c.destroyed ? 1 : 0);
  }
}

TEST_F(CapShipTest, SystemHitsNeedAHeavyEnoughHit) {
  fixture_.SetHitEffect(2);
  CapShip* ship = NewShip(forces::kCruiser);
  // 5 of 25: 20 %, below the threshold.
  ASSERT_EQ(ship->AddHullDamage(5, kBattleReason, kCtx), 1);
  // A hit too light to harm a system is still a success: the answer is 1 and the counters stay at
  // 0.
  EXPECT_EQ(ship->ApplySystemHits(5, kBattleReason, kCtx), 1);
  EXPECT_EQ(ship->GetCHAllocatedWord(), 0u);
  // A hit of 10 on the 20 points left is 50 %: enough.
  ASSERT_EQ(ship->AddHullDamage(10, kBattleReason, kCtx), 1);
  EXPECT_EQ(ship->ApplySystemHits(10, kBattleReason, kCtx), 1);
  EXPECT_EQ(ship->GetShieldRechargeRateCHAllocated(), 1);
  // An amount of 0 is accepted without effect, while a negative amount is refused; in both cases
  // the one shield hit stays.
  EXPECT_EQ(ship->ApplySystemHits(0, kBattleReason, kCtx), 1);
  EXPECT_EQ(ship->ApplySystemHits(-3, kBattleReason, kCtx), 0);
  EXPECT_EQ(ship->GetShieldRechargeRateCHAllocated(), 1);

  // A missing table fails without any effect.
  fixture_.SetHitEffect(2, false);
  EXPECT_EQ(ship->ApplySystemHits(10, kBattleReason, kCtx), 0);
  EXPECT_EQ(ship->GetShieldRechargeRateCHAllocated(), 1);

  // No hull left: destroyed whatever the amount.
  CapShip* wreck = NewShip(forces::kCruiser);
  // The setter does not destroy a ship at full damage, so the wreck is still undestroyed here and
  // its destruction must come from ApplySystemHits. Reason 16 differs from the usual one to show
  // that the reason passed in is the one stored.
  ASSERT_EQ(wreck->SetHullValueDamage(25, kCtx), 1);
  EXPECT_EQ(wreck->ApplySystemHits(0, 16, kCtx), 1);
  EXPECT_EQ(wreck->GetDestroyedReason(), 16);
}

TEST_F(CapShipTest, RepairStepTakesATenthOfTheHull) {
  struct Case {
    TypeKey type;
    int32_t damage;
    int32_t repaired;
  };
  // The step is a whole-number division of the full hull value, not of the damage. The station
  // takes 60 / 10 = 6 off 20 and keeps 14. The cruiser's step of 2 on 1 point stops at 0. The
  // transport's step is 0, so its hull damage stays at 7.
  const Case cases[] = {
      {forces::kCruiser, 7, 5},  // 25 / 10 = 2
      {forces::kCruiser, 1, 0},
      {forces::kTransport, 7, 7},  // 9 / 10 = 0
      {forces::kBattleStation, 20, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type.Value() << " " << c.damage);
    CapShip* ship = NewShip(c.type);
    // No counter is hit in these cases, so the step has nothing to roll for and no seed is needed.
    ASSERT_EQ(ship->SetHullValueDamage(c.damage, kCtx), 1);
    EXPECT_EQ(ship->RepairStep(kCtx), 1);
    EXPECT_EQ(ship->GetHullValueDamage(), c.repaired);
  }
}

TEST_F(CapShipTest, RepairLowersACounterChosenByItsValue) {
  struct Case {
    Counters before;
    int32_t pick;
    Counters after;
  };
  // Each counter takes as many places in the draw as it has hits. With shield 2 and speed 1 the
  // sum is 3: picks 0 and 1 fall on the shield and pick 2 on the speed. With weapon 3 and backup
  // 1, pick 3 passes the weapon's places 0 to 2 and reaches the backup. The chosen counter drops
  // by one, not to zero.
  const Case cases[] = {
      {{2, 0, 0, 1, 0, 0}, 0, {1, 0, 0, 1, 0, 0}},
      {{2, 0, 0, 1, 0, 0}, 1, {1, 0, 0, 1, 0, 0}},
      {{2, 0, 0, 1, 0, 0}, 2, {2, 0, 0, 0, 0, 0}},
      // One hit each: the draw walks shield, weapon, tractor, speed, primary, backup.
      {{1, 1, 1, 1, 1, 1}, 0, {0, 1, 1, 1, 1, 1}},
      {{1, 1, 1, 1, 1, 1}, 1, {1, 0, 1, 1, 1, 1}},
      {{1, 1, 1, 1, 1, 1}, 2, {1, 1, 0, 1, 1, 1}},
      {{1, 1, 1, 1, 1, 1}, 3, {1, 1, 1, 0, 1, 1}},
      {{1, 1, 1, 1, 1, 1}, 4, {1, 1, 1, 1, 0, 1}},
      {{1, 1, 1, 1, 1, 1}, 5, {1, 1, 1, 1, 1, 0}},
      {{0, 3, 0, 0, 0, 1}, 3, {0, 3, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    int32_t sum = 0;
    for (int32_t hits : c.before) sum += hits;
    // Any chance roll is accepted, so these cases rely on the cruiser's repair never missing. The
    // roll is still drawn ahead of the pick, which is why SeedFor has to account for it.
    const int32_t seed = SeedFor(sum, c.pick, [](int32_t) { return true; });
    SCOPED_TRACE(testing::Message() << "pick " << c.pick << " of " << sum << ", seed " << seed);
    ASSERT_NE(seed, 0);
    CapShip* ship = NewShip(forces::kCruiser);
    SetCounters(*ship, c.before);
    // The seed is set after the ship is ready and just before the step, so that nothing in the
    // setup can use up a draw.
    fixture_.UseSeed(seed);
    EXPECT_EQ(ship->RepairStep(kCtx), 1);
    fixture_.NoRandom();
    EXPECT_EQ(CountersOf(*ship), c.after);
  }
}

TEST_F(CapShipTest, RepairMayMissItsChance) {
  // The battle station repairs a hit with a chance of 50 %.
  for (bool hit : {false, true}) {
    SCOPED_TRACE(hit);
    // With a single hit the sum is 1 and the pick can only be 0, so only the chance roll restricts
    // the seed. A roll of 0 to 49 repairs the hit, 50 to 99 misses.
    const int32_t seed = SeedFor(1, 0, [hit](int32_t draw) { return (draw < 50) == hit; });
    ASSERT_NE(seed, 0);
    CapShip* station = NewShip(forces::kBattleStation);
    ASSERT_EQ(station->SetSpeedCHAllocated(1, kCtx), 1);
    fixture_.UseSeed(seed);
    // A missed chance is not a failure: the step answers 1 either way, and the counter shows
    // whether the repair happened.
    EXPECT_EQ(station->RepairStep(kCtx), 1);
    fixture_.NoRandom();
    EXPECT_EQ(station->GetSpeedCHAllocated(), hit ? 0 : 1);
    EXPECT_EQ(station->GetDamaged(), hit ? 0 : 1);
  }
  // Nothing to repair: no draw is made.
  CapShip* ship = NewShip(forces::kCruiser);
  fixture_.UseSeed(77);
  // Taken after seeding; an equal state afterwards shows that no draw was made. A needless draw
  // would shift every later result from the same generator.
  const int32_t state = fixture_.random()->GetState();
  EXPECT_EQ(ship->RepairStep(kCtx), 1);
  EXPECT_EQ(fixture_.random()->GetState(), state);
  fixture_.NoRandom();
}

TEST_F(CapShipTest, BerthsForTroopsAndSquadrons) {
  CapShip* cruiser = NewShip(forces::kCruiser);
  fixture_.NewRegiment(cruiser, 1);
  fixture_.NewSquadron(forces::kFighters, cruiser, 1);
  // The cruiser has two berths of each kind. One of each is taken here, which is why the table
  // below expects one free.
  EXPECT_EQ(cruiser->CountTroopsAboard(), 1);
  EXPECT_EQ(cruiser->CountFightersAboard(), 1);
  struct Case {
    TypeCodeRange range;
    int32_t applies;
    int32_t unlimited;
    int32_t free_count;
    CheckResult result;
  };
  // The range must match a kind of unit as a whole: 0x10 to 0x20 covers both troops and squadrons
  // and still does not apply. For an unlimited kind the free count is 0, so a caller has to look
  // at the unlimited flag before the count.
  const Case cases[] = {
      {{0x10, 0x14}, 1, 0, 1, {kCapShipBerthDomain, kNoTroopBerth}},
      {{0x1C, 0x20}, 1, 0, 1, {kCapShipBerthDomain, kNoSquadronBerth}},
      {{0x30, 0x40}, 1, 1, 0, CheckResult::General(0x17)},
      {{0x30, 0x3C}, 1, 1, 0, CheckResult::General(0x17)},
      {{0x20, 0x28}, 0, 0, 0, CheckResult::General(0x17)},
      {{0x10, 0x20}, 0, 0, 0, CheckResult::General(0x17)},
      {{0x14, 0x18}, 0, 0, 0, CheckResult::General(0x17)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.range.lo << ".." << c.range.hi);
    // The outputs start at -1 so that an expected 0 must really have been written by the call.
    int32_t applies = -1, unlimited = -1, free_count = -1;
    CheckResult result;
    // The return value is 1 even for a range that does not apply; what matters to the caller is in
    // the output arguments.
    EXPECT_EQ(cruiser->GetFreeCapacity(c.range, kFilterExisting, &applies, &unlimited, &free_count, &result),
              1);
    EXPECT_EQ(applies, c.applies);
    EXPECT_EQ(unlimited, c.unlimited);
    EXPECT_EQ(free_count, c.free_count);
    EXPECT_EQ(result, c.result);
  }
  // A ship without berths reports a negative count for troops forced aboard.
  CapShip* transport = NewShip(forces::kTransport);
  fixture_.NewRegiment(transport, 1);
  int32_t applies = 0, unlimited = 0, free_count = 0;
  CheckResult result;
  transport->GetFreeCapacity({0x10, 0x14}, kFilterExisting, &applies, &unlimited, &free_count, &result);
  // No berths less one regiment aboard gives -1. The count is not cut at 0, and Validate rejects
  // the same ship.
  EXPECT_EQ(free_count, -1);
  EXPECT_EQ(transport->Validate(), 0);

  // Validation holds the berths: a third squadron is one too many.
  EXPECT_EQ(cruiser->Validate(), 1);
  // The second squadron takes the last free berth, so a full ship is still valid.
  fixture_.NewSquadron(forces::kFighters, cruiser, 1);
  EXPECT_EQ(cruiser->Validate(), 1);
  fixture_.NewSquadron(forces::kFighters, cruiser, 1);
  EXPECT_EQ(cruiser->Validate(), 0);
}

TEST_F(CapShipTest, ValidationWantsCarriedUnitsOfTheShipsSide) {
  CapShip* ship = NewShip(forces::kCruiser);
  // The ship is of side 1 and the regiment of side 2; placing it aboard is possible, and
  // validation is what finds the mismatch.
  fixture_.NewRegiment(ship, 2);
  EXPECT_EQ(ship->Validate(), 0);
  CapShip* other = NewShip(forces::kCruiser);
  GameObj* foreign = fixture_.NewPlace(1);  // not a unit a ship can carry
  // SetParent accepts a place as a child of a ship, so Validate is the check that rejects it.
  ASSERT_EQ(foreign->SetParent(other, kCtx), 1);
  EXPECT_EQ(other->Validate(), 0);
  // A hulk without a primary drive is not a valid ship.
  EXPECT_EQ(NewShip(forces::kHulk)->Validate(), 0);
}

TEST_F(CapShipTest, RoomChecksRefuseInOrder) {
  CapShip* ship = NewShip(forces::kCruiser);
  struct Case {
    int32_t side;
    int32_t second_side;
    CheckResult expected;
  };
  // A wrong first side and a wrong second side have different refusal codes, so a caller can tell
  // which one did not match the ship.
  const Case cases[] = {
      {1, 1, CheckResult::Accepted()},
      {2, 1, CheckResult::General(0x24)},
      {1, 2, CheckResult::General(0x28)},
  };
  for (const Case& c : cases) {
    CheckResult result;
    // A refusal is not a failed call: the answer is 1 and the reason stands in the result.
    EXPECT_EQ(ship->CheckRoomFor(c.side, c.second_side, 0, {0x10, 0x14}, &result), 1);
    EXPECT_EQ(result, c.expected);
  }
  CheckResult result;
  ASSERT_EQ(ship->SetCompleted(0, kCtx), 1);
  ship->CheckRoomFor(1, 1, 0, {0x10, 0x14}, &result);
  EXPECT_EQ(result, CheckResult::General(0x20));
  // Completion is restored first, so that the next refusal can only come from the ship being under
  // way.
  ASSERT_EQ(ship->SetCompleted(1, kCtx), 1);
  ASSERT_EQ(ship->SetEnrouteActive(1, kCtx), 1);
  ship->CheckRoomFor(1, 1, 0, {0x10, 0x14}, &result);
  EXPECT_EQ(result, CheckResult::General(0x21));
  // The ship is still under way when it is destroyed, so getting 0x22 rather than 0x21 shows that
  // destruction is tested first.
  ASSERT_EQ(ship->Destroy(kBattleReason, kCtx), 1);
  ship->CheckRoomFor(1, 1, 0, {0x10, 0x14}, &result);
  EXPECT_EQ(result, CheckResult::General(0x22));
}

TEST_F(CapShipTest, OrderSetAddsRenameAndOrder270) {
  CapShip* ship = NewShip(forces::kCruiser);
  CommandCodeMap codes;
  ship->GetAllowedCommands(0, &codes);
  // The whole map is compared, so a command added to or dropped from a ship must be changed here
  // too.
  EXPECT_EQ(codes, (CommandCodeMap{{0x200, 1}, {0x201, 1}, {0x202, 1}, {0x203, 1}, {0x204, 1}, {0x270, 1}}));
  OrderOrigin rename;
  rename.side = 1;
  rename.orderTypeId = 0x203;
  CheckResult result;
  EXPECT_EQ(ship->CheckRename(rename, "Vigil", &result), 1);
  EXPECT_EQ(result, CheckResult::Accepted());
  // The name stays the same and only the ordering side changes, so the refusal comes from the
  // side.
  rename.side = 2;
  ship->CheckRename(rename, "Vigil", &result);
  EXPECT_EQ(result, CheckResult::General(0x14));
}

TEST_F(CapShipTest, HullAndCounterChangesNotifyTheSideThatSees) {
  fixture_.FinishSetup();
  CapShip* ship = NewShip(forces::kCruiser);
  // Making the ship may post notifications of its own; clearing them lets the lists below hold
  // just the three changes.
  fixture_.ClearNotifications();
  ASSERT_EQ(ship->SetHullValueDamage(3, kCtx), 1);
  ASSERT_EQ(ship->SetWeaponRechargeRateCHAllocated(2, kCtx), 1);
  ASSERT_EQ(ship->SetBackupHyperdriveModifierCHAllocated(1, kCtx), 1);
  // Only the Alliance view follows this Alliance ship; each change posts its own code, and the Damaged
  // flag its own notification once.
  EXPECT_EQ(fixture_.NotificationCodes(kEmpireView), std::vector<int32_t>{});
  // The order is part of what is checked: the hull change is posted before the Damaged flag it
  // raises. The two counter changes find the flag already set and add only their own codes.
  EXPECT_EQ(fixture_.NotificationCodes(kAllianceView), (std::vector<int32_t>{0x1C0, 0x106, 0x1C2, 0x1C6}));
  const auto* hull = dynamic_cast<const IntPairPayload*>(fixture_.Notifications()[0].get());
  ASSERT_NE(hull, nullptr);
  EXPECT_EQ(hull->GetOldValue(), 0);
  EXPECT_EQ(hull->GetNewValue(), 3);
  // The Alliance view has followed the master, with the same hull damage and the same counter
  // word.
  auto* view = static_cast<CapShip*>(ship->GetView(kAllianceView));
  EXPECT_EQ(view->GetHullValueDamage(), 3);
  EXPECT_EQ(view->GetCHAllocatedWord(), ship->GetCHAllocatedWord());
  // A view cannot be changed directly: its setter answers 0, and changes have to go through the
  // master.
  EXPECT_EQ(view->SetHullValueDamage(0, kCtx), 0);
}

TEST_F(CapShipTest, TheBattleStationIsAShipOfItsOwnCode) {
  // Built from the type code alone, so this also checks that the factory knows the station's code.
  std::unique_ptr<GameObj> made = CreateGameObj(static_cast<int32_t>(type_code::kOssarak));
  ASSERT_NE(dynamic_cast<Ossarak*>(made.get()), nullptr);
  EXPECT_EQ(made->GetTypeCode(), 0x18u);
  EXPECT_NE(dynamic_cast<CapitalShip*>(CreateGameObj(static_cast<int32_t>(type_code::kCapitalShip)).get()),
            nullptr);

  CapShip* station = NewShip(forces::kBattleStation);
  CapShip* cruiser = NewShip(forces::kCruiser);
  ASSERT_NE(dynamic_cast<Ossarak*>(station), nullptr);
  EXPECT_EQ(station->GetCombatClass(), kCombatClassShip);
  EXPECT_EQ(station->GetHullMaximum(), 60);
  EXPECT_EQ(station->Validate(), 1);
  // Lookups and walks tell it from the capital ships by its code.
  EXPECT_EQ(FindOssarak(station->GetKey()), station);
  // The key belongs to a real ship, but the lookup checks the type code and answers null for
  // another kind. FindCapShip below accepts the station as well.
  EXPECT_EQ(FindOssarak(cruiser->GetKey()), nullptr);
  EXPECT_EQ(FindCapShip(station->GetKey()), station);
  EXPECT_EQ(FirstOssarak(), station);
  GameObj* fleet = station->GetParent();
  // The cruiser moves into the station's fleet, giving that fleet one ship of each code. Each
  // narrow walk must then count 1 and the common one 2.
  ASSERT_EQ(cruiser->SetParent(fleet, kCtx), 1);
  EXPECT_EQ(OssarakIterator::Usable(fleet).Count(), 1);
  EXPECT_EQ(CapitalShipIterator::Usable(fleet).Count(), 1);
  EXPECT_EQ(CapShipIterator::Usable(fleet).Count(), 2);
  EXPECT_EQ(CountCapShipsWithControl(fleet, 1, kFilterUsable), 2);
  EXPECT_EQ(CountCapShipsWithControl(fleet, 2, kFilterUsable), 0);
  // It takes damage and is destroyed like any ship.
  EXPECT_EQ(station->AddHullDamage(60, 10, kCtx), 1);
  EXPECT_EQ(station->GetDestroyedReason(), 10);
  // The destroyed station no longer counts as existing, although the fleet pointer is still used
  // for the walk.
  EXPECT_EQ(OssarakIterator::Existing(fleet).Count(), 0);
}

TEST_F(CapShipTest, LosingTheShipWoundsTheCharactersAboard) {
  struct Case {
    const char* what;
    int32_t reason;
    bool leaving;
    int32_t injury;
  };
  // The injury depends on both the reason and the character. The third case uses the battle reason
  // again, so its 0 comes from the officer being under way; in the last case the officer is aboard
  // and the reason alone prevents the injury.
  const Case cases[] = {
      {"lost in battle", kBattleReason, false, forces::kShipLossInjury},
      {"lost to a battle station's blast", 10, false, forces::kShipLossInjury},
      {"a character already leaving", kBattleReason, true, 0},
      {"scrapped", 20, false, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    CapShip* ship = NewShip(forces::kCruiser);
    // The case index picks another officer each time, so an injury from an earlier case cannot
    // show up in a later one.
    auto* officer = dynamic_cast<Character*>(fixture_.NewUnit(forces::kOfficers[i], ship, 1));
    ASSERT_NE(officer, nullptr);
    if (c.leaving) {
      ASSERT_EQ(officer->SetEnrouteActive(1, kCtx), 1);
    }
    // Checked just before the loss, so that the injury read afterwards is known to come from
    // Destroy.
    ASSERT_EQ(officer->GetInjury(), 0);
    EXPECT_EQ(ship->Destroy(c.reason, kCtx), 1);
    EXPECT_EQ(officer->GetInjury(), c.injury);
  }
}

TEST_F(CapShipTest, FindsTheCharacterHoldingACommand) {
  CapShip* ship = NewShip(forces::kCruiser);
  auto* first = dynamic_cast<Character*>(fixture_.NewUnit(forces::kOfficers[0], ship, 1));
  auto* second = dynamic_cast<Character*>(fixture_.NewUnit(forces::kOfficers[1], ship, 1));
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(second->SetCommandKind(2, kCtx), 1);
  // Starts on the wrong officer, so the search has to overwrite it.
  Character* found = first;
  EXPECT_EQ(ship->FindCharacterByCommandKind(2, &found), 1);
  EXPECT_EQ(found, second);
  // Finding nobody is still a successful call; the pointer is set to null rather than left on the
  // earlier officer.
  EXPECT_EQ(ship->FindCharacterByCommandKind(3, &found), 1);
  EXPECT_EQ(found, nullptr);
  // The fleet asks its ships in turn.
  auto* fleet = static_cast<Fleet*>(ship->GetParent());
  EXPECT_EQ(fleet->FindCommander(2, &found), 1);
  EXPECT_EQ(found, second);
  int32_t aboard = -1;
  EXPECT_EQ(ship->CountCharactersAboard(&aboard), 1);
  EXPECT_EQ(aboard, 0);
  EXPECT_EQ(ship->Validate(), 1);
}

// ---------------------------------------------------------------------------------------------------------
// Saved form

struct SavedShip {
  // Indexed by view, from kMasterView to kEmpireView, so the master's copy and the two side views
  // are compared separately.
  std::vector<uint8_t> bytes[3];
  uint32_t crc[3] = {0, 0, 0};
};

// Reaches the views through the master's GetView, so it needs a master whose views are linked.
SavedShip Save(const GameObj& master) {
  SavedShip saved;
  for (int32_t view = kMasterView; view <= kEmpireView; ++view) {
    const GameObj* copy = master.GetView(view);
    io::MemoryWriter writer(1 << 16);
    EXPECT_EQ(copy->Write(writer), 1);
    auto bytes = writer.GetBytes();
    // The bytes are copied out because the writer lives for a single pass of the loop.
    saved.bytes[view].assign(bytes.begin(), bytes.end());
    Crc32 crc;
    EXPECT_EQ(copy->AddToCrc(crc), 1);
    saved.crc[view] = crc.Value();
  }
  return saved;
}

TEST(CapShipSaveTest, SaveLoadAndChecksumRoundTrip) {
  SavedShip saved;
  const NotifyContext ctx;
  {
    // This world ends with the block, before the second one is built, so the copies read later
    // cannot lean on its objects.
    ForcesFixture fixture;
    GameObj* place = fixture.NewPlace(2);
    CapShip* ship = fixture.NewShip(forces::kCruiser, fixture.NewFleet(place, 2), 2);
    ASSERT_NE(ship, nullptr);
    ASSERT_EQ(ship->SetHullValueDamage(7, ctx), 1);
    SetCounters(*ship, {2, 0, 1, 0, 1, 0});
    ASSERT_EQ(ship->SetFastRepair(1, ctx), 1);
    ASSERT_EQ(ship->SetIsDecoyed(1, ctx), 1);
    ship->SetBombardAccumulatorA(5);
    ship->SetBombardAccumulatorB(6);
    ship->SetBombardAccumulatorC(7);
    saved = Save(*ship);
    // The class words end the saved form: detector word, repair word, hull damage, counter word.
    const std::vector<uint8_t>& bytes = saved.bytes[kMasterView];
    // Guards the next line: with fewer than 16 bytes the subtraction would wrap around to a huge
    // offset.
    ASSERT_GE(bytes.size(), 16u);
    io::MemoryReader tail(std::span<const uint8_t>(bytes).subspan(bytes.size() - 16));
    std::array<uint32_t, 4> words{};
    for (uint32_t& word : words) ReadInt32(tail, &word);
    // The four words are the last 16 bytes. The counter word 0x00010102 holds shield 2 in the
    // lowest four bits, tractor 1 at bit 8 and primary drive 1 at bit 16; the 7 before it is the
    // hull damage.
    EXPECT_EQ(words, (std::array<uint32_t, 4>{1, 3, 7, 0x00010102u}));
  }
  // A fresh world reads the three copies back; they write and checksum exactly as before.
  ForcesFixture fixture;
  std::unique_ptr<GameObj> copies[3];
  for (int32_t view = kMasterView; view <= kEmpireView; ++view) {
    copies[view] = CreateGameObj(static_cast<int32_t>(type_code::kCapitalShip));
    io::MemoryReader reader(saved.bytes[view]);
    ASSERT_EQ(copies[view]->Read(reader), 1) << view;
  }
  // The copies were read one by one, and Save finds the other two through the master, so this also
  // requires the loaded views to be linked to it again.
  const SavedShip again = Save(*copies[kMasterView]);
  for (int32_t view = kMasterView; view <= kEmpireView; ++view) {
    EXPECT_EQ(again.bytes[view], saved.bytes[view]) << view;
    EXPECT_EQ(again.crc[view], saved.crc[view]) << view;
  }
  const auto* ship = static_cast<const CapShip*>(copies[kMasterView].get());
  EXPECT_EQ(ship->GetHullValueDamage(), 7);
  EXPECT_EQ(CountersOf(*ship), (Counters{2, 0, 1, 0, 1, 0}));
  EXPECT_EQ(ship->GetFastRepair(), 1);
  // The test never sets this flag itself, yet it has to come back as 1 along with fast repair.
  EXPECT_EQ(ship->GetUnderRepair(), 1);
  EXPECT_EQ(ship->GetIsDecoyed(), 1);
  EXPECT_EQ(ship->GetBombardAccumulatorA(), 5);
  EXPECT_EQ(ship->GetBombardAccumulatorB(), 6);
  const auto* data = dynamic_cast<const CapShipData*>(ship->GetData());
  ASSERT_NE(data, nullptr);
  // Accumulator C is read from the data record by its index, 2, as A and B are read through the
  // ship above.
  EXPECT_EQ(data->GetAccumulator(2), 7);
  // The timer must have the shorter interval that goes with the restored fast repair flag.
  EXPECT_EQ(ship->GetRepairTimer()->GetBase(), forces::kFastRepairDays);
  // The array owns these copies, so the test takes them out of the registry before they are freed.
  for (auto& copy : copies) UnregisterObject(copy.get());
}

TEST(CapShipSaveTest, ChecksumCoversEveryClassWord) {
  ForcesFixture fixture;
  const NotifyContext ctx;
  GameObj* place = fixture.NewPlace(1);
  CapShip* ship = fixture.NewShip(forces::kCruiser, fixture.NewFleet(place, 1), 1);
  const uint32_t base = Save(*ship).crc[kMasterView];
  ASSERT_EQ(ship->SetSpeedCHAllocated(1, ctx), 1);
  const uint32_t hit = Save(*ship).crc[kMasterView];
  EXPECT_NE(hit, base);
  ship->SetBombardAccumulatorC(1);
  // Compared with the checksum after the speed hit, not the first one, so the accumulator alone
  // has to make the difference.
  EXPECT_NE(Save(*ship).crc[kMasterView], hit);
}

TEST(CapShipSaveTest, ATruncatedShipDoesNotRead) {
  SavedShip saved;
  {
    ForcesFixture fixture;
    GameObj* place = fixture.NewPlace(1);
    CapShip* ship = fixture.NewShip(forces::kCruiser, fixture.NewFleet(place, 1), 1);
    ASSERT_EQ(ship->SetHullValueDamage(4, NotifyContext()), 1);
    saved = Save(*ship);
  }
  const std::vector<uint8_t>& bytes = saved.bytes[kMasterView];
  // Cut inside the counter word, inside the hull damage, inside the ship's data record.
  for (size_t cut : {size_t{1}, size_t{6}, size_t{20}}) {
    SCOPED_TRACE(cut);
    ForcesFixture fixture;
    std::unique_ptr<GameObj> copy = CreateGameObj(static_cast<int32_t>(type_code::kCapitalShip));
    io::MemoryReader reader(std::span<const uint8_t>(bytes).first(bytes.size() - cut));
    EXPECT_EQ(copy->Read(reader), 0);
    // Needed after a failed read as well, since the copy is freed at the end of the pass.
    UnregisterObject(copy.get());
  }
}

}  // namespace
}  // namespace qor

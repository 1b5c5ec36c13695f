// The capacity model: categories, the rating order, ratings of legs, counting, consuming and releasing room.
#include "data/rules/capacity.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/objects/object_factory.h"
#include "support/synthetic_forces.h"
#include "support/test_notify_context.h"
#include "world/cap_ship.h"

namespace qor {
namespace {

using test::ForcesFixture;
namespace forces = test::forces;

using ::qor::test::kCtx;
constexpr CheckResult kAccepted = CheckResult::Accepted();
constexpr CheckResult kNoSquadronBerthVerdict{kCapShipBerthDomain, kNoSquadronBerth};
constexpr CheckResult kNoTroopBerthVerdict{kCapShipBerthDomain, kNoTroopBerth};
constexpr CheckResult kNotApplicable = CheckResult::General(0x27);

// Category indexes used below.
constexpr int32_t kShips = 0;
constexpr int32_t kStations = 1;
constexpr int32_t kSquadrons = 2;
constexpr int32_t kFacilities = 3;
constexpr int32_t kMines = 4;
constexpr int32_t kCharacters = 5;
constexpr int32_t kTroops = 6;

CapacitySlot Slot(int32_t unlimited, int32_t free, CheckResult room = kAccepted,
                  CheckResult full = kAccepted) {
  CapacitySlot slot;
  slot.unlimited = unlimited;
  slot.free = free;
  slot.roomCheck = room;
  slot.fullCheck = full;
  return slot;
}
CapacitySlot Limited(int32_t free, CheckResult full = kAccepted) { return Slot(0, free, kAccepted, full); }
CapacitySlot Unlimited() { return Slot(1, 0); }
CapacitySlot Refusing(CheckResult room) { return Slot(1, 0, room); }

void ExpectSlot(const CapacitySlot& slot, int32_t unlimited, int32_t free, CheckResult room,
                CheckResult full) {
  EXPECT_EQ(slot.unlimited, unlimited);
  EXPECT_EQ(slot.free, free);
  EXPECT_EQ(slot.roomCheck, room);
  EXPECT_EQ(slot.fullCheck, full);
}

bool SameSlots(const CapacitySlotArray& a, const CapacitySlotArray& b) {
  for (int32_t i = 0; i < kUnitCategoryCount; ++i) {
    const CapacitySlot& x = a.slots[i];
    const CapacitySlot& y = b.slots[i];
    if (x.unlimited != y.unlimited || x.free != y.free || x.roomCheck != y.roomCheck ||
        x.fullCheck != y.fullCheck) {
      return false;
    }
  }
  return true;
}

// A leg whose every slot is unlimited, with the given direct slots replaced.
CapacityLeg LegWith(std::vector<std::pair<int32_t, CapacitySlot>> direct,
                    std::vector<std::pair<int32_t, CapacitySlot>> nested = {}) {
  CapacityLeg leg;
  for (auto& [index, slot] : direct) leg.table.direct.slots[index] = slot;
  for (auto& [index, slot] : nested) leg.table.nested.slots[index] = slot;
  return leg;
}

UnitCount Entry(int32_t present, int32_t count) {
  UnitCount entry;
  entry.present = present;
  entry.count = count;
  return entry;
}

UnitCountTable Counts(std::vector<std::pair<int32_t, int32_t>> direct,
                      std::vector<std::pair<int32_t, int32_t>> nested = {}) {
  UnitCountTable table;
  for (auto [index, count] : direct) table.direct.entries[index] = Entry(1, count);
  for (auto [index, count] : nested) table.nested.entries[index] = Entry(1, count);
  return table;
}

TEST(UnitCategories, RangesAndCountableTypes) {
  EXPECT_EQ(UnitTypeRange(kMines).lo, 0x2Cu);
  EXPECT_EQ(UnitTypeRange(kMines).hi, 0x2Du);
  EXPECT_EQ(UnitTypeRange(8).lo, 0x40u);
  EXPECT_EQ(UnitTypeRange(9).hi, 0u);
  EXPECT_EQ(UnitTypeRange(-1).hi, 0u);
  EXPECT_EQ(IsCountableType(0x07), 0);
  EXPECT_EQ(IsCountableType(0x08), 1);
  EXPECT_EQ(IsCountableType(0x7F), 1);
  EXPECT_EQ(IsCountableType(0x80), 0);
  EXPECT_EQ(IsCountableType(0x90), 0);
}

// ---------------------------------------------------------------------------------------------------------
// The rating order

TEST(CapacitySlotTest, RatingOrder) {
  const CapacitySlot room = Refusing(kNotApplicable);
  const CapacitySlot other_room = Refusing(CheckResult::General(0x24));
  const CapacitySlot full = Limited(-1, kNoSquadronBerthVerdict);
  struct Case {
    const char* name;
    CapacitySlot self;
    CapacitySlot other;
    int32_t better;
  };
  const Case cases[] = {
      {"room objection never better", room, Limited(0), 0},
      {"clean beats room objection", Limited(0), room, 1},
      {"two room objections are equal", room, other_room, 0},
      {"full objection beats room objection", full, room, 1},
      {"room objection loses to full objection", room, full, 0},
      {"full objection never better", full, Limited(-5), 0},
      {"clean beats full objection", Limited(-5), full, 1},
      {"two full objections are equal", full, Limited(-3, kNoTroopBerthVerdict), 0},
      {"unlimited beats limited", Unlimited(), Limited(100), 1},
      {"limited loses to unlimited", Limited(100), Unlimited(), 0},
      {"two unlimited are equal", Unlimited(), Unlimited(), 0},
      {"more room left is better", Limited(2), Limited(1), 1},
      {"equal room is not better", Limited(1), Limited(1), 0},
      {"negative room without a full verdict still ranks", Limited(-1), Limited(-2), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.self.IsBetterThan(c.other), c.better) << c.name;
}

TEST(CapacitySlotTest, FirstObjection) {
  EXPECT_EQ(Slot(0, 1, kNotApplicable, kNoSquadronBerthVerdict).FirstObjection(), kNotApplicable);
  EXPECT_EQ(Limited(-1, kNoSquadronBerthVerdict).FirstObjection(), kNoSquadronBerthVerdict);
  EXPECT_EQ(Limited(3).FirstObjection(), kAccepted);
  CapacityScratch reset;
  ExpectSlot(reset, 1, 0, kAccepted, kAccepted);
}

// ---------------------------------------------------------------------------------------------------------
// Rating a leg

TEST(RateLegTest, CategoryRatings) {
  struct Case {
    const char* name;
    CapacityLeg leg;
    UnitCountTable counts;
    CapacitySlot expected;
  };
  const Case cases[] = {
      {"one squadron, two free berths", LegWith({{kSquadrons, Limited(2, kNoSquadronBerthVerdict)}}),
       Counts({{kSquadrons, 1}}), Limited(1)},
      {"three squadrons overflow with the ship's verdict",
       LegWith({{kSquadrons, Limited(2, kNoSquadronBerthVerdict)}}), Counts({{kSquadrons, 3}}),
       Limited(-1, kNoSquadronBerthVerdict)},
      {"an overflow without a full verdict does not object", LegWith({{kSquadrons, Limited(0)}}),
       Counts({{kSquadrons, 1}}), Limited(-1)},
      {"a category not involved never makes it worse",
       LegWith({{kSquadrons, Limited(-4, kNoSquadronBerthVerdict)}}), Counts({{kTroops, 1}}), Unlimited()},
      {"a present category that does not apply", LegWith({{kShips, Refusing(kNotApplicable)}}),
       Counts({{kShips, 1}}), Refusing(kNotApplicable)},
      {"present but uncounted still meets the objection", LegWith({{kShips, Refusing(kNotApplicable)}}),
       Counts({{kShips, 0}}), Refusing(kNotApplicable)},
      {"unlimited together with limited rates by the limited one",
       LegWith({{kCharacters, Unlimited()}, {kTroops, Limited(3, kNoTroopBerthVerdict)}}),
       Counts({{kCharacters, 5}, {kTroops, 1}}), Limited(2)},
      {"the tighter of two limited categories", LegWith({{kSquadrons, Limited(5)}, {kTroops, Limited(2)}}),
       Counts({{kSquadrons, 1}, {kTroops, 1}}), Limited(1)},
      {"equal objections keep the lower category's",
       LegWith({{kStations, Refusing(kNotApplicable)}, {kFacilities, Refusing(CheckResult::General(0x25))}}),
       Counts({{kStations, 1}, {kFacilities, 1}}), Refusing(kNotApplicable)},
      {"a room objection is worse than a full one",
       LegWith({{kSquadrons, Limited(0, kNoSquadronBerthVerdict)},
                {kTroops, Refusing(CheckResult::General(0x24))}}),
       Counts({{kSquadrons, 2}, {kTroops, 1}}), Refusing(CheckResult::General(0x24))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapacityScratch overall;
    CapacityScratch direct;
    ASSERT_EQ(RateLeg(c.leg, c.counts, &overall, &direct), 1);
    ExpectSlot(direct, c.expected.unlimited, c.expected.free, c.expected.roomCheck, c.expected.fullCheck);
    ExpectSlot(overall, c.expected.unlimited, c.expected.free, c.expected.roomCheck, c.expected.fullCheck);
  }
}

TEST(RateLegTest, NestedRoomMakesTheOverallRatingWorse) {
  // A ship with squadrons aboard moving into a carrier that takes ships freely but has no room for what
  // they carry.
  const CapacityLeg leg =
      LegWith({{kShips, Unlimited()}}, {{kSquadrons, Limited(1, kNoSquadronBerthVerdict)}});
  CapacityScratch overall;
  CapacityScratch direct;
  ASSERT_EQ(RateLeg(leg, Counts({{kShips, 1}}, {{kSquadrons, 2}}), &overall, &direct), 1);
  ExpectSlot(direct, 1, 0, kAccepted, kAccepted);
  ExpectSlot(overall, 0, -1, kAccepted, kNoSquadronBerthVerdict);

  // On equal standing the direct rating stays.
  ASSERT_EQ(
      RateLeg(LegWith({{kShips, Unlimited()}}), Counts({{kShips, 1}}, {{kSquadrons, 2}}), &overall, &direct),
      1);
  ExpectSlot(overall, 1, 0, kAccepted, kAccepted);
}

TEST(RateLegTest, ParentNestedRatesTheUnitsAsGrandchildren) {
  const CheckResult one_station{0x90, 3};
  const CapacityLeg system = LegWith({}, {{kStations, Limited(0, one_station)}});
  CapacityScratch rating;
  ASSERT_EQ(RateParentNested(system, Counts({{kStations, 1}}), &rating), 1);
  ExpectSlot(rating, 0, -1, kAccepted, one_station);
  // The parent's direct slots play no part, nor do the units' own children.
  ASSERT_EQ(RateParentNested(LegWith({{kShips, Refusing(kNotApplicable)}}),
                             Counts({{kShips, 1}}, {{kStations, 9}}), &rating),
            1);
  ExpectSlot(rating, 1, 0, kAccepted, kAccepted);
}

// ---------------------------------------------------------------------------------------------------------
// Consuming and releasing

TEST(ApplyCountsTest, ConsumeAndRelease) {
  struct Case {
    const char* name;
    CapacitySlot slot;
    UnitCount entry;
    int32_t consume;
    int32_t answer;
    CapacitySlot after;
  };
  const CapacitySlot room = Refusing(kNotApplicable);
  const Case cases[] = {
      {"consume limited", Limited(2, kNoSquadronBerthVerdict), Entry(1, 2), 1, 1,
       Limited(0, kNoSquadronBerthVerdict)},
      {"consume into an unlimited slot", Unlimited(), Entry(1, 7), 1, 1, Unlimited()},
      {"consume past a full verdict fails", Limited(1, kNoSquadronBerthVerdict), Entry(1, 2), 1, 0,
       Limited(1, kNoSquadronBerthVerdict)},
      {"consume past a slot without a full verdict", Limited(1), Entry(1, 3), 1, 1, Limited(-2)},
      {"consume where the room check objects fails", room, Entry(1, 0), 1, 0, room},
      {"a category not present is left alone", room, Entry(0, 4), 1, 1, room},
      {"release limited", Limited(0, kNoSquadronBerthVerdict), Entry(1, 2), 0, 1,
       Limited(2, kNoSquadronBerthVerdict)},
      {"release into an unlimited slot", Unlimited(), Entry(1, 2), 0, 1, Unlimited()},
      {"release where the room check objects", room, Entry(1, 2), 0, 1, room},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapacitySlotArray array;
    array.slots[kSquadrons] = c.slot;
    UnitCountArray counts;
    counts.entries[kSquadrons] = c.entry;
    EXPECT_EQ(array.ApplyCounts(counts, c.consume), c.answer);
    const CapacitySlot& after = array.slots[kSquadrons];
    ExpectSlot(after, c.after.unlimited, c.after.free, c.after.roomCheck, c.after.fullCheck);
  }
}

TEST(ApplyCountsTest, AFailedConsumptionChangesNothing) {
  CapacitySlotArray array;
  array.slots[kShips] = Limited(5);
  array.slots[kTroops] = Limited(0, kNoTroopBerthVerdict);
  const CapacitySlotArray before = array;
  UnitCountArray counts;
  counts.entries[kShips] = Entry(1, 1);
  counts.entries[kTroops] = Entry(1, 1);
  EXPECT_EQ(array.ApplyCounts(counts, 1), 0);
  EXPECT_TRUE(SameSlots(array, before));
}

TEST(CapacityLegTest, ApplyOwnKeepsTheDirectPartWhenTheNestedPartFails) {
  CapacityLeg leg = LegWith({{kShips, Limited(3)}}, {{kSquadrons, Limited(0, kNoSquadronBerthVerdict)}});
  const UnitCountTable counts = Counts({{kShips, 1}}, {{kSquadrons, 1}});
  EXPECT_EQ(leg.ApplyOwn(counts, 1), 0);
  EXPECT_EQ(leg.table.direct.slots[kShips].free, 2);
  EXPECT_EQ(leg.table.nested.slots[kSquadrons].free, 0);
}

TEST(CapacityLegTest, ApplyNestedUsesTheDirectCountsOnTheNestedSlots) {
  CapacityLeg parent = LegWith({{kStations, Limited(5)}}, {{kStations, Limited(1, CheckResult{0x90, 3})}});
  const UnitCountTable counts = Counts({{kStations, 1}}, {{kStations, 4}});
  EXPECT_EQ(parent.ApplyNested(counts, 1), 1);
  EXPECT_EQ(parent.table.nested.slots[kStations].free, 0);
  EXPECT_EQ(parent.table.direct.slots[kStations].free, 5);
  EXPECT_EQ(parent.ApplyNested(counts, 1), 0);
  EXPECT_EQ(parent.ApplyNested(counts, 0), 1);
  EXPECT_EQ(parent.table.nested.slots[kStations].free, 1);
}

TEST(CapacityLegTest, RefuseAllMarksEveryDirectCategory) {
  CapacityLeg leg = LegWith({{kSquadrons, Limited(2)}}, {{kSquadrons, Limited(2)}});
  leg.RefuseAll();
  for (const CapacitySlot& slot : leg.table.direct.slots)
    EXPECT_EQ(slot.roomCheck, CheckResult::General(0x29));
  for (const CapacitySlot& slot : leg.table.nested.slots) EXPECT_EQ(slot.roomCheck, kAccepted);
  EXPECT_EQ(leg.table.direct.slots[kSquadrons].free, 2);
}

// ---------------------------------------------------------------------------------------------------------
// Counting types and tables

TEST(CountTypeTest, CountsEveryCategoryOfTheType) {
  UnitCountTable table;
  CheckResult verdict;
  ASSERT_EQ(CountType(&table, 0x2C, 2, &verdict), 1);
  EXPECT_EQ(verdict, kAccepted);
  EXPECT_EQ(table.direct.entries[kFacilities].present, 1);
  EXPECT_EQ(table.direct.entries[kFacilities].count, 2);
  EXPECT_EQ(table.direct.entries[kMines].count, 2);
  EXPECT_EQ(table.direct.entries[kShips].present, 0);
  ASSERT_EQ(CountType(&table, 0x2D, 1, &verdict), 1);
  EXPECT_EQ(table.direct.entries[kFacilities].count, 3);
  EXPECT_EQ(table.direct.entries[kMines].count, 2);

  UnitCountTable untouched;
  ASSERT_EQ(CountType(&untouched, 0x90, 1, &verdict), 1);
  EXPECT_EQ(verdict, CheckResult::General(0x19));
  EXPECT_EQ(untouched.IsValid(), 1);
  for (const UnitCount& entry : untouched.direct.entries) EXPECT_EQ(entry.present, 0);
}

TEST(UnitCountTableTest, ANegativeCountIsNotValid) {
  UnitCountTable table = Counts({{kShips, 2}}, {{kTroops, 0}});
  EXPECT_EQ(table.IsValid(), 1);
  table.nested.entries[8].count = -1;
  EXPECT_EQ(table.IsValid(), 0);
  table.Clear();
  EXPECT_EQ(table.IsValid(), 1);
  EXPECT_EQ(table.nested.entries[8].present, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Real units and carriers

class CapacityWithForcesTest : public ::testing::Test {
 protected:
  CapacityWithForcesTest() {
    place_ = fixture_.NewPlace(1);
    fleet_ = fixture_.NewFleet(place_, 1);
    ship_ = fixture_.NewShip(forces::kCruiser, fleet_, 1);
    squadron_ = fixture_.NewSquadron(forces::kFighters, ship_, 1);
    regiment_ = fixture_.NewRegiment(ship_, 1);
  }

  ForcesFixture fixture_;
  GameObj* place_ = nullptr;
  Fleet* fleet_ = nullptr;
  CapShip* ship_ = nullptr;
  FightSquad* squadron_ = nullptr;
  TroopReg* regiment_ = nullptr;
};

TEST_F(CapacityWithForcesTest, CountUnitCountsTheUnitAndItsChildren) {
  ASSERT_NE(regiment_, nullptr);
  ASSERT_EQ(squadron_->GetExisting(), 1);
  UnitCountTable table;
  CheckResult verdict;
  ASSERT_EQ(CountUnit(&table, *ship_, kFilterExisting, 0, &verdict), 1);
  EXPECT_EQ(verdict, kAccepted);
  EXPECT_EQ(table.direct.entries[kShips].present, 1);
  EXPECT_EQ(table.direct.entries[kShips].count, 1);
  EXPECT_EQ(table.nested.entries[kSquadrons].count, 1);
  EXPECT_EQ(table.nested.entries[kTroops].count, 1);
  EXPECT_EQ(table.nested.entries[kShips].present, 0);

  // Inverted, only what does not pass the filter counts; the categories are still present.
  UnitCountTable inverted;
  ASSERT_EQ(CountUnit(&inverted, *ship_, kFilterExisting, 1, &verdict), 1);
  EXPECT_EQ(inverted.direct.entries[kShips].present, 1);
  EXPECT_EQ(inverted.direct.entries[kShips].count, 0);
  EXPECT_EQ(inverted.nested.entries[kSquadrons].present, 1);
  EXPECT_EQ(inverted.nested.entries[kSquadrons].count, 0);

  // A fleet's ships are its nested units.
  UnitCountTable fleet_table;
  ASSERT_EQ(CountUnit(&fleet_table, *fleet_, kFilterExisting, 0, &verdict), 1);
  EXPECT_EQ(fleet_table.direct.entries[7].count, 1);
  EXPECT_EQ(fleet_table.nested.entries[kShips].count, 1);
  EXPECT_EQ(fleet_table.nested.entries[kSquadrons].present, 0);
}

TEST_F(CapacityWithForcesTest, CountUnitRefusals) {
  GameObj* unfinished = fixture_.NewUnit(forces::kFighters, ship_, 1, /*created=*/0, /*completed=*/0);
  GameObj* lost = fixture_.NewSquadron(forces::kFighters, ship_, 1);
  ASSERT_NE(unfinished, nullptr);
  ASSERT_NE(lost, nullptr);
  ASSERT_EQ(lost->SetDestroyed(1, kCtx), 1);
  struct Case {
    const char* name;
    const GameObj* unit;
    CheckResult verdict;
  };
  const Case cases[] = {
      {"a system is not countable", place_, CheckResult::General(0x19)},
      {"a destroyed unit", lost, CheckResult::General(0x12)},
      {"a unit not yet created", unfinished, CheckResult::General(0x1A)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnitCountTable table;
    CheckResult verdict;
    ASSERT_EQ(CountUnit(&table, *c.unit, kFilterExisting, 0, &verdict), 1);
    EXPECT_EQ(verdict, c.verdict);
    for (const UnitCountArray* array : {&table.direct, &table.nested}) {
      for (const UnitCount& entry : array->entries) EXPECT_EQ(entry.present, 0);
    }
  }
}

TEST_F(CapacityWithForcesTest, FillAsksTheCarrierPerCategory) {
  CapacityLeg leg;
  ASSERT_EQ(leg.Fill(1, 1, 0x204, kFilterExisting, *ship_), 1);
  EXPECT_EQ(leg.GetKey(), ship_->GetKey());
  EXPECT_EQ(leg.parentKey, fleet_->GetKey());
  EXPECT_EQ(leg.status, 1);
  const CapacitySlot* direct = leg.table.direct.slots;
  // Cruiser: two squadron berths (one taken), two troop berths (one taken), characters without limit.
  ExpectSlot(direct[kSquadrons], 0, 1, kAccepted, kNoSquadronBerthVerdict);
  ExpectSlot(direct[kTroops], 0, 1, kAccepted, kNoTroopBerthVerdict);
  EXPECT_EQ(direct[kCharacters].unlimited, 1);
  EXPECT_EQ(direct[kCharacters].roomCheck, kAccepted);
  for (int32_t other : {kShips, kStations, kFacilities, kMines, 7, 8}) {
    EXPECT_EQ(direct[other].roomCheck, kNotApplicable) << other;
  }
  // A ship answers the nested questions with the base: unlimited, no objection.
  for (const CapacitySlot& slot : leg.table.nested.slots) ExpectSlot(slot, 1, 0, kAccepted, kAccepted);

  // The other side may not use the ship at all.
  CapacityLeg enemy;
  ASSERT_EQ(enemy.Fill(2, 2, 0x204, kFilterExisting, *ship_), 1);
  for (const CapacitySlot& slot : enemy.table.direct.slots) {
    ExpectSlot(slot, 1, 0, CheckResult::General(0x24), kAccepted);
  }
}

TEST_F(CapacityWithForcesTest, FillOfAUnitThatCarriesNothing) {
  // A regiment keeps the base answers: no room of its own for anything, and unlimited nested room.
  CapacityLeg leg;
  ASSERT_EQ(leg.Fill(1, 1, 0x204, kFilterExisting, *regiment_), 1);
  EXPECT_EQ(leg.parentKey, ship_->GetKey());
  for (const CapacitySlot& slot : leg.table.direct.slots) {
    ExpectSlot(slot, 1, 0, CheckResult::General(kReasonNoRoom), kAccepted);
  }
  for (const CapacitySlot& slot : leg.table.nested.slots) ExpectSlot(slot, 1, 0, kAccepted, kAccepted);
}

// A leg asks a class that keeps GameObj's answers of a pair only once, for every category: every class that
// does not claim a pair as its own must answer it as GameObj does, whatever the range and the sides.
TEST_F(CapacityWithForcesTest, EveryClassKeepingTheBaseAnswersGivesThem) {
  int32_t classes = 0;
  for (int32_t code = 0; code < 0x100; ++code) {
    const std::unique_ptr<GameObj> object = CreateGameObj(code);
    if (object == nullptr) continue;
    ++classes;
    const uint32_t answers = object->CapacityAnswers();
    for (int32_t i = 0; i < kUnitCategoryCount; ++i) {
      const TypeCodeRange range = UnitTypeRange(i);
      for (const auto& [side, moving] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{1, 2}}) {
        CheckResult own;
        CheckResult base;
        int32_t own_words[3] = {-7, -7, -7};
        int32_t base_words[3] = {-7, -7, -7};
        if ((answers & GameObj::kAnswersRoom) == 0) {
          EXPECT_EQ(object->CheckRoomFor(side, moving, 0x204, range, &own),
                    object->GameObj::CheckRoomFor(side, moving, 0x204, range, &base));
          EXPECT_EQ(own, base) << code << " room " << i;
          EXPECT_EQ(object->GetFreeCapacity(range, kFilterExisting, &own_words[0], &own_words[1], &own_words[2], &own),
                    object->GameObj::GetFreeCapacity(range, kFilterExisting, &base_words[0], &base_words[1],
                                                     &base_words[2], &base));
          EXPECT_EQ(own, base) << code << " capacity " << i;
          for (int32_t w = 0; w < 3; ++w) EXPECT_EQ(own_words[w], base_words[w]) << code << " capacity " << i;
        }
        if ((answers & GameObj::kAnswersNestedRoom) == 0) {
          EXPECT_EQ(object->CheckNestedRoomFor(side, moving, 0x204, range, &own),
                    object->GameObj::CheckNestedRoomFor(side, moving, 0x204, range, &base));
          EXPECT_EQ(own, base) << code << " nested room " << i;
          EXPECT_EQ(object->GetNestedFreeCapacity(range, kFilterExisting, &own_words[0], &own_words[1],
                                                  &own_words[2], &own),
                    object->GameObj::GetNestedFreeCapacity(range, kFilterExisting, &base_words[0], &base_words[1],
                                                           &base_words[2], &base));
          EXPECT_EQ(own, base) << code << " nested capacity " << i;
          for (int32_t w = 0; w < 3; ++w) EXPECT_EQ(own_words[w], base_words[w]) << code << " nested " << i;
        }
      }
    }
  }
  // The world's classes are registered in this program: a scan that made none would show nothing.
  EXPECT_GT(classes, 0);
}

TEST_F(CapacityWithForcesTest, FillOfTheGameRootAndOfAnOrphan) {
  CapacityLeg root;
  ASSERT_EQ(root.Fill(1, 1, 0x204, kFilterExisting, *fixture_.world().GameRoot()), 1);
  EXPECT_FALSE(root.parentKey.IsValid());
  // A carrier outside the tree has no parent to name.
  CapitalShip orphan;
  CapacityLeg leg;
  EXPECT_EQ(leg.Fill(1, 1, 0x204, kFilterExisting, orphan), 0);
}

TEST_F(CapacityWithForcesTest, ConsumingThenReleasingRestoresTheRoom) {
  CapacityLeg leg;
  ASSERT_EQ(leg.Fill(1, 1, 0x204, kFilterExisting, *ship_), 1);
  const CapacityTable before = leg.table;
  UnitCountTable counts;
  CheckResult verdict;
  ASSERT_EQ(CountUnit(&counts, *squadron_, kFilterExisting, 0, &verdict), 1);
  ASSERT_EQ(CountUnit(&counts, *regiment_, kFilterExisting, 0, &verdict), 1);
  ASSERT_EQ(leg.ApplyOwn(counts, 1), 1);
  EXPECT_EQ(leg.table.direct.slots[kSquadrons].free, 0);
  EXPECT_EQ(leg.table.direct.slots[kTroops].free, 0);
  // A second consumption would overflow berths the class guards.
  EXPECT_EQ(leg.ApplyOwn(counts, 1), 0);
  ASSERT_EQ(leg.ApplyOwn(counts, 0), 1);
  EXPECT_TRUE(SameSlots(leg.table.direct, before.direct));
  EXPECT_TRUE(SameSlots(leg.table.nested, before.nested));
}

TEST_F(CapacityWithForcesTest, CloneKeepsTheSnapshot) {
  CapacityLeg leg;
  ASSERT_EQ(leg.Fill(1, 1, 0x204, kFilterExisting, *ship_), 1);
  std::unique_ptr<ObjectKeyNode> copy = leg.Clone();
  const auto* clone = dynamic_cast<const CapacityLeg*>(copy.get());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetKey(), leg.GetKey());
  EXPECT_EQ(clone->parentKey, leg.parentKey);
  EXPECT_TRUE(SameSlots(clone->table.direct, leg.table.direct));
}

}  // namespace
}  // namespace qor

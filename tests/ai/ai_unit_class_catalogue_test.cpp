// The unit-class catalogue: class flags and ratings worked out by hand from small type records, the
// build's research maxima and the best-class picks.
#include "ai/ai_unit_class_catalogue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "ai/ai_ranked_list.h"
#include "core/objects/object_type_db.h"
#include "core/tables/dat_record.h"
#include "core/tables/table.h"
#include "support/test_notify_context.h"
#include "support/type_record_builder.h"
#include "support/world_builder.h"
#include "world/side.h"

namespace qor {
namespace {

using test::RecordWords;

// Side 1 only, production cost 50, maintenance 8 and research level 2 unless the words say otherwise.
RecordWords Unit(RecordWords words) {
  // The emplace calls keep a word the caller has already given, so these act as defaults:
  // FreeShipWords passes 0 for word 22 and that 0 survives the 50 here.
  words.emplace(20, 1);
  // Words 20 and 21 carry the side. 1 and 0 read back as side code 1, 0 and 1 as side code 2, and
  // 1 and 1 as code 0, open to both.
  words.emplace(21, 0);
  words.emplace(22, 50);
  words.emplace(23, 8);
  words.emplace(24, 2);
  return words;
}

// The 4 x 3 combat grid, row by row, into words 33..44.
RecordWords WithGrid(RecordWords words, const int32_t (&grid)[4][3]) {
  for (int r = 0; r < 4; ++r) {
    // Assignment overwrites, unlike the emplace calls in Unit. The last cell, r = 3 and c = 2,
    // lands in word 33 + 9 + 2 = 44.
    for (int c = 0; c < 3; ++c) words[33 + r * 3 + c] = grid[r][c];
  }
  return words;
}

// Grid A: primary from row 0 (P = 600 + 600 / 6 = 700), secondary from row 1 (S = 120 + 5 = 125).
constexpr int32_t kGridA[4][3] = {{4, 2, 6}, {1, 0, 12}, {0, 0, 0}, {3, 3, 0}};
// Grid B: rows 1 and 2 tie on P = 200 and the lower row wins; secondary from row 0 (S = 30).
constexpr int32_t kGridB[4][3] = {{0, 0, 3}, {1, 1, 0}, {2, 0, 0}, {0, 0, 0}};

// The first argument is the type's family. The record ranges used below adjoin, 0x10 to 0x14, 0x14
// to 0x1c and 0x1c to 0x20, so the upper bound is exclusive and the fighters' 0x1c is outside the
// ships' range.
constexpr TypeKey kLineShip = TypeKey::Make(0x14, 1);
constexpr TypeKey kFreeShip = TypeKey::Make(0x15, 2);
constexpr TypeKey kStation = TypeKey::Make(0x18, 3);
constexpr TypeKey kFighters = TypeKey::Make(0x1c, 4);
constexpr TypeKey kEvenTroop = TypeKey::Make(0x10, 5);
constexpr TypeKey kAssaultTroop = TypeKey::Make(0x11, 6);
constexpr TypeKey kOwnShield = TypeKey::Make(0x22, 7);
constexpr TypeKey kSharedShield = TypeKey::Make(0x22, 8);
constexpr TypeKey kCatalogueShipyard = TypeKey::Make(0x28, 9);

// Word 59 multiplies both ratings and word 30 the secondary one; the hand-worked products below
// use 10 and 5 for them.
RecordWords LineShipWords() { return WithGrid(Unit({{59, 10}, {30, 5}, {52, 1500}}), kGridA); }
RecordWords FreeShipWords() {
  // Costs nothing to build or keep: the per-cost ratings are 0.
  return WithGrid(Unit({{22, 0}, {23, 0}, {59, 6}, {30, 4}, {52, 900}, {57, 1}}), kGridB);
}

std::unique_ptr<DatRecord> RecordUnitClassCatalogue(int32_t low, int32_t high, TypeKey key, const RecordWords& words) {
  auto record = test::MakeTypeRecord(low, high, key, words);
  EXPECT_NE(record, nullptr);
  return record;
}

// The record classes come with the builder's registrations.
class AiClassRecordTest : public ::testing::Test {
 protected:
  test::WorldBuilder builder_;
};

TEST_F(AiClassRecordTest, CapitalShipRatingsOfTwoGridsMatchTheirHandWorkedValues) {
  // The record is a temporary that is destroyed at the end of this statement, so the class has to
  // take everything the getters return while it is being constructed.
  const AiCapitalShipClass line(*RecordUnitClassCatalogue(0x14, 0x1c, kLineShip, LineShipWords()));
  // In row 0 (4, 2, 6) the first two cells weigh 100 each, giving 600, and the third weighs a
  // sixth of that, giving 100. The divisor is the plain sum of the same row, and the division
  // truncates 583.3 to 583.
  EXPECT_EQ(line.GetPrimary(), 583);                // 700 * 10 / (4 + 2 + 6)
  EXPECT_EQ(line.GetSecondary(), 480);              // 10 * 5 * 125 / (1 + 12)
  EXPECT_EQ(line.GetPrimaryPerMaintenance(), 728);  // 5830 / 8
  EXPECT_EQ(line.GetPrimaryPerCost(), 116);         // 5830 / 50
  EXPECT_EQ(line.GetFlags(), 0x100000u | 0x1u | 0x2u | 0x20u);
  // Value takes a selector, whose bits are separate from the class flags: 0x200 asks for the
  // primary rating here, while as a flag it appears on the unarmed carrier in the next test.
  EXPECT_EQ(line.Value(0x200), 583);
  EXPECT_EQ(line.Value(0x80000 | 0x400), 728);  // the first selector bit in the class's order wins
  EXPECT_EQ(line.ScaledPrimary(5), 291);        // 5 * 583 / 10

  const AiCapitalShipClass free_ship(*RecordUnitClassCatalogue(0x14, 0x1c, kFreeShip, FreeShipWords()));
  EXPECT_EQ(free_ship.GetPrimary(), 600);    // 200 * 6 / (1 + 1 + 0)
  EXPECT_EQ(free_ship.GetSecondary(), 240);  // 6 * 4 * 30 / (0 + 3)
  EXPECT_EQ(free_ship.GetPrimaryPerMaintenance(), 0);
  EXPECT_EQ(free_ship.GetPrimaryPerCost(), 0);
  EXPECT_EQ(free_ship.HasTractor(), 1);
  EXPECT_EQ(free_ship.GetFlags(), 0x100000u | 0x1u | 0x2u | 0x10u | 0x800u);
}

TEST_F(AiClassRecordTest, UnratedShipsAndStationsKeepZeroRatings) {
  const AiCapitalShipClass station(*RecordUnitClassCatalogue(0x14, 0x1c, kStation, WithGrid(Unit({{59, 10}, {52, 2500}}), kGridA)));
  EXPECT_EQ(station.GetPrimary(), 0);
  EXPECT_EQ(station.GetSecondary(), 0);
  EXPECT_EQ(station.GetFlags(), 0x80u | 0x40u);
  // No row with a positive weighted value: primary 0, and the carrier bits with no armament.
  const AiCapitalShipClass empty(*RecordUnitClassCatalogue(0x14, 0x1c, kLineShip, Unit({{59, 10}, {62, 3}})));
  EXPECT_EQ(empty.GetPrimary(), 0);
  EXPECT_EQ(empty.GetFlags(), 0x100000u | 0x10u | 0x200u | 0x4u);
  EXPECT_EQ(empty.ScaledThird(4), 0);  // word 60 is 0
}

TEST_F(AiClassRecordTest, FighterRatingsMatchTheirHandWorkedValues) {
  // Only row 0 feeds a fighter's primary. Were the rows of nines considered, each would weigh 1800
  // + 900 / 6 = 1950 and give 1950 * 6 / 27 = 433 instead of 266.
  constexpr int32_t grid[4][3] = {{0, 3, 6}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
  const AiFighterClass fighters(
      *RecordUnitClassCatalogue(0x1c, 0x20, kFighters, WithGrid(Unit({{54, 6}, {30, 2}, {28, 4}, {52, 7}}), grid)));
  EXPECT_EQ(fighters.GetPrimary(), 266);    // (300 + 600 / 6) * 6 / (6 + 3)
  EXPECT_EQ(fighters.GetSecondary(), 180);  // 120 + 120 * 4 / 8
  EXPECT_EQ(fighters.GetSizeRating(), 15);  // 6 * 25 / 10
  EXPECT_EQ(fighters.Value(0x8000), 42);    // 6 * 7
  // Three out of the six in word 54 give half the rating: 3 * 266 / 6 = 133.
  EXPECT_EQ(fighters.ScaledPrimary(3), 133);
  EXPECT_EQ(fighters.GetFlags(), 0x200000u);
}

TEST_F(AiClassRecordTest, ATroopWithAttackEqualToDefenceCarriesBothBits) {
  // Word 29 is the attack and word 30 the defence. The larger one sets its bit, 0x1000 or 0x2000,
  // and a tie sets both, so a troop such as this one is a candidate for either role.
  const AiTroopClass even(*RecordUnitClassCatalogue(0x10, 0x14, kEvenTroop, Unit({{29, 5}, {30, 5}})));
  EXPECT_EQ(even.GetFlags(), 0x1000u | 0x2000u);
  EXPECT_EQ(even.Value(0x3000), 5);
  const AiTroopClass assault(*RecordUnitClassCatalogue(0x10, 0x14, kAssaultTroop, Unit({{29, 7}, {30, 3}})));
  EXPECT_EQ(assault.GetFlags(), 0x1000u);
  EXPECT_EQ(assault.Value(0x2000), 3);
  EXPECT_EQ(assault.Value(0x1000 | 0x2000), 7);
}

TEST_F(AiClassRecordTest, SpecialForceKindsFollowTheirTypeKeys) {
  // The low part of the key decides the kind, but only in family 0x3c: 1 and 5 share a flag, as do
  // 4 and 8, while 9 has none. Family 0x3d gets no flag even with number 1.
  const std::pair<uint32_t, uint32_t> cases[] = {
      {0x3c000001, 0x1000000}, {0x3c000002, 0x2000000}, {0x3c000003, 0x4000000}, {0x3c000004, 0x8000000},
      {0x3c000005, 0x1000000}, {0x3c000008, 0x8000000}, {0x3c000009, 0},         {0x3d000001, 0},
  };
  for (const auto& [key, flags] : cases) {
    const AiSpecialForceClass unit(*RecordUnitClassCatalogue(0x3c, 0x40, TypeKey(key), Unit({{26, 4}, {38, 9}})));
    EXPECT_EQ(unit.GetFlags(), flags) << std::hex << key;
    EXPECT_EQ(unit.Value(0x800000), 9);
    EXPECT_EQ(unit.Value(0x1 | 0x800000), 8);  // maintenance comes first
  }
}

// A catalogue built over a small type database.
class AiUnitClassCatalogueBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    builder_.AddFamilies({
        {0x10,
         0x14,
         {{kEvenTroop, Unit({{29, 5}, {30, 5}, {24, 1}})}, {kAssaultTroop, Unit({{29, 7}, {30, 3}, {24, 4}})}}},
        {0x14,
         0x1c,
         {{kLineShip, LineShipWords()}, {kFreeShip, FreeShipWords()}, {kStation, WithGrid(Unit({{24, 6}}), kGridA)}}},
        {0x22,
         0x28,
         {{kOwnShield, Unit({{29, 40}, {24, 3}})},
          // Open to both sides (side code 0): stronger and later, but never a side's pick.
          {kSharedShield, Unit({{20, 1}, {21, 1}, {29, 90}, {24, 9}})}}},
        {0x28, 0x2c, {{kCatalogueShipyard, Unit({{21, 1}, {20, 0}, {24, 5}})}}},
        {0x38,
         0x3c,
         {{TypeKey::Make(0x38, 1), Unit({})},
          {TypeKey::Make(0x38, 2), Unit({{21, 1}})},
          {TypeKey::Make(0x39, 3), Unit({})}}},
    });
    // Build reads the type database, so the families have to be added first.
    catalogue_.Build(1);
  }
  // Declared before the catalogue so that it is constructed first and destroyed last; the type
  // records the catalogue is built from come from it.
  test::WorldBuilder builder_;
  AiUnitClassCatalogue catalogue_;
};

TEST_F(AiUnitClassCatalogueBuildTest, TheBuildFilesEveryClassAndRaisesTheMaxima) {
  // Two troops, three ships, two shields and one shipyard make eight; the three character records
  // are not filed as classes.
  EXPECT_EQ(catalogue_.GetClasses().size(), 8u);
  // The station's level 6 sets this maximum, above the two ships at level 2, and the assault
  // troop's level 4 sets the training one.
  EXPECT_EQ(catalogue_.GetShipyardMaximum(), 6);
  EXPECT_EQ(catalogue_.GetTrainingMaximum(), 4);
  // The shared class counts for the construction maximum; so does the side-2 shipyard.
  EXPECT_EQ(catalogue_.GetConstructionMaximum(), 9);
  EXPECT_EQ(catalogue_.GetCharacterTypeCount(), 2);
  const AiClassRecordBase* shared = catalogue_.FindClass(kSharedShield);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->GetSideCode(), 0);
  EXPECT_EQ(catalogue_.FindClass(kCatalogueShipyard)->GetSideCode(), 2);
  EXPECT_EQ(catalogue_.FindClass(TypeKey::Make(0x14, 99)), nullptr);
}

TEST_F(AiUnitClassCatalogueBuildTest, ABothSidesClassIsNeverPicked) {
  for (int32_t side : {1, 2}) {
    // Starts from an arbitrary key so that the side 2 case shows a failed pick clearing the
    // output, not merely leaving it alone.
    TypeKey picked(0x12345678);
    // The level cap of 99 rules nothing out, so the shared shield's 90 would beat 40 if its side
    // code did not exclude it. Side 2 then has no class left that carries the flag.
    const int32_t value = catalogue_.PickBestClass(&picked, side, 99, 0x80000, 0x10000, 1);
    if (side == 1) {
      EXPECT_EQ(picked, kOwnShield);
      EXPECT_EQ(value, 40);
    } else {
      EXPECT_EQ(picked, TypeKey());
      EXPECT_EQ(value, 0);
    }
  }
}

TEST_F(AiUnitClassCatalogueBuildTest, PicksFollowTheOrderAndTheResearchLevel) {
  TypeKey picked;
  // The arguments after the side are the highest research level allowed, the required flags, the
  // rating selector and the order, 1 for the highest and 2 for the lowest. The level-6 station is
  // within the cap of 9 with a rating of 0, so it is the flag 0x1 that keeps it from winning order
  // 2.
  EXPECT_EQ(catalogue_.PickBestClass(&picked, 1, 9, 0x1, 0x200, 1), 600);
  EXPECT_EQ(picked, kFreeShip);
  EXPECT_EQ(catalogue_.PickBestClass(&picked, 1, 9, 0x1, 0x200, 2), 583);
  EXPECT_EQ(picked, kLineShip);
  EXPECT_EQ(catalogue_.PickBestClass(&picked, 1, 1, 0x1, 0x200, 1), 0);  // both need level 2
  EXPECT_EQ(picked, TypeKey());
  // The best picks at the levels set.
  catalogue_.SetShipyardLevel(2, 1);
  // Each best value is found on its own: 600 belongs to the free ship and 480 to the line ship,
  // whose secondary rating beats 240.
  EXPECT_EQ(catalogue_.GetBestArmedShip(), 600);
  EXPECT_EQ(catalogue_.GetBestSecondaryShip(), 480);
  EXPECT_EQ(catalogue_.IsTractorShipAvailable(), 1);
  // Level 4 admits both troops, and the defence of 5 beats the assault troop's 3. Dropping to
  // level 0 admits neither, and the earlier best must not linger.
  catalogue_.SetTrainingLevel(4, 1);
  EXPECT_EQ(catalogue_.GetBestDefensiveTroop(), 5);
  catalogue_.SetTrainingLevel(0, 1);
  EXPECT_EQ(catalogue_.GetBestDefensiveTroop(), 0);
}

TEST_F(AiUnitClassCatalogueBuildTest, PickTypeWithoutASideChoosesNothing) {
  TypeKey picked(0x14000001);
  EXPECT_EQ(catalogue_.PickType(&picked, nullptr, 40, 0, 0, 1), 0);
  EXPECT_EQ(picked, TypeKey());
  EXPECT_EQ(catalogue_.PickType(&picked, nullptr, 40, 0, 0x200, 1), 0);
  // With no side the ranking is an empty list, not a null pointer.
  auto ranked = catalogue_.RankTypes(nullptr, 40, 0, 0x200, 1);
  ASSERT_NE(ranked, nullptr);
  EXPECT_TRUE(ranked->Empty());
}

// A side whose shipyard line stands at level 2, over three ship types of the shipyard family: the line
// ship (level 1, primary 583, maintenance 8), a tractor ship (level 2, primary 600, maintenance 3) and
// a level-3 ship the side cannot build yet.
class AiUnitClassCataloguePickTypeTest : public ::testing::Test {
 protected:
  static constexpr TypeKey kTractorShip = TypeKey::Make(0x14, 12);
  // With word 59 at 99 its primary would be 700 * 99 / 12 = 5775, far above the others, so any
  // pick that ignored the research level would show it.
  static constexpr TypeKey kLaterShip = TypeKey::Make(0x14, 13);

  void SetUp() override {
    auto file = std::make_unique<SeedListFile>();
    file->GetSeedList().SetFamily(0x14, 0x1c);
    const std::pair<TypeKey, RecordWords> ships[] = {
        {kLineShip, WithGrid(Unit({{24, 1}, {59, 10}, {30, 5}, {52, 1500}}), kGridA)},
        {kTractorShip, WithGrid(Unit({{24, 2}, {22, 40}, {23, 3}, {59, 6}, {30, 4}, {57, 1}}), kGridB)},
        {kLaterShip, WithGrid(Unit({{24, 3}, {59, 99}}), kGridA)},
    };
    for (const auto& [key, words] : ships) {
      std::unique_ptr<DatRecord> record = test::MakeTypeRecord(0x14, 0x1c, key, words);
      ASSERT_NE(record, nullptr);
      // Ties the ship type to the facility family that builds it; the picks below ask for the
      // types of kShipyardFamily.
      record->SetFamily(kShipyardFamily, kShipyardFamily + 1);
      ASSERT_NE(file->GetSeedList().GetRecords().Insert(record.get()), 0u);
      // Ownership is given up only once the insertion has succeeded; if the assertion above fails,
      // the unique_ptr still frees the record. The file is handed over in the same way.
      record.release();
    }
    ASSERT_TRUE(GetObjectTypeDb()->AddSeedListFile(file.get()));
    file.release();
    side_ = builder_.world().InitializeNewOf(std::make_unique<Side>(), 1);
    ASSERT_NE(side_, nullptr);
    // Order 2 opens levels 1 and 2 to the side and leaves the level-3 ship out of reach.
    side_->SetShipyardRdOrder(2, test::kCtx);
    catalogue_.Build(1);
  }

  test::WorldBuilder builder_;
  Side* side_ = nullptr;
  AiUnitClassCatalogue catalogue_;
};

TEST_F(AiUnitClassCataloguePickTypeTest, PickTypeChoosesAmongTheTypesTheSideCanBuild) {
  struct Case {
    const char* what;
    uint32_t flags;
    uint32_t selector;
    int32_t order;
    TypeKey chosen;
    int32_t maintenance;
  };
  // All required flags must be present: with 0x1 and 0x800 the lowest-primary order still gives
  // the tractor ship, although the line ship has 0x1 and the lower 583.
  const Case cases[] = {
      {"the highest primary", 0x1, 0x200, 1, kTractorShip, 3},
      {"the lowest primary", 0x1, 0x200, 2, kLineShip, 8},
      {"every required flag", 0x1 | 0x800, 0x200, 2, kTractorShip, 3},
      {"a flag no type has", 0x80, 0x200, 1, TypeKey(), 0},
      // Without a generator the draw is 0: the side's first type.
      {"at random", 0x1, 0, 1, kLineShip, 8},
      {"at random from nothing", 0x80, 0, 1, TypeKey(), 0},
  };
  for (const Case& c : cases) {
    TypeKey chosen(0x1c000001);
    // PickType returns the chosen type's maintenance, not its rating as PickBestClass does, and 0
    // when nothing is chosen.
    EXPECT_EQ(catalogue_.PickType(&chosen, side_, kShipyardFamily, c.flags, c.selector, c.order), c.maintenance)
        << c.what;
    EXPECT_EQ(chosen, c.chosen) << c.what;
  }
  auto ranked = catalogue_.RankTypes(side_, kShipyardFamily, 0x1, 0x200, 1);
  ASSERT_NE(ranked, nullptr);
  ASSERT_EQ(ranked->Size(), 2u);
  // Order 1 sorts upwards, so the best type is at the back, and positions count from 1.
  EXPECT_EQ(ranked->GetItems().back()->GetKey(), ObjectKey(kTractorShip.Value()));
  EXPECT_EQ(ranked->GetItems().back()->GetPosition(), 2);
}

}  // namespace
}  // namespace qor

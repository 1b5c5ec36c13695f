// The doctrine catalogue: how options are stored in and read back from the doctrine records, which
// settings differ, the masked copies, and the texts' bounds.
#include "battle_ui/hud/doctrine_catalogue.h"

#include <gtest/gtest.h>

#include <array>

namespace qor::battle_ui {
namespace {

using battle::WithdrawRule;

TEST(DoctrineCatalogueTest, WithdrawOptionsStoreTheirRulesAndReadBack) {
  struct Case {
    int32_t option;
    WithdrawRule rule;
  };
  // Option 4 has no case here because its rule, kHullBelow75, serves as the starting value in the
  // loop.
  const Case cases[] = {{0, WithdrawRule::kOnOrder}, {1, WithdrawRule::kNever}, {2, WithdrawRule::kHullBelow25},
                        {3, WithdrawRule::kHullBelow50}, {5, WithdrawRule::kShieldsDown}};
  for (const Case& c : cases) {
    DoctrinePair pair;
    // Starting from a rule that no case expects means a store that did nothing would fail for
    // every option, including option 0.
    pair.ship.withdrawal = WithdrawRule::kHullBelow75;
    SetDoctrineOption(8, false, c.option, pair);
    EXPECT_EQ(pair.ship.withdrawal, c.rule) << c.option;
    EXPECT_EQ(DoctrineOptionOf(8, false, pair), c.option);
  }
}

// Setting 4 stores a whole record: four categories, a count of those in use and a finish-off flag.
// Writing an option replaces the list, while reading looks only at the count and the first
// category, so a list that matches no option exactly still reads as one.
TEST(DoctrineCatalogueTest, TargetsOptionsWriteTheirListsAndTheFirstCategoryDecidesTheOption) {
  DoctrinePair pair;
  SetDoctrineOption(4, false, 0, pair);
  EXPECT_EQ(pair.ship.priority.categories, (std::array<uint8_t, 4>{3, 2, 4, 1}));
  SetDoctrineOption(4, false, 5, pair);
  EXPECT_EQ(pair.ship.priority.categories, (std::array<uint8_t, 4>{18, 18, 18, 18}));
  EXPECT_EQ(pair.ship.priority.count, 1);
  EXPECT_EQ(pair.ship.priority.finishOff, 1);
  EXPECT_EQ(DoctrineOptionOf(4, false, pair), 5);
  // The squadron record's list, not the ship's, for a squadron; options past 4 write Nearest.
  SetDoctrineOption(4, true, 3, pair);
  EXPECT_EQ(pair.flight.priority.categories, (std::array<uint8_t, 4>{11, 0, 17, 18}));
  EXPECT_EQ(pair.flight.priority.finishOff, 0);
  // The ship's list still starts with the 18 that option 5 wrote, so the squadron write did not
  // reach the ship record.
  EXPECT_EQ(pair.ship.priority.categories[0], 18);
  SetDoctrineOption(4, true, 9, pair);
  EXPECT_EQ(pair.flight.priority.categories[0], 18);
  EXPECT_EQ(pair.flight.priority.count, 1);

  struct Case {
    std::array<uint8_t, 4> categories;
    uint8_t count;
    int32_t option;
  };
  // The list {6, 3, 3, 3} reads as option 1 although 3 leads option 0, because later entries have
  // no say. A count of 0 reads as option 5 even with 3 in front, and so does 19, which lies past
  // the last category.
  const Case cases[] = {
      {{13, 0, 1, 2}, 4, 4},  {{0, 18, 18, 18}, 1, 3},  {{6, 3, 3, 3}, 2, 1}, {{9, 18, 18, 18}, 1, 2},
      {{17, 18, 18, 18}, 1, 3}, {{3, 2, 4, 1}, 0, 5},   {{19, 0, 0, 0}, 4, 5}, {{12, 0, 0, 0}, 1, 0},
  };
  // The option of every first category, 0 to 18.
  const std::array<int32_t, 19> byFirst = {3, 0, 0, 0, 0, 0, 1, 1, 2, 2, 0, 3, 0, 4, 4, 4, 4, 3, 5};
  // Only the categories are set, so the loop leans on the default count being above zero. With a
  // count of 0 each pass would read 5, whatever the first category.
  for (uint8_t first = 0; first < byFirst.size(); ++first) {
    DoctrinePair read;
    read.flight.priority.categories = {first, 18, 18, 18};
    EXPECT_EQ(DoctrineOptionOf(4, true, read), byFirst[first]) << int(first);
  }
  for (const Case& c : cases) {
    DoctrinePair read;
    read.ship.priority.categories = c.categories;
    read.ship.priority.count = c.count;
    EXPECT_EQ(DoctrineOptionOf(4, false, read), c.option) << int(c.categories[0]) << " count " << int(c.count);
  }
}

// Missions and options are numbered differently: option 3 is stored as mission 4, and mission 3
// has no option of its own. Missions 3 and 7 both read as option 0.
TEST(DoctrineCatalogueTest, TheStationRunMissionReadsAsInterceptAndEachOptionWritesItsMission) {
  DoctrinePair pair;
  const std::array<std::pair<uint8_t, int32_t>, 6> reads = {{{0, 0}, {1, 1}, {2, 2}, {3, 0}, {4, 3}, {7, 0}}};
  for (const auto& [mission, option] : reads) {
    pair.flight.mission = mission;
    EXPECT_EQ(DoctrineOptionOf(10, true, pair), option) << int(mission);
  }
  // Mission 3 already reads as option 0, so the stored field is checked directly: choosing option
  // 0 must really replace the 3 with 0.
  pair.flight.mission = 3;
  SetDoctrineOption(10, true, 0, pair);
  EXPECT_EQ(pair.flight.mission, 0);
  SetDoctrineOption(10, true, 3, pair);
  EXPECT_EQ(pair.flight.mission, 4);
  SetDoctrineOption(10, true, 4, pair);  // no such option: left alone
  EXPECT_EQ(pair.flight.mission, 4);
}

TEST(DoctrineCatalogueTest, PlainSettingsStoreTheOptionInTheirOwnField) {
  DoctrinePair pair;
  SetDoctrineOption(6, false, 4, pair);
  SetDoctrineOption(7, false, 2, pair);
  SetDoctrineOption(9, false, 3, pair);
  SetDoctrineOption(0, false, 6, pair);
  SetDoctrineOption(12, true, 1, pair);
  SetDoctrineOption(13, true, 2, pair);
  SetDoctrineOption(11, true, 1, pair);
  SetDoctrineOption(14, false, 1, pair);  // no such setting: nothing changes
  EXPECT_EQ(pair.ship.systemFocus, 4);
  EXPECT_EQ(pair.ship.power, 2);
  EXPECT_EQ(pair.ship.formation, 3);
  EXPECT_EQ(pair.ship.role, 6);
  EXPECT_EQ(pair.flight.returnRule, 1);
  EXPECT_EQ(pair.flight.launchRule, 2);
  EXPECT_EQ(pair.flight.versusFighters, 1);
  // Each value stored above differs from its default, so a reader looking at the wrong field would
  // match the fresh pair and fail. Passing false for 11, 12 and 13 as well shows that these
  // squadron settings are found without the squadron flag.
  for (uint8_t setting : {0, 6, 7, 9, 11, 12, 13}) {
    EXPECT_NE(DoctrineOptionOf(setting, false, pair), DoctrineOptionOf(setting, false, DoctrinePair{})) << int(setting);
  }
  EXPECT_EQ(DoctrineOptionOf(14, false, pair), -1);
}

TEST(DoctrineCatalogueTest, OnlyDifferencesInTheComparedFieldsCount) {
  DoctrinePair a;
  DoctrinePair b;
  b.ship.role = 3;
  EXPECT_TRUE(DoctrineSettingDiffers(0, false, a, b));
  // The role already differs here, yet setting 6 compares equal, so a difference in one field does
  // not spill over into another setting.
  EXPECT_FALSE(DoctrineSettingDiffers(6, false, a, b));
  b.ship.systemFocus = 2;
  EXPECT_TRUE(DoctrineSettingDiffers(6, false, a, b));
  // Targets compare the count, the flag and the categories in use, in the kind's own record.
  DoctrinePair c;
  // The same two pairs differ for a squadron and match for a ship, since only the flight record
  // was changed.
  c.flight.priority.count = 2;
  EXPECT_TRUE(DoctrineSettingDiffers(4, true, a, c));
  EXPECT_FALSE(DoctrineSettingDiffers(4, false, a, c));
  DoctrinePair d;
  d.ship.priority.categories[1] = 3;  // past the count of 1
  EXPECT_FALSE(DoctrineSettingDiffers(4, false, a, d));
  d.ship.priority.categories[0] = 3;
  EXPECT_TRUE(DoctrineSettingDiffers(4, false, a, d));
  DoctrinePair e;
  // Count and categories still match the defaults, so the flag alone is enough to make the setting
  // differ.
  e.ship.priority.finishOff = 1;
  EXPECT_TRUE(DoctrineSettingDiffers(4, false, a, e));
}

// A mask has meaning only together with its record kind: 0x10 is Targets in a ship record, but
// setting 13 in a squadron record. Targets itself is 0x10 for ships and 0x2 for squadrons. An
// unknown setting gives 0, which selects no field.
TEST(DoctrineCatalogueTest, MasksSelectOneFieldAndTheMaskedCopyTakesOnlyThat) {
  EXPECT_EQ(DoctrineFieldMask(4, false), 0x10u);
  EXPECT_EQ(DoctrineFieldMask(4, true), 0x2u);
  EXPECT_EQ(DoctrineFieldMask(8, true), 0x100u);
  EXPECT_EQ(DoctrineFieldMask(13, false), 0x10u);
  EXPECT_EQ(DoctrineFieldMask(14, false), 0u);
  battle::ShipDoctrine source;
  source.withdrawal = WithdrawRule::kNever;
  // The role is given a value other than the default so that a merge copying too much would show
  // up in the target.
  source.role = 4;
  source.priority = {{6, 7, 14, 18}, 4, 1};
  battle::ShipDoctrine target;
  battle::MergeShipDoctrine(target, source, 0x100);
  EXPECT_EQ(target.withdrawal, WithdrawRule::kNever);
  EXPECT_EQ(target.role, 0);
  EXPECT_EQ(target.priority, battle::TargetPriority{});
  // The second merge adds the target list to what the first one copied. The role stays 0 through
  // both, as neither mask names it.
  battle::MergeShipDoctrine(target, source, 0x10);
  EXPECT_EQ(target.priority, source.priority);
  EXPECT_EQ(target.role, 0);
}

TEST(DoctrineCatalogueTest, TextsAndCountsKeepTheirBounds) {
  // The index is the setting and the value its number of options, so valid options run from 0 to
  // the count less one. Setting 14 is the first that does not exist and counts 0.
  const std::array<int32_t, 15> counts = {7, 3, 6, 4, 6, 3, 6, 4, 6, 5, 4, 2, 3, 3, 0};
  for (uint8_t setting = 0; setting < counts.size(); ++setting) {
    EXPECT_EQ(DoctrineOptionCount(setting), counts[setting]) << int(setting);
  }
  // Setting 1 has three options, 0 to 2, so 3 is the first past the end. Out-of-range lookups give
  // empty texts, on the negative side too.
  const OptionTexts none = DoctrineOptionInfo(1, 3);
  EXPECT_TRUE(none.label.empty() && none.shortLabel.empty() && none.description.empty());
  EXPECT_TRUE(DoctrineOptionInfo(1, -1).label.empty());
  EXPECT_TRUE(DoctrineOptionInfo(14, 0).label.empty());
  EXPECT_EQ(DoctrineOptionInfo(8, 3).shortLabel, "Hull < 50%");
  EXPECT_EQ(DoctrineOptionInfo(13, 2).label, "On order");
  EXPECT_EQ(DoctrineSettingInfo(10).name, "Mission");
  EXPECT_TRUE(DoctrineSettingInfo(14).name.empty());
  EXPECT_EQ(TargetCategoryInfo(18).label, "Nearest");
  EXPECT_EQ(TargetCategoryInfo(9).shortLabel, "Tractors");
  EXPECT_TRUE(TargetCategoryInfo(19).label.empty());
  EXPECT_EQ(SignalInfo(3).shortLabel, "Coord. jump");
  EXPECT_TRUE(SignalInfo(4).label.empty());
  // The order matters as well as the content, because the arrays are compared element by element.
  // Targets, setting 4, is on both cards.
  EXPECT_EQ(ShipCardSettings(), (std::array<uint8_t, 4>{1, 4, 6, 8}));
  EXPECT_EQ(SquadronCardSettings(), (std::array<uint8_t, 2>{10, 4}));
}

}  // namespace
}  // namespace qor::battle_ui

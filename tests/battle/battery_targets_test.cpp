// The batteries' reach: the box a group's list is gathered in, which lets a ship far from all of it pass
// the list over, and the gap test of a long list, made many entries at a time.
#include "battle/battery_targets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "battle/world.h"
#include "support/battle_fixture.h"
#include "support/battle_setup_builder.h"

namespace qor::battle {
namespace {

// Lists of many lengths (the box is gathered several entries at a time, and the rest one by one), each
// with its farthest entries in every direction and its widest at the start, inside and at the end: the
// box is exactly that of the entries, and holds.
TEST(ReachListBox, TheBoxIsThatOfTheEntriesWhereverTheFarthestStandInTheList) {
  const size_t lengths[] = {1, 2, 7, 8, 9, 16, 17, 23};
  for (const size_t length : lengths) {
    for (const size_t far : {size_t{0}, length / 2, length - 1}) {
      SCOPED_TRACE(testing::Message() << length << " entries, the farthest at " << far);
      std::vector<ReachEntry> units;
      Group group;
      for (size_t k = 0; k < length; ++k) {
        const float step = static_cast<float>(k);
        units.push_back(UnitReachEntry(k % 2 == 0, {100 + step, -200 - step}, 10 + step));
        group.targets.push_back(TargetEntry{.unit = static_cast<int32_t>(k)});
      }
      // The one at `far` lies beyond the others to the left and below with the widest radius; the next
      // (or the first) beyond them to the right and above.
      units[far] = UnitReachEntry(true, {-5000, -9000}, 700);
      const size_t other = (far + 1) % length;
      if (other != far) units[other] = UnitReachEntry(false, {8000, 6000}, 5);
      ReachList reach;
      GatherReachEntries(group, units, reach);
      ASSERT_EQ(reach.size(), length);
      EXPECT_TRUE(reach.boxHolds);
      EXPECT_EQ(reach.left, -5000);
      EXPECT_EQ(reach.bottom, -9000);
      EXPECT_EQ(reach.right, other != far ? 8000 : -5000);
      EXPECT_EQ(reach.top, other != far ? 6000 : -9000);
      EXPECT_EQ(reach.widest, 700);
    }
  }
}

// One entry that is not a number, beyond the bound a box is trusted in, or of an endless radius, wherever
// it stands in a long list, and the box does not hold: the ships then test every entry.
TEST(ReachListBox, AnEntryTheBoxCannotHoldAnywhereInTheListLeavesItNotHolding) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kEndless = std::numeric_limits<float>::infinity();
  const ReachEntry odd[] = {UnitReachEntry(true, {kNaN, 0}, 10), UnitReachEntry(false, {0, 2e6f}, 10),
                            UnitReachEntry(true, {0, 0}, kEndless)};
  constexpr size_t kLength = 19;
  for (const ReachEntry& entry : odd) {
    for (const size_t at : {size_t{0}, size_t{9}, kLength - 1}) {
      SCOPED_TRACE(at);
      std::vector<ReachEntry> units(kLength, UnitReachEntry(true, {100, 100}, 10));
      units[at] = entry;
      Group group;
      for (size_t k = 0; k < kLength; ++k) group.targets.push_back(TargetEntry{.unit = static_cast<int32_t>(k)});
      ReachList reach;
      GatherReachEntries(group, units, reach);
      EXPECT_EQ(reach.size(), kLength);
      EXPECT_FALSE(reach.boxHolds);
    }
  }
}

// A ship at the origin and a long list of hulls of 300 along both axes, a third of them at a gap of exactly
// the longest range, a third just beyond it and a third well within, in turn: the candidates are those at
// most the range away, in list order, wherever they fall among the entries tested together.
TEST(BatteryCandidates, ALongListsCandidatesAreThoseWhoseGapIsAtMostTheLongestRangeWhereverTheyFall) {
  test::BattleSetupBuilder builder;
  const int32_t ship = builder.AddShip(0);
  World world;
  ASSERT_TRUE(test::SetUpBattleWorld(world, builder.Setup()));
  world.units[static_cast<size_t>(ship)].position = {0, 0};
  constexpr size_t kLength = 29;
  const float offsets[] = {5300, 5302, 1000};  // gaps of 5000, 5002 and 700
  std::vector<ReachEntry> units;
  Group group;
  std::vector<int32_t> expected;
  for (size_t k = 0; k < kLength; ++k) {
    const float offset = offsets[k % 3];
    const Point at = (k / 3) % 2 == 0 ? Point{offset, 0} : Point{0, -offset};
    units.push_back(UnitReachEntry(k % 2 == 0, at, 300));
    group.targets.push_back(TargetEntry{.unit = static_cast<int32_t>(k)});
    if (k % 3 != 1) expected.push_back(static_cast<int32_t>(k));
  }
  ReachList reach;
  GatherReachEntries(group, units, reach);
  ASSERT_TRUE(reach.boxHolds);
  std::vector<int32_t> candidates;
  GatherBatteryCandidates(world, ship, reach, 5000, candidates);
  EXPECT_EQ(candidates, expected);
}

}  // namespace
}  // namespace qor::battle

// Rectangle regions keep disjoint pieces through subtraction and clipping; the RECT functions' edge rules.
#include "minwin/rect_region.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace qor::minwin {
namespace {

// Checks regions held as lists of rectangles, then the functions that work on single RECTs. The
// fixed region tests cut or clip a starting rectangle and compare the pieces as sorted
// coordinates, so the order in which a region stores them does not matter. The random test paints
// the pieces onto a grid instead and takes PtInRect as its measure of what a cut covers, so a
// change to that function's edge rule affects it too.
std::vector<std::array<LONG, 4>> PiecesRectRegion(const RectRegion& region) {
  std::vector<std::array<LONG, 4>> out;
  for (const RECT& r : region.rects()) out.push_back({r.left, r.top, r.right, r.bottom});
  std::sort(out.begin(), out.end());
  return out;
}

TEST(RectRegionTest, SetRectTakesOnlyANonEmptyRectangle) {
  RectRegion region;
  // Zero width is enough to make a rectangle empty, even with a height of 5.
  region.SetRect({5, 5, 5, 10});
  EXPECT_TRUE(region.empty());
  // The second call replaces the first rectangle instead of adding to it.
  region.SetRect({1, 2, 3, 4});
  region.SetRect({0, 0, 8, 8});
  EXPECT_EQ(PiecesRectRegion(region), (std::vector<std::array<LONG, 4>>{{0, 0, 8, 8}}));
}

TEST(RectRegionTest, SubtractSplitsAnEntryIntoTheBandsAroundTheCut) {
  struct Case {
    RECT cut;
    // Listed by left, then top, right and bottom, to match the sorted pieces; another order fails
    // even when the area is right.
    std::vector<std::array<LONG, 4>> expected;
  };
  const Case cases[] = {
      // A hole in the middle leaves the top band, both sides and the bottom band.
      {{10, 10, 20, 20}, {{0, 0, 30, 10}, {0, 10, 10, 20}, {0, 20, 30, 30}, {20, 10, 30, 20}}},
      // Equal tops: no top band.
      {{0, 0, 10, 10}, {{0, 10, 30, 30}, {10, 0, 30, 10}}},
      // A cut covering the entry removes it.
      {{-5, -5, 40, 40}, {}},
      // Touching edges do not overlap; an empty cut changes nothing.
      {{30, 0, 40, 30}, {{0, 0, 30, 30}}},
      {{10, 10, 10, 20}, {{0, 0, 30, 30}}},
  };
  for (const Case& c : cases) {
    RectRegion region;
    region.SetRect({0, 0, 30, 30});
    region.SubtractRect(c.cut);
    EXPECT_EQ(PiecesRectRegion(region), c.expected) << c.cut.left << "," << c.cut.top << "," << c.cut.right << "," << c.cut.bottom;
  }
}

TEST(RectRegionTest, IntersectClipsInPlaceAndDropsWhatFallsOutside) {
  RectRegion region;
  region.SetRect({0, 0, 30, 30});
  region.SubtractRect({10, 10, 20, 20});
  // The top band is trimmed to 15 wide and the left side to end at row 15. The right side starts
  // at x 20 and the bottom band at y 20, so both disappear.
  region.IntersectRect({0, 0, 15, 15});
  EXPECT_EQ(PiecesRectRegion(region), (std::vector<std::array<LONG, 4>>{{0, 0, 15, 10}, {0, 10, 10, 15}}));
  region.IntersectRect({3, 3, 3, 3});
  EXPECT_TRUE(region.empty());
}

TEST(RectRegionTest, BoundsCoverEveryEntryAndAreZeroWhenEmpty) {
  RectRegion region;
  EXPECT_TRUE(region.GetBounds() == (RECT{0, 0, 0, 0}));
  region.SetRect({0, 0, 30, 30});
  region.SubtractRect({0, 0, 30, 10});
  region.SubtractRect({0, 20, 30, 30});
  // The earlier cuts leave rows 10 to 19; this one takes out the middle and leaves {0,10,5,20} and
  // {25,10,30,20}. The bounds span the gap between them.
  region.SubtractRect({5, 0, 25, 30});
  EXPECT_EQ(region.count(), 2);
  EXPECT_TRUE(region.GetBounds() == (RECT{0, 10, 30, 20}));
  region.Release();
  EXPECT_TRUE(region.empty());
  EXPECT_TRUE(region.GetBounds() == (RECT{0, 0, 0, 0}));
}

// Random cuts of a small area, checked cell by cell against a plain grid: the pieces never overlap, are
// never empty and cover exactly the cells that no cut took.
TEST(RectRegionTest, RandomCutsCoverExactlyTheUncutCells) {
  constexpr int kSize = 24;
  // Fixed so that a failing round can be repeated; the trace prints it with the failure.
  const uint32_t seed = 20261216;
  SCOPED_TRACE(::testing::Message() << "seed " << seed);
  std::mt19937 random(seed);
  // Both ends are included, so cuts can reach two cells past the area on each side.
  std::uniform_int_distribution<int> coord(-2, kSize + 2);
  for (int round = 0; round < 200; ++round) {
    RectRegion region;
    region.SetRect({0, 0, kSize, kSize});
    std::array<std::array<bool, kSize>, kSize> expected{};
    for (auto& row : expected) row.fill(true);
    for (int cut = 0; cut < 6; ++cut) {
      const int a = coord(random), b = coord(random), c = coord(random), d = coord(random);
      // Sorting the corners keeps the rectangle from being inverted. Equal draws still give an
      // empty one, which as a cut removes nothing and as a clip removes everything.
      const RECT r{std::min(a, b), std::min(c, d), std::max(a, b), std::max(c, d)};
      // The last step of a round clips instead of cutting. Cells only ever go from true to false,
      // as neither operation can give area back.
      if (cut == 5) {
        region.IntersectRect(r);
        for (int y = 0; y < kSize; ++y)
          for (int x = 0; x < kSize; ++x)
            if (!PtInRect(&r, {x, y})) expected[y][x] = false;
      } else {
        region.SubtractRect(r);
        for (int y = 0; y < kSize; ++y)
          for (int x = 0; x < kSize; ++x)
            if (PtInRect(&r, {x, y})) expected[y][x] = false;
      }
      // A count, not a flag, so that two overlapping pieces show up as 2.
      std::array<std::array<int, kSize>, kSize> covered{};
      for (const RECT& piece : region.rects()) {
        // An empty piece would paint no cell and pass the grid comparison unnoticed.
        ASSERT_FALSE(IsEmptyRect(piece)) << "round " << round;
        for (int y = piece.top; y < piece.bottom; ++y)
          for (int x = piece.left; x < piece.right; ++x) ++covered[y][x];
      }
      for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
          ASSERT_EQ(covered[y][x], expected[y][x] ? 1 : 0) << "round " << round << " cut " << cut << " at " << x << "," << y;
    }
  }
}

TEST(RectFunctionsTest, SetCopyAndEmpty) {
  RECT r{};
  EXPECT_EQ(SetRect(&r, 1, 2, 3, 4), TRUE);
  EXPECT_TRUE(r == (RECT{1, 2, 3, 4}));
  RECT copy{};
  EXPECT_EQ(CopyRect(&copy, &r), TRUE);
  EXPECT_TRUE(copy == r);
  EXPECT_EQ(SetRectEmpty(&r), TRUE);
  EXPECT_TRUE(r == (RECT{0, 0, 0, 0}));
  EXPECT_EQ(IsRectEmpty(&r), TRUE);
  EXPECT_EQ(IsRectEmpty(&copy), FALSE);
  const RECT flat{0, 5, 10, 5};
  EXPECT_EQ(IsRectEmpty(&flat), TRUE);
  EXPECT_EQ(SetRect(nullptr, 0, 0, 1, 1), FALSE);
  EXPECT_EQ(CopyRect(&r, nullptr), FALSE);
  // A null rectangle counts as empty, so this answers TRUE where the other functions given null
  // answer FALSE.
  EXPECT_EQ(IsRectEmpty(nullptr), TRUE);
}

TEST(RectFunctionsTest, IntersectAndUnion) {
  struct Case {
    RECT a, b;
    BOOL intersects;
    RECT overlap;
    BOOL union_result;
    RECT bounds;
  };
  // An empty input is left out of a union: the second case gives {1,2,3,4}, not {0,0,3,4}. Only
  // when both are empty does the union return FALSE.
  const Case cases[] = {
      {{0, 0, 10, 10}, {10, 0, 20, 10}, FALSE, {0, 0, 0, 0}, TRUE, {0, 0, 20, 10}},  // touching edges
      {{0, 0, 0, 0}, {1, 2, 3, 4}, FALSE, {0, 0, 0, 0}, TRUE, {1, 2, 3, 4}},
      {{0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {5, 5, 10, 10}, TRUE, {0, 0, 15, 15}},
      {{3, 3, 3, 9}, {0, 0, 0, 0}, FALSE, {0, 0, 0, 0}, FALSE, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Starting from nines proves that a failed intersection writes zeros instead of leaving the
    // output as it was.
    RECT out{9, 9, 9, 9};
    EXPECT_EQ(IntersectRect(&out, &c.a, &c.b), c.intersects);
    EXPECT_TRUE(out == c.overlap);
    EXPECT_EQ(UnionRect(&out, &c.a, &c.b), c.union_result);
    EXPECT_TRUE(out == c.bounds);
  }
  // The result may be one of the inputs.
  RECT a{0, 0, 10, 10};
  const RECT b{5, 5, 15, 15};
  EXPECT_EQ(UnionRect(&a, &a, &b), TRUE);
  EXPECT_TRUE(a == (RECT{0, 0, 15, 15}));
}

// Left and top belong to the rectangle, right and bottom do not, so this one holds 0 to 9 each way
// and a neighbour starting at 10 shares no point with it.
TEST(RectFunctionsTest, PointsOnTheRightAndBottomEdgesAreOutside) {
  const RECT r{0, 0, 10, 10};
  EXPECT_EQ(PtInRect(&r, {0, 0}), TRUE);
  EXPECT_EQ(PtInRect(&r, {9, 9}), TRUE);
  EXPECT_EQ(PtInRect(&r, {10, 5}), FALSE);
  EXPECT_EQ(PtInRect(&r, {5, 10}), FALSE);
  EXPECT_EQ(PtInRect(&r, {-1, 5}), FALSE);
  EXPECT_EQ(PtInRect(nullptr, {0, 0}), FALSE);
}

}  // namespace
}  // namespace qor::minwin

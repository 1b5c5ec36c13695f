// The screen surface: its width changes that keep every pixel in place, and its scaled copy.
#include "minwin/screen_surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "minwin/gdi_state.h"
#include "support/message_sequence.h"

namespace qor::minwin::mwgdi {
namespace {

// Exercises the 8-bit logical screen through the free functions that resize and scale it, and
// through the surface object held by the current GDI state. Pattern fills the screen with values
// worked out from each pixel's place, and Expected works the same value out again, so a test can
// tell a kept pixel from a shifted or cleared one. The tests fetch the surface again after a
// successful width change, because the pitch follows the width. The window manager member is set
// up anew for each test, which is why tests can count generations from zero.
class Screen : public ::testing::Test {
 protected:
  // Gives every pixel of the logical screen a value from its place.
  static void Pattern() {
    const Surface screen = GetScreenSurface();
    for (int32_t y = 0; y < screen.height; ++y) {
      for (int32_t x = 0; x < screen.width; ++x) screen.pixels[y * screen.pitch + x] = Expected(x, y);
    }
  }
  // Values run from 1 to 251, so a zero can only be a pixel the pattern did not write. For x =
  // 100, y = 0 the remainder of 700 is 198 and the value 199.
  static uint8_t Expected(int32_t x, int32_t y) { return static_cast<uint8_t>(1 + (x * 7 + y * 13) % 251); }

  test::InstalledWindowManager manager_;
};

TEST_F(Screen, StartsAt640By480AtScaleOneAllZero) {
  const Surface screen = GetScreenSurface();
  EXPECT_EQ(screen.width, 640);
  EXPECT_EQ(screen.height, 480);
  EXPECT_EQ(screen.pitch, 640);
  EXPECT_EQ(screen.bottom_up, 0);
  EXPECT_EQ(GetScreenScale(), 1);
  EXPECT_EQ(ScreenGeneration(), 0u);
  // The whole buffer is counted, not just the visible 640 x 480 = 307200 bytes: 614400 is 1280 x
  // 480, room for the widest screen.
  const std::vector<uint8_t> all(screen.pixels, screen.pixels + ScreenSurface::kBytes);
  EXPECT_EQ(std::count(all.begin(), all.end(), 0), static_cast<ptrdiff_t>(614400));
}

TEST_F(Screen, SizesOutsideTheRangeAndTheCurrentWidthAreRefused) {
  Pattern();
  struct Case {
    int32_t width;
    int32_t height;
  };
  // One past either end of the width range, one line either side of the only height, and last the
  // current size, which also reports false because nothing changes.
  for (const Case c : {Case{1281, 480}, Case{639, 480}, Case{800, 481}, Case{800, 479}, Case{640, 480}}) {
    EXPECT_FALSE(SetScreenWidth(c.width, c.height)) << c.width << "x" << c.height;
  }
  const Surface screen = GetScreenSurface();
  EXPECT_EQ(screen.width, 640);
  for (int32_t y = 0; y < 480; ++y) {
    for (int32_t x = 0; x < 640; ++x) ASSERT_EQ(screen.pixels[y * 640 + x], Expected(x, y));
  }
}

TEST_F(Screen, WideningKeepsEveryPixelAndPadsWithZerosAndNarrowingCutsTheRows) {
  Pattern();
  // Row y now starts at y * 800 instead of y * 640, so pixel (0, 1) moves from offset 640 to 800
  // and must still hold its value.
  ASSERT_TRUE(SetScreenWidth(800, 480));
  Surface screen = GetScreenSurface();
  ASSERT_EQ(screen.pitch, 800);
  for (int32_t y = 0; y < 480; ++y) {
    for (int32_t x = 0; x < 800; ++x) {
      ASSERT_EQ(screen.pixels[y * 800 + x], x < 640 ? Expected(x, y) : 0) << x << "," << y;
    }
  }
  ASSERT_TRUE(SetScreenWidth(700, 480));
  screen = GetScreenSurface();
  for (int32_t y = 0; y < 480; ++y) {
    for (int32_t x = 0; x < 700; ++x) ASSERT_EQ(screen.pixels[y * 700 + x], x < 640 ? Expected(x, y) : 0);
  }
}

TEST_F(Screen, TheScaleIsClampedAndEachChangeRaisesTheGenerationOnce) {
  const Surface logical = GetScreenSurface();
  // These all clamp to 1, the scale already in force, so the call hands back the logical pixels
  // themselves and the generation stays at 0.
  for (const int32_t low : {0, 1, -5}) {
    const Surface shown = SetScreenScale(low);
    EXPECT_EQ(shown.pixels, logical.pixels);
    EXPECT_EQ(GetScreenScale(), 1);
  }
  EXPECT_EQ(ScreenGeneration(), 0u);
  SetScreenScale(2);
  const Surface twice = SetScreenScale(2);
  EXPECT_EQ(ScreenGeneration(), 1u);
  EXPECT_EQ(twice.width, 1280);
  EXPECT_EQ(twice.height, 960);
  // 9 clamps to 4, which gives a pitch of 640 * 4 = 2560.
  const Surface clamped = SetScreenScale(9);
  EXPECT_EQ(GetScreenScale(), 4);
  EXPECT_EQ(clamped.pitch, 2560);
  EXPECT_EQ(ScreenGeneration(), 2u);
  SetScreenScale(1);
  EXPECT_EQ(ScreenGeneration(), 3u);
}

TEST_F(Screen, TheScaledCopyRepeatsEachPixelAsABlockAndFollowsAWidthChange) {
  Pattern();
  Surface scaled = SetScreenScale(3);
  // Steps of 7 and 5 are not multiples of 3, so the samples fall on different places inside the 3
  // x 3 blocks. Scaled pixel (5, 7) shows logical (1, 2), whose value is 34.
  for (int32_t y = 0; y < scaled.height; y += 7) {
    for (int32_t x = 0; x < scaled.width; x += 5) {
      ASSERT_EQ(scaled.pixels[y * scaled.pitch + x], Expected(x / 3, y / 3)) << x << "," << y;
    }
  }
  ASSERT_TRUE(SetScreenWidth(1000, 480));
  EXPECT_EQ(GetScreenScale(), 3);
  // Setting the scale already in force serves to fetch the current scaled surface; the earlier one
  // describes rows of 1920.
  scaled = SetScreenScale(3);
  EXPECT_EQ(scaled.width, 3000);
  // Column 2999 shows logical column 999, in the zero padding, while column 1000 of row 5 shows
  // logical (333, 1), inside the pattern.
  EXPECT_EQ(scaled.pixels[5 * 3000 + 2999], 0);
  EXPECT_EQ(scaled.pixels[5 * 3000 + 1000], Expected(333, 1));
}

// Which rows hold detail: a row keeps the columns noted, loses those replicated again at either end of them,
// and every row is plain once the scaled copy is rebuilt.
TEST_F(Screen, RowsHoldDetailUntilReplicatedOverItsEndsOrRebuilt) {
  ScreenSurface& screen = CurrentGdi()->screen;
  SetScreenScale(2);
  struct Case {
    const char* what;
    RECT replicated;
    bool detail_left;
  };
  // Detail in columns 100 to 199 of row 10.
  for (const Case& c : {Case{"inside only", {120, 10, 150, 11}, true}, Case{"the left end", {0, 10, 150, 11}, true},
                        Case{"the right end", {150, 10, 640, 11}, true}, Case{"all of it", {100, 10, 200, 11}, false},
                        Case{"wider", {-5, 0, 900, 480}, false}, Case{"another row", {0, 11, 640, 12}, true},
                        Case{"beside it", {0, 10, 100, 11}, true}}) {
    screen.NoteDetail({100, 10, 200, 11});
    screen.NoteReplicated(c.replicated);
    EXPECT_EQ(screen.RowHasDetail(10), c.detail_left) << c.what;
    // Replicating the whole screen leaves row 10 plain, so no case inherits detail from the one
    // before.
    screen.NoteReplicated({0, 0, 640, 480});
  }
  // Both ends cut off in turn leave nothing, also when a cut ends exactly where the span does.
  struct Cuts {
    const char* what;
    RECT first;
    RECT second;
  };
  // In the first case the first cut leaves columns 150 to 199, and the second, starting at 140,
  // takes those too.
  for (const Cuts& c : {Cuts{"overlapping", {0, 10, 150, 11}, {140, 10, 640, 11}},
                        Cuts{"the right end exactly, then the left", {150, 10, 200, 11}, {0, 10, 160, 11}},
                        Cuts{"the left end exactly, then the right", {100, 10, 150, 11}, {140, 10, 640, 11}}}) {
    screen.NoteDetail({100, 10, 200, 11});
    screen.NoteReplicated(c.first);
    ASSERT_TRUE(screen.RowHasDetail(10)) << c.what;
    screen.NoteReplicated(c.second);
    EXPECT_FALSE(screen.RowHasDetail(10)) << c.what;
  }
  // Two notes join into one span.
  screen.NoteDetail({10, 3, 20, 5});
  screen.NoteDetail({300, 4, 310, 6});
  // Row 4 holds both notes as columns 10 to 309, and this cut trims it to 200 to 309. Rows 3 and 5
  // lie outside the cut.
  screen.NoteReplicated({0, 4, 200, 5});
  EXPECT_TRUE(screen.RowHasDetail(4)) << "detail at 300 is still there";
  EXPECT_TRUE(screen.RowHasDetail(3));
  EXPECT_TRUE(screen.RowHasDetail(5));
  EXPECT_FALSE(screen.RowHasDetail(2));
  EXPECT_FALSE(screen.RowHasDetail(6));
  EXPECT_FALSE(screen.RowHasDetail(-1));
  EXPECT_FALSE(screen.RowHasDetail(480));
  // Off the screen nothing is noted.
  screen.NoteDetail({640, 20, 700, 21});
  screen.NoteDetail({-10, 21, 0, 22});
  screen.NoteDetail({0, 480, 640, 490});
  EXPECT_FALSE(screen.RowHasDetail(20));
  EXPECT_FALSE(screen.RowHasDetail(21));
  // The unary plus turns each lambda into a plain function pointer; the lambdas have different
  // types, and the list needs a single one.
  for (const auto& rebuild : {+[] { SetScreenScale(3); }, +[] { SetScreenWidth(800, 480); },
                              +[] { SetScreenScale(1); }}) {
    SetScreenScale(2);
    screen.NoteDetail({0, 7, 640, 8});
    ASSERT_TRUE(screen.RowHasDetail(7));
    rebuild();
    EXPECT_FALSE(screen.RowHasDetail(7));
  }
}

}  // namespace
}  // namespace qor::minwin::mwgdi

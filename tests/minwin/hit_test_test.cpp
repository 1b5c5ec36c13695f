// Which window is under a point, which child under a client point, and what each window shows.
#include "minwin/hit_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "minwin/win32_messages.h"
#include "minwin/window_class.h"
#include "minwin/window_lifetime.h"
#include "support/probe_windows.h"

namespace qor::minwin {
namespace {

using test::kLParam;
using test::kSent;
using test::TakeSequence;

// Builds small window trees through the probe fixture and checks which window a point resolves to,
// which rectangles of a window stay visible, and in what order the bottom-up walk goes. The
// recorder holds both the scripted WM_NCHITTEST answers and the messages the probes received, so a
// test that compares messages clears it after creating its windows and before the query.
// Expectations on overlap rest on creation order: a later sibling lies above an earlier one.
// Pieces sorts the rectangles so that a comparison does not depend on the order in which the
// region stores them.
std::vector<std::array<LONG, 4>> Pieces(const RectRegion& region) {
  std::vector<std::array<LONG, 4>> out;
  for (const RECT& r : region.rects()) out.push_back({r.left, r.top, r.right, r.bottom});
  std::sort(out.begin(), out.end());
  return out;
}

// The casts keep the low 16 bits of each coordinate, so a negative one keeps its two's complement
// form: -1 is packed as 0xFFFF.
LPARAM ScreenParam(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

class HitTest : public test::ProbeWindows {
 protected:
  // The window answers WM_NCHITTEST with the code.
  void AnswerHitTest(HWND hwnd, LRESULT code) {
    // The code is captured by value because the reaction runs long after this call has returned.
    recorder_.React(hwnd, WM_NCHITTEST, [code](HWND, UINT, WPARAM, LPARAM) { return std::optional<LRESULT>(code); });
  }
  void AnswerTransparent(HWND hwnd) { AnswerHitTest(hwnd, HTTRANSPARENT); }
};

TEST_F(HitTest, TransparentAnswersPassThePointToTheWindowBeneath) {
  const HWND below = Create(WS_VISIBLE, {0, 0, 100, 100});
  const HWND above = Create(WS_VISIBLE, {0, 0, 100, 100});
  AnswerTransparent(above);
  AnswerHitTest(below, HTCLIENT);
  recorder_.Clear();
  EXPECT_EQ(WindowFromPoint({40, 30}), below);
  // The upper window is asked first, and both get the same screen point in lParam.
  EXPECT_TRUE(TakeSequence(recorder_, {
      {above, WM_NCHITTEST, kSent | kLParam, 0, ScreenParam(40, 30)},
      {below, WM_NCHITTEST, kSent | kLParam, 0, ScreenParam(40, 30)},
  }));
  // Starts at a value other than the expected one, so HTCLIENT below must have been written by the
  // call.
  LRESULT code = HTNOWHERE;
  EXPECT_EQ(HitTestTopLevel({40, 30}, true, true, &code), Record(below));
  EXPECT_EQ(code, HTCLIENT);
  AnswerTransparent(below);
  // Now both windows pass the point on and nothing lies beneath them, so the result is 0.
  EXPECT_EQ(WindowFromPoint({40, 30}), 0u);
}

TEST_F(HitTest, ATransparentChildPassesThePointToItsSiblingWithTheScreenPosition) {
  const HWND parent = Create(WS_VISIBLE, {100, 50, 300, 250});
  const HWND lower = Create(WS_CHILD | WS_VISIBLE, {0, 0, 50, 50}, parent);
  const HWND upper = Create(WS_CHILD | WS_VISIBLE, {0, 0, 50, 50}, parent);
  AnswerTransparent(upper);
  AnswerHitTest(lower, HTCLIENT);
  recorder_.Clear();
  // The parent starts at (100, 50), so this point is (10, 10) inside it and falls in both
  // children. The messages must still carry (110, 60).
  EXPECT_EQ(WindowFromPoint({110, 60}), lower);
  EXPECT_TRUE(TakeSequence(recorder_, {
      {upper, WM_NCHITTEST, kSent | kLParam, 0, ScreenParam(110, 60)},
      {lower, WM_NCHITTEST, kSent | kLParam, 0, ScreenParam(110, 60)},
  }));
}

TEST_F(HitTest, ADisabledChildIsSkippedAndTheParentAsked) {
  const HWND parent = Create(WS_VISIBLE, {0, 0, 100, 100});
  const HWND child = Create(WS_CHILD | WS_VISIBLE | WS_DISABLED, {10, 10, 50, 50}, parent);
  recorder_.Clear();
  EXPECT_EQ(WindowFromPoint({20, 20}), parent);
  // The disabled child got no WM_NCHITTEST at all; it was passed over before anyone was asked.
  EXPECT_TRUE(TakeSequence(recorder_, {{parent, WM_NCHITTEST}}));
  EXPECT_EQ(HitTestTopLevel({20, 20}, false, false, nullptr), Record(child));
}

TEST_F(HitTest, TheRightAndBottomEdgesAreOutside) {
  const HWND window = Create(WS_VISIBLE, {10, 10, 20, 20});
  EXPECT_EQ(WindowFromPoint({10, 10}), window);
  // A rectangle from 10 to 20 covers the pixels 10 to 19, so 19 is the last hit and 20 is already
  // outside.
  EXPECT_EQ(WindowFromPoint({19, 19}), window);
  EXPECT_EQ(WindowFromPoint({20, 15}), 0u);
  EXPECT_EQ(WindowFromPoint({15, 20}), 0u);
}

TEST_F(HitTest, WithoutAskingTheFirstWindowAndItsDeepestChildAreTaken) {
  const HWND below = Create(WS_VISIBLE, {0, 0, 100, 100});
  const HWND above = Create(WS_VISIBLE, {0, 0, 100, 100});
  const HWND child = Create(WS_CHILD | WS_VISIBLE, {10, 10, 60, 60}, above);
  const HWND grandchild = Create(WS_CHILD | WS_VISIBLE, {5, 5, 20, 20}, child);
  AnswerTransparent(above);
  recorder_.Clear();
  LRESULT code = HTNOWHERE;
  // Child offsets add up: the child starts at 10 and the grandchild 5 further in, so the
  // grandchild covers 15 to 29 on the screen and (16, 16) hits it.
  EXPECT_EQ(HitTestTopLevel({16, 16}, true, false, &code), Record(grandchild));
  EXPECT_EQ(code, HTCLIENT);
  // (80, 80) misses the child, which ends at 59. The upper window is returned although it is
  // scripted as transparent, because its answer is not requested.
  EXPECT_EQ(HitTestTopLevel({80, 80}, true, false, &code), Record(above));
  EXPECT_TRUE(TakeSequence(recorder_, {}));
  (void)below;
}

TEST_F(HitTest, TooltipWindowsAreInvisibleToThePointer) {
  const HWND below = Create(WS_VISIBLE, {0, 0, 100, 100});
  const HWND tip = CreateWindowExA(WS_EX_TOPMOST, kTooltipClassName, nullptr, WS_VISIBLE, 0, 0, 50, 50, 0, 0,
                                   nullptr, nullptr);
  ASSERT_NE(tip, 0u);
  // Without this the last check could pass merely because the tooltip lay below the other window.
  ASSERT_EQ(GetFirstTopLevel(), Record(tip));
  EXPECT_EQ(WindowFromPoint({10, 10}), below);
}

TEST_F(HitTest, ChildWindowFromPointExLooksAtDirectChildrenWithItsFlags) {
  // The parent itself is not visible, and the lookups below must work all the same.
  const HWND parent = Create(0, {0, 0, 100, 100});
  EXPECT_EQ(ChildWindowFromPointEx(parent, {50, 50}, CWP_ALL), parent);
  EXPECT_EQ(ChildWindowFromPointEx(parent, {100, 50}, CWP_ALL), 0u);
  EXPECT_EQ(ChildWindowFromPointEx(parent, {-1, 50}, CWP_ALL), 0u);
  const HWND hidden = Create(WS_CHILD, {0, 0, 100, 100}, parent);
  const HWND disabled = Create(WS_CHILD | WS_VISIBLE | WS_DISABLED, {0, 0, 100, 100}, parent);
  const HWND transparent = Create(WS_CHILD | WS_VISIBLE, {0, 0, 100, 100}, parent, 0, WS_EX_TRANSPARENT);
  const HWND inner = Create(WS_CHILD | WS_VISIBLE, {0, 0, 10, 10}, transparent);
  // The point is also inside the inner window, but only direct children are candidates, so its
  // parent is the answer.
  EXPECT_EQ(ChildWindowFromPointEx(parent, {5, 5}, CWP_ALL), transparent);
  // All three children cover the point. Each added flag removes the topmost one left: first
  // transparent, then disabled, then hidden, until only the parent remains.
  EXPECT_EQ(ChildWindowFromPointEx(parent, {5, 5}, CWP_SKIPTRANSPARENT), disabled);
  EXPECT_EQ(ChildWindowFromPointEx(parent, {5, 5}, CWP_SKIPTRANSPARENT | CWP_SKIPDISABLED), hidden);
  EXPECT_EQ(ChildWindowFromPointEx(parent, {5, 5}, CWP_SKIPTRANSPARENT | CWP_SKIPDISABLED | CWP_SKIPINVISIBLE),
            parent);
  EXPECT_EQ(ChildWindowFromPointEx(0x1234, {5, 5}, CWP_ALL), 0u);
  (void)inner;
}

TEST_F(HitTest, TheVisibleRegionOfAChildOfAHiddenParentIsEmpty) {
  const HWND parent = Create(0, {0, 0, 100, 100});
  const HWND child = Create(WS_CHILD | WS_VISIBLE, {0, 0, 10, 10}, parent);
  RectRegion region;
  // The child has WS_VISIBLE itself; the hidden parent alone is enough to leave nothing.
  ComputeVisibleRegion(Record(child), true, false, false, &region);
  EXPECT_TRUE(region.empty());
}

TEST_F(HitTest, OverlappingChildrenClipEachOtherOnlyWithClipSiblings) {
  const HWND parent = Create(WS_VISIBLE, {0, 0, 100, 100});
  const HWND lower = Create(WS_CHILD | WS_VISIBLE, {0, 0, 40, 40}, parent);
  const HWND upper = Create(WS_CHILD | WS_VISIBLE, {20, 0, 60, 40}, parent);
  RectRegion region;
  ComputeVisibleRegion(Record(lower), true, false, false, &region);
  EXPECT_EQ(Pieces(region), (std::vector<std::array<LONG, 4>>{{0, 0, 40, 40}}));
  // The last flag takes away siblings lying above. The upper child begins at x = 20, so of the
  // lower one's 0 to 40 only 0 to 20 is left.
  ComputeVisibleRegion(Record(lower), true, false, true, &region);
  EXPECT_EQ(Pieces(region), (std::vector<std::array<LONG, 4>>{{0, 0, 20, 40}}));
  // The parent keeps its children's area unless it clips them.
  ComputeVisibleRegion(Record(parent), true, false, false, &region);
  EXPECT_EQ(Pieces(region), (std::vector<std::array<LONG, 4>>{{0, 0, 100, 100}}));
  ComputeVisibleRegion(Record(parent), true, true, false, &region);
  // Together the children fill 0 to 60 across and 0 to 40 down. What remains is the strip to their
  // right and the full-width part under them.
  EXPECT_EQ(Pieces(region), (std::vector<std::array<LONG, 4>>{{0, 40, 100, 100}, {60, 0, 100, 40}}));
  (void)upper;
}

TEST_F(HitTest, AWindowCoveredByATopLevelWindowAboveShowsNothing) {
  const HWND below = Create(WS_VISIBLE, {10, 10, 50, 50});
  const HWND child = Create(WS_CHILD | WS_VISIBLE, {0, 0, 20, 20}, below);
  Create(WS_VISIBLE, {0, 0, 100, 100});
  RectRegion region;
  ComputeVisibleRegion(Record(below), false, false, false, &region);
  EXPECT_TRUE(region.empty());
  // A child is cut by what covers its ancestors, too.
  ComputeVisibleRegion(Record(child), false, false, false, &region);
  EXPECT_TRUE(region.empty());
}

TEST_F(HitTest, AChildIsCutToItsParentsClientArea) {
  const HWND parent = Create(WS_VISIBLE, {100, 100, 200, 200});
  // Sets the client area by hand, smaller than the window: on the screen it runs from (105, 110)
  // to (195, 195).
  Record(parent)->client_x = 5;
  Record(parent)->client_y = 10;
  Record(parent)->client_width = 90;
  Record(parent)->client_height = 85;
  const HWND child = Create(WS_CHILD | WS_VISIBLE, {80, -5, 120, 20}, parent);
  RectRegion region;
  ComputeVisibleRegion(Record(child), false, false, false, &region);
  // Unclipped, the child would span 185 to 225 across and 105 to 130 down, counted from the client
  // origin (105, 110). The client area cuts the right side to 195 and the top to 110.
  EXPECT_EQ(Pieces(region), (std::vector<std::array<LONG, 4>>{{185, 110, 195, 130}}));
}

TEST_F(HitTest, TheBottomUpWalkVisitsShownWindowsLowestFirstAndParentsBeforeChildren) {
  const HWND bottom = Create(WS_VISIBLE, {0, 0, 10, 10});
  const HWND hidden = Create(0, {0, 0, 10, 10});
  // Visible by its own style, yet the walk must skip it along with its hidden parent.
  Create(WS_CHILD | WS_VISIBLE, {0, 0, 10, 10}, hidden);
  const HWND top = Create(WS_VISIBLE, {0, 0, 10, 10});
  const HWND first_child = Create(WS_CHILD | WS_VISIBLE, {0, 0, 10, 10}, top);
  const HWND second_child = Create(WS_CHILD | WS_VISIBLE, {0, 0, 10, 10}, top);
  const HWND grandchild = Create(WS_CHILD | WS_VISIBLE, {0, 0, 10, 10}, first_child);
  std::vector<HWND> visited;
  ForEachVisibleWindowBottomUp([&](Window* window) { visited.push_back(window->handle); });
  // The walk finishes a window's whole subtree before its next sibling, so the grandchild comes
  // before the second child.
  EXPECT_EQ(visited, (std::vector<HWND>{bottom, top, first_child, grandchild, second_child}));
}

}  // namespace
}  // namespace qor::minwin

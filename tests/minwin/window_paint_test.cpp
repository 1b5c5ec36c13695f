// Update rectangles and the paints sent at once for what a window uncovers.
#include "minwin/window_paint.h"

#include <gtest/gtest.h>

#include <optional>

#include "minwin/win32_messages.h"
#include "support/probe_windows.h"

namespace qor::minwin {
namespace {

using test::TakeSequence;

class WindowPaint : public test::ProbeWindows {
 protected:
  // A shown window with nothing left to paint.
  HWND Clean(RECT frame, HWND parent = 0, DWORD style = 0) {
    const HWND hwnd = Create(style | WS_VISIBLE | (parent != 0 ? WS_CHILD : 0), frame, parent);
    Window* window = Record(hwnd);
    window->needs_paint = 0;
    window->erase_pending = 0;
    window->update_rect = {};
    return hwnd;
  }
};

TEST_F(WindowPaint, InvalidationClipsToTheClientAreaUnitesAndKeepsAnEraseRequest) {
  Window* window = Record(Clean({0, 0, 100, 50}));
  const RECT outside{200, 0, 300, 10};
  InvalidateWindowRect(window, &outside, true);
  EXPECT_EQ(window->needs_paint, 0);
  const RECT corner{-10, -10, 10, 10};
  InvalidateWindowRect(window, &corner, true);
  EXPECT_TRUE(window->update_rect == (RECT{0, 0, 10, 10}));
  const RECT far{80, 40, 120, 60};
  InvalidateWindowRect(window, &far, false);
  EXPECT_TRUE(window->update_rect == (RECT{0, 0, 100, 50}));
  EXPECT_EQ(window->needs_paint, 1);
  EXPECT_EQ(window->erase_pending, 1);
}

TEST_F(WindowPaint, TheEffectiveUpdateRectangleLeavesOutWhatIsCovered) {
  const HWND below = Clean({0, 0, 100, 100});
  Clean({0, 0, 60, 100});
  InvalidateWindowRect(Record(below), nullptr, false);
  EXPECT_TRUE(GetEffectiveUpdateRect(Record(below)) == (RECT{60, 0, 100, 100}));
  Clean({0, 0, 100, 100});
  EXPECT_TRUE(GetEffectiveUpdateRect(Record(below)) == (RECT{0, 0, 0, 0}));
}

TEST_F(WindowPaint, AnUncoveredAreaIsPaintedAtOnceLowestFirstButNotInTheExcludedWindow) {
  const HWND bottom = Clean({0, 0, 100, 100});
  const HWND middle = Clean({50, 50, 150, 150});
  const HWND child = Clean({0, 0, 20, 20}, middle);
  recorder_.Clear();
  InvalidateScreenArea({40, 40, 80, 80}, Record(middle), true);
  EXPECT_TRUE(TakeSequence(recorder_, {{bottom, WM_PAINT}}));
  EXPECT_TRUE(Record(bottom)->update_rect == (RECT{40, 40, 80, 80}));
  EXPECT_EQ(Record(bottom)->erase_pending, 1);
  EXPECT_EQ(Record(child)->needs_paint, 0);
  InvalidateScreenArea({60, 60, 70, 70}, nullptr, false);
  EXPECT_TRUE(TakeSequence(recorder_, {}));
  EXPECT_TRUE(Record(child)->update_rect == (RECT{10, 10, 20, 20}));
}

TEST_F(WindowPaint, UpdateWindowPaintsOnlyAShownWindowWithSomethingToPaint) {
  const HWND window = Clean({0, 0, 10, 10});
  recorder_.Clear();
  EXPECT_TRUE(UpdateWindow(window));
  EXPECT_TRUE(TakeSequence(recorder_, {}));
  InvalidateWindowRect(Record(window), nullptr, false);
  EXPECT_TRUE(UpdateWindow(window));
  EXPECT_TRUE(TakeSequence(recorder_, {{window, WM_PAINT}}));
  EXPECT_FALSE(UpdateWindow(0x1234));
}

}  // namespace
}  // namespace qor::minwin

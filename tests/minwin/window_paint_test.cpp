// Update rectangles and the paints sent at once for what a window uncovers.
#include "minwin/window_paint.h"

#include <gtest/gtest.h>

#include <optional>

#include "minwin/win32_messages.h"
#include "minwin/device_context.h"
#include "minwin/gdi_object.h"
#include "minwin/message_queue.h"
#include "support/queue_fixture.h"

namespace qor::minwin {
namespace {

using test::TakeSequence;

// Works on window records directly, without a message queue, so a paint is seen only when the code
// under test sends it itself.
class WindowPaint : public test::ProbeWindows {
 protected:
  // A shown window with nothing left to paint.
  HWND Clean(RECT frame, HWND parent = 0, DWORD style = 0) {
    // A parent implies WS_CHILD; without it the window would become top-level and its frame would
    // no longer be relative to the parent.
    const HWND hwnd = Create(style | WS_VISIBLE | (parent != 0 ? WS_CHILD : 0), frame, parent);
    Window* window = Record(hwnd);
    // Creating a shown window can leave a paint pending, so all three fields are reset together; a
    // leftover rectangle would be united with the next invalidation.
    window->needs_paint = 0;
    window->erase_pending = 0;
    window->update_rect = {};
    return hwnd;
  }
};

// The client area is 100 by 50. `outside` misses it and changes nothing, while `corner` is cut to
// {0, 0, 10, 10}. `far` is cut to {80, 40, 100, 50}, and the rectangle around both is the whole
// client area. Its `false` does not cancel the erase asked for earlier.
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

// Later windows stand above earlier ones. The first cover hides x from 0 to 60 and leaves {60, 0,
// 100, 100}; the second hides the rest, which gives an all-zero rectangle.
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
  // The area is in screen coordinates. It also meets `child`, at {50, 50, 70, 70} on screen, but
  // excluding `middle` excludes its children too, so only `bottom` is painted.
  InvalidateScreenArea({40, 40, 80, 80}, Record(middle), true);
  EXPECT_TRUE(TakeSequence(recorder_, {{bottom, WM_ERASEBKGND}, {bottom, WM_PAINT}}));
  EXPECT_TRUE(Record(bottom)->update_rect == (RECT{40, 40, 80, 80}));
  // The recorder's background handler is the default one, which erases nothing.
  EXPECT_EQ(Record(bottom)->erase_pending, 1);
  EXPECT_EQ(Record(child)->needs_paint, 0);
  // With `false` the area is only marked and no message is sent. The child's origin is 50, 50 on
  // screen, so {60, 60, 70, 70} is stored as {10, 10, 20, 20} in its own coordinates.
  InvalidateScreenArea({60, 60, 70, 70}, nullptr, false);
  EXPECT_TRUE(TakeSequence(recorder_, {}));
  EXPECT_TRUE(Record(child)->update_rect == (RECT{10, 10, 20, 20}));
}

TEST_F(WindowPaint, UpdateWindowPaintsOnlyAShownWindowWithSomethingToPaint) {
  const HWND window = Clean({0, 0, 10, 10});
  recorder_.Clear();
  // TRUE means that the handle is valid, not that something was painted.
  EXPECT_TRUE(UpdateWindow(window));
  EXPECT_TRUE(TakeSequence(recorder_, {}));
  InvalidateWindowRect(Record(window), nullptr, false);
  EXPECT_TRUE(UpdateWindow(window));
  EXPECT_TRUE(TakeSequence(recorder_, {{window, WM_PAINT}}));
  EXPECT_FALSE(UpdateWindow(0x1234));
}

// Tests paints as a message loop gets them: WM_PAINT is found by looking for windows with
// something left to paint.
class PaintRetrieval : public test::QueueFixture {
 protected:
  // The windows retrieval offers WM_PAINT to, painting each one as it comes.
  std::vector<HWND> PaintAll() {
    std::vector<HWND> painted;
    MSG msg{};
    // PM_REMOVE does not take a paint away; only BeginPaint makes the window clean. The limit of
    // 16 ends the loop if a window keeps being offered.
    while (painted.size() < 16 && PeekMessageA(&msg, 0, WM_PAINT, WM_PAINT, PM_REMOVE)) {
      painted.push_back(msg.hwnd);
      PAINTSTRUCT paint{};
      BeginPaint(msg.hwnd, &paint);
      EndPaint(msg.hwnd, &paint);
    }
    return painted;
  }
};

TEST_F(PaintRetrieval, ARectangleWhollyOutsideTheClientAreaLeavesTheWindowClean) {
  const HWND window = Clean({0, 0, 100, 50});
  // Starts exactly at the client area's right edge. Right edges are exclusive, so x = 100 is
  // already outside.
  const RECT outside{100, 0, 200, 50};
  EXPECT_TRUE(InvalidateRect(window, &outside, TRUE));
  EXPECT_EQ(Record(window)->needs_paint, 0);
  EXPECT_TRUE(PaintAll().empty());
  EXPECT_FALSE(InvalidateRect(0x1234, nullptr, TRUE));
}

TEST_F(PaintRetrieval, AChildCoveredWhollyByAHigherSiblingUnderClipSiblingsGetsNoPaintAndEndsClean) {
  const HWND parent = Clean({0, 0, 200, 200});
  const HWND covered = Clean({10, 10, 60, 60}, parent, WS_CLIPSIBLINGS);
  const HWND cover = Clean({0, 0, 100, 100}, parent);
  InvalidateRect(covered, nullptr, TRUE);
  // Retrieval finds no visible part to paint and clears the pending paint and erase itself;
  // otherwise the window would stay dirty with nobody to paint it.
  EXPECT_TRUE(PaintAll().empty());
  EXPECT_EQ(Record(covered)->needs_paint, 0);
  EXPECT_EQ(Record(covered)->erase_pending, 0);
  // Without WS_CLIPSIBLINGS the same child paints through its sibling.
  SetWindowLongPtrA(covered, GWL_STYLE, WS_VISIBLE | WS_CHILD);
  InvalidateRect(covered, nullptr, FALSE);
  EXPECT_EQ(PaintAll(), (std::vector<HWND>{covered}));
  (void)cover;
}

TEST_F(PaintRetrieval, PaintIsOfferedLowestWindowFirstAndParentsBeforeChildren) {
  const HWND low = Clean({0, 0, 100, 100});
  const HWND high = Clean({200, 0, 300, 100});
  const HWND child = Clean({0, 0, 10, 10}, low);
  const HWND hidden = Create(WS_CHILD, {0, 0, 10, 10}, high);
  InvalidateRect(child, nullptr, FALSE);
  InvalidateRect(high, nullptr, FALSE);
  InvalidateRect(low, nullptr, FALSE);
  InvalidateRect(hidden, nullptr, FALSE);
  // The order follows the window tree, not the order of the InvalidateRect calls: `low` and its
  // child are finished before `high`. The hidden child is never offered, although it was
  // invalidated.
  EXPECT_EQ(PaintAll(), (std::vector<HWND>{low, child, high}));
}

TEST_F(PaintRetrieval, GetUpdateRectErasesOnlyWhenAskedAndOnlyWhatIsPending) {
  const HWND window = Clean({0, 0, 100, 50});
  int erases = 0;
  // The answer 1 says that the background was erased, which is what lets the pending erase be
  // cleared.
  recorder_.React(window, WM_ERASEBKGND, [&](HWND, UINT, WPARAM, LPARAM) {
    ++erases;
    return 1;
  });
  RECT update{};
  EXPECT_FALSE(GetUpdateRect(window, &update, TRUE)) << "nothing to paint";
  EXPECT_EQ(erases, 0);
  const RECT part{10, 10, 30, 20};
  InvalidateRect(window, &part, TRUE);
  EXPECT_TRUE(GetUpdateRect(window, &update, FALSE));
  EXPECT_TRUE(update == part);
  EXPECT_EQ(erases, 0);
  EXPECT_EQ(Record(window)->erase_pending, 1);
  // A null rectangle is allowed and still erases. Erasing settles only the erase request; the area
  // stays to be painted, as the next call shows.
  EXPECT_TRUE(GetUpdateRect(window, nullptr, TRUE));
  EXPECT_EQ(erases, 1);
  EXPECT_EQ(Record(window)->erase_pending, 0);
  EXPECT_TRUE(GetUpdateRect(window, &update, TRUE)) << "still to paint, already erased";
  EXPECT_EQ(erases, 1);
  EXPECT_FALSE(GetUpdateRect(0x1234, &update, TRUE));
}

// The background handler's answer decides fErase: 0 leaves the erase to the painter and sets it, 1
// clears it.
TEST_F(PaintRetrieval, BeginPaintReportsAnEraseItsBackgroundHandlerLeftUndone) {
  struct Case {
    LRESULT erase_answer;
    BOOL erase_flag;
  };
  for (const Case& c : {Case{0, TRUE}, Case{1, FALSE}}) {
    const HWND window = Clean({0, 0, 100, 50});
    HDC erased_with = 0;
    recorder_.React(window, WM_ERASEBKGND, [&](HWND, UINT, WPARAM wParam, LPARAM) {
      erased_with = wParam;
      return c.erase_answer;
    });
    const RECT part{10, 10, 30, 20};
    InvalidateRect(window, &part, TRUE);
    PAINTSTRUCT paint{};
    const HDC hdc = BeginPaint(window, &paint);
    ASSERT_NE(hdc, 0u);
    EXPECT_EQ(paint.hdc, hdc);
    // The background is erased through the same DC that BeginPaint returns, handed over in wParam.
    EXPECT_EQ(erased_with, hdc);
    EXPECT_EQ(paint.fErase, c.erase_flag);
    EXPECT_TRUE(paint.rcPaint == part);
    EXPECT_EQ(Record(window)->needs_paint, 0);
    // Cleared even when the handler answered 0, because fErase now carries the request.
    EXPECT_EQ(Record(window)->erase_pending, 0);
    EXPECT_EQ(Record(window)->paint_depth, 1);
    EXPECT_TRUE(EndPaint(window, &paint));
    EXPECT_EQ(Record(window)->paint_depth, 0);
    EXPECT_EQ(mwgdi::CheckDc(hdc), nullptr);  // EndPaint let the DC go
    // The handler refers to `erased_with` and `c`, which end with this round, so its window is
    // destroyed first.
    DestroyWindow(window);
  }
}

TEST_F(PaintRetrieval, AnUpdateDcClipsToWhatIsToBePaintedAndAWindowDcToWhatCanBeSeen) {
  const HWND below = Clean({10, 20, 110, 120});
  Clean({60, 20, 200, 200});
  const RECT part{0, 0, 80, 10};
  InvalidateRect(below, &part, FALSE);
  PAINTSTRUCT paint{};
  const HDC hdc = BeginPaint(below, &paint);
  const mwgdi::Dc* dc = mwgdi::CheckDc(hdc);
  ASSERT_NE(dc, nullptr);
  // The invalid part reaches x = 80, but the upper window covers `below` from screen x = 60, which
  // is 50 in client coordinates. rcPaint is in client coordinates and the DC's clip in screen
  // coordinates: adding the origin 10, 20 gives {10, 20, 60, 30}.
  EXPECT_TRUE(paint.rcPaint == (RECT{0, 0, 50, 10}));
  ASSERT_EQ(dc->clip.size(), 1u);
  EXPECT_TRUE(dc->clip[0] == (RECT{10, 20, 60, 30}));
  EndPaint(below, &paint);

  const HDC client = GetDC(below);
  ASSERT_NE(mwgdi::CheckDc(client), nullptr);
  EXPECT_EQ(mwgdi::CheckDc(client)->origin_x, 10);
  ASSERT_EQ(mwgdi::CheckDc(client)->clip.size(), 1u);
  // GetDC ignores the update rectangle, so the clip spans the full visible height, from 20 to 120.
  EXPECT_TRUE(mwgdi::CheckDc(client)->clip[0] == (RECT{10, 20, 60, 120}));
  EXPECT_EQ(ReleaseDC(below, client), 1);
  EXPECT_EQ(ReleaseDC(below, 0), 0);
  EXPECT_EQ(GetDC(0x1234), 0u);
}

}  // namespace
}  // namespace qor::minwin

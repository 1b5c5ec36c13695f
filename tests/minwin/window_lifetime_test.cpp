// Creation and destruction as message sequences, showing, minimising and enabling.
#include "minwin/window_lifetime.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "minwin/win32_messages.h"
#include "minwin/window_focus.h"
#include "minwin/window_position.h"
#include "support/probe_windows.h"

namespace qor::minwin {
namespace {

using test::ExpectedMessage;
using test::kLParam;
using test::kSent;
using test::kWParam;
using test::TakeSequence;

// Mask for an expectation that gives both parameters; entries with kSent | kWParam give only a
// wParam, and the short ones name just the window and message.
constexpr uint32_t kWindowLifetimeBoth = kSent | kWParam | kLParam;

// Builds the lParam of WM_SIZE and WM_MOVE, low word first: Pack(50, 30) is 0x001E0032. The WORD
// casts keep each half to 16 bits, so one cannot spill into the other.
LPARAM Pack(int low, int high) { return MAKELPARAM(static_cast<WORD>(low), static_cast<WORD>(high)); }

// Fixture for tests that compare the recorded message order with an expected list. TakeSequence
// also consumes what it compared, so a second call in the same test sees only newer messages.
class WindowLifetime : public test::ProbeWindows {
 protected:
  // Answers `result` to the message for every window.
  void Answer(UINT message, LRESULT result) {
    // The lambda copies `result` because it runs after Answer has returned. An optional holding a
    // value is the reply to the message; an empty one leaves the message to its usual handling.
    recorder_.React(0, message, [result](HWND, UINT, WPARAM, LPARAM) { return std::optional<LRESULT>(result); });
  }
};

TEST_F(WindowLifetime, AVisibleChildIsCreatedSizedMovedAnnouncedAndShown) {
  const HWND parent = Create(WS_VISIBLE, {0, 0, 300, 200});
  // Drops the parent's own creation messages, so the list below starts with the child's.
  recorder_.Clear();
  const HWND child = Create(WS_CHILD | WS_VISIBLE, {10, 20, 60, 50}, parent, 7);
  ASSERT_NE(child, 0u);
  // The frame is left, top, right, bottom, so {10, 20, 60, 50} gives a size of 50 by 30 and a
  // position of 10, 20. The parent hears of the child only after WM_CREATE, WM_SIZE and WM_MOVE,
  // with the control id in the high word: 7 and WM_CREATE make 0x00070001. Showing comes last.
  EXPECT_TRUE(TakeSequence(recorder_, {
      {child, WM_NCCREATE},
      {child, WM_NCCALCSIZE},
      {child, WM_CREATE},
      {child, WM_SIZE, kWindowLifetimeBoth, SIZE_RESTORED, Pack(50, 30)},
      {child, WM_MOVE, kWindowLifetimeBoth, 0, Pack(10, 20)},
      {parent, WM_PARENTNOTIFY, kWindowLifetimeBoth, (7u << 16) | WM_CREATE, static_cast<LPARAM>(child)},
      {child, WM_SHOWWINDOW, kWindowLifetimeBoth, 1, 0},
      {child, WM_WINDOWPOSCHANGING},
      {child, WM_NCPAINT, kSent | kWParam, 1},
      {child, WM_ERASEBKGND},
      {child, WM_WINDOWPOSCHANGED},
  }));
  EXPECT_TRUE(IsWindowVisible(child));
  EXPECT_EQ(Record(child)->control_id, 7u);
  EXPECT_EQ(GetTopWindow(parent), child);
}

TEST_F(WindowLifetime, AVisibleTopLevelWindowIsActivatedAndFocusedWhenShown) {
  const HWND window = Create(WS_VISIBLE, {0, 0, 100, 100});
  ASSERT_NE(window, 0u);
  // The whole activation runs between WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED, after the
  // frame and background are drawn. No other window was active, so WM_ACTIVATEAPP comes with it,
  // and the focus follows activation.
  EXPECT_TRUE(TakeSequence(recorder_, {
      {window, WM_NCCREATE},
      {window, WM_NCCALCSIZE},
      {window, WM_CREATE},
      {window, WM_SIZE},
      {window, WM_MOVE},
      {window, WM_SHOWWINDOW, kWindowLifetimeBoth, 1, 0},
      {window, WM_WINDOWPOSCHANGING},
      {window, WM_NCPAINT},
      {window, WM_ERASEBKGND},
      {window, WM_QUERYNEWPALETTE},
      {window, WM_ACTIVATEAPP, kSent | kWParam, 1},
      {window, WM_NCACTIVATE, kSent | kWParam, 1},
      {window, WM_ACTIVATE, kSent | kWParam, WA_ACTIVE},
      {window, WM_IME_SETCONTEXT},
      {window, WM_SETFOCUS},
      {window, WM_WINDOWPOSCHANGED},
  }));
  EXPECT_EQ(GetFocus(), window);
}

// A refusal at WM_CREATE comes late enough that the window gets the full WM_DESTROY and
// WM_NCDESTROY pair, but before any WM_SIZE, WM_MOVE or showing.
TEST_F(WindowLifetime, CreateAnsweringMinusOneDestroysTheWindowAndAnswersZero) {
  Answer(WM_CREATE, -1);
  EXPECT_EQ(Create(WS_VISIBLE, {0, 0, 50, 50}), 0u);
  // Create gave back no handle to compare with, so these entries carry 0 as the window.
  EXPECT_TRUE(TakeSequence(recorder_, {
      {0, WM_NCCREATE},
      {0, WM_NCCALCSIZE},
      {0, WM_CREATE},
      {0, WM_DESTROY},
      {0, WM_NCDESTROY},
  }));
  EXPECT_EQ(GetFirstTopLevel(), nullptr);
  // 0x00010020 is the handle a test's first window gets, so this checks the very window that was
  // refused.
  EXPECT_FALSE(IsWindow(0x00010020));
}

// The handler takes focus and capture before it refuses, so that the window has something to give
// back when it is freed.
TEST_F(WindowLifetime, NcCreateRefusingFreesTheWindowAndWhatItHeld) {
  HWND refused = 0;
  recorder_.React(0, WM_NCCREATE, [&](HWND hwnd, UINT, WPARAM, LPARAM) {
    refused = hwnd;
    SetFocus(hwnd);
    SetCapture(hwnd);
    return std::optional<LRESULT>(0);
  });
  recorder_.Ignore(WM_IME_SETCONTEXT);
  EXPECT_EQ(Create(0, {0, 0, 50, 50}), 0u);
  // A refusal at WM_NCCREATE skips WM_DESTROY, unlike one at WM_CREATE. Focus and capture are
  // dropped silently too: neither WM_KILLFOCUS nor WM_CAPTURECHANGED is sent.
  EXPECT_TRUE(TakeSequence(recorder_, {
      {refused, WM_NCCREATE},
      {refused, WM_SETFOCUS},
      {refused, WM_NCDESTROY},
  }));
  EXPECT_FALSE(IsWindow(refused));
  EXPECT_EQ(GetFocus(), 0u);
  EXPECT_EQ(GetCapture(), 0u);
  EXPECT_EQ(GetFirstTopLevel(), nullptr);
  // The slot went back to the table: the next window takes it with the next generation.
  recorder_.React(0, WM_NCCREATE, [](HWND, UINT, WPARAM, LPARAM) { return std::optional<LRESULT>(); });
  // The low word 0x0020 names the reused slot and the high word went from 1 to 2, so the refused
  // handle 0x00010020 stays invalid. The empty answer set above is needed, or the old handler
  // would refuse this window as well.
  EXPECT_EQ(Create(0, {0, 0, 50, 50}), 0x00020020u);
}

// The answer 1 alone is not enough: after the message returns, creation has to find out whether
// the window still exists before it goes on with it.
TEST_F(WindowLifetime, AWindowDestroyedInsideItsOwnNcCreateGivesNoHandleThoughItAccepted) {
  HWND destroyed = 0;
  recorder_.React(0, WM_NCCREATE, [&](HWND hwnd, UINT, WPARAM, LPARAM) {
    destroyed = hwnd;
    DestroyWindow(hwnd);
    return std::optional<LRESULT>(1);
  });
  EXPECT_EQ(Create(0, {0, 0, 50, 50}), 0u);
  ASSERT_NE(destroyed, 0u);
  EXPECT_FALSE(IsWindow(destroyed));
  EXPECT_EQ(GetFirstTopLevel(), nullptr);
}

TEST_F(WindowLifetime, NcCreateRefusingTakesTheWindowsMadeMeanwhileAlong) {
  HWND outer = 0;
  HWND child = 0;
  recorder_.React(0, WM_NCCREATE, [&](HWND hwnd, UINT, WPARAM, LPARAM) {
    if (outer != 0) return std::optional<LRESULT>(1);  // the child's own creation goes through
    // Set before the nested Create, whose own WM_NCCREATE enters this same handler and must take
    // the early return; otherwise each child would create another.
    outer = hwnd;
    child = Create(WS_CHILD, {0, 0, 5, 5}, hwnd);
    return std::optional<LRESULT>(0);
  });
  EXPECT_EQ(Create(0, {0, 0, 50, 50}), 0u);
  ASSERT_NE(child, 0u);
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(GetFirstTopLevel(), nullptr);
  // Only the order of WM_NCDESTROY matters here: the child goes before the window that refused.
  std::vector<HWND> nc_destroyed;
  for (const test::RecordedMessage& m : recorder_.messages()) {
    if (m.message == WM_NCDESTROY) nc_destroyed.push_back(m.hwnd);
  }
  EXPECT_EQ(nc_destroyed, (std::vector<HWND>{child, outer}));
}

TEST_F(WindowLifetime, DefaultPositionAndSizeDependOnTheKindOfWindow) {
  // Calls CreateWindowExA directly in order to pass CW_USEDEFAULT for position and size. A
  // top-level window then gets 640 by 480 at 0, 0, while a child gets an empty size at 0.
  const HWND def = CreateWindowExA(0, kClassName, nullptr, 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                   CW_USEDEFAULT, 0, 0, nullptr, nullptr);
  const HWND child = CreateWindowExA(0, kClassName, nullptr, WS_CHILD, CW_USEDEFAULT, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, def, 0, nullptr, nullptr);
  RECT rect{};
  GetWindowRect(def, &rect);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right, 640);
  EXPECT_EQ(rect.bottom, 480);
  EXPECT_EQ(Record(child)->width, 0);
  EXPECT_EQ(Record(child)->height, 0);
  EXPECT_EQ(Record(child)->x, 0);
}

TEST_F(WindowLifetime, ATopLevelWindowMadeWithAParentIsOwnedByThatParentsRoot) {
  const HWND root = Create(0, {0, 0, 100, 100});
  const HWND child = Create(WS_CHILD, {0, 0, 10, 10}, root);
  // The given parent is a child window, so ownership climbs to its root. The link is kept in
  // `owner` and `parent` stays null, yet GetParent reports the owner.
  const HWND popup = Create(0, {0, 0, 10, 10}, child);
  EXPECT_EQ(Record(popup)->parent, nullptr);
  EXPECT_EQ(Record(popup)->owner, Record(root));
  EXPECT_EQ(GetParent(popup), root);
  // Here the given parent is itself an owned top-level window, and the new one still belongs to
  // `root`, not to `popup`: the climb passes through owners as well.
  const HWND second = Create(0, {0, 0, 10, 10}, popup);
  EXPECT_EQ(Record(second)->owner, Record(root));
}

TEST_F(WindowLifetime, NewTopLevelWindowsStandBelowTheTopmostOnes) {
  const HWND topmost = Create(0, {0, 0, 10, 10}, 0, 0, WS_EX_TOPMOST);
  const HWND plain = Create(0, {0, 0, 10, 10});
  const HWND second_topmost = Create(0, {0, 0, 10, 10}, 0, 0, WS_EX_TOPMOST);
  const HWND later = Create(0, {0, 0, 10, 10});
  // The sibling list runs from the top down. Each new window goes to the head of its own group, so
  // `later` stands above `plain` but below both topmost windows, even the one created before it.
  std::vector<HWND> order;
  for (Window* w = GetFirstTopLevel(); w != nullptr; w = w->next_sibling) order.push_back(w->handle);
  EXPECT_EQ(order, (std::vector<HWND>{second_topmost, topmost, later, plain}));
}

TEST_F(WindowLifetime, DestructionSendsDestroyParentFirstAndNcDestroyChildrenFirst) {
  const HWND parent = Create(0, {0, 0, 200, 200});
  const HWND lower = Create(WS_CHILD, {0, 0, 50, 50}, parent, 1);
  const HWND grandchild = Create(WS_CHILD, {0, 0, 10, 10}, lower, 3);
  const HWND upper = Create(WS_CHILD, {0, 0, 50, 50}, parent, 2);
  const HWND owned = Create(0, {0, 0, 50, 50}, parent);
  recorder_.Clear();
  EXPECT_TRUE(DestroyWindow(parent));
  // The owned window is finished completely before the parent gets its first message. WM_DESTROY
  // then goes down the tree, each window before its children and siblings in creation order;
  // WM_NCDESTROY comes back up, so a window's children are gone before it is.
  EXPECT_TRUE(TakeSequence(recorder_, {
      {owned, WM_DESTROY},
      {owned, WM_NCDESTROY},
      {parent, WM_DESTROY},
      {lower, WM_DESTROY},
      {grandchild, WM_DESTROY},
      {upper, WM_DESTROY},
      {grandchild, WM_NCDESTROY},
      {lower, WM_NCDESTROY},
      {upper, WM_NCDESTROY},
      {parent, WM_NCDESTROY},
  }));
  for (const HWND hwnd : {parent, lower, grandchild, upper, owned}) EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(GetFirstTopLevel(), nullptr);
  // Removing windows can change what lies under the pointer, so destruction has to leave this
  // request behind.
  EXPECT_TRUE(manager_->pointer_recheck_requested);
}

TEST_F(WindowLifetime, DestroyingAShownChildTellsTheParentAndHidesItFirst) {
  const HWND parent = Create(WS_VISIBLE, {0, 0, 200, 200});
  const HWND child = Create(WS_CHILD | WS_VISIBLE, {10, 10, 60, 60}, parent, 4);
  recorder_.Clear();
  EXPECT_TRUE(DestroyWindow(child));
  // The parent is told while the child is still shown, with id 4 and WM_DESTROY packed as
  // 0x00040002. Hiding then completes, including the parent's repaint, before the child receives
  // WM_DESTROY.
  EXPECT_TRUE(TakeSequence(recorder_, {
      {parent, WM_PARENTNOTIFY, kWindowLifetimeBoth, (4u << 16) | WM_DESTROY, static_cast<LPARAM>(child)},
      {child, WM_SHOWWINDOW, kWindowLifetimeBoth, 0, 0},
      {child, WM_WINDOWPOSCHANGING},
      {parent, WM_ERASEBKGND},  // the area the child uncovered, painted at once
      {parent, WM_PAINT},
      {child, WM_WINDOWPOSCHANGED},
      {child, WM_DESTROY},
      {child, WM_NCDESTROY},
  }));
  EXPECT_EQ(GetTopWindow(parent), 0u);
}

TEST_F(WindowLifetime, DestroyWindowInsideItsOwnDestroyIsRefused) {
  const HWND window = Create(0, {0, 0, 50, 50});
  // Starts empty, so comparing it with FALSE later also proves that the handler ran.
  std::optional<BOOL> inner;
  recorder_.React(window, WM_DESTROY, [&](HWND hwnd, UINT, WPARAM, LPARAM) {
    inner = DestroyWindow(hwnd);
    return std::optional<LRESULT>();
  });
  recorder_.Clear();
  EXPECT_TRUE(DestroyWindow(window));
  EXPECT_EQ(inner, std::optional<BOOL>(FALSE));
  EXPECT_TRUE(TakeSequence(recorder_, {{window, WM_DESTROY}, {window, WM_NCDESTROY}}));
  // The handle is dead by now, so a repeated call fails as well.
  EXPECT_FALSE(DestroyWindow(window));
}

// The handler of the first child destroys its sibling while the parent's own destruction is still
// under way. The walk over the children must therefore cope with a window that vanishes before its
// turn.
TEST_F(WindowLifetime, AChildDestroyingItsParentDuringTheCascadeLeavesNothingBehind) {
  const HWND parent = Create(0, {0, 0, 200, 200});
  const HWND child = Create(WS_CHILD, {0, 0, 50, 50}, parent);
  const HWND sibling = Create(WS_CHILD, {0, 0, 50, 50}, parent);
  recorder_.React(child, WM_DESTROY, [&](HWND, UINT, WPARAM, LPARAM) {
    DestroyWindow(sibling);
    return std::optional<LRESULT>();
  });
  EXPECT_TRUE(DestroyWindow(parent));
  for (const HWND hwnd : {parent, child, sibling}) EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(WindowLifetime, MinimisingAHiddenWindowKeepsItHiddenAndRestoringSizesItBeforeShowing) {
  const HWND window = Create(0, {0, 0, 80, 40});
  recorder_.Clear();
  // The result tells whether the window was shown before the call, hence FALSE here and in the
  // first SW_SHOW below.
  EXPECT_FALSE(ShowWindow(window, SW_MINIMIZE));
  EXPECT_TRUE(TakeSequence(recorder_, {
      {window, WM_SHOWWINDOW, kWindowLifetimeBoth, 0, 0},
      {window, WM_SIZE, kWindowLifetimeBoth, SIZE_MINIMIZED, 0},
  }));
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_TRUE(IsIconic(window));
  // The frame and activation messages are left out so that the next list shows only size,
  // visibility and position.
  recorder_.Ignore(WM_NCPAINT);
  recorder_.Ignore(WM_QUERYNEWPALETTE);
  recorder_.Ignore(WM_ACTIVATEAPP);
  recorder_.Ignore(WM_NCACTIVATE);
  recorder_.Ignore(WM_ACTIVATE);
  recorder_.Ignore(WM_IME_SETCONTEXT);
  recorder_.Ignore(WM_SETFOCUS);
  EXPECT_FALSE(ShowWindow(window, SW_SHOW));
  // The size from before minimising, 80 by 40, is announced ahead of WM_SHOWWINDOW, so the window
  // already has its real size when it appears.
  EXPECT_TRUE(TakeSequence(recorder_, {
      {window, WM_SIZE, kWindowLifetimeBoth, SIZE_RESTORED, Pack(80, 40)},
      {window, WM_SHOWWINDOW, kWindowLifetimeBoth, 1, 0},
      {window, WM_WINDOWPOSCHANGING},
      {window, WM_ERASEBKGND},
      {window, WM_WINDOWPOSCHANGED},
  }));
  EXPECT_FALSE(IsIconic(window));
  // Already shown and not minimised: the call reports TRUE and sends nothing.
  EXPECT_TRUE(ShowWindow(window, SW_SHOW));
  EXPECT_TRUE(TakeSequence(recorder_, {}));
}

TEST_F(WindowLifetime, ShowingAChildOfAHiddenParentOnlySetsItsStyle) {
  const HWND parent = Create(0, {0, 0, 100, 100});
  const HWND child = Create(WS_CHILD, {0, 0, 10, 10}, parent);
  recorder_.Clear();
  EXPECT_FALSE(ShowWindow(child, SW_SHOW));
  EXPECT_TRUE(TakeSequence(recorder_, {{child, WM_SHOWWINDOW, kWindowLifetimeBoth, 1, 0}}));
  EXPECT_NE(Record(child)->style & WS_VISIBLE, 0u);
  EXPECT_FALSE(IsWindowVisible(child));
  // TRUE although the child was never visible on screen: the result reflects its own WS_VISIBLE
  // bit, whereas IsWindowVisible also needs the parent to be shown.
  EXPECT_TRUE(ShowWindow(child, SW_HIDE));
  EXPECT_TRUE(TakeSequence(recorder_, {{child, WM_SHOWWINDOW, kWindowLifetimeBoth, 0, 0}}));
  EXPECT_EQ(Record(child)->style & WS_VISIBLE, 0u);
  EXPECT_FALSE(ShowWindow(child, SW_HIDE));
  EXPECT_TRUE(TakeSequence(recorder_, {}));
}

TEST_F(WindowLifetime, ShowingWithoutActivationLeavesTheActiveWindowAlone) {
  const HWND first = Create(WS_VISIBLE, {0, 0, 100, 100});
  const HWND second = Create(0, {0, 0, 100, 100});
  recorder_.Clear();
  EXPECT_FALSE(ShowWindow(second, SW_SHOWNA));
  // The same steps as an ordinary show, but with none of the palette, activation or focus messages
  // in the middle.
  EXPECT_TRUE(TakeSequence(recorder_, {
      {second, WM_SHOWWINDOW, kWindowLifetimeBoth, 1, 0},
      {second, WM_WINDOWPOSCHANGING},
      {second, WM_NCPAINT},
      {second, WM_ERASEBKGND},
      {second, WM_WINDOWPOSCHANGED},
  }));
  EXPECT_EQ(GetActiveWindowRecord(), Record(first));
}

TEST_F(WindowLifetime, DisablingCancelsModesAndTakesTheFocusAndCaptureFromTheWindowsBelow) {
  const HWND parent = Create(WS_VISIBLE, {0, 0, 100, 100});
  const HWND child = Create(WS_CHILD | WS_VISIBLE, {0, 0, 10, 10}, parent);
  SetFocus(child);
  SetCapture(child);
  recorder_.Clear();
  recorder_.Ignore(WM_IME_SETCONTEXT);
  EXPECT_FALSE(EnableWindow(parent, FALSE));
  // The child loses the capture before the parent's WM_CANCELMODE, and the focus only after
  // WM_ENABLE. The focus goes to no window at all, not to another one.
  EXPECT_TRUE(TakeSequence(recorder_, {
      {child, WM_CAPTURECHANGED},
      {parent, WM_CANCELMODE},
      {parent, WM_ENABLE, kSent | kWParam, 0},
      {child, WM_KILLFOCUS},
  }));
  EXPECT_EQ(GetFocus(), 0u);
  EXPECT_EQ(GetCapture(), 0u);
  EXPECT_FALSE(IsWindowEnabled(parent));
  // EnableWindow returns whether the window was disabled before, so this is TRUE although nothing
  // changes. The single WM_ENABLE expected below proves that this call sent none.
  EXPECT_TRUE(EnableWindow(parent, FALSE));
  EXPECT_TRUE(EnableWindow(parent, TRUE));
  EXPECT_TRUE(TakeSequence(recorder_, {{parent, WM_ENABLE, kSent | kWParam, 1}}));
  EXPECT_FALSE(EnableWindow(parent, TRUE));
  EXPECT_TRUE(TakeSequence(recorder_, {}));
  EXPECT_FALSE(EnableWindow(0x1234, TRUE));
}

TEST_F(WindowLifetime, InvalidHandlesAreRefused) {
  EXPECT_FALSE(DestroyWindow(0));
  // No window exists yet, so even the handle that the first one is about to get is refused.
  EXPECT_FALSE(ShowWindow(0x00010020, SW_SHOW));
  // A child style without a valid parent makes a top-level window.
  const HWND orphan = Create(WS_CHILD, {0, 0, 10, 10}, 0x00050020);
  ASSERT_EQ(orphan, 0x00010020u);
  EXPECT_EQ(Record(orphan)->parent, nullptr);
  EXPECT_EQ(GetFirstTopLevel(), Record(orphan));
}

}  // namespace
}  // namespace qor::minwin

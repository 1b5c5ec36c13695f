// Moves, resizes, restacking and reparenting: their message sequences and the z-order they leave.
#include "minwin/window_position.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "minwin/win32_messages.h"
#include "minwin/window_focus.h"
#include "support/probe_windows.h"

namespace qor::minwin {
namespace {

using test::kOptional;
using test::kSent;
using test::kLParam;
using test::kWParam;
using test::TakeSequence;

// Drives SetWindowPos, MoveWindow, ShowWindow, BringWindowToTop and SetParent on probe windows and
// checks what they leave behind. A test creates windows, clears recorder_ so that creation
// messages do not count, makes one call, and compares the recorded sequence in order. State is
// then read from the window records, or from the sibling list through TopLevelOrder. Reactions set
// on recorder_ let a test change or destroy a window in the middle of a call, so they must be in
// place before the call under test.
class WindowPosition : public test::ProbeWindows {
 protected:
  // The flags of every WM_WINDOWPOSCHANGED the window gets.
  std::vector<UINT>& ChangedFlagsOf(HWND hwnd) {
    // The empty result lets the message go on to the default procedure, whose WM_MOVE and WM_SIZE
    // the sequences expect. The flags are copied out during the message because lParam points at a
    // WINDOWPOS that belongs to the call in progress.
    recorder_.React(hwnd, WM_WINDOWPOSCHANGED, [this](HWND, UINT, WPARAM, LPARAM lParam) {
      changed_flags_.push_back(reinterpret_cast<const WINDOWPOS*>(lParam)->flags);
      return std::optional<LRESULT>();
    });
    // The reference stays bound to the fixture's one vector, so callers see flags pushed later.
    // Asking for two windows in one test would mix their flags.
    return changed_flags_;
  }

  static std::vector<HWND> TopLevelOrder() {
    std::vector<HWND> order;
    // The list runs from the top of the z-order down, so the front of the vector is the uppermost
    // window.
    for (Window* w = GetFirstTopLevel(); w != nullptr; w = w->next_sibling) order.push_back(w->handle);
    return order;
  }

  std::vector<UINT> changed_flags_;
};

// The window is 100 by 100 before and after, since {20, 20, 120, 120} is a rectangle of edges.
// Only x changes, from 20 to 30, which uncovers the strip x 20 to 30, y 20 to 120 of the window
// below.
TEST_F(WindowPosition, MovingAShownWindowPaintsWhatItUncoveredThenTheWindowAndSendsNoNcCalcSize) {
  const HWND below = Create(WS_VISIBLE, {0, 0, 200, 200});
  const HWND moved = Create(WS_VISIBLE, {20, 20, 120, 120});
  std::vector<UINT>& flags = ChangedFlagsOf(moved);
  recorder_.Clear();
  EXPECT_TRUE(MoveWindow(moved, 30, 20, 100, 100, TRUE));
  EXPECT_TRUE(TakeSequence(recorder_, {
      {moved, WM_WINDOWPOSCHANGING},
      {below, WM_ERASEBKGND},  // the strip the move uncovered, at once
      {below, WM_PAINT},
      {moved, WM_ERASEBKGND},
      {moved, WM_WINDOWPOSCHANGED},
      {moved, WM_MOVE},   // the default procedure's answer to the change
      {moved, WM_PAINT},  // the window itself, through the update walk
  }));
  ASSERT_EQ(flags.size(), 1u);
  // The comparison is exact, so it also shows what is absent: SWP_NOSIZE is not set although the
  // size stayed the same, and SWP_NOCLIENTMOVE is not set because the client area moved with the
  // window.
  EXPECT_EQ(flags[0], SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCLIENTSIZE);
  EXPECT_EQ(Record(moved)->x, 30);
  EXPECT_TRUE(manager_->pointer_recheck_requested);
}

TEST_F(WindowPosition, ResizingRecomputesTheClientAreaAndLeavesThePaintForLater) {
  const HWND window = Create(WS_VISIBLE, {0, 0, 100, 100});
  std::vector<UINT>& flags = ChangedFlagsOf(window);
  // Set after Create, so creation did not use this inset and the resize really shifts the client
  // area. Rectangle 0 holds the proposed window (right edge 150), rectangle 1 the one before it
  // (right edge 100).
  recorder_.React(window, WM_NCCALCSIZE, [](HWND, UINT, WPARAM wParam, LPARAM lParam) {
    EXPECT_EQ(wParam, 1u);
    auto* calc = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
    EXPECT_EQ(calc->rgrc[0].right, 150);
    EXPECT_EQ(calc->rgrc[1].right, 100);
    // What the procedure leaves in rectangle 0 becomes the client area: 150 - 2 = 148 wide and 80
    // - 3 = 77 high, at (2, 3) in the window. WM_SIZE packs that with the height in the high word.
    calc->rgrc[0].left += 2;
    calc->rgrc[0].top += 3;
    return std::optional<LRESULT>(0);
  });
  recorder_.Clear();
  EXPECT_TRUE(SetWindowPos(window, HWND_TOP, 0, 0, 150, 80, SWP_NOMOVE | SWP_NOZORDER));
  EXPECT_TRUE(TakeSequence(recorder_, {
      {window, WM_WINDOWPOSCHANGING},
      {window, WM_NCCALCSIZE, kSent | kWParam, 1},
      {window, WM_NCPAINT, kSent | kWParam, 1},
      {window, WM_ERASEBKGND},  // erased at once, painted later
      {window, WM_WINDOWPOSCHANGED},
      {window, WM_MOVE},  // the client area moved and grew: the default procedure tells both
      {window, WM_SIZE, kSent | kLParam, 0, (77 << 16) | 148},
  }));
  ASSERT_EQ(flags.size(), 1u);
  EXPECT_EQ(flags[0] & (SWP_NOCLIENTSIZE | SWP_NOCLIENTMOVE), 0u);
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 148);
  EXPECT_EQ(client.bottom, 77);
  EXPECT_EQ(Record(window)->client_x, 2);
  // MoveWindow with TRUE paints the window before it returns; this SetWindowPos leaves the record
  // marked for a later paint.
  EXPECT_NE(Record(window)->needs_paint, 0);
}

TEST_F(WindowPosition, NoSendChangingSkipsTheFirstNotification) {
  const HWND window = Create(0, {0, 0, 10, 10});
  recorder_.Clear();
  // The window is hidden, so no erase or paint messages join the two expected ones. With
  // SWP_NOSIZE the zero width and height are ignored.
  EXPECT_TRUE(SetWindowPos(window, HWND_TOP, 5, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOSENDCHANGING));
  EXPECT_TRUE(TakeSequence(recorder_, {{window, WM_WINDOWPOSCHANGED}, {window, WM_MOVE}}));
}

TEST_F(WindowPosition, AProcedureCanKeepTheWindowInPlaceFromWindowPosChanging) {
  const HWND window = Create(0, {10, 10, 20, 20});
  recorder_.React(window, WM_WINDOWPOSCHANGING, [](HWND, UINT, WPARAM, LPARAM lParam) {
    // The WINDOWPOS is read again after this message, so a flag added here counts as if the caller
    // had passed it, and the requested 50, 50 is dropped.
    reinterpret_cast<WINDOWPOS*>(lParam)->flags |= SWP_NOMOVE;
    return std::optional<LRESULT>(0);
  });
  EXPECT_TRUE(SetWindowPos(window, HWND_TOP, 50, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
  EXPECT_EQ(Record(window)->x, 10);
  EXPECT_EQ(Record(window)->y, 10);
}

TEST_F(WindowPosition, AWindowDestroyedByAnEarlyNotificationAnswersZero) {
  // Each of these messages arrives before the call has succeeded, so losing the window in one
  // makes it answer FALSE. The window must be a child to get WM_CHILDACTIVATE, and its size must
  // change, 10 to 20, to get WM_NCCALCSIZE.
  for (const UINT message : {WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_CHILDACTIVATE}) {
    const HWND parent = Create(0, {0, 0, 100, 100});
    const HWND child = Create(WS_CHILD, {0, 0, 10, 10}, parent);
    recorder_.React(child, message, [](HWND hwnd, UINT, WPARAM, LPARAM) {
      DestroyWindow(hwnd);
      return std::optional<LRESULT>(0);
    });
    EXPECT_FALSE(SetWindowPos(child, HWND_TOP, 1, 1, 20, 20, SWP_NOZORDER)) << MessageName(message);
    EXPECT_FALSE(IsWindow(child));
    DestroyWindow(parent);
  }
  const HWND late = Create(0, {0, 0, 10, 10});
  recorder_.React(late, WM_WINDOWPOSCHANGED, [](HWND hwnd, UINT, WPARAM, LPARAM) {
    DestroyWindow(hwnd);
    return std::optional<LRESULT>(0);
  });
  // WM_WINDOWPOSCHANGED comes once the change is made, so the answer is TRUE even though the
  // window is gone. A caller cannot take TRUE to mean that the handle still names a window.
  EXPECT_TRUE(SetWindowPos(late, HWND_TOP, 1, 1, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
  EXPECT_FALSE(IsWindow(late));
}

TEST_F(WindowPosition, MovingAChildSendsChildActivateButShowingOneNeverActivates) {
  const HWND parent = Create(0, {0, 0, 100, 100});
  const HWND child = Create(WS_CHILD, {0, 0, 10, 10}, parent);
  recorder_.Clear();
  MoveWindow(child, 5, 5, 10, 10, TRUE);
  EXPECT_TRUE(TakeSequence(recorder_, {
      {child, WM_WINDOWPOSCHANGING},
      {child, WM_CHILDACTIVATE},
      {child, WM_WINDOWPOSCHANGED},
      {child, WM_MOVE, kSent | kLParam, 0, (5 << 16) | 5},
  }));
  // SWP_NOACTIVATE is left out on purpose here: a child's showing must not activate even when the
  // flags would allow it.
  SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_SHOWWINDOW);
  EXPECT_EQ(GetActiveWindowRecord(), nullptr);
}

TEST_F(WindowPosition, ShowingATopLevelWindowActivatesItUnlessAskedNotTo) {
  const HWND plain = Create(0, {0, 0, 10, 10});
  const HWND no_activate = Create(0, {0, 0, 10, 10}, 0, 0, WS_EX_NOACTIVATE);
  SetWindowPos(no_activate, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
  EXPECT_EQ(GetActiveWindowRecord(), nullptr);
  SetWindowPos(plain, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
  EXPECT_EQ(GetActiveWindowRecord(), nullptr);
  // The call before left the window visible, so it is hidden first; the last call then goes from
  // hidden to shown and differs only in lacking SWP_NOACTIVATE.
  SetWindowPos(plain, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_HIDEWINDOW);
  SetWindowPos(plain, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
  EXPECT_EQ(GetActiveWindowRecord(), Record(plain));
}

TEST_F(WindowPosition, HidingTheFocusWindowMovesTheFocusAway) {
  const HWND window = Create(WS_VISIBLE, {0, 0, 100, 100});
  const HWND child = Create(WS_CHILD | WS_VISIBLE, {0, 0, 10, 10}, window);
  SetFocus(child);
  ASSERT_EQ(GetFocus(), child);
  // Command 0 hides the window. The focus goes to the parent, which is still visible, and not to
  // nothing.
  ShowWindow(child, 0);
  EXPECT_EQ(GetFocus(), window);
}

TEST_F(WindowPosition, RestackingKeepsTopmostWindowsOnTop) {
  const HWND topmost = Create(0, {0, 0, 10, 10}, 0, 0, WS_EX_TOPMOST);
  const HWND a = Create(0, {0, 0, 10, 10});
  const HWND b = Create(0, {0, 0, 10, 10});
  // A new window enters at the top of its own group: b, created last, is above a, but both stay
  // below the topmost window.
  ASSERT_EQ(TopLevelOrder(), (std::vector<HWND>{topmost, b, a}));
  // The top for an ordinary window means just below the topmost run, so a passes b and stops
  // there.
  BringWindowToTop(a);
  EXPECT_EQ(TopLevelOrder(), (std::vector<HWND>{topmost, a, b}));
  SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
  EXPECT_EQ(TopLevelOrder(), (std::vector<HWND>{topmost, b, a}));
  // Inserting a window after itself has to leave the list as it is; unlinking it first would lose
  // the place to insert at.
  SetWindowPos(b, b, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
  EXPECT_EQ(TopLevelOrder(), (std::vector<HWND>{topmost, b, a}));
  SetWindowPos(a, topmost, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
  EXPECT_EQ(TopLevelOrder(), (std::vector<HWND>{topmost, a, b}));
  // The last of the topmost run stays where it is and stops being topmost.
  SetWindowPos(topmost, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
  EXPECT_EQ(TopLevelOrder(), (std::vector<HWND>{topmost, a, b}));
  EXPECT_EQ(Record(topmost)->ex_style & WS_EX_TOPMOST, 0u);
  // The former topmost window lost its style above, so b goes in front of it and becomes the only
  // topmost window of the three.
  SetWindowPos(b, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
  EXPECT_EQ(TopLevelOrder(), (std::vector<HWND>{b, topmost, a}));
  EXPECT_NE(Record(b)->ex_style & WS_EX_TOPMOST, 0u);
}

TEST_F(WindowPosition, AnInsertAfterWindowOfAnotherListLeavesTheOrderAlone) {
  const HWND parent = Create(0, {0, 0, 100, 100});
  const HWND first = Create(WS_CHILD, {0, 0, 10, 10}, parent);
  const HWND second = Create(WS_CHILD, {0, 0, 10, 10}, parent);
  // The parent is not in the children's sibling list, so it cannot mark a place there and the
  // order second, first remains.
  SetWindowPos(first, parent, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
  EXPECT_EQ(GetTopWindow(parent), second);
  EXPECT_EQ(GetWindow(second, GW_HWNDNEXT), first);
}

TEST_F(WindowPosition, SetParentMovesTheWindowToTheTopOfTheNewList) {
  const HWND topmost = Create(0, {0, 0, 10, 10}, 0, 0, WS_EX_TOPMOST);
  const HWND parent = Create(0, {0, 0, 100, 100});
  const HWND other = Create(0, {0, 0, 100, 100});
  const HWND child = Create(WS_CHILD, {5, 5, 15, 15}, parent);
  recorder_.Clear();
  EXPECT_EQ(SetParent(child, 0), parent);
  EXPECT_TRUE(TakeSequence(recorder_, {}));
  // The child lands at the very head, even above the topmost window, unlike a restack through
  // SetWindowPos.
  EXPECT_EQ(TopLevelOrder(), (std::vector<HWND>{child, topmost, other, parent}));
  EXPECT_EQ(GetTopWindow(parent), 0u);
  // SetParent answers the former parent, so 0 has two meanings: here the child was top-level,
  // while for the unknown handle below it means refusal.
  EXPECT_EQ(SetParent(child, other), 0u);
  EXPECT_EQ(GetTopWindow(other), child);
  EXPECT_EQ(Record(child)->x, 5);
  EXPECT_EQ(SetParent(child, other), other);
  EXPECT_EQ(SetParent(0x1234, other), 0u);
}

TEST_F(WindowPosition, SetParentRefusesToMakeAWindowItsOwnAncestor) {
  const HWND root = Create(0, {0, 0, 100, 100});
  const HWND child = Create(WS_CHILD, {0, 0, 50, 50}, root);
  const HWND grandchild = Create(WS_CHILD, {0, 0, 10, 10}, child);
  // A window under itself or under its descendant would close a loop in the parent links, and a
  // walk up the ancestors would never end. The checks after the three refusals show that no link
  // was changed halfway.
  EXPECT_EQ(SetParent(root, root), 0u);
  EXPECT_EQ(SetParent(root, child), 0u);
  EXPECT_EQ(SetParent(child, grandchild), 0u);
  EXPECT_EQ(Record(root)->parent, nullptr);
  EXPECT_EQ(Record(child)->parent, Record(root));
  EXPECT_EQ(Record(grandchild)->parent, Record(child));
  EXPECT_EQ(GetFirstTopLevel(), Record(root));
  EXPECT_TRUE(IsChild(root, grandchild));
}

TEST_F(WindowPosition, SetParentOfAShownWindowInvalidatesBothPlaces) {
  const HWND left = Create(WS_VISIBLE, {0, 0, 100, 100});
  const HWND right = Create(WS_VISIBLE, {200, 0, 300, 100});
  const HWND child = Create(WS_CHILD | WS_VISIBLE, {10, 10, 30, 30}, left);
  // Clears any paint still owed to the new parent, so that only the move can give it work. The old
  // parent repaints at once, while the child is merely marked in its new place.
  Record(right)->needs_paint = 0;
  recorder_.Clear();
  EXPECT_EQ(SetParent(child, right), left);
  EXPECT_TRUE(TakeSequence(recorder_, {
      {left, WM_NCPAINT, kSent | kOptional},
      {left, WM_ERASEBKGND},
      {left, WM_PAINT},
  }));
  EXPECT_NE(Record(child)->needs_paint, 0);
  EXPECT_NE(Record(child)->erase_pending, 0);
}

TEST_F(WindowPosition, InvalidHandlesAreRefused) {
  // Three kinds of bad handle: zero, a well-formed one whose slot holds no window, and a value too
  // small to be a handle.
  EXPECT_FALSE(SetWindowPos(0, HWND_TOP, 0, 0, 0, 0, 0));
  EXPECT_FALSE(MoveWindow(0x00010020, 0, 0, 1, 1, TRUE));
  EXPECT_FALSE(BringWindowToTop(3));
}

}  // namespace
}  // namespace qor::minwin

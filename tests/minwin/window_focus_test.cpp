// Focus, capture and activation, checked as message sequences against the recording procedure.
#include "minwin/window_focus.h"

#include <gtest/gtest.h>

#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_manager.h"
#include "minwin/window_lifetime.h"
#include "support/message_sequence.h"
#include "support/probe_windows.h"

namespace qor::minwin {
namespace {

using test::kLParam;
using test::kOptional;
using test::kSent;
using test::kWParam;
using test::MakeWindowRecord;
using test::TakeSequence;

// Moves focus, capture and activation between windows and compares the exact messages each change
// sends, in order, with an expected list. FocusTest works on window records made directly, while
// FocusLifetimeTest repeats the rules on windows that are really created, shown and destroyed.
// Messages gather in the recorder until a test clears it or takes a sequence, so setup steps are
// followed by Clear. SetFocus activates the top-level window first where needed, whereas MoveFocus
// moves the focus alone, which lets a test put the focus in a window that is not active. These
// flags ask for a sent message whose wParam and lParam both match.
constexpr uint32_t kBoth = kSent | kWParam | kLParam;

class FocusTest : public ::testing::Test {
 protected:
  // Creation order sets the stacking: each new top-level window goes above the earlier ones, so
  // broadcasts reach b_ before a_. c_ is a child and gets no application-wide messages.
  void SetUp() override {
    a_ = MakeWindowRecord({});
    b_ = MakeWindowRecord({});  // above a_
    c_ = MakeWindowRecord({.parent = b_, .style = WS_CHILD | WS_VISIBLE});
  }
  // Reads the handle through the record, so once a window has been released its handle must come
  // from a copy taken earlier.
  HWND A() const { return a_->handle; }
  HWND B() const { return b_->handle; }
  HWND C() const { return c_->handle; }

  test::InstalledWindowManager manager_;
  test::MessageRecorder recorder_;
  Window* a_ = nullptr;
  Window* b_ = nullptr;
  Window* c_ = nullptr;
};

TEST_F(FocusTest, TheFirstFocusActivatesTheApplicationAndTheWindow) {
  // The palette query and WM_ACTIVATEAPP come only because the application was not active yet. The
  // focus messages appear once: the default answer to WM_ACTIVATE has already focused the window
  // by the time SetFocus gets to its own move.
  EXPECT_EQ(SetFocus(A()), 0u);
  EXPECT_TRUE(TakeSequence(recorder_, {
                                          {A(), WM_QUERYNEWPALETTE, kBoth, 0, 0},
                                          {B(), WM_ACTIVATEAPP, kBoth, 1, 0},
                                          {A(), WM_ACTIVATEAPP, kBoth, 1, 0},
                                          {A(), WM_NCACTIVATE, kBoth, 1, 0},
                                          {A(), WM_ACTIVATE, kBoth, WA_ACTIVE, 0},
                                          // the default procedure's answer to WM_ACTIVATE
                                          {A(), WM_IME_SETCONTEXT, kBoth, 1, ISC_SHOWUIALL},
                                          {A(), WM_SETFOCUS, kBoth, 0, 0},
                                      }));
  EXPECT_EQ(GetFocus(), A());
  EXPECT_EQ(GetActiveWindowRecord(), a_);
}

TEST_F(FocusTest, FocusOnAChildOfAnInactiveWindowActivatesItAndPassesThroughIt) {
  ASSERT_EQ(SetFocus(A()), 0u);
  recorder_.Clear();
  // The answer is the focus from before the call, A, although B held it for a moment on the way to
  // C. The application is already active, so neither the palette query nor WM_ACTIVATEAPP is sent
  // again.
  EXPECT_EQ(SetFocus(C()), A());
  const auto a = static_cast<LPARAM>(A());
  const auto b = static_cast<LPARAM>(B());
  EXPECT_TRUE(TakeSequence(recorder_, {
                                          {A(), WM_NCACTIVATE, kBoth, 0, b},
                                          {A(), WM_ACTIVATE, kBoth, WA_INACTIVE, b},
                                          {B(), WM_NCACTIVATE, kBoth, 1, 0},
                                          {B(), WM_ACTIVATE, kBoth, WA_ACTIVE, a},
                                          // the top-level window holds the focus in between
                                          {A(), WM_KILLFOCUS, kBoth, B(), 0},
                                          {A(), WM_IME_SETCONTEXT, kBoth, 0, ISC_SHOWUIALL},
                                          {B(), WM_IME_SETCONTEXT, kBoth, 1, ISC_SHOWUIALL},
                                          {B(), WM_SETFOCUS, kBoth, A(), 0},
                                          {B(), WM_KILLFOCUS, kBoth, C(), 0},
                                          {B(), WM_IME_SETCONTEXT, kBoth, 0, ISC_SHOWUIALL},
                                          {C(), WM_IME_SETCONTEXT, kBoth, 1, ISC_SHOWUIALL},
                                          {C(), WM_SETFOCUS, kBoth, B(), 0},
                                      }));
  EXPECT_EQ(GetFocus(), C());
  EXPECT_EQ(GetActiveWindowRecord(), b_);
}

TEST_F(FocusTest, AnActivationTheProcedureKeepsFromTheDefaultMovesTheFocusStraightOver) {
  ASSERT_EQ(SetFocus(A()), 0u);
  recorder_.Clear();
  // A reaction that returns a value replaces the default procedure, and it is the default that
  // focuses an activated window. Without it B never gets the focus, so A's WM_KILLFOCUS names C
  // directly.
  recorder_.React(B(), WM_ACTIVATE, [](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> { return 0; });
  EXPECT_EQ(SetFocus(C()), A());
  EXPECT_TRUE(TakeSequence(recorder_, {
                                          {A(), WM_NCACTIVATE, kSent},
                                          {A(), WM_ACTIVATE, kSent},
                                          {B(), WM_NCACTIVATE, kSent},
                                          {B(), WM_ACTIVATE, kSent},
                                          {A(), WM_KILLFOCUS, kBoth, C(), 0},
                                          {A(), WM_IME_SETCONTEXT, kBoth, 0, ISC_SHOWUIALL},
                                          {C(), WM_IME_SETCONTEXT, kBoth, 1, ISC_SHOWUIALL},
                                          {C(), WM_SETFOCUS, kBoth, A(), 0},
                                      }));
}

TEST_F(FocusTest, AWindowGoneInsideKillFocusEndsItsPartOnly) {
  ASSERT_EQ(SetFocus(C()), 0u);
  ASSERT_EQ(SetFocus(c_->handle), C());  // already the focus: nothing
  // Puts the focus on a_ while b_ stays the active window.
  MoveFocus(a_);
  recorder_.Clear();
  // Copied now because the reaction below frees the record that A() reads from.
  const HWND a = A();
  recorder_.React(a, WM_KILLFOCUS, [](HWND self, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
    ReleaseWindowRecord(LookupWindow(self));
    return 0;
  });
  // b_ is already active, so no activation comes first.
  EXPECT_EQ(SetFocus(C()), a);
  EXPECT_TRUE(TakeSequence(recorder_, {
                                          {a, WM_KILLFOCUS, kBoth, C(), 0},
                                          {C(), WM_IME_SETCONTEXT, kBoth, 1, ISC_SHOWUIALL},
                                          {C(), WM_SETFOCUS, kBoth, a, 0},
                                      }));
  EXPECT_EQ(GetFocus(), C());
}

TEST_F(FocusTest, RefusedAndEmptyFocusRequests) {
  // A disabled window cannot take the focus, and neither can a child of a disabled one, as the
  // second attempt shows with only b_ disabled.
  c_->style |= WS_DISABLED;
  EXPECT_EQ(SetFocus(C()), 0u);
  c_->style &= ~WS_DISABLED;
  b_->style |= WS_DISABLED;
  EXPECT_EQ(SetFocus(C()), 0u);  // an ancestor is disabled
  // An unknown handle, and clearing a focus nobody holds, both send nothing.
  EXPECT_EQ(SetFocus(0x00070020), 0u);
  EXPECT_EQ(SetFocus(0), 0u);
  EXPECT_TRUE(TakeSequence(recorder_, {}));
  EXPECT_EQ(GetFocus(), 0u);

  ASSERT_EQ(SetFocus(A()), 0u);
  recorder_.Clear();
  // Handle 0 takes the focus away: A is told, with 0 as its successor, and no window gains it.
  EXPECT_EQ(SetFocus(0), A());
  EXPECT_TRUE(TakeSequence(recorder_, {
                                          {A(), WM_KILLFOCUS, kBoth, 0, 0},
                                          {A(), WM_IME_SETCONTEXT, kBoth, 0, ISC_SHOWUIALL},
                                      }));
  EXPECT_EQ(GetFocus(), 0u);
}

TEST_F(FocusTest, CaptureChangesTellTheWindowThatLostIt) {
  EXPECT_EQ(SetCapture(A()), 0u);
  EXPECT_EQ(SetCapture(A()), A());  // the holder asks again: nothing sent
  EXPECT_TRUE(TakeSequence(recorder_, {}));
  // The window that loses the capture learns the new holder from lParam; the new holder itself is
  // sent nothing.
  EXPECT_EQ(SetCapture(C()), A());
  EXPECT_TRUE(TakeSequence(recorder_, {{A(), WM_CAPTURECHANGED, kBoth, 0, static_cast<LPARAM>(C())}}));
  EXPECT_EQ(GetCapture(), C());
  // An unknown handle answers 0 but leaves the capture with C, so a 0 here does not mean that
  // nobody held it.
  EXPECT_EQ(SetCapture(0x00090020), 0u);
  EXPECT_EQ(GetCapture(), C());
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_TRUE(TakeSequence(recorder_, {{C(), WM_CAPTURECHANGED, kBoth, 0, 0}}));
  EXPECT_EQ(GetCapture(), 0u);
  // Releasing with no capture held still succeeds and sends nothing.
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_TRUE(TakeSequence(recorder_, {}));
}

TEST_F(FocusTest, HidingTheActiveWindowActivatesTheNextActivatableOne) {
  // Each of these three lies above a_ and fails for one reason: disabled, marked as not to be
  // activated, or not visible. The search must pass over all of them.
  Window* disabled = MakeWindowRecord({.style = WS_VISIBLE | WS_DISABLED});
  Window* inert = MakeWindowRecord({.ex_style = WS_EX_NOACTIVATE});
  Window* hidden = MakeWindowRecord({.style = 0});
  (void)disabled;
  (void)inert;
  (void)hidden;
  ASSERT_EQ(SetFocus(C()), 0u);
  recorder_.Clear();
  // Cleared before the release, so b_ cannot be picked as its own successor.
  b_->style &= ~WS_VISIBLE;
  // The child's focus is dropped first, with 0 as successor, and only then is a_ activated. That
  // activation therefore names no previous window, and a_'s WM_SETFOCUS carries 0.
  ReleaseWindowStates(b_);
  // The focus had nowhere better to go than nowhere; then a_ (below the three skipped) is activated.
  EXPECT_TRUE(TakeSequence(recorder_, {
                                          {C(), WM_KILLFOCUS, kBoth, 0, 0},
                                          {C(), WM_IME_SETCONTEXT, kBoth, 0, ISC_SHOWUIALL},
                                          {A(), WM_NCACTIVATE, kBoth, 1, 0},
                                          {A(), WM_ACTIVATE, kBoth, WA_ACTIVE, 0},
                                          {A(), WM_IME_SETCONTEXT, kBoth, 1, ISC_SHOWUIALL},
                                          {A(), WM_SETFOCUS, kBoth, 0, 0},
                                      }));
  EXPECT_EQ(GetActiveWindowRecord(), a_);
  EXPECT_EQ(GetFocus(), A());
}

TEST_F(FocusTest, ReleasingAParentHandsItsChildsFocusToTheActiveWindow) {
  ASSERT_EQ(SetFocus(A()), 0u);
  // Leaves a_ active while the focus, and next the capture, sit in b_'s child.
  MoveFocus(c_);  // a child of an inactive window may hold the focus this way
  SetCapture(C());
  recorder_.Clear();
  // The focus goes to a_ because it is still the active window, so no activation messages are
  // needed. The capture is given up after the focus has moved, and goes to nobody.
  ReleaseWindowStates(b_);
  EXPECT_TRUE(TakeSequence(recorder_, {
                                          {C(), WM_KILLFOCUS, kBoth, A(), 0},
                                          {C(), WM_IME_SETCONTEXT, kBoth, 0, ISC_SHOWUIALL},
                                          {A(), WM_IME_SETCONTEXT, kBoth, 1, ISC_SHOWUIALL},
                                          {A(), WM_SETFOCUS, kBoth, C(), 0},
                                          {C(), WM_CAPTURECHANGED, kBoth, 0, 0},
                                      }));
  EXPECT_EQ(GetFocus(), A());
  EXPECT_EQ(GetCapture(), 0u);
  EXPECT_EQ(GetActiveWindowRecord(), a_);
}

TEST_F(FocusTest, TheApplicationLosingAndRegainingTheHostFocus) {
  ASSERT_EQ(SetFocus(A()), 0u);
  recorder_.Clear();
  // The active window is told before the application-wide notice. No WM_KILLFOCUS is sent: A keeps
  // the focus while the application is inactive.
  SetAppActive(false);
  EXPECT_EQ(GetActiveWindowRecord(), nullptr);
  EXPECT_TRUE(TakeSequence(recorder_, {
                                          {A(), WM_NCACTIVATE, kBoth, 0, 0},
                                          {A(), WM_ACTIVATE, kBoth, WA_INACTIVE, 0},
                                          {B(), WM_ACTIVATEAPP, kBoth, 0, 0},
                                          {A(), WM_ACTIVATEAPP, kBoth, 0, 0},
                                      }));
  // Repeating the current state sends nothing.
  SetAppActive(false);
  EXPECT_TRUE(TakeSequence(recorder_, {}));
  // The order is reversed on return: every top-level window hears WM_ACTIVATEAPP before one is
  // activated. That one is a_, which was active before, although b_ lies above it. The palette
  // query is not repeated.
  SetAppActive(true);
  EXPECT_TRUE(TakeSequence(recorder_, {
                                          {B(), WM_ACTIVATEAPP, kBoth, 1, 0},
                                          {A(), WM_ACTIVATEAPP, kBoth, 1, 0},
                                          {A(), WM_NCACTIVATE, kBoth, 1, 0},
                                          {A(), WM_ACTIVATE, kBoth, WA_ACTIVE, 0},
                                          // A already holds the focus: the default procedure's SetFocus is quiet
                                          {A(), WM_SETFOCUS, kSent | kOptional},
                                      }));
  EXPECT_EQ(GetActiveWindowRecord(), a_);
}

TEST_F(FocusTest, ClickActivationSaysSoAndTheFreedWindowIsForgotten) {
  // The second argument marks a mouse click, which turns the WM_ACTIVATE value from WA_ACTIVE into
  // WA_CLICKACTIVE.
  ActivateWindow(b_, true);
  EXPECT_TRUE(TakeSequence(recorder_, {
                                          {B(), WM_QUERYNEWPALETTE, kSent},
                                          {B(), WM_ACTIVATEAPP, kSent},
                                          {A(), WM_ACTIVATEAPP, kSent},
                                          {B(), WM_NCACTIVATE, kSent},
                                          {B(), WM_ACTIVATE, kBoth, WA_CLICKACTIVE, 0},
                                          {B(), WM_IME_SETCONTEXT, kSent},
                                          {B(), WM_SETFOCUS, kSent},
                                      }));
  MoveFocus(c_);
  SetCapture(C());
  recorder_.Clear();
  // Freeing a record sends no messages but must clear the focus, capture and active window that
  // point at it, or the manager would keep pointers to freed memory. The child goes before its
  // parent.
  ReleaseWindowRecord(c_);
  ReleaseWindowRecord(b_);
  EXPECT_TRUE(TakeSequence(recorder_, {}));
  EXPECT_EQ(GetFocus(), 0u);
  EXPECT_EQ(GetCapture(), 0u);
  EXPECT_EQ(manager_->active, nullptr);
}

// The same rules on windows made and destroyed through CreateWindowExA and DestroyWindow.
class FocusLifetimeTest : public test::ProbeWindows {};

TEST_F(FocusLifetimeTest, DestroyingTheFocusWindowsParentMovesTheFocusBeforeAnyDestroyMessage) {
  const HWND a = Create(WS_VISIBLE, {0, 0, 100, 100});
  // Created hidden, so it does not take the activation from a.
  const HWND b = Create(0, {0, 0, 100, 100});
  const HWND c = Create(WS_CHILD | WS_VISIBLE, {0, 0, 10, 10}, b);
  ASSERT_EQ(GetFocus(), a);  // shown at creation, so activated
  MoveFocus(Record(c));
  recorder_.Clear();
  // The focus leaves the child while every window still exists, so both sides can handle their
  // messages. WM_DESTROY then runs from parent to child and WM_NCDESTROY from child to parent.
  ASSERT_TRUE(DestroyWindow(b));
  EXPECT_TRUE(TakeSequence(recorder_, {
                                          {c, WM_KILLFOCUS, kBoth, a, 0},
                                          {c, WM_IME_SETCONTEXT, kBoth, 0, ISC_SHOWUIALL},
                                          {a, WM_IME_SETCONTEXT, kBoth, 1, ISC_SHOWUIALL},
                                          {a, WM_SETFOCUS, kBoth, c, 0},
                                          {b, WM_DESTROY, kSent},
                                          {c, WM_DESTROY, kSent},
                                          {c, WM_NCDESTROY, kSent},
                                          {b, WM_NCDESTROY, kSent},
                                      }));
  EXPECT_EQ(GetFocus(), a);
}

TEST_F(FocusLifetimeTest, HidingTheActiveWindowHandsActivationAndFocusOn) {
  const HWND lower = Create(WS_VISIBLE, {0, 0, 100, 100});
  const HWND upper = Create(WS_VISIBLE, {0, 0, 100, 100});
  const HWND field = Create(WS_CHILD | WS_VISIBLE, {0, 0, 10, 10}, upper);
  // Creating upper visible had already given it the focus, so that is the previous holder answered
  // here.
  ASSERT_EQ(SetFocus(field), upper);
  ASSERT_EQ(GetActiveWindowRecord(), Record(upper));
  // Hiding upper also takes the focus from its child field; both activation and focus end on
  // lower, the next visible window.
  ShowWindow(upper, SW_HIDE);
  EXPECT_EQ(GetActiveWindowRecord(), Record(lower));
  EXPECT_EQ(GetFocus(), lower);
}

TEST_F(FocusLifetimeTest, AWindowDestroyedWhileBeingShownAndActivatedEndsTheActivation) {
  // Created hidden, so its first activation comes from ShowWindow below, after the reaction is in
  // place.
  const HWND window = Create(0, {0, 0, 100, 100});
  recorder_.React(window, WM_NCACTIVATE, [](HWND self, UINT, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
    // Only the activating call, with wParam 1, destroys the window; a deactivation would pass
    // through untouched.
    if (wParam == 1) DestroyWindow(self);
    return 1;
  });
  recorder_.Clear();
  ShowWindow(window, SW_SHOW);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(GetFocus(), 0u);
  EXPECT_EQ(manager_->active, nullptr);
  // The window died inside WM_NCACTIVATE, so the activation must notice this on return and stop:
  // no WM_ACTIVATE or WM_SETFOCUS may follow to the dead handle.
  for (const test::RecordedMessage& message : recorder_.messages()) {
    EXPECT_NE(message.message, static_cast<UINT>(WM_ACTIVATE));
    EXPECT_NE(message.message, static_cast<UINT>(WM_SETFOCUS));
  }
}

}  // namespace
}  // namespace qor::minwin

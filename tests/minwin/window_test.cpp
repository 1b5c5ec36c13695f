// Window records: liveness across reused addresses, the tree queries, coordinates and window longs.
#include "minwin/window.h"

#include <gtest/gtest.h>

#include "minwin/win32_messages.h"
#include "minwin/window_manager.h"
#include "support/message_sequence.h"

namespace qor::minwin {
namespace {

using test::ExpectedMessage;
using test::kLParam;
using test::kSent;
using test::kWParam;
using test::MakeWindowRecord;

// Works on window records directly, without the message traffic of full window creation. Tests
// build records with MakeWindowRecord or admit a local one, set fields by hand, and read the
// result through the Win32-style calls. The installed manager holds the handle table, the live set
// and the top-level list those calls consult. The recorder serves the tests in which a window
// procedure takes part.
class WindowRecordTest : public ::testing::Test {
 protected:
  test::InstalledWindowManager manager_;
  test::MessageRecorder recorder_;
};

TEST_F(WindowRecordTest, ASavedHandleTellsANewWindowAtAFreedAddressFromTheOldOne) {
  Window record;
  ASSERT_TRUE(AdmitWindow(&record));
  const WindowRef saved = WindowRef::Of(&record);
  EXPECT_TRUE(saved.Alive());
  // The window goes and a new one is given the very same address.
  manager_->handles.Release(&record);
  manager_->live.Remove(&record);
  EXPECT_FALSE(saved.Alive());
  ASSERT_TRUE(AdmitWindow(&record));
  // The live set knows only addresses, so it accepts the new window at the old address. The saved
  // handle tells them apart, because the reused slot has a new generation.
  EXPECT_TRUE(manager_->live.Contains(&record));
  EXPECT_FALSE(saved.Alive());
  EXPECT_FALSE(IsLiveWindow(&record, saved.handle));
  EXPECT_TRUE(IsLiveWindow(&record, record.handle));
  // The record is a local variable, so it has to leave both structures before it goes out of
  // scope; the manager outlives it.
  manager_->handles.Release(&record);
  manager_->live.Remove(&record);
}

TEST_F(WindowRecordTest, MapWindowPointsAddsTheClientOriginsDifference) {
  // The parent's client origin is its frame corner plus its client offset: (4 + 6, 20 + 10) = (10,
  // 30). The child adds (5, 5) and no offset of its own, which gives (15, 35).
  Window* parent = MakeWindowRecord({.frame = {4, 20, 204, 220}, .client = {6, 10, 200, 200}});
  Window* child = MakeWindowRecord({.parent = parent, .style = WS_VISIBLE | WS_CHILD, .frame = {5, 5, 55, 25},
                                    .client = {0, 0, 50, 20}});
  POINT points[2] = {{0, 0}, {1, 2}};
  // The result packs the offset with y in the high word: 35 is 0x23 and 15 is 0x0F. For the way
  // back, -35 is 0xFFDD and -15 is 0xFFF1.
  EXPECT_EQ(MapWindowPoints(child->handle, 0, points, 2), 0x0023000F);
  EXPECT_EQ(points[0].x, 15);
  EXPECT_EQ(points[0].y, 35);
  EXPECT_EQ(points[1].x, 16);
  EXPECT_EQ(points[1].y, 37);
  // Back again: the offset is negative in both halves.
  EXPECT_EQ(static_cast<uint32_t>(MapWindowPoints(0, child->handle, points, 1)), 0xFFDDFFF1u);
  EXPECT_EQ(points[0].x, 0);

  POINT point{1, 1};
  ASSERT_TRUE(ClientToScreen(child->handle, &point));
  EXPECT_EQ(point.x, 16);
  // The point is at (16, 36) on the screen; less the parent's client origin (10, 30) that leaves
  // (6, 6).
  ASSERT_TRUE(ScreenToClient(parent->handle, &point));
  EXPECT_EQ(point.x, 6);
  EXPECT_EQ(point.y, 6);
  RECT rect{};
  ASSERT_TRUE(GetWindowRect(child->handle, &rect));
  EXPECT_EQ(rect.left, 15);
  EXPECT_EQ(rect.bottom, 55);
  // Moving an ancestor moves every descendant at once: nothing is cached.
  parent->x += 100;
  ASSERT_TRUE(GetWindowRect(child->handle, &rect));
  EXPECT_EQ(rect.left, 115);
}

TEST_F(WindowRecordTest, TreeQueriesFollowTheSiblingListsInZOrder) {
  Window* bottom = MakeWindowRecord({});
  Window* top = MakeWindowRecord({});
  Window* parent = top;
  Window* older = MakeWindowRecord({.parent = parent, .style = WS_CHILD});
  Window* newer = MakeWindowRecord({.parent = parent, .style = WS_CHILD});
  Window* owned = MakeWindowRecord({});
  owned->owner = bottom;

  // New records go in at the top, so the top-level order is owned, top, bottom, and the children's
  // order is newer, older.
  EXPECT_EQ(GetTopWindow(0), owned->handle);
  EXPECT_EQ(GetTopWindow(parent->handle), newer->handle);
  EXPECT_EQ(GetWindow(older->handle, GW_HWNDFIRST), newer->handle);
  EXPECT_EQ(GetWindow(top->handle, GW_HWNDFIRST), owned->handle);
  EXPECT_EQ(GetWindow(top->handle, GW_HWNDLAST), bottom->handle);
  EXPECT_EQ(GetWindow(newer->handle, GW_HWNDNEXT), older->handle);
  EXPECT_EQ(GetWindow(newer->handle, GW_HWNDPREV), 0u);
  EXPECT_EQ(GetWindow(owned->handle, GW_OWNER), bottom->handle);
  EXPECT_EQ(GetWindow(parent->handle, GW_CHILD), newer->handle);
  EXPECT_EQ(GetWindow(parent->handle, 6), 0u);
  EXPECT_EQ(GetParent(older->handle), parent->handle);
  // For a top-level window GetParent answers the owner; for a child, as just above, it answers the
  // parent.
  EXPECT_EQ(GetParent(owned->handle), bottom->handle);
  EXPECT_EQ(GetWindowLongPtrA(owned->handle, GWLP_HWNDPARENT), static_cast<LONG_PTR>(bottom->handle));
  // Through this index the owner can be read but not changed: the write answers 0 and the record
  // keeps its owner.
  EXPECT_EQ(SetWindowLongPtrA(owned->handle, GWLP_HWNDPARENT, static_cast<LONG_PTR>(top->handle)), 0);
  EXPECT_EQ(owned->owner, bottom);
  EXPECT_TRUE(IsChild(parent->handle, older->handle));
  EXPECT_FALSE(IsChild(older->handle, older->handle));
  EXPECT_FALSE(IsChild(bottom->handle, older->handle));

  UnlinkWindow(newer);
  EXPECT_EQ(GetTopWindow(parent->handle), older->handle);
  // The third argument is the sibling to go behind, so newer ends up last. It is unlinked first
  // because its one pair of sibling links can serve only one place.
  LinkWindow(newer, parent, older);
  EXPECT_EQ(GetWindow(older->handle, GW_HWNDLAST), newer->handle);
  EXPECT_EQ(GetWindow(newer->handle, GW_HWNDPREV), older->handle);
}

TEST_F(WindowRecordTest, VisibilityAndEnablingReadTheirOwnChains) {
  Window* parent = MakeWindowRecord({.style = WS_DISABLED});
  Window* child = MakeWindowRecord({.parent = parent, .style = WS_CHILD | WS_VISIBLE});
  EXPECT_FALSE(IsWindowVisible(child->handle));  // the parent is hidden
  EXPECT_TRUE(IsWindowEnabled(child->handle));   // ancestors are not looked at
  EXPECT_FALSE(IsEnabledChain(child));
  // Replacing the whole style shows the parent and enables it in one step, so both chain checks
  // turn true.
  parent->style = WS_VISIBLE;
  EXPECT_TRUE(IsWindowVisible(child->handle));
  EXPECT_TRUE(IsEnabledChain(child));
  // Null stands for the end of the parent chain and counts as visible, which lets the walk finish
  // above a top-level window.
  EXPECT_TRUE(IsVisibleChain(nullptr));
}

TEST_F(WindowRecordTest, ExtraBytesAreReadAndWrittenOnlyWhollyInside) {
  Window* window = MakeWindowRecord({.extra_size = 8});
  const HWND hwnd = window->handle;
  EXPECT_EQ(SetWindowLongPtrA(hwnd, 0, 0x1122334455667788), 0);
  EXPECT_EQ(GetWindowLongPtrA(hwnd, 0), 0x1122334455667788);
  // The 32-bit read at offset 0 gives the low half of the stored 64-bit value.
  EXPECT_EQ(GetWindowLongA(hwnd, 0), 0x55667788);
  EXPECT_EQ(GetWindowLongPtrA(hwnd, 4), 0);  // 4 + 8 > 8
  // A refused write answers 0, just as a first successful write does; the read that follows shows
  // that no byte was changed.
  EXPECT_EQ(SetWindowLongPtrA(hwnd, 4, 7), 0);
  EXPECT_EQ(GetWindowLongPtrA(hwnd, 0), 0x1122334455667788);
  EXPECT_EQ(SetWindowLongA(hwnd, 0, -2), 0x55667788);
  EXPECT_EQ(GetWindowLongPtrA(hwnd, 0), -2);  // sign-extended to the whole slot
  EXPECT_EQ(GetWindowLongPtrA(hwnd, -1), 0);
  // An unknown negative index is refused, and so is a handle with a generation the slot never had.
  EXPECT_EQ(SetWindowLongPtrA(hwnd, -30, 5), 0);
  EXPECT_EQ(GetWindowLongPtrA(0x00FF0020, 0), 0);

  EXPECT_EQ(SetWindowLongPtrA(hwnd, GWLP_USERDATA, 42), 0);
  EXPECT_EQ(SetWindowLongPtrA(hwnd, GWLP_USERDATA, 43), 42);
  EXPECT_EQ(SetWindowLongPtrA(hwnd, GWLP_ID, 9), 0);
  EXPECT_EQ(window->control_id, 9u);
  const WNDPROC recording = &test::MessageRecorder::RecordingWindowProc;
  // MakeWindowRecord installs the recording procedure unless told otherwise, which is how messages
  // reach recorder_ in the style tests.
  EXPECT_EQ(GetWindowLongPtrA(hwnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(recording));
}

TEST_F(WindowRecordTest, StyleChangesAreAnnouncedAndTheProcedureMayAlterThem) {
  Window* window = MakeWindowRecord({.style = WS_VISIBLE | WS_BORDER});
  const HWND hwnd = window->handle;
  recorder_.React(hwnd, WM_STYLECHANGING, [](HWND, UINT, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
    // The caller asks for WS_DISABLED alone; the caption bits added here are read back after the
    // message and stored with it. The call itself still answers the style from before.
    reinterpret_cast<STYLESTRUCT*>(lParam)->styleNew |= WS_CAPTION;
    return 0;
  });
  EXPECT_EQ(SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(WS_DISABLED)),
            static_cast<LONG>(WS_VISIBLE | WS_BORDER));
  // The whole style is replaced, WS_VISIBLE included.
  EXPECT_EQ(window->style, WS_DISABLED | WS_CAPTION);
  // GWL_STYLE is -16. Widening it with its sign makes wParam 0xFFFFFFFFFFFFFFF0, the form in which
  // the messages carry the index.
  const auto index = static_cast<WPARAM>(static_cast<int64_t>(GWL_STYLE));
  EXPECT_TRUE(test::TakeSequence(recorder_, {{hwnd, WM_STYLECHANGING, kSent | kWParam, index},
                                             {hwnd, WM_STYLECHANGED, kSent | kWParam, index}}));
  // A sign-extended read of a style with the top bit.
  window->ex_style = 0x80000000u;
  EXPECT_EQ(GetWindowLongPtrA(hwnd, GWL_EXSTYLE), static_cast<LONG_PTR>(static_cast<int32_t>(0x80000000u)));
}

TEST_F(WindowRecordTest, AWindowGoneInsideStyleChangingKeepsTheOldValueAndHearsNoMore) {
  Window* window = MakeWindowRecord({.style = WS_VISIBLE});
  const HWND hwnd = window->handle;
  recorder_.React(hwnd, WM_STYLECHANGING, [](HWND self, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // The setter is still running when the record goes, so it must check that the window is alive
    // before storing the style or sending WM_STYLECHANGED.
    ReleaseWindowRecord(LookupWindow(self));
    return 0;
  });
  EXPECT_EQ(SetWindowLongPtrA(hwnd, GWL_STYLE, 0), static_cast<LONG_PTR>(WS_VISIBLE));
  // Only the handle may be used from here on, since window points at a released record.
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_TRUE(test::TakeSequence(recorder_, {{hwnd, WM_STYLECHANGING, kSent}}));
}

TEST_F(WindowRecordTest, WindowTextGoesThroughTheProcedure) {
  // With a null procedure the record has no recording procedure in the way, and the text is still
  // stored.
  Window* window = MakeWindowRecord({.window_proc = nullptr});
  EXPECT_TRUE(SetWindowTextA(window->handle, "Fleet"));
  ASSERT_TRUE(window->text);
  EXPECT_EQ(*window->text, "Fleet");
  EXPECT_FALSE(SetWindowTextA(0x00050020, "x"));
}

TEST_F(WindowRecordTest, AdjustWindowRectGrowsByTheStylesFrame) {
  struct Case {
    DWORD style;
    RECT expected;
  };
  // The offsets add up: a border is 1 pixel and a dialog frame 3, so a caption, which contains
  // both, takes 4 per side plus 19 for the title, giving a top of 10 - 4 - 19 = -13. A thick frame
  // adds 4 more per side.
  const Case cases[] = {
      {0, {10, 10, 110, 60}},
      {WS_BORDER, {9, 9, 111, 61}},
      {WS_CAPTION, {6, -13, 114, 64}},
      {WS_CAPTION | WS_THICKFRAME, {2, -17, 118, 68}},
      {WS_DLGFRAME, {7, 7, 113, 63}},
  };
  for (const Case& c : cases) {
    RECT rect{10, 10, 110, 60};
    // TRUE announces a menu, yet style 0 leaves the rectangle unchanged, so no height is added for
    // one.
    ASSERT_TRUE(AdjustWindowRect(&rect, c.style, TRUE));
    EXPECT_EQ(rect.left, c.expected.left) << std::hex << c.style;
    EXPECT_EQ(rect.top, c.expected.top) << std::hex << c.style;
    EXPECT_EQ(rect.right, c.expected.right) << std::hex << c.style;
    EXPECT_EQ(rect.bottom, c.expected.bottom) << std::hex << c.style;
  }
}

TEST(WindowWithoutManager, EntryPointsAnswerNothing) {
  // These calls run without the fixture, so no manager is installed. The assertion guards against
  // one left over from another test, which would make the checks below meaningless.
  ASSERT_EQ(CurrentWindowManager(), nullptr);
  EXPECT_FALSE(IsWindow(0x00010020));
  EXPECT_EQ(GetTopWindow(0), 0u);
  EXPECT_EQ(GetWindowLongPtrA(0x00010020, GWL_STYLE), 0);
}

}  // namespace
}  // namespace qor::minwin

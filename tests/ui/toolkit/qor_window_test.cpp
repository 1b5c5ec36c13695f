// The window base: frame sizes, binding and routing, the children map, the registry check, the modal stack
// and its mouse hook, and the game palette's realisation.
#include "ui/toolkit/qor_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "minwin/device_context.h"
#include "minwin/message_delivery.h"
#include "minwin/message_hook.h"
#include "minwin/palette.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_class.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_paint.h"
#include "support/toolkit_fixture.h"
#include "ui/toolkit/qor_app.h"

namespace qor::ui {
namespace {

// Counts the messages its procedure saw.
class CountingWindow : public QorWindow {
 public:
  // Position is fixed at (0, 0) and the parent is optional. The flags carry the refusals of system
  // commands that the routing test needs.
  CountingWindow(const char* class_name, uint32_t style, int32_t width, int32_t height, QorWindow* parent = nullptr,
                 uint32_t flags = 0)
      : QorWindow(nullptr, class_name, style, 0, 0, width, height, parent, nullptr, 0, nullptr, nullptr, 0, flags) {}
  // Messages are noted before the base handles them, so a message counts as seen whatever the base
  // does with it.
  LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override {
    seen.push_back(message);
    return QorWindow::WindowProc(message, wParam, lParam);
  }
  int Count(uint32_t message) const {
    int count = 0;
    for (uint32_t m : seen) count += m == message ? 1 : 0;
    return count;
  }
  std::vector<uint32_t> seen;
};

TEST(QorWindowFrame, ClientSizeLosesTheFrameOfTheStyle) {
  test::ToolkitFixture fixture;
  struct Case {
    uint32_t style;
    int32_t client_width;
    int32_t client_height;
  };
  // The frame is taken off once, not once for each side: with a caption the width is 200 - 1 - 3 =
  // 196 and the height 100 - 1 - 3 - 19 = 77.
  const Case cases[] = {
      {minwin::WS_CAPTION, 196, 77},   // border 1 and dialog frame 3, caption 19 once
      {minwin::WS_BORDER, 199, 99},    // border only
      {minwin::WS_DLGFRAME, 197, 97},  // dialog frame without the caption
      {0, 200, 100},
  };
  for (const Case& c : cases) {
    // The window is never created, so the client size checked here comes from the constructor
    // alone.
    CountingWindow window("framed", c.style, 200, 100);
    EXPECT_EQ(window.ClientWidth(), c.client_width) << std::hex << c.style;
    EXPECT_EQ(window.ClientHeight(), c.client_height) << std::hex << c.style;
  }
}

TEST(QorWindowBinding, CreateBindsTheObjectAndRoutesItsMessages) {
  test::ToolkitFixture fixture;
  CountingWindow window("bound", 0, 120, 80);
  ASSERT_TRUE(window.Create(false));
  EXPECT_EQ(QorWindow::FromHandle(window.Handle()), &window);
  // The object saw WM_CREATE, so the handle was bound to it before creation finished.
  EXPECT_EQ(window.Count(minwin::WM_CREATE), 1);
  minwin::SendMessageA(window.Handle(), minwin::WM_USER + 7, 0, 0);
  EXPECT_EQ(window.Count(minwin::WM_USER + 7), 1);
  // The size message holds the width in the low word and the height in the high word, here 30 and
  // 40. The object takes its client size from the message.
  minwin::SendMessageA(window.Handle(), minwin::WM_SIZE, 0, (40 << 16) | 30);
  EXPECT_EQ(window.ClientWidth(), 30);
  EXPECT_EQ(window.ClientHeight(), 40);
  window.DestroyHandle();
}

TEST(QorWindowBinding, AMessageForADeletedObjectReachesTheDefaultProcedure) {
  test::ToolkitFixture fixture;
  auto doomed = std::make_unique<CountingWindow>("doomed", 0, 50, 50);
  ASSERT_TRUE(doomed->Create(false));
  // The handle is copied first because the object that knows it is about to be deleted.
  const HWND handle = doomed->Handle();
  doomed.reset();  // the handle lives on
  ASSERT_TRUE(minwin::IsWindow(handle));
  // The object no longer answers for the handle, even when a new one is made at the same address.
  EXPECT_EQ(minwin::GetWindowLongPtrA(handle, 0), 0);
  EXPECT_EQ(QorWindow::FromHandle(handle), nullptr);
  // The new object may land at the old address, which is why the count below must stay 0: the link
  // has to be cleared, not merely compared.
  CountingWindow successor("doomed", 0, 50, 50);
  EXPECT_EQ(minwin::SendMessageA(handle, minwin::WM_USER + 1, 0, 0), 0);
  EXPECT_EQ(successor.Count(minwin::WM_USER + 1), 0);
  // No object is left to destroy the handle, so it is done through the window layer directly.
  minwin::DestroyWindow(handle);
}

TEST(QorWindowChildren, ADuplicateIdIsRefusedAndTheFirstChildStays) {
  test::ToolkitFixture fixture;
  CountingWindow parent("parent", 0, 100, 100);
  // The first child is handed to the map, while the second stays in a unique_ptr because a refused
  // child still belongs to the caller.
  auto* first = new CountingWindow("child", minwin::WS_CHILD, 10, 10, &parent);
  // The id is set before Insert, as the map files a child under the id it has at that moment.
  first->SetId(5);
  auto second = std::make_unique<CountingWindow>("child", minwin::WS_CHILD, 10, 10, &parent);
  second->SetId(5);
  ASSERT_TRUE(parent.Children().Insert(first));
  EXPECT_FALSE(parent.Children().Insert(second.get()));
  EXPECT_FALSE(parent.Children().Insert(nullptr));
  EXPECT_EQ(parent.Children().Find(5), first);
  EXPECT_EQ(parent.Children().Size(), 1u);
}

TEST(QorWindowChildren, RemoveWindowHandsOnlyTheRegisteredWindowBackOnce) {
  test::ToolkitFixture fixture;
  CountingWindow parent("parent", 0, 100, 100);
  auto* registered = new CountingWindow("child", minwin::WS_CHILD, 10, 10, &parent);
  registered->SetId(5);
  // Same id and same parent, but not in the map, so a removal that looked at the id alone would
  // take out the wrong window.
  CountingWindow other("child", minwin::WS_CHILD, 10, 10, &parent);
  other.SetId(5);
  ASSERT_TRUE(parent.Children().Insert(registered));
  EXPECT_EQ(parent.Children().RemoveWindow(&other), 0) << "an id held by another window";
  EXPECT_EQ(parent.Children().Find(5), registered);
  EXPECT_EQ(parent.Children().RemoveWindow(nullptr), 0);
  // Ownership returns to the test here, since removal takes the child out of the map without
  // deleting it. The id read at the end relies on the object still being alive.
  std::unique_ptr<CountingWindow> owned(registered);
  EXPECT_EQ(parent.Children().RemoveWindow(registered), 1);
  EXPECT_EQ(parent.Children().RemoveWindow(registered), 0) << "already removed";
  EXPECT_EQ(parent.Children().Size(), 0u);
  EXPECT_EQ(registered->Id(), 5) << "the removed window is left alive";
}

TEST(QorWindowChildren, CloseChildDestroysTheHandleAndDeletesTheChild) {
  test::ToolkitFixture fixture;
  CountingWindow parent("parent", 0, 100, 100);
  ASSERT_TRUE(parent.Create(false));
  auto* child = new CountingWindow("child", minwin::WS_CHILD, 10, 10, &parent);
  child->SetId(9);
  ASSERT_TRUE(parent.Children().Insert(child));
  ASSERT_TRUE(child->Create(false));
  // After the close message the child pointer must not be used, so the handle is kept to check
  // that the window is gone.
  const HWND child_handle = child->Handle();
  EXPECT_EQ(parent.Children().FindByHandle(child_handle), child);
  // wParam names the child by id. The message both destroys the handle and empties the map entry,
  // so asking again for child 9 fails.
  minwin::SendMessageA(parent.Handle(), kCloseChildMessage, 9, 0);
  EXPECT_FALSE(minwin::IsWindow(child_handle));
  EXPECT_EQ(parent.Children().Find(9), nullptr);
  EXPECT_FALSE(parent.CloseChild(9));
  parent.DestroyHandle();
}

TEST(QorWindowRouting, RefusedSystemCommandsNeverReachTheProcedure) {
  test::ToolkitFixture fixture;
  CountingWindow window("fixed", 0, 100, 100, nullptr, kRefuseMove | kRefuseSize);
  ASSERT_TRUE(window.Create(false));
  EXPECT_EQ(minwin::SendMessageA(window.Handle(), minwin::WM_SYSCOMMAND, 0xF010, 0), 0);  // move
  // Windows uses the low four bits of a system command internally, so they must be masked off
  // before comparing: 0xF002 becomes 0xF000, the size command.
  EXPECT_EQ(minwin::SendMessageA(window.Handle(), minwin::WM_SYSCOMMAND, 0xF002, 0), 0);  // size, low bits set
  // The refusal happens before WindowProc, so overriding that method is no way to see or undo it.
  EXPECT_EQ(window.Count(minwin::WM_SYSCOMMAND), 0);
  minwin::SendMessageA(window.Handle(), minwin::WM_SYSCOMMAND, 0xF020, 0);  // minimise is allowed
  EXPECT_EQ(window.Count(minwin::WM_SYSCOMMAND), 1);
  window.DestroyHandle();
}

// An application object that counts activation messages, so a test can tell whether one sent
// elsewhere was redirected to it.
class CountingApp : public QorApp {
 public:
  explicit CountingApp(AppResources* resources)
      : QorApp(nullptr, "countingapp", 0, 0, 0, 640, 480, nullptr, 0, nullptr, nullptr, 0, 0, resources) {}
  LRESULT WindowProc(uint32_t message, WPARAM wParam, LPARAM lParam) override {
    if (message == minwin::WM_ACTIVATEAPP) ++activations;
    return QorApp::WindowProc(message, wParam, lParam);
  }
  int activations = 0;
};

TEST(QorWindowRouting, ActivateAppSentToAnyWindowReachesTheApplication) {
  test::ToolkitFixture fixture;
  AppResources resources("Arial");
  // The application gets no handle here; its object alone is enough for the redirected message to
  // reach it.
  CountingApp app(&resources);
  CountingWindow other("other", 0, 100, 100);
  ASSERT_TRUE(other.Create(false));
  minwin::SendMessageA(other.Handle(), minwin::WM_ACTIVATEAPP, 1, 0);
  EXPECT_EQ(app.activations, 1);
  // The message is redirected, not copied: the window it was sent to does not see it.
  EXPECT_EQ(other.Count(minwin::WM_ACTIVATEAPP), 0);
  other.DestroyHandle();
}

// Hands a made-up left press at (5, 5) to the mouse hook chain. An answer of 1 means the click is
// swallowed and 0 lets it through; with no hook installed the answer is 0. The struct can be a
// local because the call is finished before it returns.
LRESULT MouseThroughHook(HWND target) {
  minwin::MOUSEHOOKSTRUCT info{{5, 5}, target, 1, 0};
  return minwin::CallFirstHook(minwin::WH_MOUSE, minwin::HC_ACTION, minwin::WM_LBUTTONDOWN,
                               reinterpret_cast<LPARAM>(&info));
}

TEST(QorWindowModal, AModalWindowSwallowsClicksOnOlderWindowsOnly) {
  test::ToolkitFixture fixture;
  // Creation order is what this test turns on: older comes before the dialog, and control is made
  // after the dialog became modal.
  CountingWindow older("older", 0, 100, 100);
  ASSERT_TRUE(older.Create(false));
  CountingWindow dialog("dialog", 0, 100, 100);
  ASSERT_TRUE(dialog.Create(false));
  EXPECT_EQ(fixture.toolkit().modal_mouse_hook, 0u);
  // Pushing the first modal window installs the mouse hook; before that there is none.
  ASSERT_TRUE(QorWindow::PushModal(&dialog));
  EXPECT_NE(fixture.toolkit().modal_mouse_hook, 0u);
  EXPECT_EQ(TopModalWindowHandle(), dialog.Handle());
  CountingWindow control("control", 0, 20, 20);  // made while the dialog is on top
  ASSERT_TRUE(control.Create(false));

  // The older window is blocked, while the dialog and the window made after it still get their
  // clicks.
  EXPECT_EQ(MouseThroughHook(older.Handle()), 1);
  EXPECT_EQ(MouseThroughHook(dialog.Handle()), 0);
  EXPECT_EQ(MouseThroughHook(control.Handle()), 0);

  // Taking the last modal window off the stack removes the hook too, so the older window is
  // clickable again. A second removal finds nothing and answers false.
  EXPECT_TRUE(dialog.RemoveFromModalStack());
  EXPECT_EQ(fixture.toolkit().modal_mouse_hook, 0u);
  EXPECT_EQ(MouseThroughHook(older.Handle()), 0);
  EXPECT_FALSE(dialog.RemoveFromModalStack());
  control.DestroyHandle();
  dialog.DestroyHandle();
  older.DestroyHandle();
}

TEST(QorWindowModal, CancelModalStateSendsTheCancelToTheTopWindowUntilNoneIsLeft) {
  test::ToolkitFixture fixture;
  // True means that no modal window is left, which holds at once for an empty stack.
  EXPECT_TRUE(CancelModalState());
  CountingWindow dialog("dialog", 0, 100, 100);
  ASSERT_TRUE(dialog.Create(false));
  ASSERT_TRUE(QorWindow::PushModal(&dialog));
  // The dialog gets the cancel message but does not leave the stack on its own here, so the answer
  // is false until the test removes it. A caller repeats the call until it is true.
  EXPECT_FALSE(CancelModalState());
  EXPECT_EQ(dialog.Count(kCancelModeMessage), 1);
  dialog.RemoveFromModalStack();
  EXPECT_TRUE(CancelModalState());
  dialog.DestroyHandle();
}

TEST(QorWindowModal, ADeletedModalWindowLeavesTheStack) {
  test::ToolkitFixture fixture;
  auto dialog = std::make_unique<CountingWindow>("dialog", 0, 100, 100);
  ASSERT_TRUE(dialog->Create(false));
  const HWND handle = dialog->Handle();
  ASSERT_TRUE(QorWindow::PushModal(dialog.get()));
  // Deleting the object takes it off the stack and drops the hook, though its handle survives and
  // is destroyed separately below.
  dialog.reset();
  EXPECT_TRUE(fixture.toolkit().modal_stack.empty());
  EXPECT_EQ(fixture.toolkit().modal_mouse_hook, 0u);
  minwin::DestroyWindow(handle);
}

TEST(QorWindowShowWith, ShowingTheWindowShowsItsShowWithChildren) {
  test::ToolkitFixture fixture;
  CountingWindow window("host", 0, 100, 100);
  ASSERT_TRUE(window.Create(false));
  CountingWindow companion("companion", 0, 10, 10);
  ASSERT_TRUE(companion.Create(false));
  window.AddShowWithChild(&companion);
  // Adding the same window twice keeps one entry, so a single removal is enough to empty the list.
  window.AddShowWithChild(&companion);
  EXPECT_EQ(window.ShowWithList().size(), 1u);
  // The companion has no parent, so it becomes visible through the show-with list and not as a
  // child.
  window.Show(minwin::SW_SHOW);
  EXPECT_TRUE(minwin::IsWindowVisible(companion.Handle()));
  window.RemoveShowWithChild(&companion);
  EXPECT_TRUE(window.ShowWithList().empty());
  companion.DestroyHandle();
  window.DestroyHandle();
}

TEST(GamePalette, SystemColoursTakeTheEndsAndTheRestCarryNoCollapse) {
  test::ToolkitFixture fixture;
  const HDC dc = minwin::CreateCompatibleDC(0);
  // Twenty system colours means ten at each end of the palette, which the split further down
  // depends on.
  ASSERT_EQ(minwin::GetDeviceCaps(dc, minwin::NUMCOLORS), 20);
  // LOGPALETTE already contains one entry, so 255 more make room for 256.
  std::vector<uint8_t> storage(sizeof(minwin::LOGPALETTE) + 255 * sizeof(minwin::PALETTEENTRY));
  auto* logical = reinterpret_cast<minwin::LOGPALETTE*>(storage.data());
  logical->palVersion = 0x300;
  logical->palNumEntries = 256;
  for (int i = 0; i < 256; ++i) {
    // Red equals the index, so a shifted or swapped entry would show up in the comparison.
    logical->palPalEntry[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7, 0};
  }
  const HPALETTE palette = minwin::CreatePalette(logical);
  ASSERT_NE(palette, 0u);
  RealizeGamePalette(dc, palette);
  const HPALETTE game = fixture.toolkit().game_palette;
  ASSERT_NE(game, 0u);
  minwin::PALETTEENTRY entries[256] = {};
  minwin::PALETTEENTRY system[256] = {};
  ASSERT_EQ(minwin::GetPaletteEntries(game, 0, 256, entries), 256u);
  minwin::GetSystemPaletteEntries(dc, 0, 256, system);
  for (int i = 0; i < 256; ++i) {
    // Entries 0 to 9 and 246 to 255 belong to the system; 10 to 245 keep the caller's colours.
    const bool is_static = i < 10 || i >= 246;
    if (is_static) {
      EXPECT_EQ(entries[i].peRed, system[i].peRed) << i;
      EXPECT_EQ(entries[i].peFlags, 0) << i;
    } else {
      EXPECT_EQ(entries[i].peRed, i) << i;
      // PC_NOCOLLAPSE keeps a colour from being merged with a matching one already in the system
      // palette, so index i stays usable as index i.
      EXPECT_EQ(entries[i].peFlags, minwin::PC_NOCOLLAPSE) << i;
    }
  }
  ReleaseGamePalette(dc);
  EXPECT_EQ(fixture.toolkit().game_palette, 0u);
  minwin::DeleteDC(dc);
}

// A palette of 256 entries whose middle colours carry the green value: palettes are told apart by their
// colours, not their handles, since a palette freed may give its handle to the next one made.
HPALETTE GreenPalette(uint8_t green) {
  std::vector<uint8_t> storage(sizeof(minwin::LOGPALETTE) + 255 * sizeof(minwin::PALETTEENTRY));
  auto* logical = reinterpret_cast<minwin::LOGPALETTE*>(storage.data());
  logical->palVersion = 0x300;
  logical->palNumEntries = 256;
  // All entries share one green, so a single entry is enough to recognise the palette.
  for (int i = 0; i < 256; ++i) logical->palPalEntry[i] = {static_cast<uint8_t>(i), green, 7, 0};
  return minwin::CreatePalette(logical);
}

uint8_t GreenOfTheGamePalette(test::ToolkitFixture& fixture) {
  minwin::PALETTEENTRY entry{};
  // Entry 100 lies between 10 and 245, outside the system colours, so it keeps the caller's green.
  // A failed read gives 0, which is why the tests use 10 and 20.
  if (minwin::GetPaletteEntries(fixture.toolkit().game_palette, 100, 1, &entry) != 1) return 0;
  return entry.peGreen;
}

TEST(GamePalette, ANewPaletteReplacesTheRealisedOneAndANullOneLeavesNone) {
  test::ToolkitFixture fixture;
  const HDC dc = minwin::CreateCompatibleDC(0);
  RealizeGamePalette(dc, GreenPalette(10));
  ASSERT_NE(fixture.toolkit().game_palette, 0u);
  EXPECT_EQ(GreenOfTheGamePalette(fixture), 10);
  EXPECT_NE(fixture.toolkit().displaced_palette, 0u);
  // There is no release in between: realising a second palette replaces the first by itself, and
  // the displaced one is still remembered.
  RealizeGamePalette(dc, GreenPalette(20));
  EXPECT_NE(fixture.toolkit().game_palette, 0u);
  EXPECT_EQ(GreenOfTheGamePalette(fixture), 20);
  EXPECT_NE(fixture.toolkit().displaced_palette, 0u);
  // A null palette answers -1 and leaves neither a game palette nor a displaced one, so the
  // release that follows has nothing left to restore.
  EXPECT_EQ(RealizeGamePalette(dc, 0), -1);
  EXPECT_EQ(fixture.toolkit().game_palette, 0u);
  EXPECT_EQ(fixture.toolkit().displaced_palette, 0u);
  ReleaseGamePalette(dc);
  minwin::DeleteDC(dc);
}

}  // namespace
}  // namespace qor::ui

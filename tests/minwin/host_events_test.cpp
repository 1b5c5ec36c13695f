// Host events through the offscreen host window: the host's own keys, key and character translation,
// double clicks, mouse activation, pointer mapping and the takeover routing.
#include "minwin/host_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "minwin/hit_test.h"
#include "minwin/host_window.h"
#include "minwin/input_state.h"
#include "minwin/message_queue.h"
#include "minwin/screen_presentation.h"
#include "minwin/win32_messages.h"
#include "minwin/window_class.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_manager.h"
#include "support/host_window_fixture.h"

namespace qor::minwin {
namespace {

// Pushes SDL key, button and focus events at the host window and checks what comes out: the Win32
// messages handed out by retrieval, the key state, the active window, or the events a takeover
// client receives. SetUp opens the host, gives the focus to a 640 x 480 main window and drains the
// queue, so each test starts without leftovers. Keys are translated during retrieval, so where a
// test drains matters as much as what it pushes. The helpers filter one shared stream, and
// messages they were not asked for are gone afterwards.
constexpr WPARAM kScClose = 0xF060;

class HostEventsTest : public test::HostWindowFixture {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a host
    // or a main window.
    ASSERT_TRUE(OpenHost());
    main_ = Create(WS_VISIBLE, {0, 0, 640, 480});
    ASSERT_NE(main_, 0u);
    SetFocus(main_);
    Drain();
  }

  // The messages of the given kinds among what retrieval hands out.
  std::vector<MSG> DrainOf(std::initializer_list<UINT> kinds) {
    std::vector<MSG> out;
    // Drain empties the queue whatever the kinds, so two kinds that matter to one check must be
    // asked for in the same call. A kind listed twice would return its messages twice.
    for (const MSG& msg : Drain()) {
      for (UINT kind : kinds) {
        if (msg.message == kind) out.push_back(msg);
      }
    }
    return out;
  }
  std::vector<MSG> KeyMessages() {
    return DrainOf({WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_CHAR, WM_SYSCHAR, WM_SYSCOMMAND});
  }
  std::string Typed(std::initializer_list<std::pair<SDL_Scancode, bool>> keys) {
    // Pushes all the keys before retrieving anything. No modifier mask is passed, so Shift, Ctrl
    // and Caps Lock have to take effect through their own key events.
    for (auto [code, down] : keys) PushKey(code, down);
    std::string text;
    for (const MSG& msg : DrainOf({WM_CHAR})) text.push_back(static_cast<char>(msg.wParam));
    return text;
  }

  // The focused top-level window that key messages are addressed to. It is created anew for each
  // test.
  HWND main_ = 0;
};

TEST_F(HostEventsTest, AltEnterTogglesFullscreenOnceAndSwallowsItsEnterRelease) {
  PushKey(SDL_SCANCODE_LALT, true, SDL_KMOD_LALT);
  PushKey(SDL_SCANCODE_RETURN, true, SDL_KMOD_LALT);
  PushKey(SDL_SCANCODE_RETURN, true, SDL_KMOD_LALT, true);  // a repeat toggles nothing more
  PushKey(SDL_SCANCODE_LALT, false);
  PushKey(SDL_SCANCODE_RETURN, false);  // Alt already released: still swallowed
  // SDL may finish a fullscreen change asynchronously, so events are pumped before the window
  // flags are read.
  SDL_PumpEvents();
  EXPECT_NE(SDL_GetWindowFlags(GetHostWindow()) & SDL_WINDOW_FULLSCREEN, 0u);
  // Only Enter is ruled out; messages for the Alt key itself may be present.
  for (const MSG& msg : KeyMessages()) EXPECT_NE(msg.wParam, static_cast<WPARAM>(VK_RETURN)) << msg.message;
  // The next Enter is the game's again.
  PushKey(SDL_SCANCODE_RETURN, true);
  PushKey(SDL_SCANCODE_RETURN, false);
  const std::vector<MSG> keys = DrainOf({WM_KEYDOWN, WM_KEYUP});
  // One press and one release: the swallowing ended with the earlier release and does not carry
  // over to this pair.
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].wParam, static_cast<WPARAM>(VK_RETURN));
}

TEST_F(HostEventsTest, F12NeverReachesTheGame) {
  test::ScopedEnvironment path("QOR_SCREENSHOT_PATH", "/tmp/wh-never-written.bmp");
  PushKey(SDL_SCANCODE_F12, true);
  PushKey(SDL_SCANCODE_F12, false);
  EXPECT_TRUE(KeyMessages().empty());
  manager_->host.screenshot_path.clear();
}

TEST_F(HostEventsTest, AltF4PostsCloseAndTheGameSeesOnlyTheF4ReleaseAsASysKey) {
  // The window stays, so the keys after the close command still have a target.
  recorder_.React(main_, WM_SYSCOMMAND, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT{0}; });
  PushKey(SDL_SCANCODE_LALT, true, SDL_KMOD_LALT);
  PushKey(SDL_SCANCODE_F4, true, SDL_KMOD_LALT);
  PushKey(SDL_SCANCODE_F4, false, SDL_KMOD_LALT);
  std::vector<MSG> keys = KeyMessages();
  std::vector<MSG> f4;
  bool closed = false;
  for (const MSG& msg : keys) {
    if (msg.message == WM_SYSCOMMAND && msg.wParam == kScClose && msg.hwnd == main_) closed = true;
    // 115 is the virtual key code of F4. WM_SYSCOMMAND is left out because its wParam holds a
    // command, not a key.
    if (msg.message != WM_SYSCOMMAND && msg.wParam == 115) f4.push_back(msg);
  }
  EXPECT_TRUE(closed);
  // The press was turned into the close command, so only the release is left, and it is a system
  // key because Alt is still down.
  ASSERT_EQ(f4.size(), 1u);
  EXPECT_EQ(f4[0].message, WM_SYSKEYUP);
}

TEST_F(HostEventsTest, CharactersFollowShiftCapsLockAndControl) {
  EXPECT_EQ(Typed({{SDL_SCANCODE_LSHIFT, true}, {SDL_SCANCODE_1, true}, {SDL_SCANCODE_1, false},
                   {SDL_SCANCODE_LSHIFT, false}}),
            "!");
  // Caps Lock and Shift cancel each other, giving a lower-case letter. The second Caps Lock press
  // turns the toggle off again for the cases that follow.
  EXPECT_EQ(Typed({{SDL_SCANCODE_CAPSLOCK, true}, {SDL_SCANCODE_CAPSLOCK, false}, {SDL_SCANCODE_LSHIFT, true},
                   {SDL_SCANCODE_A, true}, {SDL_SCANCODE_A, false}, {SDL_SCANCODE_LSHIFT, false},
                   {SDL_SCANCODE_CAPSLOCK, true}, {SDL_SCANCODE_CAPSLOCK, false}}),
            "a");
  // Control with a letter gives its place in the alphabet: V is the 22nd letter, hence 0x16.
  EXPECT_EQ(Typed({{SDL_SCANCODE_LCTRL, true}, {SDL_SCANCODE_V, true}, {SDL_SCANCODE_V, false},
                   {SDL_SCANCODE_LCTRL, false}}),
            "\x16");
  EXPECT_EQ(Typed({{SDL_SCANCODE_SLASH, true}, {SDL_SCANCODE_SLASH, false}, {SDL_SCANCODE_KP_7, true},
                   {SDL_SCANCODE_KP_7, false}}),
            "/7");
}

TEST_F(HostEventsTest, AltLetterIsASysKeyWithoutACharacterAndF10AloneHasNoContextBit) {
  PushKey(SDL_SCANCODE_LALT, true, SDL_KMOD_LALT);
  PushKey(SDL_SCANCODE_A, true, SDL_KMOD_LALT);
  PushKey(SDL_SCANCODE_A, false, SDL_KMOD_LALT);
  // Keys are translated when retrieval reaches them, against the keyboard of that moment.
  std::vector<MSG> alt = DrainOf({WM_SYSKEYDOWN, WM_CHAR, WM_SYSCHAR});
  // Alt is released and its messages drained so that F10 below is tested alone.
  PushKey(SDL_SCANCODE_LALT, false);
  Drain();
  ASSERT_GE(alt.size(), 2u);
  // The first entry is the press of Alt itself, so the letter comes second.
  EXPECT_EQ(alt[1].message, WM_SYSKEYDOWN);
  EXPECT_EQ(alt[1].wParam, static_cast<WPARAM>('A'));
  // Bit 29 of lParam is the context code, set while Alt is held.
  EXPECT_NE(alt[1].lParam & (1 << 29), 0);
  for (const MSG& msg : alt) EXPECT_NE(msg.message, WM_CHAR);

  PushKey(SDL_SCANCODE_F10, true);
  const std::vector<MSG> f10 = DrainOf({WM_SYSKEYDOWN, WM_KEYDOWN});
  ASSERT_EQ(f10.size(), 1u);
  // F10 is a system key even without Alt; the clear context bit is what tells the two cases apart.
  EXPECT_EQ(f10[0].message, WM_SYSKEYDOWN);
  EXPECT_EQ(f10[0].lParam & (1 << 29), 0);
  // Bits 16 to 23 of lParam hold the scan code, which is 68 for F10.
  EXPECT_EQ((f10[0].lParam >> 16) & 0xFF, 68);
}

// The parameters are the milliseconds between the two presses, the horizontal distance in pixels
// and the message expected for the second press.
class DoubleClickTest : public HostEventsTest, public ::testing::WithParamInterface<std::tuple<uint64_t, float, UINT>> {};

TEST_P(DoubleClickTest, ASecondPressIsADoubleClickOnlyWithin500MsAnd2Pixels) {
  WindowClass* probe = manager_->classes.Find(kClassName);
  ASSERT_NE(probe, nullptr);
  // The main window already exists, so the style has to be honoured from the class record as it
  // stands at the time of the press.
  probe->style |= CS_DBLCLKS;
  const auto [gap, dx, second] = GetParam();
  PushButton(SDL_BUTTON_LEFT, true, 100, 100, 5000);
  PushButton(SDL_BUTTON_LEFT, false, 100, 100, 5010);
  // The gap counts from the first press, not from its release at 5010. With a gap of 501 the
  // second press comes 491 ms after the release and is still a plain press.
  PushButton(SDL_BUTTON_LEFT, true, 100 + dx, 100, 5000 + gap);
  const std::vector<MSG> presses = DrainOf({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
  ASSERT_EQ(presses.size(), 2u);
  EXPECT_EQ(presses[0].message, WM_LBUTTONDOWN);
  EXPECT_EQ(presses[1].message, second);
}

// The first case sits on the 2 pixel limit and still counts. The second is 1 ms too late, and the
// third is in time but 1 pixel too far.
INSTANTIATE_TEST_SUITE_P(Gaps, DoubleClickTest,
                         ::testing::Values(std::make_tuple(uint64_t{400}, 2.0f, WM_LBUTTONDBLCLK),
                                           std::make_tuple(uint64_t{501}, 0.0f, WM_LBUTTONDOWN),
                                           std::make_tuple(uint64_t{400}, 3.0f, WM_LBUTTONDOWN)));

TEST_F(HostEventsTest, WithoutTheClassStyleTwoQuickPressesAreTwoPlainPresses) {
  PushButton(SDL_BUTTON_LEFT, true, 100, 100, 5000);
  PushButton(SDL_BUTTON_LEFT, false, 100, 100, 5010);
  PushButton(SDL_BUTTON_LEFT, true, 100, 100, 5100);
  EXPECT_EQ(DrainOf({WM_LBUTTONDOWN}).size(), 2u);
}

TEST_F(HostEventsTest, NoActivateAndEatSwallowsThePressAndLeavesActivationAlone) {
  const HWND other = Create(WS_VISIBLE, {300, 300, 400, 400});
  // Puts the focus back on the main window in case creating the other one moved it; the last check
  // relies on this starting point.
  SetFocus(main_);
  Drain();
  // 4 is MA_NOACTIVATEANDEAT: do not activate, and discard the mouse message.
  recorder_.React(other, WM_MOUSEACTIVATE, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT{4}; });
  PushButton(SDL_BUTTON_LEFT, true, 350, 350, 7000);
  EXPECT_TRUE(DrainOf({WM_LBUTTONDOWN}).empty());
  EXPECT_EQ(GetActiveWindowRecord(), LookupWindow(main_));
}

TEST_F(HostEventsTest, APressOnAChildActivatesItsTopLevelWindowAndIsDelivered) {
  const HWND other = Create(WS_VISIBLE, {300, 300, 400, 400});
  const HWND child = Create(WS_CHILD | WS_VISIBLE, {10, 10, 50, 50}, other);
  SetFocus(main_);
  Drain();
  // The child covers 310 to 349 on the screen in both directions, so this point lands on it and
  // not just on its parent.
  PushButton(SDL_BUTTON_LEFT, true, 320, 320, 7000);
  const std::vector<MSG> presses = DrainOf({WM_LBUTTONDOWN});
  ASSERT_EQ(presses.size(), 1u);
  EXPECT_EQ(presses[0].hwnd, child);
  EXPECT_EQ(GetActiveWindowRecord(), LookupWindow(other));
}

TEST_F(HostEventsTest, PointsOnTheBarsMapToTheNearestEdgePixel) {
  // A wide window letterboxes the 640 x 480 surface with bars left and right.
  SDL_SetWindowSize(GetHostWindow(), 1280, 480);
  SDL_SyncWindow(GetHostWindow());
  SDL_PumpEvents();
  PumpHostEvents();
  RefreshPresentGeometry();
  // The surface keeps its scale of 1 and is centred, leaving bars of (1280 - 640) / 2 = 320
  // pixels. Here x becomes 10 - 320 = -310 and is held at 0.
  EXPECT_EQ(MapWindowToGame(10, 10), (POINT{0, 10}));
  // 1275 - 320 = 955 lies past the surface and is held at 639, the last column.
  EXPECT_EQ(MapWindowToGame(1275, 479.5f), (POINT{639, 479}));
  EXPECT_EQ(MapWindowToGame(640, 240), (POINT{320, 240}));
}

TEST_F(HostEventsTest, LosingFocusReleasesHeldShiftAndButton) {
  PushKey(SDL_SCANCODE_LSHIFT, true);
  PushButton(SDL_BUTTON_LEFT, true, 100, 100, 9000);
  Drain();
  // The high bit means the key is down. Without this check the zeros below could hold even if
  // Shift had never been registered.
  ASSERT_NE(GetKeyState(VK_SHIFT) & 0x8000, 0);
  SDL_Event focus{};
  focus.type = SDL_EVENT_WINDOW_FOCUS_GAINED;
  Push(focus);
  focus.type = SDL_EVENT_WINDOW_FOCUS_LOST;
  Push(focus);
  // Comparing the whole value with zero demands that the toggle bit is clear as well as the down
  // bit.
  EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
  EXPECT_EQ(GetKeyState(VK_LBUTTON), 0);
}

// A takeover client that records what reaches it.
class RecordingClient : public takeover::Client {
 public:
  // Stores a copy of the event, so the list can be examined after the call has returned.
  void OnPlatformEvent(const SDL_Event& event) override { events.push_back(event); }
  std::vector<SDL_Event> events;
};

TEST_F(HostEventsTest, ATakeoverClientGetsEverythingButAltEnterAndAltF4WhichBecomesACloseRequest) {
  RecordingClient client;
  // The client is a local passed by pointer, so EndTakeover has to run before it goes out of
  // scope.
  ASSERT_TRUE(BeginTakeover(&client));
  PushKey(SDL_SCANCODE_A, true);
  PushKey(SDL_SCANCODE_RETURN, true, SDL_KMOD_LALT);
  PushKey(SDL_SCANCODE_RETURN, false, SDL_KMOD_LALT);
  PushKey(SDL_SCANCODE_F4, true, SDL_KMOD_LALT);
  PushKey(SDL_SCANCODE_F4, false, SDL_KMOD_LALT);
  PushButton(SDL_BUTTON_LEFT, true, 10, 10, 100);
  std::vector<uint32_t> types;
  for (const SDL_Event& event : client.events) {
    // Window events are dropped except the close request, which is one of the results under test.
    if ((event.type >= SDL_EVENT_WINDOW_FIRST && event.type <= SDL_EVENT_WINDOW_LAST &&
         event.type != SDL_EVENT_WINDOW_CLOSE_REQUESTED) ||
        event.type == SDL_EVENT_MOUSE_MOTION) {
      continue;  // what SDL itself adds
    }
    types.push_back(event.type);
  }
  // Six events were pushed. Both Alt+Enter events and the F4 release are withheld, and the F4
  // press arrives as the close request.
  EXPECT_EQ(types, (std::vector<uint32_t>{SDL_EVENT_KEY_DOWN, SDL_EVENT_WINDOW_CLOSE_REQUESTED,
                                          SDL_EVENT_MOUSE_BUTTON_DOWN}));
  // The kinds drained here include WM_SYSCOMMAND, so this also shows that no close command has
  // been posted yet.
  EXPECT_TRUE(KeyMessages().empty());  // nothing reached the game meanwhile

  recorder_.React(main_, WM_SYSCOMMAND, [](HWND, UINT, WPARAM, LPARAM) { return LRESULT{0}; });
  // The close request reaches the game only now, as a single command to the main window. The
  // reaction is set beforehand so that the command finds it in place.
  EndTakeover();
  const std::vector<MSG> close = DrainOf({WM_SYSCOMMAND});
  ASSERT_EQ(close.size(), 1u);
  EXPECT_EQ(close[0].wParam, kScClose);
  EXPECT_EQ(close[0].hwnd, main_);
}

}  // namespace
}  // namespace qor::minwin

// The battle presentation host: which video drivers can show a battle, how host events become the screen's
// input records, the takeover of the host window, and a live battle driven through the real host and screen.
#include "native/space_battle/battle_presentation_host.h"

#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_init.h>
#include <SDL3/SDL_properties.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "battle/battle.h"
#include "core/base/campaign.h"
#include "flow/battle_flow.h"
#include "flow/live_battle_session.h"
#include "native/space_battle/pack_sprite_source.h"
#include "sim/player_controller.h"
#include "support/battle_fixture.h"
#include "support/flow_game.h"
#include "support/colour_picture.h"
#include "support/host_window_fixture.h"
#include "support/recording_battle_host.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace qor::native::space_battle {
namespace {

// Whatever an earlier case of this process started must not decide what a case sees; each host window
// made counts one start of video.
void StopVideo() {
  for (int i = 0; i < 64 && SDL_WasInit(SDL_INIT_VIDEO) != 0; ++i) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Sets the video driver SDL will start with for a scope: SDL_VIDEO_DRIVER in the environment as SDL keeps
// it (its own copy of the process's, taken once), with no hint over it.
class ScopedVideoDriver {
 public:
  explicit ScopedVideoDriver(const char* driver) {
    SDL_Environment* environment = SDL_GetEnvironment();
    if (const char* previous = SDL_GetEnvironmentVariable(environment, kName)) previous_ = previous;
    Set(driver);
  }
  ~ScopedVideoDriver() { Set(previous_.has_value() ? previous_->c_str() : nullptr); }
  ScopedVideoDriver(const ScopedVideoDriver&) = delete;
  ScopedVideoDriver& operator=(const ScopedVideoDriver&) = delete;

 private:
  static constexpr const char* kName = "SDL_VIDEO_DRIVER";
  static void Set(const char* driver) {
    SDL_Environment* environment = SDL_GetEnvironment();
    if (driver != nullptr) {
      SDL_SetEnvironmentVariable(environment, kName, driver, true);
    } else {
      SDL_UnsetEnvironmentVariable(environment, kName);
    }
    SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
  }
  std::optional<std::string> previous_;
};

TEST(HasVideoOutputTest, BeforeVideoStartsOnlyTheDriversThatShowNothingAreRefused) {
  StopVideo();
  ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  // The older name of the variable, which a headless caller sets too, is out of the way until its own case.
  SDL_Environment* environment = SDL_GetEnvironment();
  std::optional<std::string> older;
  if (const char* value = SDL_GetEnvironmentVariable(environment, "SDL_VIDEODRIVER")) older = value;
  SDL_UnsetEnvironmentVariable(environment, "SDL_VIDEODRIVER");
  struct Case {
    const char* driver;
    bool capable;
  };
  for (const Case& c : {Case{"dummy", false}, Case{"DUMMY", false}, Case{"offscreen", false}, Case{"x11", true},
                        Case{"wayland", true}, Case{nullptr, true}}) {
    ScopedVideoDriver driver(c.driver);
    EXPECT_EQ(HasVideoOutput(), c.capable) << (c.driver ? c.driver : "unset");
    EXPECT_EQ(BattlePresentationHost().ScreenCapable(), c.capable) << (c.driver ? c.driver : "unset");
  }
  // Without the variable, a driver the program chose through SDL's hint counts the same.
  ScopedVideoDriver unset(nullptr);
  SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "dummy");
  EXPECT_FALSE(HasVideoOutput());
  SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
  // The older name of the variable, when the newer one says nothing.
  SDL_SetEnvironmentVariable(environment, "SDL_VIDEODRIVER", "offscreen", true);
  EXPECT_FALSE(HasVideoOutput());
  {
    ScopedVideoDriver newer("x11");
    EXPECT_TRUE(HasVideoOutput());
  }
  SDL_UnsetEnvironmentVariable(environment, "SDL_VIDEODRIVER");
  EXPECT_TRUE(HasVideoOutput());
  if (older.has_value()) SDL_SetEnvironmentVariable(environment, "SDL_VIDEODRIVER", older->c_str(), true);
}

// A key, window or pointer event as SDL delivers it.
SDL_Event Event(SDL_EventType type) {
  SDL_Event event{};
  event.type = type;
  return event;
}

SDL_Event KeyEvent(SDL_Scancode code, bool down) {
  SDL_Event event = Event(down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP);
  event.key.scancode = code;
  event.key.down = down;
  return event;
}

SDL_Event ButtonEvent(uint8_t button, bool down, float x, float y) {
  SDL_Event event = Event(down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP);
  event.button.button = button;
  event.button.down = down;
  event.button.x = x;
  event.button.y = y;
  return event;
}

TEST(TranslatePlatformEventTest, KeysWindowEventsAndTextBecomeTheirRecords) {
  struct Case {
    SDL_Event event;
    uint8_t kind;
    uint8_t key;
    uint8_t down;
  };
  const Case cases[] = {
      {KeyEvent(SDL_SCANCODE_ESCAPE, true), BattleHostEvent::kKey, 49, 1},
      {KeyEvent(SDL_SCANCODE_ESCAPE, false), BattleHostEvent::kKey, 49, 0},
      {KeyEvent(SDL_SCANCODE_A, true), BattleHostEvent::kKey, 1, 1},
      {KeyEvent(SDL_SCANCODE_Z, true), BattleHostEvent::kKey, 26, 1},
      {KeyEvent(SDL_SCANCODE_0, true), BattleHostEvent::kKey, 27, 1},
      {KeyEvent(SDL_SCANCODE_9, true), BattleHostEvent::kKey, 36, 1},
      {KeyEvent(SDL_SCANCODE_F12, true), BattleHostEvent::kKey, 48, 1},
      {KeyEvent(SDL_SCANCODE_SPACE, true), BattleHostEvent::kKey, 51, 1},
      {KeyEvent(SDL_SCANCODE_KP_ENTER, true), BattleHostEvent::kKey, 52, 1},
      {KeyEvent(SDL_SCANCODE_RGUI, true), BattleHostEvent::kKey, 75, 1},
      {Event(SDL_EVENT_WINDOW_CLOSE_REQUESTED), BattleHostEvent::kClose, 0, 0},
      {Event(SDL_EVENT_QUIT), BattleHostEvent::kClose, 0, 0},
      {Event(SDL_EVENT_WINDOW_FOCUS_LOST), BattleHostEvent::kFocusLost, 0, 0},
      {Event(SDL_EVENT_WINDOW_MINIMIZED), BattleHostEvent::kFocusLost, 0, 0},
      {Event(SDL_EVENT_WINDOW_RESIZED), BattleHostEvent::kLayout, 0, 0},
      {Event(SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED), BattleHostEvent::kLayout, 0, 0},
  };
  for (const Case& c : cases) {
    uint8_t buttons = 0;
    const std::optional<BattleHostEvent> record = TranslatePlatformEvent(c.event, nullptr, nullptr, buttons);
    ASSERT_TRUE(record.has_value()) << c.event.type;
    EXPECT_EQ(record->kind, c.kind) << c.event.type;
    EXPECT_EQ(record->key, c.key) << c.event.type;
    EXPECT_EQ(record->down, c.down) << c.event.type;
  }
  uint8_t buttons = 0;
  for (const SDL_Event& none : {KeyEvent(SDL_SCANCODE_CAPSLOCK, true), Event(SDL_EVENT_WINDOW_EXPOSED),
                                ButtonEvent(SDL_BUTTON_X1, true, 1, 1)}) {
    EXPECT_FALSE(TranslatePlatformEvent(none, nullptr, nullptr, buttons).has_value()) << none.type;
  }
  SDL_Event text = Event(SDL_EVENT_TEXT_INPUT);
  text.text.text = "\xc3\xa9";
  const std::optional<BattleHostEvent> typed = TranslatePlatformEvent(text, nullptr, nullptr, buttons);
  ASSERT_TRUE(typed.has_value());
  EXPECT_EQ(typed->kind, BattleHostEvent::kText);
  EXPECT_EQ(typed->text, "\xc3\xa9");
}

TEST(TranslatePlatformEventTest, KeysCarryTheirRepeatAndModifiersAndLayoutsTheViewport) {
  uint8_t buttons = 0;
  SDL_Event key = KeyEvent(SDL_SCANCODE_H, true);
  key.key.repeat = true;
  key.key.mod = SDL_KMOD_LSHIFT | SDL_KMOD_RGUI | SDL_KMOD_LALT;
  const std::optional<BattleHostEvent> held = TranslatePlatformEvent(key, nullptr, nullptr, buttons);
  ASSERT_TRUE(held.has_value());
  EXPECT_EQ(held->repeat, 1);
  EXPECT_EQ(held->modifiers, BattleHostEvent::kShift | BattleHostEvent::kControl | BattleHostEvent::kAlt);
  key.key.repeat = false;
  key.key.mod = SDL_KMOD_RCTRL;
  const std::optional<BattleHostEvent> first = TranslatePlatformEvent(key, nullptr, nullptr, buttons);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->repeat, 0);
  EXPECT_EQ(first->modifiers, BattleHostEvent::kControl);
  // Without a window nothing can be read: the record carries the screen's starting viewport.
  const std::optional<BattleHostEvent> layout =
      TranslatePlatformEvent(Event(SDL_EVENT_WINDOW_RESIZED), nullptr, nullptr, buttons);
  ASSERT_TRUE(layout.has_value());
  EXPECT_EQ(layout->viewport, ViewportInfo{});
}

TEST(TranslatePlatformEventTest, PointerButtonsKeepTheHeldBitsUntilReleasedOrFocusIsLost) {
  uint8_t buttons = 0;
  const std::optional<BattleHostEvent> left = TranslatePlatformEvent(ButtonEvent(SDL_BUTTON_LEFT, true, 12.5f, 40),
                                                                     nullptr, nullptr, buttons);
  ASSERT_TRUE(left.has_value());
  EXPECT_EQ(left->kind, BattleHostEvent::kPointerButton);
  EXPECT_EQ(left->button, BattleHostEvent::kLeftButton);
  EXPECT_EQ(left->clicks, 1);
  EXPECT_EQ(left->down, 1);
  EXPECT_FLOAT_EQ(left->x, 12.5f);  // no window: positions pass unchanged
  EXPECT_FLOAT_EQ(left->y, 40);
  const std::optional<BattleHostEvent> right =
      TranslatePlatformEvent(ButtonEvent(SDL_BUTTON_RIGHT, true, 0, 0), nullptr, nullptr, buttons);
  ASSERT_TRUE(right.has_value());
  EXPECT_EQ(right->button, BattleHostEvent::kRightButton);
  EXPECT_EQ(buttons, 1 | 2);
  SDL_Event motion = Event(SDL_EVENT_MOUSE_MOTION);
  const std::optional<BattleHostEvent> moved = TranslatePlatformEvent(motion, nullptr, nullptr, buttons);
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(moved->held, 1 | 2);
  SDL_Event middle = ButtonEvent(SDL_BUTTON_MIDDLE, true, 0, 0);
  middle.button.clicks = 2;
  const std::optional<BattleHostEvent> pressed = TranslatePlatformEvent(middle, nullptr, nullptr, buttons);
  ASSERT_TRUE(pressed.has_value());
  EXPECT_EQ(pressed->button, BattleHostEvent::kMiddleButton);
  EXPECT_EQ(pressed->clicks, 2);
  EXPECT_EQ(buttons, 1 | 2 | 4);
  TranslatePlatformEvent(ButtonEvent(SDL_BUTTON_MIDDLE, false, 0, 0), nullptr, nullptr, buttons);
  EXPECT_FALSE(TranslatePlatformEvent(ButtonEvent(SDL_BUTTON_X1, true, 0, 0), nullptr, nullptr, buttons).has_value());
  const std::optional<BattleHostEvent> up =
      TranslatePlatformEvent(ButtonEvent(SDL_BUTTON_LEFT, false, 0, 0), nullptr, nullptr, buttons);
  ASSERT_TRUE(up.has_value());
  EXPECT_EQ(up->down, 0);
  EXPECT_EQ(buttons, 2);
  TranslatePlatformEvent(Event(SDL_EVENT_WINDOW_FOCUS_LOST), nullptr, nullptr, buttons);
  EXPECT_EQ(buttons, 0);

  SDL_Event wheel = Event(SDL_EVENT_MOUSE_WHEEL);
  wheel.wheel.y = 2;
  wheel.wheel.x = 0.5f;
  wheel.wheel.mouse_x = 5;
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  const std::optional<BattleHostEvent> turned = TranslatePlatformEvent(wheel, nullptr, nullptr, buttons);
  ASSERT_TRUE(turned.has_value());
  EXPECT_EQ(turned->kind, BattleHostEvent::kWheel);
  EXPECT_FLOAT_EQ(turned->wheel, -2);
  EXPECT_FLOAT_EQ(turned->wheelX, -0.5f);
  EXPECT_EQ(turned->precise, 1);  // the horizontal half step
  EXPECT_FLOAT_EQ(turned->x, 5);
}

class BattlePresentationHostTest : public test::HostWindowFixture {
 protected:
  BattlePresentationHostTest() { config_.Set("window_scale", "1"); }
  ~BattlePresentationHostTest() override { host_.Close(); }

  // Records of the kinds the test looks at, leaving out what SDL adds on its own.
  static std::vector<BattleHostEvent> Of(std::vector<BattleHostEvent> records, std::vector<uint8_t> kinds) {
    std::vector<BattleHostEvent> out;
    for (BattleHostEvent& record : records) {
      for (const uint8_t kind : kinds) {
        if (record.kind == kind) out.push_back(std::move(record));
      }
    }
    return out;
  }

  BattlePresentationHost host_;
};

TEST_F(BattlePresentationHostTest, OpeningTakesTheWindowOnceAndClosingGivesItBackWithTheRendererAsItWas) {
  ASSERT_TRUE(OpenHost());
  EXPECT_FALSE(host_.ScreenCapable());  // a running offscreen driver shows no one a battle
  SDL_Renderer* renderer = minwin::GetHostRenderer();
  SDL_SetRenderDrawColor(renderer, 10, 20, 30, 40);
  ASSERT_TRUE(host_.Open());
  ASSERT_TRUE(host_.Open());
  EXPECT_TRUE(host_.IsOpen());
  EXPECT_EQ(manager_->host.client, &host_);
  // One layout record however often it was opened, so the first frame fits the window.
  const std::vector<BattleHostEvent> first = host_.TakeEvents();
  EXPECT_EQ(Of(first, {BattleHostEvent::kLayout}).size(), 1u);
  EXPECT_EQ(host_.CurrentViewMetrics().width, 640);
  EXPECT_EQ(host_.CurrentViewMetrics().height, 480);

  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  host_.Close();
  EXPECT_FALSE(host_.IsOpen());
  EXPECT_EQ(manager_->host.client, nullptr);
  uint8_t r = 0, g = 0, b = 0, a = 0;
  SDL_GetRenderDrawColor(renderer, &r, &g, &b, &a);
  EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{10, 20, 30, 40}));
  host_.Close();  // a second close does nothing
}

TEST_F(BattlePresentationHostTest, HostEventsQueueInOrderWhileItOwnsTheWindowAndAltF4ArrivesAsAClose) {
  ASSERT_TRUE(OpenHost());
  ASSERT_TRUE(host_.Open());
  host_.TakeEvents();
  PushKey(SDL_SCANCODE_ESCAPE, true);
  PushKey(SDL_SCANCODE_ESCAPE, false);
  PushButton(SDL_BUTTON_LEFT, true, 100, 50, 10);
  PushKey(SDL_SCANCODE_F4, true, SDL_KMOD_LALT);
  const std::vector<BattleHostEvent> records =
      Of(host_.TakeEvents(), {BattleHostEvent::kKey, BattleHostEvent::kPointerButton, BattleHostEvent::kClose});
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].kind, BattleHostEvent::kKey);
  EXPECT_EQ(records[0].key, 49);
  EXPECT_EQ(records[0].down, 1);
  EXPECT_EQ(records[1].down, 0);
  EXPECT_EQ(records[2].kind, BattleHostEvent::kPointerButton);
  EXPECT_FLOAT_EQ(records[2].x, 100);
  EXPECT_FLOAT_EQ(records[2].y, 50);
  EXPECT_EQ(records[3].kind, BattleHostEvent::kClose);
  host_.Close();
  // Given back, the window's events go to the emulated desktop again.
  PushKey(SDL_SCANCODE_ESCAPE, true);
  EXPECT_TRUE(host_.TakeEvents().empty());
}

TEST(TranslatePlatformEventTest, ButtonsFourAndFiveGiveNothingAndTheOthersKeepTheirBitsUntilFocusIsLost) {
  uint8_t buttons = 0;
  struct Case {
    uint8_t sdl;
    int32_t index;
    uint8_t bits;  // held afterwards
  };
  for (const Case& c : {Case{SDL_BUTTON_LEFT, 0, 1}, Case{SDL_BUTTON_MIDDLE, 2, 1 | 4}, Case{SDL_BUTTON_RIGHT, 1, 1 | 2 | 4}}) {
    const std::optional<BattleHostEvent> record = TranslatePlatformEvent(ButtonEvent(c.sdl, true, 3, 4), nullptr, nullptr, buttons);
    ASSERT_TRUE(record.has_value()) << int(c.sdl);
    EXPECT_EQ(record->button, c.index) << int(c.sdl);
    EXPECT_EQ(buttons, c.bits) << int(c.sdl);
  }
  TranslatePlatformEvent(ButtonEvent(SDL_BUTTON_MIDDLE, false, 3, 4), nullptr, nullptr, buttons);
  TranslatePlatformEvent(ButtonEvent(SDL_BUTTON_RIGHT, false, 3, 4), nullptr, nullptr, buttons);
  EXPECT_EQ(buttons, 1);
  for (const uint8_t extra : {SDL_BUTTON_X1, SDL_BUTTON_X2}) {
    EXPECT_FALSE(TranslatePlatformEvent(ButtonEvent(extra, true, 3, 4), nullptr, nullptr, buttons).has_value());
    EXPECT_FALSE(TranslatePlatformEvent(ButtonEvent(extra, false, 3, 4), nullptr, nullptr, buttons).has_value());
    EXPECT_EQ(buttons, 1);
  }
  // The pointer leaving the window is a move to (-1, -1) that still says what is held.
  const std::optional<BattleHostEvent> left =
      TranslatePlatformEvent(Event(SDL_EVENT_WINDOW_MOUSE_LEAVE), nullptr, nullptr, buttons);
  ASSERT_TRUE(left.has_value());
  EXPECT_EQ(left->kind, BattleHostEvent::kPointerMotion);
  EXPECT_FLOAT_EQ(left->x, -1);
  EXPECT_FLOAT_EQ(left->y, -1);
  EXPECT_EQ(left->held, 1);
  // Focus lost with the left button held: nothing stays held.
  const std::optional<BattleHostEvent> lost =
      TranslatePlatformEvent(Event(SDL_EVENT_WINDOW_FOCUS_LOST), nullptr, nullptr, buttons);
  ASSERT_TRUE(lost.has_value());
  EXPECT_EQ(lost->kind, BattleHostEvent::kFocusLost);
  EXPECT_EQ(buttons, 0);
  const std::optional<BattleHostEvent> moved = TranslatePlatformEvent(Event(SDL_EVENT_MOUSE_MOTION), nullptr, nullptr, buttons);
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(moved->held, 0);
}

TEST(TranslatePlatformEventTest, WheelStepsTurnWithTheFlippedDirectionAndOnlyPartStepsArePrecise) {
  struct Case {
    float x, y;
    bool flipped;
    float dx, dy;
    uint8_t precise;
  };
  for (const Case& c : {Case{0, 1, true, 0, -1, 0}, Case{0, 1, false, 0, 1, 0}, Case{0, 0.5f, false, 0, 0.5f, 1},
                        Case{-2, 0, true, 2, 0, 0}, Case{0.25f, 3, false, 0.25f, 3, 1}}) {
    SDL_Event wheel = Event(SDL_EVENT_MOUSE_WHEEL);
    wheel.wheel.x = c.x;
    wheel.wheel.y = c.y;
    wheel.wheel.direction = c.flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    uint8_t buttons = 0;
    const std::optional<BattleHostEvent> record = TranslatePlatformEvent(wheel, nullptr, nullptr, buttons);
    ASSERT_TRUE(record.has_value());
    EXPECT_FLOAT_EQ(record->wheelX, c.dx) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(record->wheel, c.dy) << c.x << "," << c.y;
    EXPECT_EQ(record->precise, c.precise) << c.x << "," << c.y;
  }
}

TEST(BattleKeyFromScancodeTest, EnterKeysShareACodeAsDoControlAndSystemKeysAndLettersIgnoreShift) {
  struct Case {
    SDL_Scancode code;
    uint8_t key;
  };
  for (const Case& c : {Case{SDL_SCANCODE_RETURN, 52}, Case{SDL_SCANCODE_KP_ENTER, 52}, Case{SDL_SCANCODE_RCTRL, 75},
                        Case{SDL_SCANCODE_LGUI, 75}, Case{SDL_SCANCODE_LCTRL, 75}, Case{SDL_SCANCODE_RSHIFT, 74},
                        Case{SDL_SCANCODE_RALT, 76}, Case{SDL_SCANCODE_DELETE, 54}, Case{SDL_SCANCODE_PAGEDOWN, 59},
                        Case{SDL_SCANCODE_DOWN, 63}, Case{SDL_SCANCODE_GRAVE, 71}, Case{SDL_SCANCODE_KP_MINUS, 73},
                        Case{SDL_SCANCODE_F1, 37}, Case{SDL_SCANCODE_1, 28}, Case{SDL_SCANCODE_KP_1, 0},
                        Case{SDL_SCANCODE_F13, 0}}) {
    EXPECT_EQ(BattleKeyFromScancode(c.code), c.key) << SDL_GetScancodeName(c.code);
  }
  for (int letter = 0; letter < 26; ++letter) {
    SDL_Event key = KeyEvent(static_cast<SDL_Scancode>(SDL_SCANCODE_A + letter), true);
    key.key.mod = SDL_KMOD_RSHIFT;
    uint8_t buttons = 0;
    const std::optional<BattleHostEvent> record = TranslatePlatformEvent(key, nullptr, nullptr, buttons);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->key, letter + 1);
    EXPECT_EQ(record->modifiers, BattleHostEvent::kShift);
  }
}

// A software renderer over a surface twice the window's size stands for a window on a display of pixel
// density 2.
TEST_F(BattlePresentationHostTest, PointerPositionsAreScaledFromWindowPointsToOutputPixels) {
  ASSERT_TRUE(OpenHost());
  SDL_Window* window = SDL_CreateWindow("points", 1280, 720, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr);
  SDL_Surface* surface = SDL_CreateSurface(2560, 1440, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  ASSERT_NE(renderer, nullptr);
  uint8_t buttons = 0;
  SDL_Event motion = Event(SDL_EVENT_MOUSE_MOTION);
  motion.motion.x = 100;
  motion.motion.y = 50;
  const std::optional<BattleHostEvent> moved = TranslatePlatformEvent(motion, window, renderer, buttons);
  ASSERT_TRUE(moved.has_value());
  EXPECT_FLOAT_EQ(moved->x, 200);
  EXPECT_FLOAT_EQ(moved->y, 100);
  const std::optional<BattleHostEvent> pressed =
      TranslatePlatformEvent(ButtonEvent(SDL_BUTTON_LEFT, true, 640, 360), window, renderer, buttons);
  ASSERT_TRUE(pressed.has_value());
  EXPECT_FLOAT_EQ(pressed->x, 1280);
  EXPECT_FLOAT_EQ(pressed->y, 720);
  const std::optional<BattleHostEvent> layout =
      TranslatePlatformEvent(Event(SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED), window, renderer, buttons);
  ASSERT_TRUE(layout.has_value());
  EXPECT_EQ(layout->viewport.width, 2560);
  EXPECT_EQ(layout->viewport.height, 1440);
  SDL_DestroyRenderer(renderer);
  SDL_DestroySurface(surface);
  SDL_DestroyWindow(window);
}

TEST_F(BattlePresentationHostTest, TheUiScaleIsAPositiveEnvironmentNumberElseTheDisplayScaleAtLeastOne) {
  ASSERT_TRUE(OpenHost());
  SDL_Window* window = minwin::GetHostWindow();
  const float display = std::max(SDL_GetWindowDisplayScale(window), 1.0f);
  struct Case {
    const char* text;
    float scale;
  };
  for (const Case& c : {Case{nullptr, display}, Case{"0", display}, Case{"-1", display}, Case{"x", display},
                        Case{"1.5", 1.5f}, Case{"0.75", 0.75f}}) {
    test::ScopedEnvironment scale("QOR_BATTLE_UI_SCALE", c.text);
    EXPECT_FLOAT_EQ(host_.CurrentViewMetrics().uiScale, c.scale) << (c.text ? c.text : "unset");
  }
  const ViewportInfo metrics = host_.CurrentViewMetrics();
  EXPECT_EQ(metrics.width, 640);
  EXPECT_EQ(metrics.height, 480);
  EXPECT_FLOAT_EQ(metrics.pixelDensity, 1);
  // Without both the window and its renderer, the defaults, whatever the environment says.
  test::ScopedEnvironment scale("QOR_BATTLE_UI_SCALE", "2");
  EXPECT_EQ(CurrentViewMetrics(nullptr, nullptr), ViewportInfo{});
  EXPECT_EQ(CurrentViewMetrics(window, nullptr), ViewportInfo{});
  EXPECT_EQ(CurrentViewMetrics(nullptr, minwin::GetHostRenderer()), ViewportInfo{});
}

TEST_F(BattlePresentationHostTest, OpeningTwiceQueuesOneLayoutRecordOfTheCurrentMetrics) {
  ASSERT_TRUE(OpenHost());
  test::ScopedEnvironment scale("QOR_BATTLE_UI_SCALE", "1.25");
  ASSERT_TRUE(host_.Open());
  ASSERT_TRUE(host_.Open());
  const std::vector<BattleHostEvent> records = host_.TakeEvents();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].kind, BattleHostEvent::kLayout);
  EXPECT_EQ(records[0].viewport, host_.CurrentViewMetrics());
  EXPECT_FLOAT_EQ(records[0].viewport.uiScale, 1.25f);
  EXPECT_TRUE(host_.TakeEvents().empty());
  // Opened again after a close, the queue is primed afresh and the held buttons are forgotten.
  PushButton(SDL_BUTTON_LEFT, true, 10, 10, 5);
  EXPECT_EQ(host_.HeldButtons(), 1);
  host_.Close();
  ASSERT_TRUE(host_.Open());
  EXPECT_EQ(host_.HeldButtons(), 0);
  EXPECT_EQ(Of(host_.TakeEvents(), {BattleHostEvent::kLayout, BattleHostEvent::kPointerButton}).size(), 1u);
}

TEST_F(BattlePresentationHostTest, ClosingRestoresTheRenderersVsyncColourAndBlendAndLiftsTheClip) {
  ASSERT_TRUE(OpenHost());
  SDL_Renderer* renderer = minwin::GetHostRenderer();
  int vsync_before = -7;
  ASSERT_TRUE(SDL_GetRenderVSync(renderer, &vsync_before));
  SDL_SetRenderDrawColor(renderer, 10, 20, 30, 40);
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_ADD);
  ASSERT_TRUE(host_.Open());
  // A frame draws with its own colour, blend and clip.
  battle_ui::Canvas canvas;
  canvas.PushClip({10, 10, 50, 50});
  canvas.FillRect({0, 0, 100, 100}, battle_ui::Color{0xFF00FF00});
  host_.PresentDrawList(canvas);
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_MOD);
  const SDL_Rect clip{1, 2, 3, 4};
  SDL_SetRenderClipRect(renderer, &clip);
  host_.Close();
  int vsync = -9;
  SDL_GetRenderVSync(renderer, &vsync);
  EXPECT_EQ(vsync, vsync_before);
  uint8_t r = 0, g = 0, b = 0, a = 0;
  SDL_GetRenderDrawColor(renderer, &r, &g, &b, &a);
  EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{10, 20, 30, 40}));
  SDL_BlendMode blend = SDL_BLENDMODE_NONE;
  SDL_GetRenderDrawBlendMode(renderer, &blend);
  EXPECT_EQ(blend, SDL_BLENDMODE_ADD);
  EXPECT_FALSE(SDL_RenderClipEnabled(renderer));
  // Closed, nothing more happens: not a second restore, not a present.
  SDL_SetRenderDrawColor(renderer, 1, 2, 3, 4);
  host_.Close();
  host_.PresentDrawList(canvas);
  SDL_GetRenderDrawColor(renderer, &r, &g, &b, &a);
  EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(manager_->host.client, nullptr);
}

TEST_F(BattlePresentationHostTest, TheFirstFrameTakesNoTimeAStallAtMostAQuarterSecondAndACloseEndsTheFrames) {
  ASSERT_TRUE(OpenHost());
  double now = 100;
  host_.SetClock([&now] { return now; });
  std::unique_ptr<battle::Battle> battle = battle::Battle::Create(test::TwoFleetSetup(), battle::BattleOptions{});
  test::RecordingBattleHost owner;
  std::unique_ptr<BattleScreenView> view = host_.CreateScreen(*battle, BattleScreenOptions{}, owner);
  auto* hosted = dynamic_cast<HostedBattleScreen*>(view.get());
  ASSERT_NE(hosted, nullptr);
  battle_ui::BattleScreen& screen = hosted->GetScreen();
  ASSERT_TRUE(host_.Open());
  EXPECT_TRUE(host_.RunBattleFrame(screen));
  EXPECT_EQ(screen.Clock(), 0);
  EXPECT_EQ(screen.Viewport().width, 640);  // the layout record reached it
  now = 102;
  EXPECT_TRUE(host_.RunBattleFrame(screen));
  EXPECT_DOUBLE_EQ(screen.Clock(), 0.25);
  const size_t drawn = host_.FrameCanvas().Commands().size();
  ASSERT_GT(drawn, 0u);
  // A close request: no tick, nothing drawn, and the owner is told to leave.
  Push(Event(SDL_EVENT_QUIT));
  now = 102.1;
  EXPECT_FALSE(host_.RunBattleFrame(screen));
  EXPECT_DOUBLE_EQ(screen.Clock(), 0.25);
  EXPECT_EQ(host_.FrameCanvas().Commands().size(), drawn);
  host_.Close();
  // Reopened, the clock starts again.
  ASSERT_TRUE(screen.TakeMenuRequest());
  ASSERT_TRUE(host_.Open());
  now = 500;
  EXPECT_TRUE(host_.RunBattleFrame(screen));
  EXPECT_DOUBLE_EQ(screen.Clock(), 0.25);
}

TEST_F(BattlePresentationHostTest, ASpritePackThatDoesNotLoadIsReportedOnceAndLeavesTheSilhouettes) {
  test::TempDir empty;
  test::ScopedEnvironment no_hd("QOR_NO_HD", nullptr);
  test::ScopedEnvironment folder("QOR_TACTICAL_SPRITE_DIR", empty.path().string().c_str());
  testing::internal::CaptureStderr();
  battle_ui::SpriteCatalog& first = host_.SharedSpriteSource();
  battle_ui::SpriteCatalog& second = host_.SharedSpriteSource();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(dynamic_cast<PackSpriteSource*>(&first), nullptr);
  const std::string start = "space battle: sprite pack " + empty.path().string() + " not loaded (";
  EXPECT_EQ(err.rfind(start, 0), 0u) << err;
  EXPECT_TRUE(err.ends_with("); drawing silhouettes\n")) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  // No folder at all is no pack and nothing to report.
  BattlePresentationHost other;
  test::ScopedEnvironment none("QOR_TACTICAL_SPRITE_DIR", nullptr);
  testing::internal::CaptureStderr();
  other.SharedSpriteSource();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Two discs and a rectangle over black, as a capture would hold them, with lines on the first row and across
// the rows where a capture of 1280 wide reads its first band of rows back and its second.
battle_ui::Canvas CaptureScene() {
  battle_ui::Canvas canvas;
  canvas.FillRect({0, 0, 640, 1}, battle_ui::Color{0xFFF0A020});
  canvas.FillRect({320, 11, 640, 2}, battle_ui::Color{0xFFA020F0});
  canvas.FillRect({100, 80, 400, 200}, battle_ui::Color{0xFF3060C0});
  canvas.FillCircle({900, 400}, 120, battle_ui::Color{0xFF20E0F0});
  canvas.FillCircle({300, 600}, 60, battle_ui::Color{0x8040FF40});
  return canvas;
}

TEST_F(BattlePresentationHostTest, ACaptureIsThePngOfTheReplayAtItsSizeAndItsFailuresAreSaid) {
  test::TempDir dir;
  const battle_ui::Canvas canvas = CaptureScene();
  // Without a renderer: false, silently.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(host_.CaptureDrawListToPng(canvas, 1280, 720, dir.File("none.png")));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(OpenHost());
  const std::string path = dir.File("shot.png");
  ASSERT_TRUE(host_.CaptureDrawListToPng(canvas, 1280, 720, path));
  const std::optional<test::ColourPicture> saved = test::ReadColourPng(path);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->width, 1280);
  EXPECT_EQ(saved->height, 720);
  // The same list replayed on a target of that size and read back.
  SDL_Renderer* renderer = minwin::GetHostRenderer();
  SDL_Texture* target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 1280, 720);
  ASSERT_NE(target, nullptr);
  SDL_SetRenderTarget(renderer, target);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  CanvasReplayer replayer(host_.SharedTextAtlas(), host_.SharedSpriteSource());
  replayer.Replay(renderer, canvas);
  const std::optional<test::ColourPicture> replayed = test::ReadTarget(renderer);
  SDL_SetRenderTarget(renderer, nullptr);
  SDL_DestroyTexture(target);
  ASSERT_TRUE(replayed.has_value());
  EXPECT_EQ(saved->pixels, replayed->pixels);
  EXPECT_EQ(saved->At(250, 180), 0xC06030FFu);
  EXPECT_EQ(saved->At(5, 5), 0x000000FFu);
  EXPECT_EQ(saved->At(5, 0), 0x20A0F0FFu);
  // A folder that is not there: said, false, nothing left behind, and nothing drawn on the new target of that
  // size, which stays as it was made.
  const std::string unwritable = dir.File("missing/shot.png");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(host_.CaptureDrawListToPng(canvas, 64, 48, unwritable));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "space battle: cannot save " + unwritable + ": No such file or directory\n");
  SDL_SetRenderTarget(renderer, host_.OffscreenTarget());
  const std::optional<test::ColourPicture> untouched = test::ReadTarget(renderer);
  SDL_SetRenderTarget(renderer, nullptr);
  ASSERT_TRUE(untouched.has_value());
  EXPECT_EQ(untouched->width, 64);
  EXPECT_EQ(std::count(untouched->pixels.begin(), untouched->pixels.end(), 0), 64 * 48 * 4);
  // A size no target can have.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(host_.CaptureDrawListToPng(canvas, 0, 720, path));
  EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("space battle: cannot create a 0x720 capture target: ", 0), 0u);
}

TEST_F(BattlePresentationHostTest, TheOffscreenTargetIsKeptForTheSameSizeAndReplacedForAnother) {
  const battle_ui::Canvas canvas = CaptureScene();
  host_.RenderDrawListOffscreen(canvas, 320, 200);  // no renderer: nothing
  EXPECT_EQ(host_.OffscreenTarget(), nullptr);
  ASSERT_TRUE(OpenHost());
  host_.RenderDrawListOffscreen(canvas, 320, 200);
  SDL_Texture* first = host_.OffscreenTarget();
  ASSERT_NE(first, nullptr);
  // Each texture made has properties of its own: the same ones mean the same texture.
  const SDL_PropertiesID made = SDL_GetTextureProperties(first);
  host_.RenderDrawListOffscreen(canvas, 320, 200);
  ASSERT_NE(host_.OffscreenTarget(), nullptr);
  EXPECT_EQ(SDL_GetTextureProperties(host_.OffscreenTarget()), made);
  host_.RenderDrawListOffscreen(canvas, 640, 400);
  ASSERT_NE(host_.OffscreenTarget(), nullptr);
  EXPECT_NE(SDL_GetTextureProperties(host_.OffscreenTarget()), made);
  float w = 0;
  float h = 0;
  ASSERT_TRUE(SDL_GetTextureSize(host_.OffscreenTarget(), &w, &h));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 400);
  // The window is the target again afterwards, and closing drops the cached one.
  EXPECT_EQ(SDL_GetRenderTarget(minwin::GetHostRenderer()), nullptr);
  ASSERT_TRUE(host_.Open());
  host_.Close();
  EXPECT_EQ(host_.OffscreenTarget(), nullptr);
}

// A live battle over the real host and screen: Escape raises the pause menu, and its "Get Immediate
// Result" button, clicked on the host window, resolves the battle within a few frames.
TEST_F(BattlePresentationHostTest, ALiveBattleIsPausedThroughEscapeAndResolvedFromTheMenu) {
  ASSERT_TRUE(OpenHost());
  Campaign& campaign = CurrentCampaign();
  BattlePresentation* previous = campaign.Install<BattlePresentation>(&host_);
  battle::BattleOptions options;
  options.aiControlled = {0, 1};
  std::unique_ptr<battle::Battle> battle = battle::Battle::Create(test::TwoFleetSetup(), options);
  ASSERT_NE(battle, nullptr);
  {
    LiveBattleSession session(*battle, 0, false);
    ASSERT_NE(session.GetScreen(), nullptr);
    EXPECT_EQ(session.FrameStep(), 0);
    EXPECT_TRUE(host_.IsOpen());
    // The frame reached the window: the middle of the first filled shape the screen drew (a unit's class
    // marker at this zoom) is no longer the cleared black.
    auto* screen = dynamic_cast<HostedBattleScreen*>(session.GetScreen());
    ASSERT_NE(screen, nullptr);
    const battle_ui::PolygonCmd* shape = nullptr;
    for (const battle_ui::DrawCommand& command : screen->GetCanvas().Commands()) {
      shape = std::get_if<battle_ui::PolygonCmd>(&command);
      if (shape != nullptr && shape->points.size() >= 3) break;
      shape = nullptr;
    }
    ASSERT_NE(shape, nullptr);
    const battle_ui::Vec2 middle{(shape->points[0].x + shape->points[1].x + shape->points[2].x) / 3,
                                 (shape->points[0].y + shape->points[1].y + shape->points[2].y) / 3};
    EXPECT_NE(OutputPixel(static_cast<int>(middle.x), static_cast<int>(middle.y)), 0u);
    PushKey(SDL_SCANCODE_ESCAPE, true);
    session.FrameStep();
    ASSERT_TRUE(session.MenuOpen());
    // The middle of the menu's third button on the 640 x 480 view: the panel at (170, 120), its content 6
    // in and 6 below the 22-pixel title bar, the buttons 8 further in, 32 high and 40 apart.
    PushButton(SDL_BUTTON_LEFT, true, 320, 248, 100);
    PushButton(SDL_BUTTON_LEFT, false, 320, 248, 120);
    int32_t finished = 0;
    for (int frame = 0; frame < 200 && finished == 0; ++frame) finished = session.FrameStep();
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(battle->IsFinished());
    EXPECT_EQ(battle->GetOptions().aiControlled[0], 1);
  }
  EXPECT_FALSE(host_.IsOpen());  // the session gave the window back
  campaign.Install<BattlePresentation>(previous);
}

// A game of the flow's tests with the host installed on its campaign, a battle placed and the human side
// answering Take Command.
testing::AssertionResult StartTakenCommandBattle(test::FlowGame& game, BattlePresentationHost& host) {
  game.campaign().Install<BattlePresentation>(&host);
  game.shell().human_answer = PlayerController::kChoiceTakeCommand;
  if (game.Start(1) != 1) return testing::AssertionFailure() << "the game did not start";
  if (!game.PlaceBattle()) return testing::AssertionFailure() << "no battle could be placed";
  return testing::AssertionSuccess();
}

// Take Command where the video driver shows nothing: the flow resolves the battle without the screen and
// says why, and the host never starts video for it.
TEST(BattlePresentationHostFlowTest, TakeCommandUnderTheDummyDriverIsResolvedHeadlessForWantOfARenderer) {
  StopVideo();
  ScopedVideoDriver driver("dummy");
  test::ScopedEnvironment smoke("QOR_LIVE_BATTLE_SMOKE", nullptr);
  BattlePresentationHost host;
  test::FlowGame game;
  ASSERT_TRUE(StartTakenCommandBattle(game, host));
  testing::internal::CaptureStderr();
  const std::vector<int32_t> states = game.RunBattles();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "battle: Take Command resolved headless: no SDL renderer for the battle screen\n");
  const std::vector<int32_t> expected = {2, 3, 4, 5, 6, 8, 21, 23, 9, 10, 11, 4, 12, 2};
  EXPECT_EQ(states, expected);
  EXPECT_FALSE(host.IsOpen());
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  game.campaign().Install<BattlePresentation>(nullptr);
}

// The whole road of a battle fought on screen, on the real host window: the flow opens the screen, the
// player pauses it with Escape, asks to quit and thinks better of it, takes the immediate result from the
// menu, and the flow goes back to strategy with the window given back.
TEST_F(BattlePresentationHostTest, TheFlowFightsATakenCommandOnTheHostWindowUntilTheMenuResolvesIt) {
  ASSERT_TRUE(OpenHost());
  // The offscreen driver shows no one a battle: the smoke switch lets this one be fought live.
  test::ScopedEnvironment smoke("QOR_LIVE_BATTLE_SMOKE", "1");
  test::FlowGame game;
  ASSERT_TRUE(StartTakenCommandBattle(game, host_));
  testing::internal::CaptureStderr();
  std::vector<int32_t> states = game.RunBattles(kFlowTact);
  ASSERT_EQ(states.back(), kFlowTact);
  EXPECT_TRUE(host_.IsOpen());
  EXPECT_EQ(manager_->host.client, &host_);
  // The screen starts paused: frames go by and the battle stands.
  for (int frame = 0; frame < 5; ++frame) game.flow().Step(nullptr);
  ASSERT_NE(game.flow().GetSession(), nullptr);
  battle::Battle& battle = game.flow().GetSession()->GetBattle();
  EXPECT_EQ(battle.CurrentTick(), 0);
  PushKey(SDL_SCANCODE_ESCAPE, true);
  game.flow().Step(nullptr);
  EXPECT_TRUE(game.flow().GetSession()->MenuOpen());
  // "Quit game", the menu's fourth button, gives the window back and asks for the quit question; the
  // question cancelled (the application never left the battle), the next frame takes the window again.
  PushButton(SDL_BUTTON_LEFT, true, 320, 288, 100);
  PushButton(SDL_BUTTON_LEFT, false, 320, 288, 110);
  game.flow().Step(nullptr);
  ASSERT_FALSE(game.shell().phases.empty());
  EXPECT_EQ(game.shell().phases.back(), kPhaseQuitQuestion);
  EXPECT_FALSE(host_.IsOpen());
  EXPECT_EQ(manager_->host.client, nullptr);
  game.flow().Step(nullptr);
  EXPECT_TRUE(host_.IsOpen());
  EXPECT_EQ(manager_->host.client, &host_);
  PushKey(SDL_SCANCODE_ESCAPE, true);
  game.flow().Step(nullptr);
  EXPECT_TRUE(game.flow().GetSession()->MenuOpen());
  PushButton(SDL_BUTTON_LEFT, true, 320, 248, 200);  // "Get Immediate Result", as laid out above
  PushButton(SDL_BUTTON_LEFT, false, 320, 248, 210);
  const std::vector<int32_t> rest = game.RunBattles();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "");
  states.insert(states.end(), rest.begin() + 1, rest.end());
  const std::vector<int32_t> expected = {2, 3, 4, 5, 6, 7, 20, 22, 9, 10, 11, 4, 12, 2};
  EXPECT_EQ(states, expected);
  EXPECT_FALSE(host_.IsOpen());
  EXPECT_EQ(manager_->host.client, nullptr);
  game.campaign().Install<BattlePresentation>(nullptr);
}

}  // namespace
}  // namespace qor::native::space_battle

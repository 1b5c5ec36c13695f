// The battle presentation host: which video drivers can show a battle, how host events become the screen's
// input records, the takeover of the host window, and a live battle driven through the real host and screen.
#include "native/space_battle/battle_presentation_host.h"

#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_init.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "battle/battle.h"
#include "core/base/campaign.h"
#include "flow/battle_flow.h"
#include "flow/live_battle_session.h"
#include "sim/player_controller.h"
#include "support/battle_fixture.h"
#include "support/flow_game.h"
#include "support/host_window_fixture.h"
#include "support/scoped_environment.h"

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
  EXPECT_EQ(game.shell().phases.back(), LiveBattleSession::kQuitPhase);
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

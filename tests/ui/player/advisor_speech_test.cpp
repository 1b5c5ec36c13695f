// The advisor speaking on the real strategic screen: a session's human with its side advisor, the galaxy
// window's two stages, synthetic sprite libraries in slots 9 and 13; the speech hooks swallow and interrupt
// input that comes through the window layer, and a script's last step asks for the action the advisor runs.
#include "ui/player/speech_hooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/campaign.h"
#include "install/pe_image_builder.h"
#include "install/strategy_screen_art.h"
#include "minwin/config_store.h"
#include "minwin/message_delivery.h"
#include "minwin/message_queue.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "sim/game_step_driver.h"
#include "support/art_library.h"
#include "support/fake_host.h"
#include "support/game_window_fixture.h"
#include "support/test_host.h"
#include "support/test_platform.h"
#include "support/test_players.h"
#include "ui/map/galaxy_window.h"
#include "ui/player/animation_step.h"
#include "ui/player/human_player.h"
#include "ui/player/player_functions.h"
#include "ui/player/quillit_script.h"
#include "ui/player/side_advisor.h"
#include "ui/player/sprite_stage.h"
#include "ui/player/standard_human_player_parts.h"
#include "ui/toolkit/text_ref_loader.h"

namespace qor::player {
namespace {

// Bits 31 and 30 of a keystroke lParam say that the key is going up and was down before, and the
// low word is a repeat count of 1. A release therefore carries 0xC0000001.
constexpr minwin::LPARAM kReleased = static_cast<minwin::LPARAM>(0xC0000001u);
// Only the repeat count is set. Bit 31 is clear, which makes this a press.
constexpr minwin::LPARAM kPressed = 1;

// Script headers (kind, step resource, default p1, default p2) and the steps they name.
constexpr uint16_t kWaitScript = 700;    // kind 0x05, delay 3 by default
constexpr uint16_t kActionScript = 701;  // kind 0x11: pending action kind 2, action 1
constexpr uint16_t kWaitStep = 710;
constexpr uint16_t kActionStep = 711;
constexpr uint16_t kFigure = 100;

// A test shell that builds a real human player for the human kind and leaves other kinds to the
// base. The tests need this player because its advisor is the SideAdvisor that CurrentAdvisor()
// must return.
class HumanShell : public test::TestShell {
 public:
  std::unique_ptr<PlayerController> CreateController(int32_t kind, int32_t side) override {
    if (kind == PlayerController::kHumanKind) return MakeHumanPlayer(side, parts_);
    return TestShell::CreateController(kind, side);
  }

 private:
  StandardHumanPlayerParts parts_;
};

// Builds a playable strategic screen in its constructor, so each test starts with a session, a
// shown and focused galaxy window and an idle advisor. The helpers read the advisor's interrupted
// bit, find a figure on its stage and drain the message queue through the installed hooks.
class AdvisorSpeechTest : public ::testing::Test {
 protected:
  // The order matters: the libraries are opened first, then the session starts, then the slot
  // lookup goes on top of the session's own platform. The window comes last, because it draws on
  // all of these.
  AdvisorSpeechTest() {
    platform_.load_text = [](TextRef ref, int size, char* buffer) {
      return ui::TextRefLoaderCallback(ref, size, buffer);
    };
    install::AddStrategyScreenArt(art_, texts_);
    EXPECT_NE(fixture_.OpenArt(art_, "strategy.dll", 7), nullptr);
    EXPECT_NE(fixture_.OpenArt(texts_, "texts.dll", 2), nullptr);
    // The same scripts in both libraries; only the figure's grey tells them apart.
    for (auto [library, grey] : {std::pair{&sprites_, uint8_t{50}}, std::pair{&introduction_, uint8_t{90}}}) {
      // The top left pixel is 0, the figure's key colour, and the other three are grey. The hit
      // test can then tell a miss at (0, 0) from a hit at (1, 0).
      library->Bitmap(kFigure, install::GreyDib(2, 2, {0, grey, grey, grey}));
      // In header order this is kind 0x05, step resource 710, p1 = 3 and p2 = 0, so the delay of 3
      // comes from the header unless a script entry overrides it.
      library->RcData(kWaitScript, install::U16Bytes({AnimationStep05::kKind, kWaitStep, 3, 0}));
      library->RcData(kActionScript, install::U16Bytes({AnimationStep11::kKind, kActionStep, 2, 1}));
      library->RcData(kWaitStep, install::U16Bytes({0, kFigure}));
      library->RcData(kActionStep, install::U16Bytes({kFigure}));
    }
    const minwin::HMODULE sprites = fixture_.OpenArt(sprites_, "sprites.dll", 9);
    const minwin::HMODULE introduction = fixture_.OpenArt(introduction_, "introduction.dll", 13);
    EXPECT_NE(sprites, nullptr);
    EXPECT_NE(introduction, nullptr);
    // The store that was installed before is kept so the destructor can put it back, as the
    // installed store is shared by the whole process.
    previous_store_ = minwin::InstallConfigStore(&store_);
    // InstallStepDriver takes the driver over and returns a plain pointer to it. The fixture owns
    // nothing here and gets the driver back through TakeStepDriver.
    driver_ = InstallStepDriver(CurrentCampaign(), std::make_unique<GameStepDriver>(CurrentCampaign(), shell_));
    driver_->NewGameSession(kLocalGameKind, 1);
    services_ = std::make_unique<test::TestGameServices>();
    services_->step_count = [] { return 5; };
    // The session puts a platform of its own: the sprite libraries go above it.
    libraries_ = std::make_unique<test::TestPlatform>();
    // Slots other than 9 and 13 answer null. The handles are captured by value, so the lookup does
    // not depend on constructor locals.
    libraries_->find_resource_module = [sprites, introduction](int32_t slot) -> os::HMODULE {
      return slot == 9 ? sprites : slot == 13 ? introduction : nullptr;
    };
    window_ = std::make_unique<map::GalaxyWindow>(nullptr, 0, 0, 640, 480, &fixture_.app(), 1, 0);
    EXPECT_TRUE(window_->Create(false));
    window_->Show(minwin::SW_SHOW);
    // Messages left from creating and showing the window are used up here, so that Delivered()
    // later sees only what a test queued.
    fixture_.Pump();
    // Key messages go to the focus window. Without this the keys that a test expects to pass would
    // have no target.
    minwin::SetFocus(window_->Handle());
  }
  // Takes things down in the reverse order of the setup. The window goes while the libraries and
  // the session it draws on still exist, and the driver goes while shell_, a member, is still
  // alive.
  ~AdvisorSpeechTest() override {
    window_->DestroyHandle();
    window_.reset();
    libraries_.reset();
    services_.reset();
    TakeStepDriver(CurrentCampaign()).reset();
    minwin::InstallConfigStore(previous_store_);
  }

  SideAdvisor& Advisor() {
    auto* advisor = dynamic_cast<SideAdvisor*>(CurrentAdvisor());
    EXPECT_NE(advisor, nullptr);
    return *advisor;
  }
  // The hooks only raise this bit in the advisor's state word; the advisor's next Tick acts on it.
  bool Interrupted() { return (Advisor().GetStateWord() & AdvisorBase::kInterrupted) != 0; }
  // Masks out the one bit and writes the rest of the state word back unchanged.
  void ClearInterrupted() { Advisor().SetStateWord(Advisor().GetStateWord() & ~AdvisorBase::kInterrupted); }
  // Each figure lives on its own stage: the advisor's on the advisor stage, and every other id is
  // looked up on the second stage.
  SpriteAnimator& Figure(int32_t id) {
    SpriteStage* stage = id == kAdvisorAnimator ? window_->AdvisorStage() : window_->SecondStage();
    return *stage->Animator(id);
  }
  // The input and key messages retrieval hands out, dispatched.
  std::vector<uint32_t> Delivered() {
    // Hooks run while a message is being retrieved, so a swallowed message never shows up in this
    // list. Mouse moves and paints are dispatched but not recorded. Nothing is translated, so a
    // key press adds no WM_CHAR.
    std::vector<uint32_t> out;
    minwin::MSG message{};
    // The guard ends the loop after 1000 messages, so a window that keeps producing messages
    // cannot hang the test.
    for (int guard = 0; guard < 1000 && minwin::PeekMessageA(&message, 0, 0, 0, minwin::PM_REMOVE) != 0; ++guard) {
      const uint32_t m = message.message;
      if ((m >= minwin::WM_KEYDOWN && m <= minwin::WM_SYSKEYUP) ||
          (m >= minwin::WM_LBUTTONDOWN && m <= minwin::WM_MBUTTONDBLCLK)) {
        out.push_back(m);
      }
      minwin::DispatchMessageA(&message);
    }
    return out;
  }
  static void QueueKey(int32_t key, bool down) { test::GameWindowFixture::QueueKey(key, down); }
  // Takes the button first, while the fixture's function takes it last.
  static void QueueButton(int32_t button, int32_t x, int32_t y) { test::GameWindowFixture::QueueClick(x, y, button); }

  test::GameWindowFixture fixture_;
  test::InstalledFakeHost host_{fixture_.toolkit().manager()};
  test::TestPlatform platform_;
  HumanShell shell_;
  test::ArtLibrary art_;
  test::ArtLibrary texts_;
  test::ArtLibrary sprites_;
  test::ArtLibrary introduction_;
  minwin::ConfigStore store_;
  minwin::ConfigStore* previous_store_ = nullptr;
  GameStepDriver* driver_ = nullptr;
  std::unique_ptr<test::TestGameServices> services_;
  std::unique_ptr<test::TestPlatform> libraries_;
  std::unique_ptr<map::GalaxyWindow> window_;
};

// First calls the two hook procedures directly, case by case, and then sends the same kinds of
// input through the queue, which shows that the hooks are really installed and removed.
TEST_F(AdvisorSpeechTest, TheHooksSwallowPressesAndReleasesAndOnlyAnEscReleaseOrAPressInterrupts) {
  ASSERT_EQ(AdvisorIsSpeaking(), 0);
  AdvisorInstallHooks();
  EXPECT_EQ(AdvisorIsSpeaking(), 1);
  struct Case {
    const char* name;
    minwin::INT code;
    minwin::WPARAM message;
    minwin::LRESULT swallowed;
    bool interrupts;
  };
  // Code 0 is HC_ACTION, a message being removed from the queue, and code 3 is HC_NOREMOVE, a mere
  // peek. A press that is peeked and then removed would be seen twice, so only the removal counts.
  for (const Case& c : {Case{"left press", 0, 0x201, 1, true}, Case{"right press", 0, 0x204, 1, true},
                        Case{"left release", 0, 0x202, 1, false}, Case{"right release", 0, 0x205, 1, false},
                        Case{"double click", 0, 0x203, 0, false}, Case{"move", 0, 0x200, 0, false},
                        Case{"a peek at a press", 3, 0x201, 0, false}}) {
    SCOPED_TRACE(c.name);
    // The hooks set the bit and do not clear it, so without this a press would make the next case
    // look like an interruption too.
    ClearInterrupted();
    minwin::MOUSEHOOKSTRUCT info{};
    EXPECT_EQ(AdvisorMouseHook(c.code, c.message, reinterpret_cast<minwin::LPARAM>(&info)), c.swallowed);
    EXPECT_EQ(Interrupted(), c.interrupts);
  }
  struct Key {
    const char* name;
    minwin::INT code;
    minwin::WPARAM key;
    minwin::LPARAM data;
    bool interrupts;
  };
  // Only one combination interrupts: code 0, key 27 and the release bit. With code -1 the key is
  // still swallowed, but it is not taken as an interruption.
  for (const Key& k : {Key{"Esc release", 0, 27, kReleased, true}, Key{"Esc press", 0, 27, kPressed, false},
                       Key{"another release", 0, 'A', kReleased, false},
                       Key{"Esc release with a negative code", -1, 27, kReleased, false}}) {
    SCOPED_TRACE(k.name);
    ClearInterrupted();
    EXPECT_EQ(AdvisorKeyboardHook(k.code, k.key, k.data), 1) << "every key is swallowed while speaking";
    EXPECT_EQ(Interrupted(), k.interrupts);
  }
  // Through the window layer: a click on the map and the Esc key reach no window, and each interrupts.
  ClearInterrupted();
  // A click queues a press and a release. Both are swallowed, and the press is what sets the bit.
  QueueButton(1, 300, 200);
  EXPECT_EQ(Delivered(), std::vector<uint32_t>{});
  EXPECT_TRUE(Interrupted());
  ClearInterrupted();
  QueueKey(27, true);
  EXPECT_EQ(Delivered(), std::vector<uint32_t>{});
  EXPECT_FALSE(Interrupted()) << "the press does not";
  QueueKey(27, false);
  EXPECT_EQ(Delivered(), std::vector<uint32_t>{});
  EXPECT_TRUE(Interrupted());
  AdvisorRemoveHooks();
  // The same click as before now yields both of its messages, so the empty lists above were the
  // work of the hooks and not of a window that gets no input.
  QueueButton(1, 300, 200);
  EXPECT_EQ(Delivered(), (std::vector<uint32_t>{minwin::WM_LBUTTONDOWN, minwin::WM_LBUTTONUP})) << "removed";
}

// Follows the state of one installation: speaking, interrupted, figures stopped, hooks removed.
// The end of speech and the removal of the hooks are separate steps, and keys and mouse are let
// through at different ones.
TEST_F(AdvisorSpeechTest, AnInterruptionStopsBothFiguresOncePerInstallationThenKeysPass) {
  SideAdvisor& advisor = Advisor();
  advisor.SetPendingAction(2, 12);
  advisor.Tick();
  ASSERT_EQ(AdvisorIsSpeaking(), 1) << "action 12 installs the hooks";
  for (int32_t id : {kAdvisorAnimator, kSecondAnimator}) {
    // The high word names the library slot and the low word the resource: 9 << 16 | 710. A queued
    // step on each figure is what the interruption has to clear away.
    Figure(id).QueueStep(AnimationStep05::kKind, 9u << 16 | kWaitStep, nullptr, 50, 0, 1);
  }
  QueueKey(27, false);
  EXPECT_EQ(Delivered(), std::vector<uint32_t>{});
  ASSERT_TRUE(Interrupted());
  // One tick consumes the interrupted bit, ends the speaking state and empties both queues. The
  // hook itself did none of this.
  advisor.Tick();  // the state step sees the interruption
  EXPECT_FALSE(Interrupted());
  EXPECT_EQ(AdvisorIsSpeaking(), 0);
  for (int32_t id : {kAdvisorAnimator, kSecondAnimator}) {
    EXPECT_EQ(Figure(id).QueuedSteps(), 0u) << id;
    // A fresh step is put in as a probe: if the end of speech stopped the figures a second time,
    // this step would vanish.
    Figure(id).QueueStep(AnimationStep05::kKind, 9u << 16 | kWaitStep, nullptr, 50, 0, 1);
  }
  AdvisorSpeechEnded();
  EXPECT_EQ(Figure(kAdvisorAnimator).QueuedSteps(), 1u) << "stopped once per installation";
  QueueKey('A', true);
  EXPECT_EQ(Delivered(), (std::vector<uint32_t>{minwin::WM_KEYDOWN})) << "keys pass once the figures stopped";
  QueueButton(1, 300, 200);
  EXPECT_EQ(Delivered(), std::vector<uint32_t>{}) << "the mouse stays held until the hooks go";
  // Installing again re-arms the stop, so the probe step that outlived the previous call is
  // cleared by the next one.
  AdvisorInstallHooks();
  AdvisorSpeechEnded();
  EXPECT_EQ(Figure(kAdvisorAnimator).QueuedSteps(), 0u) << "a new installation stops them again";
  // A vote notice held during the speech is let go at its end.
  AdvisorSetNoticePending(1);
  EXPECT_EQ(advisor.GetNoticePending(), 1);
  // Action 13 is the counterpart of 12: within one tick it lets the notice go and removes the
  // hooks, after which the click below gets through.
  advisor.SetPendingAction(2, 13);
  advisor.Tick();
  EXPECT_EQ(advisor.GetNoticePending(), 0);
  QueueButton(1, 300, 200);
  EXPECT_EQ(Delivered(), (std::vector<uint32_t>{minwin::WM_LBUTTONDOWN, minwin::WM_LBUTTONUP})) << "action 13";
}

// Runs the whole chain from raised topic to script entries, animation steps, pending action and
// map view, once for each sprite library.
TEST_F(AdvisorSpeechTest, ATopicPlaysItsScriptsWithTheHeadersDefaultsAndItsLastStepRunsTheAction) {
  SideAdvisor& advisor = Advisor();
  struct Case {
    int32_t flags;
    uint8_t grey;
  };
  for (const Case& c : {Case{0, 50}, Case{QuillitScript::kIntroductionLibrary, 90}}) {
    SCOPED_TRACE(c.flags);
    auto* script = new QuillitScript();
    // Adding the flags gives the second case a topic id of its own, so it does not meet the script
    // that the first case left in the advisor's set.
    const int32_t topic = 20 + c.flags;
    script->SetId(topic);
    script->SetEnabled(1);
    // The zeros in an entry leave p1 and p2 to the script header: a delay of 3 for the first
    // entry, action kind 2 with action 1 for the second.
    script->SetEntries({{kWaitScript, c.flags, 0, 0}, {kActionScript, c.flags, 0, 0}});
    ASSERT_NE(advisor.Scripts().Insert(script), 0u);
    SpriteAnimator& figure = Figure(kAdvisorAnimator);
    advisor.RaiseTopic(topic, 10);
    // The opening topic, lower and without a script, goes first.
    for (int32_t poll = 0; poll < 3 && figure.QueuedSteps() == 0; ++poll) {
      advisor.SetSpeakReady(1);
      advisor.Tick();
    }
    EXPECT_EQ(figure.QueuedSteps(), 2u) << "both entries, queued on the advisor figure";
    bool changed = false;
    figure.Tick(&changed);  // the idle step, cut short, ends and the first script's step starts
    ASSERT_NE(figure.CurrentStep(), nullptr);
    ASSERT_EQ(figure.CurrentStep()->StepKind(), AnimationStep05::kKind);
    EXPECT_EQ(static_cast<const TimedStep*>(figure.CurrentStep())->Delay(), 3) << "the header's default";
    ASSERT_NE(figure.SpriteAt(0), nullptr);
    ASSERT_NE(figure.SpriteAt(0)->Bitmap(), nullptr);
    EXPECT_EQ(figure.SpriteAt(0)->Bitmap()->PixelAt(1, 0), c.grey) << "from the script's library";
    // The screen's hit test: the point in the window's client space, the figure at the stage's origin.
    const SpriteStage& stage = *window_->AdvisorStage();
    EXPECT_EQ(stage.HitTest(stage.X() + 1, stage.Y()), kAdvisorAnimator);
    EXPECT_EQ(stage.HitTest(stage.X(), stage.Y()), 0) << "the figure's key pixel";
    EXPECT_EQ(window_->SecondStage()->HitTest(stage.X() + 1, stage.Y()), 0);
    // Four ticks use up the delay of 3 and bring the action step in as the current one.
    for (int32_t tick = 0; tick < 4; ++tick) figure.Tick(&changed);
    ASSERT_NE(figure.CurrentStep(), nullptr);
    ASSERT_EQ(figure.CurrentStep()->StepKind(), AnimationStep11::kKind);
    // The action step stays current for one tick and gives way on the second.
    figure.Tick(&changed);
    EXPECT_EQ(figure.CurrentStep()->StepKind(), AnimationStep11::kKind);
    figure.Tick(&changed);
    ASSERT_NE(figure.CurrentStep(), nullptr);
    EXPECT_EQ(figure.CurrentStep()->StepKind(), AnimationStep12::kKind) << "finished: back to idling";
    EXPECT_EQ(window_->ViewCode(), map::kNoView) << "the action waits for the next speech step";
    advisor.Tick();
    EXPECT_EQ(window_->ViewCode(), 17) << "action 1 is map command 17";
    // Puts the view back, since the second case also expects no view before its action runs.
    window_->SelectView(map::kNoView, nullptr, 0);
  }
}

}  // namespace
}  // namespace qor::player

// The live battle session over a real battle and a fake presentation: the screen it builds, the pause
// menu (Escape, its hit regions, layout and buttons), resolving at once, closing and reopening the
// screen, and whether a live battle is available at all.
#include "flow/live_battle_session.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "core/base/campaign.h"
#include "support/battle_fixture.h"
#include "sim/game_step_driver.h"
#include "support/fake_battle_presentation.h"
#include "support/scoped_environment.h"
#include "support/test_players.h"

namespace qor {
namespace {

using test::FakeBattlePresentation;
using test::FakeBattleScreen;

// The whole text, newline included, that the session is expected to write to stderr when a frame
// cannot open the presentation. The tests compare it exactly, so a change to the session's wording
// must be made here too.
constexpr const char* kReopenFailure = "battle: the battle screen did not reopen; resolving headless\n";

// The session is built on a reference to the returned battle, so the caller has to keep the battle
// alive for as long as the session.
std::unique_ptr<battle::Battle> MakeBattle(int64_t tick_limit = 18000) {
  // Three line ships against one worn one: decided after half a minute of fighting, not at once.
  test::BattleSetupBuilder builder;
  for (int i = 0; i < 3; ++i) builder.AddShip(0);
  builder.AddShip(1, 4, "", 800);
  battle::BattleSetup setup = builder.Setup();
  // A recognisable number: the first test looks for the same 23 in the screen's options, to show
  // that the setup's picture gets that far.
  setup.picture = 23;
  battle::BattleOptions options;
  options.tickLimit = tick_limit;
  std::unique_ptr<battle::Battle> made = battle::Battle::Create(setup, options);
  // Not ASSERT_NE, which returns without a value and so cannot be used in a function that returns
  // one.
  EXPECT_NE(made, nullptr);
  return made;
}

class LiveSession : public ::testing::Test {
 protected:
  // Installed before a test builds its session, because the session's constructor already asks the
  // campaign's presentation for the screen.
  void SetUp() override { CurrentCampaign().Install<BattlePresentation>(&presentation_); }
  // The session goes first, since its destructor closes the presentation. Only then is the pointer
  // taken out of the campaign, which would otherwise outlive the fixture's member it points to.
  void TearDown() override {
    session_.reset();
    CurrentCampaign().Install<BattlePresentation>(nullptr);
  }

  // A session for the player's side over a fresh battle, with its first frame run (the screen open).
  LiveBattleSession& Start(int32_t player_side = 0, int64_t tick_limit = 18000) {
    // Tests call Start in a loop. The old session refers to the old battle, so it must be gone
    // before the assignment below destroys that battle.
    session_.reset();
    battle_ = MakeBattle(tick_limit);
    session_ = std::make_unique<LiveBattleSession>(*battle_, player_side, false);
    // FrameStep answers 0 while there is more to come and 1 on a frame that finds the battle
    // finished.
    EXPECT_EQ(session_->FrameStep(), 0);
    return *session_;
  }
  // Valid only once a session has been built over a presentation that makes screens; before that
  // there is no screen to dereference.
  FakeBattleScreen& Screen() { return *presentation_.screen(); }
  // Escape pressed on the battlefield, and the frame that opens the menu.
  void OpenMenu() {
    // Queued events wait for the next FrameStep, so each press needs a frame before its effect can
    // be checked.
    presentation_.Queue(BattleHostEvent::Key(BattleHostEvent::kEscapeKey, true));
    session_->FrameStep();
    ASSERT_TRUE(session_->MenuOpen());
  }
  // Needs the menu open, as OpenMenu's frame is what lays out the buttons. A failed ASSERT here
  // leaves only this helper, and the calling test goes on.
  void ClickAndStep(uint64_t control) {
    ASSERT_TRUE(presentation_.ClickControl(control)) << std::hex << control;
    session_->FrameStep();
  }

  // Members are destroyed in reverse order, so the session goes before the battle it refers to,
  // and both before the presentation.
  FakeBattlePresentation presentation_;
  std::unique_ptr<battle::Battle> battle_;
  std::unique_ptr<LiveBattleSession> session_;
};

TEST_F(LiveSession, BuildsAPausedScreenWithTheHudThenThePauseMenuAndAFiveSecondAftermath) {
  battle_ = MakeBattle();
  // Built by hand and not by Start, which passes false and runs a frame. Everything checked here
  // must hold after the constructor alone. The last argument, true, is expected to show up as both
  // startPaused and restored.
  session_ = std::make_unique<LiveBattleSession>(*battle_, 1, true);
  ASSERT_NE(presentation_.screen(), nullptr);
  EXPECT_EQ(session_->GetScreen(), presentation_.screen());
  EXPECT_EQ(&session_->GetBattle(), battle_.get());
  const BattleScreenOptions& options = Screen().options();
  EXPECT_EQ(options.playerSide, 1);
  EXPECT_TRUE(options.startPaused);
  EXPECT_TRUE(options.restored);
  EXPECT_EQ(options.picture, 23);
  EXPECT_EQ(&Screen().host(), session_.get());
  EXPECT_EQ(presentation_.huds_attached, 1);
  EXPECT_EQ(Screen().panel_count(), 1u);
  EXPECT_TRUE(Screen().IsPaused());
  // Taking the test's name at its word, 100 ticks in five seconds is 20 ticks a second, which
  // makes the default limit of 18000 ticks 15 minutes.
  EXPECT_EQ(battle_->GetWorld().aftermathTicks, 100);
  EXPECT_EQ(session_->PlayerSide(), 1);
  EXPECT_FALSE(session_->MenuOpen());
  // The menu saves nothing of its own.
  EXPECT_EQ(session_->SaveScreenState(), "paused=1\n");
  EXPECT_TRUE(session_->RestoreScreenState("paused=0\n"));
  EXPECT_FALSE(Screen().IsPaused());
  // Text left over after the paused line makes the restore fail; it is not skipped.
  EXPECT_FALSE(session_->RestoreScreenState("paused=0\nmenu"));
}

TEST_F(LiveSession, OpeningThePresentationAsksItOnce) {
  battle_ = MakeBattle();
  session_ = std::make_unique<LiveBattleSession>(*battle_, 0, false);
  // One refusal, one opening and one call on a presentation already open add up to a single
  // counted open: the refusal does not count, and the last call succeeds without opening again.
  presentation_.can_open = false;
  EXPECT_FALSE(session_->OpenPresentation());
  presentation_.can_open = true;
  EXPECT_TRUE(session_->OpenPresentation());
  EXPECT_TRUE(session_->OpenPresentation());
  EXPECT_EQ(presentation_.opens, 1);
}

TEST_F(LiveSession, TheFirstFrameOpensThePresentationAndTheDestructorClosesIt) {
  Start();
  EXPECT_TRUE(presentation_.IsOpen());
  EXPECT_EQ(presentation_.opens, 1);
  // The frame that opens the presentation also draws; opening does not use up a frame of its own.
  EXPECT_EQ(Screen().frames(), 1);
  session_.reset();
  EXPECT_FALSE(presentation_.IsOpen());
  EXPECT_EQ(presentation_.closes, 1);
}

TEST_F(LiveSession, EscapeClosesTheMenuAndRestoresThePauseStateFromBeforeIt) {
  // Both states are needed. The menu pauses the battle either way, so a close that simply unpaused
  // would pass with false and fail with true.
  for (const bool paused_before : {true, false}) {
    SCOPED_TRACE(paused_before);
    Start();
    Screen().SetPaused(paused_before);
    OpenMenu();
    EXPECT_TRUE(Screen().IsPaused());
    // The screen learns it lost the input to the menu.
    ASSERT_FALSE(Screen().events().empty());
    EXPECT_EQ(Screen().events().back().kind, BattleHostEvent::kFocusLost);
    // Escape going up is not the key that closes it.
    presentation_.Queue(BattleHostEvent::Key(BattleHostEvent::kEscapeKey, false));
    session_->FrameStep();
    EXPECT_TRUE(session_->MenuOpen());
    presentation_.Queue(BattleHostEvent::Key(BattleHostEvent::kEscapeKey, true));
    session_->FrameStep();
    EXPECT_FALSE(session_->MenuOpen());
    EXPECT_EQ(Screen().IsPaused(), paused_before);
  }
}

TEST_F(LiveSession, AMenuRequestWhileTheMenuIsOpenKeepsThePauseStateFromBeforeTheFirst) {
  Start();
  Screen().SetPaused(false);
  OpenMenu();
  const size_t handled = Screen().events().size();
  // By now the menu itself has paused the battle. If this second request saved the pause state
  // again, it would save true, and the Escape below would leave the battle paused.
  Screen().RequestMenu();
  session_->FrameStep();
  EXPECT_TRUE(session_->MenuOpen());
  // The screen is not told a second time that it lost the input.
  EXPECT_EQ(Screen().events().size(), handled);
  presentation_.Queue(BattleHostEvent::Key(BattleHostEvent::kEscapeKey, true));
  session_->FrameStep();
  EXPECT_FALSE(Screen().IsPaused());
}

TEST_F(LiveSession, ResumeClosesTheMenuAndRestoresThePauseStateFromBeforeIt) {
  Start();
  Screen().SetPaused(false);
  OpenMenu();
  ClickAndStep(LiveBattleSession::kResumeId);
  EXPECT_FALSE(session_->MenuOpen());
  EXPECT_FALSE(Screen().IsPaused());
}

TEST_F(LiveSession, WhileTheMenuIsOpenOnlyPointerAndLayoutEventsReachTheScreenAndClicksLandOnTheMenu) {
  Start();
  // Before the menu a click lands on the battlefield.
  presentation_.Click(10, 10);
  session_->FrameStep();
  OpenMenu();
  // Counted after the menu opened, so the focus loss sent on opening is not among the events
  // compared below.
  const size_t handled = Screen().events().size();
  presentation_.Queue(BattleHostEvent::Pointer(BattleHostEvent::kPointerMotion, 12, 12));
  presentation_.Queue(BattleHostEvent::OfKind(BattleHostEvent::kLayout));
  presentation_.Queue(BattleHostEvent::Key(30, true));
  BattleHostEvent text = BattleHostEvent::OfKind(BattleHostEvent::kText);
  text.text = "g";
  presentation_.Queue(text);
  presentation_.Queue(BattleHostEvent::Pointer(BattleHostEvent::kWheel, 12, 12));
  presentation_.Queue(BattleHostEvent::OfKind(BattleHostEvent::kFocusLost));
  presentation_.Click(10, 10);
  session_->FrameStep();
  std::vector<uint8_t> kinds;
  for (size_t i = handled; i < Screen().events().size(); ++i) kinds.push_back(Screen().events()[i].kind);
  // Of what was queued, the key, the text, the wheel and the focus loss are held back. The wheel
  // is dropped even though it is built as a pointer event. The single click accounts for both
  // button events at the end.
  EXPECT_EQ(kinds, (std::vector<uint8_t>{BattleHostEvent::kPointerMotion, BattleHostEvent::kLayout,
                                         BattleHostEvent::kPointerButton, BattleHostEvent::kPointerButton}));
  // The same point, 10,10, is clicked before and after the menu opens. The second click still
  // reaches the screen, but it lands on the blocker and not on the battlefield.
  EXPECT_EQ(Screen().click_targets(),
            (std::vector<uint64_t>{FakeBattleScreen::kBattlefield, LiveBattleSession::kMenuBlockerId}));
  EXPECT_TRUE(session_->MenuOpen());
}

TEST_F(LiveSession, ThePauseMenuIsLaidOutByTheScaleAndViewSize) {
  Start();
  Screen().ui().scale = 2;
  Screen().view_width = 1280;
  Screen().view_height = 960;
  OpenMenu();
  const test::FakeBattleUi& ui = Screen().ui();
  ASSERT_EQ(ui.panels.size(), 1u);
  EXPECT_EQ(ui.panels[0].title, "Battle paused");
  // Centred across the view: (1280 - 600) / 2 = 340. It is not centred in height, where (960 -
  // 440) / 2 would give 260.
  EXPECT_FLOAT_EQ(ui.panels[0].rect.x, 340);
  EXPECT_FLOAT_EQ(ui.panels[0].rect.y, 240);
  EXPECT_FLOAT_EQ(ui.panels[0].rect.w, 600);
  EXPECT_FLOAT_EQ(ui.panels[0].rect.h, 440);
  // The fake's content area starts 8 in and 48 down, and is 16 narrower.
  const float content_x = 348;
  const float content_y = 288;
  const float content_w = 584;
  struct Expected {
    uint64_t id;
    const char* label;
  };
  // In the order the buttons must stand, top to bottom; the loop below pairs entry i with control
  // i + 1.
  const Expected expected[] = {
      {LiveBattleSession::kResumeId, "Resume"},
      {LiveBattleSession::kSaveLoadId, "Save / load game"},
      {LiveBattleSession::kImmediateResultId, "Get Immediate Result"},
      {LiveBattleSession::kQuitId, "Quit game"},
  };
  ASSERT_EQ(ui.controls.size(), 5u);
  // The blocker comes first and covers the whole view, with the four buttons after it. It catches
  // clicks beside the buttons, while the buttons themselves still take theirs.
  EXPECT_EQ(ui.controls[0].id, LiveBattleSession::kMenuBlockerId);
  EXPECT_FALSE(ui.controls[0].button);
  EXPECT_FLOAT_EQ(ui.controls[0].rect.w, 1280);
  EXPECT_FLOAT_EQ(ui.controls[0].rect.h, 960);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(expected[i].label);
    const test::FakeBattleUi::Control& button = ui.controls[i + 1];
    EXPECT_TRUE(button.button);
    EXPECT_EQ(button.id, expected[i].id);
    EXPECT_EQ(button.label, expected[i].label);
    EXPECT_FLOAT_EQ(button.rect.x, content_x + 16);
    // Each button is 64 high with a gap of 16, hence the step of 80. The last one starts at 288 +
    // 16 + 240 = 544 and ends at 608, inside the panel, whose bottom is at 680.
    EXPECT_FLOAT_EQ(button.rect.y, content_y + 16 + 80 * static_cast<float>(i));
    EXPECT_FLOAT_EQ(button.rect.w, content_w - 32);
    EXPECT_FLOAT_EQ(button.rect.h, 64);
  }
  // Closed, the menu draws nothing.
  presentation_.Queue(BattleHostEvent::Key(BattleHostEvent::kEscapeKey, true));
  session_->FrameStep();
  EXPECT_TRUE(Screen().ui().controls.empty());
  EXPECT_TRUE(Screen().ui().panels.empty());
}

TEST_F(LiveSession, GetImmediateResultEndsAnUndecidedBattleWithinAFewFramesWithoutDrawing) {
  Start(1);
  // Takes the AI off the player's side, so that the check at the end shows resolving put it back.
  session_->SetPlayerAiControl(false);
  ASSERT_EQ(battle_->GetOptions().aiControlled[1], 0);
  OpenMenu();
  ASSERT_EQ(battle_->GetWorld().result, 0);
  ClickAndStep(LiveBattleSession::kImmediateResultId);
  // The click's own frame only starts the resolving; the fighting is spread over the frames that
  // follow.
  ASSERT_FALSE(battle_->IsFinished());
  const int32_t frames_drawn = Screen().frames();
  int32_t finished = 0;
  int32_t frames = 0;
  // The cap turns a battle that does not end into a failed check instead of an endless loop.
  while (finished == 0 && frames < 10) {
    finished = session_->FrameStep();
    ++frames;
  }
  EXPECT_EQ(finished, 1);
  // Decided by the fighting, not by the tick limit.
  EXPECT_EQ(battle_->GetWorld().result, 1);
  EXPECT_EQ(Screen().frames(), frames_drawn);
  EXPECT_EQ(battle_->GetOptions().aiControlled[0], 1);
  EXPECT_EQ(battle_->GetOptions().aiControlled[1], 1);
}

TEST_F(LiveSession, TheHudsResolveNowFinishesTheBattleAndThePlayerSideCanBeHandedBack) {
  Start(0);
  session_->SetPlayerAiControl(false);
  EXPECT_EQ(battle_->GetOptions().aiControlled[0], 0);
  EXPECT_EQ(battle_->GetOptions().aiControlled[1], 1);
  session_->SetPlayerAiControl(true);
  EXPECT_EQ(battle_->GetOptions().aiControlled[0], 1);
  session_->SetPlayerAiControl(false);
  // Unlike the menu's button, this call fights the battle to its end before it returns. It also
  // gives the player's side back to the AI, which the line above had just taken away.
  EXPECT_TRUE(session_->ResolveNow());
  EXPECT_TRUE(battle_->IsFinished());
  EXPECT_EQ(battle_->GetOptions().aiControlled[0], 1);
  EXPECT_EQ(session_->FrameStep(), 1);
}

TEST_F(LiveSession, ACloseRequestPausesTheBattleClosesThePresentationAndTheNextFrameReopensIt) {
  Start();
  Screen().SetPaused(false);
  const int64_t tick = battle_->CurrentTick();
  presentation_.Queue(BattleHostEvent::OfKind(BattleHostEvent::kClose));
  // Queued behind the close in the same frame, this Escape must be lost: it may neither reach the
  // screen now nor open the menu after the reopening.
  presentation_.Queue(BattleHostEvent::Key(BattleHostEvent::kEscapeKey, true));
  EXPECT_EQ(session_->FrameStep(), 0);
  EXPECT_TRUE(Screen().IsPaused());
  EXPECT_FALSE(presentation_.IsOpen());
  // Nothing after the close was handled and no frame ran.
  EXPECT_TRUE(Screen().events().empty());
  EXPECT_EQ(Screen().frames(), 1);
  EXPECT_EQ(battle_->CurrentTick(), tick);
  session_->FrameStep();
  EXPECT_TRUE(presentation_.IsOpen());
  // One open from Start and one from the frame after the close.
  EXPECT_EQ(presentation_.opens, 2);
  EXPECT_FALSE(session_->MenuOpen());
}

TEST_F(LiveSession, APresentationThatCannotReopenResolvesTheBattleHeadless) {
  Start(1);
  session_->SetPlayerAiControl(false);
  presentation_.Queue(BattleHostEvent::OfKind(BattleHostEvent::kClose));
  session_->FrameStep();
  // Refused only from here on, as Start needed the first opening to succeed.
  presentation_.can_open = false;
  ::testing::internal::CaptureStderr();
  // The frame that resolves the battle still answers 0, although the battle is finished when it
  // returns. The next frame reports the end, and without repeating the message.
  EXPECT_EQ(session_->FrameStep(), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), kReopenFailure);
  EXPECT_TRUE(battle_->IsFinished());
  EXPECT_EQ(battle_->GetOptions().aiControlled[1], 1);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(session_->FrameStep(), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// An application around the session: its UI phase, its dialogs and the phases asked of it.
class AppShell : public test::TestShell {
 public:
  // Only records the request. ui_phase stays as it is until the test changes it, in place of an
  // application acting on what it was asked.
  void QuitToPhase(int32_t phase) override { phases.push_back(phase); }
  int32_t HasApplication() override { return 1; }
  int32_t UiPhase() override { return ui_phase; }
  int32_t ApplicationDialogOpen() override { return dialog_open; }

  int32_t ui_phase = kPhaseBattle;
  int32_t dialog_open = 0;
  std::vector<int32_t> phases;
};

class LiveSessionInApp : public LiveSession {
 protected:
  void SetUp() override {
    LiveSession::SetUp();
    // The driver is given the fixture's shell, so TearDown must take it out of the campaign before
    // shell_ is destroyed.
    InstallStepDriver(CurrentCampaign(), std::make_unique<GameStepDriver>(CurrentCampaign(), shell_));
  }
  void TearDown() override {
    // The base goes first, so the session is destroyed while the step driver is still installed.
    LiveSession::TearDown();
    TakeStepDriver(CurrentCampaign()).reset();
  }

  AppShell shell_;
};

TEST_F(LiveSessionInApp, TheMenusSaveAndQuitCloseThePresentationAndAskTheApplicationForTheirPhase) {
  struct Case {
    uint64_t control;
    int32_t phase;
  };
  const Case cases[] = {
      {LiveBattleSession::kSaveLoadId, kPhaseOptions},
      {LiveBattleSession::kQuitId, kPhaseQuitQuestion},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    shell_.phases.clear();
    shell_.ui_phase = kPhaseBattle;
    Start();
    // The presentation is shared by both cases and its count keeps growing, so the reopening is
    // checked against the count after Start, not against a fixed number.
    const int32_t opens = presentation_.opens;
    OpenMenu();
    ClickAndStep(c.control);
    EXPECT_EQ(shell_.phases, std::vector<int32_t>{c.phase});
    EXPECT_FALSE(session_->MenuOpen());
    EXPECT_FALSE(presentation_.IsOpen());
    // The application shows its screen: the session idles with the presentation closed.
    shell_.ui_phase = c.phase;
    const int32_t frames = Screen().frames();
    // Two frames, to show that the session goes on idling and does not reopen on the second.
    EXPECT_EQ(session_->FrameStep(), 0);
    EXPECT_EQ(session_->FrameStep(), 0);
    EXPECT_FALSE(presentation_.IsOpen());
    EXPECT_EQ(Screen().frames(), frames);
    // Cancelled: back on the tactical screen the battle comes back, still paused.
    shell_.ui_phase = kPhaseBattle;
    EXPECT_EQ(session_->FrameStep(), 0);
    EXPECT_TRUE(presentation_.IsOpen());
    EXPECT_EQ(presentation_.opens, opens + 1);
    EXPECT_EQ(Screen().frames(), frames + 1);
    EXPECT_TRUE(Screen().IsPaused());
    // Coming back to the battle asks the application for nothing more.
    EXPECT_EQ(shell_.phases.size(), 1u);
  }
}

TEST_F(LiveSessionInApp, AnApplicationDialogClosesThePresentationUntilItGoes) {
  Start();
  // The phase is still the battle's, so an open dialog is enough by itself to close the
  // presentation.
  shell_.dialog_open = 1;
  const int32_t frames = Screen().frames();
  EXPECT_EQ(session_->FrameStep(), 0);
  EXPECT_FALSE(presentation_.IsOpen());
  EXPECT_EQ(session_->FrameStep(), 0);
  EXPECT_EQ(Screen().frames(), frames);
  // The second idle frame does not close it again.
  EXPECT_EQ(presentation_.closes, 1);
  shell_.dialog_open = 0;
  session_->FrameStep();
  EXPECT_TRUE(presentation_.IsOpen());
  EXPECT_EQ(Screen().frames(), frames + 1);
}

TEST_F(LiveSessionInApp, AResolvingBattleGoesOnWhileTheApplicationShowsAnotherScreen) {
  Start(0, 600);
  session_->ResolveNow();
  shell_.ui_phase = kPhaseQuitQuestion;
  shell_.dialog_open = 1;
  // The phase and the dialog would each make an undecided session idle and answer 0; once
  // resolved, it reports its end regardless of them.
  EXPECT_EQ(session_->FrameStep(), 1);
  EXPECT_TRUE(shell_.phases.empty());
}

TEST(LiveSessionHeadless, WithoutAScreenTheSessionCanOnlyResolveAndItsFirstFrameDoes) {
  // Two ways to have no screen: no presentation in the campaign at all, or one that makes none.
  // The session must behave the same in both.
  for (const bool installed : {false, true}) {
    SCOPED_TRACE(installed);
    // Installed, the presentation makes no screen.
    FakeBattlePresentation presentation;
    presentation.makes_screens = false;
    if (installed) CurrentCampaign().Install<BattlePresentation>(&presentation);
    std::unique_ptr<battle::Battle> battle = MakeBattle();
    {
      // The inner block ends the session before its battle is destroyed and before the
      // presentation is taken out of the campaign.
      LiveBattleSession session(*battle, 1, false);
      EXPECT_EQ(session.GetScreen(), nullptr);
      EXPECT_EQ(session.PlayerSide(), 1);
      EXPECT_EQ(session.SaveScreenState(), "");
      // With no screen there is nothing to restore, and that counts as success, so saved screen
      // state does not become an error here.
      EXPECT_TRUE(session.RestoreScreenState("paused=1"));
      EXPECT_FALSE(session.OpenPresentation());
      ::testing::internal::CaptureStderr();
      // The presentation was not opened before, yet the frame takes the same path as a failed
      // reopening: message, resolving, and 1 only on the next call.
      EXPECT_EQ(session.FrameStep(), 0);
      EXPECT_EQ(::testing::internal::GetCapturedStderr(), kReopenFailure);
      EXPECT_TRUE(battle->IsFinished());
      EXPECT_EQ(session.FrameStep(), 1);
    }
    EXPECT_EQ(presentation.opens, 0);
    EXPECT_EQ(presentation.huds_attached, 0);
    CurrentCampaign().Install<BattlePresentation>(nullptr);
  }
}

TEST(LiveBattleAvailability, ACapablePresentationOrTheSmokeValueOneExactly) {
  struct Case {
    int presentation;  // 0 none, 1 capable, 2 not capable
    // Null stands for the variable not being set.
    const char* smoke;
    bool available;
  };
  // A capable presentation is enough whatever the variable says. Otherwise the value must be
  // exactly "1": neither "1x" nor " 1" counts, so a check that merely parsed a number would fail
  // here.
  const Case cases[] = {
      {0, nullptr, false}, {0, "1", true},  {0, "1x", false}, {0, "0", false},  {0, "", false},
      {1, nullptr, true},  {1, "1x", true}, {2, nullptr, false}, {2, "1", true}, {2, " 1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.presentation << " " << (c.smoke != nullptr ? c.smoke : "(unset)"));
    test::ScopedEnvironment smoke("QOR_LIVE_BATTLE_SMOKE", c.smoke);
    Campaign campaign;
    FakeBattlePresentation presentation;
    presentation.capable = c.presentation == 1;
    if (c.presentation != 0) campaign.Install<BattlePresentation>(&presentation);
    EXPECT_EQ(LiveBattleAvailable(campaign), c.available);
    // The presentation is declared after the campaign and so is destroyed first; taking it out
    // here keeps the campaign from holding a pointer to a dead object.
    campaign.Install<BattlePresentation>(nullptr);
  }
}

}  // namespace
}  // namespace qor

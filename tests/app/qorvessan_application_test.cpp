// The application object: its window's class and frame from the start flags, and the end of its run.
#include "app/qorvessan_application.h"

#include <gtest/gtest.h>

#include "app/app_dialog.h"
#include "app/app_globals.h"
#include "app/native_host.h"
#include "core/base/save_stream.h"
#include "install/startup_values.h"
#include "minwin/config_store.h"
#include "minwin/message_queue.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_lifetime.h"
#include "sim/game_session.h"
#include "support/startup_asset_builder.h"
#include "support/toolkit_fixture.h"
#include "ui/toolkit/startup_asset_store.h"

namespace qor::app {
namespace {

// The same host makes two applications here, one with kStartWindowed and one without it, so the
// flag alone has to choose between the two styles and sizes. The checks on the first object are
// all made before the second is created.
TEST(QorvessanApplication, ItsWindowTakesTheStartupClassAndTheWindowedFrame) {
  // The fixture is declared before the host and is therefore destroyed after it, so the toolkit is
  // still there while the host is torn down. Each test that uses a host keeps this order.
  test::ToolkitFixture fixture;
  NativeHost host;
  host.Initialize();
  QorvessanApplication* windowed = host.CreateApplication(nullptr, kStartWindowed | kStartAlways, "-w");
  EXPECT_EQ(windowed->ClassName(), "QorvessanApp");
  EXPECT_EQ(windowed->Style(), kWindowedStyle);
  // The windowed frame adds to the 640 by 480 of the full-screen window checked below: 640 + 2 =
  // 642 wide and 480 + 21 = 501 high.
  EXPECT_EQ(windowed->Width(), 642);
  EXPECT_EQ(windowed->Height(), 501);
  EXPECT_EQ(windowed->Host(), &host);
  EXPECT_EQ(windowed->DirectDraw(), host.direct_draw_host());
  QorvessanApplication* full = host.CreateApplication(nullptr, kStartAlways, "");
  EXPECT_EQ(full->Style(), kFullScreenStyle);
  EXPECT_EQ(full->Width(), 640);
  EXPECT_EQ(full->Height(), 480);
}

TEST(QorvessanApplication, DestroyingItsWindowEndsTheRunWithCodeZero) {
  test::ToolkitFixture fixture;
  NativeHost host;
  host.Initialize();
  QorvessanApplication* application = host.CreateApplication(nullptr, kStartAlways, "");
  ASSERT_TRUE(application->Create(false));
  minwin::DestroyWindow(application->Handle());
  minwin::MSG message{};
  // The zero filters accept any message of any window, and the final 1 removes what is found. The
  // quit must therefore be the first message handed back after the window is destroyed.
  ASSERT_NE(minwin::PeekMessageA(&message, 0, 0, 0, 1), 0);
  EXPECT_EQ(message.message, static_cast<uint32_t>(minwin::WM_QUIT));
  EXPECT_EQ(message.wParam, 0u);
}

TEST(QorvessanApplication, TheRunAnswersTheQuitMessagesCode) {
  test::ToolkitFixture fixture;
  NativeHost host;
  host.Initialize();
  QorvessanApplication* application = host.CreateApplication(nullptr, kStartAlways, "");
  // The quit is queued before Run starts, so the loop ends by itself and the test cannot hang.
  // Code 3 differs from the 0 of a destroyed window, which shows that Run returns the message's
  // own wParam.
  minwin::PostQuitMessage(3);
  EXPECT_EQ(application->Run(minwin::SW_SHOWDEFAULT), 3);
  // Create is never called in this test, so a window must have come into being by the time Run
  // returns. Ending the run through a quit message leaves that window alive.
  EXPECT_TRUE(minwin::IsWindow(application->Handle()));
}

}  // namespace
}  // namespace qor::app

namespace qor::app {
namespace {

TEST(AppGlobals, WithoutAnApplicationEachAnswersItsDefault) {
  test::ToolkitFixture fixture;
  EXPECT_EQ(CurrentApplication(), nullptr);
  EXPECT_EQ(AppGetDisplayOptions(), 256);
  EXPECT_EQ(AppGetGameOptionBits(), 0x13110000);
  // With nobody to ask, the answer is the third argument, 4620, and not the second, 4619.
  EXPECT_EQ(AppAskYesNo(1149, 4619, 4620, 500), 4620);
  EXPECT_EQ(AppGetPlayerSide(), 0);
  EXPECT_EQ(AppTickIntervalElapsed(), 0);
  EXPECT_EQ(AppGetSavedGameMode(3, 1), 1);
  EXPECT_EQ(AppDeleteSavedGame(1, 0), 0);
  EXPECT_EQ(AppCurrentBattleFlow(), nullptr);
  AppSetPendingSave(2, std::string(64, 'n'));  // released, nothing stored anywhere
  // Starting from 0 shows that AppTick itself writes through the pointer: even without an
  // application the caller sees 1 afterwards.
  int32_t stepped = 0;
  AppTick(&stepped);
  EXPECT_EQ(stepped, 1);
}

// Time is counted in nanoseconds, so the limit is 250000000 and must be exceeded, not just
// reached. From 1000 the clock moves on by 300000000, which opens the latch; asking a second time
// does not close it, only a restart does. After the restart exactly 250000000 is still too little,
// and one nanosecond more is enough.
TEST(QorvessanApplication, TheTickLatchOpensAfterAQuarterSecondAndStaysOpenUntilRestarted) {
  test::ToolkitFixture fixture;
  NativeHost host;
  host.Initialize();
  QorvessanApplication* application = host.CreateApplication(nullptr, kStartAlways, "");
  int64_t now = 1000;
  // The lambda captures now by reference, so changing the variable moves the application's clock
  // without any real waiting.
  application->SetClock([&now] { return now; });
  EXPECT_EQ(AppTickIntervalElapsed(), 0);
  now += 300000000;
  EXPECT_EQ(AppTickIntervalElapsed(), 1);
  EXPECT_EQ(AppTickIntervalElapsed(), 1);
  AppRestartTickInterval();
  EXPECT_EQ(AppTickIntervalElapsed(), 0);
  now += 250000000;  // exactly a quarter second is not more than it
  EXPECT_EQ(AppTickIntervalElapsed(), 0);
  now += 1;
  EXPECT_EQ(application->StepTimerDue(), 1);
  application->ResetStepTimer();
  EXPECT_EQ(application->StepTimerDue(), 0);
}

TEST(QorvessanApplication, ItReadsTheOptionWordsOfTheRegistryAndStartsWithItsHeaderWords) {
  test::ToolkitFixture fixture;
  ui::StartupAssetStore assets;
  test::InstallStartupValues(assets, install::InstallationStartupValues());
  // The registry words are stored before the application is created, so they are already in place
  // whenever it reads them.
  fixture.store().SetRegistryValue("MismatchOpt", minwin::RegistryValue{os::REG_DWORD, "", 1});
  fixture.store().SetRegistryValue("DisplayOpts", minwin::RegistryValue{os::REG_DWORD, "", 0x104});
  fixture.store().SetRegistryValue("Volume", minwin::RegistryValue{os::REG_DWORD, "", 1200});
  NativeHost host;
  host.Initialize();
  QorvessanApplication* application = host.CreateApplication(nullptr, kStartAlways, "");
  EXPECT_EQ(application->MismatchDialogOption(), 1);
  EXPECT_EQ(AppGetDisplayOptions(), 0x104);
  // The volume changes sign on its way from the registry: a stored 1200 is answered as -1200.
  EXPECT_EQ(AppGetMusicVolume(), -1200);
  // No registry value is set for this word, and the answer is the same one that is given without
  // an application.
  EXPECT_EQ(AppGetGameOptionBits(), 0x13110000);
  EXPECT_EQ(application->HeaderWord(0), -1);
  EXPECT_EQ(application->HeaderWord(1), -1);
  EXPECT_EQ(application->GetDifficultyCode(), 7);
  AppSetDisplayOptions(0x100);
  EXPECT_EQ(AppGetDisplayOptions(), 0x100);
  // The asset store is declared after the fixture and is destroyed before it. Clearing the pointer
  // keeps the toolkit from holding the address of a dead store during its own teardown.
  fixture.toolkit().startup_assets = nullptr;
}

// A LAN session that counts the frames' calls and may refuse the step.
class CountingLan : public LanSession {
 public:
  // The question is counted before it is answered, so a refused step shows up in the count as
  // well.
  bool CanStepGame() override {
    ++asked;
    return can_step;
  }
  void PollFrame(QorvessanApplication&) override { ++polled; }
  void EndFrame(QorvessanApplication&) override { ++ended; }
  bool IsActive() override { return active; }
  bool IsHosting() override { return hosting; }
  bool can_step = true;
  bool active = false;
  bool hosting = false;
  int asked = 0;
  int polled = 0;
  int ended = 0;
};

class CountingExtensions : public ShellExtensions {
 public:
  // Ownership goes to the caller, while made keeps a plain pointer for the test to read counters
  // and set flags. That pointer is good only as long as the session's owner keeps it. can_step is
  // copied once, here, so a test must set it before the session is created.
  std::unique_ptr<LanSession> CreateLanSession() override {
    auto lan = std::make_unique<CountingLan>();
    made = lan.get();
    made->can_step = can_step;
    return lan;
  }
  bool can_step = true;
  CountingLan* made = nullptr;
};

// Each pass builds a new host and session, so the counters start at zero. With the quit already
// queued, Run still completes one frame: one poll, one question, one end. If the step is allowed,
// both pending slots go back to 0; if it is refused, 2 and 3 stay for a later frame.
TEST(QorvessanApplication, AQueuedQuitStillFinishesItsFrameAndAFrameThatMayNotStepLeavesTheRequests) {
  for (const bool can_step : {true, false}) {
    test::ToolkitFixture fixture;
    CountingExtensions extensions;
    extensions.can_step = can_step;
    NativeHost host(&extensions);
    host.Initialize();
    QorvessanApplication* application = host.CreateApplication(nullptr, kStartAlways, "");
    // The requests name no slot file here; a stepped frame clears them as it takes them.
    application->SetPendingLoad(2);
    application->SetPendingSave(3, "x");
    minwin::PostQuitMessage(7);
    EXPECT_EQ(application->Run(minwin::SW_SHOWDEFAULT), 7);
    ASSERT_NE(extensions.made, nullptr);
    EXPECT_EQ(extensions.made->polled, 1);
    EXPECT_EQ(extensions.made->asked, 1);
    EXPECT_EQ(extensions.made->ended, 1);
    EXPECT_EQ(application->PendingLoadSlot(), can_step ? 0 : 2);
    EXPECT_EQ(application->PendingSaveSlot(), can_step ? 0 : 3);
  }
}

TEST(QorvessanApplication, ItsShellAnswersWhetherALanGameRunsAndWhetherItIsTheGuest) {
  test::ToolkitFixture fixture;
  CountingExtensions extensions;
  NativeHost host(&extensions);
  host.Initialize();
  QorvessanApplication* application = host.CreateApplication(nullptr, kStartAlways, "");
  // A LAN game counts as running exactly when the session is active, and the application is the
  // guest when it is active without hosting. Hosting alone, as in the second row, gives 0 for
  // both.
  const struct {
    bool active, hosting;
    int32_t lan, guest;
  } cases[] = {{false, false, 0, 0}, {false, true, 0, 0}, {true, true, 1, 0}, {true, false, 1, 1}};
  for (const auto& c : cases) {
    // The session already exists once CreateApplication has returned, without Run. The flags are
    // changed behind the application's back, so its answers must come from the session at the time
    // of the call.
    extensions.made->active = c.active;
    extensions.made->hosting = c.hosting;
    EXPECT_EQ(application->LanGameActive(), c.lan);
    EXPECT_EQ(application->IsLanGuest(), c.guest);
  }
  // Without its text library the title falls back to the program's name; no flow, no step under way.
  EXPECT_EQ(application->LanNormalTitle(), "Kelvorath Qorvessan");
  EXPECT_FALSE(application->LanStepInProgress());
}

}  // namespace
}  // namespace qor::app

namespace qor::app {
namespace {

// What the game flow asks of the application as its shell: a phase it requests is switched to and a dialog
// of the application's own counts as open (its screen state: saved_game_test.cpp).
TEST(QorvessanApplication, AsTheFlowsShellItSwitchesTheRequestedPhaseAndReportsItsDialog) {
  test::ToolkitFixture fixture;
  NativeHost host;
  host.Initialize();
  QorvessanApplication* application = host.CreateApplication(nullptr, kStartAlways, "");
  ASSERT_TRUE(application->Create(false));
  // The calls go through the GameShell interface, the view the game flow has of the application,
  // while the phase is read back from the object itself.
  GameShell& shell = *application;
  application->SetUiPhase(kPhaseGalaxy);
  // The quit question is the special case of QuitToPhase: it opens a dialog and leaves the galaxy
  // phase in place. An ordinary phase such as kPhaseBattle below replaces the current one at once.
  shell.QuitToPhase(kPhaseQuitQuestion);
  EXPECT_EQ(application->GetUiPhase(), kPhaseGalaxy) << "the quit question keeps the phase it was asked over";
  EXPECT_EQ(shell.ApplicationDialogOpen(), 1);
  CloseAppDialog();
  EXPECT_EQ(shell.ApplicationDialogOpen(), 0);
  shell.QuitToPhase(kPhaseBattle);
  EXPECT_EQ(application->GetUiPhase(), kPhaseBattle);
}

}  // namespace
}  // namespace qor::app

namespace qor::app {
namespace {

// New games and a human's opponent take the side's saved AI preference, read at the time of the question.
TEST(QorvessanApplication, AsTheSessionsShellItGivesEachSidesSavedAiPreference) {
  test::ToolkitFixture fixture;
  NativeHost host;
  host.Initialize();
  QorvessanApplication* application = host.CreateApplication(nullptr, kStartAlways, "");
  GameShell& shell = *application;
  // With nothing stored, both sides get the default kind 3.
  EXPECT_EQ(shell.ConfiguredAiKind(1), 3);
  EXPECT_EQ(shell.ConfiguredAiKind(2), 3);
  // The preferences change after the application was created and must show in the next answer, so
  // they cannot be cached at start. Side 1 takes "alliance_ai", where "quarn" gives 4, and side 2
  // takes "empire_ai", where "zorrin" gives 5.
  fixture.store().Set("alliance_ai", "quarn");
  fixture.store().Set("empire_ai", "zorrin");
  EXPECT_EQ(shell.ConfiguredAiKind(1), 4);
  EXPECT_EQ(shell.ConfiguredAiKind(2), 5);
  // A name that does not parse falls back to the default 3 and not to the 5 that was valid just
  // before.
  fixture.store().Set("empire_ai", "Zorrin");
  EXPECT_EQ(shell.ConfiguredAiKind(2), 3) << "only the exact names parse";
  // Side 0 has no preference of its own: it gets 3 although "quarn" is still stored for side 1.
  EXPECT_EQ(shell.ConfiguredAiKind(0), 3);
}

}  // namespace
}  // namespace qor::app

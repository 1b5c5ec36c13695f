// The state-mismatch check after a stepped frame, and the application's services: votes, the waiting box,
// the player-information message, the help file and the stored music volume.
#include "app/app_services.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/app_dialog.h"
#include "app/app_globals.h"
#include "app/qorvessan_application.h"
#include "core/base/campaign.h"
#include "core/base/registry_helpers.h"
#include "core/base/save_stream.h"
#include "flow/battle_flow.h"
#include "minwin/config_store.h"
#include "minwin/emulated_registry.h"
#include "minwin/message_queue.h"
#include "minwin/win32_messages.h"
#include "sim/game_manager.h"
#include "sim/game_step_driver.h"
#include "sim/message_lobby.h"
#include "support/recording_comm.h"
#include "support/app_window_fixture.h"
#include "support/sim_install_fixture.h"

namespace qor::app {
namespace {

void Drain() {
  minwin::MSG message{};
  for (int i = 0; i < 500 && minwin::PeekMessageA(&message, 0, 0, 0, minwin::PM_REMOVE) != 0; ++i) {
    minwin::DispatchMessageA(&message);
  }
}

// A running game on an application whose window exists but was never shown (no phase has started), with
// the mismatch option word of the registry.
class MismatchTest : public ::testing::Test {
 protected:
  void Start(int32_t option) {
    ASSERT_TRUE(fixture_.ok()) << fixture_.failure();
    fixture_.toolkit().store().SetRegistryValue("MismatchOpt", minwin::RegistryValue{os::REG_DWORD, "", static_cast<minwin::DWORD>(option)});
    fixture_.host().CreateApplication(nullptr, kStartAlways, "");
    ASSERT_EQ(app().MismatchDialogOption(), option);
    ASSERT_EQ(fixture_.RunSim("new:1,ticks:0,save:" + fixture_.Path("start")), 0);
    ASSERT_TRUE(app().Create(false));
    ASSERT_NE(app().GetBattleFlow(), nullptr);
  }
  QorvessanApplication& app() { return fixture_.application(); }
  void Raise(bool first, bool later, bool lost) {
    CampaignScope scope(app().GetCampaign());
    GameCounters& counters = CurrentGameManager()->MutableCounters();
    counters.initial_data_mismatch = first ? 1 : 0;
    counters.data_mismatch = later ? 1 : 0;
    counters.sync_lost = lost ? 1 : 0;
  }
  // The three acknowledgements and whether the step is held.
  std::vector<int32_t> Acknowledged() {
    CampaignScope scope(app().GetCampaign());
    return {InitialDataMismatchAcknowledged(), DataMismatchAcknowledged(), SyncLostAcknowledged(), DriverAtHold()};
  }
  test::SimInstallFixture fixture_;
};

TEST_F(MismatchTest, BothFlagsInOneFrameAskOneQuestionAndTheNextFrameAsksNone) {
  Start(1);
  EXPECT_EQ(Acknowledged(), (std::vector<int32_t>{0, 0, 0, 0}));
  Raise(true, true, false);
  app().CheckStateMismatch();
  AppDialog* question = CurrentAppDialog();
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(PendingDialogCommand(), kFirstMismatchCommand);
  EXPECT_EQ(question->TitleId(), 4619);
  EXPECT_EQ(question->BodyId(), 4620);
  EXPECT_EQ(dynamic_cast<AppNoticeDialog*>(question), nullptr);
  EXPECT_EQ(Acknowledged(), (std::vector<int32_t>{1, 1, 1, 1}));
  app().CheckStateMismatch();
  EXPECT_EQ(CurrentAppDialog(), question);
  // Yes goes back to the main menu, which ends the game.
  minwin::SendMessageA(question->Handle(), minwin::WM_COMMAND, 101, 0);
  Drain();
  EXPECT_EQ(CurrentAppDialog(), nullptr);
  EXPECT_EQ(app().GetUiPhase(), kPhaseMainMenu);
  EXPECT_EQ(app().GetBattleFlow(), nullptr);
}

TEST_F(MismatchTest, WithOptionZeroALaterMismatchIsANoticeAndNoReleasesTheHold) {
  Start(0);
  Raise(false, false, true);
  app().CheckStateMismatch();
  auto* notice = dynamic_cast<AppNoticeDialog*>(CurrentAppDialog());
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(PendingDialogCommand(), kLaterMismatchCommand);
  EXPECT_EQ(notice->TitleId(), 0);
  EXPECT_EQ(notice->BodyId(), 4617);
  EXPECT_EQ(notice->ButtonTooltipId(), 6416);
  EXPECT_EQ(Acknowledged(), (std::vector<int32_t>{1, 1, 1, 1}));
  CloseAppDialog();
  // The first comparison's notice has its own command and texts.
  Raise(true, false, false);
  {
    CampaignScope scope(app().GetCampaign());
    AcknowledgeInitialDataMismatch(0);
  }
  app().CheckStateMismatch();
  notice = dynamic_cast<AppNoticeDialog*>(CurrentAppDialog());
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(PendingDialogCommand(), kFirstMismatchCommand);
  EXPECT_EQ(notice->BodyId(), 4619);
  EXPECT_EQ(notice->ButtonTooltipId(), 6417);
  // No releases the hold and the game goes on.
  minwin::SendMessageA(app().Handle(), kNoMessage, kFirstMismatchCommand, 0);
  EXPECT_EQ(Acknowledged().back(), 0);
  EXPECT_NE(app().GetBattleFlow(), nullptr);
}

TEST_F(MismatchTest, AQuestionRefusedBehindAnotherDialogNeitherAcknowledgesNorHoldsAndAsksAfterTheNextFrame) {
  Start(1);
  ASSERT_EQ(AppAskYesNo(kQuitQuestionCommand, 0, 4610, 0), 1);
  Raise(true, false, false);
  app().CheckStateMismatch();
  EXPECT_EQ(PendingDialogCommand(), kQuitQuestionCommand);
  EXPECT_EQ(Acknowledged(), (std::vector<int32_t>{0, 0, 0, 0}));
  CloseAppDialog();
  app().CheckStateMismatch();
  EXPECT_EQ(PendingDialogCommand(), kFirstMismatchCommand);
  EXPECT_EQ(Acknowledged(), (std::vector<int32_t>{1, 1, 1, 1}));
}

// Extensions whose advisor may be speaking; the notice mark is the base's.
class AdvisorExtensions : public ShellExtensions {
 public:
  bool AdvisorIsSpeaking() override { return speaking; }
  bool speaking = false;
};

using test::RecordingComm;

TEST(AppServices, AVoteNoticeShowsOutsideTheOptionsUnlessAnAdvisorSpeaksAndIsAlwaysMarked) {
  AdvisorExtensions extensions;
  test::AppWindowFixture fixture(&extensions);
  fixture.Open();
  QorvessanApplication& application = fixture.application();
  for (const int32_t phase : {kPhaseSavedGames, kPhaseOptions}) {
    application.SetUiPhase(phase);
    AppShowVoteNotice();
    EXPECT_EQ(CurrentAppDialog(), nullptr) << phase;
    EXPECT_EQ(extensions.AdvisorNoticePending(), 0) << phase;
  }
  application.SetUiPhase(kPhaseGalaxy);
  extensions.speaking = true;
  AppShowVoteNotice();
  EXPECT_EQ(CurrentAppDialog(), nullptr);
  EXPECT_EQ(extensions.AdvisorNoticePending(), 1);
  extensions.AdvisorSetNoticePending(0);
  extensions.speaking = false;
  AppShowVoteNotice();
  auto* notice = dynamic_cast<AppNoticeDialog*>(CurrentAppDialog());
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(PendingDialogCommand(), kVoteNoticeCommand);
  EXPECT_EQ(notice->TitleId(), 0);
  EXPECT_EQ(notice->BodyId(), 4611);
  EXPECT_EQ(notice->ButtonTooltipId(), 6413);
  EXPECT_EQ(extensions.AdvisorNoticePending(), 1);
  CloseAppDialog();
}

TEST(AppServices, TheWaitingBoxOpensOnlyInMultiplayerAndClosesOnlyItself) {
  test::AppWindowFixture fixture;
  fixture.Open();
  QorvessanApplication& application = fixture.application();
  // Single player: a vote answer and the waiting-box request open nothing.
  application.SetGameMode(1);
  application.SetUiPhase(kPhaseGalaxy);
  AppAnswerVote();
  AppShowWaitDialog();
  EXPECT_EQ(CurrentAppDialog(), nullptr);
  // Multiplayer, in the galaxy phase, held with the players busy (no session: not idle, held): it opens.
  application.SetGameMode(2);
  AppAnswerVote();
  ASSERT_NE(dynamic_cast<AppWaitDialog*>(CurrentAppDialog()), nullptr);
  EXPECT_EQ(PendingDialogCommand(), kWaitDialogCommand);
  CloseAppDialog();
  // A question stays when the waiting box is to close; the waiting box itself is answered no and closes.
  ASSERT_EQ(AppAskYesNo(kQuitQuestionCommand, 0, 4610, 0), 1);
  AppCloseWaitDialog();
  Drain();
  EXPECT_EQ(PendingDialogCommand(), kQuitQuestionCommand);
  CloseAppDialog();
  AppShowWaitDialog();
  EXPECT_EQ(PendingDialogCommand(), kWaitDialogCommand);
  AppCloseWaitDialog();
  Drain();
  EXPECT_EQ(CurrentAppDialog(), nullptr);
}

TEST(AppServices, VolumeIsStoredNegatedTheHelpFileSitsInTheLibraryFolderAndPlayerInfoIsMessage18) {
  test::AppWindowFixture fixture;
  QorvessanApplication& application = fixture.application();
  AppSetMusicVolume(250);
  EXPECT_EQ(AppGetMusicVolume(), 250);
  EXPECT_EQ(ReadRegistryDword(minwin::kProductKeyPath, "Volume"), -250);
  AppSetDisplayOptions(0x104);
  EXPECT_EQ(ReadRegistryDword(minwin::kProductKeyPath, "DisplayOpts"), 0x104);
  EXPECT_EQ(HelpFilePath(), fixture.install() + "\\kvhelp.hlp");
  EXPECT_EQ(AppOpenHelp(), 1);

  RecordingComm comm;
  application.SetClassicComm(&comm);
  AppSendPlayerInfo(MpPlayerInfoMsg::kSaveRequest, 4, "Campaign", 123456);
  ASSERT_GE(comm.sent.size(), 4u);
  EXPECT_EQ(comm.send_flags, 4u);
  EXPECT_EQ(comm.flushes, 1);
  EXPECT_EQ(comm.sent[0] | comm.sent[1] << 8 | comm.sent[2] << 16 | comm.sent[3] << 24, 18);
  io::MemoryReader reader(std::span<const uint8_t>(comm.sent).subspan(4));
  MpPlayerInfoMsg decoded;
  decoded.Load(reader.Stream());
  EXPECT_EQ(io::IsStreamGood(reader), 1);
  EXPECT_EQ(reader.AtEnd(), 1);
  EXPECT_EQ(decoded.GetRequestKind(), 1);
  EXPECT_EQ(decoded.GetSlot(), 4);
  EXPECT_EQ(decoded.GetSaveName(), "Campaign");
  EXPECT_EQ(decoded.GetValue(), 123456);
  application.SetClassicComm(nullptr);
}

}  // namespace
}  // namespace qor::app

namespace qor::app {
namespace {

// A LAN session whose campaign may be running; counts the keys' calls.
class CampaignLan : public LanSession {
 public:
  bool IsCampaignRunning() override { return running; }
  bool SaveCheckpointNow(QorvessanApplication&, int32_t value) override {
    checkpoints.push_back(value);
    return true;
  }
  void RetryConnection() override { ++retries; }
  bool running = false;
  std::vector<int32_t> checkpoints;
  int retries = 0;
};

class CampaignExtensions : public ShellExtensions {
 public:
  std::unique_ptr<LanSession> CreateLanSession() override {
    auto lan = std::make_unique<CampaignLan>();
    this->lan = lan.get();
    return lan;
  }
  CampaignLan* lan = nullptr;
};

// A classic layer whose connection state the test sets; counts its resets.
using test::StateComm;

TEST(AppKeys, F8AndF9ReachTheLanCampaignOnlyWhileItRunsOtherwiseTheyPassOn) {
  CampaignExtensions extensions;
  test::AppWindowFixture fixture(&extensions);
  fixture.Open();
  QorvessanApplication& application = fixture.application();
  ASSERT_NE(extensions.lan, nullptr);
  struct Case {
    bool running;
    minwin::WPARAM key;
    int32_t answer;
  };
  for (const Case& c : {Case{false, 0x77, 1}, Case{false, 0x78, 1}, Case{true, 0x77, 0}, Case{true, 0x78, 0},
                        Case{true, '3', 1}}) {
    extensions.lan->running = c.running;
    minwin::MSG message{};
    message.hwnd = application.Handle();
    message.message = minwin::WM_KEYDOWN;
    message.wParam = c.key;
    EXPECT_EQ(application.PreTranslateMessage(&message), c.answer) << c.key << " running " << c.running;
  }
  EXPECT_EQ(extensions.lan->checkpoints, (std::vector<int32_t>{0}));
  EXPECT_EQ(extensions.lan->retries, 1);
}

TEST(AppConnection, ALostClassicConnectionIsToldOncePerWatchAndOnlyInTheGamesPhases) {
  test::AppWindowFixture fixture;
  fixture.Open();
  QorvessanApplication& application = fixture.application();
  StateComm comm;
  application.SetClassicComm(&comm);
  // Not watched yet (the galaxy phase arms it): only the state is read.
  application.WatchConnection(0);
  EXPECT_EQ(comm.polls, 1);
  EXPECT_EQ(application.ConnectionLost(), 0);
  application.SetGameMode(1);
  application.QuitQorvessan(kPhaseGalaxy);
  ASSERT_EQ(application.WatchingConnection(), 1);
  application.WatchConnection(0);
  EXPECT_EQ(application.ConnectionLost(), 1);
  EXPECT_EQ(application.ConnectionNoticeShown(), 1);
  EXPECT_EQ(PendingDialogCommand(), kConnectionLostCommand);
  ASSERT_NE(dynamic_cast<AppNoticeDialog*>(CurrentAppDialog()), nullptr);
  EXPECT_EQ(CurrentAppDialog()->BodyId(), 4612);
  EXPECT_EQ(comm.resets, 2);
  CloseAppDialog();
  // Told once: a second lost frame shows nothing; a connected frame re-arms the notice.
  application.WatchConnection(0);
  EXPECT_EQ(CurrentAppDialog(), nullptr);
  comm.state = 2;
  application.WatchConnection(0);
  EXPECT_EQ(application.ConnectionLost(), 0);
  EXPECT_EQ(application.ConnectionNoticeShown(), 0);
  comm.state = 0;
  // While quitting, or outside phases 8-15, it is only marked lost.
  application.WatchConnection(1);
  EXPECT_EQ(application.ConnectionLost(), 1);
  EXPECT_EQ(CurrentAppDialog(), nullptr);
  application.SetUiPhase(kPhaseMainMenu);
  application.WatchConnection(0);
  EXPECT_EQ(CurrentAppDialog(), nullptr);
  // Nor once the game has ended, from the first of its closing phases on.
  application.SetUiPhase(kPhaseAllianceVictory);
  application.WatchConnection(0);
  EXPECT_EQ(CurrentAppDialog(), nullptr);
  EXPECT_EQ(application.ConnectionNoticeShown(), 0);
  // Yes to the notice goes back to the main menu.
  application.SetUiPhase(kPhaseGalaxy);
  application.WatchConnection(0);
  ASSERT_EQ(PendingDialogCommand(), kConnectionLostCommand);
  minwin::SendMessageA(CurrentAppDialog()->Handle(), minwin::WM_COMMAND, 101, 0);
  Drain();
  EXPECT_EQ(application.GetUiPhase(), kPhaseMainMenu);
  application.SetClassicComm(nullptr);
}

}  // namespace
}  // namespace qor::app

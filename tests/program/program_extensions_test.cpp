// The program's shell extensions: the application window's movies go through the video manager; the local
// human is the player bridge's player with its side's advisor, whose speech the shell asks about.
#include "program/program_extensions.h"

#include <SDL3/SDL_hints.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "app/app_globals.h"
#include "app/qorvessan_application.h"
#include "app/saved_game.h"
#include "core/base/campaign.h"
#include "core/base/notify_context.h"
#include "core/objects/typed_lookup.h"
#include "data/rules/rules_mgr.h"
#include "data/rules/victory.h"
#include "flow/battle_flow.h"
#include "flow/battle_presentation.h"
#include "install/introduction_art.h"
#include "install/smacker_encoder.h"
#include "install/startup_values.h"
#include "media/video/smacker_movie.h"
#include "media/video/smacker_test_movies.h"
#include "minwin/config_store.h"
#include "minwin/host_audio_output.h"
#include "minwin/host_window.h"
#include "minwin/win32_messages.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "smoke/saves/save_slots_smoke.h"
#include "support/app_window_fixture.h"
#include "support/art_library.h"
#include "support/save_slot_file.h"
#include "support/scoped_environment.h"
#include "support/sim_install_fixture.h"
#include "ui/map/galaxy_window.h"
#include "ui/player/animation_step.h"
#include "ui/player/galaxy_screen.h"
#include "ui/player/human_player.h"
#include "ui/player/mission_repeater.h"
#include "ui/player/notice_desk.h"
#include "ui/player/quillit_script.h"
#include "ui/player/side_advisor.h"
#include "ui/player/sprite_stage.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/video/movie_window.h"
#include "ui/video/video_manager.h"
#include "world/side.h"
#include "world/system.h"

namespace qor::program {
namespace {

// Writes a short movie under the start-up value's file name into the folder (the name's DOS folders are
// folders on disk).
void WriteMovie(const std::filesystem::path& folder, ui::StartupAssetId file) {
  const auto bytes = install::EncodeSmacker(media::smacker_test::PlainMovie(3));
  std::string name = ui::StartupText(file);
  std::replace(name.begin(), name.end(), '\\', '/');
  std::filesystem::create_directories((folder / name).parent_path());
  std::ofstream out(folder / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(ProgramExtensions, TheOpeningMoviesPlayInVideoMovieWindowsAndEachEndMovesThePhasesOnToTheMainMenu) {
  ProgramExtensions extensions;
  test::AppWindowFixture fixture(&extensions);
  const std::filesystem::path folder = std::filesystem::path(fixture.toolkit().folder()) / "movies";
  std::filesystem::create_directories(folder);
  WriteMovie(folder, ui::StartupAssetId::kMovieFile000);
  WriteMovie(folder, ui::StartupAssetId::kMovieFile001);
  fixture.toolkit().store().SetRegistryValue(ui::StartupText(ui::StartupAssetId::kTooBigLocationName),
                                             minwin::RegistryValue{os::REG_SZ, folder.string(), 0});
  media::InstallSmackerDcHooks(&minwin::MovieGetDC, &minwin::MovieReleaseDC);
  fixture.Open();
  app::QorvessanApplication& application = fixture.application();
  std::set<int32_t> movies_seen;
  bool played = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (application.GetUiPhase() != kPhaseMainMenu && std::chrono::steady_clock::now() < deadline) {
    if (const auto* movie = dynamic_cast<const ui::MovieWindow*>(application.MovieWindow())) {
      movies_seen.insert(movie->movie_id());
    }
    played = played || ui::IsVideoPlaying() != 0;
    fixture.Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(application.GetUiPhase(), kPhaseMainMenu);
  EXPECT_EQ(movies_seen, (std::set<int32_t>{101, 102}));
  EXPECT_TRUE(played);
  media::InstallSmackerDcHooks(nullptr, nullptr);
}

TEST(ProgramExtensions, TheHumanControllerIsTheBridgesPlayerWithItsSidesAdvisorDeskAndRepeats) {
  ProgramExtensions extensions;
  test::AppWindowFixture fixture(&extensions);
  app::QorvessanApplication& application = fixture.application();
  for (int32_t side : {1, 2}) {
    std::unique_ptr<PlayerController> controller = extensions.CreateHumanController(application, side);
    auto* human = dynamic_cast<player::HumanPlayer*>(controller.get());
    ASSERT_NE(human, nullptr) << side;
    EXPECT_EQ(human->GetSide(), side);
    const player::AdvisorBase* advisor = human->Advisor();
    EXPECT_TRUE(side == 1 ? dynamic_cast<const player::AllianceAdvisor*>(advisor) != nullptr
                          : dynamic_cast<const player::EmpireAdvisor*>(advisor) != nullptr);
    EXPECT_NE(dynamic_cast<player::NoticeDesk*>(&human->Queue()), nullptr);
    EXPECT_NE(dynamic_cast<player::MissionRepeater*>(&human->Repeats()), nullptr);
  }
  // A blank one waits for its load; no other side has a human.
  std::unique_ptr<PlayerController> blank = extensions.CreateHumanController(application, 0);
  ASSERT_NE(dynamic_cast<player::HumanPlayer*>(blank.get()), nullptr);
  EXPECT_EQ(dynamic_cast<player::HumanPlayer*>(blank.get())->Advisor(), nullptr);
  EXPECT_EQ(extensions.CreateHumanController(application, 3), nullptr);
  // Without a game no advisor speaks and the mark stays with the shell.
  EXPECT_FALSE(extensions.AdvisorIsSpeaking());
  extensions.AdvisorSetNoticePending(1);
  EXPECT_EQ(extensions.AdvisorNoticePending(), 1);
}

TEST(ProgramExtensions, ANewGamesHumanSpeaksThroughItsAdvisorAndHoldsTheVoteNoticeMark) {
  ProgramExtensions extensions;
  test::SimInstallFixture fixture(&extensions);
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  app::QorvessanApplication& application = fixture.application();
  ASSERT_TRUE(application.Create(false));
  // A new game as side 1 with the kind code; its human's advisor once the session has it.
  auto start = [&application](int32_t kind_code) -> player::SideAdvisor* {
    app::AppSetGameParameters(1, 1, 1, 99, 1, kind_code);
    app::AppQuitQorvessan(kPhaseNewGame);
    for (int32_t frame = 0; frame < 5000; ++frame) {
      application.OpenTickLatch();
      int32_t stepped = 0;
      app::AppTick(&stepped);
      CampaignScope scope(application.GetCampaign());
      GameSession* session = CurrentGameSession();
      auto* human = session != nullptr ? dynamic_cast<player::HumanPlayer*>(session->GetLocalHuman()) : nullptr;
      if (human != nullptr) return dynamic_cast<player::AllianceAdvisor*>(human->Advisor());
    }
    return nullptr;
  };
  // Only the kind codes 1 and 4 have the advisor on.
  player::SideAdvisor* advisor = start(2);
  ASSERT_NE(advisor, nullptr);
  EXPECT_NE(advisor->GetStateWord() & player::SideAdvisor::kSwitchedOff, 0u);
  app::AppQuitQorvessan(kPhaseMainMenu);
  advisor = start(1);
  ASSERT_NE(advisor, nullptr);
  EXPECT_EQ(advisor->GetStateWord() & player::SideAdvisor::kSwitchedOff, 0u);
  CampaignScope scope(application.GetCampaign());
  EXPECT_FALSE(extensions.AdvisorIsSpeaking());
  // The introduction's hooks: speaking until it ends.
  advisor->SetPendingAction(2, 12);
  advisor->Tick();
  EXPECT_TRUE(extensions.AdvisorIsSpeaking());
  extensions.AdvisorSetNoticePending(1);
  EXPECT_EQ(advisor->GetNoticePending(), 1);
  extensions.AdvisorSetNoticePending(0);
  EXPECT_EQ(advisor->GetNoticePending(), 0);
  advisor->SetPendingAction(2, 13);
  advisor->Tick();
  EXPECT_FALSE(extensions.AdvisorIsSpeaking());
  // The animators' timer reaches it: ready to speak, and chatter once it has been silent long enough.
  advisor->SetSpeakReady(0);
  EXPECT_GE(application.AdvisorSpeechChance(), 50);
  EXPECT_EQ(advisor->GetSpeakReady(), 1);
}

}  // namespace
}  // namespace qor::program

namespace qor::program {
namespace {

// The runner starts the program's own self-tests: on a new game of the invented install the stalemate
// routing passes, and the save slots pass on a scratch copy with saves in slots 1, 2 and 5.
TEST(ProgramExtensions, TheRunnerStartsTheProgramsStalemateAndSaveSlotSelfTests) {
  ProgramExtensions extensions;
  test::SimInstallFixture fixture(&extensions);
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  test::WriteSaveSlotInfo(fixture.application(), 1, "Alfa", 1, 1);
  test::WriteSaveSlotInfo(fixture.application(), 2, "Qorvans_plane", 1, 2);
  test::WriteSaveSlotInfo(fixture.application(), 5, std::string(smoke::kDeletedSaveStem) + " run", 1, 1);
  test::ScopedEnvironment stalemate("QOR_STALEMATE_ROUTING_SMOKE", "1");
  test::ScopedEnvironment slots("QOR_SAVE_SLOTS_SMOKE", "1");
  const std::string save = fixture.Path("a.sav");
  EXPECT_EQ(fixture.RunSim("new:1,ticks:0,save:" + save), 0) << fixture.error_output;
  EXPECT_NE(fixture.error_output.find("STALEMATE_ROUTING_SMOKE passed: "), std::string::npos);
  const std::vector<std::string> log = test::ReadLines(save + ".log");
  for (const char* line : {"Stalemate routing smoke passed", "Save slots checks passed"}) {
    EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line;
  }
}

}  // namespace
}  // namespace qor::program

namespace qor::program {
namespace {

// With QOR_LIVE_BATTLE_SMOKE exactly "1" the runner's new game gives the human a live battle on the
// program's battle presentation, which the self-test plays through.
// Without it every interactive battle would be resolved headless: the flow finds no screen to open.
TEST(ProgramExtensions, TheApplicationsLiveBattlesShowOnTheProgramsBattlePresentation) {
  ProgramExtensions extensions;
  {
    test::AppWindowFixture fixture(&extensions);
    Campaign& campaign = fixture.application().GetCampaign();
    CampaignScope scope(campaign);
    EXPECT_NE(extensions.LiveBattlePresentation(), nullptr);
    EXPECT_EQ(campaign.Find<BattlePresentation>(), extensions.LiveBattlePresentation());
  }
  app::ShellExtensions plain;
  test::AppWindowFixture fixture(&plain);
  Campaign& campaign = fixture.application().GetCampaign();
  CampaignScope scope(campaign);
  EXPECT_EQ(campaign.Find<BattlePresentation>(), nullptr);
}

TEST(ProgramExtensions, TheLiveBattleSelfTestPlaysOnTheProgramsBattlePresentation) {
  // The software renderer and surface: no GL driver in the process.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  ProgramExtensions extensions;
  test::SimInstallFixture fixture(&extensions);
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  fixture.toolkit().store().Set("renderer", "software");
  test::ScopedEnvironment live("QOR_LIVE_BATTLE_SMOKE", "1");
  const std::string save = fixture.Path("run.sav");
  EXPECT_EQ(fixture.RunSim("new:1,ticks:0,save:" + save), 0) << fixture.error_output;
  EXPECT_NE(fixture.error_output.find("LIVE_BATTLE_SMOKE passed: saved tick "), std::string::npos);
  const std::vector<std::string> log = test::ReadLines(save + ".log");
  EXPECT_NE(std::find(log.begin(), log.end(), "Live battle smoke passed"), log.end());
  EXPECT_TRUE(std::filesystem::exists(save + ".live.sav.briefing.png"));
  {
    CampaignScope scope(fixture.application().GetCampaign());
    BattlePresentation* presentation = fixture.application().GetCampaign().Find<BattlePresentation>();
    EXPECT_EQ(presentation, extensions.LiveBattlePresentation()) << "the program's own stays installed";
    EXPECT_FALSE(presentation->IsOpen()) << "and the window is given back";
  }
  minwin::DestroyHostWindow();
}

}  // namespace
}  // namespace qor::program

namespace qor::program {
namespace {

// The runner reaches the program's own mission-repeat self-test: on its AI match it fails for want of a
// human player, not because the self-test is missing.
TEST(ProgramExtensions, TheRunnerStartsTheProgramsMissionRepeatSelfTest) {
  ProgramExtensions extensions;
  test::SimInstallFixture fixture(&extensions);
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  test::ScopedEnvironment selected("QOR_MISSION_REPEAT_SMOKE", "1");
  const std::string save = fixture.Path("a.sav");
  EXPECT_EQ(fixture.RunSim("new:1,ticks:0,save:" + save), 9) << fixture.error_output;
  const std::vector<std::string> log = test::ReadLines(save + ".log");
  const std::string line = "Mission repeat smoke failed: the loaded game has no human player";
  EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line;
}

}  // namespace
}  // namespace qor::program

namespace qor::program {
namespace {

// A new single-player game of side 1 from the main menu, as a person starts one, on the invented
// installation with the program's own human player and advisor. `prepare` sees the advisor once the human
// has one, before the galaxy screen lets it speak.
class NewGameStart : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fixture_.ok()) << fixture_.failure();
    ASSERT_TRUE(app().Create(false));
  }
  app::QorvessanApplication& app() { return fixture_.application(); }
  GameStepDriver* Driver() {
    BattleFlow* flow = app().GetBattleFlow();
    return flow != nullptr ? flow->GetStepDriver() : nullptr;
  }
  player::SideAdvisor* Advisor() {
    CampaignScope scope(app().GetCampaign());
    GameSession* session = CurrentGameSession();
    auto* human = session != nullptr ? dynamic_cast<player::HumanPlayer*>(session->GetLocalHuman()) : nullptr;
    return human != nullptr ? dynamic_cast<player::SideAdvisor*>(human->Advisor()) : nullptr;
  }
  int32_t Tick() {
    CampaignScope scope(app().GetCampaign());
    return CurrentGameTick();
  }
  void Start(const std::function<void(player::SideAdvisor&)>& prepare) {
    app::AppSetGameParameters(1, 1, 1, 99, 1, 1);
    app::AppQuitQorvessan(kPhaseNewGame);
    for (int32_t frame = 0; frame < 20000 && Advisor() == nullptr; ++frame) fixture_.Frame();
    ASSERT_NE(Advisor(), nullptr);
    if (prepare) prepare(*Advisor());
  }
  // Frames until the condition holds or 30 s have passed; whether it held.
  bool RunUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      fixture_.Frame();
    }
    return true;
  }
  // The step the galaxy screen's advisor animator runs: its kind, 0 for none.
  int32_t AdvisorStepKind() {
    auto* screen = dynamic_cast<map::GalaxyWindow*>(app().GalaxyScreen());
    if (screen == nullptr || screen->AdvisorStage() == nullptr) return 0;
    player::SpriteAnimator* animator = screen->AdvisorStage()->Animator(player::kAdvisorAnimator);
    const player::AnimationStep* step = animator != nullptr ? animator->CurrentStep() : nullptr;
    return step != nullptr ? step->StepKind() : 0;
  }

  ProgramExtensions extensions_;
  test::SimInstallFixture fixture_{&extensions_};
};

void AddScript(player::SideAdvisor& advisor, int32_t topic, std::vector<player::QuillitScript::Entry> entries) {
  auto* script = new player::QuillitScript();
  script->SetId(static_cast<uint32_t>(topic));
  script->SetEnabled(1);
  script->SetEntries(std::move(entries));
  ASSERT_NE(advisor.Scripts().Insert(script), 0u);
}

// The introduction has nothing to play: the game starts as soon as the advisor has spoken its opening
// topic, and days go by with nothing else done to it.
TEST_F(NewGameStart, WithAnIntroductionThatHasNothingToPlayTheGameRunsOnByItself) {
  using Entry = player::QuillitScript::Entry;
  // Without the installation's own script file, whose introduction plays.
  ASSERT_TRUE(std::filesystem::remove(std::filesystem::path(fixture_.install()) / install::AdvisorScriptPath(1)));
  struct Case {
    const char* name;
    std::function<void(player::SideAdvisor&)> prepare;
  };
  for (const Case& c : {
           Case{"no script file", {}},
           Case{"no entry", [](player::SideAdvisor& advisor) { AddScript(advisor, 41, {}); }},
           Case{"only optional entries, muted",
                [](player::SideAdvisor& advisor) {
                  AddScript(advisor, 41, {Entry{600, player::QuillitScript::kOptional, 0, 0}});
                  advisor.SetStateWord(advisor.GetStateWord() | player::SideAdvisor::kMuted);
                }},
       }) {
    SCOPED_TRACE(c.name);
    Start(c.prepare);
    ASSERT_TRUE(RunUntil([&] { return app().GetUiPhase() == kPhaseGalaxy && Driver() != nullptr; }));
    EXPECT_EQ(Driver()->GetHalt(), 1u) << "the game waits for its introduction";
    ASSERT_TRUE(RunUntil([&] { return Advisor()->GetDeadline(41) == 0; })) << "the opening topic is spoken";
    EXPECT_EQ(Driver()->GetHalt(), 0u);
    EXPECT_TRUE(RunUntil([&] { return Tick() >= 12; })) << "the game runs: tick " << Tick();
    app::AppQuitQorvessan(kPhaseMainMenu);
  }
}

// Once the game runs the screen's own keys and buttons work, its first ticks behind it: a number key sets
// the speed, F2 opens the system finder, and F1 asks for the options, which open at the
// end of the step.
TEST_F(NewGameStart, OnTheRunningGameTheSpeedKeysTheFindersAndTheOptionsKeyWork) {
  Start({});
  ASSERT_TRUE(RunUntil([&] { return Tick() >= 3; })) << "the game runs: tick " << Tick();
  auto* screen = dynamic_cast<map::GalaxyWindow*>(app().GalaxyScreen());
  ASSERT_NE(screen, nullptr);
  const minwin::HWND map = screen->Handle();
  auto seat = [&] {
    CampaignScope scope(app().GetCampaign());
    return CurrentGameSession()->GetLocalSeat();
  };
  ASSERT_NE(seat(), nullptr);
  ASSERT_NE(seat()->GetSpeedLevel(), 3);
  // As a keyboard types them: down with its scan code, up with the release bits.
  auto type = [&](minwin::WPARAM key, uint32_t scan, minwin::HWND window) {
    minwin::PostMessageA(window, minwin::WM_KEYDOWN, key, static_cast<minwin::LPARAM>(scan << 16 | 1));
    minwin::PostMessageA(window, minwin::WM_KEYUP, key, static_cast<minwin::LPARAM>(0xC0000001u | scan << 16));
    for (int32_t frame = 0; frame < 5; ++frame) fixture_.Frame();
  };
  type('3', 0x04, map);
  EXPECT_EQ(seat()->GetSpeedLevel(), 3);
  type(0x71, 0x3C, map);  // F2
  ui::QorWindow* finder = screen->Children().Find(20);
  ASSERT_NE(finder, nullptr) << "the system finder opens";
  type(minwin::VK_ESCAPE, 0x01, finder->Handle());
  ASSERT_EQ(screen->Children().Find(20), nullptr) << "and closes again";
  type(0x70, 0x3B, map);  // F1
  EXPECT_TRUE(RunUntil([&] { return app().GetUiPhase() == kPhaseSavedGames; })) << "the options open";
}

// Two saves of a halted game: one written before the advisor spoke its introduction, and one written as the
// program used to, with the halt left on after an introduction that played nothing. Each, loaded from its
// slot into the running galaxy screen, runs on: the first once the introduction has been spoken.
TEST_F(NewGameStart, AGameSavedWhileHaltedRunsOnOnceLoaded) {
  Start({});
  ASSERT_TRUE(RunUntil([&] { return app().GetUiPhase() == kPhaseGalaxy && app::AppFlowState() == kFlowStrat; }));
  ASSERT_NE(Advisor()->GetDeadline(41), 0) << "saved before the introduction";
  app::SavedGameInfo info;
  info.name = "halted";
  ASSERT_EQ(app::SaveGame(app(), info, app().SaveSlotPath(1, 0)), 1);
  ASSERT_TRUE(RunUntil([&] { return Tick() >= 5; }));
  Driver()->SetHalt(1);
  ASSERT_EQ(app::SaveGame(app(), info, app().SaveSlotPath(2, 0)), 1);
  for (const int32_t slot : {2, 1}) {
    SCOPED_TRACE(slot);
    app().SetPendingLoad(slot);
    ASSERT_TRUE(RunUntil([&] { return app().PendingLoadSlot() == 0; }));
    ASSERT_NE(Driver(), nullptr);
    const int32_t loaded = Tick();
    EXPECT_EQ(loaded, slot == 1 ? 1 : 5);
    EXPECT_EQ(Driver()->GetHalt(), slot == 1 ? 1u : 0u) << "the first save's introduction is still to come";
    EXPECT_TRUE(RunUntil([&] { return Tick() >= loaded + 5; })) << "the loaded game runs: tick " << Tick();
  }
}

// The headless runner shows no introduction: a game saved before its introduction was spoken plays its
// ticks there as a new game does.
TEST_F(NewGameStart, TheRunnerPlaysAGameSavedBeforeItsIntroduction) {
  Start({});
  ASSERT_TRUE(RunUntil([&] { return app().GetUiPhase() == kPhaseGalaxy && app::AppFlowState() == kFlowStrat; }));
  ASSERT_NE(Advisor()->GetDeadline(41), 0);
  const std::string saved = fixture_.Path("before.sav");
  ASSERT_EQ(app::SaveGame(app(), app::SavedGameInfo(), saved), 1);
  const std::string run = fixture_.Path("run.sav");
  EXPECT_EQ(fixture_.RunSim("load:" + saved + ",ticks:6,save:" + run), 0) << fixture_.error_output;
  if (const char* keep = std::getenv("QOR_KEEP_ALERT_SAVE")) std::filesystem::copy_file(saved, keep, std::filesystem::copy_options::overwrite_existing);
  const std::vector<std::string> log = test::ReadLines(run + ".log");
  EXPECT_NE(std::find(log.begin(), log.end(), "returning for normal teardown"), log.end());
  EXPECT_GE(Tick(), 7);
}

// The runner plays the person's side of a saved game: the capital taken raises its movie alert, which the
// galaxy window takes but nobody watches, and the runner pumps no messages that would play it. The runner
// answers it, and the run reaches its last tick instead of waiting in the step's alert state for good.
TEST_F(NewGameStart, TheRunnerAnswersAnAlertThatNobodyWatches) {
  Start({});
  ASSERT_TRUE(RunUntil([&] { return app().GetUiPhase() == kPhaseGalaxy && app::AppFlowState() == kFlowStrat; }));
  {
    CampaignScope scope(app().GetCampaign());
    System* capital = FindSystem(kCapitalSystemKey);
    ASSERT_NE(capital, nullptr);
    ASSERT_NE(capital->GetControlKind(), 1);
    ASSERT_EQ(capital->SetControlKind(1, NotifyContext()), 1);
  }
  const std::string saved = fixture_.Path("taken.sav");
  ASSERT_EQ(app::SaveGame(app(), app::SavedGameInfo(), saved), 1);
  app::AppQuitQorvessan(kPhaseMainMenu);
  ASSERT_TRUE(RunUntil([&] { return app().GalaxyScreen() == nullptr; }));
  const std::string run = fixture_.Path("run.sav");
  EXPECT_EQ(fixture_.RunSim("load:" + saved + ",ticks:6,save:" + run), 0) << fixture_.error_output;
  const std::vector<std::string> log = test::ReadLines(run + ".log");
  EXPECT_NE(std::find(log.begin(), log.end(), "returning for normal teardown"), log.end());
  CampaignScope scope(app().GetCampaign());
  Side* alliance = nullptr;
  ASSERT_EQ(FindSideObject(1, &alliance), 1);
  EXPECT_NE(alliance->GetVictoryConditions() & VictoryBits::CapitalHeldBySide1, 0) << "the Alliance was told";
  auto* human = dynamic_cast<player::HumanPlayer*>(CurrentGameSession()->GetLocalHuman());
  ASSERT_NE(human, nullptr);
  auto* desk = dynamic_cast<player::NoticeDesk*>(&human->Queue());
  ASSERT_NE(desk, nullptr);
  EXPECT_TRUE(desk->Alerts().Empty());
  EXPECT_EQ(desk->IsIdle(), 1);
  auto* screen = dynamic_cast<map::GalaxyWindow*>(app().GalaxyScreen());
  ASSERT_NE(screen, nullptr) << "the loaded game has its galaxy window";
  EXPECT_EQ(screen->PendingAlert(), nullptr);
  // Its message, still in the queue, names the answered alert and plays nothing when it comes.
  for (int32_t frame = 0; frame < 5; ++frame) fixture_.Frame();
  EXPECT_EQ(screen->PendingAlert(), nullptr);
  EXPECT_EQ(app().GalaxyScreen(), screen);
}

// An introduction that plays holds the game while it speaks: its script's own action opens the tick gate,
// and without that action the advisor's return to its idle animation does.
TEST_F(NewGameStart, AnIntroductionThatPlaysHoldsTheGameUntilItEnds) {
  using Entry = player::QuillitScript::Entry;
  // The side's sprite library: script 600 a silent step of kind 0x05 lasting 12 frames, script 601 the
  // kind 0x11 step that asks for an advisor action (kind 2, number in p2).
  test::ArtLibrary sprites;
  sprites.RcData(600, {5, 0, 40, 0, 12, 0, 0, 0});
  sprites.RcData(601, {0x11, 0, 41, 0, 2, 0, 0, 0});
  sprites.Place(fixture_.install(), install::InstallationStartupValues().at("leagpict-dll-name"));
  for (const bool with_action : {true, false}) {
    SCOPED_TRACE(with_action ? "ending with action 11" : "without the action");
    Start([&](player::SideAdvisor& advisor) {
      std::vector<Entry> entries{Entry{600, 0, 0, 0}};
      if (with_action) entries.push_back(Entry{601, 0, 0, 11});
      AddScript(advisor, 41, entries);
    });
    ASSERT_TRUE(RunUntil([&] { return Advisor()->GetDeadline(41) == 0; })) << "the opening topic is spoken";
    ASSERT_TRUE(RunUntil([&] { return AdvisorStepKind() == 5; })) << "the introduction plays";
    EXPECT_EQ(Driver()->GetHalt(), 1u);
    EXPECT_EQ(Tick(), 1);
    ASSERT_TRUE(RunUntil([&] { return AdvisorStepKind() != 5; }));
    ASSERT_TRUE(RunUntil([&] { return Driver()->GetHalt() == 0; }));
    EXPECT_TRUE(RunUntil([&] { return Tick() >= 8; })) << "the game runs: tick " << Tick();
    app::AppQuitQorvessan(kPhaseMainMenu);
  }
}

}  // namespace
}  // namespace qor::program

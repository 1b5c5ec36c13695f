// The UI phase switch: the phases that show nothing, the main menu ending the game, the new game and its
// movie, the screens around a battle fought on screen, the deferred deletion of a replaced main child and
// the system palette's reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ai/ai_kinds.h"
#include "app/app_dialog.h"
#include "app/app_globals.h"
#include "app/game_options_window.h"
#include "app/main_menu_window.h"
#include "app/native_settings.h"
#include "app/qor_sim_run.h"
#include "app/qorvessan_application.h"
#include "app/side_controller_menu.h"
#include "core/base/campaign.h"
#include "core/base/registry_helpers.h"
#include "core/objects/game_root.h"
#include "core/objects/typed_lookup.h"
#include "world/system.h"
#include "flow/battle_flow.h"
#include "flow/battle_presentation.h"
#include "flow/live_battle_session.h"
#include "install/resource_libraries.h"
#include "install/strategy_screen_art.h"
#include "media/sound_manager.h"
#include "minwin/config_store.h"
#include "minwin/default_window_proc.h"
#include "minwin/device_context.h"
#include "minwin/emulated_registry.h"
#include "minwin/message_queue.h"
#include "minwin/palette.h"
#include "minwin/screen_surface.h"
#include "minwin/user_services.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_class.h"
#include "minwin/window_focus.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_paint.h"
#include "minwin/window_position.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "sim/message_factory.h"
#include "sim/player_controller.h"
#include "sim/session_facade.h"
#include "support/app_window_fixture.h"
#include "support/art_library.h"
#include "support/capturing_dialog.h"
#include "support/fake_battle_presentation.h"
#include "support/flow_game.h"
#include "support/recording_comm.h"
#include "support/scoped_environment.h"
#include "support/sim_install_fixture.h"
#include "support/wave_only_host.h"
#include "ui/map/galaxy_window.h"
#include "ui/player/advisor_base.h"
#include "ui/player/human_player.h"
#include "ui/player/player_functions.h"
#include "ui/player/speech_hooks.h"
#include "ui/player/standard_human_player_parts.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/installation_folders.h"
#include "ui/toolkit/menu_window_base.h"
#include "ui/toolkit/popup_menu_window.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_game_window.h"
#include "ui/toolkit/qor_string_field.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/qor_window.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/toolkit/text_scroll_field.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::app {
namespace {

// Records the movies asked for (each still ends at once) and the LAN session's shutdowns, checkpoints on
// leaving and campaign outcomes; the campaign it runs, and whether this computer hosts it, are the test's.
class PhasesCountingLan : public LanSession {
 public:
  void Shutdown() override { ++shutdowns; }
  bool IsCampaignRunning() override { return running; }
  bool IsHosting() override { return hosting; }
  bool SaveCheckpointOnLeave(QorvessanApplication&) override {
    ++checkpoints;
    return true;
  }
  void SendCampaignOutcome(int32_t phase) override { outcomes.push_back(phase); }
  bool running = false;
  bool hosting = false;
  int shutdowns = 0;
  int checkpoints = 0;
  std::vector<int32_t> outcomes;
};

class RecordingMovies : public MovieService {
 public:
  explicit RecordingMovies(std::vector<int32_t>& ids) : ids_(ids) {}
  std::unique_ptr<ui::QorWindow> CreateMovieWindow(const MovieRequest& request,
                                                   QorvessanApplication& application) override {
    ids_.push_back(request.movie_id);
    return MovieService::CreateMovieWindow(request, application);
  }

 private:
  std::vector<int32_t>& ids_;
};

class RecordingExtensions : public ShellExtensions {
 public:
  std::unique_ptr<LanSession> CreateLanSession() override {
    auto lan = std::make_unique<PhasesCountingLan>();
    this->lan = lan.get();
    return lan;
  }
  std::unique_ptr<MovieService> CreateMovieService(QorvessanApplication&) override {
    return std::make_unique<RecordingMovies>(movies);
  }
  // The human is the player bridge's player with the program's own parts: its advisor's introduction lets
  // a new game leave its first tick by itself.
  std::unique_ptr<PlayerController> CreateHumanController(QorvessanApplication&, int32_t side) override {
    return player::MakeHumanPlayer(side, parts);
  }
  player::StandardHumanPlayerParts parts;
  PhasesCountingLan* lan = nullptr;
  std::vector<int32_t> movies;
};

TEST(UiPhases, TheQuitQuestionKeepsThePhaseAndPhasesWithoutAScreenChangeOnlyTheNumber) {
  RecordingExtensions extensions;
  test::AppWindowFixture fixture(&extensions);
  fixture.Open();
  QorvessanApplication& application = fixture.application();
  EXPECT_EQ(extensions.movies, (std::vector<int32_t>{101, 102}));
  ui::QorWindow* menu = application.MainChild();
  EXPECT_EQ(AppBattleFlowState(), 0);
  AppQuitQorvessan(kPhaseQuitQuestion);
  EXPECT_EQ(application.GetUiPhase(), kPhaseMainMenu);
  EXPECT_EQ(PendingDialogCommand(), kQuitQuestionCommand);
  CloseAppDialog();
  // Without a flow in state 22 or 7 the return from a battle changes nothing but the number.
  AppQuitQorvessan(kPhaseBattleReturn);
  EXPECT_EQ(application.GetUiPhase(), kPhaseBattleReturn);
  EXPECT_EQ(application.MainChild(), menu);
  for (const int32_t phase : {6, 15, 20}) {
    AppQuitQorvessan(phase);
    EXPECT_EQ(application.GetUiPhase(), 0) << phase;
    EXPECT_EQ(application.MainChild(), menu) << phase;
  }
  EXPECT_EQ(CurrentAppDialog(), nullptr);
  EXPECT_EQ(extensions.movies.size(), 2u);
}

TEST(UiPhases, TheHostOfARunningLanCampaignSavesACheckpointOnLeavingAndAnOutcomeGoesToThePartner) {
  RecordingExtensions extensions;
  test::AppWindowFixture fixture(&extensions);
  fixture.Open();
  ASSERT_NE(extensions.lan, nullptr);
  PhasesCountingLan& lan = *extensions.lan;
  // Only the host of a running campaign writes the checkpoint when the main menu is chosen.
  const struct {
    bool running, hosting;
    int checkpoints;
  } cases[] = {{false, false, 0}, {false, true, 0}, {true, false, 0}, {true, true, 1}};
  for (const auto& c : cases) {
    lan.running = c.running;
    lan.hosting = c.hosting;
    const int before = lan.checkpoints;
    AppQuitQorvessan(kPhaseMainMenu);
    EXPECT_EQ(lan.checkpoints - before, c.checkpoints) << c.running << c.hosting;
  }
  // The end of a campaign goes to the partner, then the session ends and the phase's movie plays.
  const int shutdowns = lan.shutdowns;
  AppQuitQorvessan(kPhaseAllianceDefeat);
  EXPECT_EQ(lan.outcomes, (std::vector<int32_t>{kPhaseAllianceDefeat}));
  EXPECT_EQ(lan.shutdowns, shutdowns + 1);
  EXPECT_EQ(extensions.movies.back(), 106);
  // Quitting the program as the host of a running campaign writes one more checkpoint and ends the session.
  lan.running = true;
  lan.hosting = true;
  const int checkpoints = lan.checkpoints;
  AppQuitQorvessan(kPhaseQuit);
  EXPECT_EQ(lan.checkpoints, checkpoints + 1);
  EXPECT_EQ(lan.shutdowns, shutdowns + 2);
}

TEST(UiPhases, TheMainMenuEndsTheGameAndANewGameStartsWithTheChosenSettingsAndTheSidesMovie) {
  RecordingExtensions extensions;
  test::SimInstallFixture fixture(&extensions);
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  QorvessanApplication& application = fixture.application();
  ASSERT_TRUE(application.Create(false));
  // A multiplayer-named new game (difficulty code 7) as side 2 on a medium galaxy with the capital rule.
  AppSetGameParameters(2, 1, 2, 4242, 2, 7);
  AppQuitQorvessan(kPhaseNewGame);
  ASSERT_NE(application.GetBattleFlow(), nullptr);
  EXPECT_EQ(application.HeaderWord(0), 1);
  EXPECT_EQ(application.HeaderWord(1), 0);
  EXPECT_EQ(application.MultiplayerSaveNames(), 1);
  // The game's settings once its set-up has made the game.
  GameSettings settings;
  for (int32_t frame = 0; frame < 5000 && settings.galaxy_size == 0; ++frame) {
    application.OpenTickLatch();
    int32_t stepped = 0;
    AppTick(&stepped);
    CampaignScope scope(application.GetCampaign());
    CopyCurrentGameSettings(&settings);
  }
  EXPECT_EQ(settings, GameSettings(2, 1, 7, 4242));
  EXPECT_EQ(extensions.movies, (std::vector<int32_t>{105}));
  // The side's movie ended at once: its 0x405 brings the galaxy phase.
  minwin::MSG message{};
  while (minwin::PeekMessageA(&message, 0, 0, 0, minwin::PM_REMOVE) != 0) minwin::DispatchMessageA(&message);
  EXPECT_EQ(application.GetUiPhase(), kPhaseGalaxy);
  EXPECT_EQ(application.WatchingConnection(), 1);
  // The strategic screen of the local side is the main child, and the popups take their side from it.
  auto* screen = dynamic_cast<map::GalaxyWindow*>(application.GalaxyScreen());
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(application.MainChild(), screen);
  EXPECT_EQ(map::GetGalaxyWindow(), screen);
  EXPECT_EQ(screen->Side(), 2);
  EXPECT_EQ(screen->Id(), 8);
  EXPECT_EQ(screen->ClientWidth(), minwin::GetSystemMetrics(0));
  ASSERT_TRUE(ui::PopupMenus().player_side != nullptr);
  EXPECT_EQ(ui::PopupMenus().player_side(), 2);

  // The main menu ends it: flow released, difficulty code 0, LAN shut down, multiplayer names cleared.
  ASSERT_NE(extensions.lan, nullptr);
  const int shutdowns = extensions.lan->shutdowns;
  AppQuitQorvessan(kPhaseMainMenu);
  EXPECT_EQ(application.GetBattleFlow(), nullptr);
  EXPECT_EQ(AppGetKindCode(), 0);
  EXPECT_EQ(application.GameMode(), 0);
  EXPECT_EQ(application.WatchingConnection(), 0);
  EXPECT_EQ(extensions.lan->shutdowns, shutdowns + 1);
  EXPECT_EQ(application.MultiplayerSaveNames(), 0);
  EXPECT_NE(dynamic_cast<MainMenuWindow*>(application.MainChild()), nullptr);
  EXPECT_EQ(application.GalaxyScreen(), nullptr);
  EXPECT_EQ(map::GetGalaxyWindow(), nullptr);

  // Side 1 with a single-player code plays movie 104 and keeps single-player names.
  AppSetGameParameters(1, 1, 1, 99, 1, 2);
  AppQuitQorvessan(kPhaseNewGame);
  EXPECT_EQ(extensions.movies.back(), 104);
  EXPECT_EQ(application.MultiplayerSaveNames(), 0);
  EXPECT_EQ(application.VictoryFlag(), 0);
}

TEST(UiPhases, ANewGameStartedFromTheMainMenuNamesItsSystemsThoughTheMenuLetTheCommonTextsGo) {
  RecordingExtensions extensions;
  test::SimInstallFixture fixture(&extensions);
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  QorvessanApplication& application = fixture.application();
  ASSERT_TRUE(application.Create(false));
  AppSetGameParameters(1, 1, 1, 77, 1, 2);
  // As the main menu's new game does.
  ui::QorApp::UnloadResourceModuleIfRunning(1);
  AppQuitQorvessan(kPhaseNewGame);
  bool made = false;
  std::string name;
  for (int32_t frame = 0; frame < 5000 && !made; ++frame) {
    application.OpenTickLatch();
    int32_t stepped = 0;
    AppTick(&stepped);
    CampaignScope scope(application.GetCampaign());
    if (const System* system = FirstSystem(); system != nullptr) {
      made = true;
      name = system->GetName();
    }
  }
  ASSERT_TRUE(made);
  EXPECT_FALSE(name.empty()) << "the records read their names while the common texts were closed";
}

// A session whose lobby is a plain window that notes its messages.
class LobbyWindowLan : public LanSession {
 public:
  class Lobby final : public ui::QorWindow {
   public:
    Lobby(QorvessanApplication& application, int32_t x, int32_t y, int32_t width, int32_t height,
          std::vector<uint32_t>& messages)
        : ui::QorWindow(application.Module(), "TEST_LOBBY", 0x54000000u, x, y, width, height, &application, nullptr,
                        0, nullptr, nullptr, 0, 0),
          messages_(messages) {}
    minwin::LRESULT WindowProc(uint32_t message, minwin::WPARAM wParam, minwin::LPARAM lParam) override {
      messages_.push_back(message);
      return ui::QorWindow::WindowProc(message, wParam, lParam);
    }

   private:
    std::vector<uint32_t>& messages_;
  };
  std::unique_ptr<ui::QorWindow> CreateLobbyWindow(QorvessanApplication& application, int32_t x, int32_t y,
                                                   int32_t width, int32_t height) override {
    rects.push_back({x, y, x + width, y + height});
    return std::make_unique<Lobby>(application, x, y, width, height, messages);
  }
  std::vector<minwin::RECT> rects;
  std::vector<uint32_t> messages;
};

class LobbyExtensions : public ShellExtensions {
 public:
  std::unique_ptr<LanSession> CreateLanSession() override {
    auto lan = std::make_unique<LobbyWindowLan>();
    this->lan = lan.get();
    return lan;
  }
  LobbyWindowLan* lan = nullptr;
};

TEST(UiPhases, TheLobbyPhasesOpenTheSessionsLobbyOverTheClientAreaAndHandItTheCommunicationMessage) {
  LobbyExtensions extensions;
  test::AppWindowFixture fixture(&extensions);
  fixture.Open();
  QorvessanApplication& application = fixture.application();
  ASSERT_NE(extensions.lan, nullptr);
  for (const int32_t phase : {kPhaseLobby, kPhaseLobbyLaunch}) {
    AppQuitQorvessan(phase);
    ui::QorWindow* lobby = application.MainChild();
    ASSERT_NE(lobby, nullptr) << phase;
    EXPECT_EQ(lobby->ClassName(), "TEST_LOBBY");
    EXPECT_NE(lobby->Handle(), 0) << "created";
    EXPECT_TRUE(minwin::IsWindowVisible(lobby->Handle())) << phase;
    EXPECT_EQ(minwin::GetFocus(), lobby->Handle()) << phase;
    EXPECT_EQ(AppGetKindCode(), 0);
    ASSERT_FALSE(extensions.lan->rects.empty());
    const minwin::RECT rect = extensions.lan->rects.back();
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, application.ClientWidth());
    EXPECT_EQ(rect.bottom, application.ClientHeight());
    // Message 1036 reaches the lobby.
    extensions.lan->messages.clear();
    application.WindowProc(kClassicCommMessage, 0, 0);
    EXPECT_EQ(std::count(extensions.lan->messages.begin(), extensions.lan->messages.end(), kClassicCommMessage), 1)
        << phase;
  }
  // The main menu replaces it.
  AppQuitQorvessan(kPhaseMainMenu);
  EXPECT_NE(dynamic_cast<MainMenuWindow*>(application.MainChild()), nullptr);
}

TEST(UiPhases, AReplacedMainChildIsHiddenThenDeletedThroughItsMessage) {
  test::AppWindowFixture fixture;
  fixture.Open();
  QorvessanApplication& application = fixture.application();
  ui::QorWindow* menu = application.MainChild();
  ASSERT_NE(menu, nullptr);
  const minwin::HWND menu_handle = menu->Handle();
  application.CloseMainChildWindow();
  EXPECT_EQ(application.MainChild(), nullptr);
  EXPECT_EQ(application.RetiredWindowCount(), 1u);
  EXPECT_TRUE(minwin::IsWindow(menu_handle));
  EXPECT_FALSE(minwin::IsWindowVisible(menu_handle));
  minwin::MSG message{};
  ASSERT_NE(minwin::PeekMessageA(&message, application.Handle(), kDeleteWindowMessage, kDeleteWindowMessage,
                                 minwin::PM_REMOVE),
            0);
  EXPECT_EQ(message.lParam, reinterpret_cast<minwin::LPARAM>(menu));
  minwin::DispatchMessageA(&message);
  EXPECT_EQ(application.RetiredWindowCount(), 0u);
  EXPECT_FALSE(minwin::IsWindow(menu_handle));
}

TEST(UiPhases, ResettingTheSystemPaletteKeepsTheStaticEntriesAndBlacksOutTheRest) {
  test::AppWindowFixture fixture;
  fixture.Open();
  QorvessanApplication& application = fixture.application();
  const minwin::HDC dc = minwin::GetDC(application.Handle());
  const int32_t numcolors = minwin::GetDeviceCaps(dc, 24);
  const int32_t kept = numcolors / 2;
  ASSERT_GT(kept, 0);
  std::vector<minwin::PALETTEENTRY> before(256);
  minwin::GetSystemPaletteEntries(dc, 0, 256, before.data());
  minwin::ReleaseDC(application.Handle(), dc);
  // The menu's grey palette fills the middle entries.
  ASSERT_NE(before[128].peRed, 0);
  for (minwin::PALETTEENTRY& entry : before) entry.peFlags = 4;
  std::vector<minwin::PALETTEENTRY> after = before;
  KeepStaticPaletteEntries(after.data(), numcolors);
  application.ResetSystemPalette();
  for (int32_t i = 0; i < 256; ++i) {
    const bool is_static = i < kept || i >= 256 - kept;
    SCOPED_TRACE(i);
    EXPECT_EQ(after[i].peFlags, 0);
    if (is_static) {
      EXPECT_EQ(after[i].peRed, before[i].peRed);
      EXPECT_EQ(after[i].peGreen, before[i].peGreen);
      EXPECT_EQ(after[i].peBlue, before[i].peBlue);
    } else {
      EXPECT_EQ(after[i].peRed | after[i].peGreen | after[i].peBlue, 0);
    }
  }
}

// One frame of the run loop with the tick latch open (the loop itself would wait the quarter second).
void Frame(QorvessanApplication& application) {
  application.OpenTickLatch();
  minwin::MSG message{};
  int32_t quit = 0;
  application.RunFrame(&message, &quit);
}

// A single-player game of side 1 run, frame by frame, until strategic play with its galaxy screen up.
bool RunToStrategicPlay(QorvessanApplication& application) {
  AppSetGameParameters(1, 1, 1, 77, 1, 2);
  AppQuitQorvessan(kPhaseNewGame);
  for (int32_t frame = 0; frame < 20000; ++frame) {
    if (application.GetUiPhase() == kPhaseGalaxy && application.GalaxyScreen() != nullptr &&
        AppBattleFlowState() == 2 && application.SideSwitchCanRun()) {
      return true;
    }
    Frame(application);
  }
  return false;
}

// A sound manager over a host that names the music's registry values, current while it lives (it outlives
// the application made after it).
struct RegistrySound {
  RegistrySound() : previous(media::SetCurrentSoundManager(&manager)) {}
  ~RegistrySound() {
    media::ShutdownSoundManager(manager);
    media::SetCurrentSoundManager(previous);
  }
  test::RegistrySoundHost host;
  media::SoundManager manager{&host};
  media::SoundManager* previous;
};

TEST(UiPhases, TheStrategicScreenReappliesTheApplicationsMusicVolumeOverTheStoredOneBeforeTheSoundLayerReadsIt) {
  RegistrySound sound;
  RecordingExtensions extensions;
  test::SimInstallFixture fixture(&extensions);
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  QorvessanApplication& application = fixture.application();
  // The settings kept in a file, so the registry's values are stored (the store writes through to it).
  minwin::ConfigStore& settings = fixture.toolkit().store();
  ASSERT_TRUE(settings.SaveToFile(fixture.Path("config.ini")));
  ASSERT_TRUE(settings.Load(fixture.Path("config.ini")));
  ASSERT_TRUE(application.Create(false));
  AppSetMusicVolume(-2000);
  // Another attenuation stored since: the sound layer reloads the stored one when the screen opens it.
  const char* const name = test::RegistrySoundHost::kMusicVolumeValue;
  ASSERT_EQ(WriteRegistryDword("HKEY_LOCAL_MACHINE", minwin::kProductKeyPath, name, 500), 1);
  EXPECT_TRUE(RunToStrategicPlay(application));
  EXPECT_EQ(sound.manager.music_volume(), -2000);
  EXPECT_EQ(ReadRegistryDword(minwin::kProductKeyPath, name), 2000);
  EXPECT_EQ(AppGetMusicVolume(), -2000);
}

TEST(UiPhases, TheStrategicScreenShownAgainAfterTheOptionsRealisesItsBackgroundsPalette) {
  RecordingExtensions extensions;
  test::SimInstallFixture fixture(&extensions);
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  // The strategy screens' art (its background and palette) in its slot; the install's library is empty.
  test::ArtLibrary art;
  test::ArtLibrary texts;
  install::AddStrategyScreenArt(art, texts);
  ASSERT_NE(art.Open(fixture.toolkit().folder(), "strategy.dll"), nullptr);
  ASSERT_NE(ui::OpenResourceModule(nullptr, fixture.Path("strategy.dll").c_str(), 7), nullptr);
  QorvessanApplication& application = fixture.application();
  ASSERT_TRUE(application.Create(false));
  ASSERT_TRUE(RunToStrategicPlay(application));
  auto* screen = dynamic_cast<map::GalaxyWindow*>(application.GalaxyScreen());
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(screen->Background(), nullptr);
  AppQuitQorvessan(kPhaseOptions);
  EXPECT_NE(application.MainChild(), nullptr);
  EXPECT_NE(application.MainChild(), screen);
  // Back from the options the same screen shows again, its palette realised over the reset one.
  AppQuitQorvessan(kPhaseGalaxy);
  EXPECT_EQ(application.GalaxyScreen(), screen);
  EXPECT_EQ(application.MainChild(), screen);
  EXPECT_NE(ui::Toolkit().game_palette, 0u);
  const minwin::HDC dc = minwin::GetDC(application.Handle());
  std::vector<minwin::PALETTEENTRY> entries(256);
  minwin::GetSystemPaletteEntries(dc, 0, 256, entries.data());
  const int32_t kept = minwin::GetDeviceCaps(dc, 24) / 2;
  minwin::ReleaseDC(application.Handle(), dc);
  int32_t coloured = 0;
  for (int32_t i = kept; i < 256 - kept; ++i) {
    const uint32_t colour = screen->Background()->ColourEntry(i);  // blue, green, red
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[static_cast<size_t>(i)].peBlue, colour & 0xFF);
    EXPECT_EQ(entries[static_cast<size_t>(i)].peGreen, (colour >> 8) & 0xFF);
    EXPECT_EQ(entries[static_cast<size_t>(i)].peRed, (colour >> 16) & 0xFF);
    coloured += (colour & 0xFFFFFF) != 0 ? 1 : 0;
  }
  EXPECT_GT(coloured, 0) << "the reset left these entries black";
}

// The human is the program's own, with its side advisor, and the application asks that advisor whether it
// speaks and marks its held vote notice, as the program does.
class SpeakingExtensions : public RecordingExtensions {
 public:
  std::unique_ptr<PlayerController> CreateHumanController(QorvessanApplication&, int32_t side) override {
    return player::MakeHumanPlayer(side, standard);
  }
  bool AdvisorIsSpeaking() override {
    const player::AdvisorBase* advisor = player::CurrentAdvisor();
    return advisor != nullptr && advisor->IsSpeaking() != 0;
  }
  void AdvisorSetNoticePending(int32_t pending) override {
    ShellExtensions::AdvisorSetNoticePending(pending);
    if (player::AdvisorBase* advisor = player::CurrentAdvisor()) advisor->SetNoticePending(pending);
  }
  player::StandardHumanPlayerParts standard;
};

TEST(UiPhases, AVoteNoticeRaisedWhileTheAdvisorSpeaksShowsWhenTheSpeechEnds) {
  SpeakingExtensions extensions;
  test::SimInstallFixture fixture(&extensions);
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  QorvessanApplication& application = fixture.application();
  ASSERT_TRUE(application.Create(false));
  ASSERT_TRUE(RunToStrategicPlay(application));
  CampaignScope scope(application.GetCampaign());
  ASSERT_NE(player::CurrentAdvisor(), nullptr);
  player::AdvisorInstallHooks();
  ASSERT_EQ(player::AdvisorIsSpeaking(), 1);
  AppShowVoteNotice();
  EXPECT_EQ(CurrentAppDialog(), nullptr) << "held while the advisor speaks";
  player::AdvisorSpeechEnded();
  auto* notice = dynamic_cast<AppNoticeDialog*>(CurrentAppDialog());
  ASSERT_NE(notice, nullptr) << "let go at the speech's end";
  EXPECT_EQ(PendingDialogCommand(), kVoteNoticeCommand);
  EXPECT_EQ(notice->BodyId(), 4611);
  CloseAppDialog();
  player::AdvisorRemoveHooks();
}

TEST(SideSwitch, ItWaitsForAnEmptyModalStackThenTheHumanTakesTheOtherSideOnANewScreen) {
  RecordingExtensions extensions;
  test::SimInstallFixture fixture(&extensions);
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  QorvessanApplication& application = fixture.application();
  ASSERT_TRUE(application.Create(false));
  ASSERT_TRUE(RunToStrategicPlay(application));
  auto* first_screen = dynamic_cast<map::GalaxyWindow*>(application.GalaxyScreen());
  ASSERT_NE(first_screen, nullptr);
  EXPECT_EQ(first_screen->Side(), 1);

  // A modal window over the screen holds the request back.
  ui::QorWindow modal(application.Module(), "QorModalProbe", 0, 0, 0, 10, 10, nullptr, "", {}, {}, {}, {}, 0);
  ASSERT_TRUE(modal.Create(false));
  ASSERT_TRUE(ui::QorWindow::PushModal(&modal));
  application.RequestSideSwitch();
  EXPECT_TRUE(application.PendingSideSwitch());
  Frame(application);
  EXPECT_TRUE(application.PendingSideSwitch());
  EXPECT_EQ(application.GetPlayerSide(), 1);
  EXPECT_EQ(application.GalaxyScreen(), first_screen);
  ASSERT_TRUE(modal.RemoveFromModalStack());

  // Once nothing is modal the next step switches: the human plays side 2 on a screen of its own.
  for (int32_t frame = 0; frame < 200 && application.PendingSideSwitch(); ++frame) Frame(application);
  EXPECT_FALSE(application.PendingSideSwitch());
  EXPECT_EQ(application.GetPlayerSide(), 2);
  auto* second_screen = dynamic_cast<map::GalaxyWindow*>(application.GalaxyScreen());
  ASSERT_NE(second_screen, nullptr);
  EXPECT_EQ(second_screen->Side(), 2);
  EXPECT_EQ(second_screen->Id(), 8);
  EXPECT_EQ(application.MainChild(), second_screen);
  {
    CampaignScope scope(application.GetCampaign());
    EXPECT_EQ(SessionLocalHumanSide(), 2);
  }

  // A request outside the galaxy phase is dropped at the next step; a multiplayer game asks nothing.
  application.RequestSideSwitch();
  application.SetUiPhase(kPhaseOptions);
  Frame(application);
  EXPECT_FALSE(application.PendingSideSwitch());
  application.SetUiPhase(kPhaseGalaxy);
  application.SetGameMode(2);
  application.RequestSideSwitch();
  EXPECT_FALSE(application.PendingSideSwitch());
  application.SetGameMode(1);
  modal.DestroyHandle();
}

TEST(SideSwitch, OneAskedWhileAnOrderWaitsForItsTargetHappensOnlyAfterTheTargetingEnds) {
  RecordingExtensions extensions;
  test::SimInstallFixture fixture(&extensions);
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  QorvessanApplication& application = fixture.application();
  ASSERT_TRUE(application.Create(false));
  ASSERT_TRUE(RunToStrategicPlay(application));
  auto* screen = dynamic_cast<map::GalaxyWindow*>(application.GalaxyScreen());
  ASSERT_NE(screen, nullptr);
  screen->BeginOrderTargeting(nullptr);
  application.RequestSideSwitch();
  for (int32_t frame = 0; frame < 20; ++frame) Frame(application);
  EXPECT_EQ(screen->MouseMode(), 2);
  EXPECT_TRUE(application.PendingSideSwitch());
  EXPECT_EQ(application.GetPlayerSide(), 1);
  EXPECT_EQ(application.GalaxyScreen(), screen);

  // The game ends the targeting (a click does nothing this early in the game); the switch follows.
  screen->EndOrderTargeting();
  for (int32_t frame = 0; frame < 200 && application.PendingSideSwitch(); ++frame) Frame(application);
  EXPECT_FALSE(application.PendingSideSwitch());
  EXPECT_EQ(application.GetPlayerSide(), 2);
  auto* switched = dynamic_cast<map::GalaxyWindow*>(application.GalaxyScreen());
  ASSERT_NE(switched, nullptr);
  EXPECT_EQ(switched->Side(), 2);
}

TEST(DigitKeys, OverTheGalaxyScreenTheyAreItsHandlersIntoATextFieldOrAnEditTheyStayTheirs) {
  RecordingExtensions extensions;
  test::SimInstallFixture fixture(&extensions);
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  QorvessanApplication& application = fixture.application();
  ASSERT_TRUE(application.Create(false));
  ASSERT_TRUE(RunToStrategicPlay(application));
  auto* screen = dynamic_cast<map::GalaxyWindow*>(application.GalaxyScreen());
  ASSERT_NE(screen, nullptr);
  OverrideEnhancements(true);

  // An edit control (its class name in any case) and a string field inside the screen.
  minwin::WNDCLASSA edit_class{};
  edit_class.lpfnWndProc = minwin::DefWindowProcA;
  edit_class.hInstance = application.Module();
  edit_class.lpszClassName = "EDIT";
  minwin::RegisterClassA(&edit_class);
  const minwin::HWND edit = minwin::CreateWindowExA(0, "EDIT", "", minwin::WS_CHILD, 0, 0, 40, 12, screen->Handle(),
                                                    0, application.Module(), nullptr);
  ASSERT_NE(edit, 0u);
  ui::QorStringField field(application.Module(), 0, 0, 80, 14, screen, nullptr, 0);
  ASSERT_TRUE(field.Create(false));

  struct Case {
    minwin::HWND window;
    minwin::WPARAM key;
    int32_t answer;
  };
  const minwin::HWND map = screen->Handle();
  const std::vector<Case> cases = {
      {map, '3', 0},           {map, '0', 0},    {map, '4', 0},           {map, '5', 1}, {map, '9', 1},
      {edit, '3', 1},          {field.Handle(), '3', 1},
      {application.Handle(), '3', 1},  // the application window is not inside the screen
  };
  for (const Case& c : cases) {
    minwin::MSG message{};
    message.hwnd = c.window;
    message.message = minwin::WM_KEYDOWN;
    message.wParam = c.key;
    EXPECT_EQ(application.PreTranslateMessage(&message), c.answer) << static_cast<char>(c.key);
  }
  // The handler itself takes only '0'-'4'.
  EXPECT_TRUE(screen->HandleNumberKey('4', 0));
  EXPECT_FALSE(screen->HandleNumberKey('5', 0));
  EXPECT_FALSE(screen->HandleNumberKey('/', 0));
  // With enhancements off the screen's handler leaves the key alone; outside the galaxy phase nobody asks it.
  minwin::MSG message{};
  message.hwnd = map;
  message.message = minwin::WM_KEYDOWN;
  message.wParam = '3';
  OverrideEnhancements(false);
  EXPECT_EQ(application.PreTranslateMessage(&message), 1);
  OverrideEnhancements(true);
  application.SetUiPhase(kPhaseOptions);
  EXPECT_EQ(application.PreTranslateMessage(&message), 1);
  application.SetUiPhase(kPhaseGalaxy);
  field.DestroyHandle();
  minwin::DestroyWindow(edit);
}

}  // namespace
}  // namespace qor::app

// ---- the strategic screen in the application ----

namespace qor::app {
namespace {

// The text of each entry of the open popup, in entry order.
std::vector<std::string> OpenMenuTexts() {
  std::vector<std::string> texts;
  if (ui::PopupMenus().open == nullptr) return texts;
  for (const auto& [id, node] : ui::PopupMenus().open->Entries().GetItems()) {
    const char* text = static_cast<const ui::MenuItem&>(*node).Label().Text();
    texts.emplace_back(text != nullptr ? text : "");
  }
  return texts;
}


class StrategicScreenTest : public ::testing::Test {
 protected:
  StrategicScreenTest() : fixture_(&extensions_) {}
  explicit StrategicScreenTest(const install::LibraryArt& art) : fixture_(&extensions_, art) {}
  void SetUp() override {
    ASSERT_TRUE(fixture_.ok()) << fixture_.failure();
    ASSERT_TRUE(app().Create(false));
    ASSERT_TRUE(RunToStrategicPlay(app()));
    ASSERT_NE(Screen(), nullptr);
  }
  void TearDown() override { ui::ClosePopupMenu(); }
  QorvessanApplication& app() { return fixture_.application(); }
  map::GalaxyWindow* Screen() { return dynamic_cast<map::GalaxyWindow*>(app().GalaxyScreen()); }
  void SwitchSides() {
    app().RequestSideSwitch();
    for (int32_t frame = 0; frame < 200 && app().PendingSideSwitch(); ++frame) Frame(app());
  }
  // The game past its first ticks, when the screen takes notices and the D key: frames until it has left
  // them by itself.
  void PastFirstTicks() {
    const auto tick = [this] {
      CampaignScope scope(app().GetCampaign());
      return CurrentGameTick();
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (tick() < 2 && std::chrono::steady_clock::now() < deadline) Frame(app());
    ASSERT_GE(tick(), 2) << "the game started by itself";
  }
  GameSession* Session() { return GetBattleFlow(app())->GetStepDriver()->GetSession(); }
  static BattleFlow* GetBattleFlow(QorvessanApplication& application) { return application.GetBattleFlow(); }

  // The human has a battle resolved off-screen (the flow left in its abstract battle state).
  void ResolveABattleOffScreen() {
    PastFirstTicks();
    ObjectKey battle;
    ASSERT_TRUE(test::PlaceBattleIn(app().GetCampaign(), 1, &battle));
    // A game that runs: its tick interval always over, no hold.
    int64_t now = 0;
    app().SetClock([&now] { return now += int64_t{1} << 40; });
    CampaignScope scope(app().GetCampaign());
    for (int32_t tick = 0; tick < 20000 && AppBattleFlowState() != kFlowTactAbstract; ++tick) {
      AnswerHumanBattleQuestions(AppBattleFlowState(), Session()->GetLocalHuman());
      AppTick(nullptr);
    }
    ASSERT_EQ(AppBattleFlowState(), kFlowTactAbstract) << "the human had the battle resolved";
  }

  RecordingExtensions extensions_;
  // Installed on the application's campaign by the cases that fight a battle on screen; it outlives the
  // application, whose flow may still hold a battle session over it.
  test::FakeBattlePresentation presentation_;
  test::SimInstallFixture fixture_;
  // The side menu's choices save the configuration: the installation's own.
  test::ScopedEnvironment config_path_{"QORVESSAN_CONFIG", (fixture_.install() + "/config.ini").c_str()};
};

// The return phase the flow asks for around a battle fought on screen: the battle screen while the flow starts
// the battle, the same strategic screen again once it is over, and in any other state only the phase's number.
TEST_F(StrategicScreenTest, TheBattleReturnPhaseShowsTheLiveBattleThenTheSameStrategicScreenAndElseNothing) {
  // Shown as far as the screen itself goes: the application window stays hidden (its first activation
  // would start the program's first phase).
  const auto shown = [](const ui::QorWindow& window) {
    const auto style = static_cast<uint32_t>(minwin::GetWindowLongA(window.Handle(), minwin::GWL_STYLE));
    return (style & minwin::WS_VISIBLE) != 0;
  };
  map::GalaxyWindow* screen = Screen();
  ASSERT_TRUE(shown(*screen));
  app().GetCampaign().Install<BattlePresentation>(&presentation_);
  PastFirstTicks();
  ASSERT_TRUE(test::PlaceBattleIn(app().GetCampaign(), 1, nullptr));
  // A game that runs: its tick interval always over, no hold.
  int64_t now = 0;
  app().SetClock([&now] { return now += int64_t{1} << 40; });
  CampaignScope scope(app().GetCampaign());
  BattleFlow& flow = *GetBattleFlow(app());
  PlayerController* human = Session()->GetLocalHuman();
  for (int32_t tick = 0; tick < 20000 && AppBattleFlowState() != kFlowTact; ++tick) {
    if (AppBattleFlowState() == kFlowWaitForTypeChoice && human->GetChoiceCode() == PlayerController::kNoChoice) {
      human->AnswerBattle(PlayerController::kChoiceTakeCommand, 0.0f);
    }
    AppTick(nullptr);
  }
  ASSERT_EQ(AppBattleFlowState(), kFlowTact) << "the human took command";
  EXPECT_EQ(app().GetUiPhase(), kPhaseBattle);
  EXPECT_EQ(app().MainChild(), nullptr);
  EXPECT_FALSE(shown(*screen));
  EXPECT_TRUE(presentation_.IsOpen());

  // Immediate Result from the battle's menu ends it.
  presentation_.Queue(BattleHostEvent::Key(BattleHostEvent::kEscapeKey, true));
  AppTick(nullptr);
  ASSERT_NE(flow.GetSession(), nullptr);
  ASSERT_TRUE(flow.GetSession()->MenuOpen());
  ASSERT_TRUE(presentation_.ClickControl(LiveBattleSession::kImmediateResultId));
  const auto fighting = [] { return AppBattleFlowState() == kFlowTact || AppBattleFlowState() == kFlowTactToStrat; };
  for (int32_t frame = 0; frame < 20000 && fighting(); ++frame) AppTick(nullptr);
  ASSERT_EQ(AppBattleFlowState(), kFlowBattleFinish) << "the battle is over";
  EXPECT_EQ(flow.GetSession(), nullptr);
  EXPECT_EQ(app().GetUiPhase(), kPhaseGalaxy);
  EXPECT_EQ(app().GalaxyScreen(), screen);
  EXPECT_EQ(app().MainChild(), screen);
  EXPECT_TRUE(shown(*screen));

  // The flow past the battle's end: the return phase changes only the phase's number.
  AppQuitQorvessan(kPhaseBattleReturn);
  EXPECT_EQ(app().GetUiPhase(), kPhaseBattleReturn);
  EXPECT_EQ(app().MainChild(), screen);
  EXPECT_TRUE(shown(*screen));
}

TEST_F(StrategicScreenTest, StrategicPlayRefreshesThePanelAndTheNextSidesScreenShowsItsDayAndTheHumansSpeed) {
  map::GalaxyWindow* first = Screen();
  EXPECT_NE(first->TopicList(), nullptr) << "the flow's start refreshed the panel";
  EXPECT_TRUE(minwin::IsWindowEnabled(first->ViewButton(0)->Handle()));
  EXPECT_NE(first->CounterLabel(2).Text(), nullptr);
  // The screens are told apart by their sides: the new one may take the old one's freed address.
  ASSERT_EQ(first->Side(), 1);
  SwitchSides();
  map::GalaxyWindow* second = Screen();
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(second->Side(), 2);
  EXPECT_NE(second->TopicList(), nullptr) << "the new screen's panel was refreshed too";
  EXPECT_TRUE(minwin::IsWindowEnabled(second->ViewButton(0)->Handle()));
  CampaignScope scope(app().GetCampaign());
  const HumanSeat* seat = Session()->GetLocalSeat();
  ASSERT_NE(seat, nullptr);
  EXPECT_EQ(second->SpeedLevel(), seat->GetSpeedLevel());
  if (CurrentGameDay() != 0) {
    EXPECT_EQ(second->DayLabel().Text(), std::to_string(CurrentGameDay()));
  }
}

TEST_F(StrategicScreenTest, ASideSwitchWaitsForOrderTargetingAndTheNoticeWaitToEnd) {
  PastFirstTicks();
  map::GalaxyWindow* first = Screen();
  first->BeginOrderTargeting(nullptr);
  app().RequestSideSwitch();
  for (int32_t frame = 0; frame < 5; ++frame) Frame(app());
  EXPECT_TRUE(app().PendingSideSwitch()) << "the screen is not in its normal mouse mode";
  EXPECT_EQ(Screen(), first);
  first->EndOrderTargeting();

  // The running game held at its tick gate by a tick interval that never ends, where a switch may run.
  app().SetClock([] { return int64_t{0}; });
  app().RestartTickInterval();
  {
    CampaignScope scope(app().GetCampaign());
    const GameStepDriver* driver = GetBattleFlow(app())->GetStepDriver();
    for (int32_t step = 0; step < 10000 && driver->GetCycleState() != GameStepDriver::kTickGate; ++step) {
      AppTick(nullptr);
    }
  }
  // Inside the notice wait the switch may not run; once the wait is over it may.
  bool during = true;
  auto* probe = new test::CapturingDialog(first, [&] { during = app().SideSwitchCanRun(); });
  ASSERT_TRUE(first->Children().Insert(probe));
  ASSERT_TRUE(probe->Create(false));
  ui::CaptureMouse(probe->Handle());
  {
    CampaignScope scope(app().GetCampaign());
    first->WindowProc(1128, 28, 0);
  }
  EXPECT_FALSE(during);
  EXPECT_TRUE(app().SideSwitchCanRun());
  for (int32_t frame = 0; frame < 200 && app().PendingSideSwitch(); ++frame) Frame(app());
  EXPECT_FALSE(app().PendingSideSwitch());
  EXPECT_EQ(app().GetPlayerSide(), 2);
}

TEST_F(StrategicScreenTest, TheNoticeWaitStepsTheGameOnceForEachRoundAWindowStillHoldsTheMouse) {
  PastFirstTicks();
  map::GalaxyWindow* screen = Screen();
  CampaignScope scope(app().GetCampaign());
  GameStepDriver* driver = GetBattleFlow(app())->GetStepDriver();
  for (int32_t rounds : {0, 1, 3}) {
    SCOPED_TRACE(rounds);
    // The game brought to its tick gate, then held there by a tick interval that never ends: each game step
    // asks the clock once whether it may pass.
    int64_t now = 0;
    app().SetClock([&now] { return now += int64_t{1} << 40; });
    for (int32_t tick = 0; tick < 10000 && driver->GetCycleState() != GameStepDriver::kTickGate; ++tick) AppTick(nullptr);
    ASSERT_EQ(driver->GetCycleState(), GameStepDriver::kTickGate);
    int32_t asked = 0;
    app().SetClock([&asked] {
      ++asked;
      return int64_t{0};
    });
    app().RestartTickInterval();
    asked = 0;
    test::CapturingDialog* holder = nullptr;
    if (rounds > 0) {
      holder = new test::CapturingDialog(screen, nullptr);
      holder->hold_rounds = rounds;
      ASSERT_TRUE(screen->Children().Insert(holder));
      ASSERT_TRUE(holder->Create(false));
      ui::CaptureMouse(holder->Handle());
    }
    screen->WindowProc(1128, 28, 0);
    if (holder != nullptr) {
      EXPECT_EQ(holder->cancels, rounds) << "asked each round until it let go";
    }
    EXPECT_EQ(asked, rounds) << "one game step after each round";
    EXPECT_EQ(driver->GetCycleState(), GameStepDriver::kTickGate);
    if (holder != nullptr) screen->QorWindow::CloseChild(holder->Id());
  }
}

TEST_F(StrategicScreenTest, EachSectorsHoverLabelNamesTheSectorOverTheWordSector) {
  map::GalaxyWindow* screen = Screen();
  ASSERT_FALSE(screen->SectorItems().empty());
  // The installation's sector names, and its text 5947, which goes on the next line.
  for (const auto& [id, item] : screen->SectorItems()) {
    const std::string& label = item->name;
    EXPECT_TRUE(label.ends_with("\nSector")) << "sector " << id << ": " << label;
    EXPECT_TRUE(label.starts_with("Core reach ") || label.starts_with("Outer reach ")) << "sector " << id << ": " << label;
  }
}

TEST_F(StrategicScreenTest, TheLanStatusLineReachesTheScreenAndTheLatencyLineReadsTheClassicLink) {
  map::GalaxyWindow* screen = Screen();
  EXPECT_EQ(screen->LanStatusLabel().Rect().right, screen->LanStatusLabel().Rect().left)
      << "a game started without the LAN switch places no status line";
  EXPECT_TRUE(app().LanSetStatusLine("Waiting for the other player"));
  EXPECT_STREQ(screen->LanStatusLabel().Text(), "Waiting for the other player");
  // Without a classic link the round trip reads 0.
  screen->UpdateLatencyLabel();
  EXPECT_EQ(std::string(screen->LanStatusLabel().Text()),
            std::string(ui::StartupText(ui::StartupAssetId::kCurrentLatencyText)) + "0");
  AppQuitQorvessan(kPhaseMainMenu);
  EXPECT_FALSE(app().LanSetStatusLine("Waiting")) << "no screen to show it";
}

TEST_F(StrategicScreenTest, TheLanIndicatorsShowAPauseOrAnUnusableLinkAsSpeedZeroElseTheHumansLevel) {
  map::GalaxyWindow* screen = Screen();
  CampaignScope scope(app().GetCampaign());
  HumanSeat* seat = Session()->GetLocalSeat();
  ASSERT_NE(seat, nullptr);
  seat->SetSpeedLevel(3);
  struct Case {
    bool paused;
    bool link_usable;
    int32_t level;
  };
  for (const Case& c : {Case{true, true, 0}, Case{false, true, 3}, Case{false, false, 0}, Case{true, false, 0}}) {
    app().LanUpdateIndicators(1, c.paused, c.link_usable, true);
    EXPECT_EQ(screen->SpeedLevel(), c.level) << "paused " << c.paused << ", link usable " << c.link_usable;
  }
}

TEST_F(StrategicScreenTest, OptionsOpenedWhileABattleIsResolvedOffScreenDisableTheirToggles) {
  ResolveABattleOffScreen();
  AppQuitQorvessan(kPhaseOptions);
  auto* options = dynamic_cast<GameOptionsWindow*>(app().MainChild());
  ASSERT_NE(options, nullptr);
  EXPECT_TRUE(options->Restricted());
  for (int32_t id : {161, 162, 163, 164, 166}) {
    const auto* toggle = dynamic_cast<ui::QorStrobeButton*>(options->Children().Find(id));
    ASSERT_NE(toggle, nullptr) << id;
    EXPECT_TRUE(toggle->HasStyleFlag(ui::kButtonDisabled)) << id;
  }
  for (int32_t k = 1; k <= 6; ++k) {
    const auto* save = dynamic_cast<ui::QorStrobeButton*>(options->Children().Find(kOptionsSaveButton + k));
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->HasStyleFlag(ui::kButtonDisabled)) << "no save while the battle is fought";
  }
}

// The installation's common texts give the options screen's labels.
class StrategicScreenWithTextsTest : public StrategicScreenTest {
 protected:
  // The options screen, shown and painted; null when it did not open.
  GameOptionsWindow* OpenOptions() {
    // Shown as in a running program, whose first activation (the start of its opening movies) is long past.
    app().CancelFirstActivationPhase();
    minwin::ShowWindow(app().Handle(), minwin::SW_SHOW);
    AppQuitQorvessan(kPhaseOptions);
    auto* options = dynamic_cast<GameOptionsWindow*>(app().MainChild());
    if (options == nullptr) return nullptr;
    minwin::UpdateWindowTree(app().Handle());
    return options;
  }
  // How many screen pixels of option row `index` (its label and, right of it, its on/off label) show the
  // colour, matched on the screen's palette as the labels' drawing matches it.
  int32_t RowPixelsIn(const GameOptionsWindow& options, int32_t index, uint32_t colour) {
    const minwin::HDC dc = minwin::GetDC(app().Handle());
    std::vector<minwin::PALETTEENTRY> entries(256);
    minwin::GetSystemPaletteEntries(dc, 0, 256, entries.data());
    minwin::ReleaseDC(app().Handle(), dc);
    std::vector<uint32_t> table;
    for (const minwin::PALETTEENTRY& entry : entries) table.push_back(minwin::mwgdi::EntryColor(entry));
    const auto wanted = static_cast<uint8_t>(
        minwin::mwgdi::NearestColorIndex(table.data(), 256, minwin::mwgdi::ColorRefToRgb(colour)));
    const minwin::RECT label = options.OptionLabel(index)->Rect();
    const minwin::mwgdi::Surface screen = minwin::mwgdi::GetScreenSurface();
    minwin::POINT corner{0, 0};
    minwin::ClientToScreen(options.Handle(), &corner);
    constexpr int32_t kStateLabelRight = 608;
    int32_t count = 0;
    for (int32_t y = label.top; y < label.bottom; ++y) {
      const uint8_t* row = screen.pixels + static_cast<size_t>(corner.y + y) * screen.pitch + corner.x;
      count += static_cast<int32_t>(std::count(row + label.left, row + kStateLabelRight, wanted));
    }
    return count;
  }
  // Each option row is drawn in the grey, and not in its own colour, exactly when `restricted`.
  void ExpectRowsGrey(const GameOptionsWindow& options, bool restricted) {
    // The installation's texts 4127 to 4130 and 4132.
    const char* const texts[] = {"Sound effects", "The advisor's voice", "Movies", "The enhanced interface",
                                 "Battle animations"};
    for (int32_t i = 0; i < 5; ++i) {
      SCOPED_TRACE(i);
      ASSERT_NE(options.OptionLabel(i)->Text(), nullptr);
      EXPECT_STREQ(options.OptionLabel(i)->Text(), texts[i]) << "the label reads its text";
      const int32_t grey = RowPixelsIn(options, i, GameOptionsWindow::kRestrictedGrey);
      const int32_t own = RowPixelsIn(options, i, options.OptionLabel(i)->Colour());
      EXPECT_EQ(grey > 0, restricted) << grey;
      EXPECT_EQ(own > 0, !restricted) << own;
    }
  }
};

TEST_F(StrategicScreenWithTextsTest, TheOptionLabelsAreDrawnGreyOnlyWhileABattleIsResolvedOffScreen) {
  GameOptionsWindow* options = OpenOptions();
  ASSERT_NE(options, nullptr);
  ASSERT_FALSE(options->Restricted());
  ExpectRowsGrey(*options, false);
  AppQuitQorvessan(kPhaseGalaxy);
  ResolveABattleOffScreen();
  options = OpenOptions();
  ASSERT_NE(options, nullptr);
  ASSERT_TRUE(options->Restricted());
  ExpectRowsGrey(*options, true);
}

TEST_F(StrategicScreenTest, TheScreensBlockingWordHoldsTheLostConnectionsNoticeBack) {
  test::StateComm comm;
  app().SetClassicComm(&comm);
  comm.state = 2;
  app().WatchConnection(0);
  ASSERT_EQ(app().WatchingConnection(), 1);
  ASSERT_EQ(app().ConnectionNoticeShown(), 0) << "connected: the notice is armed";
  Screen()->SuppressResume();
  comm.state = 0;
  app().WatchConnection(0);
  EXPECT_EQ(app().ConnectionLost(), 1);
  EXPECT_EQ(app().ConnectionNoticeShown(), 1) << "counted as told";
  EXPECT_EQ(CurrentAppDialog(), nullptr) << "but the blocked screen shows nothing";
  EXPECT_EQ(comm.resets, 1) << "the link is reset once, not again after a notice";
  app().SetClassicComm(nullptr);
}

TEST_F(StrategicScreenTest, DOpensTheSideMenuWithTheRunningKindsOnlyInASinglePlayerGame) {
  PastFirstTicks();
  map::GalaxyWindow* screen = Screen();
  OverrideEnhancements(true);
  int32_t running = 0;
  {
    CampaignScope scope(app().GetCampaign());
    running = Session()->GetController(2)->Kind();
  }
  // The kind table lists kinds 3, 4 and 5 in that order.
  AiKindList kinds;
  DescribeAiKindTable(&kinds);
  const auto choice = [&kinds](int32_t side, int32_t kind) { return "* " + AiChoiceText(side, kinds.rows[kind - 3]); };
  const std::string running_row = choice(2, running);
  // Configured now, but the running controller is what the galaxy screen's menu shows.
  const int32_t configured = running == 4 ? 5 : 4;
  ASSERT_TRUE(SetConfiguredAiKind(2, configured) || GetConfiguredAiKind(2) == configured);
  minwin::PostMessageA(screen->Handle(), minwin::WM_KEYDOWN, 'D', 0);
  Frame(app());
  const std::vector<std::string> texts = OpenMenuTexts();
  ASSERT_EQ(texts.size(), 8u);
  EXPECT_EQ(texts[0], "Switch sides");
  EXPECT_EQ(texts[1], "* Enhancements: on");
  EXPECT_EQ(texts[2], "* Alliance AI: Classic (game default)") << "the human's side shows the configured kind";
  EXPECT_NE(std::find(texts.begin() + 5, texts.end(), running_row), texts.end());
  ui::ClosePopupMenu();

  // The main menu's form: no switch entry, the configured kinds.
  ASSERT_TRUE(OpenSideControllerMenu(screen, 230, 100, 7, false));
  const std::vector<std::string> main_menu = OpenMenuTexts();
  ASSERT_EQ(main_menu.size(), 7u);
  EXPECT_EQ(main_menu[0], "* Enhancements: on");
  EXPECT_EQ(main_menu[4 + (configured - 3)], choice(2, configured));
  ui::ClosePopupMenu();

  app().SetGameMode(2);
  minwin::PostMessageA(screen->Handle(), minwin::WM_KEYDOWN, 'D', 0);
  Frame(app());
  EXPECT_EQ(ui::PopupMenus().open, nullptr) << "a multiplayer game has no side menu";
  app().SetGameMode(1);
}

TEST_F(StrategicScreenTest, TheSideMenusCommandsSwitchEnhancementsAndChangeTheRunningAiAndTheConfiguration) {
  OverrideEnhancements(true);
  EXPECT_EQ(SideControllerMenuCommand(kEnhancementsCommand), 1);
  EXPECT_FALSE(EnhancementsEnabled());
  EXPECT_EQ(SideControllerMenuCommand(kEnhancementsCommand), 1);
  EXPECT_TRUE(EnhancementsEnabled());

  const int32_t before = GetConfiguredAiKind(2);
  EXPECT_EQ(SideControllerMenuCommand(kSide2KindCommand + 3), 1) << "a row past the table is handled";
  EXPECT_EQ(GetConfiguredAiKind(2), before) << "and does nothing";
  EXPECT_EQ(SideControllerMenuCommand(0xF300), 0);
  EXPECT_EQ(SideControllerMenuCommand(kSwitchSidesCommand), 0) << "the screen switches sides itself";

  CampaignScope scope(app().GetCampaign());
  EXPECT_EQ(SideControllerMenuCommand(kSide2KindCommand + 2), 1);
  EXPECT_EQ(Session()->GetController(2)->Kind(), 5) << "the running AI became zorrin";
  EXPECT_EQ(GetConfiguredAiKind(2), 5);
  EXPECT_EQ(SideControllerMenuCommand(kSide1KindCommand + 1), 1);
  EXPECT_EQ(Session()->GetController(1)->Kind(), PlayerController::kHumanKind) << "the human stays";
  EXPECT_EQ(GetConfiguredAiKind(1), 4) << "only the configuration takes a human side's choice";
}

// A queued message of a type no message class carries: a controller that holds one cannot be carried over
// into a new controller.
class UncarriedMessage : public SidedMessage {
 public:
  static constexpr int32_t kTypeId = 0x7FF1;
  int32_t TypeId() const override { return kTypeId; }
  int32_t Validate(CheckResult*) override { return 0; }
  int32_t ValidateForExecution(CheckResult*) override { return 0; }
  int32_t Execute(CheckResult*) override { return 0; }
};

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return in.is_open() ? bytes.str() : std::string("(no file)");
}

TEST_F(StrategicScreenTest, AnAiChangeThatFailsKeepsTheRunningAiAndLeavesConfigIniUnchanged) {
  CampaignScope scope(app().GetCampaign());
  PlayerController* before = Session()->GetController(2);
  ASSERT_NE(AiKindName(before->Kind()), nullptr);
  // The row of an AI kind neither running nor configured, which a working change would save.
  AiKindList kinds;
  DescribeAiKindTable(&kinds);
  int32_t row = 0;
  while (row < kinds.count &&
         (kinds.rows[row].kind == before->Kind() || kinds.rows[row].kind == GetConfiguredAiKind(2))) {
    ++row;
  }
  ASSERT_LT(row, kinds.count);
  ASSERT_EQ(CreatePlayerMessage(UncarriedMessage::kTypeId), nullptr);
  auto uncarried = std::make_unique<UncarriedMessage>();
  uncarried->SetMessageId(0x7FFFFFF0);
  uncarried->SetSide(2);
  before->Enqueue(std::move(uncarried));
  const int32_t configured = GetConfiguredAiKind(2);
  const std::string path = minwin::ResolveConfigPath();
  const std::string bytes = FileBytes(path);

  EXPECT_EQ(SideControllerMenuCommand(kSide2KindCommand + row), 1) << "handled";
  EXPECT_EQ(Session()->GetController(2), before) << "the running AI stays";
  EXPECT_EQ(GetConfiguredAiKind(2), configured);
  EXPECT_EQ(FileBytes(path), bytes) << path;
}

TEST_F(StrategicScreenTest, ADigitTypedIntoAnEditableTextFieldOfTheScreenStaysTheFields) {
  OverrideEnhancements(true);
  map::GalaxyWindow* screen = Screen();
  ui::TextScrollField editing(app().Module(), 0, 0, 80, 30, screen, nullptr, true);
  ui::TextScrollField reading(app().Module(), 0, 40, 80, 30, screen, nullptr, false);
  ASSERT_TRUE(editing.Create(false));
  ASSERT_TRUE(reading.Create(false));
  minwin::MSG message{};
  message.message = minwin::WM_KEYDOWN;
  message.wParam = '3';
  message.hwnd = editing.Handle();
  EXPECT_EQ(app().PreTranslateMessage(&message), 1) << "the field's";
  message.hwnd = reading.Handle();
  EXPECT_EQ(app().PreTranslateMessage(&message), 0) << "a field that only shows text leaves the digit to the screen";
  editing.DestroyHandle();
  reading.DestroyHandle();
}

TEST_F(StrategicScreenTest, TheQuitAcceleratorEndsTheProgramsPlay) {
  minwin::SendMessageA(Screen()->Handle(), 1155, 3029, 0);
  EXPECT_EQ(app().GetUiPhase(), kPhaseQuit);
  EXPECT_EQ(app().GalaxyScreen(), nullptr);
}

// On an installation without the sides' briefings, so the libraries the case writes are the first the
// program opens under their names.
class SideLibrariesTest : public StrategicScreenTest {
 protected:
  SideLibrariesTest() : StrategicScreenTest(WithoutBriefings()) {}
  static install::LibraryArt WithoutBriefings() {
    install::LibraryArt art;
    art.briefings = false;
    return art;
  }
};

TEST_F(SideLibrariesTest, EachSidesLibrariesLoadOnceAndWithoutBriefingsSlotThirteenIsEmptied) {
  // Each library holds one bitmap whose id names it: 1 and 2 the sides' sprites, 3 and 4 their briefings.
  const ui::StartupAssetId names[4] = {ui::StartupAssetId::kLeagpictDllName, ui::StartupAssetId::kDompictDllName,
                                       ui::StartupAssetId::kLeagtalkDllName, ui::StartupAssetId::kDomtalkDllName};
  test::ArtLibrary libraries[4];
  for (uint16_t n = 0; n < 4; ++n) {
    libraries[n].Bitmap(static_cast<uint16_t>(n + 1), install::SolidGreyDib(2, 2, 9));
    ASSERT_NE(libraries[n].Open(fixture_.install(), ui::StartupText(names[n])), nullptr) << ui::StartupText(names[n]);
  }
  const auto holds = [](int32_t slot, uint16_t id) {
    return ui::DibBitmap::ConstructFromResourceId(ui::QorApp::ResourceModuleIfRunning(slot), id, ui::kBitmapFromResource)
        ->IsLoaded();
  };
  UnloadSideResourceLibrary();
  UnloadSideBriefingLibrary();
  LoadSideResourceLibraries(1, 1);
  EXPECT_TRUE(holds(9, 1)) << "side 1's sprites";
  EXPECT_TRUE(holds(13, 3)) << "side 1's briefings";
  EXPECT_EQ(LoadedSpriteSide(), 1);
  EXPECT_EQ(LoadedBriefingSide(), 1);
  // Emptied behind the record's back: the same side is not loaded again.
  ui::QorApp::UnloadResourceModuleIfRunning(9);
  ui::QorApp::UnloadResourceModuleIfRunning(13);
  SwitchSideResourceLibraries(1, 1);
  EXPECT_EQ(ui::QorApp::ResourceModuleIfRunning(9), nullptr);
  EXPECT_EQ(ui::QorApp::ResourceModuleIfRunning(13), nullptr);
  LoadSideResourceLibraries(2, 1);
  EXPECT_TRUE(holds(9, 2)) << "side 2's sprites";
  EXPECT_TRUE(holds(13, 4)) << "side 2's briefings";
  EXPECT_EQ(LoadedSpriteSide(), 2);
  LoadSideResourceLibraries(2, 0);
  EXPECT_EQ(ui::QorApp::ResourceModuleIfRunning(13), nullptr);
  EXPECT_EQ(LoadedBriefingSide(), 0);
  EXPECT_NE(ui::QorApp::ResourceModuleIfRunning(9), nullptr);
}

}  // namespace
}  // namespace qor::app

// The application object: the application window over QorApp, made by the native host with the start
// flags and the command line. It owns the campaign its game flow runs in and is that campaign's platform
// and shell (the players, the step timer, the screens), keeps the state the whole interface shares (the
// game's parameters, the pending save and load requests, the option words of the registry, the tick
// latch) and runs the interactive loop. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai_kinds.h"
#include "app/app_dialog.h"
#include "app/classic_comm_layer.h"
#include "app/lan_application.h"
#include "app/replica_notifications.h"
#include "app/shell_extensions.h"
#include "sim/ui_phases.h"
#include "ui/toolkit/direct_draw_host.h"
#include "ui/toolkit/qor_app.h"

namespace qor {
class BattleFlow;
class BattleFlowHolder;
class Campaign;
}  // namespace qor

namespace qor::player {
class GalaxyScreen;
class PlayerHost;
}

namespace qor::app {

class MainMenuWindow;
class NativeHost;

// Start flags.
inline constexpr int32_t kStartWindowed = 0x1;
inline constexpr int32_t kStartAlways = 0x10;
inline constexpr int32_t kStartLanSwitch = 0x100;

// The window styles: windowed (popup, clip siblings and children, caption, system menu, minimise box)
// and full screen (popup, clip siblings and children).
inline constexpr uint32_t kWindowedStyle = 0x86CA0000u;
inline constexpr uint32_t kFullScreenStyle = 0x86000000u;

// The game option bits the application starts with, and what answers without one.
inline constexpr int32_t kDefaultGameOptionBits = 0x13110000;

// State flag bit: the application is inactive.
inline constexpr uint32_t kApplicationInactive = 1u << 28;

// The application window's private messages; a child's close comes as the toolkit's kCloseChildMessage.
inline constexpr uint32_t kFocusReturnedMessage = 0x402;
inline constexpr uint32_t kChildClosedOtherMessage = 0x465;
inline constexpr uint32_t kClassicCommMessage = 0x40C;
inline constexpr uint32_t kDeleteWindowMessage = 0x469;
inline constexpr uint32_t kAppDeactivatedMessage = 0x479;
inline constexpr uint32_t kAppActivatedMessage = 0x47A;
// The accelerator commands reach the main child as this (wParam the command), not as WM_COMMAND.
inline constexpr uint32_t kAcceleratorCommandMessage = 0x483;
// The code of 0x405 a movie window ends with.
inline constexpr minwin::WPARAM kMovieEndedCode = 15;

// The commands of the application's questions and notices.
inline constexpr int32_t kVoteNoticeCommand = 1132;
inline constexpr int32_t kConnectionLostCommand = 1133;
inline constexpr int32_t kQuitQuestionCommand = 1136;
inline constexpr int32_t kLaterMismatchCommand = 1148;
inline constexpr int32_t kFirstMismatchCommand = 1149;

// The system palette's reset: the first and last numcolors / 2 of the 256 entries keep their colours, all
// others become black; every flag is cleared.
void KeepStaticPaletteEntries(minwin::PALETTEENTRY* entries, int32_t numcolors);

class QorvessanApplication : public ui::QorApp, public AiGameShell, public LanApplication {
 public:
  // Monotonic nanoseconds; the tick latch's clock (tests replace it).
  using Clock = std::function<int64_t()>;

  QorvessanApplication(minwin::HINSTANCE instance, int32_t start_flags, std::string command_line,
                       ui::DirectDrawHost* direct_draw, NativeHost* host, ui::AppResources* resources);
  // Ends the LAN link, then the game flow goes before the campaign.
  ~QorvessanApplication() override;

  // The interactive run: the window opens and frames run until a WM_QUIT was taken; its code is answered.
  int32_t Run(int32_t show_mode);
  // One frame of the run: the messages, the LAN poll, the step when allowed, the galaxy screen's idle call
  // and, after a step, the mismatch check and the pending save or load; all in the application's campaign.
  void RunFrame(minwin::MSG* message, int32_t* quit);
  // Takes and dispatches every queued message until one is WM_QUIT (which sets `quit` and is still
  // dispatched); the last PeekMessageA answer.
  int32_t PumpMessages(minwin::MSG* message, int32_t* quit);
  int32_t PreTranslateMessage(minwin::MSG* message) override;
  minwin::LRESULT WindowProc(uint32_t message, minwin::WPARAM wParam, minwin::LPARAM lParam) override;
  // After a frame that stepped: a raised, unacknowledged mismatch flag asks or tells; once the dialog is
  // open the flags are acknowledged and the step held (a dialog that could not open asks again later).
  void CheckStateMismatch();
  // Classic multiplayer: the communication layer's state, and the notice when the connection is lost.
  void WatchConnection(int32_t quit);
  // The galaxy screen as the game's screen calls reach it (null without one) and its blocking word, which
  // keeps the connection notice and the waiting box back.
  player::GalaxyScreen* GalaxyScreenCalls() const;
  bool GalaxyBlocking() const;

  // ---- the window procedure's parts ----
  void OnCreate();
  minwin::LRESULT OnActivateApp(minwin::WPARAM active, minwin::LPARAM lParam);
  void OnActivate();
  int32_t OnQueryNewPalette(minwin::WPARAM wParam, minwin::LPARAM lParam);
  void RestoreChildFocus(int32_t id);
  void OnChildClosed(uint32_t message, int32_t code, int32_t id);
  void OnVoteAnswered();

  // ---- the UI phases (ui_phases.cpp) ----
  // The one switch between screens; 0 in most cases.
  int32_t QuitQorvessan(int32_t phase);
  void DoMainChildWindow(int32_t previous_phase);
  ui::QorWindow* ShowGalaxyWindow();
  void ShowBattleScreen();
  void EnterPhase();
  void PlayMovie(int32_t movie_id, const char* name, std::function<void()> finished);
  void ResetSystemPalette();
  void CloseMovieWindow();
  void CloseMainChildWindow();
  void CloseChildWindows();
  void DestroyGalaxyWindow();
  void RequestSideSwitch();
  void PerformSideSwitch();
  // The pending switch may run: see PerformSideSwitch.
  bool SideSwitchCanRun() const;
  void RefreshStatusPanel() override;
  // A new galaxy screen of a running game shows its day and speed at once, not from the game's next step.
  void ShowDayAndSpeedOnScreen();
  ui::QorWindow* MainChild() const { return main_child_; }
  ui::QorWindow* MovieWindow() const { return movie_window_.get(); }
  ui::QorWindow* GalaxyScreen() const { return galaxy_screen_.get(); }
  int32_t PreviousUiPhase() const { return previous_ui_phase_; }
  // The phase's window in place of the main child (which goes through the deferred deletion): created,
  // shown and given the focus.
  void OpenMainChild(std::unique_ptr<ui::QorWindow> child);
  // The windows released and waiting for their deferred deletion.
  size_t RetiredWindowCount() const { return retired_.size(); }

  // ---- the services (app_services.cpp) ----
  void ShowVoteNotice() override;
  void AnswerVote();
  void ShowWaitDialogIfMultiplayer();
  int32_t OpenHelp();
  AppDialogState& Dialogs() { return dialogs_; }
  MovieService* Movies() const { return movies_.get(); }
  ClassicCommLayer& Comm() { return *comm_; }
  // Tests put a recording layer in place of the unconnected one (null restores it; not owned).
  void SetClassicComm(ClassicCommLayer* layer) { comm_ = layer != nullptr ? layer : &unconnected_comm_; }
  ShellExtensions& Extensions() const;
  // The one main menu while it exists.
  MainMenuWindow* CurrentMainMenu() const { return current_main_menu_; }
  void SetCurrentMainMenu(MainMenuWindow* menu) { current_main_menu_ = menu; }
  uint32_t StateFlags() const { return state_flags_; }
  int32_t ConnectionLost() const { return connection_lost_; }
  int32_t WatchingConnection() const { return watch_connection_; }
  int32_t ConnectionNoticeShown() const { return connection_notice_shown_; }
  // The load first, then the save; each request is cleared as it starts.
  void ProcessPendingSaveLoad();

  // ---- the game flow and its campaign ----
  Campaign& GetCampaign() { return *campaign_; }
  BattleFlow* GetBattleFlow() const;
  // A fresh flow in place of the one held (at a new game or a load).
  BattleFlow& RecreateBattleFlow();
  void ClearBattleFlow();
  // AppTick with this application: one step of the flow; `stepped` is 1 unless the flow did not advance.
  void Tick(int32_t* stepped);

  // ---- the tick latch (AppTickIntervalElapsed / AppRestartTickInterval) ----
  int32_t TickIntervalElapsed();
  void RestartTickInterval();
  // Sets the latch as if the quarter second had passed (the headless runner does not wait).
  void OpenTickLatch() { tick_latch_ = 1; }
  // A run that shows the game it already holds (the headless runner's interface self-tests) plays no
  // opening phase when its window is first activated.
  void CancelFirstActivationPhase() { first_activation_pending_ = false; }
  void SetClock(Clock clock);

  // ---- the shell's answers ----
  std::unique_ptr<PlayerController> CreateController(int32_t kind, int32_t side) override;
  // The side's saved AI preference (alliance_ai, empire_ai), which new games and a human's opponent take.
  int32_t ConfiguredAiKind(int32_t side) override;
  // The sprite animators' timer calls, answered by the local human's advisor (0 and nothing without one).
  int32_t AdvisorSpeechChance() override;
  void AdvisorSetResetFlag() override;
  // The end of a step without battles, or of the day's battles: the galaxy screen takes up what waited
  // for it (the options it was asked for, the end of the game).
  void GalaxyBattlesFinished() override;
  int32_t GameMode() override { return game_mode_; }
  int32_t StepTimerDue() override { return TickIntervalElapsed(); }
  void ResetStepTimer() override { RestartTickInterval(); }
  int32_t HasApplication() override { return 1; }
  int32_t UiPhase() override { return ui_phase_; }
  // The flow's phase requests (the battle screen, the after-battle switch, save and load, the quit
  // question) switch the application as its own phase changes do.
  void QuitToPhase(int32_t phase) override { QuitQorvessan(phase); }
  int32_t ApplicationDialogOpen() override { return dialogs_.current != nullptr ? 1 : 0; }
  int32_t MultiplayerGameFlag() override { return multiplayer_save_names_; }
  // The installed LAN session's answers: a game is set up, and this computer is its guest.
  int32_t LanGameActive() override;
  int32_t IsLanGuest() override;
  bool LanSubmit(std::unique_ptr<MessageBase>& message, int32_t side) override;
  // The galaxy screen's state in the game flow's saved game (SaveMainWindowState, RestoreMainWindowState),
  // and a restore's check of it.
  int32_t SaveScreenState(io::ostream& out) override;
  int32_t LoadScreenState(io::istream& in) override;
  int32_t CheckScreenState(io::istream& in) override;
  int LoadText(TextRef ref, int size, char* buffer) override;
  os::ModuleTag* FindResourceModule(int32_t slot) override;
  const char* GetDataLocation() override;
  void LogLine(const char* line) override;
  // Where the simulation's log lines go besides standard error (the headless runner's log); null: nowhere.
  void SetLogSink(std::function<void(const char*)> sink) { log_sink_ = std::move(sink); }

  // ---- the LAN session's view of the application (lan_application.cpp) ----
  void LanSetTitle(const std::string& title) override;
  std::string LanNormalTitle() override;
  bool LanSetStatusLine(const std::string& text) override;
  void LanUpdateIndicators(int32_t side, bool paused, bool link_usable, bool redraw) override;
  void LanSwitchPhase(int32_t phase) override;
  int32_t LanFlowState() override;
  bool LanStepInProgress() override;
  int32_t LanUiPhase() override { return ui_phase_; }
  void LanPollPlayers() override;
  BattleFlow* LanBattleFlow() override;
  bool LanStartNewGame(int32_t side, const GameSettings& settings) override;
  bool LoadLanCampaign(std::span<const uint8_t> snapshot, int32_t side, bool paused, bool link_usable) override;
  void StartLanCampaignUi(int32_t side, bool paused, bool link_usable) override;
  void LanCampaignUpdated() override;
  ReplicaNotifications& LanReplicaNotifications() override;
  // The game words a LAN game for the side sets when it begins or is loaded.
  void BeginLanGame(int32_t side);

  // ---- saved games (saved_game.cpp) ----
  // The folder the save slots' files are in.
  std::string SavedGamesFolder();
  std::string SaveSlotPath(int32_t slot, int32_t multiplayer_names);
  int32_t DeleteSavedGame(int32_t slot, int32_t multiplayer_names);
  int32_t LoadPendingGame();
  int32_t SavePendingGame();
  // The galaxy screen's state inside a saved game: written when a galaxy screen exists (1), else nothing
  // (0). A game saved without one (headless, or by this program before saves kept their windows) holds
  // none, which the restore recognises by the flow's closing marker that follows at once.
  int32_t SaveMainWindowState(io::ostream& out);
  // The Saved Games screen (or any main window) goes and a new galaxy screen of the loaded side reopens
  // the saved windows; the local side's answer to the current vote is given. 1 when a galaxy screen exists
  // afterwards. Without the application's window (the headless runner) the state is only read past, 1.
  int32_t RestoreMainWindowState(io::istream& in);

  // ---- the shared state ----
  int32_t StartFlags() const { return start_flags_; }
  const std::string& CommandLine() const { return command_line_; }
  NativeHost* Host() const { return host_; }
  ui::DirectDrawHost* DirectDraw() const { return direct_draw_; }
  int32_t GetPlayerSide() const { return local_side_; }
  void SetPlayerSide(int32_t side) { local_side_ = side; }
  void SetGameMode(int32_t mode) { game_mode_ = mode; }
  int32_t GetDifficultyCode() const { return difficulty_code_; }
  void SetGameParameters(int32_t side, int32_t game_mode, int32_t galaxy_size, int32_t seed, int32_t victory_status,
                         int32_t difficulty_code);
  int32_t GalaxySize() const { return galaxy_size_; }
  int32_t Seed() const { return seed_; }
  int32_t VictoryFlag() const { return victory_flag_; }
  int32_t GetUiPhase() const { return ui_phase_; }
  void SetUiPhase(int32_t phase) { ui_phase_ = phase; }
  int32_t PendingLoadSlot() const { return pending_load_slot_; }
  int32_t PendingSaveSlot() const { return pending_save_slot_; }
  const std::string& PendingSaveName() const { return pending_save_name_; }
  void SetPendingSave(int32_t slot, std::string name);
  void SetPendingLoad(int32_t slot) { pending_load_slot_ = slot; }
  int32_t HeaderWord(int32_t index) const { return header_words_[index & 1]; }
  void SetHeaderWords(int32_t first, int32_t second) {
    header_words_[0] = first;
    header_words_[1] = second;
  }
  int32_t MultiplayerSaveStamp() const { return multiplayer_save_stamp_; }
  void SetMultiplayerSaveStamp(int32_t value) { multiplayer_save_stamp_ = value; }
  int32_t MultiplayerSlotsValue() const { return multiplayer_slots_value_; }
  void SetMultiplayerSaveNames(int32_t on) { multiplayer_save_names_ = on; }
  int32_t DisplayOptions() const { return display_options_; }
  void SetDisplayOptions(int32_t value);
  int32_t GameOptionBits() const { return game_option_bits_; }
  void SetGameOptionBits(int32_t value) { game_option_bits_ = value; }
  int32_t MismatchDialogOption() const { return mismatch_dialog_option_; }
  int32_t MusicVolume() const { return music_volume_; }
  void SetMusicVolume(int32_t volume);
  bool PendingSideSwitch() const { return pending_side_switch_; }
  int32_t MultiplayerSaveNames() const { return multiplayer_save_names_; }

 private:
  // A digit key '0'-'4' typed over the galaxy screen (not into a text field or an edit) goes to its
  // number-key handler; true when the handler took it.
  bool GalaxyTakesDigitKey(const minwin::MSG& message);
  // Hides the main child and hands it to the deferred deletion (0x469).
  void ReleaseMainChild();
  void ClearClientArea();
  // Realises the game palette of the galaxy screen's background, when there is one.
  void RealizeGalaxyScreenPalette();
  void ShowCursorUntilShown();
  void HideCursorUntilHidden();

  int32_t start_flags_ = 0;
  std::string command_line_;
  ui::DirectDrawHost* direct_draw_ = nullptr;
  NativeHost* host_ = nullptr;
  // The player host installed on the campaign; declared first, so it goes after the campaign.
  std::unique_ptr<player::PlayerHost> player_host_;
  // The campaign and its flow holder; the holder's flow goes first (the destructor clears it).
  std::unique_ptr<Campaign> campaign_;
  BattleFlowHolder* holder_ = nullptr;
  Clock clock_;
  std::function<void(const char*)> log_sink_;
  std::string data_location_;
  bool data_location_read_ = false;

  uint32_t state_flags_ = 0;
  int32_t pending_load_slot_ = 0;
  int32_t pending_save_slot_ = 0;
  std::string pending_save_name_;
  int32_t ui_phase_ = 0;
  int32_t previous_ui_phase_ = 0;
  int32_t game_mode_ = 0;
  int32_t galaxy_size_ = 1;
  int32_t victory_flag_ = 0;
  int32_t seed_ = 0;
  int32_t connection_state_ = 0;
  int32_t connection_lost_ = 0;
  int32_t watch_connection_ = 0;
  int32_t connection_notice_shown_ = 0;
  int32_t difficulty_code_ = 7;
  int32_t local_side_ = 0;
  int32_t tick_latch_ = 0;
  int64_t tick_stamp_ = 0;
  int32_t music_volume_ = 0;
  int32_t header_words_[2] = {-1, -1};
  // Nothing assigns it in this program (a multiplayer game keeps its save-slot controls off).
  int32_t multiplayer_slots_value_ = 0;
  int32_t multiplayer_save_stamp_ = 0;
  int32_t display_options_ = 0;
  int32_t game_option_bits_ = kDefaultGameOptionBits;
  int32_t mismatch_dialog_option_ = 0;
  bool pending_side_switch_ = false;
  // Set when a new game starts with difficulty code 7, cleared when the main menu is made.
  int32_t multiplayer_save_names_ = 0;

  // The galaxy screen (none until the strategic screen exists), the phase's own window, the main child
  // (one of the two, or none) and the movie window.
  std::unique_ptr<ui::QorWindow> galaxy_screen_;
  GalaxyReplicaNotifications replica_notifications_;
  std::unique_ptr<ui::QorWindow> phase_window_;
  ui::QorWindow* main_child_ = nullptr;
  std::unique_ptr<ui::QorWindow> movie_window_;
  // Released windows, deleted when their 0x469 arrives (or with the application).
  std::vector<std::unique_ptr<ui::QorWindow>> retired_;
  bool first_activation_pending_ = false;
  MainMenuWindow* current_main_menu_ = nullptr;
  AppDialogState dialogs_;
  std::unique_ptr<MovieService> movies_;
  ClassicCommLayer unconnected_comm_;
  ClassicCommLayer* comm_ = &unconnected_comm_;
};

}  // namespace qor::app

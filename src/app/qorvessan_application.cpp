/*
 * Runs the program as one window around one campaign: the constructor loads the libraries, sets up
 * the campaign and reads the stored options, and `Run` repeats `RunFrame` until a quit message
 * comes. A frame empties the message queue, lets the LAN session and the game step, then handles
 * music, idle work and the connection. State mismatches and pending loads or saves are handled
 * only on a frame that stepped. Work on the game is done inside a `CampaignScope`, and teardown
 * drops the windows first, then the flow, then the campaign.
 */
#include "app/qorvessan_application.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "app/app_globals.h"
#include "app/native_host.h"
#include "flow/battle_presentation.h"
#include "app/native_settings.h"
#include "app/side_controller_menu.h"
#include "campaign/new_game_setup.h"
#include "core/base/campaign.h"
#include "core/base/file_error.h"
#include "core/base/registry_helpers.h"
#include "core/base/save_stream.h"
#include "flow/battle_flow.h"
#include "flow/battle_flow_holder.h"
#include "media/music_tracks.h"
#include "minwin/cursor_image.h"
#include "minwin/gdi_object.h"
#include "minwin/message_queue.h"
#include "minwin/user_services.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_class.h"
#include "minwin/window_lifetime.h"
#include "missions/game_classes.h"
#include "os/calendar_clock.h"
#include "os/win32_resources.h"
#include "sim/game_manager.h"
#include "sim/game_step_driver.h"
#include "sim/object_change_events.h"
#include "sim/player_controller.h"
#include "ui/map/galaxy_window.h"
#include "ui/player/advisor_base.h"
#include "ui/player/galaxy_calls.h"
#include "ui/player/galaxy_screen.h"
#include "ui/player/player_functions.h"
#include "ui/player/player_host.h"
#include "ui/toolkit/game_window_object.h"
#include "ui/toolkit/installation_folders.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/toolkit/text_ref_loader.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::app {

namespace {

// A quarter of a second; `TickIntervalElapsed` asks for strictly more than this.
constexpr int64_t kTickIntervalNanoseconds = 250000000;
// The Windows virtual-key codes of F8 and F9, which `PreTranslateMessage` acts on only while a LAN
// campaign runs.
constexpr minwin::WPARAM kF8Key = 0x77;
constexpr minwin::WPARAM kF9Key = 0x78;

struct WindowFrame {
  uint32_t style;
  int32_t width;
  int32_t height;
};

// Full screen is exactly 640 by 480. A windowed frame adds the borders and caption around that
// area: with a border of 1 and a caption of 23 it is 642 by 505.
WindowFrame FrameFor(int32_t start_flags) {
  if ((start_flags & kStartWindowed) == 0) return {kFullScreenStyle, 640, 480};
  return {kWindowedStyle, 640 + 2 * minwin::GetSystemMetrics(minwin::SM_CXBORDER),
          480 + minwin::GetSystemMetrics(minwin::SM_CYCAPTION) + 2 * minwin::GetSystemMetrics(minwin::SM_CYBORDER)};
}

// The registry value a start-up value names, under the key another start-up value names; 0 when missing.
int32_t ReadOptionWord(ui::StartupAssetId name) {
  return ReadRegistryDword(ui::StartupText(ui::StartupAssetId::kRegistryKeyPath), ui::StartupText(name));
}

void WriteOptionWord(ui::StartupAssetId name, int32_t value) {
  // Held in a local so that the pointer from `c_str()` stays valid through the write; an empty
  // root text falls back to the local machine root.
  const std::string root = ui::StartupText(ui::StartupAssetId::kLocalMachineRootName);
  WriteRegistryDword(root.empty() ? "HKEY_LOCAL_MACHINE" : root.c_str(),
                     ui::StartupText(ui::StartupAssetId::kRegistryKeyPath), ui::StartupText(name), value);
}

// The interface's windows ask the player bridge whose side is local; the application keeps that side.
class ApplicationPlayerHost : public player::PlayerHost {
 public:
  explicit ApplicationPlayerHost(const QorvessanApplication& application) : application_(application) {}
  // Asked of the application on every call, so a side changed by `SetGameParameters` is seen at
  // once.
  int32_t PlayerSide() override { return application_.GetPlayerSide(); }
  player::LanGame* CurrentLanGame() override { return application_.Extensions().PlayerLanGame(); }

 private:
  const QorvessanApplication& application_;
};

}  // namespace

// The base class gets its frame before any member exists, which is why `FrameFor` works from the
// `start_flags` argument and not from `start_flags_`. The window itself is created later, in
// `Run`.
QorvessanApplication::QorvessanApplication(minwin::HINSTANCE instance, int32_t start_flags, std::string command_line,
                                           ui::DirectDrawHost* direct_draw, NativeHost* host,
                                           ui::AppResources* resources)
    : ui::QorApp(instance, ui::StartupText(ui::StartupAssetId::kAppClassName), FrameFor(start_flags).style, 0,
                 0, FrameFor(start_flags).width, FrameFor(start_flags).height, "",
                 static_cast<minwin::HBRUSH>(minwin::GetStockObject(minwin::BLACK_BRUSH)),
                 minwin::LoadIconA(instance, os::MakeIntResource(1000)), nullptr, 0, 0, resources),
      command_line_(std::move(command_line)),
      direct_draw_(direct_draw),
      host_(host),
      campaign_(std::make_unique<Campaign>()),
      clock_(&os::MonotonicNanoseconds) {
  tick_stamp_ = clock_();
  if (ui::ToolkitState* toolkit = ui::CurrentToolkitState(); toolkit != nullptr) {
    toolkit->app_cursor = minwin::LoadCursorA(instance, os::MakeIntResource(1001));
  }
  // A missing folder setting does not stop the start: both libraries are then opened with an empty
  // folder text.
  const std::optional<std::string> dll_folder = ui::ReadDllLocation();
  const std::string folder = dll_folder.value_or("");
  ui::OpenResourceModule(folder.c_str(), ui::StartupText(ui::StartupAssetId::kQordlogDllName), 12);
  ui::OpenResourceModule(folder.c_str(), ui::StartupText(ui::StartupAssetId::kBasewordDllName), 1);

  // The game's classes, the simulation's change handlers and the new-game stages: the campaign is the
  // game's, with this application as its flow's shell.
  RegisterGameClasses();
  {
    // The installers below run with this campaign as the current one.
    CampaignScope scope(*campaign_);
    // The interface's texts resolve through the application's libraries even while no game runs.
    campaign_->SetPlatform(this);
    SetFileResourceModule(instance);
    InstallSimChangeHandlers(*campaign_);
    InstallNewGameSetupStages(*campaign_);
    // A plain pointer that this class never deletes; `GetBattleFlow` and `ClearBattleFlow` both
    // allow for it being null.
    holder_ = &AttachBattleFlowHolder(*campaign_, *this);
    player_host_ = std::make_unique<ApplicationPlayerHost>(*this);
    // The bridge receives a bare pointer, while `player_host_` keeps the ownership.
    player::InstallPlayerHost(player_host_.get());
    if (host_ != nullptr) campaign_->Install<BattlePresentation>(host_->extensions().LiveBattlePresentation());
  }

  ui_phase_ = 0;
  game_mode_ = 0;
  local_side_ = 0;
  tick_latch_ = 0;
  pending_load_slot_ = 0;
  pending_save_slot_ = 0;
  // Stamped a second time so that the time spent loading libraries and installing handlers does
  // not count towards the first tick.
  tick_stamp_ = clock_();
  mismatch_dialog_option_ = ReadOptionWord(ui::StartupAssetId::kMismatchOptsName);
  start_flags_ = start_flags;
  header_words_[0] = -1;
  header_words_[1] = -1;
  display_options_ = ReadOptionWord(ui::StartupAssetId::kDisplayOptsName);
  game_option_bits_ = kDefaultGameOptionBits;
  // The registry holds the volume with its sign turned: a stored 600 is read as -600, and
  // `SetMusicVolume(-600)` writes 600 back. A missing value gives 0.
  music_volume_ = -ReadOptionWord(ui::StartupAssetId::kVolumeName);
  SetDefaultFontSlotValue(4);
}

QorvessanApplication::~QorvessanApplication() {
  movies_.reset();
  // The windows go before the application window's part: the galaxy screen, the phase's window, the movie
  // window, then those waiting for their deferred deletion and the dialog.
  main_child_ = nullptr;
  {
    // A screen still up when the run ends (a self-test's failure left it) tells its game it is gone.
    CampaignScope scope(*campaign_);
    // Each handle is destroyed while its object is still whole, and the object is freed only
    // afterwards.
    for (std::unique_ptr<ui::QorWindow>* window : {&galaxy_screen_, &phase_window_, &movie_window_}) {
      if (*window != nullptr) (*window)->DestroyHandle();
      window->reset();
    }
    // A released screen still waiting for its deletion tells its game as well.
    for (std::unique_ptr<ui::QorWindow>& window : retired_) window->DestroyHandle();
    // The retired windows are freed inside the scope too, once all their handles are gone.
    retired_.clear();
  }
  if (dialogs_.current != nullptr) dialogs_.current->DestroyHandle();
  dialogs_.current.reset();
  if (host_ != nullptr) {
    // The session is shut down before the flow and the campaign go.
    if (LanSession* lan = host_->GetLanSession(); lan != nullptr) lan->Shutdown();
  }
  ui::DestroyTooltipControl();
  // The flow and its game go while the campaign and this shell are still whole.
  ClearBattleFlow();
  // Reset explicitly after `ClearBattleFlow`, which needs the campaign alive to enter its scope.
  campaign_.reset();
}

// ---------------------------------------------------------------------------------------------
// The run loop

int32_t QorvessanApplication::Run(int32_t show_mode) {
  comm_->ConnectLobby();
  // Exit code 1 means that the window could not be created; no frame has run by then.
  if (!Create(false)) return 1;
  Show(show_mode);
  minwin::MSG message{};
  int32_t quit = 0;
  while (quit == 0) RunFrame(&message, &quit);
  // The pump stops at WM_QUIT and leaves that message here, so the exit code is the one given with
  // the quit request.
  return static_cast<int32_t>(message.wParam);
}

// The order matters: input comes first, the LAN poll precedes the question whether the game may
// step, and loads or saves come last, outside the game's step.
void QorvessanApplication::RunFrame(minwin::MSG* message, int32_t* quit) {
  // Everything the frame reaches, the windows' handlers included, runs in the application's campaign.
  CampaignScope scope(*campaign_);
  PumpMessages(message, quit);
  // Starts as 1 and is cleared when the game does not advance, either by the tick or because the
  // LAN session holds the game.
  int32_t stepped = 1;
  LanSession* lan = host_ != nullptr ? host_->GetLanSession() : nullptr;
  if (lan != nullptr) lan->PollFrame(*this);
  if (lan == nullptr || lan->CanStepGame()) {
    AppTick(&stepped);
  } else {
    stepped = 0;
  }
  // Called even when the step was held, so every `PollFrame` is paired with an `EndFrame`.
  if (lan != nullptr) lan->EndFrame(*this);
  media::RunMusicNotices();
  // The galaxy screen gets idle time only while it is the main child, not while it merely exists
  // behind another window.
  if (galaxy_screen_ != nullptr && galaxy_screen_.get() == main_child_) {
    if (auto* galaxy = dynamic_cast<ui::GameWindowObject*>(main_child_)) galaxy->OnIdle();
  }
  if (difficulty_code_ == 7 && game_mode_ == 2) WatchConnection(*quit);
  // On a held frame a pending load or save keeps its slot and waits for the next stepped frame.
  if (stepped != 0) {
    CheckStateMismatch();
    ProcessPendingSaveLoad();
  }
}

player::GalaxyScreen* QorvessanApplication::GalaxyScreenCalls() const {
  return dynamic_cast<player::GalaxyScreen*>(galaxy_screen_.get());
}

bool QorvessanApplication::GalaxyBlocking() const {
  const player::GalaxyScreen* screen = GalaxyScreenCalls();
  return screen != nullptr && screen->ResumeSuppressed();
}

// Drains the whole queue before the game steps. Returns 0 when the queue ran empty and nonzero
// when WM_QUIT ended the loop.
int32_t QorvessanApplication::PumpMessages(minwin::MSG* message, int32_t* quit) {
  int32_t last = 0;
  while (*quit == 0) {
    // The final 1 is PM_REMOVE: the message is taken off the queue.
    last = minwin::PeekMessageA(message, 0, 0, 0, 1);
    if (last == 0) break;
    // WM_QUIT still goes through the rest of this pass; the loop's condition then ends it before
    // another message can overwrite the exit code.
    if (message->message == minwin::WM_QUIT) *quit = 1;
    // A result of 0 means the message was consumed, so it is neither translated nor dispatched.
    if (PreTranslateMessage(message) == 0) continue;
    const minwin::HWND own = message->hwnd;
    const minwin::HWND window = Handle();
    const minwin::HACCEL table = AcceleratorTable();
    int32_t translated = 0;
    if (window != 0 && table != nullptr) {
      // The message is addressed to the application window just for the accelerator lookup, so
      // shortcuts work while a child has the focus.
      message->hwnd = window;
      translated = minwin::TranslateAcceleratorA(window, table, message);
    } else if (window != 0) {
      translated = minwin::TranslateAcceleratorA(own, nullptr, message);
    } else {
      translated = minwin::TranslateAcceleratorA(own, table, message);
    }
    // Put back before dispatch; otherwise ordinary keys would go to the application window and not
    // to the control they were typed in.
    message->hwnd = own;
    if (translated != 0) continue;
    minwin::TranslateMessage(message);
    minwin::DispatchMessageA(message);
  }
  return last;
}

// Returns 0 when the key was used here, which makes `PumpMessages` drop it. A key not taken goes
// on to the base class, such as F8 without a LAN campaign.
int32_t QorvessanApplication::PreTranslateMessage(minwin::MSG* message) {
  if (message->message == minwin::WM_KEYDOWN) {
    LanSession* lan = host_ != nullptr ? host_->GetLanSession() : nullptr;
    if (message->wParam == kF8Key && lan != nullptr && lan->IsCampaignRunning()) {
      lan->SaveCheckpointNow(*this, 0);
      return 0;
    }
    if (message->wParam == kF9Key && lan != nullptr && lan->IsCampaignRunning()) {
      lan->RetryConnection();
      return 0;
    }
    // Key codes of the main row's digits equal their characters, so '0' to '4' match here; the
    // numeric keypad sends other codes and passes through.
    if (ui_phase_ == kPhaseGalaxy && galaxy_screen_ != nullptr && message->wParam >= '0' &&
        message->wParam <= '4' && GalaxyTakesDigitKey(*message)) {
      return 0;
    }
  }
  return ui::QorApp::PreTranslateMessage(message);
}

bool QorvessanApplication::GalaxyTakesDigitKey(const minwin::MSG& message) {
  auto* galaxy = dynamic_cast<map::GalaxyWindow*>(galaxy_screen_.get());
  if (galaxy == nullptr) return false;
  // A digit typed into a text field stays the field's.
  if (IsTextFieldWindow(message.hwnd)) return false;
  // Climbs from the focused window through its parents, so a key pressed in a control at any depth
  // of the galaxy screen counts. A chain that never meets the screen leaves the key alone.
  for (minwin::HWND window = message.hwnd; window != 0; window = minwin::GetParent(window)) {
    if (window == galaxy->Handle()) return galaxy->HandleNumberKey(message.wParam, message.lParam);
  }
  return false;
}

void QorvessanApplication::CheckStateMismatch() {
  CampaignScope scope(*campaign_);
  // A mismatch in the initial data takes precedence: it chooses the command and text even when the
  // later flags are raised as well.
  bool first = InitialDataMismatchFlag() != 0 && InitialDataMismatchAcknowledged() == 0;
  if (!first) {
    const bool later = DataMismatchFlag() != 0 && DataMismatchAcknowledged() == 0;
    const bool lost = SyncLostFlag() != 0 && SyncLostAcknowledged() == 0;
    if (!later && !lost) return;
  }
  if (ui_phase_ == kPhaseLobby || ui_phase_ == kPhaseLobbyLaunch) {
    // The classic multiplayer window's connection buttons: there is no such window in this program.
  }
  const int32_t command = first ? kFirstMismatchCommand : kLaterMismatchCommand;
  // The question uses two neighbouring texts: 4619 and 4620 for the first mismatch, 4617 and 4618
  // for a later one.
  const int32_t text = first ? 4619 : 4617;
  // Acknowledged and held only once the question or notice is up: a question refused because another
  // dialog is open would otherwise leave the game held with nobody to release it. The flags stay raised,
  // so the next stepped frame asks again.
  const int32_t opened = mismatch_dialog_option_ != 0 ? AppAskYesNo(command, text, text + 1, 500)
                                                      : AppShowNotice(command, 0, text, command + 5268);
  if (opened != 1) return;
  // All three are acknowledged together, so one dialog answers for every flag raised at that
  // moment.
  AcknowledgeInitialDataMismatch(1);
  AcknowledgeDataMismatch(1);
  AcknowledgeSyncLost(1);
  DriverHoldAtStep();
}

void QorvessanApplication::WatchConnection(int32_t quit) {
  comm_->Poll();
  connection_state_ = comm_->State();
  // The link is polled and its state recorded even when watching is off; only the reaction is
  // skipped.
  if (watch_connection_ == 0) return;
  // State 2 clears both marks, so a later loss can raise a fresh notice.
  if (connection_state_ == 2) {
    connection_lost_ = 0;
    connection_notice_shown_ = 0;
    return;
  }
  connection_lost_ = 1;
  if (quit != 0 || connection_notice_shown_ != 0) return;
  // Only a running game notices a lost link: from the galaxy screen on, not once the game has ended.
  if (ui_phase_ < kPhaseGalaxy || ui_phase_ >= kPhaseAllianceVictory) return;
  // Marked before the notice goes up, so the following frames of the same outage stop at the check
  // above.
  connection_notice_shown_ = 1;
  comm_->Reset();
  if (ui_phase_ == kPhaseGalaxy && GalaxyBlocking()) return;
  AppShowNotice(kConnectionLostCommand, 0, 4612, 6414);
  comm_->Reset();
}

void QorvessanApplication::ProcessPendingSaveLoad() {
  // Slot 0 means nothing is pending. When both wait, the load is attempted before the save.
  if (pending_load_slot_ != 0) LoadPendingGame();
  if (pending_save_slot_ != 0) SavePendingGame();
}

// ---------------------------------------------------------------------------------------------
// The flow

BattleFlow* QorvessanApplication::GetBattleFlow() const { return holder_ != nullptr ? holder_->Get() : nullptr; }

BattleFlow& QorvessanApplication::RecreateBattleFlow() {
  CampaignScope scope(*campaign_);
  return holder_->Recreate();
}

void QorvessanApplication::ClearBattleFlow() {
  // Does nothing when there is no holder or no campaign to enter.
  if (holder_ == nullptr || campaign_ == nullptr) return;
  CampaignScope scope(*campaign_);
  holder_->Clear();
}

void QorvessanApplication::Tick(int32_t* stepped) {
  // Done before the flow's step, so that the step already runs with the switched sides.
  PerformSideSwitch();
  // Without a flow this stays 1: the frame counts as stepped, and pending loads are still served
  // when no game runs.
  int32_t advanced = 1;
  if (BattleFlow* flow = GetBattleFlow()) flow->Step(&advanced);
  if (stepped != nullptr) *stepped = advanced;
}

// ---------------------------------------------------------------------------------------------
// The tick latch

int32_t QorvessanApplication::TickIntervalElapsed() {
  // Once the interval has passed the answer stays 1, without reading the clock, until
  // `RestartTickInterval` clears the latch.
  if (tick_latch_ != 0) return 1;
  // With a stamp of 1,000,000,000, a reading of 1,250,000,000 still gives 0 and 1,250,000,001
  // gives 1.
  if (clock_() - tick_stamp_ > kTickIntervalNanoseconds) {
    tick_latch_ = 1;
    return 1;
  }
  return 0;
}

void QorvessanApplication::RestartTickInterval() {
  tick_latch_ = 0;
  // Counts from now, not from when the tick was due: a tick taken 400 ms after the last stamp is
  // followed by a full interval, and the lost 150 ms are not made up.
  tick_stamp_ = clock_();
}

void QorvessanApplication::SetClock(Clock clock) {
  // A null clock restores the system's monotonic one. The stamp is then taken anew, because
  // readings of two clocks cannot be compared; a latch already set stays set.
  clock_ = clock != nullptr ? std::move(clock) : Clock(&os::MonotonicNanoseconds);
  tick_stamp_ = clock_();
}

// ---------------------------------------------------------------------------------------------
// The shell

ShellExtensions& QorvessanApplication::Extensions() const {
  return host_ != nullptr ? host_->extensions() : DefaultShellExtensions();
}

// Each special kind is offered to its own maker first. When that maker is absent or returns null,
// the request falls through to the base shell, so null from an extension means "use the default".
std::unique_ptr<PlayerController> QorvessanApplication::CreateController(int32_t kind, int32_t side) {
  if (kind == PlayerController::kHumanKind && host_ != nullptr) {
    if (std::unique_ptr<PlayerController> human = host_->extensions().CreateHumanController(*this, side)) return human;
  }
  if (kind == PlayerController::kLanKind && host_ != nullptr && host_->GetLanSession() != nullptr) {
    if (std::unique_ptr<PlayerController> lan = host_->GetLanSession()->CreateLanPlayer(side)) return lan;
  }
  if (kind == PlayerController::kRemoteKind) {
    if (std::unique_ptr<PlayerController> remote = comm_->CreateRemotePlayer(side)) return remote;
  }
  return AiGameShell::CreateController(kind, side);
}

int32_t QorvessanApplication::ConfiguredAiKind(int32_t side) { return GetConfiguredAiKind(side); }

int32_t QorvessanApplication::AdvisorSpeechChance() {
  player::AdvisorBase* advisor = player::CurrentAdvisor();
  // Without an advisor the chance is 0.
  return advisor != nullptr ? advisor->SpeechChance() : 0;
}

void QorvessanApplication::AdvisorSetResetFlag() {
  if (player::AdvisorBase* advisor = player::CurrentAdvisor()) advisor->SetResetFlag();
}

void QorvessanApplication::GalaxyBattlesFinished() { player::GalaxyBattlesFinished(); }

// A game without a galaxy screen saves no screen state, which is a success too: the flow saves a live
// battle only when its screen state saved.
int32_t QorvessanApplication::SaveScreenState(io::ostream& out) {
  SaveMainWindowState(out);
  // Success is judged by the stream's state alone, which is why writing nothing still counts as
  // saved.
  return io::IsStreamGood(out) ? 1 : 0;
}

int32_t QorvessanApplication::LoadScreenState(io::istream& in) { return RestoreMainWindowState(in); }

int QorvessanApplication::LoadText(TextRef ref, int size, char* buffer) {
  return ui::TextRefLoaderCallback(ref, size, buffer);
}

os::ModuleTag* QorvessanApplication::FindResourceModule(int32_t slot) { return ui::FindResourceModule(slot); }

const char* QorvessanApplication::GetDataLocation() {
  // Read once: the text must stay valid while the configuration does not change.
  if (!data_location_read_) {
    // A separate flag, so that a missing location is remembered too and not looked up again on
    // each call; callers then get null.
    data_location_read_ = true;
    data_location_ = ui::ReadDataLocation().value_or("");
  }
  return data_location_.empty() ? nullptr : data_location_.c_str();
}

void QorvessanApplication::LogLine(const char* line) {
  std::fprintf(stderr, "%s\n", line != nullptr ? line : "");
  // The sink gets the same text as stderr, with a null line turned into an empty one.
  if (log_sink_ != nullptr) log_sink_(line != nullptr ? line : "");
}

// ---------------------------------------------------------------------------------------------
// The shared state

void QorvessanApplication::SetGameParameters(int32_t side, int32_t game_mode, int32_t galaxy_size, int32_t seed,
                                             int32_t victory_status, int32_t difficulty_code) {
  local_side_ = side;
  game_mode_ = game_mode;
  galaxy_size_ = galaxy_size;
  seed_ = seed;
  // Only status 2 sets the flag; 0 and 1 both leave it at 0.
  victory_flag_ = victory_status == 2 ? 1 : 0;
  difficulty_code_ = difficulty_code;
}

void QorvessanApplication::SetPendingSave(int32_t slot, std::string name) {
  // Only noted here: `ProcessPendingSaveLoad` does the saving at the end of a stepped frame, and
  // slot 0 asks for none.
  pending_save_slot_ = slot;
  pending_save_name_ = std::move(name);
}

void QorvessanApplication::SetDisplayOptions(int32_t value) {
  display_options_ = value;
  // Stored at once, under the name the constructor reads at the next start.
  WriteOptionWord(ui::StartupAssetId::kDisplayOptsName, value);
}

void QorvessanApplication::SetMusicVolume(int32_t volume) {
  music_volume_ = volume;
  WriteOptionWord(ui::StartupAssetId::kVolumeName, -volume);
  media::SetMusicVolume(volume);
}

}  // namespace qor::app

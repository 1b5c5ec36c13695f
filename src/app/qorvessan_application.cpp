#include "app/qorvessan_application.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "app/app_globals.h"
#include "app/native_host.h"
#include "app/native_settings.h"
#include "campaign/new_game_setup.h"
#include "core/base/campaign.h"
#include "core/base/file_error.h"
#include "core/base/registry_helpers.h"
#include "flow/battle_flow.h"
#include "flow/battle_flow_holder.h"
#include "media/music_tracks.h"
#include "minwin/cursor_image.h"
#include "minwin/gdi_object.h"
#include "minwin/message_queue.h"
#include "minwin/user_services.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_lifetime.h"
#include "missions/game_classes.h"
#include "os/calendar_clock.h"
#include "sim/game_manager.h"
#include "sim/game_step_driver.h"
#include "sim/object_change_events.h"
#include "sim/player_controller.h"
#include "ui/toolkit/installation_folders.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/toolkit/text_ref_loader.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::app {

namespace {

constexpr int64_t kTickIntervalNanoseconds = 250000000;
constexpr int32_t kStockBlackBrush = 4;

struct WindowFrame {
  uint32_t style;
  int32_t width;
  int32_t height;
};

WindowFrame FrameFor(int32_t start_flags) {
  if ((start_flags & kStartWindowed) == 0) return {kFullScreenStyle, 640, 480};
  return {kWindowedStyle, 640 + 2 * minwin::GetSystemMetrics(minwin::SM_CXBORDER),
          480 + minwin::GetSystemMetrics(minwin::SM_CYCAPTION) + 2 * minwin::GetSystemMetrics(minwin::SM_CYBORDER)};
}

const char* IntResource(uintptr_t id) { return reinterpret_cast<const char*>(id); }

// The registry value a start-up value names, under the key another start-up value names; 0 when missing.
int32_t ReadOptionWord(ui::StartupAssetId name) {
  return ReadRegistryDword(ui::StartupText(ui::StartupAssetId::kRegistryKeyPath), ui::StartupText(name));
}

void WriteOptionWord(ui::StartupAssetId name, int32_t value) {
  const std::string root = ui::StartupText(ui::StartupAssetId::kLocalMachineRootName);
  WriteRegistryDword(root.empty() ? "HKEY_LOCAL_MACHINE" : root.c_str(),
                     ui::StartupText(ui::StartupAssetId::kRegistryKeyPath), ui::StartupText(name), value);
}

}  // namespace

QorvessanApplication::QorvessanApplication(minwin::HINSTANCE instance, int32_t start_flags, std::string command_line,
                                           ui::DirectDrawHost* direct_draw, NativeHost* host,
                                           ui::AppResources* resources)
    : ui::QorApp(instance, ui::StartupText(ui::StartupAssetId::kAppClassName), FrameFor(start_flags).style, 0,
                 0, FrameFor(start_flags).width, FrameFor(start_flags).height, "",
                 static_cast<minwin::HBRUSH>(minwin::GetStockObject(kStockBlackBrush)),
                 minwin::LoadIconA(instance, IntResource(1000)), nullptr, 0, 0, resources),
      command_line_(std::move(command_line)),
      direct_draw_(direct_draw),
      host_(host),
      campaign_(std::make_unique<Campaign>()),
      clock_(&os::MonotonicNanoseconds) {
  tick_stamp_ = clock_();
  if (ui::ToolkitState* toolkit = ui::CurrentToolkitState(); toolkit != nullptr) {
    toolkit->app_cursor = minwin::LoadCursorA(instance, IntResource(1001));
  }
  const std::optional<std::string> dll_folder = ui::ReadDllLocation();
  const std::string folder = dll_folder.value_or("");
  ui::OpenResourceModule(folder.c_str(), ui::StartupText(ui::StartupAssetId::kQordlogDllName), 12);
  ui::OpenResourceModule(folder.c_str(), ui::StartupText(ui::StartupAssetId::kBasewordDllName), 1);

  // The game's classes, the simulation's change handlers and the new-game stages: the campaign is the
  // game's, with this application as its flow's shell.
  RegisterGameClasses();
  {
    CampaignScope scope(*campaign_);
    SetFileResourceModule(instance);
    InstallSimChangeHandlers(*campaign_);
    InstallNewGameSetupStages(*campaign_);
    holder_ = &AttachBattleFlowHolder(*campaign_, *this);
  }

  ui_phase_ = 0;
  game_mode_ = 0;
  local_side_ = 0;
  tick_latch_ = 0;
  pending_load_slot_ = 0;
  pending_save_slot_ = 0;
  tick_stamp_ = clock_();
  mismatch_dialog_option_ = ReadOptionWord(ui::StartupAssetId::kMismatchOptsName);
  start_flags_ = start_flags;
  header_words_[0] = -1;
  header_words_[1] = -1;
  display_options_ = ReadOptionWord(ui::StartupAssetId::kDisplayOptsName);
  game_option_bits_ = kDefaultGameOptionBits;
  music_volume_ = -ReadOptionWord(ui::StartupAssetId::kVolumeName);
  SetDefaultFontSlotValue(4);
}

QorvessanApplication::~QorvessanApplication() {
  if (host_ != nullptr) {
    if (LanSession* lan = host_->GetLanSession(); lan != nullptr) lan->Shutdown();
  }
  // The flow and its game go while the campaign and this shell are still whole.
  ClearBattleFlow();
  campaign_.reset();
}

// ---------------------------------------------------------------------------------------------
// The run loop

int32_t QorvessanApplication::Run(int32_t show_mode) {
  if (!Create(false)) return 1;
  Show(show_mode);
  minwin::MSG message{};
  int32_t quit = 0;
  LanSession* lan = host_ != nullptr ? host_->GetLanSession() : nullptr;
  while (quit == 0) {
    PumpMessages(&message, &quit);
    int32_t stepped = 1;
    if (lan != nullptr) lan->PollFrame(*this);
    if (lan == nullptr || lan->CanStepGame()) {
      AppTick(&stepped);
    } else {
      stepped = 0;
    }
    if (lan != nullptr) lan->EndFrame(*this);
    media::RunMusicNotices();
    if (stepped != 0) {
      CheckStateMismatch();
      ProcessPendingSaveLoad();
    }
  }
  return static_cast<int32_t>(message.wParam);
}

int32_t QorvessanApplication::PumpMessages(minwin::MSG* message, int32_t* quit) {
  int32_t last = 0;
  while (*quit == 0) {
    last = minwin::PeekMessageA(message, 0, 0, 0, 1);
    if (last == 0) break;
    if (message->message == minwin::WM_QUIT) *quit = 1;
    if (PreTranslateMessage(message) == 0) continue;
    const minwin::HWND own = message->hwnd;
    const minwin::HWND window = Handle();
    const minwin::HACCEL table = AcceleratorTable();
    int32_t translated = 0;
    if (window != 0 && table != nullptr) {
      message->hwnd = window;
      translated = minwin::TranslateAcceleratorA(window, table, message);
    } else if (window != 0) {
      translated = minwin::TranslateAcceleratorA(own, nullptr, message);
    } else {
      translated = minwin::TranslateAcceleratorA(own, table, message);
    }
    message->hwnd = own;
    if (translated != 0) continue;
    minwin::TranslateMessage(message);
    minwin::DispatchMessageA(message);
  }
  return last;
}

int32_t QorvessanApplication::PreTranslateMessage(minwin::MSG* message) {
  // F8, F9 and the digit keys reach the LAN campaign and the galaxy screen, which this program does not
  // show yet; every message takes the base's course.
  return ui::QorApp::PreTranslateMessage(message);
}

minwin::LRESULT QorvessanApplication::WindowProc(uint32_t message, minwin::WPARAM wParam, minwin::LPARAM lParam) {
  if (message == minwin::WM_DESTROY) {
    minwin::PostQuitMessage(0);
    return 0;
  }
  return ui::QorApp::WindowProc(message, wParam, lParam);
}

void QorvessanApplication::CheckStateMismatch() {
  CampaignScope scope(*campaign_);
  bool first = InitialDataMismatchFlag() != 0 && InitialDataMismatchAcknowledged() == 0;
  if (!first) {
    const bool later = DataMismatchFlag() != 0 && DataMismatchAcknowledged() == 0;
    const bool lost = SyncLostFlag() != 0 && SyncLostAcknowledged() == 0;
    if (!later && !lost) return;
  }
  AcknowledgeInitialDataMismatch(1);
  AcknowledgeDataMismatch(1);
  AcknowledgeSyncLost(1);
  DriverHoldAtStep();
  const int32_t command = first ? 1149 : 1148;
  const int32_t text = first ? 4619 : 4617;
  if (mismatch_dialog_option_ != 0) {
    AppAskYesNo(command, text, text + 1, 500);
  } else {
    AppShowNotice(command, 0, text, command + 5268);
  }
}

void QorvessanApplication::ProcessPendingSaveLoad() {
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
  if (holder_ == nullptr || campaign_ == nullptr) return;
  CampaignScope scope(*campaign_);
  holder_->Clear();
}

void QorvessanApplication::Tick(int32_t* stepped) {
  // A side switch waits for the UI phases, which carry it out once the game is idle.
  int32_t advanced = 1;
  if (BattleFlow* flow = GetBattleFlow()) flow->Step(&advanced);
  if (stepped != nullptr) *stepped = advanced;
}

// ---------------------------------------------------------------------------------------------
// The tick latch

int32_t QorvessanApplication::TickIntervalElapsed() {
  if (tick_latch_ != 0) return 1;
  if (clock_() - tick_stamp_ > kTickIntervalNanoseconds) {
    tick_latch_ = 1;
    return 1;
  }
  return 0;
}

void QorvessanApplication::RestartTickInterval() {
  tick_latch_ = 0;
  tick_stamp_ = clock_();
}

void QorvessanApplication::SetClock(Clock clock) {
  clock_ = clock != nullptr ? std::move(clock) : Clock(&os::MonotonicNanoseconds);
  tick_stamp_ = clock_();
}

// ---------------------------------------------------------------------------------------------
// The shell

std::unique_ptr<PlayerController> QorvessanApplication::CreateController(int32_t kind, int32_t side) {
  if (kind == PlayerController::kHumanKind && host_ != nullptr) {
    if (std::unique_ptr<PlayerController> human = host_->extensions().CreateHumanController(*this, side)) return human;
  }
  return AiGameShell::CreateController(kind, side);
}

int32_t QorvessanApplication::SaveScreenState(io::ostream& out) { return SaveMainWindowState(out); }

int32_t QorvessanApplication::LoadScreenState(io::istream& in) { return RestoreMainWindowState(in); }

int QorvessanApplication::LoadText(TextRef ref, int size, char* buffer) {
  return ui::TextRefLoaderCallback(ref, size, buffer);
}

os::ModuleTag* QorvessanApplication::FindResourceModule(int32_t slot) { return ui::FindResourceModule(slot); }

const char* QorvessanApplication::GetDataLocation() {
  // Read once: the text must stay valid while the configuration does not change.
  if (!data_location_read_) {
    data_location_read_ = true;
    data_location_ = ui::ReadDataLocation().value_or("");
  }
  return data_location_.empty() ? nullptr : data_location_.c_str();
}

void QorvessanApplication::LogLine(const char* line) {
  std::fprintf(stderr, "%s\n", line != nullptr ? line : "");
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
  victory_flag_ = victory_status == 2 ? 1 : 0;
  difficulty_code_ = difficulty_code;
}

void QorvessanApplication::SetPendingSave(int32_t slot, std::string name) {
  pending_save_slot_ = slot;
  pending_save_name_ = std::move(name);
}

void QorvessanApplication::SetDisplayOptions(int32_t value) {
  display_options_ = value;
  WriteOptionWord(ui::StartupAssetId::kDisplayOptsName, value);
}

void QorvessanApplication::SetMusicVolume(int32_t volume) {
  music_volume_ = volume;
  WriteOptionWord(ui::StartupAssetId::kVolumeName, -volume);
  media::SetMusicVolume(volume);
}

}  // namespace qor::app

// The application's answers to the LAN session.
#include "app/lan_application.h"

#include "app/native_host.h"
#include "app/qorvessan_application.h"
#include "core/base/campaign.h"
#include "core/base/save_stream.h"
#include "core/base/text_ref.h"
#include "core/objects/game_root.h"
#include "flow/battle_flow.h"
#include "minwin/window_paint.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "ui/map/galaxy_window.h"
#include "ui/player/galaxy_calls.h"
#include "ui/toolkit/installation_folders.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/startup_asset_store.h"

namespace qor::app {

LanApplication::~LanApplication() = default;

// The checks run from cheapest to final: no driver, nothing to undo; once a driver exists, a
// failed load drops it, so the flow does not keep a half-read game.
bool LoadLanGame(BattleFlow& flow, std::span<const uint8_t> snapshot, int32_t side) {
  if (flow.ResetStepDriver() == 0) return false;
  GameStepDriver* driver = flow.GetStepDriver();
  if (driver == nullptr) return false;
  io::MemoryReader reader(snapshot);
  // A snapshot with bytes left over is refused even when Load itself reports success.
  const bool loaded = driver->Load(reader.Stream()) != 0 && io::IsStreamGood(reader) != 0 && reader.AtEnd() != 0;
  GameSession* session = driver->GetSession();
  // The order matters: ConvertToLan runs only on a session that loaded completely.
  if (!loaded || session == nullptr || session->ConvertToLan(side) == 0) {
    flow.DropStepDriver();
    return false;
  }
  flow.EnterStrategicPlay();
  driver->AllowStart();
  driver->SetHalt(0);
  return true;
}

namespace {

// The slot-2 library when it is not open, then the side's own libraries.
void PrepareLocalSide(QorvessanApplication& application, int32_t side) {
  // Testing the slot first keeps repeated calls from loading the library again; a campaign load
  // comes through here twice, once itself and once through StartLanCampaignUi.
  if (ui::QorApp::GetResourceModule(2) == nullptr) {
    const std::string folder = ui::ReadDllLocation().value_or("");
    ui::QorApp::LoadResourceModule(folder.c_str(), ui::StartupText(ui::StartupAssetId::kOrbwordDllName), 2);
  }
  application.Extensions().SwitchSideResourceLibraries(side, 1);
}

}  // namespace

// A new game marks the side before its flow is made, a loaded campaign only after the snapshot was
// accepted, so a refused snapshot leaves these fields as they were.
void QorvessanApplication::BeginLanGame(int32_t side) {
  local_side_ = side;
  game_mode_ = 1;
  difficulty_code_ = 0;
  SetHeaderWords(1, 0);
}

BattleFlow* QorvessanApplication::LanBattleFlow() { return GetBattleFlow(); }

bool QorvessanApplication::LanStartNewGame(int32_t side, const GameSettings& settings) {
  PrepareLocalSide(*this, side);
  BeginLanGame(side);
  BattleFlow& flow = RecreateBattleFlow();
  CampaignScope scope(GetCampaign());
  return flow.StartNewGame(settings, kLanGameKind, side) != 0;
}

// On false there is no way back to the previous screen: the windows are closed and the flow is
// recreated before the snapshot is tried.
bool QorvessanApplication::LoadLanCampaign(std::span<const uint8_t> snapshot, int32_t side, bool paused,
                                           bool link_usable) {
  CloseMainChildWindow();
  DestroyGalaxyWindow();
  PrepareLocalSide(*this, side);
  BattleFlow& flow = RecreateBattleFlow();
  {
    // The block ends this scope before the screen work starts; StartLanCampaignUi opens its own
    // where it needs one.
    CampaignScope scope(GetCampaign());
    if (!LoadLanGame(flow, snapshot, side)) return false;
  }
  BeginLanGame(side);
  StartLanCampaignUi(side, paused, link_usable);
  return true;
}

void QorvessanApplication::StartLanCampaignUi(int32_t side, bool paused, bool link_usable) {
  PrepareLocalSide(*this, side);
  QuitQorvessan(kPhaseGalaxy);
  // The window is looked up only after the phase switch, and without one the advisor is still
  // poked.
  if (galaxy_screen_ != nullptr) {
    RefreshStatusPanel();
    LanUpdateIndicators(side, paused, link_usable, true);
  }
  CampaignScope scope(GetCampaign());
  if (GameSession* session = CurrentGameSession()) session->PokeAdvisor();
}

void QorvessanApplication::LanCampaignUpdated() {
  CampaignScope scope(GetCampaign());
  player::GalaxyRefreshObjectWindows();
  // A null rectangle marks the whole client area and the final 0 skips erasing the background; the
  // drawing itself waits for the next paint message.
  if (galaxy_screen_ != nullptr) minwin::InvalidateRect(galaxy_screen_->Handle(), nullptr, 0);
}

ReplicaNotifications& QorvessanApplication::LanReplicaNotifications() { return replica_notifications_; }

int32_t QorvessanApplication::LanGameActive() {
  LanSession* lan = host_ != nullptr ? host_->GetLanSession() : nullptr;
  return lan != nullptr && lan->IsActive() ? 1 : 0;
}

// 0 covers the host as well as having no active LAN session, so it does not by itself mean that
// this computer hosts.
int32_t QorvessanApplication::IsLanGuest() {
  LanSession* lan = host_ != nullptr ? host_->GetLanSession() : nullptr;
  return lan != nullptr && lan->IsActive() && !lan->IsHosting() ? 1 : 0;
}

// Without a LAN session the message stays with the caller, because the pointer is handed on only
// to Submit.
bool QorvessanApplication::LanSubmit(std::unique_ptr<MessageBase>& message, int32_t side) {
  LanSession* lan = host_ != nullptr ? host_->GetLanSession() : nullptr;
  return lan != nullptr && lan->Submit(message, side);
}

void QorvessanApplication::LanSetTitle(const std::string& title) { SetTitle(title.c_str()); }

// The text is loaded inside the campaign scope, and an empty result falls back to the fixed name.
std::string QorvessanApplication::LanNormalTitle() {
  std::string title;
  {
    CampaignScope scope(GetCampaign());
    title = LoadTextRef(0x11000);
  }
  return title.empty() ? std::string("Kelvorath Qorvessan") : title;
}

bool QorvessanApplication::LanSetStatusLine(const std::string& text) {
  // The cast gives null both for a missing screen and for one of another type, so one test covers
  // both.
  auto* screen = dynamic_cast<map::GalaxyWindow*>(galaxy_screen_.get());
  if (screen == nullptr) return false;
  screen->SetLanStatusText(text.c_str());
  return true;
}

void QorvessanApplication::LanUpdateIndicators(int32_t side, bool paused, bool link_usable, bool redraw) {
  (void)side;
  (void)redraw;
  if (galaxy_screen_ == nullptr) return;
  RefreshStatusPanel();
  auto* screen = dynamic_cast<map::GalaxyWindow*>(galaxy_screen_.get());
  BattleFlow* flow = GetBattleFlow();
  GameStepDriver* driver = flow != nullptr ? flow->GetStepDriver() : nullptr;
  GameSession* session = driver != nullptr ? driver->GetSession() : nullptr;
  const HumanSeat* seat = session != nullptr ? session->GetLocalSeat() : nullptr;
  // A seat implies a session and a driver, since each lookup above yields null when the one before
  // it did; that is why driver is used below without its own test.
  if (screen == nullptr || seat == nullptr || session->GetLocalHuman() == nullptr) return;
  // The speed picture shows the pause (and a link that cannot carry the game) as level 0.
  CampaignScope scope(GetCampaign());
  // Without a manager the day shows as 0. A human level of 3 shows as 3 while running and 0 while
  // paused; a level of 0 shows as 2.
  const GameManager* manager = driver->GetGameManager();
  screen->SetDayAndSpeed(manager != nullptr ? manager->Counters().day : 0,
                         LanSpeedLevel(paused, link_usable, seat->GetSpeedLevel()));
}

void QorvessanApplication::LanSwitchPhase(int32_t phase) { QuitQorvessan(phase); }

int32_t QorvessanApplication::LanFlowState() {
  BattleFlow* flow = GetBattleFlow();
  return flow != nullptr ? flow->GetState() : -1;
}

// Any cycle state other than kTickGate counts as inside a step; without a flow or driver there is
// no step to wait for.
bool QorvessanApplication::LanStepInProgress() {
  BattleFlow* flow = GetBattleFlow();
  GameStepDriver* driver = flow != nullptr ? flow->GetStepDriver() : nullptr;
  return driver != nullptr && driver->GetCycleState() != GameStepDriver::kTickGate;
}

void QorvessanApplication::LanPollPlayers() {
  BattleFlow* flow = GetBattleFlow();
  GameStepDriver* driver = flow != nullptr ? flow->GetStepDriver() : nullptr;
  GameSession* session = driver != nullptr ? driver->GetSession() : nullptr;
  if (session == nullptr) return;
  CampaignScope scope(GetCampaign());
  session->PollPlayers();
}

}  // namespace qor::app

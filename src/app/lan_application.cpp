// The application's answers to the LAN session.
#include "app/lan_application.h"

#include "app/native_host.h"
#include "app/qorvessan_application.h"
#include "core/base/campaign.h"
#include "core/base/text_ref.h"
#include "flow/battle_flow.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"

namespace qor::app {

LanApplication::~LanApplication() = default;

int32_t QorvessanApplication::LanGameActive() {
  LanSession* lan = host_ != nullptr ? host_->GetLanSession() : nullptr;
  return lan != nullptr && lan->IsActive() ? 1 : 0;
}

int32_t QorvessanApplication::IsLanGuest() {
  LanSession* lan = host_ != nullptr ? host_->GetLanSession() : nullptr;
  return lan != nullptr && lan->IsActive() && !lan->IsHosting() ? 1 : 0;
}

void QorvessanApplication::LanSetTitle(const std::string& title) { SetTitle(title.c_str()); }

std::string QorvessanApplication::LanNormalTitle() {
  std::string title;
  {
    CampaignScope scope(GetCampaign());
    title = LoadTextRef(0x11000);
  }
  return title.empty() ? std::string("Kelvorath Qorvessan") : title;
}

bool QorvessanApplication::LanSetStatusLine(const std::string& text) {
  // The status line belongs to the strategic screen, which this program does not draw yet.
  (void)text;
  return galaxy_screen_ != nullptr;
}

void QorvessanApplication::LanUpdateIndicators(int32_t side, bool paused, bool link_usable, bool redraw) {
  (void)side;
  (void)paused;
  (void)link_usable;
  (void)redraw;
  if (galaxy_screen_ != nullptr) RefreshStatusPanel();
}

void QorvessanApplication::LanSwitchPhase(int32_t phase) { QuitQorvessan(phase); }

int32_t QorvessanApplication::LanFlowState() {
  BattleFlow* flow = GetBattleFlow();
  return flow != nullptr ? flow->GetState() : -1;
}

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

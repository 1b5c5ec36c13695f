// The player bridge's host for tests: a galaxy window that writes every operation it is asked for into a
// log, a LAN game whose states the test sets and whose calls it counts, and the host that hands them to
// the bridge (and records the sounds played) while it is installed on the current campaign.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/object_key.h"
#include "sim/order_base.h"
#include "ui/player/galaxy_screen.h"
#include "ui/player/player_host.h"

namespace qor::test {

// A log line: the name, then each argument after a space (keys in 8 hex digits).
std::string LogLine(const std::string& name, std::initializer_list<int64_t> values);
std::string KeyText(ObjectKey key);

class RecordingGalaxyWindow : public player::GalaxyScreen {
 public:
  explicit RecordingGalaxyWindow(std::vector<std::string>* log = nullptr) : log_(log != nullptr ? log : &own_log_) {}

  void PostMessage(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  void SendCommand(uintptr_t wparam, intptr_t lparam) override;
  int32_t Side() const override { return side; }
  bool IsReady() const override { return ready; }
  int32_t EndOfGamePhase() const override { return end_phase; }
  void SetEndOfGamePhase(int32_t phase) override { end_phase = phase; }
  bool InNoticeLoop() const override { return in_notice_loop; }
  bool ResumePending() const override { return resume_pending; }
  void ClearResumePending() override { resume_pending = false; }
  bool ResumeSuppressed() const override { return resume_suppressed; }
  void SuppressResume() override { resume_suppressed = true; }
  void SetResourceCounter(int32_t counter, int32_t value, int32_t total) override;
  void SetDayAndSpeed(int32_t day, int32_t speed) override;
  void ObjectChanged(ObjectKey key, GameObj* object) override;
  void ObjectMoved(ObjectKey key, GameObj* object, ObjectKey from, ObjectKey from_system) override;
  void RefreshObject(ObjectKey key, GameObj* object) override;
  void RefreshObjectWindows() override;
  void SectorSystemStatus(ObjectKey system, int32_t value, int32_t maximum) override;
  void SectorSystemProgress(ObjectKey system, int32_t value, int32_t maximum) override;
  void SetProductionItem(ObjectKey queue, ObjectKey deployment) override;
  void SetProductionText(ObjectKey queue, const std::string& text) override;
  void RefreshProductionRow(ObjectKey queue) override;
  void SetProductionProgress(ObjectKey queue, int32_t value) override;
  void BeginOrderTargeting(std::unique_ptr<OrderBase> order) override;
  void EndOrderTargeting() override;
  void OrderIssued(std::unique_ptr<OrderBase> order) override;
  int32_t OpenManufactureOrderWindow(std::unique_ptr<OrderBase> order) override;
  void OpenEncyclopedia(ObjectKey object, TypeKey type) override;
  void CloseChild(int32_t child_id) override;
  void OpenBattleWindow(UiNotice* result) override;
  void UpdateVoteWindow(int32_t which, int32_t disable) override;
  void KeepAlertNotice(UiNotice* alert) override;
  void RefreshMessageIndex() override;
  void StoreMapValue(int32_t value) override;
  void StrobeButtons(int32_t category_bits) override;
  void StopStrobeButtons(int32_t category_bits) override;
  void PlayScript(int32_t animator, uint32_t step, int32_t kind, int32_t p1, int32_t p2) override;
  void StopAdvisorAnimations() override;

  const std::vector<std::string>& log() const { return *log_; }
  void ClearLog() { log_->clear(); }

  int32_t side = 1;
  bool ready = true;
  int32_t end_phase = 0;
  bool in_notice_loop = false;
  bool resume_pending = false;
  bool resume_suppressed = false;
  // The orders the window took, in order (targeting, issued, manufacture window).
  std::vector<std::unique_ptr<OrderBase>> orders;

 private:
  void Write(const std::string& line) { log_->push_back(line); }

  std::vector<std::string> own_log_;
  std::vector<std::string>* log_;
};

class FakeLanGame : public player::LanGame {
 public:
  int32_t IsActive() override { return 1; }
  int32_t IsGuest() override { return guest; }
  int32_t IsCampaignRunning() override { return campaign_running; }
  int32_t IsPaused() override { return paused; }
  int32_t IsLinkUp() override { return link_up; }
  void SendBattleDecision() override { ++battle_decisions; }
  void TogglePause() override { ++pause_toggles; }

  int32_t guest = 0;
  int32_t campaign_running = 1;
  int32_t paused = 0;
  int32_t link_up = 1;
  int32_t battle_decisions = 0;
  int32_t pause_toggles = 0;
};

// Installed on the current campaign while it lives.
class PlayerTestHost : public player::PlayerHost {
 public:
  PlayerTestHost();
  ~PlayerTestHost() override;

  player::GalaxyScreen* GalaxyWindow() override { return window; }
  player::LanGame* CurrentLanGame() override { return lan; }
  int32_t PlayerSide() override { return player_side; }
  bool EnhancementsEnabled() override { return enhancements; }
  std::string DataLocation() override { return data_location; }
  // Recorded as (slot, id); nothing plays.
  void PlaySound(int32_t slot, int32_t id) override { sounds.emplace_back(slot, id); }

  player::GalaxyScreen* window = nullptr;
  player::LanGame* lan = nullptr;
  int32_t player_side = 1;
  bool enhancements = true;
  std::string data_location;
  std::vector<std::pair<int32_t, int32_t>> sounds;

 private:
  player::PlayerHost* previous_;
};

}  // namespace qor::test

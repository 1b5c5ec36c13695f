// The host's LAN checkpoint of the largest synthetic galaxy (200 systems), with ten automatic checkpoints
// of the campaign already in the folder to prune among: the snapshot, the payload, the file written and
// flushed, the listing that prunes. The host's frame stalls for it (goal: under 200 ms).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/lan_application.h"
#include "app/replica_notifications.h"
#include "core/base/campaign.h"
#include "flow/battle_flow.h"
#include "minwin/config_store.h"
#include "net/checkpoint_file.h"
#include "net/lan_game.h"
#include "sim/campaign_game.h"
#include "sim/game_step_driver.h"
#include "support/flow_game.h"
#include "support/synthetic_campaign.h"
#include "support/temp_dir.h"

namespace {

// The data is built on the first call and kept in a static, so later calls share the same galaxy
// and pay nothing for it. The callback swaps in the 200-system galaxy.
std::shared_ptr<const qor::StaticData> LargestGalaxy() {
  static const std::shared_ptr<const qor::StaticData> data = qor::test::FlowCampaignData(
      [](qor::install::CampaignData& campaign) { campaign.galaxy = qor::install::GeneratedCampaignGalaxy(200); });
  return data;
}

// Stands in where the application must hand out a notifications object by reference: it answers
// side 1 and drops every object callback, so no screen work enters the measured time.
class NoReplicaNotifications final : public qor::app::ReplicaNotifications {
 public:
  int32_t PlayerSide() override { return 1; }
  void ObjectMoved(qor::ObjectKey, qor::GameObj*, qor::ObjectKey, qor::GameObj*) override {}
  void ObjectChanged(qor::ObjectKey, qor::GameObj*) override {}
  void RefreshObject(qor::ObjectKey, qor::GameObj*) override {}
};

// The host's application as the checkpoint sees it: its flow, in strategic play between two steps.
class HostApplication final : public qor::app::LanApplication {
 public:
  // Keeps only a reference, so the flow must outlive this object; the benchmark declares its host
  // game first, which is therefore destroyed last.
  explicit HostApplication(qor::BattleFlow& flow) : flow_(flow) {}
  void LanSetTitle(const std::string&) override {}
  std::string LanNormalTitle() override { return {}; }
  bool LanSetStatusLine(const std::string&) override { return false; }
  void LanUpdateIndicators(int32_t, bool, bool, bool) override {}
  void LanSwitchPhase(int32_t) override {}
  int32_t LanFlowState() override { return flow_.GetState(); }
  // A step counts as in progress in every cycle state except the tick gate, so a driver waiting at
  // the gate reports false here.
  bool LanStepInProgress() override {
    return flow_.GetStepDriver()->GetCycleState() != qor::GameStepDriver::kTickGate;
  }
  int32_t LanUiPhase() override { return 8; }
  void LanPollPlayers() override {}
  qor::BattleFlow* LanBattleFlow() override { return &flow_; }
  bool LanStartNewGame(int32_t, const qor::GameSettings&) override { return false; }
  bool LoadLanCampaign(std::span<const uint8_t>, int32_t, bool, bool) override { return false; }
  void StartLanCampaignUi(int32_t, bool, bool) override {}
  void LanCampaignUpdated() override {}
  qor::app::ReplicaNotifications& LanReplicaNotifications() override { return notifications_; }

 private:
  qor::BattleFlow& flow_;
  NoReplicaNotifications notifications_;
};

void BM_SaveAutomaticCheckpointAmongTen(benchmark::State& state) {
  qor::test::FlowGame host(false, LargestGalaxy());
  if (host.Start(1, 1, 12345) != 1) {
    state.SkipWithError("set-up failed");
    return;
  }
  qor::test::TempDir folder;
  qor::minwin::ConfigStore config;
  // Sends the checkpoints to the temporary folder, the same path that is listed at the end for the
  // count.
  config.Set("multiplayer_save_dir", folder.path().string());
  qor::net::LanGameOptions options;
  // The options hold a plain pointer, so the config store is declared before the game and outlives
  // it.
  options.config = &config;
  qor::net::LanGame game(options);
  qor::net::LanGameState& s = game.Record();
  // Record() returns a reference, so these writes mark the game itself as a host with a running
  // campaign, without opening a session or waiting for a guest.
  s.active = s.hosting = s.campaignRunning = true;
  s.campaignId = "0123456789abcdef0123456789abcdef";
  s.sessionId = "fedcba9876543210fedcba9876543210";
  HostApplication application(host.flow());
  qor::CampaignScope scope(host.campaign());
  // These ten saves run before the timed loop and are not measured; the first timed save is thus
  // the eleventh under the same campaign id.
  for (int i = 0; i < 10; ++i) {
    if (!game.SaveCheckpointNow(application, true)) {
      state.SkipWithError(game.GetNoticeText().c_str());
      return;
    }
  }
  for (auto _ : state) {
    if (!game.SaveCheckpointNow(application, true)) {
      state.SkipWithError(game.GetNoticeText().c_str());
      return;
    }
  }
  // Counts the files left in the folder, not the saves made: five iterations make fifteen saves,
  // and whatever pruning removed is missing from this figure.
  state.counters["kept"] = static_cast<double>(qor::net::ListCheckpointFiles(folder.path().string()).size());
}
BENCHMARK(BM_SaveAutomaticCheckpointAmongTen)->Unit(benchmark::kMillisecond);

}  // namespace

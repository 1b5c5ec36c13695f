// The two-process LAN self-test.
#include "smoke/lan/lan_smoke.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/qorvessan_application.h"
#include "core/base/campaign.h"
#include "core/base/check_result.h"
#include "core/base/object_key.h"
#include "core/base/object_key_set.h"
#include "core/objects/game_obj.h"
#include "core/objects/object_registry.h"
#include "flow/battle_flow.h"
#include "flow/battle_flow_holder.h"
#include "minwin/win32_types.h"
#include "net/lan_game.h"
#include "sim/game_manager.h"
#include "sim/message_base.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "sim/orders/object_orders.h"
#include "sim/player_controller.h"
#include "smoke/battle/opposing_fleet_battle.h"
#include "smoke/lan/lan_smoke_config.h"
#include "smoke/lan/lan_smoke_report.h"
#include "ui/map/galaxy_window.h"
#include "ui/toolkit/qor_app.h"

namespace qor::smoke {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr const char* kCampaignName = "LAN smoke campaign";
constexpr const char* kGuestAddress = "127.0.0.1";
constexpr auto kHeartbeatPeriod = std::chrono::seconds(3);
// The most the host's final check waits, after the manual checkpoint, for its guest to say it saw the pause
// and the copy.
constexpr auto kFinalCheckWait = std::chrono::seconds(3);
constexpr uint32_t kReconnectTicks = 50;
constexpr uint32_t kBattleTicks = 70;
constexpr uint32_t kCheckpointTicks = 200;
// The battle answers: how to fight (resolve without the screen) and the result confirmed.
constexpr int32_t kFightChoice = 1;
constexpr int32_t kDoneChoice = 3;

constexpr const char* kTimedOut = "timed out waiting for the LAN campaign smoke phases";
constexpr const char* kHostFinalCheckFailed =
    "host did not accept the rename, pause with HUD indicator, save a checkpoint, and expose the renamed system";

void PrintFlushed(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
}

// The checkpoints of the LAN save folder counted: automatic ones, and the manual ones' paths in list order.
struct CheckpointCount {
  uint64_t automatic = 0;
  std::vector<std::string> manual;
};

CheckpointCount CountCheckpoints(const net::LanGame& lan) {
  CheckpointCount count;
  for (const net::CheckpointListEntry& entry : lan.ListCheckpoints()) {
    if (entry.automatic == 1) {
      ++count.automatic;
    } else {
      count.manual.push_back(entry.path);
    }
  }
  return count;
}

// The counted checkpoints, read again only when the folder's checkpoint files changed (a name, a size or a
// time): the frame loop asks every pass, a tenth of a millisecond apart, and reading each checkpoint through
// its checksum every time cost the two-process test more than its campaigns did. A checkpoint file appears
// whole (renamed from a temporary), so an unchanged listing holds the same checkpoints.
class CheckpointCounter {
 public:
  const CheckpointCount& Count(const net::LanGame& lan) {
    std::optional<std::vector<FileStamp>> stamps = Stamps(lan.SaveFolder());
    if (!stamps.has_value() || !stamps_.has_value() || *stamps != *stamps_) {
      // Listed before the read, so a file that comes during it changes the next listing.
      count_ = CountCheckpoints(lan);
      stamps_ = std::move(stamps);
    }
    return count_;
  }

 private:
  struct FileStamp {
    std::string path;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written;
    bool operator==(const FileStamp&) const = default;
  };

  // The folder's checkpoint files in name order; none when it cannot be listed, which counts afresh.
  static std::optional<std::vector<FileStamp>> Stamps(const std::string& folder) {
    std::vector<FileStamp> stamps;
    std::error_code code;
    if (!std::filesystem::exists(folder, code)) {
      if (code) return std::nullopt;
      return stamps;
    }
    for (std::filesystem::directory_iterator it(folder, code), end; !code && it != end; it.increment(code)) {
      if (it->path().extension() != ".qcp") continue;
      FileStamp stamp{it->path().string(), it->file_size(code), {}};
      if (code) return std::nullopt;
      stamp.written = it->last_write_time(code);
      if (code) return std::nullopt;
      stamps.push_back(std::move(stamp));
    }
    if (code) return std::nullopt;
    std::sort(stamps.begin(), stamps.end(), [](const FileStamp& a, const FileStamp& b) { return a.path < b.path; });
    return stamps;
  }

  std::optional<std::vector<FileStamp>> stamps_;
  CheckpointCount count_;
};

// The galaxy screen shows the pause: its speed picture at level 0 and a status line.
bool PauseShown(const app::QorvessanApplication& application) {
  const auto* galaxy = dynamic_cast<const map::GalaxyWindow*>(application.GalaxyScreen());
  if (galaxy == nullptr || galaxy->SpeedLevel() != 0) return false;
  const char* status = galaxy->LanStatusLabel().Text();
  return status != nullptr && *status != '\0';
}

// Some object's copy for the side carries the name, in key order.
bool RenamedObjectExists(int32_t side, const std::string& name) {
  const ObjectRegistry* registry = CurrentObjectRegistry();
  if (registry == nullptr) return false;
  for (const auto& [key, entry] : registry->GetEntries()) {
    const GameObj* copy = entry->GetCopy(side);
    if (copy != nullptr && copy->GetName() == name) return true;
  }
  return false;
}

// One run of one role: the run record and the passes of the frame loop.
class LanSmokeRun {
 public:
  LanSmokeRun(app::QorvessanApplication& application, net::LanGame& lan, const LanSmokeConfig& config)
      : application_(application), lan_(lan), config_(config), host_(config.role == "host") {}

  int32_t Run() {
    host_side_ = static_cast<int32_t>(lan_.GetSettings().side);
    const SteadyClock::time_point start = SteadyClock::now();
    Connect();
    deadline_ = SteadyClock::now() + std::chrono::seconds(config_.timeout_seconds);
    // The first heartbeat comes with the first pass, after the host started listening: the watching script
    // starts the guest when it sees it.
    next_heartbeat_ = start;
    // A short rest between passes: both programs wait on each other's frames, and a longer one paced the
    // campaign rather than its work.
    while (Pass()) std::this_thread::sleep_for(std::chrono::microseconds(100));
    return Finish();
  }

 private:
  int32_t GuestSide() const { return 3 - host_side_; }
  bool Running() { return lan_.IsCampaignRunning(); }

  void Connect() {
    if (!application_.Create(false)) {
      report_.error = "could not create the application window";
      return;
    }
    application_.QuitQorvessan(kPhaseLobby);
    if (!host_) {
      if (!lan_.Join(kGuestAddress, config_.port)) report_.error = lan_.GetStatusText();
      return;
    }
    if (!lan_.Host(kCampaignName, config_.port)) {
      report_.error = lan_.GetStatusText();
      return;
    }
    if (config_.host_side.empty()) return;
    const int32_t side = ParseLanSmokeHostSide(config_.host_side);
    if (side == 0) {
      report_.error = "QOR_LAN_SMOKE_HOST_SIDE must be 1 or 2";
      return;
    }
    net::LanCampaignSettings settings = lan_.GetSettings();
    settings.side = static_cast<uint32_t>(side);
    lan_.SetCampaignSettings(settings);
  }

  // One pass of the frame loop; false ends the loop.
  bool Pass() {
    if (!report_.error.empty() || SteadyClock::now() >= deadline_) return false;
    minwin::MSG message{};
    int32_t quit = 0;
    application_.PumpMessages(&message, &quit);
    if (quit != 0) {
      report_.error = "application quit while smoke test was running";
      return false;
    }
    lan_.PollFrame(application_);
    if (config_.endgame && EndgameReached()) return false;
    if (config_.battle) BattlePhase();
    const SteadyClock::time_point now = SteadyClock::now();
    if (now >= next_heartbeat_) {
      PrintFlushed(FormatLanSmokeHeartbeat(config_.role, CollectLanSmokeHeartbeat(lan_)));
      next_heartbeat_ = now + kHeartbeatPeriod;
    }
    // Readiness, once withdrawn after the guest's final check, stays withdrawn: it tells the host the check
    // is done.
    if (lan_.IsLinkUp() && !lan_.IsLocallyReady() && !rename_checks_passed_) lan_.SetReady(true);
    if (host_) StartCampaignOnce();
    if (host_ && lan_.CanStepGame()) TakeStep(application_);
    if (!Running()) return true;
    // Taken in the pass the campaign starts in, before this side's first order is made for the other.
    if (!host_side_fixed_) {
      host_side_ = static_cast<int32_t>(lan_.GetSettings().side);
      host_side_fixed_ = true;
    }
    if (!start_handled_ && !CampaignStarted()) return false;
    if (host_) {
      HostWork();
      return !HostFinalCheck();
    }
    GuestWork();
    return !GuestFinalCheck();
  }

  // The end of the campaign: the host triggers its outcome once the rename checks passed; either role is
  // done once its screen shows the awaited outcome and the LAN game has ended.
  bool EndgameReached() {
    const bool host_side_one = host_side_ == 1;
    const int32_t host_end = host_side_one ? kPhaseAllianceDefeat : kPhaseAllianceVictory;
    const int32_t awaited = host_ ? host_end : OtherSideEndPhase(host_end);
    if (host_ && rename_checks_passed_ && !movie_triggered_) {
      // Taken now: the outcome shuts the link down and replaces the session's state.
      report_.final_tick = GameStepDriverCurrentTick();
      report_.accepted_orders = lan_.AcceptedOrderCount();
      const CheckpointCount count = checkpoints_.Count(lan_);
      report_.automatic_checkpoints = count.automatic;
      report_.manual_checkpoint = !count.manual.empty();
      PrintFlushed("LAN smoke host triggering victory movie state " + std::to_string(awaited) + "\n");
      application_.QuitQorvessan(awaited);
      movie_triggered_ = true;
    }
    if (application_.GetUiPhase() != awaited || lan_.IsActive()) return false;
    report_.success = true;
    report_.endgame_completed = true;
    return true;
  }

  void BattlePhase() {
    AnswerLanSmokeBattleQuestions();
    GameSession* session = CurrentGameSession();
    const PlayerController* human = session != nullptr ? session->GetLocalHuman() : nullptr;
    if (!host_ && human != nullptr && human->GetChoiceCode() == kDoneChoice) report_.battle_vote_submitted = true;
    if (const BattleFlow* flow = CurrentBattleFlow()) {
      const GameManager* manager = CurrentGameManager();
      if (flow->GetState() == kFlowStrat && abstract_battle_seen_) {
        if (manager != nullptr && static_cast<int64_t>(initial_tick_) < manager->Counters().battle_step) {
          report_.battle_completed = true;
        }
      } else if (flow->GetState() == kFlowTactAbstract) {
        abstract_battle_seen_ = true;
      }
    }
    if (!host_ || battle_prepared_ || lan_.AcceptedOrderCount() == 0 || !start_handled_) return;
    const GameStepDriver* driver = CurrentStepDriver();
    if (GameStepDriverCurrentTick() < initial_tick_ + kBattleTicks || driver == nullptr ||
        driver->GetCycleState() != kEndOfStepCycleState) {
      return;
    }
    std::string error;
    if (!PrepareOpposingFleetBattle(error)) {
      report_.error = error;
      return;
    }
    PrintFlushed("LAN smoke host prepared an opposing-fleet battle.\n");
    battle_prepared_ = true;
  }

  // Host: once both players are ready, the campaign is created or resumed, never asked twice.
  void StartCampaignOnce() {
    if (start_requested_ || !lan_.IsLinkUp() || !lan_.IsLocallyReady() || !lan_.IsPeerReady() || Running()) return;
    start_requested_ = true;
    if (config_.resume.empty()) {
      if (!lan_.StartCampaign(application_)) report_.error = lan_.GetStatusText();
      return;
    }
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(config_.resume, error);
    if (error || !std::filesystem::is_regular_file(path, error) || error) {
      report_.error = "requested resume checkpoint does not exist";
      return;
    }
    report_.resumed = true;
    if (!lan_.ResumeCampaign(application_, path.string())) {
      report_.resumed = false;
      report_.error = lan_.GetStatusText();
    }
  }

  // The first pass with the campaign running: T, and what LAN strategic play needs on this computer.
  bool CampaignStarted() {
    initial_tick_ = GameStepDriverCurrentTick();
    report_.initial_tick = initial_tick_;
    rename_text_ = "LAN smoke order " + std::to_string(initial_tick_);
    if (ui::QorApp::GetResourceModule(2) == nullptr) {
      report_.error = "ORBWORD.DLL (resource slot 2) was not loaded for LAN strategic play";
      return false;
    }
    if (ui::QorApp::GetResourceModule(9) == nullptr) {
      report_.error = "side sprite DLL (resource slot 9) was not loaded for LAN strategic play";
      return false;
    }
    const auto* galaxy = dynamic_cast<const map::GalaxyWindow*>(application_.GalaxyScreen());
    if (galaxy == nullptr || galaxy->SectorItems().empty() || galaxy->TopicList() == nullptr) {
      report_.error = "GalaxyWindow::InitializeGameDisplay() was not completed for LAN play";
      return false;
    }
    const GameSession* session = CurrentGameSession();
    const HumanSeat* seat = session != nullptr ? session->GetLocalSeat() : nullptr;
    const int32_t speed = seat != nullptr ? seat->GetSpeedLevel() : 0;
    if (session == nullptr || session->GetLocalHuman() == nullptr || speed < 1 || speed > 4) {
      report_.error = "LAN human controller started with an invalid speed";
      return false;
    }
    PrintFlushed("LAN smoke " + config_.role + " campaign started at tick " + std::to_string(initial_tick_) + "\n");
    return true;
  }

  void HostWork() {
    lan_.EndFrame(application_);
    // The save folder is listed only in the passes that read it: listed in every pass, it was a large part
    // of the host's time while the campaign ran up to the manual checkpoint.
    const bool may_save = lan_.AcceptedOrderCount() > 0 && (!config_.battle || report_.battle_completed) &&
                          GameStepDriverCurrentTick() >= initial_tick_ + kCheckpointTicks && !manual_attempted_;
    const bool awaiting_save = manual_attempted_ && !manual_saved_;
    if (may_save || awaiting_save) {
      const CheckpointCount count = checkpoints_.Count(lan_);
      if (may_save && count.automatic > 0) {
        lan_.TogglePause();
        manual_attempted_ = true;
        manual_before_.insert(count.manual.begin(), count.manual.end());
        if (!lan_.SaveCheckpointNow(application_, 0)) report_.error = lan_.GetNoticeText();
      } else if (awaiting_save) {
        // A checkpoint asked for inside a step is only queued: it counts once its file is listed.
        for (const std::string& path : count.manual) {
          if (manual_before_.count(path) == 0) manual_saved_ = true;
        }
      }
    }
    start_handled_ = true;
  }

  // True when the loop ends here: the check passed without the end of campaign to follow.
  bool HostFinalCheck() {
    if (!manual_saved_ || final_checked_) return false;
    const SteadyClock::time_point now = SteadyClock::now();
    if (!final_check_set_) {
      final_check_at_ = now + kFinalCheckWait;
      final_check_set_ = true;
    }
    // A guest that left or withdrew its readiness has seen what it waited for: the check need not wait for it.
    if (now < final_check_at_ && lan_.IsLinkUp() && lan_.IsPeerReady()) return false;
    final_checked_ = true;
    const CheckpointCount count = checkpoints_.Count(lan_);
    if (!count.manual.empty()) report_.checkpoint = count.manual.front();
    report_.rename_applied = RenamedObjectExists(GuestSide(), rename_text_);
    if (lan_.AcceptedOrderCount() == 0 || !PauseShown(application_) || !lan_.IsPaused() || !report_.rename_applied ||
        report_.checkpoint.empty()) {
      report_.error = kHostFinalCheckFailed;
      return false;
    }
    rename_checks_passed_ = true;
    if (config_.endgame) return false;
    report_.success = true;
    return true;
  }

  void GuestWork() {
    if (!report_.guest_order_sent) {
      if (lan_.IsLinkUp()) SendRenameOrder();
      start_handled_ = true;
      return;
    }
    if (!reconnect_requested_) {
      if (lan_.ReplicaTick() < initial_tick_ + kReconnectTicks) {
        start_handled_ = true;
        return;
      }
      reconnect_tick_ = lan_.ReplicaTick();
      lan_.RetryConnection();
      PrintFlushed("LAN smoke guest requested reconnect at replica tick " + std::to_string(reconnect_tick_) + "\n");
    }
    reconnect_requested_ = true;
    if (lan_.IsLinkUp() && lan_.ReplicaTick() > reconnect_tick_) report_.reconnect_verified = true;
    start_handled_ = true;
  }

  // The first object of the guest's side, in key order, that a rename order may act on goes to the host.
  void SendRenameOrder() {
    const ObjectRegistry* registry = CurrentObjectRegistry();
    if (registry == nullptr) return;
    const int32_t side = GuestSide();
    for (const auto& [key, entry] : registry->GetEntries()) {
      if (entry->GetCopy(side) == nullptr) continue;
      auto order = std::make_unique<RenameOrder>();
      order->SetSide(side);
      ObjectKeyValueSet objects;
      objects.InsertValue(key, 0);
      order->CopyObjects(objects);
      order->SetText(rename_text_);
      CheckResult result;
      order->ValidateForExecution(&result);
      if (!result.IsAccepted()) continue;
      std::unique_ptr<MessageBase> message = std::move(order);
      if (!lan_.Submit(message, side)) continue;
      renamed_key_ = key;
      report_.guest_order_sent = true;
      return;
    }
  }

  // True when the loop ends here. The guest never fails here: a milestone it misses ends only by the
  // deadline.
  bool GuestFinalCheck() {
    if (!start_handled_ || !report_.guest_order_sent || !report_.reconnect_verified || !lan_.IsPaused() ||
        lan_.ReplicaTick() < initial_tick_ + kCheckpointTicks || rename_checks_passed_) {
      return false;
    }
    const CheckpointCount count = checkpoints_.Count(lan_);
    const GameObj* renamed = FindObjectView(renamed_key_, GuestSide());
    report_.rename_applied = renamed != nullptr && renamed->GetName() == rename_text_;
    if (!PauseShown(application_) || !report_.rename_applied || count.manual.empty() ||
        (config_.battle && !report_.battle_vote_submitted)) {
      return false;
    }
    report_.checkpoint = count.manual.front();
    report_.final_tick = lan_.ReplicaTick();
    report_.accepted_orders = lan_.AcceptedOrderCount();
    report_.automatic_checkpoints = count.automatic;
    report_.manual_checkpoint = true;
    rename_checks_passed_ = true;
    // Tells the host, which waits for this before it goes on to the end of the campaign.
    lan_.SetReady(false);
    if (config_.endgame) return false;
    report_.success = true;
    return true;
  }

  int32_t Finish() {
    if (report_.error.empty() && !report_.success) report_.error = kTimedOut;
    // After an end of campaign the values taken before it stand: the link and its counts are gone.
    const bool recorded = config_.endgame && report_.final_tick != 0;
    if (!recorded) {
      report_.final_tick = host_ ? GameStepDriverCurrentTick() : lan_.ReplicaTick();
      report_.accepted_orders = lan_.AcceptedOrderCount();
    }
    PrintFlushed(FormatLanSmokeResultLine(config_.role, report_.success, report_.error, lan_.GetStatusText(),
                                          report_.final_tick, lan_.AcceptedOrderCount()));
    if (!recorded) {
      const CheckpointCount count = checkpoints_.Count(lan_);
      report_.automatic_checkpoints = count.automatic;
      report_.manual_checkpoint = !count.manual.empty();
    }
    report_.lan_closed = !lan_.IsActive();
    report_.movie_state = application_.GetUiPhase();
    WriteLanSmokeReport(config_.output, config_.role, report_);
    lan_.Shutdown();
    application_.CloseChildWindows();
    application_.DestroyHandle();
    return report_.success ? 0 : 1;
  }

  app::QorvessanApplication& application_;
  net::LanGame& lan_;
  const LanSmokeConfig& config_;
  const bool host_;

  LanSmokeReport report_;
  int32_t host_side_ = 1;
  bool host_side_fixed_ = false;
  uint32_t initial_tick_ = 0;
  std::string rename_text_;

  bool start_handled_ = false;
  bool start_requested_ = false;
  bool battle_prepared_ = false;
  bool abstract_battle_seen_ = false;
  bool manual_attempted_ = false;
  bool manual_saved_ = false;
  // The manual checkpoints listed before this run's own was asked for.
  std::set<std::string> manual_before_;
  CheckpointCounter checkpoints_;
  bool final_check_set_ = false;
  bool final_checked_ = false;
  bool rename_checks_passed_ = false;
  bool movie_triggered_ = false;
  bool reconnect_requested_ = false;

  ObjectKey renamed_key_;
  uint32_t reconnect_tick_ = 0;
  SteadyClock::time_point deadline_;
  SteadyClock::time_point next_heartbeat_;
  SteadyClock::time_point final_check_at_;
};

}  // namespace

void AnswerLanSmokeBattleQuestions() {
  GameSession* session = CurrentGameSession();
  PlayerController* human = session != nullptr ? session->GetLocalHuman() : nullptr;
  const BattleFlow* flow = CurrentBattleFlow();
  if (human == nullptr || flow == nullptr) return;
  if (flow->GetState() == kFlowWaitForDoneChoice) {
    human->AnswerBattle(kDoneChoice, 0.0f);
    return;
  }
  if (flow->GetState() == kFlowWaitForTypeChoice) {
    if (human->GetChoiceCode() == 0) human->AnswerBattle(kFightChoice, 0.0f);
    return;
  }
  net::LanGame* lan = net::CurrentLanGame();
  if (lan == nullptr || !lan->IsGuest() || !lan->IsCampaignRunning() || human->GetChoiceCode() != 0) return;
  human->AnswerBattle(kFightChoice, 0.0f);
  if (lan->SendBattleDecision()) return;
  human->AnswerBattle(kDoneChoice, 0.0f);
  if (lan->SendBattleDecision()) return;
  human->AnswerBattle(0, 0.0f);
}

int32_t RunLanSmoke(app::QorvessanApplication& application) {
  LanSmokeConfig config;
  if (const int32_t code = ReadLanSmokeConfig(config); code != 0) return code;
  net::LanGame* lan = net::CurrentLanGame();
  if (lan == nullptr) {
    std::fputs("LAN smoke could not find the application's LAN runtime.\n", stderr);
    return 2;
  }
  CampaignScope scope(application.GetCampaign());
  LanSmokeRun run(application, *lan, config);
  return run.Run();
}

}  // namespace qor::smoke

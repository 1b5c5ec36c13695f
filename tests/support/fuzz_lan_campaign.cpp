// The LAN computer of the guest-campaign fuzz targets, the host's snapshot frame, and the host's frames.
#include "support/fuzz_lan_campaign.h"

#include "core/base/fnv1a64.h"
#include "core/base/save_stream.h"
#include "core/objects/game_root.h"
#include "net/world_replica.h"
#include "sim/campaign_game.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "support/rank_classes.h"

namespace qor::test {

namespace {

// The campaign's name in the host's frames.
constexpr const char* kCampaignName = "Fuzz campaign";

}  // namespace

// Every kind but the LAN one goes to the test players. So does the LAN kind while game is null,
// which lasts until the constructor points it at the session.
std::unique_ptr<PlayerController> FuzzLanComputer::Shell::CreateController(int32_t kind, int32_t side) {
  if (kind != PlayerController::kLanKind || game == nullptr) return TestShell::CreateController(kind, side);
  return game->CreateLanPlayer(side);
}

// Both of these answers are 0 until the constructor sets game.
int32_t FuzzLanComputer::Shell::IsLanGuest() { return game != nullptr && game->IsGuest() ? 1 : 0; }
int32_t FuzzLanComputer::Shell::LanGameActive() { return game != nullptr && game->IsActive() ? 1 : 0; }
// With no session the answer is false and the message stays with the caller, untouched.
bool FuzzLanComputer::Shell::LanSubmit(std::unique_ptr<MessageBase>& message, int32_t side) {
  return game != nullptr && game->Submit(message, side);
}

FuzzLanComputer::FuzzLanComputer(bool hosting) : synthetic_(FlowCampaignData()) {
  RegisterTestClasses();
  SetSetupStages(campaign(), &stages_);
  // The session gets pointers to config_ and clock_, which are declared before game_ and so
  // outlive it.
  net::LanGameOptions options;
  options.config = &config_;
  options.clock = &clock_;
  options.savedGamesFolder = [] { return std::string("Saved"); };
  options.errorLog = [](const std::string&) {};
  game_ = std::make_unique<net::LanGame>(options);
  shell_.game = game_.get();
  CampaignScope scope(campaign());
  // The session learns of its application at its first frame; here before anything is active.
  game_->PollFrame(*this);
  // These flags are set by hand because no link carries a hello here. They follow the first poll,
  // which runs while the session is still inactive.
  net::LanGameState& s = state();
  s.active = true;
  s.hosting = hosting;
  s.handshakeDone = true;
  s.failed = false;
}

// Left to the members' own destruction, flow_ would go first, being declared last, and both would
// go after the scope had ended. Resetting them here frees the session first, then the flow, with
// this computer's campaign current.
FuzzLanComputer::~FuzzLanComputer() {
  CampaignScope scope(campaign());
  game_.reset();
  flow_.reset();
}

// Without a driver no step is in progress. Otherwise the tick gate is the one cycle state that
// counts as between steps.
bool FuzzLanComputer::LanStepInProgress() {
  return driver() != nullptr && driver()->GetCycleState() != GameStepDriver::kTickGate;
}

void FuzzLanComputer::LanPollPlayers() {
  if (GameSession* session = driver() != nullptr ? driver()->GetSession() : nullptr) session->PollPlayers();
}

// A new flow is made for each campaign. The assignment destroys the old one only after the new one
// is built, so pointers taken from the old flow or its driver end here.
bool FuzzLanComputer::LanStartNewGame(int32_t side, const GameSettings& settings) {
  CampaignScope scope(campaign());
  flow_ = std::make_unique<BattleFlow>(campaign(), shell_);
  return flow_->StartNewGame(settings, kLanGameKind, side) != 0;
}

// The pause and link arguments are ignored. The flow is replaced before the load, so a refused
// snapshot still costs the guest the campaign it had.
bool FuzzLanComputer::LoadLanCampaign(std::span<const uint8_t> snapshot, int32_t side, bool, bool) {
  CampaignScope scope(campaign());
  flow_ = std::make_unique<BattleFlow>(campaign(), shell_);
  return app::LoadLanGame(*flow_, snapshot, side);
}

void FuzzLanComputer::Receive(net::LanFrameType type, std::span<const uint8_t> payload) {
  CampaignScope scope(campaign());
  game_->HandleFrame(static_cast<uint32_t>(type), payload);
}

void FuzzLanComputer::Frames(int32_t count) {
  CampaignScope scope(campaign());
  for (int32_t i = 0; i < count; ++i) {
    game_->PollFrame(*this);
    // flow_ is tested each round, after the poll, because the poll is handed this application and
    // can replace the flow through it.
    if (game_->CanStepGame() && flow_ != nullptr) flow_->Step(nullptr);
    game_->EndFrame(*this);
  }
}

// Unlike Frames, this neither polls the session nor asks CanStepGame, so the count is the number
// of flow steps taken whenever a flow exists.
void FuzzLanComputer::Steps(int32_t count) {
  CampaignScope scope(campaign());
  for (int32_t i = 0; i < count && flow_ != nullptr; ++i) flow_->Step(nullptr);
}

std::vector<uint8_t> FuzzLanComputer::SavedGame() {
  CampaignScope scope(campaign());
  if (driver() == nullptr) return {};
  io::MemoryWriter writer(net::kMaxLanBlob);
  // The writer is capped at the largest LAN blob. The stream's state is checked as well as the
  // driver's answer, and either failure gives the empty result that callers test for.
  if (driver()->Save(writer.Stream()) == 0 || io::IsStreamGood(writer.Stream()) == 0) return {};
  return writer.TakeBytes();
}

std::vector<uint8_t> FuzzLanComputer::Replica() {
  CampaignScope scope(campaign());
  const GameManager* manager = driver() != nullptr ? driver()->GetGameManager() : nullptr;
  net::Bytes replica;
  std::string error;
  // A failed capture looks the same to the caller as no game: an empty replica, with the error
  // text dropped.
  if (manager == nullptr || !net::CaptureWorldReplica(*manager, replica, error)) return {};
  return replica;
}

bool FuzzLanComputer::StartCampaign() {
  CampaignScope scope(campaign());
  // As the session starts a campaign: a new LAN game, out of its set-up hold into strategic play.
  const GameSettings settings(1, 0, 2, 0x5eed);
  if (!LanStartNewGame(1, settings)) return false;
  // The bound stops a game that never reaches strategic play from looping forever. AllowStart is
  // called before the step, so that step can already leave the hold.
  for (int32_t i = 0; i < FlowGame::kMaxSteps && flow_->GetState() != kFlowStrat; ++i) {
    if (driver() != nullptr && driver()->GetSetupState() == 3) driver()->AllowStart();
    flow_->Step(nullptr);
  }
  // The loop can also end at its bound, so the state is tested again. The session record is filled
  // in only past this point.
  if (flow_->GetState() != kFlowStrat || driver() == nullptr) return false;
  driver()->SetHalt(0);
  if (GameSession* session = driver()->GetSession()) session->SetDisplayReady(1);
  net::LanGameState& s = state();
  s.campaignRunning = true;
  s.campaignId = kFuzzLanCampaignId;
  s.campaignName = kCampaignName;
  return true;
}

std::vector<uint8_t> CampaignSnapshotPayload(std::span<const uint8_t> snapshot,
                                             const net::LanCampaignSettings& settings) {
  net::LanPayloadWriter writer;
  writer.U32(net::kCampaignSnapshotVersion);
  net::WriteCampaignSettings(writer, settings);
  writer.String(kFuzzLanCampaignId, net::kMaxLanText);
  writer.String(kCampaignName, net::kMaxLanText);
  writer.U32(0);
  writer.Blob(snapshot, net::kMaxLanBlob);
  // The hash covers the snapshot bytes alone, so different settings leave it unchanged.
  writer.U64(Fnv1a64(snapshot));
  return writer.bytes();
}

LanCampaignFrames HostCampaignFrames() {
  LanCampaignFrames frames;
  FuzzLanComputer host(true);
  if (!host.StartCampaign()) return frames;
  // Taken before any further step, so the updates below, after 1 and 401 steps, are both later
  // than the snapshot a guest loads.
  frames.start_snapshot = host.SavedGame();
  frames.snapshots.emplace_back("new_campaign.bin", frames.start_snapshot);
  host.Steps(1);
  frames.updates.emplace_back("first_step.bin", host.Replica());
  host.Steps(400);
  frames.updates.emplace_back("days_on.bin", host.Replica());
  frames.snapshots.emplace_back("days_in.bin", host.SavedGame());
  // A failed save or capture gives empty bytes, and dropping them keeps empty seeds out of the
  // corpus.
  std::erase_if(frames.snapshots, [](const auto& frame) { return frame.second.empty(); });
  std::erase_if(frames.updates, [](const auto& frame) { return frame.second.empty(); });
  // Without the start snapshot no guest could load the campaign the updates belong to, so
  // everything is dropped.
  if (frames.start_snapshot.empty()) frames = {};
  return frames;
}

std::vector<FuzzSeed> LanCampaignFuzzSeeds() {
  const LanCampaignFrames frames = HostCampaignFrames();
  std::vector<FuzzSeed> seeds;
  for (const auto& [name, bytes] : frames.snapshots) seeds.push_back({"lan_campaign_snapshot", name, bytes});
  for (const auto& [name, bytes] : frames.updates) seeds.push_back({"lan_campaign_update", name, bytes});
  return seeds;
}

}  // namespace qor::test

// The LAN session's campaign: the lobby settings, the start and the resume, the snapshot that gives the
// guest the host's game, the campaign updates after steps, the guest's orders and the notifications for
// the guest's side.
#include "core/base/fnv1a64.h"
#include "core/base/save_stream.h"
#include "core/objects/game_root.h"
#include "core/objects/notif_payload.h"
#include "app/lan_application.h"
#include "app/qorvessan_application.h"
#include "flow/battle_flow.h"
#include "net/lan_checkpoints.h"
#include "net/lan_game.h"
#include "net/lan_player.h"
#include "net/world_replica_reconciliation.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "sim/message_base.h"
#include "sim/message_factory.h"

namespace qor::net {

namespace {

// Carries one campaign between the host and the guest. A start or a resume leads to a full
// snapshot, which the guest loads and acknowledges; until then the host holds its updates back.
// After that EndFrame sends world replicas, each followed by the queued notifications, while the
// guest's orders travel the other way and are checked again on the host before delivery. The
// methods share the state in record_, and app_ must be set, by a start, a resume or EndFrame,
// before a driver can be found.
constexpr int kOutcomeFlushMs = 2000;
constexpr int32_t kLanDifficulty = 2;
// Goes to the guest when its order is well formed but no longer passes validation on the host; the
// session continues.
constexpr const char* kStateChangedNotice = "An order could not be applied because the game state changed. Try it again.";

}  // namespace

// Returns empty bytes when the callback fails or the stream has gone bad, so callers test for an
// empty result and need no separate flag. A callback that writes nothing therefore looks the same
// as a failure.
Bytes WriteToBytes(const std::function<bool(io::ostream&)>& write) {
  io::MemoryWriter writer(kMaxLanBlob);
  if (!write(writer.Stream()) || io::IsStreamGood(writer) == 0) return {};
  return writer.TakeBytes();
}

// A null driver also gives empty bytes, which SendCampaignSnapshot turns into a session error.
Bytes SaveDriver(GameStepDriver* driver) {
  if (driver == nullptr) return {};
  return WriteToBytes([&](io::ostream& out) { return driver->Save(out) != 0; });
}

// Looked up through the application on each call instead of being stored, so a replaced battle
// flow or driver is picked up at once. The result is null while there is no application or no
// flow.
GameStepDriver* LanGame::Driver() const {
  BattleFlow* flow = app_ != nullptr ? app_->LanBattleFlow() : nullptr;
  return flow != nullptr ? flow->GetStepDriver() : nullptr;
}

// Gives 0 without a driver, so 0 does not by itself prove that a campaign exists.
uint32_t LanGame::GameTick() const {
  const GameStepDriver* driver = Driver();
  return driver != nullptr ? driver->CurrentStep() : 0;
}

// The world may be captured only here: in the kFlowStrat state and with no step running. Without
// this test a snapshot or an update could hold a half-finished step.
bool LanGame::AtStepBoundary() const {
  return app_ != nullptr && Driver() != nullptr && app_->LanFlowState() == kFlowStrat && !app_->LanStepInProgress();
}

// ---------------------------------------------------------------------------------------------
// The lobby

void LanGame::SetReady(bool ready) {
  record_->localReady = ready;
  Send(LanFrameType::ReadyState, EncodeU32Payload(ready ? 1 : 0));
}

void LanGame::SetCampaignSettings(const LanCampaignSettings& settings) {
  LanGameState& s = *record_;
  // The settings are the host's alone and are frozen from the moment a start is pending.
  if (!IsHost() || s.campaignRunning || s.startPending) return;
  // One value out of range refuses the whole set and leaves the old settings and both ready marks
  // as they were.
  if (settings.side < 1 || settings.side > 2 || settings.galaxySize < 1 || settings.galaxySize > 3 ||
      settings.victory < 1 || settings.victory > 2) {
    return;
  }
  s.settings = settings;
  // A seed of 0 asks for a random one. The mask keeps 31 bits, so the value stays non-negative
  // when StartCampaign casts it to int32_t.
  if (s.settings.seed == 0) s.settings.seed = random_() & 0x7FFFFFFFu;
  // Both players agreed to the old settings, so each has to confirm again.
  s.localReady = s.peerReady = false;
  SendSettings();
}

// The shared gate of StartCampaign and ResumeCampaign. Besides both ready marks it needs a
// finished handshake and a live, connected peer, and it refuses while a campaign runs or is still
// being created.
bool LanGame::ReadyToStart() const {
  const LanGameState& s = *record_;
  return IsHost() && s.handshakeDone && s.peerAlive && !s.awaitingCampaign &&
         s.link->State() == LanLinkState::Connected && s.localReady && s.peerReady && !s.campaignRunning &&
         !s.startPending;
}

// ---------------------------------------------------------------------------------------------
// Start and resume

bool LanGame::StartCampaign(app::LanApplication& application) {
  app_ = &application;
  LanGameState& s = *record_;
  if (!ReadyToStart()) {
    s.status = "Connect both players and select Ready before starting.";
    return false;
  }
  ResetWorldReplicaState(*s.replica);
  // A new game must not carry the resume fields of an earlier choice, because the settings travel
  // to the guest inside the snapshot.
  s.settings.resume = 0;
  s.settings.resumeName.clear();
  s.settings.resumeTick = 0;
  // The lobby counts victory from 1 and GameSettings from 0, so lobby value 2 becomes 1 here.
  // ResumeCampaign adds the 1 back.
  const GameSettings settings(static_cast<int32_t>(s.settings.galaxySize), static_cast<int32_t>(s.settings.victory) - 1,
                              kLanDifficulty, static_cast<int32_t>(s.settings.seed));
  if (!application.LanStartNewGame(static_cast<int32_t>(s.settings.side), settings)) {
    SetSessionError("Could not create the campaign.", true);
    return false;
  }
  s.link->SetAdvertising(false);
  // The game is only being created at this point. The mark blocks another start and any change of
  // settings until CompleteCampaignStart clears it.
  s.startPending = true;
  s.status = "Creating the galaxy...";
  return true;
}

// Finishes what StartCampaign began. It changes no session state until the flow has reached
// kFlowStrat, so it can be called again until that happens.
void LanGame::CompleteCampaignStart() {
  LanGameState& s = *record_;
  BattleFlow* flow = app_ != nullptr ? app_->LanBattleFlow() : nullptr;
  GameStepDriver* driver = flow != nullptr ? flow->GetStepDriver() : nullptr;
  if (driver == nullptr) return;
  // This comes before the kFlowStrat test, so a call that returns early has still let a waiting
  // setup go on.
  if (driver->GetSetupState() == 3) driver->AllowStart();
  if (flow->GetState() != kFlowStrat) return;
  s.campaignRunning = true;
  s.startPending = false;
  s.link->SetAdvertising(false);
  driver->SetHalt(0);
  if (GameSession* session = driver->GetSession()) session->SetDisplayReady(1);
  app_->StartLanCampaignUi(static_cast<int32_t>(s.settings.side), s.paused, IsLinkUp());
  // Autosave counts from the step the campaign is at now, not from an earlier campaign's.
  s.autosave.Restart(GameTick());
  SendCampaignSnapshot();
  // Every new campaign is saved as soon as its first step boundary allows.
  s.checkpointRequested = s.checkpointAutomatic = true;
}

// Loads a checkpoint on the host and passes the result to the guest as a snapshot. Unlike a new
// start it has no pending phase: when the load succeeds, the campaign is running before this
// returns.
bool LanGame::ResumeCampaign(app::LanApplication& application, const std::string& checkpoint_path) {
  app_ = &application;
  LanGameState& s = *record_;
  if (!ReadyToStart()) {
    s.status = "Connect both players and select Ready before resuming.";
    return false;
  }
  CheckpointRecord checkpoint;
  std::string error;
  ReadCheckpointFile(checkpoint_path, checkpoint, &error);
  const CheckpointMetadata& metadata = checkpoint.metadata;
  // The side must be 1 or 2, because the other player's side is later computed as 3 minus this
  // one.
  if (!checkpoint.valid || metadata.payloadKind != 1 || metadata.payloadVersion != 1 || metadata.side < 1 ||
      metadata.side > 2) {
    s.failed = true;
    s.status = "Cannot load checkpoint: " + (error.empty() ? std::string("unsupported checkpoint") : error);
    return false;
  }
  // The build identifier is not compared: another build on the same game data resumes.
  const std::optional<LanCheckpointPayload> payload = DecodeLanCheckpointPayload(checkpoint.payload);
  // The fingerprint stored with the save must equal that of the data in use now, or the campaign
  // would go on with different game data.
  if (!payload.has_value() || payload->fingerprint != s.gameDataFingerprint) {
    s.failed = true;
    s.status = "This checkpoint needs matching game data and a supported save format.";
    return false;
  }
  ResetWorldReplicaState(*s.replica);
  s.applyingRemote = true;
  const bool loaded = application.LoadLanCampaign(payload->snapshot, metadata.side, false, IsLinkUp());
  s.applyingRemote = false;
  if (!loaded) {
    SetSessionError("Could not restore this campaign.", true);
    return false;
  }
  // The loaded game decides these settings and the lobby's choices are overwritten. The victory
  // mode goes back to counting from 1, so 0 becomes 1 and 1 becomes 2.
  GameSettings settings;
  if (const GameManager* manager = Driver() != nullptr ? Driver()->GetGameManager() : nullptr) manager->GetSettings(&settings);
  s.settings.side = metadata.side;
  s.settings.galaxySize = static_cast<uint32_t>(settings.galaxy_size);
  s.settings.victory = static_cast<uint32_t>(settings.victory_mode) + 1;
  s.settings.seed = static_cast<uint32_t>(settings.seed);
  s.settings.resume = 0;
  s.settings.resumeName.clear();
  s.settings.resumeTick = 0;
  // The campaign keeps the identity it was saved with, so the guest receives the same id and name
  // in the snapshot.
  s.campaignId = metadata.campaignId;
  s.campaignName = metadata.campaignName;
  s.campaignRunning = true;
  // A resumed campaign runs unpaused, matching the false passed to LoadLanCampaign above.
  s.paused = s.failed = false;
  s.link->SetAdvertising(false);
  s.autosave.Restart(GameTick());
  SendCampaignSnapshot();
  return true;
}

// ---------------------------------------------------------------------------------------------
// The snapshot

void LanGame::SendCampaignSnapshot() {
  LanGameState& s = *record_;
  if (!AtStepBoundary()) {
    // Between boundaries only this mark is left and nothing is sent; the snapshot needs another
    // call once the step is over.
    s.snapshotPending = true;
    s.status = "Waiting for the current campaign step before synchronizing...";
    return;
  }
  // Clearing updateSent makes SendCampaignUpdate treat the next update as changed, even when the
  // step, day and order count equal those last sent.
  s.snapshotPending = s.battlePending = s.updateSent = false;
  const Bytes snapshot = SaveDriver(Driver());
  if (snapshot.empty()) return SetSessionError("Could not prepare the campaign for the other player.", true);
  // The hash covers the saved game alone, not the settings, names or pause flag written beside it.
  const uint64_t hash = Fnv1a64(snapshot);
  LanPayloadWriter writer;
  // The write order from here to the hash is the format the guest reads. The version stands first
  // so that a reader can tell the format before the rest.
  writer.U32(kCampaignSnapshotVersion);
  WriteCampaignSettings(writer, s.settings);
  writer.String(s.campaignId, kMaxLanText);
  writer.String(s.campaignName, kMaxLanText);
  writer.U32(s.paused ? 1 : 0);
  writer.Blob(snapshot, kMaxLanBlob);
  writer.U64(hash);
  if (!writer.good() || !Send(LanFrameType::CampaignSnapshot, writer.bytes())) {
    return SetSessionError("Could not send the campaign snapshot.", true);
  }
  // The guest's reply carries a tick and this hash, so both are kept for the snapshot just sent.
  s.snapshotTick = GameTick();
  s.snapshotHash = hash;
  // Holds back campaign updates until OnSnapshotLoaded, since the guest can apply a replica only
  // to a game it has loaded.
  s.awaitingSnapshotAck = true;
  s.status = "Sending campaign to the other player...";
}

void LanGame::OnCampaignSnapshot(const std::string& campaign_id, const std::string& campaign_name, uint32_t paused,
                                 ByteSpan snapshot, uint64_t hash) {
  LanGameState& s = *record_;
  s.campaignId = campaign_id;
  s.campaignName = campaign_name;
  s.paused = paused == 1;
  // The replica state belongs to the previous world, so it is reset before the new one is loaded.
  ResetWorldReplicaState(*s.replica);
  // While this is set Submit refuses messages, so nothing raised by the load goes back to the host
  // as an order.
  s.applyingRemote = true;
  // The sides are 1 and 2, so 3 minus the host's side is the guest's: host 1 gives guest 2, and
  // host 2 gives guest 1.
  const bool loaded = app_ != nullptr && app_->LoadLanCampaign(snapshot, 3 - static_cast<int32_t>(s.settings.side),
                                                               s.paused, true);
  s.applyingRemote = false;
  if (!loaded) return SetSessionError("Could not load the host's campaign.", true);
  s.campaignRunning = true;
  s.awaitingCampaign = s.battlePending = s.battleRequestSeen = false;
  s.replicaTick = GameTick();
  s.autosave.Restart(s.replicaTick);
  LanPayloadWriter writer;
  // The tick is the guest's own, read after the load, while the hash is the host's value sent back
  // and not computed again.
  writer.U32(s.replicaTick);
  writer.U64(hash);
  Send(LanFrameType::SnapshotLoaded, writer.bytes());
  s.status = ConnectedStatusText();
}

// Ends the wait begun by SendCampaignSnapshot; from here SendCampaignUpdate may send again.
void LanGame::OnSnapshotLoaded() {
  LanGameState& s = *record_;
  s.awaitingSnapshotAck = false;
  s.status = ConnectedStatusText();
  if (app_ != nullptr) app_->LanUpdateIndicators(static_cast<int32_t>(s.settings.side), s.paused, true, false);
}

// ---------------------------------------------------------------------------------------------
// Campaign updates

void LanGame::EndFrame(app::QorvessanApplication& application) { EndFrame(static_cast<app::LanApplication&>(application)); }

void LanGame::EndFrame(app::LanApplication& application) {
  // Set on the guest as well, ahead of the host-only part, because handling the host's frames
  // needs the application too.
  app_ = &application;
  LanGameState& s = *record_;
  if (!IsHost() || !s.campaignRunning) return;
  RunQueuedCheckpoint(clock_->Now());
  SendCampaignUpdate(clock_->Now());
}

void LanGame::SendCampaignUpdate(int64_t now) {
  LanGameState& s = *record_;
  const uint32_t tick = GameTick();
  GameManager* manager = Driver() != nullptr ? Driver()->GetGameManager() : nullptr;
  const uint32_t day = manager != nullptr ? static_cast<uint32_t>(manager->Counters().day) : 0;
  // The step number alone is not enough: in a paused game it stands still while an accepted order,
  // the pause itself or a waiting notification must still reach the guest.
  const bool changed = !s.updateSent || tick != s.updateTick || day != s.updateDay ||
                       s.acceptedOrders != s.updateOrders || s.paused != s.updatePaused || !s.notificationQueue.empty();
  // Waiting for an empty outgoing queue keeps updates from piling up on a slow link. Steps in
  // between are skipped: if step 10 was sent and the queue drains at step 12, the next update
  // shows 12 and 11 is never sent.
  if (!IsLinkUp() || !changed || s.link->QueuedOutBytes() != 0 || s.awaitingSnapshotAck ||
      now - s.lastUpdate < kLanUpdateGapNs || !AtStepBoundary()) {
    return;
  }
  Bytes replica;
  // Preset for the case of a missing manager, where the capture that would fill in the text is not
  // called.
  std::string error = "no game to capture";
  if (manager == nullptr || !CaptureWorldReplica(*manager, replica, error) ||
      !Send(LanFrameType::CampaignUpdate, replica)) {
    return SetSessionError("Could not send campaign update: " + error, true);
  }
  // Recorded only after a successful send, because these values are what the next call compares
  // against.
  s.updateTick = tick;
  s.updateDay = day;
  s.updateOrders = s.acceptedOrders;
  s.updatePaused = s.paused;
  s.updateSent = true;
  s.replicaTick = tick;
  s.lastUpdate = now;
  // The notifications of a step follow the update that shows its world.
  for (const Bytes& notification : s.notificationQueue) Send(LanFrameType::PlayerNotification, notification);
  s.notificationQueue.clear();
}

// Reconciles the guest's loaded game with the host's world in place, where a snapshot would load
// it anew. A replica that cannot be applied ends in a session error.
void LanGame::OnCampaignUpdate(ByteSpan replica) {
  LanGameState& s = *record_;
  std::string error;
  GameManager* manager = Driver()->GetGameManager();
  if (manager == nullptr ||
      !ApplyWorldReplica(*s.replica, *manager, replica, error, app_->LanReplicaNotifications())) {
    return SetSessionError("Could not apply campaign update: " + error, true);
  }
  s.replicaTick = GameTick();
  // A result to confirm for a battle the host has already closed would never be asked for again.
  const GameRoot* root = manager->GetRoot();
  if (s.battlePending && s.battlePhase == 1 && root != nullptr && !root->GetCurrentBattleSystem().IsValid() &&
      root->GetBattleInProgress() == 0) {
    s.battlePending = s.battleRequestSeen = false;
    s.status = ConnectedStatusText();
  }
  app_->LanUpdateIndicators(3 - static_cast<int32_t>(s.settings.side), s.paused, IsLinkUp(), false);
  app_->LanCampaignUpdated();
}

// ---------------------------------------------------------------------------------------------
// Orders

bool LanGame::Submit(std::unique_ptr<MessageBase>& message, int32_t side) {
  LanGameState& s = *record_;
  // False leaves the message with the caller. Past this line the message is taken and the answer
  // is true even when nothing was sent, so the caller must not use it afterwards.
  if (!s.active || s.hosting || message == nullptr || s.applyingRemote) return false;
  const std::unique_ptr<MessageBase> taken = std::move(message);
  if (!s.campaignRunning || !IsLinkUp()) {
    s.status = "Order not sent. Wait for the connection to return.";
    return true;
  }
  const int32_t guest_side = 3 - static_cast<int32_t>(s.settings.side);
  const auto* sided = dynamic_cast<const SidedMessage*>(taken.get());
  const int32_t type_id = taken->TypeId();
  // Messages outside the order range, or for a side other than the guest's, are dropped without a
  // status text, since the host would answer them with a session error.
  if (sided == nullptr || sided->GetSide() != side || side != guest_side || type_id < kFirstOrderTypeId ||
      type_id > kLastOrderTypeId) {
    return true;
  }
  // The type id goes before the message's own data, because OnPlayerOrder needs it to create the
  // right message before loading it.
  const Bytes body = WriteToBytes([&](io::ostream& out) {
    WriteInt32(out, type_id);
    return taken->Save(out) != 0;
  });
  LanPayloadWriter writer;
  writer.U64(s.lastSentOrderSerial + 1);
  writer.Blob(body, kMaxLanBody);
  if (body.empty() || !writer.good() || !Send(LanFrameType::PlayerOrder, writer.bytes())) {
    s.status = "Order could not be sent. Try again after reconnecting.";
    return true;
  }
  // Counted only after a successful send, so a failure leaves no gap: after serial 4 a failed
  // order used 5, and the next one uses 5 again.
  ++s.lastSentOrderSerial;
  return true;
}

// Treats two kinds of failure differently: an unreadable order or one for the wrong side is a
// session error, while an order the game no longer allows only brings the guest a notice.
void LanGame::OnPlayerOrder(ByteSpan body) {
  LanGameState& s = *record_;
  io::MemoryReader reader(body);
  int32_t type_id = 0;
  ReadInt32(reader.Stream(), &type_id);
  if (io::IsStreamGood(reader) == 0 || type_id < kFirstOrderTypeId || type_id > kLastOrderTypeId) {
    return SetSessionError("Unsupported player order.", true);
  }
  std::unique_ptr<MessageBase> order = CreatePlayerMessage(type_id);
  // The body must be used up exactly; bytes left over mean that the two sides disagree about the
  // format.
  if (order == nullptr || order->Load(reader.Stream()) == 0 || io::IsStreamGood(reader) == 0 ||
      reader.AtEnd() == 0) {
    return SetSessionError("Could not read player order.", true);
  }
  const int32_t guest_side = 3 - static_cast<int32_t>(s.settings.side);
  auto* sided = dynamic_cast<SidedMessage*>(order.get());
  if (sided == nullptr || sided->GetSide() != guest_side) {
    return SetSessionError("Player order belongs to the wrong faction.", true);
  }
  CheckResult check;
  GameStepDriver* driver = Driver();
  GameSession* session = driver != nullptr ? driver->GetSession() : nullptr;
  PlayerController* guest = session != nullptr ? session->GetController(guest_side) : nullptr;
  // The guest decides on a replica that can lag behind, so an order that was valid there may fail
  // here in normal play.
  if (guest == nullptr || sided->ValidateForExecution(&check) == 0) return SendNotice(kStateChangedNotice);
  // The id comes from the host's controller for the guest's side, and only after validation, so a
  // refused order uses none up.
  order->SetMessageId(guest->TakeMessageId());
  s.applyingRemote = true;
  session->DeliverMessage(std::move(order), guest_side);
  s.applyingRemote = false;
  // Makes the next SendCampaignUpdate see a change even if no step has run since.
  ++s.acceptedOrders;
}

void LanGame::SendNotice(const std::string& text) {
  LanPayloadWriter writer;
  // Code 0 is followed by plain text here, where ForwardNotification writes the payload's own code
  // and a blob. The notice is sent at once and does not wait in the notification queue.
  writer.U32(0);
  writer.String(text, kMaxLanText);
  if (writer.good()) Send(LanFrameType::PlayerNotification, writer.bytes());
}

// ---------------------------------------------------------------------------------------------
// Notifications and the outcome

bool LanGame::ForwardNotification(std::unique_ptr<NotifPayload>& payload) {
  LanGameState& s = *record_;
  // As in Submit, false leaves the payload with the caller, and true means it was taken, even if
  // it is then dropped.
  if (!s.active || payload == nullptr || !s.hosting) return false;
  const std::unique_ptr<NotifPayload> taken = std::move(payload);
  const Bytes body = WriteToBytes([&](io::ostream& out) { return taken->Write(out) != 0; });
  if (s.campaignRunning && !body.empty()) {
    LanPayloadWriter writer;
    writer.U32(static_cast<uint32_t>(taken->GetCode()));
    writer.Blob(body, kMaxLanBody);
    // A full queue drops the new notification and keeps the older ones in their order.
    if (writer.good() && s.notificationQueue.size() < kMaxQueuedNotifications) {
      s.notificationQueue.push_back(writer.bytes());
    }
  }
  return true;
}

void LanGame::OnPlayerNotification(uint32_t code, ByteSpan body) {
  LanGameState& s = *record_;
  // Only a game with a local human can take a notification; a guest in the lobby has none.
  GameStepDriver* driver = Driver();
  GameSession* session = driver != nullptr ? driver->GetSession() : nullptr;
  PlayerController* human = session != nullptr ? session->GetLocalHuman() : nullptr;
  std::unique_ptr<NotifPayload> payload = CreateNotifPayload(static_cast<int32_t>(code));
  bool read = false;
  if (payload != nullptr) {
    io::MemoryReader reader(body);
    read = payload->Read(reader.Stream()) != 0 && io::IsStreamGood(reader) != 0 && reader.AtEnd() != 0;
  }
  const auto* keyed = dynamic_cast<const KeyedNotifPayload*>(payload.get());
  // The payload must be read completely and be addressed to the guest's side; anything else means
  // that the host and the guest disagree about the session.
  if (human == nullptr || !read || keyed == nullptr || keyed->GetViewIndex() != 3 - static_cast<int32_t>(s.settings.side)) {
    return SetSessionError("Invalid campaign notification data.", true);
  }
  human->ReceiveNotification(std::move(payload));
}

void LanGame::SendCampaignOutcome(int32_t phase) {
  LanGameState& s = *record_;
  if (!IsHost() || !s.campaignRunning || !IsLinkUp() || !IsGameEndPhase(phase)) return;
  if (!Send(LanFrameType::CampaignOutcome, EncodeU32Payload(static_cast<uint32_t>(phase)))) {
    WriteLog("LAN: could not queue campaign outcome.\n");
    return;
  }
  // Gives the queued frame up to 2000 ms to leave before the link closes. A failure here or above
  // is only logged and sets no session error.
  if (!s.link->Flush(kOutcomeFlushMs)) WriteLog("LAN: campaign outcome did not drain before closing.\n");
}

std::unique_ptr<PlayerController> LanGame::CreateLanPlayer(int32_t side) { return std::make_unique<LanPlayer>(side, this); }

}  // namespace qor::net

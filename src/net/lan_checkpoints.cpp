// LAN checkpoints: when the host takes one (on request, at the start, every few minutes of play that both
// players could actually play, when it leaves), what goes into it, and the copy every checkpoint sends
// to the guest's computer.
#include "net/lan_checkpoints.h"

#include "app/lan_application.h"
#include "app/qorvessan_application.h"
#include "flow/battle_flow.h"
#include "net/lan_game.h"
#include "net/lan_game_identity.h"
#include "sim/game_manager.h"
#include "sim/game_step_driver.h"

namespace qor::net {

namespace {

// Spaces the attempts of RunQueuedCheckpoint: a queued save that fails leaves its request set, and
// without this gap of 2 s it would be tried again at every call made at a step boundary.
constexpr int64_t kCheckpointRetryNs = 2000000000;
constexpr const char* kQueuedNotice = "Checkpoint queued until the current step or battle finishes.";

}  // namespace

// The field order is the format: DecodeLanCheckpointPayload reads the same three in the same
// order, so a change on one side alone makes existing files unreadable.
std::optional<Bytes> EncodeLanCheckpointPayload(const std::string& build_id, uint64_t fingerprint, ByteSpan snapshot) {
  LanPayloadWriter writer;
  writer.String(build_id, kMaxLanText);
  writer.U64(fingerprint);
  writer.Blob(snapshot, kMaxLanBlob);
  if (!writer.good()) return std::nullopt;
  return writer.bytes();
}

std::optional<LanCheckpointPayload> DecodeLanCheckpointPayload(ByteSpan payload) {
  LanPayloadReader reader(payload);
  LanCheckpointPayload out;
  out.buildId = reader.String(kMaxLanText);
  out.fingerprint = reader.U64();
  out.snapshot = reader.Blob(kMaxLanBlob);
  if (!reader.Finished() || out.buildId.empty() || out.snapshot.empty()) return std::nullopt;
  return out;
}

std::optional<Bytes> EncodeCheckpointCopy(const LanCheckpointCopy& copy) {
  LanPayloadWriter writer;
  writer.String(copy.campaignId, kMaxLanText);
  writer.String(copy.sessionId, kMaxLanText);
  writer.String(copy.campaignName, kMaxLanText);
  writer.U32(copy.gameTick);
  writer.U32(copy.side);
  writer.U64(copy.createdAt);
  writer.U32(copy.automatic);
  writer.Blob(copy.payload, kMaxLanBlob);
  if (!writer.good()) return std::nullopt;
  return writer.bytes();
}

std::optional<LanCheckpointCopy> DecodeCheckpointCopy(ByteSpan bytes) {
  LanPayloadReader reader(bytes);
  LanCheckpointCopy copy;
  copy.campaignId = reader.String(kMaxLanText);
  copy.sessionId = reader.String(kMaxLanText);
  copy.campaignName = reader.String(kMaxLanText);
  copy.gameTick = reader.U32();
  copy.side = reader.U32();
  copy.createdAt = reader.U64();
  copy.automatic = reader.U32();
  copy.payload = reader.Blob(kMaxLanBlob);
  // The range checks let OnCheckpointCopy narrow the side to 8 bits without loss and treat every
  // copy as either automatic (1) or manual (0).
  if (!reader.Finished() || copy.payload.empty() || copy.automatic > 1 || copy.side < 1 || copy.side > 2) {
    return std::nullopt;
  }
  return copy;
}

// ---------------------------------------------------------------------------------------------
// The session's side

bool LanGame::SaveCheckpointNow(app::LanApplication& application, bool automatic) {
  // Must be set before SaveCheckpoint, which reads the flow state and the step in progress through
  // app_.
  app_ = &application;
  return SaveCheckpoint(automatic, true);
}

bool LanGame::SaveCheckpointNow(app::QorvessanApplication& application, int32_t automatic) {
  return SaveCheckpointNow(static_cast<app::LanApplication&>(application), automatic != 0);
}

bool LanGame::SaveCheckpointOnLeave(app::QorvessanApplication& application) {
  // The cast picks the LanApplication overload; without it this function would call itself without
  // end.
  return SaveCheckpointOnLeave(static_cast<app::LanApplication&>(application));
}

bool LanGame::SaveCheckpointOnLeave(app::LanApplication& application) {
  app_ = &application;
  if (!IsHost()) return false;
  // Passing false for step_boundary lets the save go ahead in the middle of a step, where
  // SaveCheckpointNow would queue it. It is filed as a manual checkpoint.
  if (application.LanFlowState() == kFlowStrat) return SaveCheckpoint(false, false);
  // The notice time stays: the player is leaving, and the text only says why no checkpoint came.
  record_->notice = "A battle is in progress; the last completed checkpoint remains available.";
  return false;
}

std::vector<CheckpointListEntry> LanGame::ListCheckpoints() const { return ListCheckpointFiles(record_->saveFolder); }

std::vector<app::LanCheckpointRow> LanGame::CheckpointRows() {
  std::vector<app::LanCheckpointRow> rows;
  for (const CheckpointListEntry& entry : ListCheckpoints()) {
    rows.push_back({entry.metadata.campaignName, entry.metadata.gameTick, entry.automatic != 0});
  }
  return rows;
}

// The host writes a file or queues the request; the guest only asks the host for one. True
// therefore means saved, queued or requested, not that a file exists. A queued save comes back
// through RunQueuedCheckpoint with the kind stored here.
bool LanGame::SaveCheckpoint(bool automatic, bool step_boundary) {
  LanGameState& s = *record_;
  if (!s.campaignRunning) return false;
  if (!s.hosting) {
    // A request that cannot go would be lost while the player believes it was made.
    if (!s.handshakeDone || !Send(LanFrameType::SaveRequest, {})) {
      SetNotice("Checkpoint request not sent. Wait for the connection to return.");
      return false;
    }
    SetNotice("Checkpoint requested from host...");
    return true;
  }
  GameStepDriver* driver = Driver();
  // Includes the null check of app_ that the next condition relies on: it reaches
  // app_->LanStepInProgress() only when in_strat is true.
  const bool in_strat = app_ != nullptr && driver != nullptr && app_->LanFlowState() == kFlowStrat;
  if (!in_strat || (step_boundary && app_->LanStepInProgress())) {
    // There is one queued request, not a list: a later one replaces the kind of the earlier, and
    // both end in a single checkpoint.
    s.checkpointRequested = true;
    s.checkpointAutomatic = automatic;
    SetNotice(kQueuedNotice);
    return true;
  }
  const Bytes snapshot = SaveDriver(driver);
  if (snapshot.empty()) {
    SetNotice("Checkpoint failed: could not serialize the campaign.");
    return false;
  }
  // The snapshot is wrapped with the build identifier and the data fingerprint, and these same
  // bytes go into the local file and into the guest's copy.
  const std::optional<Bytes> payload = EncodeLanCheckpointPayload(LanBuildId(), s.gameDataFingerprint, snapshot);
  if (!payload.has_value()) {
    SetNotice("Checkpoint failed: campaign exceeds the supported size.");
    return false;
  }
  CheckpointMetadata metadata;
  metadata.campaignId = s.campaignId;
  metadata.sessionId = s.sessionId;
  metadata.gameTick = GameTick();
  metadata.side = static_cast<uint8_t>(s.settings.side);
  metadata.campaignName = s.campaignName;
  metadata.createdAt = static_cast<uint64_t>(clock_->CalendarSeconds());
  metadata.payloadKind = kLanCheckpointPayloadKind;
  metadata.payloadVersion = kLanCheckpointPayloadVersion;
  const CheckpointWriteResult written =
      WriteCheckpointFile(s.saveFolder, metadata, *payload, automatic, kDefaultCheckpointKeep);
  if (!written.ok()) {
    SetNotice("Checkpoint failed: " + written.error);
    return false;
  }
  // Cleared only after the file is written, so that a queued save which failed above stays
  // requested and is tried again. The autosave restarts from this tick after a manual checkpoint
  // too.
  s.checkpointRequested = false;
  s.autosave.Restart(metadata.gameTick);
  const GameManager* manager = driver->GetGameManager();
  const int32_t day = manager != nullptr ? manager->Counters().day : 0;
  SetNotice("Saved checkpoint at day " + std::to_string(day) + ".");
  // The copy goes out only after the local file exists. A failure from here on changes the notice
  // but not the result, since the host's own checkpoint stands.
  if (s.link->State() == LanLinkState::Connected && s.handshakeDone) {
    LanCheckpointCopy copy;
    copy.campaignId = metadata.campaignId;
    copy.sessionId = metadata.sessionId;
    copy.campaignName = metadata.campaignName;
    copy.gameTick = metadata.gameTick;
    copy.side = metadata.side;
    copy.createdAt = metadata.createdAt;
    copy.automatic = automatic ? 1 : 0;
    copy.payload = *payload;
    const std::optional<Bytes> frame = EncodeCheckpointCopy(copy);
    // The size limit now applies to the whole payload, identifier and fingerprint included, so a
    // snapshot that just fitted in the local file can be too large to copy.
    if (!frame.has_value() || !Send(LanFrameType::CheckpointCopy, *frame)) {
      SetNotice("Saved locally, but could not copy the checkpoint to the other computer.");
    }
  }
  return true;
}

void LanGame::RunQueuedCheckpoint(int64_t now) {
  LanGameState& s = *record_;
  if (!s.checkpointRequested || !AtStepBoundary() || now - s.lastCheckpointAttempt < kCheckpointRetryNs) return;
  // Stamped before the attempt, so a failure counts as well: after one at 10 s, the next comes at
  // 12 s or later.
  s.lastCheckpointAttempt = now;
  SaveCheckpoint(s.checkpointAutomatic, true);
}

// Only raises the request when an autosave is due; the writing is left to RunQueuedCheckpoint,
// which waits for a step boundary. A guest, or a host without a running campaign or driver, counts
// nothing.
void LanGame::CountAutosaveTime(int64_t elapsed) {
  LanGameState& s = *record_;
  GameStepDriver* driver = Driver();
  if (!s.hosting || !s.campaignRunning || driver == nullptr) return;
  const bool active = IsLinkUp() && !s.awaitingSnapshotAck;
  // Without an application the screen cannot be checked, and only the pause, the halt and the held
  // step count as busy.
  const bool busy = s.paused || driver->GetHalt() != 0 || driver->GetHoldStep() != 0 ||
                    (app_ != nullptr && app_->LanUiPhase() != kPhaseGalaxy);
  // IsDue stands first so that it receives the elapsed time even while a request is queued. The
  // second test keeps an autosave from turning a queued manual checkpoint into an automatic one.
  if (s.autosave.IsDue(elapsed, active, busy, GameTick()) && !s.checkpointRequested) {
    s.checkpointRequested = s.checkpointAutomatic = true;
  }
}

// The guest's request is only noted here, as a manual checkpoint, and replaces the kind of any
// already queued; RunQueuedCheckpoint does the saving.
void LanGame::OnSaveRequest() {
  record_->checkpointRequested = true;
  record_->checkpointAutomatic = false;
}

void LanGame::OnCheckpointCopy(ByteSpan payload) {
  LanGameState& s = *record_;
  const std::optional<LanCheckpointCopy> copy = DecodeCheckpointCopy(payload);
  if (s.hosting) return SetSessionError("Unexpected checkpoint transfer.", true);
  // The host sends its own settings.side, so both computers must hold the same value there. The
  // campaign and session must match too, or another game's checkpoint would be stored under this
  // one.
  if (!copy.has_value() || copy->side != s.settings.side || copy->campaignId != s.campaignId ||
      copy->sessionId != s.sessionId) {
    return SetSessionError("Invalid checkpoint transfer.", true);
  }
  CheckpointMetadata metadata;
  metadata.campaignId = copy->campaignId;
  metadata.sessionId = copy->sessionId;
  metadata.gameTick = copy->gameTick;
  metadata.side = static_cast<uint8_t>(copy->side);
  metadata.campaignName = copy->campaignName;
  // The host's creation time is kept, not the time of arrival, so both computers' files carry the
  // same one.
  metadata.createdAt = copy->createdAt;
  metadata.payloadKind = kLanCheckpointPayloadKind;
  metadata.payloadVersion = kLanCheckpointPayloadVersion;
  const CheckpointWriteResult written =
      WriteCheckpointFile(s.saveFolder, metadata, copy->payload, copy->automatic == 1, kDefaultCheckpointKeep);
  // The host decides how often a copy comes: its manual ones are kept to the newest few of its session, as
  // its automatic ones are, so that a host can fill this computer's disk with at most twenty copies.
  if (written.ok() && copy->automatic == 0) {
    PruneCheckpointFiles(s.saveFolder, metadata.campaignId, metadata.sessionId, false, written.path,
                         kDefaultCheckpointCopyKeep);
  }
  SetNotice(written.ok() ? std::string("Checkpoint copied to this computer.") : "Backup save failed: " + written.error);
}

}  // namespace qor::net

// The session of a two-computer campaign over a local network: one computer hosts and alone runs the
// simulation, the other joins as its guest. It owns the link and the host scanner, speaks the message
// catalogue over the link, checks the other computer's identity, watches the connection, shares the
// campaign's pause, and shows what happens in one status text, one short-lived notice and the window
// title. Driven from the application's main loop; main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/lan_application.h"
#include "app/shell_extensions.h"
#include "net/byte_codec.h"
#include "net/checkpoint_file.h"
#include "net/lan_clock.h"
#include "net/lan_discovery.h"
#include "net/lan_game_identity.h"
#include "net/lan_session_messages.h"
#include "net/lan_transport.h"
#include "net/world_replica.h"

namespace qor {
class GameStepDriver;
class MessageBase;
class NotifPayload;
namespace io {
class ostream;
}
}  // namespace qor

namespace qor::minwin {
class ConfigStore;
}

namespace qor::net {

inline constexpr uint16_t kDefaultLanPort = 47624;
inline constexpr int64_t kLanAliveNs = 3000000000;
inline constexpr int64_t kLanSilenceLimitNs = 10000000000;
inline constexpr int64_t kLanHelloLimitNs = 5000000000;
inline constexpr int64_t kLanKeepAliveNs = 1000000000;
inline constexpr int64_t kLanReconnectNs = 2000000000;
// A notice stays on the galaxy window's status line this long (it stays in the title until replaced).
inline constexpr int64_t kLanNoticeNs = 5999999999;
inline constexpr int64_t kDefaultAutosaveSeconds = 300;
inline constexpr size_t kMaxCampaignNameBytes = 80;
inline constexpr const char* kDefaultCampaignName = "Qorvessan campaign";
inline constexpr const char* kIdleStatus = "Host a campaign or join a nearby game.";
// Campaign updates go at least this far apart; a text notice of the host stays this long.
inline constexpr int64_t kLanUpdateGapNs = 200000000;
inline constexpr int64_t kRemoteNoticeNs = 6000000000;
inline constexpr size_t kMaxQueuedNotifications = 4096;
// The ids of the player orders, the only messages a guest sends.
inline constexpr int32_t kFirstOrderTypeId = 512;
inline constexpr int32_t kLastOrderTypeId = 640;
inline constexpr uint32_t kCampaignSnapshotVersion = 1;

// Runs `write` on a memory stream of at most kMaxLanBlob bytes: the bytes when it succeeded and the
// stream is still good, else none.
Bytes WriteToBytes(const std::function<bool(io::ostream&)>& write);
// The step driver saved into bytes (a campaign snapshot); empty without a driver or when the save failed.
Bytes SaveDriver(GameStepDriver* driver);

// `multiplayer_autosave_seconds`: a whole number of 1 to 3600, anything else 300.
int64_t ParseAutosaveSeconds(const std::string& text);

// One session's state; a reset builds a new one from the configuration.
struct LanGameState {
  std::unique_ptr<LanTransport> link;
  std::unique_ptr<LanTransport> discovery;
  LanCampaignSettings settings;
  std::string saveFolder;
  AutosaveTimer autosave;
  std::unique_ptr<WorldReplicaState> replica;

  bool active = false;
  bool hosting = false;
  bool localReady = false;
  bool peerReady = false;
  bool handshakeDone = false;
  bool campaignRunning = false;
  bool startPending = false;
  bool awaitingSnapshotAck = false;
  bool snapshotPending = false;
  bool paused = false;
  bool applyingRemote = false;
  bool checkpointRequested = false;
  bool checkpointAutomatic = false;
  bool helloSent = false;
  bool peerAlive = false;
  bool peerLeft = false;
  bool failed = false;
  bool awaitingCampaign = false;
  // The last campaign update: whether one went since the last snapshot, and what it showed.
  bool updateSent = false;
  uint32_t updateTick = 0xFFFFFFFFu;
  uint32_t updateDay = 0xFFFFFFFFu;
  uint64_t updateOrders = 0;
  bool updatePaused = false;
  bool battlePending = false;
  bool battleRequestSeen = false;
  // 0: how to fight; 1: the result confirmed.
  uint32_t battlePhase = 0;

  int32_t battleRequestTick = 0;
  uint32_t battleSystemKey = 0;
  // Guest: the last answer sent (0: none on this request).
  uint32_t sentChoice = 0;
  float sentWeight = 0.0f;
  uint32_t pendingOutcome = 0;
  uint16_t port = kDefaultLanPort;
  uint64_t gameDataFingerprint = 0;
  uint64_t acceptedOrders = 0;
  uint64_t lastSentOrderSerial = 0;
  uint64_t lastAcceptedOrderSerial = 0;
  uint32_t replicaTick = 0;
  uint32_t snapshotTick = 0;
  uint64_t snapshotHash = 0;

  std::string hostAddress;
  std::string campaignName = kDefaultCampaignName;
  std::string campaignId;
  std::string sessionId;
  std::string status = kIdleStatus;
  std::string notice;
  std::string remoteNotice;
  std::string shownTitle;

  int64_t lastPoll = 0;
  int64_t lastReceive = 0;
  int64_t lastKeepAlive = 0;
  int64_t nextReconnect = 0;
  int64_t lastUpdate = 0;
  int64_t lastCheckpointAttempt = 0;
  int64_t noticeTime = 0;
  int64_t remoteNoticeExpiry = 0;
  LanLinkState lastLinkState = LanLinkState::Idle;

  // Host: each a notification frame's payload, waiting for the next campaign update.
  std::vector<Bytes> notificationQueue;
};

struct LanGameOptions {
  // Null: the installed store (no store: every setting at its default).
  minwin::ConfigStore* config = nullptr;
  // Null: the steady clock. Must outlive the session.
  LanClock* clock = nullptr;
  // The application's saved-games folder, asked at every reset.
  std::function<std::string()> savedGamesFolder;
  // Where the "LAN: " lines (a connection's end, an outcome that did not go) go; null: standard error.
  std::function<void(const std::string& line)> errorLog;
};

class LanGame final : public app::LanSession {
 public:
  explicit LanGame(LanGameOptions options = {});
  ~LanGame() override;
  LanGame(const LanGame&) = delete;
  LanGame& operator=(const LanGame&) = delete;

  bool Host(const std::string& campaign_name, uint16_t port);
  bool Join(const std::string& host_address, uint16_t port);
  bool StartDiscovery(uint16_t port);
  std::vector<DiscoveredHost> ListHosts() const;
  // Tells a connected peer that this computer leaves, then starts afresh; the title goes back to normal.
  void Shutdown() override;

  void PollFrame(app::QorvessanApplication& application) override;
  void PollFrame(app::LanApplication& application);
  bool CanStepGame() override;
  void EndFrame(app::QorvessanApplication& application) override;
  void EndFrame(app::LanApplication& application);

  // ---- the lobby, the start and the resume ----
  void SetReady(bool ready);
  // Host only, in the lobby, with every value in range; a seed of 0 is drawn. Both players must select
  // Ready again.
  void SetCampaignSettings(const LanCampaignSettings& settings);
  bool StartCampaign(app::LanApplication& application);
  bool ResumeCampaign(app::LanApplication& application, const std::string& checkpoint_path);

  // ---- a running campaign ----
  // Guest: the player's order goes to the host instead of local delivery; true when it was taken.
  bool Submit(std::unique_ptr<MessageBase>& message, int32_t side) override;
  // Host: the guest side's notification is queued for the next update; true when it was taken (and
  // deleted).
  bool ForwardNotification(std::unique_ptr<NotifPayload>& payload);
  void SendCampaignOutcome(int32_t phase) override;
  std::unique_ptr<PlayerController> CreateLanPlayer(int32_t side) override;
  // The lobby window over this session (lan_lobby_window.cpp).
  std::unique_ptr<ui::QorWindow> CreateLobbyWindow(app::QorvessanApplication& application, int32_t x, int32_t y,
                                                   int32_t width, int32_t height) override;

  // ---- battles (lan_battle_decision.cpp) ----
  // Host: the guest side's LAN player asks its player how to fight (phase 0) or to confirm the result
  // (phase 1). False when refused or when the request could not go.
  bool BeginBattleDecision(int32_t request_tick, uint32_t system_key, uint32_t phase);
  // Guest: sends the local human's answer to the pending request when it is valid and not sent yet; true
  // when it is sent (or was already).
  bool SendBattleDecision();

  // ---- checkpoints (lan_checkpoints.cpp) ----
  // F8 and the options menu: a checkpoint at the next step boundary (the guest asks the host for one).
  bool SaveCheckpointNow(app::LanApplication& application, bool automatic);
  bool SaveCheckpointNow(app::QorvessanApplication& application, int32_t automatic) override;
  // The host leaves a running campaign: a manual checkpoint at once, in strategic play only.
  bool SaveCheckpointOnLeave(app::LanApplication& application);
  bool SaveCheckpointOnLeave(app::QorvessanApplication& application) override;
  std::vector<CheckpointListEntry> ListCheckpoints() const;
  // The folder ListCheckpoints reads.
  const std::string& SaveFolder() const { return record_->saveFolder; }
  // The same checkpoints as the options screen lists them.
  std::vector<app::LanCheckpointRow> CheckpointRows() override;

  void TogglePause();
  void RetryConnection() override;
  void SetNotice(const std::string& text);
  // One received frame, as PollFrame hands it on.
  void HandleFrame(uint32_t type, ByteSpan payload);

  bool IsActive() override { return record_->active; }
  bool IsHost() const { return record_->active && record_->hosting; }
  bool IsGuest() const { return record_->active && !record_->hosting; }
  bool IsHosting() override { return IsHost(); }
  bool IsCampaignRunning() override { return record_->campaignRunning; }
  bool IsPaused() const { return record_->paused; }
  bool IsLocallyReady() const { return record_->localReady; }
  bool IsPeerReady() const { return record_->peerReady; }
  bool IsLinkUp() const;
  bool HasEnded() const;
  const LanCampaignSettings& GetSettings() const { return record_->settings; }
  const std::string& GetStatusText() const { return record_->status; }
  const std::string& GetNoticeText() const { return record_->notice; }
  uint16_t GetPort() const { return record_->port; }
  uint64_t AcceptedOrderCount() const { return record_->acceptedOrders; }
  uint32_t ReplicaTick() const { return record_->replicaTick; }
  // The record itself: what the lobby and the campaign hooks work on.
  LanGameState& Record() { return *record_; }
  const LanGameState& Record() const { return *record_; }

 private:
  std::unique_ptr<LanGameState> NewRecord();
  // Ends the connection with a visible reason; with `tell`, the peer gets the reason first.
  void SetSessionError(const std::string& text, bool tell);
  // A "LAN: " line to the options' sink or standard error.
  void WriteLog(const std::string& line);
  bool Send(LanFrameType type, ByteSpan payload);
  // Reads the fingerprint into the record; false (the session ended with the reason) when it fails.
  bool TakeFingerprint();
  std::string ConnectedStatusText() const;
  void RefreshIndicators(int32_t side);
  void OnNewConnection();
  void SendHello();
  void SendSettings();
  void Supervise(int64_t now);
  void Present(int64_t now);

  void OnHello(ByteSpan payload);
  void OnHelloReply(ByteSpan payload);
  void OnSessionFrame(LanFrameType type, ByteSpan payload);

  // lan_game_campaign.cpp
  GameStepDriver* Driver() const;
  // The running game's step counter; 0 without a game.
  uint32_t GameTick() const;
  // The flow in strategic play and its driver between two steps.
  bool AtStepBoundary() const;
  bool ReadyToStart() const;
  void CompleteCampaignStart();
  void SendCampaignSnapshot();
  void SendCampaignUpdate(int64_t now);
  void OnCampaignSnapshot(const std::string& campaign_id, const std::string& campaign_name, uint32_t paused,
                          ByteSpan snapshot, uint64_t hash);
  void OnSnapshotLoaded();
  void OnCampaignUpdate(ByteSpan replica);
  void OnPlayerOrder(ByteSpan body);
  void OnPlayerNotification(uint32_t code, ByteSpan body);
  void SendNotice(const std::string& text);

  // lan_battle_decision.cpp
  PlayerController* LocalHuman() const;
  // Host: the update, the queued notifications and then the request, on a connected link.
  bool SendBattleDecisionRequest();
  // Host: the flow stands waiting for exactly the pending decision.
  bool FlowAwaitsBattleDecision() const;
  void OnBattleDecisionRequest(ByteSpan payload);
  void OnBattleDecisionResponse(ByteSpan payload);

  // lan_checkpoints.cpp
  bool SaveCheckpoint(bool automatic, bool step_boundary);
  // Host, in EndFrame: a requested checkpoint once the flow is between steps, at most every 2 s.
  void RunQueuedCheckpoint(int64_t now);
  // Host, in PollFrame: counts the time both players could play towards the next automatic checkpoint.
  void CountAutosaveTime(int64_t elapsed);
  void OnSaveRequest();
  void OnCheckpointCopy(ByteSpan payload);

  LanGameOptions options_;
  LanClock* clock_;
  std::random_device random_;
  GameDataFingerprint fingerprint_;
  std::unique_ptr<LanGameState> record_;
  // The application of the running frame (and of the last one, for the hooks without an argument).
  app::LanApplication* app_ = nullptr;
};

// The application's session, or null outside a QorvessanApplication or without one installed.
LanGame* CurrentLanGame();

}  // namespace qor::net

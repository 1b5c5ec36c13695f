// The LAN session: set-up, the dispatcher of received frames, connection supervision, pause and what the
// player sees.
#include "net/lan_game.h"

#include <charconv>
#include <system_error>
#include <cstdio>
#include <exception>
#include <optional>
#include <utility>

#include "app/app_globals.h"
#include "app/native_host.h"
#include "app/qorvessan_application.h"
#include "core/base/fnv1a64.h"
#include "flow/battle_flow.h"
#include "sim/game_step_driver.h"
#include "minwin/config_store.h"
#include "minwin/module_cache.h"

namespace qor::net {

namespace {

constexpr const char* kInvalidMessage = "Invalid network message.";
// Upper bounds handed to Flush before the link goes away: a short one for the reason of an error,
// a longer one for the Leave frame of an orderly exit.
constexpr int kErrorFlushMs = 150;
constexpr int kLeaveFlushMs = 1500;

// The limit itself still counts as in time: at 3000000000 ns of silence the peer passes the
// kLanAliveNs test, at 3000000001 it fails.
bool Lapsed(int64_t now, int64_t since, int64_t limit) { return now - since > limit; }

// The peer's words reach the status line, the window title and the terminal: no control character of
// theirs may move the cursor or start an escape sequence there.
std::string PeerText(std::string text) {
  for (char& c : text) {
    // Without the unsigned cast, a platform with signed char would see bytes from 0x80 up as
    // negative, below 0x20, and blank out UTF-8 letters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  }
  return text;
}

}  // namespace

int64_t ParseAutosaveSeconds(const std::string& text) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  // The whole text must be consumed, so "300s" and " 300" give the default just as an empty text,
  // "0", "3601" or an overflowing number do. "3600" is the largest value kept.
  if (error != std::errc() || at != end || value < 1 || value > 3600) return kDefaultAutosaveSeconds;
  return value;
}

// clock_ is chosen from options_, not from the moved-from parameter; this works because options_
// is declared before clock_ and so is initialised first. NewRecord needs both, hence the record is
// built in the body.
LanGame::LanGame(LanGameOptions options)
    : options_(std::move(options)), clock_(options_.clock != nullptr ? options_.clock : &DefaultLanClock()) {
  record_ = NewRecord();
}

LanGame::~LanGame() = default;

std::unique_ptr<LanGameState> LanGame::NewRecord() {
  auto record = std::make_unique<LanGameState>();
  record->link = LanTransport::Create(clock_);
  record->discovery = LanTransport::Create(clock_);
  record->replica = CreateWorldReplicaState();
  const minwin::ConfigStore* config = options_.config != nullptr ? options_.config : minwin::GetConfigStore();
  const std::string folder = config != nullptr ? config->Get("multiplayer_save_dir", "") : std::string();
  if (!folder.empty()) {
    record->saveFolder = folder;
  } else {
    const std::string saved = options_.savedGamesFolder != nullptr ? options_.savedGamesFolder() : std::string();
    record->saveFolder = minwin::JoinPath(saved, "Multiplayer");
  }
  const std::string seconds = config != nullptr ? config->Get("multiplayer_autosave_seconds", "300") : "300";
  // The timer counts nanoseconds: the default of 300 seconds becomes 300000000000, and the largest
  // accepted setting still fits easily in 64 bits.
  record->autosave.Init(ParseAutosaveSeconds(seconds) * 1000000000);
  const int64_t now = clock_->Now();
  // Every interval starts from now. Left at zero, the first frame would measure its elapsed time
  // and silence from the clock's origin.
  record->lastPoll = record->lastReceive = record->lastKeepAlive = record->nextReconnect = now;
  record->lastUpdate = record->lastCheckpointAttempt = now;
  return record;
}

// Stricter than a connected link: the identity check must have passed, the peer must have been
// heard lately, and a guest must not still be waiting for the host's campaign. CanStepGame uses it
// to hold the host's simulation.
bool LanGame::IsLinkUp() const {
  const LanGameState& s = *record_;
  return s.handshakeDone && s.peerAlive && !s.awaitingCampaign && s.link->State() == LanLinkState::Connected;
}

// A link that is merely closed does not count as ended, because a running campaign waits there for
// a reconnect.
bool LanGame::HasEnded() const {
  return record_->failed || record_->peerLeft || record_->link->State() == LanLinkState::Failed;
}

bool LanGame::Send(LanFrameType type, ByteSpan payload) {
  return record_->link->SendFrame(static_cast<uint32_t>(type), payload);
}

void LanGame::SetNotice(const std::string& text) {
  record_->notice = text;
  record_->noticeTime = clock_->Now();
}

// campaignRunning is left alone, so an error in a running campaign stops its play without
// discarding it. The ready flags and snapshot flags do go, since they were agreed over the
// connection that ends here.
void LanGame::SetSessionError(const std::string& text, bool tell) {
  LanGameState& s = *record_;
  s.status = text;
  s.failed = true;
  s.localReady = s.peerReady = s.handshakeDone = s.peerAlive = false;
  s.awaitingSnapshotAck = s.snapshotPending = false;
  if (tell) {
    // The reason has to be sent and flushed before Disconnect below. A text that cannot be encoded
    // is skipped, and the connection ends all the same.
    if (const std::optional<Bytes> payload = EncodeTextPayload(text); payload.has_value()) {
      Send(LanFrameType::SessionError, *payload);
      s.link->Flush(kErrorFlushMs);
    }
  }
  s.link->Disconnect();
  WriteLog("LAN: " + text + "\n");
}

void LanGame::WriteLog(const std::string& line) {
  if (options_.errorLog != nullptr) {
    options_.errorLog(line);
  } else {
    std::fputs(line.c_str(), stderr);
  }
}

bool LanGame::TakeFingerprint() {
  const minwin::ConfigStore* config = options_.config != nullptr ? options_.config : minwin::GetConfigStore();
  try {
    record_->gameDataFingerprint = fingerprint_.Compute(config != nullptr ? config->GetInstallDir() : std::string(),
                                                        config != nullptr ? config->GetDataDir() : std::string());
  } catch (const std::exception& error) {
    // Host and Join take the fingerprint before they open the link, so there is no peer to tell.
    SetSessionError(error.what(), false);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Starting and ending

bool LanGame::Host(const std::string& campaign_name, uint16_t port) {
  Shutdown();
  // The reference is taken after Shutdown on purpose: Shutdown replaces the record, and an earlier
  // reference would dangle.
  LanGameState& s = *record_;
  s.active = s.hosting = true;
  s.campaignName = campaign_name.empty() ? std::string(kDefaultCampaignName) : campaign_name.substr(0, kMaxCampaignNameBytes);
  s.port = port;
  // OnHello compares the session id when a guest rejoins a running campaign; the campaign id
  // travels with the snapshot, and a guest already in a campaign refuses one with a different id.
  s.sessionId = MakeSessionId(random_);
  s.campaignId = MakeSessionId(random_);
  // The mask keeps 31 bits, so a draw of 0xFFFFFFFF becomes 0x7FFFFFFF and the seed never turns
  // negative in a signed 32-bit integer.
  s.settings.seed = random_() & 0x7FFFFFFFu;
  if (!TakeFingerprint()) return false;
  if (!s.link->Host(s.campaignName, port)) {
    SetSessionError(s.link->LastError(), false);
    return false;
  }
  // The port the link reports replaces the requested one, so the status text and GetPort name the
  // port it listens on.
  s.port = s.link->ListenPort();
  s.status = "Hosting on port " + std::to_string(s.port) + ". Waiting for the other player.";
  return true;
}

// The session id stays empty until the host's HelloReply supplies one. Address and port are kept
// in the record because Supervise reconnects with them.
bool LanGame::Join(const std::string& host_address, uint16_t port) {
  Shutdown();
  LanGameState& s = *record_;
  s.active = true;
  s.hostAddress = host_address;
  s.port = port;
  if (!TakeFingerprint()) return false;
  if (!s.link->Connect(host_address, port)) {
    SetSessionError(s.link->LastError(), false);
    return false;
  }
  s.status = "Connecting to " + host_address + "...";
  return true;
}

// The scanner is a transport of its own, polled even while no session is active. Host, Join and
// Shutdown build a new record with a new scanner, so discovery must be started again after them.
bool LanGame::StartDiscovery(uint16_t port) { return record_->discovery->StartDiscovery(port); }

std::vector<DiscoveredHost> LanGame::ListHosts() const { return record_->discovery->DiscoveredHosts(); }

void LanGame::Shutdown() {
  if (record_->link->State() == LanLinkState::Connected) {
    Send(LanFrameType::Leave, {});
    // The Leave frame must be flushed here, because the link is destroyed with the old record a
    // few lines below.
    record_->link->Flush(kLeaveFlushMs);
  }
  // Read before the record is replaced, since a new record has no shown title.
  const bool titled = !record_->shownTitle.empty();
  record_ = NewRecord();
  if (titled && app_ != nullptr) app_->LanSetTitle(app_->LanNormalTitle());
  // The application may go after this (its teardown ends the session); the next frame names it again.
  app_ = nullptr;
}

void LanGame::RetryConnection() {
  LanGameState& s = *record_;
  if (!s.campaignRunning) return;
  s.link->Disconnect();
  // peerLeft has to be cleared too: while it is set, Supervise returns before its reconnect
  // attempt.
  s.handshakeDone = s.peerAlive = s.failed = s.peerLeft = false;
  s.awaitingCampaign = !s.hosting;
  // Makes the guest's attempt due at once, so the next Supervise that finds the link closed
  // connects without waiting out the reconnect interval.
  s.nextReconnect = clock_->Now();
  s.status = "Reconnecting. Campaign paused until both players are ready.";
}

// ---------------------------------------------------------------------------------------------
// The frame loop

void LanGame::PollFrame(app::QorvessanApplication& application) { PollFrame(static_cast<app::LanApplication&>(application)); }

// One frame runs in a fixed order: poll the link, notice a new connection, handle received frames,
// check the timeouts, send what became due, then refresh the display. Each stage relies on flags
// the earlier ones have settled.
void LanGame::PollFrame(app::LanApplication& application) {
  app_ = &application;
  record_->discovery->Poll();
  if (!record_->active) return;
  LanGameState& s = *record_;
  const int64_t now = clock_->Now();
  const int64_t elapsed = now - s.lastPoll;
  s.lastPoll = now;
  // Taken before the poll, so a link that comes up or drops anywhere in this frame shows as a
  // difference at the end and refreshes the indicators.
  const bool was_up = IsLinkUp();
  s.link->Poll();
  if (s.hosting && s.battlePending && application.LanFlowState() == kFlowStrat) s.battlePending = false;
  // Acts only on the change to Connected, and before the hello below, because OnNewConnection
  // clears helloSent and thereby lets the guest introduce itself on each new connection.
  if (s.link->State() == LanLinkState::Connected && s.lastLinkState != LanLinkState::Connected) OnNewConnection();
  if (!s.hosting && s.link->State() == LanLinkState::Connected && !s.helloSent) SendHello();
  s.lastLinkState = s.link->State();
  // Frames already received are still handled after the link has closed, so a Leave that arrives
  // together with the disconnect is not lost. The loop stops once the session has failed, the link
  // is down and the handshake is gone.
  while (!(!s.handshakeDone && s.link->State() != LanLinkState::Connected && s.failed)) {
    std::optional<LanFrame> frame = s.link->PopFrame();
    if (!frame.has_value()) break;
    s.lastReceive = clock_->Now();
    const bool lapsed = !s.peerAlive;
    s.peerAlive = true;
    // The first frame after a silence takes back the "Waiting for the other computer" text, unless
    // a snapshot or a battle decision still has its own status to show.
    if (lapsed && s.campaignRunning && s.handshakeDone && !s.awaitingSnapshotAck && !s.battlePending) {
      s.status = ConnectedStatusText();
    }
    HandleFrame(frame->type, frame->payload);
    if (s.pendingOutcome != 0) {
      const uint32_t phase = s.pendingOutcome;
      // Cleared before the switch so that the outcome is acted on once. The frame ends right after
      // it, and nothing in the record is touched again.
      s.pendingOutcome = 0;
      application.LanSwitchPhase(static_cast<int32_t>(phase));
      return;
    }
  }
  // Sends only an answer that changed, so asking every frame costs nothing.
  if (!s.hosting && s.battlePending) SendBattleDecision();
  // The clock is read again because the frames handled above stamped lastReceive later than now
  // was taken, and loading a snapshot may have used up time.
  Supervise(clock_->Now());
  if (s.startPending) CompleteCampaignStart();
  // A snapshot requested in the middle of a step waits here until the driver stands between two
  // steps.
  if (s.hosting && s.snapshotPending && s.link->State() == LanLinkState::Connected && s.handshakeDone &&
      AtStepBoundary()) {
    SendCampaignSnapshot();
  }
  CountAutosaveTime(elapsed);
  // The two sides add up to 3: with the host on side 1 the guest's is 2, and with the host on 2 it
  // is 1.
  if (s.campaignRunning && IsLinkUp() != was_up) RefreshIndicators(s.hosting ? s.settings.side : 3 - s.settings.side);
  Present(clock_->Now());
  if (!s.hosting && s.campaignRunning) application.LanPollPlayers();
}

bool LanGame::CanStepGame() {
  const LanGameState& s = *record_;
  if (!s.active) return true;
  if (!s.hosting) return false;
  if (!s.campaignRunning) return true;
  // The host stands still until the guest confirms the snapshot; SnapshotLoaded requires GameTick
  // to equal the snapshot's tick, so a step in between would make a correct answer fail.
  if (s.awaitingSnapshotAck) return false;
  // A step already begun may finish even when the link drops or the pause is set, so the driver
  // can reach a boundary.
  if (app_ != nullptr && app_->LanFlowState() == kFlowStrat && app_->LanStepInProgress()) return true;
  // A pending snapshot also allows stepping without the link, because it can only go out at a step
  // boundary.
  return (IsLinkUp() || s.snapshotPending) && !s.paused;
}

void LanGame::OnNewConnection() {
  LanGameState& s = *record_;
  // Restarts the silence count, so the time spent disconnected does not use up the five seconds
  // allowed for the hello.
  s.lastReceive = clock_->Now();
  s.helloSent = s.peerAlive = s.handshakeDone = s.failed = false;
  if (!s.hosting) {
    // A returning guest's copy of the campaign may be out of date, so its link does not count as
    // up until the host has sent the current state.
    if (s.campaignRunning) s.awaitingCampaign = true;
    s.battleRequestSeen = false;
  }
}

void LanGame::SendHello() {
  LanGameState& s = *record_;
  LanHello hello;
  hello.buildId = LanBuildId();
  hello.fingerprint = s.gameDataFingerprint;
  hello.sessionId = s.sessionId;
  if (const std::optional<Bytes> payload = EncodeHello(hello)) Send(LanFrameType::Hello, *payload);
  // Set even when nothing could be sent: there is one attempt per connection, and without a reply
  // the hello limit in Supervise ends it.
  s.helloSent = true;
}

void LanGame::SendSettings() {
  LanPayloadWriter writer;
  WriteCampaignSettings(writer, record_->settings);
  writer.U32(record_->localReady ? 1 : 0);
  if (writer.good()) Send(LanFrameType::CampaignSettings, writer.bytes());
}

// Keep-alives go out about once a second, so in normal play the peer is never silent for long.
// More than 3 s of silence pauses the campaign and more than 10 s ends the connection; before the
// handshake the limit is 5 s.
void LanGame::Supervise(int64_t now) {
  LanGameState& s = *record_;
  if (s.link->State() == LanLinkState::Connected) {
    if (s.handshakeDone && Lapsed(now, s.lastReceive, kLanSilenceLimitNs)) {
      SetSessionError("The other computer stopped responding.", false);
    } else if (!s.handshakeDone && Lapsed(now, s.lastReceive, kLanHelloLimitNs)) {
      SetSessionError("Connection check timed out.", false);
    } else {
      if (now - s.lastKeepAlive >= kLanKeepAliveNs) {
        // Before the handshake the peer's HandleFrame would refuse a keep-alive and end the
        // session, so only the timer moves on.
        if (s.handshakeDone) Send(LanFrameType::KeepAlive, {});
        s.lastKeepAlive = now;
      }
      if (Lapsed(now, s.lastReceive, kLanAliveNs)) {
        s.peerAlive = false;
        if (s.campaignRunning) s.status = "Waiting for the other computer. Campaign paused.";
      }
    }
  }
  // Read again, because an error raised above has just disconnected the link.
  const LanLinkState state = s.link->State();
  if (state != LanLinkState::Closed && state != LanLinkState::Failed) return;
  s.peerAlive = s.handshakeDone = s.awaitingSnapshotAck = s.snapshotPending = false;
  // After a deliberate leave or a rejection the guest does not reconnect by itself, and the status
  // keeps the reason.
  if (s.peerLeft) return;
  if (s.campaignRunning) {
    s.status = "Connection lost. Campaign paused; waiting to reconnect (F9 to retry).";
    if (!s.hosting && now >= s.nextReconnect) {
      // The link may have been lost after PollFrame recorded it as Connected. Without this, a
      // connection completed by the next poll would look like the old one, and OnNewConnection
      // would not run.
      if (s.link->Connect(s.hostAddress, s.port)) s.lastLinkState = LanLinkState::Connecting;
      s.nextReconnect = now + kLanReconnectNs;
    }
    return;
  }
  s.localReady = s.peerReady = false;
  if (state == LanLinkState::Failed) {
    s.failed = true;
    if (!s.link->LastError().empty()) s.status = s.link->LastError();
  } else if (!s.failed) {
    // Reached only without an earlier failure, so the text of an error stays visible instead of
    // being replaced by this one.
    s.status = s.hosting ? "Waiting for the other player." : "Connection closed. Join the game again.";
  }
}

std::string LanGame::ConnectedStatusText() const {
  if (record_->paused) return "Campaign paused. Press Pause or 0 to resume.";
  return record_->hosting ? "Both players connected." : "Connected to host.";
}

void LanGame::RefreshIndicators(int32_t side) {
  if (app_ != nullptr) app_->LanUpdateIndicators(side, record_->paused, IsLinkUp(), true);
}

void LanGame::Present(int64_t now) {
  LanGameState& s = *record_;
  std::string title = "Qorvessan | " + s.status;
  if (!s.notice.empty()) title += " | " + s.notice;
  if (title != s.shownTitle) {
    s.shownTitle = title;
    if (app_ != nullptr) app_->LanSetTitle(title);
  }
  if (app_ == nullptr) return;
  std::string line;
  // Anything that holds up play takes the line first, then the host's notice, then the local one.
  // With none of them an empty line is passed on.
  if (!IsLinkUp() || s.paused || s.awaitingSnapshotAck || s.snapshotPending || s.battlePending) {
    line = s.status;
  } else if (now < s.remoteNoticeExpiry) {
    // This strict test against 6000000000 ns and the inclusive one below against 5999999999 give
    // both kinds of notice the same span.
    line = s.remoteNotice;
  } else if (!s.notice.empty() && s.noticeTime != 0 && now - s.noticeTime <= kLanNoticeNs) {
    line = s.notice;
  }
  app_->LanSetStatusLine(line);
}

void LanGame::TogglePause() {
  LanGameState& s = *record_;
  if (!s.campaignRunning) return;
  // The guest changes nothing itself: it sends an empty request, and its pause follows the value
  // the host sends back.
  if (!s.hosting) {
    Send(LanFrameType::PauseState, {});
    return;
  }
  s.paused = !s.paused;
  s.status = ConnectedStatusText();
  Send(LanFrameType::PauseState, EncodeU32Payload(s.paused ? 1 : 0));
  RefreshIndicators(s.settings.side);
}

// ---------------------------------------------------------------------------------------------
// The dispatcher

void LanGame::HandleFrame(uint32_t type, ByteSpan payload) {
  LanGameState& s = *record_;
  // Checked before the handshake, since a host that refuses a hello answers with this frame. The
  // error is not sent back, or the two computers would answer each other's errors.
  if (type == static_cast<uint32_t>(LanFrameType::SessionError)) {
    LanPayloadReader reader(payload);
    std::string text = PeerText(reader.String(kMaxLanText));
    if (!reader.Finished() || text.empty()) text = "Connection rejected.";
    // For the guest a rejection is final until a retry: this flag stops the automatic reconnect in
    // Supervise.
    if (!s.hosting) s.peerLeft = true;
    SetSessionError(text, false);
    return;
  }
  if (s.hosting && type == static_cast<uint32_t>(LanFrameType::Hello)) {
    // A guest says hello once per connection: another one would make the host serialise and send the
    // whole campaign again for each, so it is refused, and a snapshot goes at most once per connection.
    if (s.handshakeDone) return SetSessionError(kInvalidMessage, true);
    return OnHello(payload);
  }
  if (!s.hosting && type == static_cast<uint32_t>(LanFrameType::HelloReply)) return OnHelloReply(payload);
  if (!s.handshakeDone) return SetSessionError("The other player did not complete the connection check.", true);
  // The range check comes before the cast to the enum in the call below.
  if (type < kFirstSessionFrameType || type > kLastSessionFrameType) {
    return SetSessionError("Unsupported network message.", true);
  }
  OnSessionFrame(static_cast<LanFrameType>(type), payload);
}

void LanGame::OnHello(ByteSpan payload) {
  LanGameState& s = *record_;
  const std::optional<LanHello> hello = DecodeHello(payload);
  // A hello that cannot be decoded is reported as a version difference as well.
  if (!hello.has_value() || hello->version != kLanProtocolVersion || hello->buildId != LanBuildId()) {
    return SetSessionError("Game versions differ. Install the same build on both computers.", true);
  }
  if (hello->fingerprint != s.gameDataFingerprint) {
    return SetSessionError("Game data differs. Use matching game data and rules on both computers.", true);
  }
  // Only a running campaign is tied to its guest. A newly joined guest sends an empty session id,
  // which passes in the lobby and is refused here.
  if (s.campaignRunning && hello->sessionId != s.sessionId) {
    return SetSessionError("This campaign is in progress. Rejoin from the original game window.", true);
  }
  s.handshakeDone = s.peerAlive = true;
  s.failed = false;
  LanHelloReply reply;
  reply.sessionId = s.sessionId;
  reply.campaignInProgress = s.campaignRunning ? 1 : 0;
  reply.lastAcceptedOrderSerial = s.lastAcceptedOrderSerial;
  // The reply must go before the settings and any snapshot, because the guest refuses session
  // frames until it has handled the reply.
  if (const std::optional<Bytes> bytes = EncodeHelloReply(reply)) Send(LanFrameType::HelloReply, *bytes);
  SendSettings();
  if (!s.campaignRunning) {
    s.status = "Player connected. Choose settings, then both select Ready.";
  } else {
    // A rejoin: the guest gets the current campaign (after the step in progress, when there is one); a
    // flow that waits for the guest's battle answer asks for it again first, or it would wait for ever.
    if (FlowAwaitsBattleDecision() && !SendBattleDecisionRequest()) return;
    SendCampaignSnapshot();
  }
}

void LanGame::OnHelloReply(ByteSpan payload) {
  LanGameState& s = *record_;
  const std::optional<LanHelloReply> reply = DecodeHelloReply(payload);
  // The host cannot have accepted more orders than this guest sent. With 7 sent, a reply of 5 fits
  // and one of 8 is refused.
  const bool rejoin_fits = !s.campaignRunning ||
                           (reply.has_value() && reply->sessionId == s.sessionId && reply->campaignInProgress == 1 &&
                            reply->lastAcceptedOrderSerial <= s.lastSentOrderSerial);
  if (!reply.has_value() || !rejoin_fits) return SetSessionError("Invalid session reply.", true);
  s.sessionId = reply->sessionId;
  // Winds the numbering back to what the host has: after a reply of 5, the only serial the host
  // takes next is 6.
  s.lastSentOrderSerial = reply->lastAcceptedOrderSerial;
  s.awaitingCampaign = reply->campaignInProgress == 1;
  s.handshakeDone = s.peerAlive = true;
  s.failed = false;
  s.status = s.awaitingCampaign ? "Receiving the current campaign..." : "Connected. Choose Ready when you are ready to play.";
}

void LanGame::OnSessionFrame(LanFrameType type, ByteSpan payload) {
  LanGameState& s = *record_;
  LanPayloadReader reader(payload);
  // Refuses with the text unless the condition holds; answers whether it held.
  auto require = [&](bool condition, const char* text) {
    if (!condition) SetSessionError(text, true);
    return condition;
  };
  // Rejects payloads that are cut short or carry extra bytes.
  auto finish = [&] { require(reader.Finished(), kInvalidMessage); };
  switch (type) {
    case LanFrameType::CampaignSettings: {
      if (!require(!s.hosting, "Invalid campaign settings.")) return;
      if (!require(ReadCampaignSettings(reader, s.settings), "Invalid campaign settings.")) return;
      const uint32_t host_ready = reader.U32();
      if (!require(host_ready <= 1, "Invalid campaign settings.")) return;
      s.peerReady = host_ready == 1;
      // New settings withdraw the guest's own Ready, and the answer below tells the host, so
      // nobody starts under settings they have not agreed to.
      s.localReady = false;
      Send(LanFrameType::ReadyState, EncodeU32Payload(0));
      return finish();
    }
    case LanFrameType::ReadyState: {
      const uint32_t ready = reader.U32();
      if (!require(ready <= 1, "Invalid ready state.")) return;
      s.peerReady = ready == 1;
      return finish();
    }
    case LanFrameType::CampaignSnapshot: {
      // The order of the tests matters: a host reads nothing, and the settings are read only after
      // the version proved to be 1.
      const bool readable = !s.hosting && reader.U32() == 1 && ReadCampaignSettings(reader, s.settings);
      if (!require(readable, "Unsupported campaign snapshot.")) return;
      const std::string id = reader.String(kMaxLanText);
      const std::string name = reader.String(kMaxLanText);
      const uint32_t paused = reader.U32();
      const ByteSpan snapshot = reader.Blob(kMaxLanBlob);
      const uint64_t hash = reader.U64();
      // The hash is computed over the bytes received and compared with the one the host sent. A
      // first snapshot may bring any non-empty campaign id; during a campaign it must be the same
      // one.
      const bool whole = reader.Finished() && !snapshot.empty() && paused <= 1 && !id.empty() &&
                         (!s.campaignRunning || id == s.campaignId) && hash == Fnv1a64(snapshot);
      if (require(whole, "The campaign snapshot is incomplete.")) OnCampaignSnapshot(id, name, paused, snapshot, hash);
      return;
    }
    case LanFrameType::SnapshotLoaded: {
      const uint32_t tick = reader.U32();
      const uint64_t hash = reader.U64();
      // The guest echoes the tick and hash of the snapshot it loaded. An answer nobody is waiting
      // for, or one for an earlier snapshot, ends the session.
      const bool same = s.hosting && s.awaitingSnapshotAck && tick == s.snapshotTick && hash == s.snapshotHash &&
                        GameTick() == s.snapshotTick;
      if (!require(same, "The other player loaded a different campaign state.")) return;
      if (require(reader.Finished(), kInvalidMessage)) OnSnapshotLoaded();
      return;
    }
    case LanFrameType::CampaignUpdate:
      if (require(!s.hosting && s.campaignRunning && Driver() != nullptr, "Unexpected campaign update.")) {
        OnCampaignUpdate(payload);
      }
      return;
    case LanFrameType::PlayerOrder: {
      const uint64_t serial = reader.U64();
      const ByteSpan body = reader.Blob(kMaxLanBody);
      // Serials must follow without gaps or repeats: after 5 only 6 is taken, while a second 5 or
      // a 7 ends the session. The body needs at least four bytes.
      if (require(s.hosting && serial == s.lastAcceptedOrderSerial + 1 && body.size() > 3 && s.campaignRunning &&
                      reader.Finished(),
                  "Invalid player order.")) {
        s.lastAcceptedOrderSerial = serial;
        OnPlayerOrder(body);
      }
      return;
    }
    case LanFrameType::PlayerNotification: {
      if (!require(!s.hosting, "Unexpected player notification.")) return;
      const uint32_t code = reader.U32();
      // Code 0 marks a plain text from the host, which also becomes the status; other codes carry
      // a binary body for OnPlayerNotification.
      if (code == 0) {
        const std::string text = PeerText(reader.String(kMaxLanText));
        if (!require(reader.Finished(), kInvalidMessage)) return;
        s.remoteNotice = s.status = text;
        s.remoteNoticeExpiry = clock_->Now() + kRemoteNoticeNs;
        return;
      }
      const ByteSpan body = reader.Blob(kMaxLanBody);
      if (require(reader.Finished(), "Invalid campaign notification.")) OnPlayerNotification(code, body);
      return;
    }
    case LanFrameType::PauseState:
      if (s.hosting) {
        // A request is empty: anything else is refused before the pause changes.
        if (!require(payload.empty(), kInvalidMessage)) return;
        s.paused = !s.paused;
        Send(LanFrameType::PauseState, EncodeU32Payload(s.paused ? 1 : 0));
      } else {
        const uint32_t paused = reader.U32();
        if (!require(paused <= 1, "Invalid pause state.")) return;
        if (!require(reader.Finished(), kInvalidMessage)) return;
        // The guest takes over the host's value rather than toggling, so the two pause flags
        // cannot drift apart.
        s.paused = paused == 1;
      }
      s.status = ConnectedStatusText();
      RefreshIndicators(s.hosting ? s.settings.side : 3 - s.settings.side);
      return;
    case LanFrameType::SaveRequest:
      if (!require(s.hosting && s.campaignRunning, "Unexpected save request.")) return;
      if (require(reader.Finished(), kInvalidMessage)) OnSaveRequest();
      return;
    case LanFrameType::CheckpointCopy:
      return OnCheckpointCopy(payload);
    case LanFrameType::KeepAlive:
      return finish();
    case LanFrameType::Leave:
      // Set before the session ends, so Supervise neither reconnects nor replaces the text.
      s.peerLeft = true;
      SetSessionError("The other player left. Reconnect or resume a saved checkpoint.", false);
      return;
    case LanFrameType::BattleDecisionRequest:
      return OnBattleDecisionRequest(payload);
    case LanFrameType::BattleDecisionResponse:
      return OnBattleDecisionResponse(payload);
    case LanFrameType::CampaignOutcome: {
      // Only stored here; PollFrame makes the switch once this handler has returned. A
      // pendingOutcome of 0 means there is none.
      const auto phase = static_cast<int32_t>(reader.U32());
      if (!require(!s.hosting && s.campaignRunning && IsGameEndPhase(phase) && reader.Finished(),
                   "Invalid campaign outcome.")) {
        return;
      }
      // The host sends the end as its side sees it.
      s.pendingOutcome = static_cast<uint32_t>(OtherSideEndPhase(phase));
      return;
    }
    // HandleFrame takes SessionError, the host's Hello and the guest's HelloReply before this
    // point. Listing the values without a default lets a compiler warn when a new frame type has
    // no case.
    case LanFrameType::Hello:
    case LanFrameType::HelloReply:
    case LanFrameType::SessionError:
      return;
  }
}

// ---------------------------------------------------------------------------------------------

LanGame* CurrentLanGame() {
  app::QorvessanApplication* application = app::CurrentApplication();
  app::NativeHost* host = application != nullptr ? application->Host() : nullptr;
  // The host hands out its session through an interface, so the cast also gives null when none is
  // installed or when it is of another class.
  return host != nullptr ? dynamic_cast<LanGame*>(host->GetLanSession()) : nullptr;
}

}  // namespace qor::net

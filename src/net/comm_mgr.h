// The communication manager of the classic two-player mode: messages of any length over a DirectPlay-like
// session, split into packets, acknowledged and resent, reassembled and taken per category. This program
// has no such session (the platform's lobby always fails), so the manager runs without a transport and
// answers as one that never connected; a transport is only ever supplied by tests. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "minwin/win32_types.h"
#include "net/classic_comm_wire.h"

namespace qor::net {

// The calls of a DirectPlay session the manager makes. Results are HRESULTs (0 success).
class CommTransport {
 public:
  static constexpr minwin::HRESULT kBusy = static_cast<minwin::HRESULT>(0x8877010E);
  static constexpr minwin::HRESULT kInvalidPlayer = static_cast<minwin::HRESULT>(0x88770096);
  static constexpr minwin::HRESULT kNoMessages = static_cast<minwin::HRESULT>(0x887700BE);

  virtual ~CommTransport();
  // The session's player ids.
  virtual minwin::HRESULT EnumPlayers(std::vector<uint32_t>* ids) = 0;
  // To player id 0 means to every player.
  virtual minwin::HRESULT Send(uint32_t from, uint32_t to, uint32_t flags, const uint8_t* data, uint32_t size) = 0;
  // The next message for any local player into `data` (capacity `*size`, then its length); `*from` 0 is
  // the session itself. kNoMessages when none waits.
  virtual minwin::HRESULT Receive(uint32_t* from, uint8_t* data, uint32_t* size) = 0;
  virtual minwin::HRESULT DestroyPlayer(uint32_t id) = 0;
  virtual minwin::HRESULT Close() = 0;
  // The references left.
  virtual uint32_t Release() = 0;
};

// What a lobby launch obtained.
struct LobbyConnection {
  bool connected = false;
  bool joining = false;
};

class CommMgr {
 public:
  // Result codes of the send and flush operations.
  enum Result : int32_t {
    kDone = 0,
    kNoTransport = 1,
    kNoSuchPlayer = 11,
    kBufferFull = 12,
    kLocalPlayer = 13,
    kTransportGone = 14,
    kNothingToSend = 16,
  };
  // Player notices: lost, left without a word, quit the session.
  static constexpr int32_t kPlayerLost = 1;
  static constexpr int32_t kPlayerLeftUnexcused = 3;
  static constexpr int32_t kPlayerQuitSession = 4;
  static constexpr uint32_t kResendDelay = 1000;
  static constexpr uint32_t kPingAfter = 29999;
  static constexpr uint32_t kDropAfterPing = 89999;
  static constexpr uint32_t kUnusedId = 0xFFFFFFFF;
  // What a peer can make this computer hold: received packets waiting for their message, remembered
  // packet ids, and the transport messages and packets one call takes.
  static constexpr size_t kMaxHeldPackets = 1024;
  static constexpr size_t kMaxRememberedIds = 65536;
  static constexpr int32_t kMaxReceivesPerCall = 256;

  using Clock = std::function<uint32_t()>;
  // Notice code, player slot; the program's notice window is none, so by default they go nowhere.
  using NoticeSink = std::function<void(int32_t code, int32_t slot)>;

  // Without a clock the platform's GetTickCount.
  explicit CommMgr(Clock clock = {}, NoticeSink notices = {});
  ~CommMgr();
  CommMgr(const CommMgr&) = delete;
  CommMgr& operator=(const CommMgr&) = delete;

  // A session's transport and the local player's id in it, with room for `max_players` (at most 15);
  // enumerates the players. The transport must stay alive until the manager releases it (CleanUp).
  void AttachTransport(CommTransport* transport, uint32_t local_id, uint32_t max_players);

  // Empties the tables and, with a transport, leaves the session and releases it. 1 without a transport;
  // with one, 1 when the release left a reference or the close succeeded.
  int32_t CleanUp();
  // The players of the session into the slots; answers the count.
  uint32_t ResetPlayerList();
  // The lobby launch: 1 when it connected (never here: the platform's lobby cannot be made).
  int32_t ConnectThroughLobby();

  // The message's id (its first packet's), or 0: fewer than two players, nothing to send, a message above
  // kCommMaxMessageBytes, a failed queue or a transport lost during it. Without tracking the answer is 0
  // too.
  uint32_t SendMessage(const uint8_t* data, uint32_t size, uint32_t category, bool track);
  int32_t QueueToAll(CommPacket* packet, bool track);
  int32_t QueueToPlayer(CommPacket* packet, int32_t slot, bool request_ack);
  int32_t Flush(int32_t slot);
  // 1 when the all-players flush succeeded.
  int32_t FlushAll();
  // The next new data packet from the transport, or null; answers pings and acknowledgements on the way
  // and watches the silence of the other players.
  std::unique_ptr<ReceivedPacket> ReceiveIncomingCommPacket();
  int32_t ProcessAck(const ReceivedPacket& ack, int32_t slot);
  int32_t SendAck(const ReceivedPacket& packet);
  void PingOpponents();
  int32_t ResendOverdue();
  void PumpReceive();
  // The next complete message of the category, or null; control messages (category 0) are consumed.
  std::unique_ptr<CommMessageRecord> ReceiveMessage(int32_t category);
  // 1 when the message is a control message (and carried out).
  int32_t EatMessage(const CommMessageRecord& message);
  void ClearCategory(int32_t category);
  int32_t DeActivatePlayer(int32_t slot);
  void PlayerQuitSession();

  bool HasTransport() const { return transport_ != nullptr; }
  uint32_t ActiveCount() const { return active_; }
  uint32_t EnumeratedCount() const { return enumerated_; }
  int32_t LocalIndex() const { return local_index_; }
  uint32_t PlayerId(int32_t slot) const { return player_ids_[static_cast<size_t>(slot & 0xF)]; }
  uint32_t LastRoundTrip() const { return last_round_trip_; }
  uint32_t AckCount() const { return ack_count_; }
  uint32_t AverageRoundTrip() const { return average_round_trip_; }
  bool PingSent() const { return ping_sent_; }
  const LobbyConnection& Lobby() const { return lobby_; }
  void ClearLobbyFlag() { lobby_.connected = false; }
  uint32_t PacketCounter() const { return counter_.Value(); }
  const CommPacketTable& OutgoingPackets() const { return outgoing_; }
  const ReceivedPacketTable& ReceivedPackets() const { return received_; }
  const std::map<uint32_t, std::unique_ptr<PartialMessage>>& PartialMessages() const { return partials_; }
  const std::map<uint32_t, std::unique_ptr<CommOutgoing>>& OutgoingMessages() const { return outgoing_messages_; }
  const SendBuffer& SendBufferOf(int32_t slot) const { return send_buffers_[static_cast<size_t>(slot & 0xF)]; }

 private:
  uint32_t Now() const;
  void Notice(int32_t code, int32_t slot) const;
  void ClearTables();
  int32_t SlotOfId(uint32_t id) const;
  // Appends to the buffer, flushing it once when full.
  int32_t Append(int32_t slot, const CommPacket& packet);
  // Handles one packet of the receive buffer: the packet when it is new data, else null.
  std::unique_ptr<ReceivedPacket> HandlePacket(std::unique_ptr<ReceivedPacket> packet);
  void HandleSystemMessage(const uint8_t* data, uint32_t size, bool* ended);
  // Files the packet under its message; the message when that completed it.
  PartialMessage* AddToPartial(std::unique_ptr<ReceivedPacket> packet);
  // Assembles, removes and answers a complete message (none when it could not be assembled: dropped).
  std::unique_ptr<CommMessageRecord> TakeComplete(uint32_t message_id);
  void Remember(uint32_t id);
  // The packet's slot is done with it: lost or acknowledged everywhere.
  void SettleIfDone(CommPacketTable::iterator packet);

  Clock clock_;
  NoticeSink notices_;
  CommPacketTable outgoing_;
  ReceivedPacketTable received_;
  std::set<uint32_t> received_ids_;
  std::map<uint32_t, std::unique_ptr<PartialMessage>> partials_;
  std::map<uint32_t, std::unique_ptr<CommOutgoing>> outgoing_messages_;
  std::array<uint32_t, kCommSlots> player_ids_{};
  uint32_t enumerated_ = 0;
  uint32_t active_ = 0;
  int32_t local_index_ = -1;
  uint32_t local_id_ = 0;
  uint32_t last_receive_ = 0;
  bool ping_sent_ = false;
  uint32_t last_round_trip_ = 0;
  uint32_t ack_count_ = 0;
  uint32_t total_round_trip_ = 0;
  uint32_t average_round_trip_ = 0;
  std::array<SendBuffer, kCommSlots> send_buffers_;
  ReceiveBuffer receive_buffer_;
  CommTransport* transport_ = nullptr;
  uint32_t max_players_ = 0;
  PacketIdCounter counter_;
  LobbyConnection lobby_;
};

}  // namespace qor::net

/*
 * Runs a multiplayer session over an attached transport, with its own acknowledgement, resending
 * and silence detection. SendMessage splits a message, keeps the packets in outgoing_ and queues
 * them in a buffer, which Flush hands to the transport. ReceiveIncomingCommPacket takes arrivals
 * apart and answers them, AddToPartial gathers the parts, and ReceiveMessage hands out finished
 * messages. Acknowledgements remove packets from outgoing_, while ResendOverdue repeats overdue
 * ones. Many calls can end the session through CleanUp, which empties the tables and nulls
 * transport_, so transport_ has to be tested again before an iterator or packet is touched.
 */
#include "net/comm_mgr.h"

#include <algorithm>
#include <cstring>

#include "minwin/deterministic_clock.h"
#include "minwin/direct_draw.h"
#include "net/byte_codec.h"

namespace qor::net {
namespace {

constexpr uint8_t kAckText[2] = {'!', 0};
constexpr uint8_t kPingText[2] = {'?', 0};
// System messages of the session: a player joined, a player left.
constexpr uint32_t kSystemPlayerCreated = 3;
constexpr uint32_t kSystemPlayerDestroyed = 5;

}  // namespace

CommTransport::~CommTransport() = default;

CommMgr::CommMgr(Clock clock, NoticeSink notices) : clock_(std::move(clock)), notices_(std::move(notices)) {
  player_ids_.fill(kUnusedId);
  player_ids_[kCommAllSlot] = 0;
  last_receive_ = Now();
  for (SendBuffer& buffer : send_buffers_) buffer.Reset();
  receive_buffer_.Reset();
}

CommMgr::~CommMgr() { ClearTables(); }

uint32_t CommMgr::Now() const { return clock_ ? clock_() : static_cast<uint32_t>(minwin::GetTickCount()); }

void CommMgr::Notice(int32_t code, int32_t slot) const {
  if (notices_) notices_(code, slot);
}

void CommMgr::ClearTables() {
  outgoing_.clear();
  received_.clear();
  partials_.clear();
  outgoing_messages_.clear();
}

void CommMgr::AttachTransport(CommTransport* transport, uint32_t local_id, uint32_t max_players) {
  transport_ = transport;
  local_id_ = local_id;
  // The cap of 15 keeps slot 15 free for addressing everybody.
  max_players_ = std::min<uint32_t>(max_players, kCommAllSlot);
  ResetPlayerList();
}

// Ends the session and can be called again: without a transport it only resets the state and
// returns 1. With one, the result is 0 only when Close failed and no reference was left.
int32_t CommMgr::CleanUp() {
  lobby_.connected = false;
  last_receive_ = Now();
  ping_sent_ = false;
  counter_.Set(0);
  received_ids_.clear();
  enumerated_ = 0;
  active_ = 0;
  ClearTables();
  if (transport_ == nullptr) return 1;
  CommTransport* transport = transport_;
  if (local_index_ != -1) {
    transport->DestroyPlayer(local_id_);
    local_index_ = -1;
  }
  receive_buffer_.Reset();
  const minwin::HRESULT closed = transport->Close();
  const uint32_t left = transport->Release();
  transport_ = nullptr;
  return left != 0 || closed == 0 ? 1 : 0;
}

uint32_t CommMgr::ResetPlayerList() {
  if (transport_ == nullptr) return enumerated_;
  const uint32_t previous_active = active_;
  player_ids_.fill(kUnusedId);
  player_ids_[kCommAllSlot] = 0;
  enumerated_ = 0;
  active_ = 0;
  std::vector<uint32_t> ids;
  transport_->EnumPlayers(&ids);
  for (const uint32_t id : ids) {
    if (enumerated_ >= max_players_) break;
    player_ids_[enumerated_] = id;
    ++enumerated_;
    ++active_;
  }
  // Slots follow from ascending ids, so computers that list the same ids agree on the numbering.
  // Ids 30, 10 and 20 become slots 0 to 2 as 10, 20, 30; a local id of 20 gives index 1 and, when
  // the player count changed, a counter of 0x10000000.
  std::sort(player_ids_.begin(), player_ids_.begin() + enumerated_);
  local_index_ = -1;
  for (uint32_t slot = 0; slot < max_players_; ++slot) {
    if (player_ids_[slot] == local_id_) {
      local_index_ = static_cast<int32_t>(slot);
      break;
    }
  }
  active_ = enumerated_;
  FlushAll();
  // A changed player count may renumber the slots, so ids restart at sequence 0. The remembered
  // ids must go with them, or packets that reuse an old id would be dropped as repeats.
  if (active_ != previous_active) {
    counter_.Set(local_index_ >= 0 ? static_cast<uint32_t>(local_index_) << 28 : 0);
    received_ids_.clear();
    if (previous_active > 1 && active_ == 1) {
      CleanUp();
      Notice(kPlayerQuitSession, 0);
    }
  }
  return enumerated_;
}

int32_t CommMgr::ConnectThroughLobby() {
  lobby_.connected = false;
  minwin::IDirectPlayLobbyA* lobby = nullptr;
  if (minwin::DirectPlayLobbyCreateA(nullptr, &lobby, nullptr, nullptr, 0) != 0 || lobby == nullptr) return 0;
  // The platform never makes a lobby; nothing of one is used beyond this point.
  return 0;
}

int32_t CommMgr::SlotOfId(uint32_t id) const {
  for (uint32_t slot = 0; slot < kCommAllSlot; ++slot) {
    if (player_ids_[slot] == id && id != kUnusedId) return static_cast<int32_t>(slot);
  }
  return -1;
}

// Returns an id only for a tracked message that was queued whole; an untracked one gives 0 even on
// success. Queued is not sent: the last packets wait in the buffer for a flush.
uint32_t CommMgr::SendMessage(const uint8_t* data, uint32_t size, uint32_t category, bool track) {
  if (active_ < 2) return 0;
  // Single-byte part counts cannot describe a longer message.
  if (size > kCommMaxMessageBytes) return 0;
  std::vector<std::unique_ptr<CommPacket>> packets;
  auto message = std::make_unique<CommOutgoing>(data, size, category, track ? 1 : 0, counter_, &packets);
  if (packets.empty()) return 0;
  std::vector<uint32_t> ids;
  for (std::unique_ptr<CommPacket>& packet : packets) {
    ids.push_back(packet->PacketId());
    outgoing_.try_emplace(packet->PacketId(), std::move(packet));
  }
  for (auto it = outgoing_.lower_bound(message->FirstPacketId()); it != outgoing_.end();) {
    // The key is copied because QueueToAll may flush, and a failed flush clears outgoing_ and
    // frees the entry.
    const uint32_t id = it->first;
    const int32_t result = QueueToAll(it->second.get(), track);
    // A transport lost midway sent nothing that anyone will acknowledge: no message id.
    if (transport_ == nullptr) return 0;
    if (result != kDone) return 0;
    it = outgoing_.upper_bound(id);
  }
  if (!track) {
    // Nothing will acknowledge them, so nothing would ever take them out of the table.
    for (const uint32_t id : ids) outgoing_.erase(id);
    return 0;
  }
  const uint32_t id = message->MessageId();
  outgoing_messages_[id] = std::move(message);
  return id;
}

// A full buffer is flushed and the packet tried once more. A failed flush may have ended the
// session, so its code is passed up instead of trying again.
int32_t CommMgr::Append(int32_t slot, const CommPacket& packet) {
  SendBuffer& buffer = send_buffers_[static_cast<size_t>(slot)];
  if (buffer.Append(packet) != 0) return kDone;
  const int32_t flushed = Flush(slot);
  if (flushed != kDone) return flushed;
  return send_buffers_[static_cast<size_t>(slot)].Append(packet) != 0 ? kDone : kBufferFull;
}

// One copy goes into the shared buffer, but acknowledgement is tracked per player. With three
// players and local slot 1, slots 0 and 2 are marked waiting.
int32_t CommMgr::QueueToAll(CommPacket* packet, bool track) {
  if (transport_ == nullptr) return kNoTransport;
  if (active_ < 2) return kNoSuchPlayer;
  if (packet == nullptr) return kNothingToSend;
  const int32_t appended = Append(kCommAllSlot, *packet);
  if (appended != kDone) return appended;
  if (track) {
    const uint32_t now = Now();
    for (uint32_t slot = 0; slot < enumerated_ && slot < kCommSlots; ++slot) {
      if (static_cast<int32_t>(slot) == local_index_ || player_ids_[slot] == kUnusedId) continue;
      packet->Acks().MarkSent(static_cast<int32_t>(slot), now);
    }
  }
  return kDone;
}

int32_t CommMgr::QueueToPlayer(CommPacket* packet, int32_t slot, bool request_ack) {
  if (transport_ == nullptr) return kNoTransport;
  if (active_ < 2) return kNoSuchPlayer;
  if (slot < 0 || slot >= static_cast<int32_t>(kCommSlots)) return kNoSuchPlayer;
  const uint32_t id = player_ids_[static_cast<size_t>(slot)];
  if (id == kUnusedId || id == 0) return kNoSuchPlayer;
  if (slot == local_index_ || id == local_id_) return kLocalPlayer;
  if (packet == nullptr) return kNothingToSend;
  if (request_ack) packet->SetAckRequested(1);
  const int32_t appended = Append(slot, *packet);
  if (appended != kDone) return appended;
  // Marking also restarts the resend delay for a packet that is being repeated.
  packet->Acks().MarkSent(slot, Now());
  return kDone;
}

// A send that fails for any reason but a busy transport ends the session, so after a result other
// than kDone the caller cannot count on transport_ or the tables.
int32_t CommMgr::Flush(int32_t slot) {
  if (transport_ == nullptr) return kNoTransport;
  if (active_ < 2) return kNoSuchPlayer;
  if (slot == local_index_) return kLocalPlayer;
  if (slot < 0 || slot >= static_cast<int32_t>(kCommSlots)) return kNoSuchPlayer;
  SendBuffer& buffer = send_buffers_[static_cast<size_t>(slot)];
  if (buffer.PacketCount() == 0) return kNothingToSend;
  const uint32_t to = slot == kCommAllSlot ? 0 : player_ids_[static_cast<size_t>(slot)];
  const minwin::HRESULT sent = transport_->Send(local_id_, to, 0, buffer.Data(), buffer.UsedLength());
  if (sent == 0 || sent == CommTransport::kBusy) {
    // A busy transport drops the buffer's packets; the tracked ones are resent later.
    buffer.Reset();
    return kDone;
  }
  int32_t result = kBufferFull;
  if (slot != kCommAllSlot && sent == CommTransport::kInvalidPlayer) {
    Notice(kPlayerQuitSession, slot);
    result = kNoSuchPlayer;
  }
  Notice(kPlayerQuitSession, slot);
  CleanUp();
  return result;
}

// The result speaks for the shared buffer alone: 0 can mean that it was empty, even when players'
// own buffers were sent.
int32_t CommMgr::FlushAll() {
  if (transport_ == nullptr || active_ < 2) return 0;
  for (uint32_t slot = 0; slot < max_players_; ++slot) Flush(static_cast<int32_t>(slot));
  return Flush(kCommAllSlot) == kDone ? 1 : 0;
}

void CommMgr::Remember(uint32_t id) {
  received_ids_.insert(id);
  // A sender's ids only grow, so the oldest are the smallest.
  while (received_ids_.size() > kMaxRememberedIds) received_ids_.erase(received_ids_.begin());
}

// An acknowledgement carries the id of the packet it answers, so the slot in the id tells the two
// kinds apart. At local slot 1, id 0x12000005 from slot 0 answers a packet sent here, while
// 0x02000005 from slot 0 is the peer's own. Null means there is nothing to pass on.
std::unique_ptr<ReceivedPacket> CommMgr::HandlePacket(std::unique_ptr<ReceivedPacket> packet) {
  const uint32_t id = packet->PacketId();
  if (CommPacketSlot(id) == local_index_) {
    ProcessAck(*packet, receive_buffer_.SenderSlot());
    return nullptr;
  }
  // A player speaks only for its own slot: a packet naming another is not answered nor taken.
  if (CommPacketSlot(id) != receive_buffer_.SenderSlot()) return nullptr;
  // Repeats are answered before they are dropped: the sender resends when the first
  // acknowledgement was lost, and would go on doing so without a new one.
  if (packet->AckRequested() != 0 && id != 0) {
    SendAck(*packet);
    FlushAll();
  }
  if (id == 0 || IsCommPingId(id) || received_ids_.count(id) != 0) return nullptr;
  Remember(id);
  return packet;
}

void CommMgr::HandleSystemMessage(const uint8_t* data, uint32_t size, bool* ended) {
  const ByteSpan message(data, size);
  size_t cursor = 0;
  uint32_t type = 0;
  if (!ReadU32(message, cursor, type)) return;
  uint32_t player = 0;
  if (type == kSystemPlayerDestroyed && ReadU32(message, cursor, player)) {
    DeActivatePlayer(SlotOfId(player));
    // DeActivatePlayer cleans up when it finds the player, so ResetPlayerList then returns 0 and
    // the session counts as ended. An unknown id leaves the transport in place, and the players
    // are listed afresh.
    if (ResetPlayerList() < 2) {
      CleanUp();
      Notice(kPlayerQuitSession, 0);
      *ended = true;
    }
  } else if (type == kSystemPlayerCreated) {
    ResetPlayerList();
  }
}

std::unique_ptr<ReceivedPacket> CommMgr::ReceiveIncomingCommPacket() {
  const uint32_t now = Now();
  if (active_ > 1) {
    const uint32_t silence = now - last_receive_;
    // Silence is judged in two steps: the first limit sends a ping and restarts the time, the
    // second, counted from the ping, ends the session. Anything received resets both.
    if (silence > kPingAfter && !ping_sent_) {
      PingOpponents();
    } else if (silence > kDropAfterPing && ping_sent_) {
      CleanUp();
      Notice(kPlayerLeftUnexcused, 0);
      return nullptr;
    }
  } else {
    last_receive_ = now;
    ping_sent_ = false;
  }
  if (transport_ == nullptr) return nullptr;
  // Bounded: a peer that never stops sending cannot hold this call.
  for (int32_t pass = 0; pass < kMaxReceivesPerCall && transport_ != nullptr; ++pass) {
    // Packets left in the buffer go first; the transport is asked only when it is empty, since the
    // next message overwrites it. A damaged remainder resets the buffer, and the loop moves on to
    // the transport.
    if (receive_buffer_.PacketCount() != 0) {
      std::unique_ptr<ReceivedPacket> packet = receive_buffer_.TakePacket();
      if (packet == nullptr) continue;
      if (std::unique_ptr<ReceivedPacket> taken = HandlePacket(std::move(packet))) return taken;
      continue;
    }
    receive_buffer_.Reset();
    std::array<uint8_t, kCommTransportBytes> data{};
    uint32_t size = kCommTransportBytes;
    uint32_t from = 0;
    if (transport_->Receive(&from, data.data(), &size) != 0) return nullptr;
    last_receive_ = now;
    ping_sent_ = false;
    if (from == 0) {
      bool ended = false;
      HandleSystemMessage(data.data(), std::min(size, kCommTransportBytes), &ended);
      receive_buffer_.Reset();
      if (ended) return nullptr;
      continue;
    }
    if (from == local_id_) continue;
    if (!receive_buffer_.Fill(data.data(), size)) continue;
    // An unknown sender gives slot -1, which matches no packet id, so HandlePacket takes nothing
    // from it.
    receive_buffer_.SetSenderSlot(SlotOfId(from));
  }
  return nullptr;
}

// An id that is not in the table, such as that of a packet already settled, returns 1. The trip is
// measured from the latest send to the slot, so a resend restarts it.
int32_t CommMgr::ProcessAck(const ReceivedPacket& ack, int32_t slot) {
  const uint32_t id = ack.PacketId();
  if (id == 0 || CommPacketSlot(id) != local_index_) return 0;
  const auto found = outgoing_.find(id);
  if (found == outgoing_.end()) return 1;
  if (slot < 0 || slot >= kCommAllSlot) return 0;
  const uint32_t trip = Now() - found->second->Acks().SentAt(slot);
  last_round_trip_ = trip;
  // The count restarts at 1, together with the total, instead of wrapping to 0, which would divide
  // by zero.
  ack_count_ = ack_count_ == 0xFFFFFFFF ? 1 : ack_count_ + 1;
  if (ack_count_ == 1) total_round_trip_ = 0;
  total_round_trip_ += trip;
  average_round_trip_ = total_round_trip_ / ack_count_;
  if (found->second->Acks().MarkAcknowledged(slot) == 0) return 0;
  SettleIfDone(found);
  return 1;
}

// May erase the packet, so a caller that goes on walking the table needs the key copied first. A
// ping belongs to no message and is simply removed.
void CommMgr::SettleIfDone(CommPacketTable::iterator packet) {
  if (!packet->second->Acks().IsSettled(local_index_)) return;
  const auto message = outgoing_messages_.find(packet->second->MessageId());
  if (message != outgoing_messages_.end() && message->second->CountAcknowledged()) outgoing_messages_.erase(message);
  outgoing_.erase(packet);
}

// Reuses the packet's id and asks for no answer, so acknowledgements are not acknowledged in turn.
// The local object may go at once because Append copies its bytes into the buffer.
int32_t CommMgr::SendAck(const ReceivedPacket& packet) {
  CommPacket ack(kAckText, sizeof kAckText, packet.PacketId(), 1, 1, 0);
  return QueueToPlayer(&ack, CommPacketSlot(packet.PacketId()), false) == kDone ? 1 : 0;
}

void CommMgr::PingOpponents() {
  const uint32_t now = Now();
  if (active_ <= 1) {
    last_receive_ = now;
    ping_sent_ = false;
    return;
  }
  // The ping id is fixed per slot, 0x10FFFFFF for slot 1, so an unanswered ping is found in the
  // table and queued again rather than added twice.
  const uint32_t id = static_cast<uint32_t>(local_index_) << 28 | kCommPingSequence;
  auto [entry, added] = outgoing_.try_emplace(id, nullptr);
  if (added) entry->second = std::make_unique<CommPacket>(kPingText, sizeof kPingText, id, 1, 1, 1);
  QueueToAll(entry->second.get(), true);
  if (transport_ != nullptr) FlushAll();
  last_receive_ = now;
  ping_sent_ = true;
}

int32_t CommMgr::ResendOverdue() {
  const uint32_t now = Now();
  bool waiting = false;
  if (transport_ == nullptr) return kTransportGone;
  for (auto it = outgoing_.begin(); it != outgoing_.end();) {
    const uint32_t id = it->first;
    CommPacket* packet = it->second.get();
    if (packet->AckRequested() != 0) {
      for (uint32_t slot = 0; slot < enumerated_ && slot < kCommSlots; ++slot) {
        const auto s = static_cast<int32_t>(slot);
        if (packet->Acks().StateOf(s) != PacketAckState::kWaiting) continue;
        waiting = true;
        if (now - packet->Acks().SentAt(s) <= kResendDelay) continue;
        // Repeated only to the slot that still waits, not to everybody.
        const int32_t queued = QueueToPlayer(packet, s, false);
        // Tested before anything else: if the session ended, the packet and the iterator point
        // into a cleared table.
        if (transport_ == nullptr) return waiting ? 0 : kTransportGone;
        if (queued != kDone) return queued;
        if (active_ >= 2) {
          for (uint32_t flush = 0; flush < max_players_; ++flush) Flush(static_cast<int32_t>(flush));
          Flush(kCommAllSlot);
          if (transport_ == nullptr) return waiting ? 0 : kTransportGone;
        }
      }
    }
    it = outgoing_.upper_bound(id);
  }
  return 1;
}

// Returns the message once it is complete, otherwise null. It stays owned by partials_, and the
// pointer dies in TakeComplete.
PartialMessage* CommMgr::AddToPartial(std::unique_ptr<ReceivedPacket> packet) {
  const uint32_t message_id = packet->MessageId();
  if (message_id == 0 || received_.size() >= kMaxHeldPackets) return nullptr;
  auto [entry, added] = partials_.try_emplace(message_id, nullptr);
  if (added) entry->second = std::make_unique<PartialMessage>(message_id);
  return entry->second->AddPart(std::move(packet), received_) ? entry->second.get() : nullptr;
}

std::unique_ptr<CommMessageRecord> CommMgr::TakeComplete(uint32_t message_id) {
  const auto found = partials_.find(message_id);
  if (found == partials_.end()) return nullptr;
  std::optional<CommMessageRecord> record = AssembleMessage(*found->second, received_);
  // One that cannot be put together never will be: it goes too, or it would wait forever.
  found->second->ReleaseParts(received_);
  partials_.erase(found);
  if (!record.has_value()) return nullptr;
  return std::make_unique<CommMessageRecord>(std::move(*record));
}

// Completed messages are not delivered here; they wait in partials_ until ReceiveMessage collects
// them.
void CommMgr::PumpReceive() {
  for (int32_t pass = 0; pass < kMaxReceivesPerCall; ++pass) {
    std::unique_ptr<ReceivedPacket> packet = ReceiveIncomingCommPacket();
    if (packet == nullptr) return;
    AddToPartial(std::move(packet));
  }
}

// Looks through the messages already complete, then receives more. Category 0 is examined along
// with the requested one: EatMessage swallows control messages, and others can be returned in
// place of the requested category. Asking for category 0 itself returns the message without
// passing it to EatMessage.
std::unique_ptr<CommMessageRecord> CommMgr::ReceiveMessage(int32_t category) {
  std::unique_ptr<CommMessageRecord> pending;
  for (auto it = partials_.begin(); transport_ != nullptr && it != partials_.end();) {
    const uint32_t id = it->first;
    const int32_t of = it->second->Category();
    if (!it->second->IsComplete() || (of != category && of != 0)) {
      ++it;
      continue;
    }
    std::unique_ptr<CommMessageRecord> record = TakeComplete(id);
    if (record == nullptr) {
      pending.reset();
    } else if (of == category) {
      return record;
    } else if (EatMessage(*record) == 0) {
      pending = std::move(record);
    }
    // A quit message eaten above has cleared partials_, so the transport is tested before the walk
    // goes on. TakeComplete erased the entry, so the next one is found by id.
    if (transport_ == nullptr) return pending;
    it = partials_.upper_bound(id);
  }
  for (int32_t pass = 0; pass < kMaxReceivesPerCall; ++pass) {
    std::unique_ptr<ReceivedPacket> packet = ReceiveIncomingCommPacket();
    if (packet == nullptr) return pass == 0 ? std::move(pending) : nullptr;
    if (PartialMessage* completed = AddToPartial(std::move(packet))) {
      const int32_t of = completed->Category();
      if (of == category || of == 0) {
        std::unique_ptr<CommMessageRecord> record = TakeComplete(completed->MessageId());
        if (record != nullptr && (of == category || EatMessage(*record) == 0)) return record;
      }
    }
    if (pass == 0 && pending != nullptr) return pending;
  }
  return nullptr;
}

// Returns 1 for every message with the control magic, so types other than kPlayerQuit are
// swallowed without effect.
int32_t CommMgr::EatMessage(const CommMessageRecord& message) {
  const std::optional<CommMessage> control = CommMessage::Read(message.bytes.get(), message.size);
  if (!control.has_value()) return 0;
  if (control->Type() == CommMessage::kPlayerQuit) {
    const uint32_t slot = control->Argument(0);
    CleanUp();
    // The slot comes from the peer: a sender without a slot writes -1, read here as 0xFFFFFFFF,
    // and is reported as 0.
    Notice(kPlayerQuitSession, slot < kCommSlots ? static_cast<int32_t>(slot) : 0);
  }
  return 1;
}

void CommMgr::ClearCategory(int32_t category) {
  // Category 0 carries the control messages and is left alone.
  if (category == 0 || transport_ == nullptr) return;
  // Their packets stay: the tracked ones are still resent until acknowledged.
  std::erase_if(partials_, [category](const auto& entry) { return entry.second->Category() == category; });
  std::erase_if(outgoing_messages_, [category](const auto& entry) { return entry.second->Category() == category; });
}

int32_t CommMgr::DeActivatePlayer(int32_t slot) {
  if (slot < 0 || static_cast<uint32_t>(slot) >= max_players_ || player_ids_[static_cast<size_t>(slot)] == kUnusedId) {
    return kNoSuchPlayer;
  }
  player_ids_[static_cast<size_t>(slot)] = kUnusedId;
  if (active_ != 0) --active_;
  for (auto it = outgoing_.begin(); it != outgoing_.end();) {
    const uint32_t id = it->first;
    // A lost slot no longer blocks settling, so packets that waited only for this player leave the
    // table.
    if (it->second->Acks().StateOf(slot) == PacketAckState::kWaiting) {
      it->second->Acks().SetState(slot, PacketAckState::kLost);
      SettleIfDone(it);
    }
    it = outgoing_.upper_bound(id);
  }
  if (slot != kCommAllSlot) {
    CleanUp();
    Notice(kPlayerLost, slot);
  }
  return kDone;
}

// The quit goes out as a tracked category 0 message, which EatMessage acts on at the other side.
// It is flushed at once, but the local session stays open until CleanUp is called.
void CommMgr::PlayerQuitSession() {
  const CommMessage quit(CommMessage::kPlayerQuit, static_cast<uint32_t>(local_index_), 0, 0, 0);
  const std::array<uint8_t, CommMessage::kBytes> bytes = quit.Serialize();
  if (transport_ == nullptr) return;
  SendMessage(bytes.data(), static_cast<uint32_t>(bytes.size()), 0, true);
  FlushAll();
}

}  // namespace qor::net

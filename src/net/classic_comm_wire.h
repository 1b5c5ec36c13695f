// What the classic two-player layer puts on its transport: packet ids, the 9-byte packet header, the
// transport message of up to 512 bytes that carries several packets, the per-player acknowledgement state,
// the splitting of a message into packets and its reassembly, and the 24-byte control message. All
// integers are little-endian. The bytes come from the other computer: every count and length is checked
// against what was received.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/base/base_node.h"

namespace qor::net {

inline constexpr uint32_t kCommTransportBytes = 512;
inline constexpr uint32_t kCommPacketHeaderBytes = 9;
inline constexpr uint32_t kCommMaxPayload = 502;
// Part numbers and counts are single bytes: a longer message cannot be described.
inline constexpr uint32_t kCommMaxMessageBytes = 255 * kCommMaxPayload;
inline constexpr uint32_t kCommSlots = 16;
// The slot that addresses every player.
inline constexpr int32_t kCommAllSlot = 15;
inline constexpr uint32_t kCommPingSequence = 0xFFFFFF;

// Bits 28-31 the sender's slot, 24-27 the category, 0-23 the sequence.
constexpr uint32_t CommPacketId(uint32_t slot, uint32_t category, uint32_t sequence) {
  return slot << 28 | (category & 0xF) << 24 | (sequence & 0xFFFFFF);
}
constexpr int32_t CommPacketSlot(uint32_t id) { return static_cast<int32_t>(id >> 28); }
constexpr int32_t CommPacketCategory(uint32_t id) { return static_cast<int32_t>(id >> 24 & 0xF); }
constexpr bool IsCommPingId(uint32_t id) { return (id & kCommPingSequence) == kCommPingSequence; }

// The counter data packets take their ids from: the sender's slot sits in its top bits.
class PacketIdCounter {
 public:
  // The next data packet's id: the counter counts on and its category bits are replaced.
  uint32_t Next(uint32_t category);
  void Set(uint32_t value) { value_ = value; }
  uint32_t Value() const { return value_; }

 private:
  uint32_t value_ = 0;
};

// Per player slot: when a packet went out to it and whether it answered.
class PacketAckState {
 public:
  enum State : uint32_t { kNotSent = 0, kWaiting = 1, kLost = 2, kAcknowledged = 3 };

  void MarkSent(int32_t slot, uint32_t now);
  // 1 when the slot was waiting (it is acknowledged now), else 0 and nothing changes.
  int32_t MarkAcknowledged(int32_t slot);
  void SetState(int32_t slot, uint32_t state);
  uint32_t StateOf(int32_t slot) const;
  uint32_t SentAt(int32_t slot) const;
  // No player slot but the local one waits, and at least one of them has lost or acknowledged it.
  bool IsSettled(int32_t local_slot) const;

 private:
  static bool InRange(int32_t slot) { return slot >= 0 && slot < static_cast<int32_t>(kCommSlots); }
  std::array<uint32_t, kCommSlots> sent_at_{};
  std::array<uint32_t, kCommSlots> states_{};
};

// A packet this computer sends: header fields, payload and who has acknowledged it.
class CommPacket : public IdNode {
 public:
  // A data packet with a new id from the counter. The payload is cut to kCommMaxPayload.
  CommPacket(const uint8_t* payload, uint32_t length, uint32_t category, uint8_t part, uint8_t part_count,
             uint8_t ack_requested, PacketIdCounter& counter);
  // A packet with a given id (acknowledgements, pings).
  CommPacket(const uint8_t* payload, uint32_t length, uint32_t id, uint8_t part, uint8_t part_count,
             uint8_t ack_requested);

  uint32_t PacketId() const { return static_cast<uint32_t>(GetId()); }
  uint32_t MessageId() const { return PacketId() - part_ + 1; }
  uint16_t PayloadLength() const { return static_cast<uint16_t>(payload_.size()); }
  uint8_t AckRequested() const { return ack_requested_; }
  void SetAckRequested(uint8_t flag) { ack_requested_ = flag; }
  uint8_t PartNumber() const { return part_; }
  uint8_t PartCount() const { return part_count_; }
  const std::vector<uint8_t>& Payload() const { return payload_; }
  uint32_t WireSize() const { return kCommPacketHeaderBytes + PayloadLength(); }
  // Header and payload, as they go on the wire.
  void AppendTo(std::vector<uint8_t>& out) const;

  PacketAckState& Acks() { return acks_; }
  const PacketAckState& Acks() const { return acks_; }

 private:
  std::vector<uint8_t> payload_;
  uint8_t ack_requested_ = 0;
  uint8_t part_ = 1;
  uint8_t part_count_ = 1;
  PacketAckState acks_;
};

// A packet as it arrived: the header and payload bytes exactly as received.
class ReceivedPacket : public IdNode {
 public:
  // `bytes` holds a whole packet whose length field matches its size.
  explicit ReceivedPacket(std::vector<uint8_t> bytes);

  uint32_t PacketId() const { return static_cast<uint32_t>(GetId()); }
  uint16_t PayloadLength() const;
  uint8_t AckRequested() const { return bytes_[6]; }
  uint8_t PartNumber() const { return bytes_[7]; }
  uint8_t PartCount() const { return bytes_[8]; }
  uint32_t MessageId() const { return PacketId() - PartNumber() + 1; }
  const uint8_t* Payload() const { return bytes_.data() + kCommPacketHeaderBytes; }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

using CommPacketTable = std::map<uint32_t, std::unique_ptr<CommPacket>>;
using ReceivedPacketTable = std::map<uint32_t, std::unique_ptr<ReceivedPacket>>;

// A message being sent, split into packets of at most kCommMaxPayload bytes.
class CommOutgoing : public IdNode {
 public:
  // The packets go to `packets` in part order; an empty message makes none and has id 0. A message above
  // kCommMaxMessageBytes is not split (no packets, id 0).
  CommOutgoing(const uint8_t* bytes, uint32_t size, uint32_t category, uint8_t ack_requested,
               PacketIdCounter& counter, std::vector<std::unique_ptr<CommPacket>>* packets);

  uint32_t MessageId() const { return static_cast<uint32_t>(GetId()); }
  uint8_t PacketCount() const { return packet_count_; }
  uint8_t AcknowledgedCount() const { return acknowledged_; }
  // One more packet settled; true when all are.
  bool CountAcknowledged();
  uint32_t FirstPacketId() const { return first_packet_id_; }
  int32_t Category() const { return CommPacketCategory(MessageId()); }

 private:
  uint8_t packet_count_ = 0;
  uint8_t acknowledged_ = 0;
  uint32_t first_packet_id_ = 0;
};

// A received message whose parts are arriving; the parts themselves wait in the received packet table.
class PartialMessage : public IdNode {
 public:
  explicit PartialMessage(uint32_t message_id);

  // Files the packet in the table as one more part; true when the message is complete. A null packet, id
  // 0 or an id already in the table changes nothing (the packet is dropped).
  bool AddPart(std::unique_ptr<ReceivedPacket> packet, ReceivedPacketTable& table);
  bool IsComplete() const { return part_count_ != 0 && received_ == part_count_; }
  uint32_t MessageId() const { return static_cast<uint32_t>(GetId()); }
  int32_t Category() const { return CommPacketCategory(MessageId()); }
  uint8_t PartCount() const { return part_count_; }
  uint8_t ReceivedCount() const { return received_; }
  uint32_t ByteTotal() const { return byte_total_; }
  // Deletes its packets from the table.
  void ReleaseParts(ReceivedPacketTable& table) const;

 private:
  uint8_t part_count_ = 0;
  uint8_t received_ = 0;
  uint32_t first_packet_id_ = 0;
  uint32_t byte_total_ = 0;
  std::vector<uint32_t> part_ids_;
};

// A whole received message, the caller's to keep.
struct CommMessageRecord {
  uint32_t size = 0;
  std::unique_ptr<uint8_t[]> bytes;
};

// The parts 1 to part count in order as one record (empty for a message without parts); none when a part
// is missing from the table.
std::optional<CommMessageRecord> AssembleMessage(const PartialMessage& message, const ReceivedPacketTable& table);

// The 512 bytes of one transport message: the packet count byte, then packets back to back.
class PacketBuffer {
 public:
  virtual ~PacketBuffer();
  virtual void Reset();

  uint8_t PacketCount() const { return bytes_[0]; }
  uint16_t UsedLength() const { return used_; }
  const uint8_t* Data() const { return bytes_.data(); }

 protected:
  std::array<uint8_t, kCommTransportBytes> bytes_{};
  uint16_t used_ = 1;
};

// A transport message being filled.
class SendBuffer : public PacketBuffer {
 public:
  // 1 appended, 0 no room.
  int32_t Append(const CommPacket& packet);
};

// A received transport message being taken apart.
class ReceiveBuffer : public PacketBuffer {
 public:
  void Reset() override;
  // Replaces the content by a received transport message; false (and reset) when it is empty, longer
  // than kCommTransportBytes or damaged: a packet whose length is above kCommMaxPayload or runs past the
  // received bytes, or whose part number is outside 1 to its part count, drops the whole message.
  bool Fill(const uint8_t* data, uint32_t size);
  // The next packet; none when the count says none is left (or the content is damaged: reset).
  std::unique_ptr<ReceivedPacket> TakePacket();
  bool Damaged() const { return damaged_; }
  int32_t SenderSlot() const { return sender_slot_; }
  void SetSenderSlot(int32_t slot) { sender_slot_ = slot; }

 private:
  // Resets and marks the content damaged; false.
  bool Damage();

  uint16_t position_ = 1;
  int32_t sender_slot_ = -1;
  bool damaged_ = false;
};

// The 24-byte control message: magic, type, four arguments.
class CommMessage {
 public:
  static constexpr uint32_t kMagic = 0xABCDDCBA;
  static constexpr uint32_t kBytes = 24;
  static constexpr uint32_t kPlayerQuit = 4;

  CommMessage(uint32_t type, uint32_t first, uint32_t second, uint32_t third, uint32_t fourth);
  // The first 24 bytes read as one; none for fewer bytes or another magic.
  static std::optional<CommMessage> Read(const uint8_t* bytes, uint32_t size);
  std::array<uint8_t, kBytes> Serialize() const;

  uint32_t Magic() const { return magic_; }
  uint32_t Type() const { return type_; }
  uint32_t Argument(int index) const { return arguments_[static_cast<size_t>(index)]; }

 private:
  uint32_t magic_ = kMagic;
  uint32_t type_ = 0;
  std::array<uint32_t, 4> arguments_{};
};

}  // namespace qor::net

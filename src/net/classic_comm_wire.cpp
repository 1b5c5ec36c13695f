/*
 * Turns messages into packets, packs those into transport buffers, and reverses both steps on
 * arrival. CommOutgoing cuts a message into packets with consecutive ids, and SendBuffer packs
 * them behind a count byte. On the other side ReceiveBuffer::Fill must accept a transport message
 * before TakePacket hands out its packets, PartialMessage files these in a shared table, and
 * AssembleMessage joins them. Both ends rely on one rule: a message's id is the id of its first
 * part, and part k has that id plus k - 1.
 */
#include "net/classic_comm_wire.h"

#include <algorithm>
#include <cstring>

#include "net/byte_codec.h"

namespace qor::net {
namespace {

// The word at `bytes`, which holds at least 4.
uint32_t WordAt(const uint8_t* bytes) {
  size_t cursor = 0;
  uint32_t value = 0;
  ReadU32(ByteSpan(bytes, 4), cursor, value);
  return value;
}

}  // namespace

// The sequence runs on across categories. With the counter at 0x10000004 and category 2, it
// becomes 0x10000005 and the id is 0x12000005; the slot in the top four bits stays.
uint32_t PacketIdCounter::Next(uint32_t category) {
  ++value_;
  return (value_ & ~0x0F000000u) | (category & 0xF) << 24;
}

void PacketAckState::MarkSent(int32_t slot, uint32_t now) {
  if (!InRange(slot)) return;
  sent_at_[static_cast<size_t>(slot)] = now;
  states_[static_cast<size_t>(slot)] = kWaiting;
}

// Only a waiting slot changes, so a repeated answer returns 0 and is not counted twice.
int32_t PacketAckState::MarkAcknowledged(int32_t slot) {
  if (!InRange(slot) || states_[static_cast<size_t>(slot)] != kWaiting) return 0;
  states_[static_cast<size_t>(slot)] = kAcknowledged;
  return 1;
}

void PacketAckState::SetState(int32_t slot, uint32_t state) {
  if (InRange(slot)) states_[static_cast<size_t>(slot)] = state;
}

uint32_t PacketAckState::StateOf(int32_t slot) const {
  return InRange(slot) ? states_[static_cast<size_t>(slot)] : kNotSent;
}

uint32_t PacketAckState::SentAt(int32_t slot) const { return InRange(slot) ? sent_at_[static_cast<size_t>(slot)] : 0; }

// Slots never sent to are passed over and do not count as an answer, so a packet that went to
// nobody is not settled. With local slot 0, slot 1 acknowledged and slot 2 waiting give false;
// once slot 2 is lost or acknowledged, the result is true.
bool PacketAckState::IsSettled(int32_t local_slot) const {
  bool answered = false;
  for (int32_t slot = 0; slot < kCommAllSlot; ++slot) {
    if (slot == local_slot) continue;
    const uint32_t state = states_[static_cast<size_t>(slot)];
    if (state == kWaiting) return false;
    if (state == kLost || state == kAcknowledged) answered = true;
  }
  return answered;
}

CommPacket::CommPacket(const uint8_t* payload, uint32_t length, uint32_t category, uint8_t part, uint8_t part_count,
                       uint8_t ack_requested, PacketIdCounter& counter)
    : CommPacket(payload, length, counter.Next(category), part, part_count, ack_requested) {}

CommPacket::CommPacket(const uint8_t* payload, uint32_t length, uint32_t id, uint8_t part, uint8_t part_count,
                       uint8_t ack_requested)
    : IdNode(static_cast<int32_t>(id)), ack_requested_(ack_requested), part_(part), part_count_(part_count) {
  length = std::min(length, kCommMaxPayload);
  if (payload != nullptr && length != 0) payload_.assign(payload, payload + length);
}

// The field order gives the offsets the receiving code reads: id at 0, length at 4,
// acknowledgement flag at 6, part at 7, part count at 8, payload from 9.
void CommPacket::AppendTo(Bytes& out) const {
  AppendU32(out, PacketId());
  AppendU16(out, PayloadLength());
  AppendU8(out, ack_requested_);
  AppendU8(out, part_);
  AppendU8(out, part_count_);
  AppendBytes(out, ByteSpan(payload_));
}

ReceivedPacket::ReceivedPacket(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
  // Reads from the member, because the parameter has been moved from.
  SetId(static_cast<int32_t>(WordAt(bytes_.data())));
}

uint16_t ReceivedPacket::PayloadLength() const { return static_cast<uint16_t>(bytes_[4] | bytes_[5] << 8); }

CommOutgoing::CommOutgoing(const uint8_t* bytes, uint32_t size, uint32_t category, uint8_t ack_requested,
                           PacketIdCounter& counter, std::vector<std::unique_ptr<CommPacket>>* packets) {
  if (size == 0 || size > kCommMaxMessageBytes || bytes == nullptr) return;
  // Rounds up: 502 bytes make (502 + 501) / 502 = 1 packet, 503 make 2. The size limit keeps the
  // count at 255 or less, so it fits the byte.
  const uint32_t count = (size + kCommMaxPayload - 1) / kCommMaxPayload;
  packet_count_ = static_cast<uint8_t>(count);
  for (uint32_t k = 1; k <= count; ++k) {
    const uint32_t begin = kCommMaxPayload * (k - 1);
    const uint32_t end = std::min(size, kCommMaxPayload * k);
    auto packet = std::make_unique<CommPacket>(bytes + begin, end - begin, category, static_cast<uint8_t>(k),
                                               packet_count_, ack_requested, counter);
    if (k == 1) first_packet_id_ = packet->PacketId();
    packets->push_back(std::move(packet));
  }
  SetId(static_cast<int32_t>(first_packet_id_));
}

bool CommOutgoing::CountAcknowledged() {
  if (acknowledged_ < packet_count_) ++acknowledged_;
  return acknowledged_ >= packet_count_;
}

PartialMessage::PartialMessage(uint32_t message_id) : IdNode(static_cast<int32_t>(message_id)) {
  first_packet_id_ = message_id;
}

bool PartialMessage::AddPart(std::unique_ptr<ReceivedPacket> packet, ReceivedPacketTable& table) {
  // A repeat must not raise the received count, or the message would look complete with a part
  // absent.
  if (packet == nullptr || packet->PacketId() == 0 || table.count(packet->PacketId()) != 0) return IsComplete();
  part_count_ = packet->PartCount();
  if (received_ < 0xFF) ++received_;
  byte_total_ += packet->PayloadLength();
  // The id is copied first because emplace takes the packet over.
  const uint32_t id = packet->PacketId();
  part_ids_.push_back(id);
  table.emplace(id, std::move(packet));
  return IsComplete();
}

void PartialMessage::ReleaseParts(ReceivedPacketTable& table) const {
  // Exactly the packets filed here: a peer that changed its part count midway may have sent parts beyond
  // the count, and the ids after the message belong to the next one.
  for (const uint32_t id : part_ids_) table.erase(id);
}

std::optional<CommMessageRecord> AssembleMessage(const PartialMessage& message, const ReceivedPacketTable& table) {
  CommMessageRecord record;
  const uint32_t count = message.PartCount();
  if (count == 0) return record;
  std::vector<const ReceivedPacket*> parts;
  parts.reserve(count);
  uint32_t size = 0;
  for (uint32_t k = 1; k <= count; ++k) {
    const auto found = table.find(message.MessageId() + k - 1);
    // A fitting id alone does not prove that the packet is part k, so its own part number must
    // agree.
    if (found == table.end() || found->second->PartNumber() != k) return std::nullopt;
    parts.push_back(found->second.get());
    size += found->second->PayloadLength();
  }
  record.size = size;
  record.bytes = std::make_unique<uint8_t[]>(std::max<uint32_t>(size, 1));
  uint32_t at = 0;
  for (const ReceivedPacket* part : parts) {
    if (part->PayloadLength() != 0) std::memcpy(record.bytes.get() + at, part->Payload(), part->PayloadLength());
    at += part->PayloadLength();
  }
  return record;
}

PacketBuffer::~PacketBuffer() = default;

void PacketBuffer::Reset() {
  bytes_.fill(0);
  used_ = 1;
}

int32_t SendBuffer::Append(const CommPacket& packet) {
  const uint32_t free = kCommTransportBytes - used_;
  // An empty buffer has 511 free bytes, exactly one header and a full payload (9 + 502), so every
  // packet fits after a flush. A refusal leaves the buffer as it was.
  if (free <= 3 || free < packet.WireSize()) return 0;
  Bytes wire;
  packet.AppendTo(wire);
  std::memcpy(bytes_.data() + used_, wire.data(), wire.size());
  used_ = static_cast<uint16_t>(used_ + packet.WireSize());
  ++bytes_[0];
  return 1;
}

void ReceiveBuffer::Reset() {
  PacketBuffer::Reset();
  position_ = 1;
}

bool ReceiveBuffer::Fill(const uint8_t* data, uint32_t size) {
  Reset();
  damaged_ = false;
  if (data == nullptr || size == 0 || size > kCommTransportBytes) {
    // An empty message is refused but not called damaged.
    damaged_ = size != 0;
    return false;
  }
  // The whole message is checked before any packet is taken: one damaged packet drops all of it.
  uint32_t at = 1;
  for (uint8_t n = 0; n < data[0]; ++n) {
    // The subtractions cannot wrap: the position never passes the size, because each header and
    // payload is checked to fit before the position moves on.
    if (size - at < kCommPacketHeaderBytes) return Damage();
    const uint32_t length = static_cast<uint32_t>(data[at + 4] | data[at + 5] << 8);
    const uint8_t part = data[at + 7];
    const uint8_t part_count = data[at + 8];
    if (length > kCommMaxPayload || size - at - kCommPacketHeaderBytes < length) return Damage();
    if (part == 0 || part > part_count) return Damage();
    at += kCommPacketHeaderBytes + length;
  }
  std::memcpy(bytes_.data(), data, size);
  used_ = static_cast<uint16_t>(size);
  return true;
}

bool ReceiveBuffer::Damage() {
  Reset();
  damaged_ = true;
  return false;
}

std::unique_ptr<ReceivedPacket> ReceiveBuffer::TakePacket() {
  // Byte 0 counts down as packets are taken, so it tells how many are left.
  if (bytes_[0] == 0) return nullptr;
  const uint32_t left = used_ > position_ ? used_ - position_ : 0;
  const uint8_t* at = bytes_.data() + position_;
  if (left < kCommPacketHeaderBytes) {
    Damage();
    return nullptr;
  }
  const uint32_t length = static_cast<uint32_t>(at[4] | at[5] << 8);
  if (length > kCommMaxPayload || kCommPacketHeaderBytes + length > left) {
    Damage();
    return nullptr;
  }
  const uint8_t part = at[7];
  const uint8_t part_count = at[8];
  if (part == 0 || part > part_count) {
    Damage();
    return nullptr;
  }
  // Copied out, so the packet outlives the buffer content, which the next Fill overwrites.
  std::vector<uint8_t> bytes(at, at + kCommPacketHeaderBytes + length);
  position_ = static_cast<uint16_t>(position_ + kCommPacketHeaderBytes + length);
  --bytes_[0];
  return std::make_unique<ReceivedPacket>(std::move(bytes));
}

CommMessage::CommMessage(uint32_t type, uint32_t first, uint32_t second, uint32_t third, uint32_t fourth)
    : type_(type), arguments_{first, second, third, fourth} {}

std::optional<CommMessage> CommMessage::Read(const uint8_t* bytes, uint32_t size) {
  if (bytes == nullptr || size < kBytes || WordAt(bytes) != kMagic) return std::nullopt;
  return CommMessage(WordAt(bytes + 4), WordAt(bytes + 8), WordAt(bytes + 12), WordAt(bytes + 16), WordAt(bytes + 20));
}

std::array<uint8_t, CommMessage::kBytes> CommMessage::Serialize() const {
  Bytes words;
  AppendU32(words, magic_);
  AppendU32(words, type_);
  for (const uint32_t argument : arguments_) AppendU32(words, argument);
  std::array<uint8_t, kBytes> out{};
  // Six words of four bytes fill the array exactly.
  std::memcpy(out.data(), words.data(), kBytes);
  return out;
}

}  // namespace qor::net

// The classic layer's wire format: packet ids, splitting and reassembly, the transport message that
// carries packets, damaged transport messages, and the control message.
#include "net/classic_comm_wire.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace qor::net {
namespace {

// The step of 7 is odd, so values repeat only after 256 bytes. Swapped or shifted payload bytes
// therefore show up when a test compares content.
std::vector<uint8_t> Pattern(uint32_t size) {
  std::vector<uint8_t> bytes(size);
  for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  return bytes;
}

// One packet's wire bytes.
std::vector<uint8_t> PacketBytes(uint32_t id, uint16_t length, uint8_t ack, uint8_t part, uint8_t count,
                                 uint8_t fill = 0x5A) {
  // The header is nine bytes: id and length low byte first, then acknowledgement flag, part and
  // count. Nothing is checked here, so tests can build headers that contradict themselves, such as
  // part 3 of 2.
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id >> 16),
                                static_cast<uint8_t>(id >> 24), static_cast<uint8_t>(length),
                                static_cast<uint8_t>(length >> 8), ack, part, count};
  bytes.insert(bytes.end(), length, fill);
  return bytes;
}

TEST(CommWireTest, PacketIdsCarrySlotCategoryAndSequenceAndMessageIdsCountBackFromThePart) {
  // The slot sits in the top four bits, the category in the next four and the sequence in the low
  // 24, so slot 1, category 2, sequence 3 gives 0x12000003.
  EXPECT_EQ(CommPacketId(1, 2, 3), 0x12000003u);
  EXPECT_EQ(CommPacketSlot(0x12000003u), 1);
  EXPECT_EQ(CommPacketCategory(0x12000003u), 2);
  // A ping is recognised by category 0 with all 24 sequence bits set; one less is an ordinary id.
  EXPECT_TRUE(IsCommPingId(0x10FFFFFFu));
  EXPECT_FALSE(IsCommPingId(0x10FFFFFEu));

  PacketIdCounter counter;
  // The counter holds the local slot in its top bits, and each packet built from it takes the next
  // sequence number. The first packet here therefore gets slot 1, sequence 1.
  counter.Set(1u << 28);
  const CommPacket first(nullptr, 0, 4, 1, 2, 0, counter);
  const CommPacket second(nullptr, 0, 4, 2, 2, 0, counter);
  EXPECT_EQ(first.PacketId(), CommPacketId(1, 4, 1));
  EXPECT_EQ(second.PacketId(), CommPacketId(1, 4, 2));
  // A message is named by the id of its first part, found as packet id minus (part - 1). Here that
  // is sequence 2 - 1 = 1, and below 9 - 2 = 7. This works only while the parts of one message
  // have consecutive ids.
  EXPECT_EQ(second.MessageId(), first.PacketId());
  const ReceivedPacket received(PacketBytes(CommPacketId(1, 4, 9), 0, 0, 3, 3));
  EXPECT_EQ(received.MessageId(), CommPacketId(1, 4, 7));
}

TEST(CommWireTest, MessagesSplitIntoPacketsOfAtMost502Bytes) {
  // The sizes sit on both sides of each packet boundary. An exact multiple such as 1004 must give
  // two full packets and no empty third one, and size 0 gives no packet at all.
  const struct {
    uint32_t size;
    std::vector<uint16_t> lengths;
  } cases[] = {{0, {}}, {1, {1}}, {502, {502}}, {503, {502, 1}}, {1004, {502, 502}}, {1005, {502, 502, 1}}};
  for (const auto& c : cases) {
    PacketIdCounter counter;
    std::vector<std::unique_ptr<CommPacket>> packets;
    const std::vector<uint8_t> bytes = Pattern(c.size);
    const CommOutgoing message(bytes.data(), c.size, 2, 1, counter, &packets);
    ASSERT_EQ(packets.size(), c.lengths.size()) << c.size;
    EXPECT_EQ(message.PacketCount(), c.lengths.size());
    // A message without packets has no first packet to name it, so its id is 0.
    EXPECT_EQ(message.MessageId(), packets.empty() ? 0u : packets[0]->PacketId());
    for (size_t k = 0; k < packets.size(); ++k) {
      EXPECT_EQ(packets[k]->PayloadLength(), c.lengths[k]);
      EXPECT_EQ(packets[k]->PartNumber(), k + 1);
      EXPECT_EQ(packets[k]->PartCount(), packets.size());
      EXPECT_EQ(packets[k]->AckRequested(), 1);
      EXPECT_EQ(packets[k]->MessageId(), message.MessageId());
      EXPECT_EQ(CommPacketCategory(packets[k]->PacketId()), 2);
    }
  }
  // 255 packets are the most a single-byte count describes.
  PacketIdCounter counter;
  std::vector<std::unique_ptr<CommPacket>> packets;
  std::vector<uint8_t> largest(kCommMaxMessageBytes + 1);
  // The largest message is accepted with its count at 255, the top of the byte; the part numbers
  // have the same limit.
  const CommOutgoing fits(largest.data(), kCommMaxMessageBytes, 2, 0, counter, &packets);
  EXPECT_EQ(packets.size(), 255u);
  // The list is emptied first so that the check below shows the refused message added no packets,
  // not even the ones that would have fitted.
  packets.clear();
  const CommOutgoing too_long(largest.data(), kCommMaxMessageBytes + 1, 2, 0, counter, &packets);
  EXPECT_TRUE(packets.empty());
  EXPECT_EQ(too_long.MessageId(), 0u);
}

TEST(CommWireTest, ThreePacketsOf150BytesFitOneTransportMessageAndAFourthDoesNot) {
  PacketIdCounter counter;
  const std::vector<uint8_t> payload = Pattern(150);
  SendBuffer buffer;
  buffer.Reset();
  for (int i = 0; i < 3; ++i) {
    const CommPacket packet(payload.data(), 150, 2, 1, 1, 0, counter);
    EXPECT_EQ(buffer.Append(packet), 1);
  }
  // One count byte comes first, then 9 header and 150 payload bytes per packet: 1 + 3 * 159 = 478.
  // A fourth would need 637 bytes, more than the 512 of a transport message.
  EXPECT_EQ(buffer.UsedLength(), 1 + 3 * 159);
  EXPECT_EQ(buffer.PacketCount(), 3);
  const CommPacket fourth(payload.data(), 150, 2, 1, 1, 0, counter);
  EXPECT_EQ(buffer.Append(fourth), 0);
  // A refused packet leaves the buffer as it was, so the caller can send what is there and append
  // the packet again afterwards.
  EXPECT_EQ(buffer.UsedLength(), 478);
  // A full payload fills a transport message alone.
  SendBuffer full;
  full.Reset();
  const std::vector<uint8_t> large = Pattern(kCommMaxPayload);
  EXPECT_EQ(full.Append(CommPacket(large.data(), kCommMaxPayload, 2, 1, 1, 0, counter)), 1);
  EXPECT_EQ(full.UsedLength(), kCommTransportBytes);
  // Even a packet without payload needs its nine header bytes, and 1 + 9 + 502 has already used
  // all 512.
  EXPECT_EQ(full.Append(CommPacket(large.data(), 0, 2, 1, 1, 0, counter)), 0);
}

TEST(CommWireTest, ATransportMessageGivesBackItsPacketsAsSent) {
  PacketIdCounter counter;
  SendBuffer buffer;
  buffer.Reset();
  const std::vector<uint8_t> payload = Pattern(40);
  const CommPacket one(payload.data(), 40, 3, 1, 2, 1, counter);
  const CommPacket two(payload.data(), 7, 3, 2, 2, 1, counter);
  ASSERT_EQ(buffer.Append(one), 1);
  ASSERT_EQ(buffer.Append(two), 1);
  ReceiveBuffer received;
  ASSERT_TRUE(received.Fill(buffer.Data(), buffer.UsedLength()));
  ReceivedPacketTable table;
  // The partial message is keyed by the message id and keeps its packets in the shared table,
  // which is why the table is passed to each call that adds, assembles or releases parts.
  PartialMessage message(one.MessageId());
  std::unique_ptr<ReceivedPacket> first = received.TakePacket();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->PacketId(), one.PacketId());
  EXPECT_EQ(first->PayloadLength(), 40);
  EXPECT_EQ(first->AckRequested(), 1);
  // AddPart takes ownership of the packet and answers true only when the message has become
  // complete. Part 1 of 2 does not complete it.
  EXPECT_FALSE(message.AddPart(std::move(first), table));
  std::unique_ptr<ReceivedPacket> second = received.TakePacket();
  ASSERT_NE(second, nullptr);
  // Null here means that the packets have run out. Damaged() is what tells this normal end from a
  // rejected transport message.
  EXPECT_EQ(received.TakePacket(), nullptr);
  EXPECT_FALSE(received.Damaged());
  // The same packet again changes nothing.
  EXPECT_FALSE(message.AddPart(std::make_unique<ReceivedPacket>(table.begin()->second->Bytes()), table));
  EXPECT_TRUE(message.AddPart(std::move(second), table));
  EXPECT_EQ(message.Category(), 3);
  // The total is 40 + 7; had the duplicate been counted, it would be 87.
  EXPECT_EQ(message.ByteTotal(), 47u);
  const std::optional<CommMessageRecord> whole = AssembleMessage(message, table);
  ASSERT_TRUE(whole.has_value());
  ASSERT_EQ(whole->size, 47u);
  EXPECT_EQ(std::vector<uint8_t>(whole->bytes.get(), whole->bytes.get() + 40), payload);
  EXPECT_EQ(std::vector<uint8_t>(whole->bytes.get() + 40, whole->bytes.get() + 47),
            std::vector<uint8_t>(payload.begin(), payload.begin() + 7));
  message.ReleaseParts(table);
  EXPECT_TRUE(table.empty());
}

TEST(CommWireTest, AMessageWithAPartMissingIsNotAssembledAndOneWithoutPartsIsEmpty) {
  ReceivedPacketTable table;
  // Having no parts is a valid empty message, so the result holds a record of size 0 rather than
  // no value.
  PartialMessage empty(CommPacketId(1, 2, 5));
  const std::optional<CommMessageRecord> none = AssembleMessage(empty, table);
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->size, 0u);

  // Part 1 says three parts, the later part 3 says two: the count is reached with part 2 missing.
  const uint32_t id = CommPacketId(1, 2, 5);
  PartialMessage message(id);
  EXPECT_FALSE(message.AddPart(std::make_unique<ReceivedPacket>(PacketBytes(id, 3, 0, 1, 3)), table));
  // Id 0 and an id already filed are no parts.
  EXPECT_FALSE(message.AddPart(std::make_unique<ReceivedPacket>(PacketBytes(0, 3, 0, 1, 3)), table));
  EXPECT_FALSE(message.AddPart(std::make_unique<ReceivedPacket>(PacketBytes(id, 3, 0, 1, 3)), table));
  // Sequence 7 as part 3 leads back to sequence 5, so the packet belongs to this message. Its
  // count of 2 replaces the earlier 3, and two received parts then look complete.
  EXPECT_TRUE(message.AddPart(std::make_unique<ReceivedPacket>(PacketBytes(id + 2, 3, 0, 3, 2)), table));
  EXPECT_EQ(message.ReceivedCount(), 2);
  // Assembly looks for the parts themselves instead of relying on the count, so AddPart answering
  // true is no promise that a record will follow.
  EXPECT_FALSE(AssembleMessage(message, table).has_value());
  // Releasing takes exactly the message's own packets, not the next message's.
  table.emplace(id + 3, std::make_unique<ReceivedPacket>(PacketBytes(id + 3, 1, 0, 1, 1)));
  message.ReleaseParts(table);
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table.begin()->first, id + 3);
}

TEST(CommWireTest, DamagedTransportMessagesAreDroppedWhole) {
  // The count byte is given separately from the packets, so a case can promise more packets than
  // it carries.
  const auto message = [](std::initializer_list<std::vector<uint8_t>> packets, uint8_t count) {
    std::vector<uint8_t> bytes = {count};
    for (const std::vector<uint8_t>& packet : packets) bytes.insert(bytes.end(), packet.begin(), packet.end());
    return bytes;
  };
  const std::vector<uint8_t> good = PacketBytes(CommPacketId(1, 2, 1), 4, 0, 1, 1);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      // A length of 503 or more.
      {"length 503", message({PacketBytes(CommPacketId(1, 2, 1), 503, 0, 1, 1), good}, 2)},
      // The count promises a packet whose bytes never came: stale bytes must not become one.
      {"short by one byte", [&] {
         // Dropping the last byte leaves 19 of the second packet's 20 payload bytes, while the
         // first packet stays intact.
         std::vector<uint8_t> bytes = message({good, PacketBytes(CommPacketId(1, 2, 2), 20, 0, 1, 1)}, 2);
         bytes.pop_back();
         return bytes;
       }()},
      {"header cut", message({good, std::vector<uint8_t>{1, 2, 3}}, 2)},
      {"part 0", message({PacketBytes(CommPacketId(1, 2, 1), 4, 0, 0, 1)}, 1)},
      {"part past the count", message({PacketBytes(CommPacketId(1, 2, 1), 4, 0, 3, 2)}, 1)},
  };
  for (const auto& c : cases) {
    ReceiveBuffer buffer;
    EXPECT_FALSE(buffer.Fill(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()))) << c.name;
    EXPECT_TRUE(buffer.Damaged()) << c.name;
    // Fill has to check the whole message before giving out anything; taking packets as they are
    // parsed would let the good first one through.
    EXPECT_EQ(buffer.PacketCount(), 0) << c.name;
    // Not even the good packet before the damage comes out.
    EXPECT_EQ(buffer.TakePacket(), nullptr) << c.name;
  }
  ReceiveBuffer oversized;
  // At 513 bytes the message is one byte larger than the buffer and must be refused on size alone.
  std::vector<uint8_t> big(kCommTransportBytes + 1, 1);
  EXPECT_FALSE(oversized.Fill(big.data(), static_cast<uint32_t>(big.size())));
  EXPECT_EQ(oversized.TakePacket(), nullptr);
}

TEST(CommWireTest, APlayerQuitControlMessageIsMagicTypeAndFourArguments) {
  const CommMessage quit(CommMessage::kPlayerQuit, 1, 0, 0, 0);
  const std::array<uint8_t, 24> bytes = quit.Serialize();
  // Six 32-bit words, low byte first, make the 24 bytes: the magic 0xABCDDCBA, type 4, then the
  // arguments with 1 in the first.
  const std::array<uint8_t, 24> expected = {0xBA, 0xDC, 0xCD, 0xAB, 4, 0, 0, 0, 1, 0, 0, 0,
                                            0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(bytes, expected);
  const std::optional<CommMessage> read = CommMessage::Read(bytes.data(), 24);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->Type(), 4u);
  EXPECT_EQ(read->Argument(0), 1u);
  EXPECT_FALSE(CommMessage::Read(bytes.data(), 23).has_value());
  std::array<uint8_t, 24> other = bytes;
  // One changed magic byte is enough for the message not to be read as a control message.
  other[0] = 0xBB;
  EXPECT_FALSE(CommMessage::Read(other.data(), 24).has_value());
}

TEST(CommWireTest, AStateIsSettledWhenNoOtherSlotWaitsAndOneAnswered) {
  PacketAckState acks;
  // The argument is the slot to leave out, here the local one. With nobody having answered, the
  // state is not settled even though nobody is waiting.
  EXPECT_FALSE(acks.IsSettled(0));
  acks.MarkSent(1, 100);
  acks.MarkSent(2, 100);
  EXPECT_EQ(acks.SentAt(1), 100u);
  EXPECT_EQ(acks.MarkAcknowledged(1), 1);
  // Only the first acknowledgement of a slot answers 1, so a repeated one can be told apart and
  // not counted twice.
  EXPECT_EQ(acks.MarkAcknowledged(1), 0);
  EXPECT_FALSE(acks.IsSettled(0));
  // A lost slot stops being waited for. Slot 1 has answered, so the packet is settled without slot
  // 2.
  acks.SetState(2, PacketAckState::kLost);
  EXPECT_TRUE(acks.IsSettled(0));
  // Slots outside the table are none.
  acks.MarkSent(-1, 5);
  acks.MarkSent(16, 5);
  EXPECT_EQ(acks.StateOf(-1), PacketAckState::kNotSent);
  EXPECT_EQ(acks.StateOf(16), PacketAckState::kNotSent);
}

}  // namespace
}  // namespace qor::net

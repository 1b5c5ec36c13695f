// The classic communication manager: the answers the program gets without a transport, and the mechanics
// of two managers joined by a test session (sends, acknowledgements, resends, duplicates, pings, silence,
// departures, categories).
#include "net/comm_mgr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "comm_test_transport.h"
#include "net/classic_comm.h"

namespace qor::net {
namespace {

using CommNotices = std::vector<std::pair<int32_t, int32_t>>;

// The seed gives messages in one test different contents, so a mix-up between them fails the
// comparison.
std::vector<uint8_t> PatternCommMgr(uint32_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + seed);
  return bytes;
}

std::vector<uint8_t> CommBytes(const CommMessageRecord& record) {
  return std::vector<uint8_t>(record.bytes.get(), record.bytes.get() + record.size);
}

TEST(ClassicCommTest, WithoutATransportEveryEntryAnswersAsNeverConnected) {
  ClassicComm comm;
  // The second round runs on a manager made after the first was destroyed, so it shows that no
  // state is carried over.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(comm.CommCleanUp(), 1);
    EXPECT_EQ(comm.CommPlayerCount(), 0);
    const std::vector<uint8_t> bytes = PatternCommMgr(30, 1);
    EXPECT_EQ(comm.CommSendMessage(bytes.data(), 30, 2), 0u);
    EXPECT_EQ(comm.Send(bytes.data(), 30, 4), 0);
    EXPECT_EQ(comm.CommTakeMessage(2), nullptr);
    EXPECT_EQ(comm.CommResendPending(), 1);
    EXPECT_EQ(comm.CommFlush(), 1);
    EXPECT_EQ(comm.CommLastRoundTrip(), 0u);
    EXPECT_EQ(comm.LastRoundTrip(), 0u) << "the application's view of it";
    EXPECT_EQ(comm.ConnectCommLobby(), 0);
    EXPECT_EQ(comm.IsCommLobbyConnected(), 0);
    EXPECT_EQ(&comm.ResetCommLobbyFlag(), &comm);
    comm.PlayerQuitSession();
    comm.PumpComm();
    comm.ClearCategory(3);
    comm.CommTrace("quitting");
    // The reference is fetched anew in each round because DestroyCommMgr below ends the manager it
    // refers to.
    const CommMgr& manager = comm.GetCommMgr();
    EXPECT_FALSE(manager.HasTransport());
    EXPECT_EQ(manager.LocalIndex(), -1);
    EXPECT_EQ(manager.PacketCounter(), 0u);
    EXPECT_TRUE(manager.OutgoingPackets().empty());
    EXPECT_TRUE(manager.OutgoingMessages().empty());
    EXPECT_TRUE(manager.PartialMessages().empty());
    EXPECT_EQ(manager.PlayerId(0), CommMgr::kUnusedId);
    // Slot 15 stands for everybody and holds player id 0, unlike the unused player slots, which
    // hold kUnusedId.
    EXPECT_EQ(manager.PlayerId(15), 0u);
    // A destroyed manager is made again, with the same answers.
    comm.DestroyCommMgr();
  }
  // The application's view of the layer says the same.
  EXPECT_FALSE(comm.LobbyActive());
  EXPECT_EQ(comm.State(), 0);
  EXPECT_EQ(comm.ConnectLobby(), 0);
  EXPECT_EQ(comm.Flush(), 1);
  comm.Shutdown();
  EXPECT_EQ(comm.State(), 0);
}

// Two managers in one session: A (id 100, slot 0) and B (id 200, slot 1).
class CommPairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The ids are listed out of order on purpose: the managers have to sort them to agree on who
    // has which slot.
    session.players = {200, 100};
    a.AttachTransport(&ta, 100, 4);
    b.AttachTransport(&tb, 200, 4);
  }
  // The callback stores each notice as a (code, slot) pair in the given list. It keeps the
  // pointer, so the list must outlive the manager.
  CommMgr Manager(CommNotices* notices) {
    return CommMgr(session.Clock(), [notices](int32_t code, int32_t slot) { notices->emplace_back(code, slot); });
  }
  // A packet of A's that stays alive for the test.
  CommPacket* new_packet(const std::vector<uint8_t>& payload) {
    // The packet lives on the heap, so the returned pointer stays valid when the vector grows. The
    // manager is handed this bare pointer, while the fixture remains the owner.
    packets.push_back(std::make_unique<CommPacket>(payload.data(), static_cast<uint32_t>(payload.size()), 2, 1, 1, 0,
                                                   counter));
    return packets.back().get();
  }
  // Everything waiting for the manager, received and filed.
  static void Pump(CommMgr& manager) {
    // Receiving comes first so that anything it queues still leaves in the same call.
    manager.PumpReceive();
    manager.FlushAll();
  }

  // The order of these members matters: they are built from top to bottom, and the managers use
  // the session's clock and the notice lists. Being declared earlier, those also outlive the
  // managers.
  test::CommTestSession session;
  test::CommTestTransport ta{session, 100};
  test::CommTestTransport tb{session, 200};
  CommNotices a_notices;
  CommNotices b_notices;
  CommMgr a = Manager(&a_notices);
  CommMgr b = Manager(&b_notices);
  // This counter belongs to the fixture and is separate from the ones inside the managers, so
  // packets made by new_packet do not advance a manager's own sequence.
  PacketIdCounter counter;
  std::vector<std::unique_ptr<CommPacket>> packets;
};

TEST_F(CommPairTest, PlayersAreSortedIntoSlotsAndTheCounterCarriesTheLocalSlot) {
  EXPECT_EQ(a.ActiveCount(), 2u);
  EXPECT_EQ(a.PlayerId(0), 100u);
  EXPECT_EQ(a.PlayerId(1), 200u);
  EXPECT_EQ(a.PlayerId(2), CommMgr::kUnusedId);
  EXPECT_EQ(a.PlayerId(15), 0u);
  EXPECT_EQ(a.LocalIndex(), 0);
  EXPECT_EQ(b.LocalIndex(), 1);
  // B's counter starts with slot 1 in the top four bits and sequence 0, so ids made by A and B
  // cannot collide.
  EXPECT_EQ(b.PacketCounter(), 1u << 28);
}

TEST_F(CommPairTest, AMessageArrivesWholeInItsCategoryAndIsAcknowledged) {
  const std::vector<uint8_t> long_one = PatternCommMgr(1200, 5);
  const std::vector<uint8_t> short_one = PatternCommMgr(20, 9);
  const uint32_t id = a.SendMessage(long_one.data(), 1200, 2, true);
  EXPECT_EQ(id, CommPacketId(0, 2, 1));
  // The 1200 bytes take three packets (502 + 502 + 196) with sequences 1 to 3. The sequence is
  // shared by all categories, so the next message starts at 4 although its category differs.
  EXPECT_EQ(a.SendMessage(short_one.data(), 20, 4, true), CommPacketId(0, 4, 4));
  EXPECT_EQ(a.FlushAll(), 1);
  // Tracked packets stay listed after they are sent, since they may have to be sent again until
  // the other side acknowledges them.
  EXPECT_EQ(a.OutgoingPackets().size(), 4u);
  EXPECT_EQ(a.OutgoingMessages().size(), 2u);

  // Category 4 first: the category-2 message waits complete.
  std::unique_ptr<CommMessageRecord> four = b.ReceiveMessage(4);
  ASSERT_NE(four, nullptr);
  EXPECT_EQ(CommBytes(*four), short_one);
  std::unique_ptr<CommMessageRecord> two = b.ReceiveMessage(2);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(CommBytes(*two), long_one);
  EXPECT_EQ(b.ReceiveMessage(2), nullptr);
  // Taking a message also releases its packets from the table, so nothing is left behind once both
  // are delivered.
  EXPECT_TRUE(b.ReceivedPackets().empty());

  // The clock moves before A reads the acknowledgements, so each of the four packets measures 40
  // ms and the average is 40 as well.
  session.now += 40;
  Pump(a);
  EXPECT_TRUE(a.OutgoingPackets().empty());
  EXPECT_TRUE(a.OutgoingMessages().empty());
  EXPECT_EQ(a.LastRoundTrip(), 40u);
  EXPECT_EQ(a.AckCount(), 4u);
  EXPECT_EQ(a.AverageRoundTrip(), 40u);
}

TEST_F(CommPairTest, ATrackedPacketIsResentAfterASecondUntilAcknowledgedAndDuplicatesComeOnce) {
  const std::vector<uint8_t> bytes = PatternCommMgr(100, 3);
  const uint32_t id = a.SendMessage(bytes.data(), 100, 2, true);
  ASSERT_NE(id, 0u);
  a.FlushAll();
  EXPECT_EQ(session.PacketsSentBy(100).size(), 1u);
  // Exactly 1000 ms is not yet overdue; the resend needs 1001. The call answers 1 in both cases,
  // so only the number of sent packets shows the difference.
  session.now += 1000;
  EXPECT_EQ(a.ResendOverdue(), 1);
  EXPECT_EQ(session.PacketsSentBy(100).size(), 1u);
  session.now += 1;
  EXPECT_EQ(a.ResendOverdue(), 1);
  EXPECT_EQ(session.PacketsSentBy(100).size(), 2u);
  session.now += 1001;
  a.ResendOverdue();
  ASSERT_EQ(session.PacketsSentBy(100).size(), 3u);
  // A resend keeps the original id, which is what lets the receiver recognise it as a duplicate.
  EXPECT_EQ(session.PacketsSentBy(100)[2].first, id);
  // B has three copies: one message, three acknowledgements.
  ASSERT_NE(b.ReceiveMessage(2), nullptr);
  // The message was already delivered, and the remaining copies must not produce it a second time.
  b.PumpReceive();
  EXPECT_EQ(b.ReceiveMessage(2), nullptr);
  const auto acks = session.PacketsSentBy(200);
  ASSERT_EQ(acks.size(), 3u);
  // Duplicates are acknowledged too, because the sender may be resending precisely because an
  // earlier acknowledgement was lost. Each one carries the id of the packet it answers and a
  // two-byte payload.
  for (const auto& [ack_id, length] : acks) {
    EXPECT_EQ(ack_id, id);
    EXPECT_EQ(length, 2);
  }
  Pump(a);
  EXPECT_TRUE(a.OutgoingPackets().empty());
  session.now += 5000;
  EXPECT_EQ(a.ResendOverdue(), 1);
  // Once acknowledged, the packet is no longer tracked, so even five more seconds cause no resend.
  EXPECT_EQ(session.PacketsSentBy(100).size(), 3u);
}

TEST_F(CommPairTest, AFourthPacketFlushesTheThreeBeforeIt) {
  const std::vector<uint8_t> bytes = PatternCommMgr(150, 1);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(a.QueueToAll(new_packet(bytes), false), CommMgr::kDone);
  }
  // Queueing only fills the buffer; nothing reaches the transport while the packets still fit.
  EXPECT_TRUE(session.sends.empty());
  EXPECT_EQ(a.SendBufferOf(15).UsedLength(), 478);
  ASSERT_EQ(a.QueueToAll(new_packet(bytes), false), CommMgr::kDone);
  // The fourth packet would bring 478 bytes to 637, past 512, so the buffer is sent first and the
  // packet then starts the emptied one.
  ASSERT_EQ(session.sends.size(), 1u);
  EXPECT_EQ(session.sends[0].bytes.size(), 478u);
  EXPECT_EQ(session.sends[0].bytes[0], 3);
  // Player id 0 addresses everybody, matching the id held by slot 15.
  EXPECT_EQ(session.sends[0].to, 0u);
  EXPECT_EQ(a.SendBufferOf(15).PacketCount(), 1);
}

TEST_F(CommPairTest, APingIsAcknowledgedMeasuresTheRoundTripAndIsNeverDelivered) {
  a.PingOpponents();
  EXPECT_TRUE(a.PingSent());
  ASSERT_EQ(session.PacketsSentBy(100).size(), 1u);
  // The id is slot 0, category 0 and the reserved sequence 0xFFFFFF, so a ping does not use up a
  // number of the normal sequence.
  EXPECT_EQ(session.PacketsSentBy(100)[0].first, 0x00FFFFFFu);
  // The ping is answered inside the receive call and not passed on, and its acknowledgement leaves
  // without a separate flush.
  EXPECT_EQ(b.ReceiveIncomingCommPacket(), nullptr);
  EXPECT_TRUE(b.PartialMessages().empty());
  ASSERT_EQ(session.PacketsSentBy(200).size(), 1u);
  session.now += 25;
  Pump(a);
  EXPECT_EQ(a.LastRoundTrip(), 25u);
  EXPECT_TRUE(a.OutgoingPackets().empty());
  // The acknowledgement clears the flag, so a later silence can send a new ping.
  EXPECT_FALSE(a.PingSent());
}

TEST_F(CommPairTest, SilenceSendsOnePingAfter30SecondsAndEndsTheSession90SecondsLater) {
  // One millisecond short of 30 seconds, so a ping sent too early would be caught here.
  session.now += 29999;
  EXPECT_EQ(a.ReceiveIncomingCommPacket(), nullptr);
  EXPECT_FALSE(a.PingSent());
  session.now += 1;
  EXPECT_EQ(a.ReceiveIncomingCommPacket(), nullptr);
  EXPECT_TRUE(a.PingSent());
  session.inbox[200].clear();  // B never answers
  session.now += 89999;
  EXPECT_EQ(a.ReceiveIncomingCommPacket(), nullptr);
  // While the ping is unanswered no second one is sent, although the silence has long passed 30
  // seconds again.
  EXPECT_EQ(session.PacketsSentBy(100).size(), 1u);
  EXPECT_TRUE(a.HasTransport());
  EXPECT_TRUE(a_notices.empty());
  // This makes exactly 90 seconds since the ping and 120 since the start, and the limit itself
  // already counts.
  session.now += 1;
  EXPECT_EQ(a.ReceiveIncomingCommPacket(), nullptr);
  EXPECT_FALSE(a.HasTransport());
  // The notice names slot 0, A's own, not the slot of the silent player.
  EXPECT_EQ(a_notices, (CommNotices{{CommMgr::kPlayerLeftUnexcused, 0}}));
  // Each of the three steps must happen exactly once when the manager gives up its transport.
  EXPECT_EQ(ta.closed, 1);
  EXPECT_EQ(ta.released, 1);
  EXPECT_EQ(ta.destroyed, 1);
  EXPECT_EQ(a.ActiveCount(), 0u);
}

TEST_F(CommPairTest, APlayerQuitEndsTheSessionWithANoticeForThatSlot) {
  b.PlayerQuitSession();
  // The control message is handled while the manager looks for category 2, so an ordinary receive
  // call can end the session. Callers must expect the transport to be gone afterwards.
  EXPECT_EQ(a.ReceiveMessage(2), nullptr);
  EXPECT_FALSE(a.HasTransport());
  EXPECT_EQ(a_notices, (CommNotices{{CommMgr::kPlayerQuitSession, 1}}));
  EXPECT_TRUE(b.HasTransport());
}

TEST_F(CommPairTest, WithOnePlayerLeftNothingIsSent) {
  // This test uses a session of its own, because the fixture's always starts with two players.
  test::CommTestSession alone;
  alone.players = {100};
  test::CommTestTransport transport{alone, 100};
  CommMgr manager(alone.Clock());
  manager.AttachTransport(&transport, 100, 4);
  EXPECT_EQ(manager.ActiveCount(), 1u);
  const std::vector<uint8_t> bytes = PatternCommMgr(10, 1);
  EXPECT_EQ(manager.SendMessage(bytes.data(), 10, 2, true), 0u);
  // FlushAll answers 0 here, whereas with an opponent present it answers 1.
  EXPECT_EQ(manager.FlushAll(), 0);
  EXPECT_TRUE(alone.sends.empty());
  EXPECT_TRUE(manager.OutgoingPackets().empty());
}

TEST_F(CommPairTest, AMessageTooLongForSingleBytePartCountsIsRefused) {
  const std::vector<uint8_t> bytes(kCommMaxMessageBytes + 1, 7);
  EXPECT_EQ(a.SendMessage(bytes.data(), kCommMaxMessageBytes + 1, 2, true), 0u);
  // The refusal comes before anything is queued, so no partial message is left waiting for
  // acknowledgements.
  EXPECT_TRUE(a.OutgoingPackets().empty());
  EXPECT_TRUE(session.sends.empty());
  EXPECT_NE(a.SendMessage(bytes.data(), kCommMaxMessageBytes, 2, true), 0u);
  EXPECT_EQ(a.OutgoingPackets().size(), 255u);
  a.FlushAll();
  std::unique_ptr<CommMessageRecord> whole = b.ReceiveMessage(2);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->size, kCommMaxMessageBytes);
}

TEST_F(CommPairTest, ClearingACategoryDropsItsMessagesButKeepsTheirPackets) {
  const std::vector<uint8_t> bytes = PatternCommMgr(503, 2);
  ASSERT_NE(a.SendMessage(bytes.data(), 503, 3, true), 0u);
  // 503 bytes split into 502 and 1. The first packet fills its transport message, which forces the
  // second into another.
  a.FlushAll();
  // The two packets went in two transport messages; B gets only the first.
  ASSERT_EQ(session.inbox[200].size(), 2u);
  session.inbox[200].pop_back();
  b.PumpReceive();
  ASSERT_EQ(b.PartialMessages().size(), 1u);
  b.ClearCategory(3);
  EXPECT_TRUE(b.PartialMessages().empty());
  // Clearing a category forgets the partial message but leaves the packet already filed in the
  // table.
  EXPECT_EQ(b.ReceivedPackets().size(), 1u);
  ASSERT_EQ(a.OutgoingMessages().size(), 1u);
  // Category 0 matches just its own messages and does not mean all of them.
  a.ClearCategory(0);
  EXPECT_EQ(a.OutgoingMessages().size(), 1u);
  a.ClearCategory(3);
  EXPECT_TRUE(a.OutgoingMessages().empty());
  // The packets stay tracked even though their message is gone, as acknowledgements for them are
  // still due.
  EXPECT_EQ(a.OutgoingPackets().size(), 2u);
}

TEST_F(CommPairTest, ADamagedTransportMessageIsDroppedAndAForgedSlotIsIgnored) {
  // This puts raw bytes straight into B's inbox with A as the sender, going round A's manager,
  // which would not produce such messages.
  const auto deliver = [this](std::vector<uint8_t> bytes) { session.inbox[200].push_back({100, std::move(bytes)}); };
  // Count 2: a good packet, then one whose length is 503: neither is taken.
  deliver({2, 1, 0, 0, 0, 1, 0, 0, 1, 1, 9, 2, 0, 0, 0, 0xF7, 1, 0, 1, 1});
  // A packet naming slot 2, sent by A (slot 0): not taken.
  deliver({1, 5, 0, 0, 0x20, 1, 0, 0, 1, 1, 9});
  // Stale bytes: a count of 1 and a length past the message.
  deliver({1, 6, 0, 0, 0, 4, 0, 0, 1, 1, 9});
  // A single call reads past all three bad messages instead of stopping at the first, as the empty
  // inbox below confirms.
  EXPECT_EQ(b.ReceiveIncomingCommPacket(), nullptr);
  EXPECT_TRUE(session.inbox[200].empty());
  EXPECT_TRUE(session.sends.empty());
  // What follows is taken as usual.
  deliver({1, 7, 0, 0, 0, 1, 0, 0, 1, 1, 9});
  std::unique_ptr<ReceivedPacket> packet = b.ReceiveIncomingCommPacket();
  ASSERT_NE(packet, nullptr);
  EXPECT_EQ(packet->PacketId(), 7u);
}

TEST_F(CommPairTest, ATransportThatRefusesASendEndsTheSession) {
  session.send_result = CommTransport::kInvalidPlayer;
  // Lost while the message's packets were queued: no message id.
  const std::vector<uint8_t> long_one = PatternCommMgr(1200, 4);
  // The first 502-byte packet fills the buffer, so queueing the second forces a send. The refusal
  // thus strikes in the middle of SendMessage, which must then undo the message and answer 0.
  EXPECT_EQ(b.SendMessage(long_one.data(), 1200, 2, true), 0u);
  EXPECT_FALSE(b.HasTransport());
  EXPECT_TRUE(b.OutgoingMessages().empty());
  // Slot 15 appears in the notice because the refused send was addressed to everybody.
  EXPECT_EQ(b_notices, (CommNotices{{CommMgr::kPlayerQuitSession, 15}}));
  const std::vector<uint8_t> bytes = PatternCommMgr(10, 1);
  // Queueing succeeds since the packet is merely buffered for slot 1; the refusal shows up at the
  // flush.
  ASSERT_EQ(a.QueueToPlayer(new_packet(bytes), 1, false), CommMgr::kDone);
  EXPECT_EQ(a.Flush(1), CommMgr::kNoSuchPlayer);
  EXPECT_FALSE(a.HasTransport());
  EXPECT_EQ(a_notices, (CommNotices{{CommMgr::kPlayerQuitSession, 1}, {CommMgr::kPlayerQuitSession, 1}}));
  // With the transport gone, later calls report that state instead of trying to send.
  EXPECT_EQ(a.ResendOverdue(), CommMgr::kTransportGone);
}

TEST_F(CommPairTest, TheSessionsWordThatAPlayerLeftDeactivatesItsSlot) {
  // The session's own message (sender 0): type 5, the player id in the second word.
  session.players = {100};
  // The bytes are two 32-bit words, low byte first: 5, then 200, which is B's player id and maps
  // to slot 1.
  session.inbox[100].push_back({0, {5, 0, 0, 0, 200, 0, 0, 0}});
  EXPECT_EQ(a.ReceiveIncomingCommPacket(), nullptr);
  EXPECT_FALSE(a.HasTransport());
  ASSERT_FALSE(a_notices.empty());
  // The first notice tells of B's loss. That leaves A alone, which ends the session, and the last
  // notice therefore names A's own slot 0.
  EXPECT_EQ(a_notices.front(), (std::pair<int32_t, int32_t>{CommMgr::kPlayerLost, 1}));
  EXPECT_EQ(a_notices.back(), (std::pair<int32_t, int32_t>{CommMgr::kPlayerQuitSession, 0}));
}

}  // namespace
}  // namespace qor::net

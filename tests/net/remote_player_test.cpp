// The remote player: the other human's side over the classic layer. Two classic layers share a test
// session: "here" holds the remote player in a game session, "there" stands for the other computer and
// sends and reads what travels.
#include "net/remote_player.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "comm_test_transport.h"
#include "core/base/save_stream.h"
#include "net/classic_comm.h"
#include "net/message_codec.h"
#include "sim/game_session.h"
#include "sim/message_lobby.h"
#include "sim/message_lockstep.h"
#include "sim/order_base.h"
#include "support/rank_classes.h"
#include "support/test_players.h"

namespace qor::net {
namespace {

// The high byte of a key is the type code and the low 24 bits are the id, so these are two objects
// of one type with the ids 0x11 and 0x12.
constexpr ObjectKey kSystem{0x90000011u};
constexpr ObjectKey kOtherSystem{0x90000012u};
constexpr uint32_t kSide2Id = type_range::kSide2FirstMessageId;

// The classic game's shell: side 2 is played through a remote player over `comm`.
class RemoteShell : public test::TestShell {
 public:
  // Only the remote kind is replaced; other kinds fall through to the test shell. The value of
  // `comm` is handed over when the controller is made, so it must be set before the session asks
  // for side 2's controller.
  std::unique_ptr<PlayerController> CreateController(int32_t kind, int32_t side) override {
    if (kind == PlayerController::kRemoteKind) return std::make_unique<RemotePlayer>(side, comm);
    return TestShell::CreateController(kind, side);
  }
  ClassicComm* comm = nullptr;
};

class RemotePlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RegisterTestClasses();
    // The ids listed here are the ones the two transports carry and the two layers attach with:
    // 100 is this computer, 200 the other.
    link.players = {100, 200};
    here.GetCommMgr().AttachTransport(&here_transport, 100, 2);
    there.GetCommMgr().AttachTransport(&there_transport, 200, 2);
    shell.comm = &here;
    session = std::make_unique<GameSession>(shell, 2, 1);
    ASSERT_EQ(session->GetStatus(), 1u);
    // Borrowed from the session and valid only as long as the session lives. The cast also proves
    // that the shell's replacement was used for side 2.
    remote = dynamic_cast<RemotePlayer*>(session->GetController(2));
    ASSERT_NE(remote, nullptr);
  }

  // The other computer sends a message; the remote player takes it with one poll.
  void Arrives(const MessageBase& message, int32_t category = RemotePlayer::kPlayerCategory) {
    // The layer carries only bytes and a category, so the message is encoded first. The single
    // Poll also runs any reply, which Sent() can then read. A failed ASSERT leaves only this
    // helper; the calling test goes on.
    MessageCodec codec;
    ASSERT_TRUE(codec.Encode(&message));
    ASSERT_NE(there.CommSendMessage(codec.data(), codec.size(), static_cast<uint32_t>(category)), 0u);
    there.CommFlush();
    remote->Poll();
  }
  // What the remote player sent to the other computer, decoded, in order.
  std::vector<std::unique_ptr<MessageBase>> Sent() {
    std::vector<std::unique_ptr<MessageBase>> sent;
    // Takes messages until none is left, so each call returns only what was sent since the last
    // one. The tests rely on this when they call it again to show that nothing further went out.
    while (std::unique_ptr<CommMessageRecord> record = there.CommTakeMessage(RemotePlayer::kPlayerCategory)) {
      MessageCodec codec;
      codec.SetBytes(record->bytes.get(), record->size);
      std::unique_ptr<MessageBase> message;
      // An EXPECT because the ASSERT macros need a function returning void. After a failed decode
      // a null pointer is added to the list, which keeps the count and the order.
      EXPECT_TRUE(codec.Decode(&message));
      sent.push_back(std::move(message));
    }
    return sent;
  }
  // Returned by pointer because Enqueue takes ownership; Arrives only reads, so its callers
  // dereference the result. No message id is set here.
  static std::unique_ptr<NetMsg4> Decision(int32_t tick, int32_t choice, ObjectKey key, float weight = 0.25f) {
    auto decision = std::make_unique<NetMsg4>();
    decision->SetTick(tick);
    decision->SetChoice(choice);
    decision->SetBattleKey(key);
    decision->SetWeight(weight);
    return decision;
  }
  // A start of 1 asks for a hold at `step`, and a start of 0 releases the hold for `side`: (1, 70,
  // 0) holds at 70, (0, 0, 2) releases side 2.
  static NetMsg15 Vote(int32_t start, int32_t step, int32_t side) {
    NetMsg15 vote;
    vote.SetValues(start, step, side);
    return vote;
  }

  // The order of the members matters. They are destroyed from the last to the first, so the
  // session and its remote player go before the shell and the layers they point to, and the layers
  // go before their transports and the link.
  test::CommTestSession link;
  test::CommTestTransport here_transport{link, 100};
  test::CommTestTransport there_transport{link, 200};
  ClassicComm here{link.Clock()};
  ClassicComm there{link.Clock()};
  RemoteShell shell;
  std::unique_ptr<GameSession> session;
  RemotePlayer* remote = nullptr;
};

TEST_F(RemotePlayerTest, EveryQueuedMessageIsAcknowledgedWithItsIdAndSideEvenWhenTheQueueDeletesIt) {
  EXPECT_EQ(remote->Kind(), PlayerController::kRemoteKind);
  const auto step = [](uint32_t id) {
    auto message = std::make_unique<NetMsg5>();
    message->SetMessageId(id);
    message->SetSide(2);
    return message;
  };
  // The same id is queued twice on purpose. Of the four messages queued in this test only two stay
  // in the queue, yet all four are acknowledged, because the sender waits for a receipt whatever
  // the queue does with its message.
  remote->Enqueue(step(kSide2Id + 4));
  remote->Enqueue(step(kSide2Id + 4));
  auto marker = std::make_unique<NetMsg1>(9);
  marker->SetMessageId(kSide2Id + 5);
  marker->SetSide(2);
  remote->Enqueue(std::move(marker));
  // Not sided: acknowledged for the other side.
  remote->Enqueue(Decision(3, 1, kSystem));
  // Null is ignored without a receipt, which is why four receipts are expected below after five
  // calls.
  remote->Enqueue(nullptr);
  EXPECT_EQ(remote->Messages().Size(), 2u);
  EXPECT_EQ(remote->GetStepCounter(), 2);
  EXPECT_EQ(remote->GetHighestMarkerTick(), 9u);
  const std::vector<std::unique_ptr<MessageBase>> sent = Sent();
  ASSERT_EQ(sent.size(), 4u);
  // A receipt carries the id of the message it answers and that message's side. The decision has
  // neither, so its receipt holds id 0 and side 1, the side opposite the remote player's.
  const struct {
    int32_t value;
    int32_t side;
  } expected[] = {{static_cast<int32_t>(kSide2Id + 4), 2}, {static_cast<int32_t>(kSide2Id + 4), 2},
                  {static_cast<int32_t>(kSide2Id + 5), 2}, {0, 1}};
  for (size_t i = 0; i < sent.size(); ++i) {
    const auto* receipt = dynamic_cast<const NetMsg2*>(sent[i].get());
    ASSERT_NE(receipt, nullptr);
    EXPECT_EQ(receipt->GetValue(), expected[i].value) << i;
    EXPECT_EQ(receipt->GetSide(), expected[i].side) << i;
  }
}

TEST_F(RemotePlayerTest, AMessageToPassOnIsSentAndHeldUntilTheOtherComputerAcknowledgesIt) {
  NetMsg5 local_only;
  // With the forward flag off the message is accepted, hence the result 1, but it stays on this
  // computer.
  local_only.SetForward(0);
  EXPECT_EQ(remote->ObserveMessage(local_only), 1);
  EXPECT_TRUE(Sent().empty());

  auto mine = std::make_unique<NetMsg5>();
  mine->SetMessageId(7);
  mine->SetSide(1);
  session->DeliverMessage(std::move(mine), 1);
  // Delivery to side 1 does not finish at once: the message is sent out and kept in the held list
  // until its receipt arrives, and only then does it show up in side 1's queue at the end of the
  // test.
  EXPECT_EQ(session->HeldMessageCount(), 1u);
  const std::vector<std::unique_ptr<MessageBase>> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]->GetMessageId(), 7u);

  // An acknowledgement of the remote player's own side leaves the session alone.
  NetMsg2 own;
  own.SetSide(2);
  // The id matches the held message but the side does not, so a receipt has to agree in both to
  // release it.
  own.SetValue(7);
  Arrives(own);
  EXPECT_EQ(session->HeldMessageCount(), 1u);
  NetMsg2 theirs;
  theirs.SetSide(1);
  theirs.SetValue(7);
  Arrives(theirs);
  EXPECT_EQ(session->HeldMessageCount(), 0u);
  EXPECT_EQ(session->GetController(1)->Messages().Size(), 1u);
}

TEST_F(RemotePlayerTest, AHoldIsVotedOnceAndAReceivedVoteIsNotEchoed) {
  // SetHoldValue writes the value without a vote. The hold of 40 asked for next lies below 50, so
  // it changes nothing and sends nothing; 60 lies above it, so it is stored and voted.
  remote->SetHoldValue(50);
  remote->SetHold(40);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(remote->GetHoldValue(), 50);
  remote->SetHold(60);
  EXPECT_EQ(remote->GetHoldValue(), 60);
  std::vector<std::unique_ptr<MessageBase>> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  const auto* vote = dynamic_cast<const NetMsg15*>(sent[0].get());
  ASSERT_NE(vote, nullptr);
  EXPECT_EQ(vote->GetValue(0), 1);
  EXPECT_EQ(vote->GetValue(1), 60);

  // A received vote raises the hold just as SetHold does but sends nothing back; otherwise the two
  // computers would answer each other's votes without end.
  Arrives(Vote(1, 70, 0));
  EXPECT_EQ(remote->GetHoldValue(), 70);
  EXPECT_TRUE(Sent().empty());

  // The other computer answers only for its own side: an answer for this computer's side would release
  // the local player's hold (and be answered).
  Arrives(Vote(0, 0, 1));
  EXPECT_EQ(remote->GetHoldValue(), 70);
  EXPECT_TRUE(Sent().empty());
  // Side 2 is the sender's own side, so this release is accepted and clears the hold of 70.
  Arrives(Vote(0, 0, 2));
  EXPECT_EQ(remote->GetHoldValue(), 0);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(RemotePlayerTest, ReleasingTheOwnSideOnlyClearsAndTheOtherSideIsAnswered) {
  remote->SetHoldValue(30);
  remote->ReleaseHold(2);
  EXPECT_EQ(remote->GetHoldValue(), 0);
  // Side 0 names neither player, so nothing is sent for it.
  remote->ReleaseHold(0);
  EXPECT_TRUE(Sent().empty());
  // Releasing the other side sends a vote with start 0, step 0 and side 1, the same form in which
  // a release arrives.
  remote->ReleaseHold(1);
  const std::vector<std::unique_ptr<MessageBase>> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  const auto* answer = dynamic_cast<const NetMsg15*>(sent[0].get());
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->GetValue(0), 0);
  EXPECT_EQ(answer->GetValue(1), 0);
  EXPECT_EQ(answer->GetValue(2), 1);
}

TEST_F(RemotePlayerTest, ThisComputersDecisionIsSentOncePerQuestion) {
  remote->AskBattleChoice(30, kSystem, 0);
  remote->NoteOpponentChoice(30, kSystem, 2, 0.5f);
  // The first choice for this question has already gone out, so this different one is dropped: the
  // other computer must not see a decision change.
  remote->NoteOpponentChoice(30, kSystem, 1, 0.5f);
  std::vector<std::unique_ptr<MessageBase>> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  const auto* decision = dynamic_cast<const NetMsg4*>(sent[0].get());
  ASSERT_NE(decision, nullptr);
  EXPECT_EQ(decision->GetTick(), 30);
  EXPECT_EQ(decision->GetChoice(), 2);
  EXPECT_EQ(decision->GetWeight(), 0.5f);
  EXPECT_EQ(decision->GetBattleKey(), kSystem);
  EXPECT_EQ(remote->DecisionSent(), 1);
  // A new question clears the sent flag even for the same tick and system, so the confirmation
  // below goes out as a second decision.
  remote->AskBattleDone(30, kSystem, 0);
  EXPECT_EQ(remote->DecisionSent(), 0);
  remote->NoteOpponentChoice(30, kSystem, 3, 0.0f);
  EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(RemotePlayerTest, TheOtherComputersDecisionIsTakenOnlyForTheAskedTickSystemAndKind) {
  remote->AskBattleChoice(30, kSystem, 0);
  Arrives(*Decision(30, 3, kSystem));       // a confirmation, not a choice
  Arrives(*Decision(31, 1, kSystem));       // no such question: refused
  Arrives(*Decision(30, 1, kOtherSystem));  // another battle
  Arrives(*Decision(30, 1, ObjectKey(0x08000001u)));  // not a system: refused
  // Four arrived and two were stored: the confirmation and the one for the other system. They do
  // not answer the open question but may answer a later one.
  EXPECT_EQ(remote->Decisions().Size(), 2u);
  // The outputs start with values that differ from the defaults, which shows that an unanswered
  // question still overwrites all three.
  int32_t tick = -1;
  ObjectKey key(0x90000099u);
  float weight = -1.0f;
  EXPECT_EQ(remote->GetBattleChoice(&tick, &key, &weight), 0);
  EXPECT_EQ(tick, 0);
  EXPECT_EQ(key, ObjectKey::Null());
  EXPECT_EQ(weight, 0.0f);

  Arrives(*Decision(30, 2, kSystem, 0.75f));
  EXPECT_EQ(remote->GetBattleChoice(&tick, &key, &weight), 2);
  EXPECT_EQ(tick, 30);
  EXPECT_EQ(key, kSystem);
  EXPECT_EQ(weight, 0.75f);
  // The matching decision made three and was removed when taken, so the two that do not match
  // remain.
  EXPECT_EQ(remote->Decisions().Size(), 2u);
  // Kept as the choice until the next question.
  EXPECT_EQ(remote->GetBattleChoice(&tick, &key, &weight), 2);

  remote->AskBattleDone(30, kSystem, 0);
  ObjectKey done_key;
  // The confirmation arrived before this question was asked. It waited in the store and is found
  // now, so the order of arrival does not matter; only the other system's decision is left after
  // it.
  EXPECT_EQ(remote->GetBattleDoneChoice(&tick, &done_key), 3);
  EXPECT_EQ(done_key, kSystem);
  EXPECT_EQ(remote->Decisions().Size(), 1u);
}

TEST_F(RemotePlayerTest, ATickSyncsOnlyFromItsSecondCall) {
  auto marker = std::make_unique<NetMsg1>(12);
  marker->SetMessageId(kSide2Id + 1);
  marker->SetSide(2);
  remote->Enqueue(std::move(marker));
  // The first call for a tick that differs from the previous one gives 0, and a repeat gives 1 if
  // a marker has reached that tick. With the marker at 12, tick 13 fails both times. Going back to
  // 11 counts as a change, so it fails once and then syncs.
  const struct {
    uint32_t tick;
    int32_t synced;
  } calls[] = {{12, 0}, {12, 1}, {12, 1}, {13, 0}, {13, 0}, {11, 0}, {11, 1}};
  for (const auto& call : calls) EXPECT_EQ(remote->SyncTick(call.tick), call.synced) << call.tick;
  // The last synced tick follows the latest success, so it goes down from 12 to 11 and is not a
  // maximum.
  EXPECT_EQ(remote->GetLastSyncedTick(), 11u);
}

TEST_F(RemotePlayerTest, UnlistedMessagesGoToTheSessionsCheckedEntryForTheLink) {
  // A chat line of the other side reaches its queue through the session (and is acknowledged).
  MpChatMsg chat;
  chat.SetMessageId(kSide2Id + 3);
  chat.SetSide(2);
  chat.SetText("hello");
  Arrives(chat);
  ASSERT_EQ(remote->Messages().Size(), 1u);
  EXPECT_EQ(Sent().size(), 1u);
  // One claiming the local side is not the other computer's to send.
  MpChatMsg forged;
  forged.SetMessageId(kSide2Id + 4);
  forged.SetSide(1);
  Arrives(forged);
  // The side in the message is checked against the sender, so nothing reaches the local player's
  // queue.
  EXPECT_EQ(session->GetController(1)->Messages().Size(), 0u);
  // The slot table is no player message: the session drops it.
  MpSlotTableMsg table;
  table.SetMessageId(kSide2Id + 5);
  Arrives(table);
  EXPECT_EQ(remote->Messages().Size(), 1u);
  // Covers both dropped messages, since Sent() was last called before them: a message the session
  // refuses gets no receipt either.
  EXPECT_TRUE(Sent().empty());
}

TEST_F(RemotePlayerTest, TheSavedFormKeepsTheDecisionSentFlagTheReservedWordAndTheStore) {
  // These three calls give every part of the saved form something to carry: the open question, a
  // stored decision and the sent flag.
  remote->AskBattleChoice(30, kSystem, 0);
  Arrives(*Decision(30, 1, kSystem, 0.5f));
  remote->NoteOpponentChoice(30, kSystem, 2, 0.5f);
  io::MemoryWriter writer(1 << 16);
  ASSERT_EQ(remote->Save(writer.Stream()), 1);
  const std::vector<uint8_t> saved = writer.TakeBytes();
  // Made without a side or a layer, so what is checked below has to come from the saved bytes.
  RemotePlayer restored;
  io::MemoryReader reader(saved);
  ASSERT_EQ(restored.Load(reader.Stream()), 1);
  // Load must read exactly what Save wrote; a leftover byte would shift whatever follows the
  // player in a larger stream.
  EXPECT_EQ(reader.AtEnd(), 1);
  EXPECT_EQ(restored.DecisionSent(), 1);
  EXPECT_EQ(restored.Decisions().Size(), 1u);
  EXPECT_EQ(restored.GetRequestTick(), 30);
  io::MemoryWriter again(1 << 16);
  ASSERT_EQ(restored.Save(again.Stream()), 1);
  // Comparing the bytes of a second save also covers fields that have no getter here.
  EXPECT_EQ(again.TakeBytes(), saved);
  // The open question is open again: the stored answer is taken.
  int32_t tick = 0;
  ObjectKey key;
  float weight = 0.0f;
  EXPECT_EQ(restored.GetBattleChoice(&tick, &key, &weight), 1);
  // A cut form fails.
  for (const size_t cut : {saved.size() - 1, saved.size() - 30}) {
    RemotePlayer partial;
    // A view into `saved`, not a copy, so `saved` must outlive the reader. Losing even the last
    // byte has to fail the load.
    io::MemoryReader short_reader(std::span<const uint8_t>(saved).first(cut));
    EXPECT_EQ(partial.Load(short_reader.Stream()), 0) << cut;
  }
}

TEST(RemotePlayerWithoutALinkTest, NothingArrivesAndEveryChoiceStaysOpen) {
  test::RegisterTestClasses();
  // No transport is ever attached, so there is nobody to send to or hear from.
  ClassicComm unconnected;
  RemotePlayer remote(2, &unconnected);
  EXPECT_EQ(remote.SetUp(), 1);
  remote.Poll();
  remote.AskBattleChoice(30, kSystem, 0);
  remote.NoteOpponentChoice(30, kSystem, 1, 1.0f);
  remote.SetHold(20);
  int32_t tick = 0;
  ObjectKey key;
  float weight = 0.0f;
  // Repeated so that tick 5 gets past its first call, which always gives 0. It still does not
  // sync, because no marker has arrived.
  for (int frame = 0; frame < 3; ++frame) {
    remote.Poll();
    EXPECT_EQ(remote.GetBattleChoice(&tick, &key, &weight), 0);
    EXPECT_EQ(remote.SyncTick(5), 0);
  }
  remote.AskBattleDone(30, kSystem, 0);
  EXPECT_EQ(remote.GetBattleDoneChoice(&tick, &key), 0);
  // The decision and the hold above must not even wait as outgoing packets, or they would pile up
  // with no one to take them.
  EXPECT_EQ(unconnected.GetCommMgr().OutgoingPackets().size(), 0u);
}

}  // namespace
}  // namespace qor::net

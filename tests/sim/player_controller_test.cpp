// The player queue and controller: message numbering, the hand-over to the game in id order up to the
// side's tick marker, the marker handshake, the saved form, and the notice groups of the controllers
// that keep their notifications.
#include "sim/player_controller.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/save_stream.h"
#include "core/objects/notif_payload.h"
#include "sim/game_manager.h"
#include "sim/message_factory.h"
#include "sim/message_lockstep.h"
#include "sim/ready_for_delete_order.h"
#include "support/rank_classes.h"

namespace qor {
namespace {

// Stands where the game session and the game manager's pending store stand: it records what the
// controller sends and hands over, and answers the held ids a test sets.
class RecordingLink : public PlayerLink {
 public:
  // Keeps the message alive after the call, with the side stored at the same index of
  // delivered_sides, so a test can inspect what was sent or move it back into the controller's
  // queue.
  void DeliverMessage(std::unique_ptr<MessageBase> message, int32_t side) override {
    delivered_sides.push_back(side);
    delivered.push_back(std::move(message));
  }
  // Stands for the session's list of sent messages that it has not yet let go. SyncTick goes by
  // this list when it decides whether a built marker may leave.
  std::vector<uint32_t> HeldMessageIds() const override { return held; }
  // Only the id is kept. The message itself is destroyed on return, because the parameter owns it
  // and nothing takes it over.
  void PostGameMessage(std::unique_ptr<SidedMessage> message) override {
    to_game.push_back(message->GetMessageId());
  }

  std::vector<std::unique_ptr<MessageBase>> delivered;
  std::vector<int32_t> delivered_sides;
  std::vector<uint32_t> held;
  std::vector<uint32_t> to_game;
};

// An id of 0 means unnumbered: SendMessage gives such a message the next id, while Enqueue throws
// it away.
std::unique_ptr<SidedMessage> OrderPlayerController(uint32_t id, int32_t side = 1) {
  auto message = std::make_unique<NetMsg5>();
  message->SetMessageId(id);
  message->SetSide(side);
  return message;
}

// The id and the tick are independent: the id fixes the marker's place in the queue, the tick is
// what the handshake compares.
std::unique_ptr<NetMsg1> MarkerPlayerController(uint32_t id, uint32_t tick, int32_t side = 1) {
  auto marker = std::make_unique<NetMsg1>(tick);
  marker->SetMessageId(id);
  marker->SetSide(side);
  return marker;
}

// The controller works through a plain pointer to the link, so link_ is declared first and is
// destroyed last.
class PlayerQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { controller_.SetLink(&link_); }

  RecordingLink link_;
  PlayerController controller_{1};
};

TEST(PlayerControllerIdsTest, EachSideNumbersFromItsOwnBase) {
  PlayerController side1(1);
  PlayerController side2(2);
  EXPECT_EQ(side1.TakeMessageId(), 1u);
  EXPECT_EQ(side1.TakeMessageId(), 2u);
  EXPECT_EQ(side1.TakeMessageId(), 3u);
  // The base is the number before the first id, so side 2 starts at 2000000000 + 1. The wide gap
  // between the bases keeps the two sides' ids apart.
  EXPECT_EQ(side2.GetIdBase(), 2000000000u);
  EXPECT_EQ(side2.TakeMessageId(), 2000000001u);
  EXPECT_EQ(side2.TakeMessageId(), 2000000002u);
  // Asking for 500 as the next id puts the base at 499, which keeps the rule that the next id is
  // one above the base.
  side1.SetNextMessageId(500);
  EXPECT_EQ(side1.GetIdBase(), 499u);
  EXPECT_EQ(side1.TakeMessageId(), 500u);
}

// The null message is ignored. The others leave with 1, 40 and 2: the message that already had id
// 40 keeps it and does not move the counter, so the next unnumbered one gets 2 and not 41.
TEST_F(PlayerQueueTest, SendStampsAnIdOnlyWhenTheMessageHasNone) {
  controller_.SendMessage(nullptr);
  controller_.SendMessage(OrderPlayerController(0));
  controller_.SendMessage(OrderPlayerController(40));
  controller_.SendMessage(OrderPlayerController(0));
  ASSERT_EQ(link_.delivered.size(), 3u);
  EXPECT_EQ(link_.delivered[0]->GetMessageId(), 1u);
  EXPECT_EQ(link_.delivered[1]->GetMessageId(), 40u);
  EXPECT_EQ(link_.delivered[2]->GetMessageId(), 2u);
  EXPECT_EQ(link_.delivered_sides, (std::vector<int32_t>{1, 1, 1}));
}

// Each side's order names the one key, carries the sender's side and takes the sender's next id.
TEST(PlayerControllerReadyForDeleteTest, TheOrderHoldsTheKeyAndTheSendersSide) {
  test::RegisterTestClasses();
  const ObjectKey key(0x14000201u);
  for (int32_t side : {1, 2}) {
    SCOPED_TRACE(side);
    RecordingLink link;
    PlayerController controller(side);
    controller.SetLink(&link);
    // GetNextId only looks at the counter, so it must be read before the send. The order then
    // takes this id and the counter stands at id + 1.
    const uint32_t id = controller.GetNextId();
    controller.SendReadyForDelete(key);
    ASSERT_EQ(link.delivered.size(), 1u);
    const auto* order = dynamic_cast<const ReadyForDeleteOrder*>(link.delivered[0].get());
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->GetSide(), side);
    EXPECT_EQ(order->GetMessageId(), id);
    EXPECT_EQ(controller.GetNextId(), id + 1);
    // The key travels in the order's object set, not as its target, which stays null.
    ASSERT_EQ(order->Objects().Size(), 1u);
    EXPECT_NE(order->Objects().Find(key), nullptr);
    EXPECT_EQ(order->GetTarget(), ObjectKey::Null());
    EXPECT_EQ(link.delivered_sides, (std::vector<int32_t>{side}));
  }
}

// An answer of 0 from ProcessNextMessage means a message was handed over and the caller may go on;
// 1 means there is nothing more to do for now. Here the three kept messages give three zeros, and
// the call on the empty queue gives 1.
TEST_F(PlayerQueueTest, MessagesReachTheGameInIdOrderAndStaleOnesAreDropped) {
  controller_.Enqueue(OrderPlayerController(7));
  controller_.Enqueue(OrderPlayerController(5));
  controller_.Enqueue(OrderPlayerController(9));
  controller_.Enqueue(OrderPlayerController(9));  // a repeated id is deleted at once
  controller_.Enqueue(OrderPlayerController(0));  // so is an unnumbered one
  EXPECT_EQ(controller_.Messages().Size(), 3u);
  // Hands over 5, the lowest id, although 7 was queued first. From here on, ids up to and
  // including 5 count as stale.
  EXPECT_EQ(controller_.ProcessNextMessage(), 0);
  controller_.Enqueue(OrderPlayerController(4));  // below the last handed over: stale
  controller_.Enqueue(OrderPlayerController(5));  // the last handed over, sent again: stale too
  EXPECT_EQ(controller_.ProcessNextMessage(), 0);
  EXPECT_EQ(controller_.ProcessNextMessage(), 0);
  EXPECT_EQ(controller_.ProcessNextMessage(), 1);
  EXPECT_EQ(link_.to_game, (std::vector<uint32_t>{5, 7, 9}));
  EXPECT_TRUE(controller_.Messages().Empty());
}

TEST_F(PlayerQueueTest, TheQueueStopsAfterTheSidesTickMarker) {
  controller_.Enqueue(OrderPlayerController(5));
  controller_.Enqueue(MarkerPlayerController(6, 1));
  controller_.Enqueue(OrderPlayerController(8));
  // The highest tick is noted when the marker is queued, before a single message has been
  // processed.
  EXPECT_EQ(controller_.GetHighestMarkerTick(), 1u);
  EXPECT_EQ(controller_.ProcessNextMessage(), 0);
  // The marker is itself handed to the game, as id 6 in to_game shows, but the answer is already 1
  // because the queue stops behind it.
  EXPECT_EQ(controller_.ProcessNextMessage(), 1);
  // While the stop flag is set the call does nothing, so message 8 stays queued until ResumeQueue
  // clears the flag.
  EXPECT_EQ(controller_.ProcessNextMessage(), 1);
  EXPECT_EQ(link_.to_game, (std::vector<uint32_t>{5, 6}));
  EXPECT_EQ(controller_.GetFlags() & PlayerQueue::kStoppedAtMarker, PlayerQueue::kStoppedAtMarker);
  EXPECT_EQ(controller_.ResumeQueue(), 1);
  EXPECT_EQ(controller_.GetFlags(), 0u);
  EXPECT_EQ(controller_.ProcessNextMessage(), 0);
  EXPECT_EQ(link_.to_game.back(), 8u);
}

TEST_F(PlayerQueueTest, OnlySidedMessagesAreQueued) {
  controller_.Enqueue(nullptr);
  // The vote carries a valid id, so its refusal can only come from its not being a sided message.
  auto vote = std::make_unique<NetMsg15>();
  vote->SetMessageId(3);
  controller_.Enqueue(std::move(vote));
  EXPECT_TRUE(controller_.Messages().Empty());
}

// Each SyncTick call takes at most one step: record the tick, build the marker, send it, then wait
// until a marker of that tick is in the queue. Only the call that finds it there answers 1, so the
// caller has to keep calling with the same tick.
TEST_F(PlayerQueueTest, TheHandshakeBuildsSendsAndWaitsForTheMarker) {
  GameManager manager;
  manager.OwnChecksum().SetStep(3);
  // Gives the checksum some content, so that the comparison with the marker's record below does
  // not merely match two empty records.
  manager.OwnChecksum().StateChecksum().AddUInt32(0xABCD);
  // The controller reads the checksum through this global pointer. It points at a local object, so
  // it is set back to null at the end of the test.
  SetCurrentGameManager(&manager);
  controller_.SendMessage(OrderPlayerController(0));  // id 1, still held by the session
  link_.held = {1};

  EXPECT_EQ(controller_.SyncTick(3), 0);  // a new tick is only recorded
  EXPECT_EQ(controller_.GetLastSyncedTick(), 3u);
  EXPECT_EQ(controller_.GetPendingMarker(), nullptr);
  EXPECT_EQ(controller_.SyncTick(3), 0);  // built
  ASSERT_NE(controller_.GetPendingMarker(), nullptr);
  // The marker draws its id from the same counter as ordinary messages. The order took 1, so the
  // marker gets 2 and sorts behind everything sent before it.
  EXPECT_EQ(controller_.GetMarkerId(), 2u);
  EXPECT_EQ(controller_.GetPendingMarker()->GetTick(), 3u);
  EXPECT_TRUE(controller_.GetPendingMarker()->Record() == manager.OwnChecksum());
  // Message 1 has a lower id than the marker and is still held, so the marker stays pending and
  // the number of delivered messages remains 1.
  EXPECT_EQ(controller_.SyncTick(3), 0);  // message 1 is still held: not sent
  EXPECT_EQ(link_.delivered.size(), 1u);
  link_.held = {2000000005u};            // the other side's held message does not delay it
  EXPECT_EQ(controller_.SyncTick(3), 0);  // sent
  ASSERT_EQ(link_.delivered.size(), 2u);
  EXPECT_EQ(link_.delivered[1]->TypeId(), NetMsg1::kTypeId);
  EXPECT_EQ(link_.delivered[1]->GetMessageId(), 2u);
  EXPECT_EQ(controller_.GetPendingMarker(), nullptr);
  // Sending is not enough: the tick counts as synced only when the marker arrives in the
  // controller's own queue.
  EXPECT_EQ(controller_.SyncTick(3), 0);  // no marker of tick 3 queued yet
  // Plays the session's part by returning the very marker that was sent. The next call finds tick
  // 3 in the queue, answers 1 and resets the marker id to 0.
  controller_.Enqueue(std::unique_ptr<MessageBase>(std::move(link_.delivered[1])));
  EXPECT_EQ(controller_.SyncTick(3), 1);
  EXPECT_EQ(controller_.GetMarkerId(), 0u);
  EXPECT_EQ(controller_.SyncTick(4), 0);  // the next tick starts over
  SetCurrentGameManager(nullptr);
}

// Copies the bytes into a vector, since the writer ends with this function.
std::vector<uint8_t> SavedPlayerController(const PlayerController& controller) {
  io::MemoryWriter writer(1 << 20);
  EXPECT_EQ(controller.Save(writer), 1);
  const auto bytes = writer.GetBytes();
  return {bytes.begin(), bytes.end()};
}

// Saved before the marker is built, while it is built and unsent, and after it was sent: the loader
// reads exactly what the saver wrote, and the copy saves the same bytes.
TEST_F(PlayerQueueTest, TheSavedFormRoundTripsInEveryHandshakeState) {
  test::RegisterTestClasses();
  // Leaves an ordinary message and a marker in the queue, so that both kinds of message pass
  // through the saved form.
  controller_.Enqueue(OrderPlayerController(11));
  controller_.Enqueue(MarkerPlayerController(12, 2));
  controller_.SetHoldValue(30);
  controller_.CountStep();
  // Round 0 saves before any SyncTick, round 1 with tick 2 recorded, round 2 with the marker built
  // and round 3 after it was sent. Nothing is held by the link, so the sending is not delayed.
  for (int round = 0; round < 4; ++round) {
    const std::vector<uint8_t> bytes = SavedPlayerController(controller_);
    PlayerController copy;
    io::MemoryReader reader(bytes);
    ASSERT_EQ(copy.Load(reader), 1) << round;
    EXPECT_EQ(reader.AtEnd(), 1) << round;
    // Comparing the bytes of a second save also covers saved state that has no getter checked
    // here.
    EXPECT_EQ(SavedPlayerController(copy), bytes) << round;
    EXPECT_EQ(copy.GetSide(), 1);
    EXPECT_EQ(copy.GetFlags(), controller_.GetFlags()) << round;
    EXPECT_EQ(copy.GetPendingMarker() != nullptr, controller_.GetPendingMarker() != nullptr) << round;
    // The queue holds 11 and 12 in each round, because SyncTick sends through the link and takes
    // nothing out of the queue.
    EXPECT_EQ(copy.Messages().Ids(), (std::vector<uint32_t>{11, 12}));
    EXPECT_EQ(copy.GetHoldValue(), 30);
    EXPECT_EQ(copy.GetStepCounter(), 1);
    // Moves the handshake one step on for the next round's save.
    controller_.SyncTick(2);
  }
}

TEST(PlayerControllerLoadTest, ATruncatedSaveFails) {
  test::RegisterTestClasses();
  PlayerController controller(2);
  controller.Enqueue(OrderPlayerController(2000000001u, 2));
  std::vector<uint8_t> bytes = SavedPlayerController(controller);
  // Cutting off three bytes leaves the last part of the save incomplete, and Load must answer 0
  // instead of accepting what it has read.
  bytes.resize(bytes.size() - 3);
  PlayerController copy;
  io::MemoryReader reader(bytes);
  EXPECT_EQ(copy.Load(reader), 0);
}

TEST(PlayerControllerBattleTest, AnswersCopyTheRequestOut) {
  // Answers inside the question itself: the request is stored first, then the choice, so both can
  // be fetched as soon as AskBattleChoice returns.
  class Answering : public PlayerController {
   public:
    Answering() : PlayerController(1) {}
    void AskBattleChoice(int32_t tick, ObjectKey key, int32_t) override {
      SetBattleRequest(tick, key);
      SetChoice(kChoiceResolve, 0.5f);
    }
  } controller;
  controller.AskBattleChoice(14, ObjectKey(0x90000101), 0);
  int32_t tick = 0;
  ObjectKey key;
  float weight = 0.0f;
  // The choice is the return value, while tick, key and weight come back through the pointers.
  // They start at other values, so a getter that left them alone would fail the checks below.
  EXPECT_EQ(controller.GetBattleChoice(&tick, &key, &weight), PlayerController::kChoiceResolve);
  EXPECT_EQ(tick, 14);
  EXPECT_EQ(key, ObjectKey(0x90000101));
  EXPECT_EQ(weight, 0.5f);
  EXPECT_EQ(controller.GetBattleDoneChoice(&tick, &key), PlayerController::kChoiceResolve);
}

// ---- notice groups ----

std::unique_ptr<NotifPayload> Numbered(int32_t code, int32_t number) {
  // An unknown code gives a null payload, which the cast passes on as null, so the function then
  // answers null. A payload that is not keyed comes back without a number.
  std::unique_ptr<NotifPayload> payload = CreateNotifPayload(code);
  auto* keyed = dynamic_cast<KeyedNotifPayload*>(payload.get());
  if (keyed != nullptr) keyed->SetSequenceNumber(number);
  return payload;
}

class NoticeGroupTest : public ::testing::Test {
 protected:
  void SetUp() override { test::RegisterTestClasses(); }
};

TEST_F(NoticeGroupTest, AGroupCompletesOnItsClosingAnnouncement) {
  NoticeGroupController controller(1, false);
  controller.ReceiveNotification(Numbered(0x102, 7));
  controller.ReceiveNotification(Numbered(0x102, 8));
  controller.ReceiveNotification(Numbered(0x102, 0));  // in no group: only dispatched
  controller.ReceiveNotification(Numbered(0x102, 7));
  // Size counts groups, not notices: three numbered notices made the two groups 7 and 8.
  EXPECT_EQ(controller.Notices().Size(), 2u);
  EXPECT_EQ(controller.Notices().PopNoticeGroup(), nullptr);
  // The closing announcement is stored in the group like any other notice, so group 8 counts 2 and
  // group 7, closed later, counts 3.
  controller.ReceiveNotification(Numbered(AiNoticeGroup::kClosingCode, 8));
  std::unique_ptr<AiNoticeGroup> group = controller.Notices().PopNoticeGroup();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetId(), 8);
  EXPECT_EQ(group->Count(), 2u);
  // Group 7 is still in the store but open, and an open group is never handed out.
  EXPECT_EQ(controller.Notices().PopNoticeGroup(), nullptr);
  controller.ReceiveNotification(Numbered(AiNoticeGroup::kClosingCode, 7));
  group = controller.Notices().PopNoticeGroup();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetId(), 7);
  ASSERT_EQ(group->Count(), 3u);
  EXPECT_EQ(group->Payloads()[0]->GetCode(), 0x102);
  EXPECT_EQ(group->Payloads()[2]->GetCode(), AiNoticeGroup::kClosingCode);
  EXPECT_TRUE(controller.Notices().Empty());
}

// Complete groups leave in number order whenever they completed, a group closed by its first notice
// among them, and an emptied store starts afresh.
TEST_F(NoticeGroupTest, CompleteGroupsLeaveInNumberOrder) {
  // Group 9 closes before group 6, yet 6 leaves first. Group 4 has the lowest number but is still
  // open, and it does not hold the others back.
  NoticeGroupController controller(1, false);
  controller.ReceiveNotification(Numbered(0x102, 4));
  controller.ReceiveNotification(Numbered(0x102, 9));
  controller.ReceiveNotification(Numbered(AiNoticeGroup::kClosingCode, 9));
  controller.ReceiveNotification(Numbered(AiNoticeGroup::kClosingCode, 6));  // opens and closes group 6
  controller.ReceiveNotification(Numbered(AiNoticeGroup::kClosingCode, 9));  // a late notice of a closed group
  std::vector<int32_t> order;
  while (std::unique_ptr<AiNoticeGroup> group = controller.Notices().PopNoticeGroup()) order.push_back(group->GetId());
  EXPECT_EQ(order, (std::vector<int32_t>{6, 9}));
  // Only the open group 4 is left; the late notice for 9 has not started a group of its own.
  ASSERT_EQ(controller.Notices().Size(), 1u);
  controller.Notices().Clear();
  EXPECT_EQ(controller.Notices().PopNoticeGroup(), nullptr);
  controller.ReceiveNotification(Numbered(AiNoticeGroup::kClosingCode, 4));
  std::unique_ptr<AiNoticeGroup> fresh = controller.Notices().PopNoticeGroup();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->Count(), 1u);  // the group of number 4 from before the emptying is gone
}

TEST_F(NoticeGroupTest, ALoadStopsAtAnUnknownOrBrokenPayloadWithTheFailBitAndKeepsThePayloadsBefore) {
  constexpr int32_t kUnknownCode = 0x7FFF;
  // Makes sure the code really is unknown, since the first pass of the loop below depends on it.
  ASSERT_EQ(CreateNotifPayload(kUnknownCode), nullptr);
  AiNoticeGroup group;
  group.Add(Numbered(0x102, 5));
  group.Add(Numbered(0x102, 5));
  io::MemoryWriter writer(1 << 12);
  ASSERT_EQ(group.Save(writer.Stream()), 1);
  const auto span = writer.GetBytes();
  const std::vector<uint8_t> bytes(span.begin(), span.end());

  // A third payload announced, then an unknown code, or a known one whose body is missing.
  for (int32_t code : {kUnknownCode, 0x102}) {
    std::vector<uint8_t> bad = bytes;
    // Byte 4 lies in the payload count, which was saved as 2. Raising it makes the loader look for
    // one payload more than the data holds.
    bad[4] = 3;
    // Appends the code low byte first: 0x102 becomes 02 01 00 00. For that known code the data
    // ends right where its body should begin.
    for (int32_t b = 0; b < 4; ++b) bad.push_back(uint8_t(uint32_t(code) >> (8 * b)));
    AiNoticeGroup loaded;
    io::MemoryReader reader(bad);
    // A failed load does not empty the group: the id and the two payloads read before the break
    // remain, so a caller must go by the answer and not by the contents.
    EXPECT_EQ(loaded.Load(reader.Stream()), 0) << code;
    EXPECT_TRUE(reader.Stream().fail()) << code;
    EXPECT_EQ(loaded.GetId(), 5) << code;
    ASSERT_EQ(loaded.Count(), 2u) << code;
    EXPECT_EQ(loaded.Payloads()[1]->GetCode(), 0x102) << code;
  }
}

TEST_F(NoticeGroupTest, TheStoreIsSavedWithTheController) {
  NoticeGroupController controller(2, true);
  // Saves one closed group, 21, and one open group, 22, so that the loaded copy has to tell them
  // apart.
  controller.ReceiveNotification(Numbered(0x102, 21));
  controller.ReceiveNotification(Numbered(AiNoticeGroup::kClosingCode, 21));
  controller.ReceiveNotification(Numbered(0x102, 22));
  io::MemoryWriter writer(1 << 20);
  ASSERT_EQ(controller.Save(writer), 1);
  const auto span = writer.GetBytes();
  const std::vector<uint8_t> bytes(span.begin(), span.end());

  NoticeGroupController copy(0, true);
  io::MemoryReader reader(bytes);
  ASSERT_EQ(copy.Load(reader), 1);
  EXPECT_EQ(reader.AtEnd(), 1);
  EXPECT_EQ(copy.Notices().Size(), 2u);
  ASSERT_NE(copy.Notices().Find(21), nullptr);
  EXPECT_EQ(copy.Notices().Find(21)->IsComplete(), 1);
  EXPECT_EQ(copy.Notices().Find(22)->IsComplete(), 0);
  EXPECT_EQ(copy.Notices().Find(22)->Count(), 1u);
  // The loaded store hands out its complete group, and only that one.
  std::unique_ptr<AiNoticeGroup> popped = copy.Notices().PopNoticeGroup();
  ASSERT_NE(popped, nullptr);
  EXPECT_EQ(popped->GetId(), 21);
  EXPECT_EQ(copy.Notices().PopNoticeGroup(), nullptr);
  EXPECT_EQ(copy.Notices().Size(), 1u);

  std::vector<uint8_t> broken = bytes;
  // With the last two bytes gone the final read comes up short, and the whole load is reported as
  // failed.
  broken.resize(broken.size() - 2);
  NoticeGroupController short_copy(0, true);
  io::MemoryReader short_reader(broken);
  EXPECT_EQ(short_copy.Load(short_reader), 0);
}

}  // namespace
}  // namespace qor

// The message bases, the message store and the lockstep, link and lobby messages: saved forms, the
// store's refusals, and what executing the lockstep messages does to a running game.
#include "sim/message_base.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/id_map.h"
#include "core/base/save_stream.h"
#include "sim/game_manager.h"
#include "sim/message_factory.h"
#include "sim/message_lobby.h"
#include "sim/message_lockstep.h"
#include "support/resolver_world.h"
#include "support/saved_form.h"
#include "world/side.h"
#include "support/rank_classes.h"

namespace qor {
namespace {

// Copies the bytes out of the writer, so that SavedForm can return them after its local writer is
// gone.
std::vector<uint8_t> Bytes(const io::MemoryWriter& writer) {
  const auto bytes = writer.GetBytes();
  return {bytes.begin(), bytes.end()};
}

// Gives the body alone, without the type id that the codec puts in front of it. A failed Save is
// reported but does not stop the test, so the caller then gets whatever was written.
template <class T>
std::vector<uint8_t> SavedForm(const T& message) {
  io::MemoryWriter writer(1 << 16);
  EXPECT_EQ(message.Save(writer), 1);
  return Bytes(writer);
}

// T needs a default constructor, because the body is loaded into a fresh message. The AtEnd check
// catches a Load that reads fewer fields than Save writes, which comparing a few getters could
// miss.
template <class T>
std::unique_ptr<T> Reloaded(const T& message) {
  const std::vector<uint8_t> bytes = SavedForm(message);
  io::MemoryReader reader(bytes);
  auto copy = std::make_unique<T>();
  EXPECT_NE(copy->Load(reader), 0);
  EXPECT_EQ(reader.AtEnd(), 1);
  return copy;
}

// The id must be nonzero and new to the store for FileMessage to take the receipt. The tests pass
// 0 or a used id on purpose to see it refused.
std::unique_ptr<NetMsg2> Receipt(uint32_t id, int32_t side = 1) {
  auto message = std::make_unique<NetMsg2>();
  message->SetMessageId(id);
  message->SetSide(side);
  return message;
}

TEST(MessageFormTest, SidedMessagesWriteIdOkSideForwardAndSpare) {
  NetMsg280 speed;
  speed.SetMessageId(77);
  speed.SetSide(2);
  speed.SetForward(0);
  speed.SetSideSpare(9);
  speed.SetDayLength(12);
  // The second word is the ok flag, which is 1 although the test never sets it. The five words
  // shared by sided messages come first and the day length 12 follows as the message's own field.
  EXPECT_EQ(test::SavedWords(SavedForm(speed)), (std::vector<int32_t>{77, 1, 2, 0, 9, 12}));
  const auto copy = Reloaded(speed);
  EXPECT_EQ(copy->GetMessageId(), 77u);
  EXPECT_EQ(copy->GetSide(), 2);
  EXPECT_EQ(copy->GetForward(), 0);
  EXPECT_EQ(copy->GetSideSpare(), 9);
  EXPECT_EQ(copy->GetDayLength(), 12);
}

TEST(MessageFormTest, ATickMarkerKeepsItsTickAndBothRawChecksumRegisters) {
  NetMsg1 marker(41);
  marker.SetMessageId(2000000003u);
  marker.SetSide(2);
  // The record's step is set apart from the tick given to the constructor, although both are 41
  // here.
  marker.Record().SetStep(41);
  marker.Record().SetVersion(1);
  marker.Record().StateChecksum().AddUInt32(0x12345678);
  marker.Record().StaticChecksum().SetRegister(0xCAFEF00D);
  const auto copy = Reloaded(marker);
  EXPECT_EQ(copy->GetTick(), 41u);
  EXPECT_EQ(copy->GetMessageId(), 2000000003u);
  EXPECT_TRUE(copy->Record() == marker.Record());
  // The registers are compared directly as well, so the check does not depend on which fields the
  // record's equality looks at.
  EXPECT_EQ(copy->Record().StateChecksum().GetRegister(), marker.Record().StateChecksum().GetRegister());
  EXPECT_EQ(copy->Record().StaticChecksum().GetRegister(), 0xCAFEF00Du);
}

TEST(MessageFormTest, LinkAndLobbyMessagesRoundTrip) {
  NetMsg4 answer;
  answer.SetMessageId(3);
  answer.SetTick(17);
  answer.SetChoice(2);
  answer.SetWeight(0.75f);
  answer.SetBattleKey(ObjectKey(0x90000105));
  const auto answer_copy = Reloaded(answer);
  EXPECT_EQ(answer_copy->GetTick(), 17);
  EXPECT_EQ(answer_copy->GetChoice(), 2);
  // 0.75 has an exact binary form, so plain equality is right for a float that is saved and loaded
  // unchanged.
  EXPECT_EQ(answer_copy->GetWeight(), 0.75f);
  EXPECT_EQ(answer_copy->GetBattleKey(), ObjectKey(0x90000105));

  NetMsg15 vote;
  vote.SetValues(1, 250, 0);
  // The id was never set and is 0, the ok word is 1, and the three values follow. No side, forward
  // or spare words appear between them, unlike in NetMsg280.
  EXPECT_EQ(test::SavedWords(SavedForm(vote)), (std::vector<int32_t>{0, 1, 1, 250, 0}));

  // A message without fields of its own is just the id and ok words, 4 + 4 = 8 bytes.
  EXPECT_EQ(SavedForm(NetMsg13()).size(), 8u);

  MpPlayerInfoMsg info;
  info.SetRequestKind(MpPlayerInfoMsg::kSaveRequest);
  info.SetSlot(4);
  info.SetSaveName("Campaign");
  info.SetValue(123456);
  // 22 bytes are fixed and the other 8 are the characters of "Campaign", so a longer name makes
  // the body longer.
  EXPECT_EQ(SavedForm(info).size(), 22u + 8u);  // the codec adds the type id in front
  const auto info_copy = Reloaded(info);
  EXPECT_EQ(info_copy->GetSaveName(), "Campaign");
  EXPECT_EQ(info_copy->GetValue(), 123456);

  MpSlotTableMsg slots;
  slots.Values() = {1, 2, 3, 4, 5, 6};
  // Two base words and six values: 8 + 6 * 4 = 32 bytes. The settings message below has five
  // values, so 8 + 5 * 4 = 28.
  EXPECT_EQ(SavedForm(slots).size(), 32u);
  EXPECT_EQ(Reloaded(slots)->Values(), slots.Values());

  MpLobbySettingsMsg settings;
  settings.Values() = {5, 4, 3, 2, 1};
  EXPECT_EQ(SavedForm(settings).size(), 28u);
  EXPECT_EQ(Reloaded(settings)->Values(), settings.Values());
}

TEST(MessageFormTest, AShortSlotTableKeepsItsValues) {
  MpSlotTableMsg slots;
  slots.Values() = {9, 9, 9, 9, 9, 9};
  // Three words: id 1, ok 1 and a first value of 7, with the other five values cut off. Load
  // answers 0 and the first value is still 9, so a value read before the failure does not reach
  // the table.
  const std::vector<uint8_t> bytes = {1, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0};
  io::MemoryReader reader(bytes);
  EXPECT_EQ(slots.Load(reader), 0);
  EXPECT_EQ(slots.Values()[0], 9);
}

TEST(MessageStoreTest, FilesByIdAndRefusesUnnumberedAndRepeatedIds) {
  MessageStore store;
  EXPECT_EQ(store.FileMessage(nullptr), 0);
  EXPECT_EQ(store.FileMessage(Receipt(0)), 0);
  EXPECT_EQ(store.FileMessage(Receipt(9)), 1);
  EXPECT_EQ(store.FileMessage(Receipt(2000000001u, 2)), 1);
  EXPECT_EQ(store.FileMessage(Receipt(5)), 1);
  EXPECT_EQ(store.FileMessage(Receipt(9)), 0);
  // Ids come out in ascending order, not in the order of filing (9, 2000000001, 5). TakeFirst
  // below therefore gives 5.
  EXPECT_EQ(store.Ids(), (std::vector<uint32_t>{5, 9, 2000000001u}));
  EXPECT_EQ(store.TakeMessage(4), nullptr);
  EXPECT_EQ(store.TakeFirst()->GetMessageId(), 5u);
  // Side 2 shows that the right message came out. Both takes remove what they return, so of the
  // three filed messages only id 9 is left.
  EXPECT_EQ(store.TakeMessage(2000000001u)->GetSide(), 2);
  EXPECT_EQ(store.Size(), 1u);
}

TEST(MessageStoreTest, SavedMessagesLoadBackThroughThePlayerFactory) {
  // Loading makes each message from its saved type id through the factory table, so the classes
  // must be registered first.
  test::RegisterTestClasses();
  MessageStore store;
  store.FileMessage(Receipt(8));
  auto marker = std::make_unique<NetMsg1>(6);
  marker->SetMessageId(3);
  marker->SetSide(1);
  store.FileMessage(std::move(marker));
  io::MemoryWriter writer(1 << 16);
  ASSERT_EQ(store.SaveMessages(writer), 1);
  const std::vector<uint8_t> bytes = Bytes(writer);
  // The saved form opens with the message count, then each message has its type id in front of its
  // body.
  EXPECT_EQ(test::SavedWords(bytes)[0], 2);
  EXPECT_EQ(test::SavedWords(bytes)[1], NetMsg1::kTypeId);  // id order: the marker (3) first

  MessageStore loaded;
  io::MemoryReader reader(bytes);
  ASSERT_EQ(loaded.LoadMessages(reader), 1);
  EXPECT_EQ(loaded.Ids(), (std::vector<uint32_t>{3, 8}));
  EXPECT_EQ(loaded.Find(3)->TypeId(), NetMsg1::kTypeId);
  EXPECT_EQ(static_cast<const NetMsg1*>(loaded.Find(3))->GetTick(), 6u);
}

// Each saved store is broken in one way; the load stops with the fail bit and keeps what it filed.
TEST(MessageStoreTest, ALoadStopsAtTheFirstBadMessage) {
  test::RegisterTestClasses();
  // The words are the count, then for each receipt the type id 2 and six body words starting with
  // the message id. In "unknown id" the first receipt (id 4) is filed, then type 0x7FFF has no
  // factory, so one message is kept.
  struct Case {
    const char* what;
    std::vector<int32_t> words;
    std::size_t kept;
  };
  // Type 0x10 has a factory, but not one that a game queue may use. The repeated and unnumbered
  // cases load a whole receipt that the store then refuses to file.
  const Case cases[] = {
      {"lobby message", {1, 0x10, 4, 1, 0, 0, 0, 0, 0}, 0},
      {"unknown id", {2, 2, 4, 1, 1, 1, 0, 0, 0x7FFF}, 1},
      {"repeated id", {2, 2, 4, 1, 1, 1, 0, 0, 2, 4, 1, 1, 1, 0, 0}, 1},
      {"unnumbered", {1, 2, 0, 1, 1, 1, 0, 0}, 0},
      {"short body", {1, 2, 4, 1, 1}, 0},
      // A count the bound refuses keeps nothing, though a valid receipt follows.
      {"count past the bound", {int32_t(IdMap::kMaxLoadCount + 1), 2, 4, 1, 1, 1, 0, 0}, 0},
      {"hostile count", {0x7FFFFFFF, 2, 4, 1, 1, 1, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes;
    for (int32_t word : c.words) {
      // Writes each word with its low byte first, so 0x7FFF becomes FF 7F 00 00.
      for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(word) >> (8 * b)));
    }
    MessageStore store;
    io::MemoryReader reader(bytes);
    EXPECT_EQ(store.LoadMessages(reader), 0) << c.what;
    EXPECT_FALSE(io::IsStreamGood(reader)) << c.what;
    EXPECT_EQ(store.Size(), c.kept) << c.what;
  }
}

// Executing a message reaches the game through the process-wide current manager. TearDown clears
// that pointer before manager_ is destroyed, so no later test sees a dead object.
class LockstepExecutionTest : public ::testing::Test {
 protected:
  void SetUp() override { SetCurrentGameManager(&manager_); }
  void TearDown() override { SetCurrentGameManager(nullptr); }

  GameManager manager_;
};

TEST_F(LockstepExecutionTest, ATickMarkerStoresItsRecordAsItsSides) {
  NetMsg1 marker(12);
  marker.SetSide(2);
  marker.Record().SetStep(12);
  marker.Record().StateChecksum().AddUInt32(99);
  // Starts from a refusal, so the Accepted below must have been written by Execute.
  CheckResult result = CheckResult::General(7);
  EXPECT_EQ(marker.Execute(&result), 1);
  EXPECT_EQ(result, CheckResult::Accepted());
  EXPECT_TRUE(*manager_.SideChecksum(2) == marker.Record());
  EXPECT_FALSE(*manager_.SideChecksum(1) == marker.Record());
}

TEST_F(LockstepExecutionTest, AMarkerOfNoSideStoresNothing) {
  // The valid sides are 1 and 2; these values lie just outside them, with -1 for a negative index.
  // A step still at 0 instead of 12 shows that neither record was touched.
  for (int32_t side : {0, 3, -1}) {
    NetMsg1 marker(12);
    marker.SetSide(side);
    marker.Record().SetStep(12);
    CheckResult result;
    EXPECT_EQ(marker.Execute(&result), 0) << side;
    EXPECT_EQ(manager_.SideChecksum(1)->GetStep(), 0) << side;
    EXPECT_EQ(manager_.SideChecksum(2)->GetStep(), 0) << side;
  }
}

TEST(GameSpeedTest, OnlyTheFourSpeedLevelsSetADayLength) {
  test::ResolverWorld world;
  world.AddSides();
  auto* side2 = static_cast<Side*>(GetSide(2));
  ASSERT_NE(side2, nullptr);
  side2->SetTickPace(60);
  // The cases run in order on one Side, so a refused case expects the pace left by the last
  // accepted one. After 12 is set, the lengths 0, 5, -4 and 6000000 all leave 12. Side 3 with
  // length 60 passes Validate, which accepts the length, but Execute answers 0.
  struct Case {
    int32_t side;
    int32_t day_length;
    int32_t valid;
    int32_t executed;
    int32_t pace_after;
  };
  const Case cases[] = {{2, 4, 1, 1, 4},     {2, 600, 1, 1, 600}, {2, 12, 1, 1, 12},     {2, 0, 0, 0, 12},
                        {2, 5, 0, 0, 12},    {2, -4, 0, 0, 12},   {2, 6000000, 0, 0, 12}, {3, 60, 1, 0, 12},
                        {2, 60, 1, 1, 60}};
  for (const Case& c : cases) {
    NetMsg280 speed;
    speed.SetSide(c.side);
    speed.SetDayLength(c.day_length);
    CheckResult verdict;
    EXPECT_EQ(speed.Validate(&verdict), c.valid) << c.day_length;
    EXPECT_EQ(verdict.IsAccepted(), c.valid != 0) << c.day_length;
    CheckResult result = CheckResult::Accepted();
    // Execute runs even after Validate has refused, so it must reject a bad day length by itself.
    EXPECT_EQ(speed.Execute(&result), c.executed) << c.side << " " << c.day_length;
    EXPECT_EQ(side2->GetTickPace(), c.pace_after) << c.day_length;
  }
}

TEST(MessageExecutionTest, ReceiptsAndAcknowledgementsChangeNothing) {
  NetMsg2 receipt;
  CheckResult result = CheckResult::General(3);
  EXPECT_EQ(receipt.Validate(&result), 1);
  EXPECT_EQ(result, CheckResult::Accepted());
  EXPECT_EQ(receipt.Execute(&result), 1);
  NetMsg5 step;
  // The receipt has set the verdict to Accepted, so it is put back to a refusal to show that
  // NetMsg5 does not write it.
  result = CheckResult::General(3);
  EXPECT_EQ(step.Validate(&result), 1);
  EXPECT_EQ(step.Execute(&result), 1);
  EXPECT_EQ(result, CheckResult::General(3));  // the acknowledgement leaves the verdict alone
}

}  // namespace
}  // namespace qor

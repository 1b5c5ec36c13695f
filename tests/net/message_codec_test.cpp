// The message codec and the LAN player: a message as its type id and saved fields and back, the bounds of
// received bytes, and the controller that stands for the other computer's side.
#include "net/message_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/save_stream.h"
#include "core/objects/notif_payload.h"
#include "lan_game_fixture.h"
#include "net/lan_game.h"
#include "net/lan_player.h"
#include "sim/message_lockstep.h"
#include "sim/message_lobby.h"
#include "support/rank_classes.h"

namespace qor::net {
namespace {

// Copies the codec's bytes out so that EXPECT_EQ compares contents rather than pointers. A codec
// with null data gives an empty vector, which keeps the pointer arithmetic off a null pointer.
std::vector<uint8_t> Held(const MessageCodec& codec) {
  return codec.data() != nullptr ? std::vector<uint8_t>(codec.data(), codec.data() + codec.size()) : std::vector<uint8_t>();
}

// Lays each word out low byte first whatever the machine's own byte order, so 77 becomes the bytes
// 4D 00 00 00.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> bytes;
  for (uint32_t word : words) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
  }
  return bytes;
}

// The message classes are filed as the program files them.
class MessageCodecTest : public ::testing::Test {
 protected:
  // Decode has to find a class for the type id at the front of the bytes, so the classes must be
  // registered before a test decodes anything.
  void SetUp() override { test::RegisterTestClasses(); }
};

TEST_F(MessageCodecTest, AMessageBecomesItsTypeIdAndSavedFieldsAndComesBackWhole) {
  // An unused codec counts as valid although it holds nothing. A refused Encode or SetBytes leaves
  // the same empty size and null data but valid() 0, so only valid() tells the two states apart.
  MessageCodec fresh;
  EXPECT_EQ(fresh.valid(), 1);
  EXPECT_EQ(fresh.size(), 0u);
  EXPECT_EQ(fresh.data(), nullptr);

  NetMsg2 receipt;
  receipt.SetMessageId(2000000005);
  receipt.SetSide(2);
  receipt.SetValue(77);
  MessageCodec codec;
  ASSERT_TRUE(codec.Encode(&receipt));
  EXPECT_EQ(codec.valid(), 1);
  // Type id, message id, ok flag, side, forward flag, spare, value.
  EXPECT_EQ(Held(codec), Words({2, 2000000005u, 1, 2, 1, 0, 77}));
  std::unique_ptr<MessageBase> decoded;
  ASSERT_TRUE(codec.Decode(&decoded));
  auto* copy = dynamic_cast<NetMsg2*>(decoded.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetMessageId(), 2000000005u);
  EXPECT_EQ(copy->GetSide(), 2);
  EXPECT_EQ(copy->GetValue(), 77);

  // A message that is no sided message, and the received bytes of another codec.
  NetMsg4 answer;
  answer.SetTick(12);
  answer.SetChoice(2);
  answer.SetWeight(1.5f);
  // Encoding into the codec that still holds the receipt replaces its bytes instead of adding to
  // them.
  ASSERT_TRUE(codec.Encode(&answer));
  MessageCodec receiver;
  receiver.SetBytes(codec.data(), codec.size());
  EXPECT_EQ(Held(receiver), Held(codec));
  // Decode replaces the message that `decoded` owned, so `copy` from above dangles after this
  // line.
  ASSERT_TRUE(receiver.Decode(&decoded));
  auto* battle = dynamic_cast<NetMsg4*>(decoded.get());
  ASSERT_NE(battle, nullptr);
  EXPECT_EQ(battle->GetTick(), 12);
  EXPECT_EQ(battle->GetChoice(), 2);
  // 1.5 has an exact binary form, so the weight can be compared for equality without a tolerance.
  EXPECT_EQ(battle->GetWeight(), 1.5f);
}

TEST_F(MessageCodecTest, ANullMessageIsNotEncodedAndLeavesTheCodecEmpty) {
  MessageCodec codec;
  NetMsg2 receipt;
  // The codec is filled first, so the empty state checked below must come from the refused Encode
  // clearing it and not from a fresh codec.
  ASSERT_TRUE(codec.Encode(&receipt));
  EXPECT_FALSE(codec.Encode(nullptr));
  EXPECT_EQ(codec.valid(), 0);
  EXPECT_EQ(codec.size(), 0u);
  EXPECT_EQ(codec.data(), nullptr);
  // Starts non-null to show that a failed Decode resets the caller's pointer, so no stale message
  // can be taken for a decoded one.
  std::unique_ptr<MessageBase> decoded = std::make_unique<NetMsg2>();
  EXPECT_FALSE(codec.Decode(&decoded));
  EXPECT_EQ(decoded, nullptr);
}

TEST_F(MessageCodecTest, BytesWithoutAWholeRegisteredMessageDoNotDecode) {
  NetMsg2 receipt;
  MessageCodec source;
  ASSERT_TRUE(source.Encode(&receipt));
  const std::vector<uint8_t> whole = Held(source);
  std::vector<uint8_t> trailing = whole;
  // A receipt is seven words, 28 bytes. This makes 29, and the short body below is 27, so a decode
  // must use up exactly the bytes it was given.
  trailing.push_back(0);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"the type id alone", Words({NetMsg2::kTypeId})},
      {"an unregistered id", Words({0x3FE, 1, 1, 2, 1, 0, 77})},
      {"a trailing byte", trailing},
      {"a short body", std::vector<uint8_t>(whole.begin(), whole.end() - 1)},
  };
  for (const auto& c : cases) {
    MessageCodec codec;
    codec.SetBytes(c.bytes.data(), c.bytes.size());
    // SetBytes judges the pointer and the length alone, and the shortest case, a bare type id of 4
    // bytes, is just long enough. What the bytes mean is judged only by Decode.
    EXPECT_EQ(codec.valid(), 1) << c.name;
    std::unique_ptr<MessageBase> decoded = std::make_unique<NetMsg2>();
    EXPECT_FALSE(codec.Decode(&decoded)) << c.name;
    EXPECT_EQ(decoded, nullptr) << c.name;
  }
}

TEST_F(MessageCodecTest, ReceivedBytesOutsideFourBytesTo64MiBEmptyTheCodec) {
  // One buffer, a byte longer than the limit, serves every case that has data. The length passed
  // in decides how much of it counts, so both sides of each bound are tried: 3 and 4 bytes,
  // 0x4000000 and 0x4000001. The null case passes length 8, which is within the bounds, so the
  // pointer alone is the reason for its refusal.
  const std::vector<uint8_t> big(MessageCodec::kMaxBytes + 1, 0);
  const struct {
    const char* name;
    const uint8_t* data;
    size_t length;
    bool kept;
  } cases[] = {{"3 bytes", big.data(), 3, false},
               {"0x4000001 bytes", big.data(), big.size(), false},
               {"no data", nullptr, 8, false},
               {"4 bytes", big.data(), 4, true},
               {"0x4000000 bytes", big.data(), MessageCodec::kMaxBytes, true}};
  for (const auto& c : cases) {
    MessageCodec codec;
    NetMsg2 receipt;
    // Gives the codec 28 bytes to lose: a refused SetBytes must drop the earlier message and not
    // keep it.
    ASSERT_TRUE(codec.Encode(&receipt));
    codec.SetBytes(c.data, c.length);
    EXPECT_EQ(codec.valid(), c.kept ? 1 : 0) << c.name;
    EXPECT_EQ(codec.size(), c.kept ? c.length : 0u) << c.name;
    EXPECT_EQ(codec.data() != nullptr, c.kept) << c.name;
  }
}

// ---------------------------------------------------------------------------------------------
// The LAN player

class CountedNotification final : public IntPairPayload {
 public:
  explicit CountedNotification(int* deleted) : deleted_(deleted) {}
  ~CountedNotification() override { ++*deleted_; }
  int32_t GetCode() const override { return 0x100; }

 private:
  // Borrowed: the counter must outlive the notification, because the destructor writes through
  // this pointer.
  int* deleted_;
};

TEST(LanPlayerTest, TheOtherComputersSideIsReadyDoneAndNeverHolds) {
  LanPlayer player(2, nullptr);
  EXPECT_EQ(player.Kind(), PlayerController::kLanKind);
  EXPECT_EQ(player.SetUp(), 1);
  EXPECT_EQ(player.Step(), 1);
  NetMsg2 message;
  EXPECT_EQ(player.ObserveMessage(message), 1);
  // The two sides number their messages from separate starts, 1 for side 1 and 2000000001 for side
  // 2, so an id also tells the sides apart as long as side 1 stays below that start.
  EXPECT_EQ(player.GetNextId(), 2000000001u);
  EXPECT_EQ(LanPlayer(1, nullptr).GetNextId(), 1u);
  player.SetHold(500);
  EXPECT_EQ(player.GetHoldValue(), 0);
  // The value is written before Poll and again before ReleaseHold, so that each of the two has to
  // bring it back to 0 by itself.
  player.SetHoldValue(500);
  player.Poll();
  EXPECT_EQ(player.GetHoldValue(), 0);
  player.SetHoldValue(500);
  player.ReleaseHold(2);
  EXPECT_EQ(player.GetHoldValue(), 0);
}

TEST(LanPlayerTest, ABattleQuestionIsRecordedAndLeavesTheChoiceUndecided) {
  for (bool done : {false, true}) {
    LanPlayer player(1, nullptr);
    // Leaves an answer and a weight behind, so the checks below show that either question wipes
    // the previous answer and does not merely find the initial values.
    player.AnswerBattle(PlayerController::kChoiceTakeCommand, 2.5f);
    if (done) {
      player.AskBattleDone(44, ObjectKey(0x90000105u), 0);
    } else {
      player.AskBattleChoice(44, ObjectKey(0x90000105u), 0);
    }
    EXPECT_EQ(player.GetRequestTick(), 44) << done;
    EXPECT_EQ(player.GetBattleKey(), ObjectKey(0x90000105u)) << done;
    EXPECT_EQ(player.GetChoiceCode(), PlayerController::kNoChoice) << done;
    EXPECT_EQ(player.GetChoiceWeight(), 0.0f) << done;
  }
}

TEST(LanPlayerTest, ANotificationOutsideAHostedCampaignIsDeletedAtOnce) {
  test::GameDataInstall install;
  test::ManualLanClock clock;
  test::SessionUnderTest idle(install, clock);
  // Two ways of having no hosted campaign: no game at all, and a game that exists but has hosted
  // nothing.
  for (LanGame* game : {static_cast<LanGame*>(nullptr), idle.game.get()}) {
    // Declared before the player so that it is still there if the notification were deleted only
    // with the player.
    int deleted = 0;
    LanPlayer player(2, game);
    player.ReceiveNotification(std::make_unique<CountedNotification>(&deleted));
    // Read while the player is still alive, so a count of 1 means the notification was deleted
    // during the call and not kept in a queue.
    EXPECT_EQ(deleted, 1) << (game != nullptr);
    std::unique_ptr<PlayerController> made = idle.game->CreateLanPlayer(1);
    EXPECT_EQ(made->Kind(), PlayerController::kLanKind);
    EXPECT_EQ(made->GetNextId(), 1u);
  }
}

}  // namespace
}  // namespace qor::net

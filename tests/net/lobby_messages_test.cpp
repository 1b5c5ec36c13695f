// The lobby messages of the classic two-player mode as they travel (through the message codec), and the
// save and load requests that the remote player carries out on the application.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/qorvessan_application.h"
#include "net/classic_comm.h"
#include "net/message_codec.h"
#include "net/remote_player.h"
#include "sim/message_lobby.h"
#include "sim/order_base.h"
#include "support/app_window_fixture.h"
#include "support/rank_classes.h"

namespace qor::net {
namespace {

// Encodes the message, checks the size in bytes, decodes it as a MessageBase and hands back the
// copy if it has the same class. A failed decode or another class gives null, so callers assert on
// the result before using it. The checks here are EXPECT because ASSERT cannot be used in a
// function that returns a value.
template <class Message>
std::unique_ptr<Message> RoundTrip(const Message& message, uint32_t expected_size) {
  MessageCodec codec;
  EXPECT_TRUE(codec.Encode(&message));
  EXPECT_EQ(codec.size(), expected_size);
  std::unique_ptr<MessageBase> decoded;
  EXPECT_TRUE(codec.Decode(&decoded));
  auto* typed = dynamic_cast<Message*>(decoded.get());
  EXPECT_NE(typed, nullptr);
  if (typed == nullptr) return nullptr;
  // Ownership passes from the base pointer to the typed one returned below; without the release
  // both would delete the same object. On the null path above, the base pointer still owns
  // whatever was decoded.
  decoded.release();
  EXPECT_EQ(typed->GetMessageId(), message.GetMessageId());
  EXPECT_EQ(typed->GetOk(), message.GetOk());
  return std::unique_ptr<Message>(typed);
}

class LobbyMessageTest : public ::testing::Test {
 protected:
  // Decode gets bytes and no type, so the message classes are registered before each test body
  // runs.
  void SetUp() override { test::RegisterTestClasses(); }
};

TEST_F(LobbyMessageTest, EachLobbyMessageComesBackThroughTheCodecWithEqualFields) {
  MpLobbySettingsMsg settings;
  settings.SetMessageId(11);
  settings.Values() = {1, -2, 3, 0x7FFFFFFF, 5};
  // Twelve bytes come before the values: five of 4 bytes make 32 here, and six make 36 for the
  // slot table. The negative and the largest value check that all 32 bits survive.
  const auto settings_copy = RoundTrip(settings, 32);
  ASSERT_NE(settings_copy, nullptr);
  EXPECT_EQ(settings_copy->Values(), settings.Values());

  MpSlotTableMsg table;
  table.SetMessageId(12);
  table.SetOk(0);
  table.Values() = {6, 5, 4, 3, 2, 1};
  const auto table_copy = RoundTrip(table, 36);
  ASSERT_NE(table_copy, nullptr);
  EXPECT_EQ(table_copy->Values(), table.Values());

  for (const std::string& name : {std::string(), std::string("Nebula Gate")}) {
    MpPlayerInfoMsg info;
    info.SetMessageId(13);
    info.SetRequestKind(MpPlayerInfoMsg::kSaveRequest);
    info.SetSlot(3);
    info.SetSaveName(name);
    info.SetValue(-77);
    // The size grows by one byte per character of the name: 26 for the empty name, 37 for the
    // eleven characters of "Nebula Gate".
    const auto info_copy = RoundTrip(info, 26 + static_cast<uint32_t>(name.size()));
    ASSERT_NE(info_copy, nullptr);
    // Compared with the plain number, so that a changed kSaveRequest constant, which would alter
    // what travels, is noticed.
    EXPECT_EQ(info_copy->GetRequestKind(), 1);
    EXPECT_EQ(info_copy->GetSlot(), 3);
    EXPECT_EQ(info_copy->GetSaveName(), name);
    EXPECT_EQ(info_copy->GetValue(), -77);
  }

  MpChatMsg chat;
  chat.SetMessageId(14);
  chat.SetSide(2);
  chat.SetText("ready when you are");
  MessageCodec codec;
  ASSERT_TRUE(codec.Encode(&chat));
  std::unique_ptr<MessageBase> decoded;
  ASSERT_TRUE(codec.Decode(&decoded));
  const auto* chat_copy = dynamic_cast<const MpChatMsg*>(decoded.get());
  ASSERT_NE(chat_copy, nullptr);
  EXPECT_EQ(chat_copy->GetText(), "ready when you are");
  EXPECT_EQ(chat_copy->GetSide(), 2);
  EXPECT_EQ(chat_copy->GetMessageId(), 14u);
}

TEST_F(LobbyMessageTest, ASlotTableCutAfterFourValuesKeepsItsValuesAndTheCodecRefusesIt) {
  MpSlotTableMsg table;
  table.Values() = {1, 2, 3, 4, 5, 6};
  MessageCodec codec;
  ASSERT_TRUE(codec.Encode(&table));
  // 12 leading bytes and four of the six values, 28 of the 36 bytes.
  const std::vector<uint8_t> cut(codec.data(), codec.data() + 12 + 16);
  MpSlotTableMsg target;
  // Nines differ from the sent 1 to 4, so a Load that stored values before finding the end would
  // show.
  target.Values() = {9, 9, 9, 9, 9, 9};
  // Load is called directly here and starts after the first 4 bytes; the codec below gets the cut
  // message from its beginning.
  io::MemoryReader reader(std::span<const uint8_t>(cut).subspan(4));
  EXPECT_EQ(target.Load(reader.Stream()), 0);
  EXPECT_EQ(target.Values(), (std::array<int32_t, 6>{9, 9, 9, 9, 9, 9}));
  MessageCodec receiver;
  receiver.SetBytes(cut.data(), cut.size());
  std::unique_ptr<MessageBase> decoded;
  EXPECT_FALSE(receiver.Decode(&decoded));
  EXPECT_EQ(decoded, nullptr);
}

TEST_F(LobbyMessageTest, ASaveOrLoadRequestSetsTheApplicationsPendingSaveOrLoadForSaveSlotsOnly) {
  test::AppWindowFixture fixture;
  app::QorvessanApplication& application = fixture.application();
  const struct {
    int32_t kind;
    int32_t slot;
    const char* name;
    int32_t value;
    int32_t result;
  } cases[] = {
      {MpPlayerInfoMsg::kLoadRequest, 4, "", 0, 1},
      {MpPlayerInfoMsg::kSaveRequest, 3, "Nebula Gate", 77, 1},
      {MpPlayerInfoMsg::kSaveRequest, 6, "", 12, 1},  // an empty name is saved as such
      {3, 2, "other", 5, 0},
      {MpPlayerInfoMsg::kLoadRequest, 0, "", 0, 0},
      {MpPlayerInfoMsg::kLoadRequest, 7, "", 0, 0},
      {MpPlayerInfoMsg::kSaveRequest, -1, "far", 9, 0},
      {MpPlayerInfoMsg::kSaveRequest, 7, "far", 9, 0},
  };
  // Gets no application passed in, yet its effects are read from the fixture's application below.
  ApplicationSaveRequests requests;
  for (const auto& c : cases) {
    // Markers that no case uses, set again each time, so a value left by the previous case cannot
    // pass for a result. A load must leave the save fields at their markers, a save must leave the
    // load slot, and a refused request must leave them all.
    application.SetPendingLoad(-5);
    application.SetPendingSave(-5, "untouched");
    application.SetMultiplayerSaveStamp(-5);
    MpPlayerInfoMsg info;
    info.SetRequestKind(c.kind);
    info.SetSlot(c.slot);
    info.SetSaveName(c.name);
    info.SetValue(c.value);
    EXPECT_EQ(info.Apply(requests), c.result) << c.kind << " " << c.slot;
    const bool load = c.result == 1 && c.kind == MpPlayerInfoMsg::kLoadRequest;
    const bool save = c.result == 1 && c.kind == MpPlayerInfoMsg::kSaveRequest;
    EXPECT_EQ(application.PendingLoadSlot(), load ? c.slot : -5) << c.slot;
    EXPECT_EQ(application.PendingSaveSlot(), save ? c.slot : -5) << c.slot;
    EXPECT_EQ(application.PendingSaveName(), save ? c.name : "untouched") << c.slot;
    EXPECT_EQ(application.MultiplayerSaveStamp(), save ? c.value : -5) << c.slot;
  }
  // Takes the last case's markers off the application before the fixture goes away.
  application.SetPendingLoad(0);
  application.SetPendingSave(0, "");
}

TEST_F(LobbyMessageTest, TheApplicationMakesTheRemotePlayerOfItsClassicLayer) {
  test::AppWindowFixture fixture;
  app::QorvessanApplication& application = fixture.application();
  ClassicComm comm;
  application.SetClassicComm(&comm);
  std::unique_ptr<PlayerController> made = application.CreateController(PlayerController::kRemoteKind, 2);
  auto* remote = dynamic_cast<RemotePlayer*>(made.get());
  ASSERT_NE(remote, nullptr);
  EXPECT_EQ(remote->GetSide(), 2);
  // A request that arrives is carried out on the application.
  auto request = std::make_unique<MpPlayerInfoMsg>();
  request->SetRequestKind(MpPlayerInfoMsg::kLoadRequest);
  request->SetSlot(5);
  // The request is moved in, so the pointer here is empty afterwards and the result is read from
  // the application.
  remote->Dispatch(std::move(request));
  EXPECT_EQ(application.PendingLoadSlot(), 5);
  application.SetPendingLoad(0);
  // The player made with this layer goes first, then the application lets go of comm, a local that
  // is destroyed before the fixture.
  made.reset();
  application.SetClassicComm(nullptr);
  // With no classic layer set, the same call yields no RemotePlayer.
  EXPECT_EQ(dynamic_cast<RemotePlayer*>(application.CreateController(PlayerController::kRemoteKind, 2).get()), nullptr);
}

}  // namespace
}  // namespace qor::net

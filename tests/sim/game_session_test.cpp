#include "sim/game_session.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/save_stream.h"
#include "core/objects/notif_payload.h"
#include "sim/game_manager.h"
#include "sim/message_factory.h"
#include "sim/message_lockstep.h"
#include "sim/orders/payload_message.h"
#include "sim/player_controller.h"
#include "sim/ready_for_delete_order.h"
#include "support/resolver_world.h"
#include "support/test_host.h"
#include "support/test_players.h"
#include "support/rank_classes.h"
#include "core/objects/typed_lookup.h"
#include "world/side.h"

namespace qor {
namespace {

using test::TestAi;
using test::TestHuman;
using test::TestShell;

std::unique_ptr<NetMsg5> Acknowledgement(uint32_t id, int32_t side) {
  auto message = std::make_unique<NetMsg5>();
  message->SetMessageId(id);
  message->SetSide(side);
  return message;
}

std::unique_ptr<NotifPayload> Announcement(int32_t view_index) {
  std::unique_ptr<NotifPayload> payload = CreateNotifPayload(2);
  if (auto* keyed = dynamic_cast<KeyedNotifPayload*>(payload.get())) keyed->SetViewIndex(view_index);
  return payload;
}

class GameSessionTest : public ::testing::Test {
 protected:
  void SetUp() override { test::RegisterTestClasses(); }

  TestHuman& Human(GameSession& session, int32_t side) {
    return dynamic_cast<TestHuman&>(*session.GetController(side));
  }
  TestAi& Ai(GameSession& session, int32_t side) { return dynamic_cast<TestAi&>(*session.GetController(side)); }

  std::vector<uint8_t> Saved(const GameSession& session) {
    io::MemoryWriter writer(1 << 20);
    EXPECT_EQ(session.Save(writer.Stream()), 1);
    return writer.TakeBytes();
  }

  TestShell shell;
};

TEST_F(GameSessionTest, ControllersFollowTheGameKindAndTheLocalSide) {
  shell.side2_ai = PlayerController::kQuarnAiKind;
  GameSession human_first(shell, kLocalGameKind, 1);
  ASSERT_EQ(human_first.GetStatus(), 1u);
  EXPECT_EQ(human_first.GetController(1)->Kind(), PlayerController::kHumanKind);
  EXPECT_EQ(human_first.GetLocalHuman(), human_first.GetController(1));
  EXPECT_EQ(human_first.GetController(2)->Kind(), PlayerController::kQuarnAiKind);
  EXPECT_EQ(human_first.LocalHumanSide(), 1);
  EXPECT_EQ(human_first.OpponentIsAi(), 1);

  GameSession computers(shell, kLocalGameKind, 0);
  EXPECT_EQ(computers.GetLocalHuman(), nullptr);
  EXPECT_EQ(computers.GetController(1)->Kind(), PlayerController::kAiKind);
  EXPECT_EQ(computers.GetController(2)->Kind(), PlayerController::kQuarnAiKind);
  EXPECT_EQ(computers.LocalHumanSide(), 0);
  EXPECT_EQ(computers.OpponentIsAi(), 1);

  // Any game kind but the local and the LAN one plays the other side through a remote player.
  GameSession linked(shell, 2, 2);
  EXPECT_EQ(linked.GetController(1)->Kind(), PlayerController::kRemoteKind);
  EXPECT_EQ(linked.LocalHumanSide(), 2);
  EXPECT_EQ(linked.OpponentIsAi(), 0);

  // A LAN game plays the other side through a LAN player.
  GameSession lan(shell, kLanGameKind, 1);
  ASSERT_EQ(lan.GetStatus(), 1u);
  EXPECT_EQ(lan.GetController(2)->Kind(), PlayerController::kLanKind);

  // A kind the shell cannot make leaves the session without its status.
  shell.side2_ai = 9;
  GameSession unknown(shell, kLocalGameKind, 1);
  EXPECT_EQ(unknown.GetStatus(), 0u);
}

TEST_F(GameSessionTest, AMessageTheOtherSideRefusesIsHeldUntilReleased) {
  GameSession session(shell, kLocalGameKind, 2);
  TestHuman& human = Human(session, 2);
  human.observe = 0;  // side 1's messages wait here

  session.DeliverMessage(Acknowledgement(7, 1), 1);
  EXPECT_EQ(session.HeldMessageIds(), std::vector<uint32_t>({7}));
  EXPECT_EQ(session.GetController(1)->Messages().Size(), 0u);

  session.ReleaseHeldMessage(99);  // unknown: nothing
  EXPECT_EQ(session.HeldMessageCount(), 1u);
  session.ReleaseHeldMessage(7);
  EXPECT_EQ(session.HeldMessageCount(), 0u);
  EXPECT_EQ(session.GetController(1)->Messages().Ids(), std::vector<uint32_t>({7}));

  // The sided message's own side decides, whatever side it is handed in for; a side of neither player
  // loses the message.
  human.observe = 1;
  session.DeliverMessage(Acknowledgement(8, 1), 2);
  EXPECT_EQ(session.GetController(1)->Messages().Ids(), std::vector<uint32_t>({7, 8}));
  session.DeliverMessage(Acknowledgement(9, 3), 1);
  EXPECT_EQ(session.GetController(1)->Messages().Size(), 2u);
  EXPECT_EQ(session.GetController(2)->Messages().Size(), 0u);
  EXPECT_EQ(session.HeldMessageCount(), 0u);
}

TEST_F(GameSessionTest, ALinkPeerSpeaksOnlyForItsOwnSideWithinItsIdRange) {
  std::vector<std::string> log;
  test::TestHost host;
  host.log_line = [&](const char* line) { log.emplace_back(line); };
  GameSession session(shell, 2, 1);  // side 2 is the peer's

  struct Case {
    const char* name;
    int32_t link_side;
    int32_t message_side;
    uint32_t id;
    int32_t routed;
  };
  const Case cases[] = {
      {"the peer's own message", 2, 2, type_range::kSide2FirstMessageId + 4, 1},
      {"posing as the local side", 2, 1, type_range::kSide2FirstMessageId + 5, 0},
      {"an id of the local side's range", 2, 2, 17, 0},
      {"claimed for the local human's side", 1, 1, 18, 0},
      {"for no side", 2, 0, type_range::kSide2FirstMessageId + 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    const size_t queued_before = session.GetController(2)->Messages().Size() + session.GetController(1)->Messages().Size();
    EXPECT_EQ(session.DeliverFromLink(Acknowledgement(c.id, c.message_side), c.link_side), c.routed);
    const size_t queued = session.GetController(2)->Messages().Size() + session.GetController(1)->Messages().Size();
    EXPECT_EQ(queued - queued_before, static_cast<size_t>(c.routed));
    EXPECT_EQ(log.size(), c.routed == 1 ? 0u : 1u);
  }
  // A lobby message never enters a game queue, whatever it claims.
  log.clear();
  std::unique_ptr<MessageBase> lobby = CreateMessage(0x10);
  ASSERT_NE(lobby, nullptr);
  lobby->SetMessageId(type_range::kSide2FirstMessageId + 7);
  EXPECT_EQ(session.DeliverFromLink(std::move(lobby), 2), 0);
  EXPECT_EQ(log.size(), 1u);
}

std::unique_ptr<NetMsg1> Marker(uint32_t id, uint32_t tick) {
  auto marker = std::make_unique<NetMsg1>(tick);
  marker->SetMessageId(id);
  marker->SetSide(2);
  return marker;
}

// A hostile peer cannot run the local side ahead, poison the ids of its later messages or flood the
// queue: each such frame is dropped and reported, and the peer's next good message still goes through.
TEST_F(GameSessionTest, ALinkPeerCannotRunTheGameAheadPoisonItsIdsOrFloodTheQueue) {
  std::vector<std::string> log;
  test::TestHost host;
  host.log_line = [&](const char* line) { log.emplace_back(line); };
  GameManager manager;
  manager.MutableCounters().step = 40;
  GameSession session(shell, 2, 1);  // side 2 is the peer's
  session.SetGameManager(&manager);
  PlayerController& peer = *session.GetController(2);
  uint32_t next_id = type_range::kSide2FirstMessageId;

  struct Case {
    const char* name;
    std::unique_ptr<SidedMessage> message;
    int32_t routed;
  };
  Case cases[] = {
      {"the marker of the current step", Marker(next_id++, 40), 1},
      {"the marker of the next step", Marker(next_id++, 41), 1},
      {"a marker of every later step", Marker(next_id++, 0xFFFFFFFFu), 0},
      {"a marker far ahead", Marker(next_id++, 43), 0},
      {"a marker far behind", Marker(next_id++, 37), 0},
      {"the last id of the window", Acknowledgement(type_range::kSide2FirstMessageId - 1 + GameSession::kLinkIdWindow, 2),
       1},
      {"an id past the window", Acknowledgement(type_range::kSide2FirstMessageId + GameSession::kLinkIdWindow, 2), 0},
      {"the last id of the peer's range", Acknowledgement(type_range::kSide2FirstMessageId + 1999999999u, 2), 0},
      {"an id past the end of the peer's range", Acknowledgement(type_range::kSide2FirstMessageId + 2000000000u, 2), 0},
      {"the highest id", Acknowledgement(0xFFFFFFFFu, 2), 0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    const size_t queued = peer.Messages().Size();
    EXPECT_EQ(session.DeliverFromLink(std::move(c.message), 2), c.routed);
    EXPECT_EQ(peer.Messages().Size() - queued, static_cast<size_t>(c.routed));
    EXPECT_EQ(log.size(), c.routed == 1 ? 0u : 1u);
  }
  EXPECT_EQ(peer.GetHighestMarkerTick(), 41u) << "no marker ran the local side ahead";

  // The step's bound: what passes it is dropped (each reported), and the next step takes messages again.
  const size_t queued = peer.Messages().Size();
  log.clear();
  int32_t routed = 0;
  for (uint32_t i = 0; i < GameSession::kMaxLinkMessagesPerStep + 2; ++i) {
    routed += session.DeliverFromLink(Acknowledgement(next_id++, 2), 2);
  }
  // Three messages were taken at this step already.
  EXPECT_EQ(routed, static_cast<int32_t>(GameSession::kMaxLinkMessagesPerStep) - 3);
  EXPECT_EQ(peer.Messages().Size() - queued, static_cast<size_t>(routed));
  EXPECT_EQ(log.size(), 5u);
  manager.MutableCounters().step = 41;
  EXPECT_EQ(session.DeliverFromLink(Marker(next_id++, 42), 2), 1);
}

TEST_F(GameSessionTest, AFloodOfDroppedLinkMessagesIsLoggedOneByOneThirtyTwoTimesThenAsACountAtEachPowerOfTwo) {
  std::vector<std::string> log;
  test::TestHost host;
  host.log_line = [&](const char* line) { log.emplace_back(line); };
  GameManager manager;
  GameSession session(shell, 2, 1);
  session.SetGameManager(&manager);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(session.DeliverFromLink(Acknowledgement(0xFFFFFFFFu, 2), 2), 0);
  // The same message each time: its 32 lines are one line repeated, which the log counts (RepeatedLines)
  // until the first count line ends the run.
  ASSERT_EQ(log.size(), 7u);
  const std::string one = log[0];
  EXPECT_EQ(one.rfind("QOR_SIM: dropped a message from the link (id outside the side's range): id 4294967295", 0), 0u)
      << one;
  EXPECT_EQ(log[1], one + " (10 times so far)");
  EXPECT_EQ(log[2], one + " (32 times in all)");
  EXPECT_EQ(log[3], "QOR_SIM: dropped 64 messages from the link in this game, the last (id outside the side's range): "
                    "id 4294967295");
  EXPECT_EQ(log[6].rfind("QOR_SIM: dropped 512 messages", 0), 0u) << log[6];
}

// The window of the peer's ids moves with the last id its queue handed to the game: an id at or below it is
// stale, one more than the window above it would make every later one stale; both are dropped.
TEST_F(GameSessionTest, ALinkPeersIdWindowFollowsItsLastProcessedId) {
  std::vector<std::string> log;
  test::TestHost host;
  host.log_line = [&](const char* line) { log.emplace_back(line); };
  GameManager manager;
  GameSession session(shell, 2, 1);  // side 2 is the peer's
  session.SetGameManager(&manager);
  PlayerController& peer = *session.GetController(2);
  const uint32_t first = type_range::kSide2FirstMessageId;
  ASSERT_EQ(session.DeliverFromLink(Acknowledgement(first + 100, 2), 2), 1);
  ASSERT_EQ(peer.ProcessNextMessage(), 0);
  ASSERT_EQ(peer.GetLastProcessedId(), first + 100);
  struct Case {
    const char* name;
    uint32_t id;
    int32_t routed;
  };
  const Case cases[] = {
      {"the processed id again", first + 100, 0},
      {"an id below it", first + 50, 0},
      {"the next id", first + 101, 1},
      {"the window's last id", first + 100 + GameSession::kLinkIdWindow, 1},
      {"one past the window", first + 101 + GameSession::kLinkIdWindow, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    EXPECT_EQ(session.DeliverFromLink(Acknowledgement(c.id, 2), 2), c.routed);
    EXPECT_EQ(log.size(), c.routed == 1 ? 0u : 1u);
  }
  // Once the far id was processed, the window starts there.
  ASSERT_EQ(peer.ProcessNextMessage(), 0);
  ASSERT_EQ(peer.ProcessNextMessage(), 0);
  EXPECT_EQ(peer.GetLastProcessedId(), first + 100 + GameSession::kLinkIdWindow);
  EXPECT_EQ(session.DeliverFromLink(Acknowledgement(first + 100 + 2 * GameSession::kLinkIdWindow, 2), 2), 1);
  EXPECT_EQ(manager.PendingMessages().Size(), 3u);
}

// A side-2 order naming the keys, for the peer.
std::unique_ptr<ReadyForDeleteOrder> PeerOrder(uint32_t id, uint32_t keys) {
  auto order = std::make_unique<ReadyForDeleteOrder>();
  order->SetSide(2);
  order->SetMessageId(id);
  for (uint32_t i = 0; i < keys; ++i) order->Objects().InsertValue(ObjectKey::Make(0x14, i + 1), 0);
  return order;
}

// An order may name at most kMaxLinkOrderKeys objects, and a step takes at most kMaxLinkBytesPerStep of
// the peer's messages; what passes either bound is dropped and reported, and the next step takes again.
TEST_F(GameSessionTest, ALinkPeersOrdersAreBoundedInKeysAndItsStepInBytes) {
  std::vector<std::string> log;
  test::TestHost host;
  host.log_line = [&](const char* line) { log.emplace_back(line); };
  GameManager manager;
  manager.MutableCounters().step = 10;
  GameSession session(shell, 2, 1);  // side 2 is the peer's
  session.SetGameManager(&manager);
  uint32_t next_id = type_range::kSide2FirstMessageId;
  EXPECT_EQ(session.DeliverFromLink(PeerOrder(next_id++, GameSession::kMaxLinkOrderKeys + 1), 2), 0);
  EXPECT_EQ(log.size(), 1u);
  EXPECT_NE(log.back().find("an order naming 16385 objects"), std::string::npos) << log.back();

  // Full orders until the step's bytes are spent.
  io::MemoryWriter one(io::MemoryWriter::kMaxLimit);
  ASSERT_EQ(PeerOrder(0, GameSession::kMaxLinkOrderKeys)->Save(one.Stream()), 1);
  const uint64_t size = one.GetBytes().size();
  const uint64_t fit = GameSession::kMaxLinkBytesPerStep / size;
  ASSERT_GT(fit, 2u);
  log.clear();
  uint64_t routed = 0;
  for (uint64_t i = 0; i < fit + 3; ++i) {
    routed += uint64_t(session.DeliverFromLink(PeerOrder(next_id++, GameSession::kMaxLinkOrderKeys), 2));
  }
  EXPECT_EQ(routed, fit);
  EXPECT_EQ(log.size(), 3u);
  EXPECT_EQ(session.GetController(2)->Messages().Size(), fit);
  // What is left of the step's bytes still takes a small message.
  EXPECT_EQ(session.DeliverFromLink(Acknowledgement(next_id++, 2), 2), 1);
  manager.MutableCounters().step = 11;
  EXPECT_EQ(session.DeliverFromLink(PeerOrder(next_id++, GameSession::kMaxLinkOrderKeys), 2), 1);
}

TEST_F(GameSessionTest, ALinkPeerCannotSchedulePayloads) {
  std::vector<std::string> log;
  test::TestHost host;
  host.log_line = [&](const char* line) { log.emplace_back(line); };
  GameSession session(shell, 2, 1);  // side 2 is the peer's
  // Well formed, the peer's own side and id range: still refused, since no payload is ever sent across.
  auto payload = std::make_unique<PayloadMessage>();
  payload->SetMessageId(type_range::kSide2FirstMessageId + 4);
  payload->SetSide(2);
  payload->SetDelay(1);
  EXPECT_EQ(session.DeliverFromLink(std::move(payload), 2), 0);
  EXPECT_EQ(session.GetController(2)->Messages().Size(), 0u);
  EXPECT_EQ(session.HeldMessageCount(), 0u);
  EXPECT_EQ(log.size(), 1u);
  // The peer's other messages still go through.
  EXPECT_EQ(session.DeliverFromLink(Acknowledgement(type_range::kSide2FirstMessageId + 5, 2), 2), 1);
}

TEST_F(GameSessionTest, NotificationsGoToTheControllerOfTheirView) {
  GameSession session(shell, kLocalGameKind, 1);
  session.DeliverNotification(Announcement(0));
  session.DeliverNotification(Announcement(2));
  session.DeliverNotification(Announcement(1));
  session.DeliverNotification(nullptr);
  EXPECT_EQ(Human(session, 1).received.size(), 1u);
  EXPECT_EQ(Ai(session, 2).notifications, 1);
}

TEST_F(GameSessionTest, TheRoundStepAlternatesBetweenTheSides) {
  GameSession session(shell, kLocalGameKind, 0);
  Ai(session, 1).step_calls = 2;
  Ai(session, 2).step_calls = 3;
  const int32_t expected[] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (int32_t answer : expected) EXPECT_EQ(session.RoundStep(), answer);
  EXPECT_EQ(Ai(session, 1).steps_done, 2);
  EXPECT_EQ(Ai(session, 2).steps_done, 2);
  EXPECT_EQ(session.GetTurnIndex(), 0);
}

TEST_F(GameSessionTest, SetUpCompletesWhenTheSecondSideIsReady) {
  GameSession session(shell, kLocalGameKind, 0);
  int32_t flag = 0;
  EXPECT_EQ(session.SetupStep(&flag), 0);
  EXPECT_EQ(session.GetTurnIndex(), 1);
  EXPECT_EQ(session.SetupStep(&flag), 1);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(session.GetSetupComplete(), 1u);
}

TEST_F(GameSessionTest, BattleChoicesAreDecidedWhenBothSidesAnswered) {
  struct Case {
    int32_t human;
    int32_t ai;
    int32_t decided;
    int32_t all_resolve;
  };
  // 1 resolves the battle without the battle screen, 2 takes command of it.
  const Case cases[] = {{1, 2, 1, 0}, {1, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.human << " and " << c.ai);
    GameSession session(shell, kLocalGameKind, 1);
    Human(session, 1).battle_answer = c.human;
    Ai(session, 2).battle_answer = c.ai;
    session.AskBattleChoice(12, ObjectKey(0x90000109u), 0);
    int32_t decided = -1;
    int32_t all_resolve = -1;
    float weight1 = 0.0f;
    float weight2 = 0.0f;
    session.CollectBattleChoices(&decided, &all_resolve, &weight1, &weight2);
    EXPECT_EQ(decided, c.decided);
    EXPECT_EQ(all_resolve, c.all_resolve);
    EXPECT_EQ(Human(session, 1).opponent_choice, c.ai);
  }
}

TEST_F(GameSessionTest, AVoteHoldsAfterTheLastSyncedTick) {
  GameSession session(shell, kLocalGameKind, 0);
  session.GetController(1)->SyncTick(30);
  session.GetController(2)->SyncTick(28);
  // Without a driver the hold is the value asked for.
  EXPECT_EQ(session.StartVote(10), 1);
  EXPECT_EQ(session.GetController(1)->GetHoldValue(), 0);  // SetHold is the players' own business
  session.SetPlayersHold(31);
  EXPECT_EQ(session.NeitherHolding(), 0);
  session.SetPlayersHold(0);
  EXPECT_EQ(session.NeitherHolding(), 1);
}

TEST_F(GameSessionTest, TheBattleIsDoneWhenBothSidesAcknowledgedItsResult) {
  struct Case {
    int32_t human;
    int32_t ai;
    int32_t done;
  };
  const Case cases[] = {{3, 3, 1}, {3, 0, 0}, {0, 3, 0}, {3, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.human << " and " << c.ai);
    GameSession session(shell, kLocalGameKind, 1);
    Human(session, 1).battle_answer = c.human;
    Ai(session, 2).battle_answer = c.ai;
    // The players keep one answer word for both questions.
    session.AskBattleChoice(12, ObjectKey(0x90000109u), 0);
    session.AskBattleDone(12, ObjectKey(0x90000109u), 0);
    int32_t done = -1;
    session.CollectBattleDone(&done);
    EXPECT_EQ(done, c.done);
    // Each side is told of an answer the other gave, and only then.
    EXPECT_EQ(Human(session, 1).opponent_choice, c.ai);
  }
}

TEST_F(GameSessionTest, AVoteEndsOnceEachSideAnsweredIt) {
  GameSession session(shell, kLocalGameKind, 1);
  session.SetPlayersHold(40);
  EXPECT_EQ(session.NeitherHolding(), 0);
  session.AnswerVote(2);
  EXPECT_EQ(Human(session, 1).GetHoldValue(), 40);
  EXPECT_EQ(Ai(session, 2).GetHoldValue(), 0);
  EXPECT_EQ(session.NeitherHolding(), 0);
  session.AnswerVote(3);  // no side of this game
  EXPECT_EQ(session.NeitherHolding(), 0);
  session.AnswerVote(1);
  EXPECT_EQ(session.NeitherHolding(), 1);
}

// The holds of a driver, recorded.
class RecordingHolds : public SessionHolds {
 public:
  int32_t IsAtHoldStep() const override { return 0; }
  int32_t ReleaseHold() override { return 0; }
  uint32_t RaiseHold(uint32_t value) override {
    raised.push_back(value);
    return value;
  }
  std::vector<uint32_t> raised;
};

TEST_F(GameSessionTest, OnTheLanGuestAVoteIsTheHostsToStart) {
  RecordingHolds holds;
  GameSession session(shell, kLocalGameKind, 1);
  session.SetHolds(&holds);
  shell.lan_guest = 1;
  EXPECT_EQ(session.StartVote(10), 1);
  EXPECT_TRUE(holds.raised.empty());
  shell.lan_guest = 0;
  EXPECT_EQ(session.StartVote(10), 1);
  EXPECT_EQ(holds.raised, std::vector<uint32_t>({10}));
}

TEST_F(GameSessionTest, AMessageTheLanLayerTakesIsNotRoutedHere) {
  GameSession session(shell, kLocalGameKind, 1);
  shell.lan_takes = true;
  session.DeliverMessage(Acknowledgement(7, 1), 2);  // the LAN layer sees the side given
  ASSERT_EQ(shell.lan_taken.size(), 1u);
  EXPECT_EQ(shell.lan_taken[0].first->GetMessageId(), 7u);
  EXPECT_EQ(shell.lan_taken[0].second, 2);
  EXPECT_EQ(Human(session, 1).Messages().Size(), 0u);
  EXPECT_EQ(session.HeldMessageCount(), 0u);
  shell.lan_takes = false;
  session.DeliverMessage(Acknowledgement(8, 1), 2);
  EXPECT_EQ(Human(session, 1).Messages().Size(), 1u);
}

TEST_F(GameSessionTest, AnAcknowledgedNoticeGoesToTheHumanAndBothCountAStep) {
  GameSession session(shell, kLocalGameKind, 1);
  session.Acknowledge(nullptr);
  EXPECT_EQ(Human(session, 1).notices_queued, 1);
  EXPECT_EQ(Human(session, 1).GetStepCounter(), 1);
  EXPECT_EQ(Ai(session, 2).GetStepCounter(), 1);
  EXPECT_EQ(session.PlayersInStep(), 1);
  // Without a human both still count.
  GameSession computers(shell, kLocalGameKind, 0);
  computers.Acknowledge(nullptr);
  EXPECT_EQ(Ai(computers, 1).GetStepCounter(), 1);
  EXPECT_EQ(Ai(computers, 2).GetStepCounter(), 1);
}

// A local game becomes a LAN game: the human's speed level follows its side's day length.
TEST_F(GameSessionTest, ConvertingToLanKeepsTheStateAndDerivesTheHumansSpeedLevel) {
  test::ResolverWorld world;
  world.AddSides();
  world.FinishSetup();
  struct Case {
    int32_t day_length;
    int32_t level;
  };
  const Case cases[] = {{-5, 2}, {1, 2}, {2, 4}, {4, 4}, {11, 4}, {12, 3}, {59, 3},
                        {60, 2}, {599, 2}, {600, 1}, {5000, 1}};
  // The day length is read from the local side's own view of its Side.
  Side* view = FindSideView(2, 2);
  ASSERT_NE(view, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day_length);
    view->SetTickPace(c.day_length);
    // Two AIs; side 2 becomes the local human's, side 1 the LAN player's.
    GameSession session(shell, kLocalGameKind, 0);
    session.GetController(2)->SetHoldValue(17);
    session.GetController(1)->SetHoldValue(5);
    ASSERT_EQ(session.ConvertToLan(2), 1);
    PlayerController* human = session.GetController(2);
    ASSERT_EQ(human->Kind(), PlayerController::kHumanKind);
    EXPECT_EQ(session.GetLocalHuman(), human);
    EXPECT_EQ(dynamic_cast<TestHuman&>(*human).speed_level, c.level);
    EXPECT_EQ(human->GetHoldValue(), 17);
    EXPECT_EQ(session.GetController(1)->Kind(), PlayerController::kLanKind);
    EXPECT_EQ(session.GetController(1)->GetHoldValue(), 5);
    EXPECT_EQ(session.GetGameKind(), kLanGameKind);
    EXPECT_EQ(session.GetDisplayReady(), 1);
  }
}

TEST_F(GameSessionTest, ConvertingToLanKeepsControllersOfTheRightKindAndRefusesOtherSides) {
  GameSession session(shell, kLocalGameKind, 1);
  EXPECT_EQ(session.ConvertToLan(0), 0);
  EXPECT_EQ(session.ConvertToLan(3), 0);
  EXPECT_EQ(session.GetGameKind(), kLocalGameKind);
  PlayerController* human = session.GetController(1);
  // Without a Side to read the day length from, the new human would get level 2; the kept one keeps its.
  dynamic_cast<TestHuman&>(*human).speed_level = 4;
  ASSERT_EQ(session.ConvertToLan(1), 1);
  EXPECT_EQ(session.GetController(1), human);
  EXPECT_EQ(dynamic_cast<TestHuman&>(*human).speed_level, 4);
  PlayerController* lan = session.GetController(2);
  EXPECT_EQ(lan->Kind(), PlayerController::kLanKind);
  ASSERT_EQ(session.ConvertToLan(1), 1);
  EXPECT_EQ(session.GetController(2), lan);

  // A human whose advisor never gets ready stops the conversion and changes nothing.
  class NeverReadyShell : public TestShell {
   public:
    std::unique_ptr<PlayerController> CreateController(int32_t kind, int32_t side) override {
      std::unique_ptr<PlayerController> made_one = TestShell::CreateController(kind, side);
      if (auto* human = dynamic_cast<TestHuman*>(made_one.get())) human->advisor_ready_after = 1 << 30;
      return made_one;
    }
  };
  NeverReadyShell never;
  GameSession stuck(never, kLocalGameKind, 0);
  PlayerController* old_ai = stuck.GetController(1);
  EXPECT_EQ(stuck.ConvertToLan(1), 0);
  EXPECT_EQ(stuck.GetController(1), old_ai);
  EXPECT_EQ(stuck.GetGameKind(), kLocalGameKind);
  EXPECT_EQ(stuck.GetLocalHuman(), nullptr);
}

TEST_F(GameSessionTest, SavesAndLoadsWithAndWithoutTheMissionRepeatBlock) {
  for (const bool with_repeats : {false, true}) {
    SCOPED_TRACE(with_repeats ? "with repeats" : "without repeats");
    GameSession session(shell, kLocalGameKind, 1);
    session.NextId();
    session.NextId();
    int32_t flag = 0;
    session.SetupStep(&flag);
    session.GetRandom().Seed(4711);
    session.GetController(2)->SetNextMessageId(type_range::kSide2FirstMessageId + 40);
    if (with_repeats) Human(session, 1).repeats.words = {3, 0x240, -1};

    std::vector<uint8_t> bytes = Saved(session);
    const int32_t trailer = 0x5EED;
    {
      io::MemoryWriter tail(16);
      WriteInt32(tail.Stream(), trailer);
      std::vector<uint8_t> word = tail.TakeBytes();
      bytes.insert(bytes.end(), word.begin(), word.end());
    }

    GameSession loaded(shell);
    io::MemoryReader reader(bytes.data(), bytes.size());
    ASSERT_EQ(loaded.Load(reader.Stream()), 1);
    // Without the block the stream is left at the word that follows the generator state.
    int32_t next = 0;
    ReadInt32(reader.Stream(), &next);
    EXPECT_EQ(next, trailer);

    EXPECT_EQ(loaded.GetGameKind(), kLocalGameKind);
    EXPECT_EQ(loaded.NextId(), 3u);
    EXPECT_EQ(loaded.GetTurnIndex(), 1);
    EXPECT_EQ(loaded.GetRandom().GetState(), session.GetRandom().GetState());
    ASSERT_NE(loaded.GetLocalHuman(), nullptr);
    EXPECT_EQ(loaded.LocalHumanSide(), 1);
    EXPECT_EQ(loaded.GetController(2)->GetSide(), 2);
    EXPECT_EQ(loaded.GetController(2)->TakeMessageId(), type_range::kSide2FirstMessageId + 40);
    EXPECT_EQ(Human(loaded, 1).repeats.words, Human(session, 1).repeats.words);
    // The loaded messages were marked seen once, on the emptied store, before the block was read into it.
    EXPECT_EQ(Human(loaded, 1).seen_resets, std::vector<std::size_t>{0});
    // What was loaded saves the same bytes again (the generator and the id counter moved on above).
    GameSession again(shell);
    io::MemoryReader second(bytes.data(), bytes.size());
    ASSERT_EQ(again.Load(second.Stream()), 1);
    EXPECT_EQ(Saved(again), Saved(session));
  }
}

// Every part of a saved session counts: a bad one fails the load, says what it was, and leaves the
// session that read it as it was.
TEST_F(GameSessionTest, ABadSavedSessionFailsItsLoadAndLeavesTheSessionAsItWas) {
  GameSession session(shell, kLocalGameKind, 1);
  Human(session, 1).repeats.words = {5};
  session.GetController(2)->Enqueue(Acknowledgement(type_range::kSide2FirstMessageId + 3, 2));
  const std::vector<uint8_t> good = Saved(session);
  // Six words, side 1's kind and body, side 2's kind and body (its queue: six words, the message count, the
  // first message's type id), the generator, then the block: tag, version, count, word.
  const size_t side1_kind = 6 * 4;
  io::MemoryWriter side1_body(1 << 20);
  ASSERT_EQ(session.GetController(1)->Save(side1_body.Stream()), 1);
  const size_t side2_kind = side1_kind + 4 + side1_body.GetBytes().size();
  const size_t side2_message_type = side2_kind + 4 + 6 * 4 + 4;
  const size_t block_version = good.size() - 3 * 4;
  const size_t generator = good.size() - 5 * 4;
  struct Case {
    const char* name;
    size_t offset;
    uint32_t value;
    const char* why;
  };
  const Case cases[] = {
      {"an unknown controller kind", side1_kind, 9, "the saved player of side 1 is of the kind 9, which cannot play it here"},
      {"a second human", side2_kind, PlayerController::kHumanKind,
       "the saved player of side 2 is of the kind 1, which cannot play it here"},
      {"a player for the other side", side1_kind + 4, 2, "the saved player of side 1 says it plays side 2"},
      {"a queued message of no class", side2_message_type, 0x7777,
       "the saved player of side 2 is damaged: saved message 1 of 1 (type id 0x7777) has a type id no player "
       "message class carries"},
      {"a generator state out of range", generator, 0x7FFFFFFF, "the saved session's generator state is out of range"},
      {"another block version", block_version, 2, "the saved mission repeats are damaged or of another version"},
  };
  GameSession running(shell);
  {
    io::MemoryReader reader(good.data(), good.size());
    ASSERT_EQ(running.Load(reader.Stream()), 1);
  }
  const std::vector<uint8_t> before = Saved(running);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = good;
    for (int i = 0; i < 4; ++i) bytes[c.offset + i] = static_cast<uint8_t>(c.value >> (8 * i));
    for (const bool with_block : {true, false}) {
      // Without the block the generator ends the stream: nothing after it may wipe an earlier failure.
      std::vector<uint8_t> read_bytes = bytes;
      if (!with_block) {
        if (c.offset >= generator + 4) continue;
        read_bytes.resize(generator + 4);
      }
      std::string why;
      io::MemoryReader reader(read_bytes.data(), read_bytes.size());
      EXPECT_EQ(running.Load(reader.Stream(), &why), 0);
      EXPECT_EQ(why, c.why);
      EXPECT_EQ(Saved(running), before);
      EXPECT_EQ(Human(running, 1).repeats.words, std::vector<int32_t>({5}));
    }
  }
}

TEST_F(GameSessionTest, AReplacedPlayerCarriesItsControllerStateOver) {
  GameSession session(shell, kLocalGameKind, 0);
  PlayerController* first = session.GetController(1);
  first->SetNextMessageId(77);
  first->CountStep();
  EXPECT_EQ(session.ChangeAiKind(1, PlayerController::kAiKind), 1);  // the kind it has: kept
  EXPECT_EQ(session.GetController(1), first);
  EXPECT_EQ(session.ChangeAiKind(1, PlayerController::kHumanKind), 0);  // no AI kind
  EXPECT_EQ(session.ChangeAiKind(3, PlayerController::kZorrinAiKind), 0);

  ASSERT_EQ(session.ChangeAiKind(1, PlayerController::kZorrinAiKind), 1);
  PlayerController* replaced = session.GetController(1);
  EXPECT_EQ(replaced->Kind(), PlayerController::kZorrinAiKind);
  EXPECT_EQ(replaced->GetSide(), 1);
  EXPECT_EQ(replaced->GetNextId(), 77u);
  EXPECT_EQ(replaced->GetStepCounter(), 1);
  EXPECT_EQ(session.PlayersInStep(), 0);
}

TEST_F(GameSessionTest, TheHumanSwapsSidesWithItsAi) {
  GameSession session(shell, kLocalGameKind, 1);
  Human(session, 1).speed_level = 4;
  session.GetController(2)->SetNextMessageId(type_range::kSide2FirstMessageId + 9);
  ASSERT_EQ(session.SwapHumanSide(), 1);
  EXPECT_EQ(session.LocalHumanSide(), 2);
  EXPECT_EQ(session.GetController(1)->Kind(), PlayerController::kAiKind);
  EXPECT_EQ(Human(session, 2).speed_level, 4);
  EXPECT_EQ(Human(session, 2).GetNextId(), type_range::kSide2FirstMessageId + 9);

  // Both AIs for the headless runner: no human is left, and the game is a local one.
  ASSERT_EQ(session.SetAiKinds(PlayerController::kQuarnAiKind, PlayerController::kAiKind), 1);
  EXPECT_EQ(session.GetLocalHuman(), nullptr);
  EXPECT_EQ(session.GetController(1)->Kind(), PlayerController::kQuarnAiKind);
  EXPECT_EQ(session.GetController(2)->Kind(), PlayerController::kAiKind);
  EXPECT_EQ(session.SwapHumanSide(), 0);
}

TEST_F(GameSessionTest, AQueuedMessageReachesTheGameManagersPendingStore) {
  GameManager manager;
  GameSession session(shell, kLocalGameKind, 0);
  session.SetGameManager(&manager);
  session.DeliverMessage(Acknowledgement(5, 1), 1);
  session.DeliverMessage(Acknowledgement(type_range::kSide2FirstMessageId, 2), 2);
  session.DeliverMessage(Acknowledgement(3, 1), 1);
  for (int i = 0; i < 4; ++i) session.DeliverQueued();
  EXPECT_EQ(manager.PendingMessages().Ids(), std::vector<uint32_t>({3, 5, type_range::kSide2FirstMessageId}));
}

TEST_F(GameSessionTest, ASessionWithoutItsControllersDoesNotSave) {
  GameSession empty(shell);
  io::MemoryWriter writer(1 << 20);
  EXPECT_EQ(empty.Save(writer.Stream()), 0);
}

// A shell that makes no controller of the kind leaves the slot empty, and says so.
TEST_F(GameSessionTest, AControllerTheShellCannotMakeIsNotInstalled) {
  GameSession session(DefaultGameShell());
  EXPECT_EQ(session.CreateController(PlayerController::kAiKind, 1), 0);
  EXPECT_EQ(session.CreateController(PlayerController::kHumanKind, 0), 0);
  EXPECT_EQ(session.GetController(1), nullptr);
  EXPECT_EQ(session.GetController(2), nullptr);
  EXPECT_EQ(session.GetLocalHuman(), nullptr);
}

// The headless shell: no controllers, the classic AI on both sides, the timer always due, the screen
// always ready, no LAN, and through its platform part the headless texts, modules, folder and log.
TEST_F(GameSessionTest, TheHeadlessShellAnswersAsARunWithoutAnInterface) {
  GameShell& headless = DefaultGameShell();
  EXPECT_EQ(headless.CreateController(PlayerController::kHumanKind, 1), nullptr);
  EXPECT_EQ(headless.CreateController(PlayerController::kAiKind, 2), nullptr);
  EXPECT_EQ(headless.ConfiguredAiKind(1), PlayerController::kAiKind);
  EXPECT_EQ(headless.ConfiguredAiKind(2), PlayerController::kAiKind);
  struct Case {
    int32_t kind;
    const char* name;
  };
  const Case names[] = {{PlayerController::kAiKind, "classic"},
                        {PlayerController::kQuarnAiKind, "quarn"},
                        {PlayerController::kZorrinAiKind, "zorrin"},
                        {PlayerController::kHumanKind, nullptr},
                        {PlayerController::kLanKind, nullptr}};
  for (const Case& c : names) {
    SCOPED_TRACE(c.kind);
    if (c.name == nullptr) {
      EXPECT_EQ(headless.AiKindName(c.kind), nullptr);
    } else {
      EXPECT_STREQ(headless.AiKindName(c.kind), c.name);
    }
  }
  EXPECT_EQ(headless.CreateScratchRepeatStore(), nullptr);
  EXPECT_EQ(headless.GameMode(), 1);
  EXPECT_EQ(headless.StepTimerDue(), 1);
  headless.ResetStepTimer();
  EXPECT_EQ(headless.StepTimerDue(), 1);
  EXPECT_EQ(headless.GalaxyIsReady(), 1);
  EXPECT_EQ(headless.IsLanGuest(), 0);
  EXPECT_EQ(headless.AdvisorSpeechChance(), 0);
  headless.AdvisorSetResetFlag();
  std::unique_ptr<MessageBase> message = Acknowledgement(3, 1);
  EXPECT_FALSE(headless.LanSubmit(message, 1));
  EXPECT_NE(message, nullptr) << "a message no LAN layer took stays with the caller";

  PlatformServices& platform = headless;
  char buffer[4] = {};
  EXPECT_EQ(platform.LoadText(0x00010001u, sizeof buffer, buffer), 1);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(platform.FindResourceModule(2), nullptr);
  EXPECT_EQ(platform.GetDataLocation(), nullptr);

  // A session needs players the headless shell cannot make.
  GameSession session(headless, kLocalGameKind, 1);
  EXPECT_EQ(session.GetStatus(), 0u);
}

}  // namespace
}  // namespace qor

// Two step drivers in one process, each with a campaign of its own, playing one game in lockstep over a
// loopback pipe; and one game saved and loaded after every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/objects/game_root.h"
#include "core/objects/notif_payload.h"
#include "core/objects/typed_lookup.h"
#include "sim/game_manager.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "sim/message_factory.h"
#include "sim/message_lockstep.h"
#include "sim/orders/move_order.h"
#include "sim/ready_for_delete_order.h"
#include "support/driver_game.h"
#include "support/synthetic_campaign.h"
#include "support/test_players.h"
#include "world/fleet.h"
#include "world/side.h"
#include "world/system.h"
#include "core/objects/campaign_objects.h"
#include "support/rank_classes.h"

namespace qor {
namespace {

using test::DriverGame;

const GameSettings kLockstepSettings(1, 0, 7, 12345);
constexpr ObjectKey kLockstepCapital(0x90000109u);
// Any game kind but the local and the LAN one plays the other computer's side through a remote player.
constexpr uint32_t kLinkedGameKind = 2;

// Every case runs on the standard campaign data, loaded once per process.
class LockstepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RegisterTestClasses();
    ASSERT_NE(data_, nullptr) << "the synthetic campaign data did not load";
  }
  const std::shared_ptr<const StaticData> data_ = test::SharedSyntheticStaticData();
};

// Two computers: the first plays side 1, the second side 2, each the other's side through the pipe.
class TwoComputers {
 public:
  explicit TwoComputers(const std::shared_ptr<const StaticData>& data) : first(data), second(data) {
    first.shell().link_end = {&pipe, 0};
    second.shell().link_end = {&pipe, 1};
    first.shell().game_mode = 2;
    second.shell().game_mode = 2;
  }

  int32_t NewGame() {
    return first.NewGame(kLinkedGameKind, 1, kLockstepSettings) == 1 && second.NewGame(kLinkedGameKind, 2, kLockstepSettings) == 1
               ? 1
               : 0;
  }

  // Calls both drivers in turn until each has finished `steps` more steps; 0 when they stall.
  int32_t RunSteps(int32_t steps) {
    int32_t done[2] = {0, 0};
    bool left[2] = {false, false};
    DriverGame* games[2] = {&first, &second};
    for (int64_t call = 0; call < int64_t{steps} * 2000 + 1000; ++call) {
      for (int i = 0; i < 2; ++i) {
        if (done[i] == steps) continue;
        games[i]->driver().CycleStep(nullptr);
        if (games[i]->driver().GetCycleState() != GameStepDriver::kTickGate) {
          left[i] = true;
        } else if (left[i]) {
          left[i] = false;
          ++done[i];
        }
      }
      if (done[0] == steps && done[1] == steps) return 1;
    }
    return 0;
  }

  static int32_t SyncLost(const DriverGame& game) { return game.driver().GetGameManager()->Counters().sync_lost; }

  test::LoopbackPipe pipe;
  DriverGame first;
  DriverGame second;
};

// The Side objects of the two sides.
ObjectKey SideKey(int32_t side) { return ObjectKey(side == 1 ? 0xF300000Fu : 0xF3000010u); }

// A fleet move a player of the side may give now: the first of its fleets at a system, in key order, with
// the first other system the order's own checks accept for it.
struct FleetMove {
  ObjectKey fleet;
  ObjectKey from;
  ObjectKey to;
  std::unique_ptr<ObjectMoveOrder> order;
};

FleetMove FirstFleetMove(int32_t side) {
  for (Fleet* fleet = FirstFleet<Fleet>(); fleet != nullptr;
       fleet = NextObjectInTypeRange<Fleet>(fleet, lookup_range::kFleet, 1)) {
    const GameObj* place = fleet->GetParent();
    if (fleet->GetControlKind() != side || place == nullptr || !type_range::kSystems.Contains(place->GetKey())) {
      continue;
    }
    for (GameObj* system = FirstSystem<GameObj>(); system != nullptr;
         system = NextObjectInTypeRange<GameObj>(system, lookup_range::kSystem, 1)) {
      if (system == place) continue;
      std::unique_ptr<MessageBase> made = CreatePlayerMessage(ObjectMoveOrder::kTypeId);
      std::unique_ptr<ObjectMoveOrder> order(dynamic_cast<ObjectMoveOrder*>(made.get()));
      if (order == nullptr) return {};
      made.release();
      order->SetSide(side);
      order->SetTarget(system->GetKey());
      order->Objects().InsertValue(fleet->GetKey(), 0);
      CheckResult result;
      if (order->ValidateForExecution(&result) == 1 && result.IsAccepted()) {
        return {fleet->GetKey(), place->GetKey(), system->GetKey(), std::move(order)};
      }
    }
  }
  return {};
}

// The key of the object's parent in the current campaign; null when the object or its parent is missing.
ObjectKey ParentOf(ObjectKey key) {
  const GameObj* object = FindObject(key);
  return object != nullptr && object->GetParent() != nullptr ? object->GetParent()->GetKey() : ObjectKey::Null();
}

// What the players send across the pipe during the run, between two steps: an order, a speed change, or
// (from both at once, since each computer's step waits for the other's) a step acknowledgement.
enum class Traffic { kOrder, kSpeed, kAcknowledgement };
struct Sending {
  int32_t step;
  Traffic kind;
  int32_t from;  // the computer (0 or 1) whose player sends; both for an acknowledgement
  int32_t day_length;
};

TEST_F(LockstepTest, TwoDriversStayInSyncForTwoThousandStepsWithTrafficBothWays) {
  TwoComputers computers(data_);
  ASSERT_EQ(computers.NewGame(), 1);
  ASSERT_EQ(computers.first.StateChecksum(), computers.second.StateChecksum());
  DriverGame* games[2] = {&computers.first, &computers.second};
  auto human = [&games](int32_t computer) -> test::TestHuman& {
    return dynamic_cast<test::TestHuman&>(*games[computer]->driver().GetSession()->GetLocalHuman());
  };
  for (int32_t computer = 0; computer < 2; ++computer) human(computer).acknowledge_steps = true;
  const std::vector<Sending> schedule = {
      {200, Traffic::kOrder, 0, 0},          {350, Traffic::kOrder, 1, 0},
      {500, Traffic::kSpeed, 0, 12},         {650, Traffic::kSpeed, 1, 60},
      {800, Traffic::kAcknowledgement, 0, 0}, {1000, Traffic::kOrder, 1, 0},
      {1000, Traffic::kOrder, 0, 0},         {1200, Traffic::kSpeed, 1, 4},
      {1200, Traffic::kSpeed, 0, 4},         {1400, Traffic::kAcknowledgement, 0, 0},
  };
  int32_t acknowledgements = 0;
  // What each sending must have done on both computers 50 steps later.
  struct Check {
    int32_t step;
    Sending sent;
    int32_t before;  // the acknowledgements so far
    ObjectKey fleet;  // an order's fleet and where it goes
    ObjectKey to;
  };
  std::vector<Check> checks;
  for (int32_t step = 0; step < 2000; ++step) {
    for (const Sending& sending : schedule) {
      if (sending.step != step) continue;
      const int32_t side = sending.from + 1;
      DriverGame& game = *games[sending.from];
      CampaignScope scope(game.campaign());
      switch (sending.kind) {
        case Traffic::kOrder: {
          FleetMove move = FirstFleetMove(side);
          ASSERT_NE(move.order, nullptr) << "no fleet of side " << side << " can move at step " << step;
          // Neither computer has the fleet there yet.
          for (DriverGame* each : games) {
            CampaignScope each_scope(each->campaign());
            ASSERT_EQ(ParentOf(move.fleet), move.from);
          }
          checks.push_back({step + 50, sending, 0, move.fleet, move.to});
          human(sending.from).SendMessage(std::move(move.order));
          break;
        }
        case Traffic::kSpeed: {
          auto speed = std::make_unique<NetMsg280>();
          speed->SetSide(side);
          speed->SetDayLength(sending.day_length);
          human(sending.from).SendMessage(std::move(speed));
          checks.push_back({step + 50, sending, 0, {}, {}});
          break;
        }
        case Traffic::kAcknowledgement:
          for (DriverGame* each : games) {
            CampaignScope each_scope(each->campaign());
            each->driver().GetSession()->Acknowledge(nullptr);
          }
          ++acknowledgements;
          checks.push_back({step + 50, sending, acknowledgements, {}, {}});
          break;
      }
    }
    ASSERT_EQ(computers.RunSteps(1), 1) << "stalled at step " << step;
    ASSERT_EQ(TwoComputers::SyncLost(computers.first), 0) << "step " << step;
    ASSERT_EQ(TwoComputers::SyncLost(computers.second), 0) << "step " << step;
    ASSERT_EQ(computers.first.StateChecksum(), computers.second.StateChecksum()) << "step " << step;
    for (const Check& check : checks) {
      if (check.step != step) continue;
      SCOPED_TRACE("sent at step " + std::to_string(check.sent.step) + " by computer " +
                   std::to_string(check.sent.from));
      const int32_t side = check.sent.from + 1;
      for (DriverGame* game : games) {
        CampaignScope scope(game->campaign());
        GameSession& session = *game->driver().GetSession();
        switch (check.sent.kind) {
          case Traffic::kOrder:
            // Executed on both computers: the fleet went under its destination in each game.
            EXPECT_EQ(ParentOf(check.fleet), check.to);
            break;
          case Traffic::kSpeed:
            ASSERT_NE(FindSideMaster(side), nullptr);
            EXPECT_EQ(FindSideMaster(side)->GetTickPace(), check.sent.day_length);
            break;
          case Traffic::kAcknowledgement:
            // Each computer's remote player counted the other's acknowledgement.
            EXPECT_EQ(session.GetController(1)->GetStepCounter(), check.before);
            EXPECT_EQ(session.GetController(2)->GetStepCounter(), check.before);
            break;
        }
        // Nothing was left behind on the way.
        EXPECT_EQ(session.HeldMessageCount(), 0u);
      }
    }
  }
  EXPECT_EQ(checks.size(), schedule.size());
  EXPECT_EQ(computers.first.driver().CurrentStep(), computers.second.driver().CurrentStep());
  // Both sides' records were compared: each computer holds the other's marker of a recent step.
  const GameManager& manager = *computers.first.driver().GetGameManager();
  EXPECT_GT(manager.SideChecksum(2)->GetStepWord(), 1900);
  EXPECT_EQ(manager.SideChecksum(1)->GetStepWord(), manager.SideChecksum(2)->GetStepWord());
}

TEST_F(LockstepTest, AFlippedPropertyOnOneSideIsLostSyncAtTheNextComparison) {
  TwoComputers computers(data_);
  ASSERT_EQ(computers.NewGame(), 1);
  ASSERT_EQ(computers.RunSteps(25), 1);
  ASSERT_EQ(TwoComputers::SyncLost(computers.first), 0);
  {
    // One property of one system on the second computer only.
    CampaignScope scope(computers.second.campaign());
    System* capital = FindSystem(kLockstepCapital);
    ASSERT_NE(capital, nullptr);
    capital->SetInciteStrength(capital->GetInciteStrength() + 1);
  }
  // The step after the flip still compares the records made before it; the next compares the changed one.
  ASSERT_EQ(computers.RunSteps(1), 1);
  EXPECT_EQ(TwoComputers::SyncLost(computers.first), 0);
  EXPECT_EQ(TwoComputers::SyncLost(computers.second), 0);
  ASSERT_EQ(computers.RunSteps(1), 1);
  EXPECT_EQ(TwoComputers::SyncLost(computers.first), 1);
  EXPECT_EQ(TwoComputers::SyncLost(computers.second), 1);
}

// Its own suite, so that it runs beside the lockstep cases.
class SaveLoadStabilityTest : public LockstepTest {};

// Where the words a load starts afresh lie in a driver's saved form: the manager's sync and mismatch
// flags, its first checksum step and compared flag (its last eight counters), then its own and the two
// sides' checksum records. The manager's form begins after the driver's words, with its legacy texts.
struct ResetWords {
  size_t begin = 0;
  size_t end = 0;
};

ResetWords ResetWordsOf(const std::vector<uint8_t>& saved) {
  constexpr size_t kManagerStart = 4 + 7 * 4 + 4;
  constexpr size_t kCounterBytes = 4 * GameCounters::kCount;
  constexpr size_t kRecordBytes = 3 * 20;
  size_t at = kManagerStart + 4;
  auto word = [&saved](size_t where) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4 && where + i < saved.size(); ++i) value |= uint32_t(saved[where + i]) << (8 * i);
    return value;
  };
  const uint32_t texts = word(at);
  at += 8;
  for (uint32_t i = 0; i < texts && at + 2 <= saved.size(); ++i) at += 2 + (saved[at] | (saved[at + 1] << 8));
  return {at + 4 * size_t(GameCounters::kChecksummed), at + kCounterBytes + kRecordBytes};
}

// The saved form with the words a load starts afresh zeroed.
std::vector<uint8_t> MaskedResetWords(std::vector<uint8_t> saved) {
  const ResetWords reset = ResetWordsOf(saved);
  if (reset.end > saved.size()) return {};
  std::fill(saved.begin() + std::ptrdiff_t(reset.begin), saved.begin() + std::ptrdiff_t(reset.end), 0);
  return saved;
}

// The offset of the first byte in which the two differ (the shorter one's end when one is a prefix of the
// other); -1 when they are equal.
int64_t FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // Equal forms are the rule: one block compare, where an element walk of this unoptimised test takes
  // seconds over the run.
  if (a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0)) return -1;
  const auto [left, right] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  if (left == a.end() && right == b.end()) return -1;
  return left - a.begin();
}

// A game of the local human (side 1) against an AI, saved and loaded in every state of its cycle: each
// step starts with an order in the game manager's pending store, messages in the human's queue, a
// notification with its announcement in both notification queues and the tick table, and a message of
// side 2 held by the session (held messages are not saved; this one is never released, and its id lies
// past any the AI takes here, so it holds nothing up). Right after each load the copy saves as the game
// did, but for the words a load starts afresh, and it goes on exactly as the game.
TEST_F(SaveLoadStabilityTest, AGameSavedAndLoadedInEveryStateWithEveryQueueFilledGoesOnAlike) {
  DriverGame game(data_);
  ASSERT_EQ(game.NewGame(kLocalGameKind, 1, kLockstepSettings), 1);
  DriverGame copy(data_);
  CampaignScope scope(game.campaign());
  GameSession& session = *game.driver().GetSession();
  auto& human = dynamic_cast<test::TestHuman&>(*session.GetLocalHuman());
  {
    auto held = std::make_unique<NetMsg5>();
    held->SetSide(2);
    held->SetMessageId(type_range::kSide2FirstMessageId + 1000000);
    human.observe = 0;
    session.DeliverMessage(std::move(held), 2);
    human.observe = 1;
    ASSERT_EQ(session.HeldMessageCount(), 1u);
  }
  auto fill = [&] {
    GameManager& manager = *game.driver().GetGameManager();
    auto order = std::make_unique<ReadyForDeleteOrder>();
    order->SetSide(1);
    order->Objects().InsertValue(SideKey(1), 0);
    order->SetMessageId(human.TakeMessageId());
    manager.PostMessage(std::move(order));
    human.SendReadyForDelete(SideKey(1));
    auto acknowledgement = std::make_unique<NetMsg5>();
    acknowledgement->SetSide(1);
    human.SendMessage(std::move(acknowledgement));
    std::unique_ptr<NotifPayload> payload = CreateNotifPayload(0x105);
    auto* keyed = dynamic_cast<KeyedNotifPayload*>(payload.get());
    ASSERT_NE(keyed, nullptr);
    keyed->SetViewIndex(1);
    keyed->SetCause(manager.Counters().cause_serial + 1, 0x205);
    ASSERT_EQ(manager.PostNotification(payload), 1);
  };

  // One round trip a step, at the first call in the state whose turn it is: every state has its turn
  // about 35 times over the 500 steps (a round trip at every call of every step would take half an hour
  // under the sanitizers).
  std::map<uint32_t, int32_t> saves_by_state;
  int32_t saves_with_everything = 0;
  constexpr int32_t kSteps = 500;
  for (int32_t step = 0; step < kSteps; ++step) {
    ASSERT_NO_FATAL_FAILURE(fill());
    const uint32_t turn = uint32_t(step) % GameStepDriver::kCycleStateCount;
    bool left = false;
    bool saved_this_step = false;
    for (int32_t call = 0; call < DriverGame::kMaxCalls; ++call) {
      const uint32_t state = game.driver().GetCycleState();
      if (state == turn && !saved_this_step) {
        saved_this_step = true;
        GameManager& manager = *game.driver().GetGameManager();
        if (manager.PendingMessages().Size() > 0 && human.Messages().Size() > 0 &&
            !manager.GetOutgoingQueue1()->Empty() && !manager.GetOutgoingQueue2()->Empty() &&
            manager.GetTickTable()->Size() > 0 && session.HeldMessageCount() > 0) {
          ++saves_with_everything;
        }
        ++saves_by_state[state];
        const std::vector<uint8_t> saved = game.Save();
        ASSERT_FALSE(saved.empty()) << "step " << step << ", state " << state;
        ASSERT_EQ(copy.Load(saved), 1) << "step " << step << ", state " << state;
        ASSERT_EQ(copy.driver().GetCycleState(), state);
        ASSERT_EQ(FirstDifference(MaskedResetWords(copy.Save()), MaskedResetWords(saved)), -1)
            << "step " << step << ", state " << state;
        game.driver().CycleStep(nullptr);
        copy.driver().CycleStep(nullptr);
        ASSERT_EQ(copy.StateChecksum(), game.StateChecksum()) << "step " << step << ", state " << state;
        ASSERT_EQ(copy.driver().GetCycleState(), game.driver().GetCycleState()) << "step " << step;
        ASSERT_EQ(copy.driver().GetHoldStep(), game.driver().GetHoldStep()) << "step " << step;
        // A load starts the game's own checksum record afresh (no comparison until the loaded game has
        // one), so a tick marker built just after the load carries the empty record: the players' forms
        // are compared everywhere else.
        if (state != GameStepDriver::kHandshake) {
          ASSERT_EQ(copy.SessionBytes(), game.SessionBytes()) << "step " << step << ", state " << state;
        }
      } else {
        game.driver().CycleStep(nullptr);
      }
      if (game.driver().GetCycleState() != GameStepDriver::kTickGate) {
        left = true;
      } else if (left) {
        break;
      }
    }
    ASSERT_TRUE(saved_this_step) << "step " << step << " never was in state " << turn;
  }
  ASSERT_EQ(saves_by_state.size(), GameStepDriver::kCycleStateCount);
  for (const auto& [state, saves] : saves_by_state) EXPECT_GE(saves, kSteps / int32_t(GameStepDriver::kCycleStateCount)) << state;
  // Until the step's events have run, every queue holds something: about a third of the round trips.
  EXPECT_GE(saves_with_everything, kSteps / 4);
}

}  // namespace
}  // namespace qor

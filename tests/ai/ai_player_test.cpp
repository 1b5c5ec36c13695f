// The classic AI player: set-up, the step cycle over its tasks, the order budget, its answers to battles
// and holds, what its notifications tell the model, and its saved form.
#include "ai/ai_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ai/ai_evaluation_set.h"
#include "ai/ai_kinds.h"
#include "ai/ai_order_watch.h"
#include "ai/ai_ship_record.h"
#include "ai/tasks/ai_naming_task.h"
#include "ai/tasks/ai_strategy_task.h"
#include "core/base/campaign.h"
#include "core/base/random_generator.h"
#include "core/base/save_stream.h"
#include "core/objects/notif_payload.h"
#include "core/tables/checked_arithmetic.h"
#include "sim/game_session.h"
#include "sim/message_factory.h"
#include "sim/order_base.h"
#include "sim/orders/move_order.h"
#include "sim/orders/object_orders.h"
#include "sim/ready_for_delete_order.h"
#include "support/rank_classes.h"
#include "support/resolver_world.h"
#include "support/saved_player.h"
#include "support/scripted_ai_task.h"
#include "support/synthetic_forces.h"
#include "support/test_host.h"
#include "support/test_platform.h"
#include "support/type_record_builder.h"
#include "support/world_builder.h"
#include "world/fleet.h"
#include "world/system.h"

namespace qor {
namespace {

// Stands where the game session stands: records the type ids of what the player sends.
class RecordingLink : public PlayerLink {
 public:
  void DeliverMessage(std::unique_ptr<MessageBase> message, int32_t side) override {
    sent.push_back(message->TypeId());
    sides.push_back(side);
  }

  std::vector<int32_t> sent;
  std::vector<int32_t> sides;
};

// An order every validation accepts and that counts against the budget.
std::unique_ptr<OrderBase> CountedOrder() { return std::make_unique<MpChatMsg>(); }

// A rename of the side's fleet, which its validation accepts: the kind of order the budget does not count.
std::unique_ptr<OrderBase> RenameOf(const GameObj& fleet, int32_t n) {
  auto order = std::make_unique<RenameOrder>();
  order->SetText("Wing " + std::to_string(n));
  order->Objects().InsertValue(fleet.GetKey(), 0);
  return order;
}

// An order its validation refuses: nothing to order.
std::unique_ptr<OrderBase> RefusedOrder() {
  std::unique_ptr<MessageBase> message = CreatePlayerMessage(ReadyForDeleteOrder::kTypeId);
  auto* order = dynamic_cast<OrderBase*>(message.get());
  if (order == nullptr) return nullptr;
  message.release();
  return std::unique_ptr<OrderBase>(order);
}

using test::SavedPlayer;

// How many calls an empty model of side 1 takes to build, and then for one refresh cycle.
int32_t CallsUntilDone(AiWorldModel& model, int32_t (AiWorldModel::*step)()) {
  for (int32_t calls = 1; calls <= 1000; ++calls) {
    if ((model.*step)() == 1) return calls;
  }
  return -1;
}
int32_t EmptyModelBuildCalls() {
  AiWorldModel model;
  model.SetSide(1);
  return CallsUntilDone(model, &AiWorldModel::Build);
}
int32_t EmptyModelRefreshCalls() {
  AiWorldModel model;
  model.SetSide(1);
  CallsUntilDone(model, &AiWorldModel::Build);
  return CallsUntilDone(model, &AiWorldModel::Refresh);
}

class AiPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RegisterTestClasses();
    player_.SetLink(&link_);
  }

  // Set-up calls until the player is ready; answers how many it took.
  int32_t FinishSetUp() {
    for (int32_t calls = 1; calls <= 1000; ++calls) {
      if (player_.SetUp() == 1) return calls;
    }
    return -1;
  }
  // Step calls until the player is done for this step; answers how many it took.
  int32_t RunStep() {
    for (int32_t calls = 1; calls <= 100000; ++calls) {
      if (player_.Step() == 1) return calls;
    }
    return -1;
  }
  // Set up with every task but these switched off, then refresh and update until the player is about to
  // ask its tasks for orders.
  // Two scripted test tasks join the real fourteen, handing out the orders a case gives them.
  void ReachOrders(const std::vector<int32_t>& served) {
    ASSERT_GT(FinishSetUp(), 0);
    for (int32_t kind : {kFirst, kSecond}) {
      ASSERT_EQ(player_.Tasks().Adopt(std::make_unique<test::ScriptedAiTask>(kind, 1), &player_.Model()), kind);
    }
    OnlyServe(served);
    while (player_.GetPhase() != AiPlayer::kOrdersPhase) ASSERT_EQ(player_.Step(), 0);
  }
  AiTaskBase& Task(int32_t kind) { return *player_.Tasks().FindTask(kind); }
  // The world's sides and managers and a fleet of side 1 at one of its systems; null when a step failed.
  static Fleet* AddOwnFleet(test::ResolverWorld& world) {
    world.AddSides();
    world.AddManagers();
    System* system = world.AddSystem(test::resolver_world::kSystem100, 1, 70);
    return system != nullptr ? world.AddFleet(system, 1) : nullptr;
  }
  // The scripted test tasks.
  static constexpr int32_t kFirst = test::ScriptedAiTask::kFirstKind;
  static constexpr int32_t kSecond = test::ScriptedAiTask::kSecondKind;
  test::ScriptedAiTask& Scripted(int32_t kind) { return dynamic_cast<test::ScriptedAiTask&>(Task(kind)); }
  // Switches off every task but these, so that only they are refreshed and served.
  void OnlyServe(const std::vector<int32_t>& kinds) {
    for (int32_t kind = 1; kind <= AiTaskSet::kKindCount; ++kind) {
      if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) Task(kind).SetState(AiTaskBase::kOff);
    }
  }

  RecordingLink link_;
  AiPlayer player_{1};
};

TEST_F(AiPlayerTest, SetUpBuildsTheModelThenCreatesTheFourteenTasksInTheirOrder) {
  EXPECT_EQ(player_.GetPhase(), AiPlayer::kBuildPhase);
  EXPECT_EQ(player_.Model().GetSide(), 1);
  EXPECT_EQ(player_.GetOrderBudget(), 0);
  EXPECT_EQ(FinishSetUp(), EmptyModelBuildCalls() + 1);
  EXPECT_EQ(player_.GetPhase(), AiPlayer::kRefreshPhase);
  EXPECT_EQ(player_.GetOrderBudget(), AiPlayer::kOrderBudget);
  EXPECT_EQ(player_.Model().AttachedTaskKinds(),
            std::vector<int32_t>({13, 2, 1, 3, 6, 7, 4, 5, 8, 9, 10, 11, 12, 14}));
  ASSERT_EQ(player_.Tasks().Size(), 14u);
  for (int32_t kind = 1; kind <= 14; ++kind) {
    ASSERT_NE(player_.Tasks().FindTask(kind), nullptr);
    EXPECT_EQ(Task(kind).Kind(), kind);
    EXPECT_EQ(Task(kind).GetState(), AiTaskBase::kIdle);
    EXPECT_EQ(Task(kind).Model(), &player_.Model());
  }
  // Called again once ready, set-up starts over with the build.
  EXPECT_EQ(player_.SetUp(), 0);
  EXPECT_EQ(player_.GetPhase(), AiPlayer::kBuildPhase);
}

TEST_F(AiPlayerTest, AKindAlreadyPresentIsNotCreatedTwice) {
  ASSERT_EQ(player_.Tasks().Create(1, &player_.Model()), 1);
  Task(1).SetState(AiTaskBase::kOff);
  ASSERT_GT(FinishSetUp(), 0);
  EXPECT_EQ(player_.Tasks().Size(), 14u);
  EXPECT_EQ(Task(1).GetState(), AiTaskBase::kOff);
  EXPECT_EQ(player_.Model().AttachedTaskKinds(),
            std::vector<int32_t>({1, 13, 2, 3, 6, 7, 4, 5, 8, 9, 10, 11, 12, 14}));
}

TEST_F(AiPlayerTest, AStepRefreshesThenUpdatesEachTaskOnceThenAsksTheReadyTasks) {
  ASSERT_GT(FinishSetUp(), 0);
  // The planner and agent runners pass through the side's requests, the records' and the empty pool in
  // four; the naming task, with no ships, is never ready.
  const std::vector<int32_t> served = {4, 8, 9, 12, 14};
  OnlyServe(served);
  // Refresh pass, one update per task, then for each ready task one call to choose it and the calls until
  // it finishes without an order, and the call that finds none ready. Kind 8 weighs the record count and
  // walks into the empty pool in three calls, kind 9 in two.
  EXPECT_EQ(RunStep(), EmptyModelRefreshCalls() + 14 + (1 + 3) + (1 + 2) + 2 * 5 + 1);
  EXPECT_EQ(player_.GetPhase(), AiPlayer::kRefreshPhase);
  for (int32_t kind : served) EXPECT_EQ(Task(kind).GetState(), AiTaskBase::kIdle) << kind;
  EXPECT_TRUE(link_.sent.empty());
}

TEST_F(AiPlayerTest, WithNoTaskReadyTheOrderPhaseEndsAtOnce) {
  ASSERT_GT(FinishSetUp(), 0);
  for (int32_t kind = 1; kind <= 14; ++kind) Task(kind).SetState(AiTaskBase::kOff);
  while (player_.GetPhase() != AiPlayer::kOrdersPhase) ASSERT_EQ(player_.Step(), 0);
  EXPECT_EQ(player_.Step(), 1);
  EXPECT_EQ(player_.GetPhase(), AiPlayer::kRefreshPhase);
}

TEST_F(AiPlayerTest, TheEleventhCountedOrderOfADayIsNotRequestedUntilTheNextDay) {
  ReachOrders({kFirst});
  for (int32_t i = 0; i < 11; ++i) Scripted(kFirst).ScriptOrder(CountedOrder(), 0);
  RunStep();
  EXPECT_EQ(link_.sent.size(), 10u);
  EXPECT_EQ(player_.GetOrderCount(), 10);
  EXPECT_EQ(Scripted(kFirst).ScriptedOrders(), 1u);
  EXPECT_EQ(link_.sides, std::vector<int32_t>(10, 1));

  // The count lives across steps: the next step asks no task for orders.
  RunStep();
  EXPECT_EQ(Scripted(kFirst).ScriptedOrders(), 1u);
  EXPECT_EQ(link_.sent.size(), 10u);

  player_.OnNewDay();
  EXPECT_EQ(player_.GetOrderCount(), 0);
  EXPECT_EQ(player_.GetDayCounter(), 0);
  RunStep();
  EXPECT_EQ(Scripted(kFirst).ScriptedOrders(), 0u);
  EXPECT_EQ(link_.sent.size(), 11u);
  EXPECT_EQ(player_.GetOrderCount(), 1);
}

TEST_F(AiPlayerTest, RenameOrdersAreFree) {
  test::ResolverWorld world;
  Fleet* fleet = AddOwnFleet(world);
  ASSERT_NE(fleet, nullptr);
  world.FinishSetup();
  ReachOrders({kFirst});
  for (int32_t i = 0; i < 12; ++i) Scripted(kFirst).ScriptOrder(RenameOf(*fleet, i), 0);
  for (int32_t i = 0; i < 11; ++i) Scripted(kFirst).ScriptOrder(CountedOrder(), 0);
  RunStep();
  EXPECT_EQ(link_.sent.size(), 22u);
  EXPECT_EQ(player_.GetOrderCount(), 10);
  EXPECT_EQ(std::count(link_.sent.begin(), link_.sent.end(), RenameOrder::kTypeId), 12);
  EXPECT_EQ(Scripted(kFirst).ScriptedOrders(), 1u);
}

TEST_F(AiPlayerTest, ARefusedOrderDoesNotCountAndEndsAStagedTasksStep) {
  ReachOrders({kFirst});
  // Kind 8 is asked first; its refusal ends its work and the player's step.
  Scripted(kFirst).ScriptOrder(RefusedOrder(), 0);
  Scripted(kFirst).ScriptOrder(CountedOrder(), 0);
  EXPECT_EQ(RunStep(), 2);
  EXPECT_TRUE(link_.sent.empty());
  EXPECT_EQ(player_.GetOrderCount(), 0);
  EXPECT_EQ(Scripted(kFirst).ScriptedOrders(), 1u);
  EXPECT_EQ(Task(kFirst).GetState(), AiTaskBase::kIdle);
}

TEST_F(AiPlayerTest, ARefusedRenameLetsTheNamingTaskGoOnInTheSameStep) {
  test::ResolverWorld world;
  Fleet* fleet = AddOwnFleet(world);
  ASSERT_NE(fleet, nullptr);
  const GameObj* ship = world.AddShip(test::forces::kCruiser, fleet, 1);
  ASSERT_NE(ship, nullptr);
  world.FinishSetup();
  ASSERT_GT(FinishSetUp(), 0);
  OnlyServe({14});
  // Every list name reads "Valiant", which neither ship bears yet: each record takes its name from list A.
  test::TestPlatform platform;
  platform.load_text = [](TextRef, int size, char* buffer) {
    std::snprintf(buffer, size_t(size), "%s", "Valiant");
    return 7;
  };
  ASSERT_NE(ship->GetName(), "Valiant");
  // Two own ships waiting for names: the first is gone from the galaxy, so its rename is refused.
  AiShipRecordSet& records = player_.Model().ShipRecords();
  const ObjectKey gone = ObjectKey::Make(ship->GetKey().GetTypeCode(), 1);
  ASSERT_LT(gone, ship->GetKey());
  for (ObjectKey key : {gone, ship->GetKey()}) {
    records.Erase(key);
    auto record = std::make_unique<AiShipRecord>();
    record->SetKey(key);
    record->SetFlags(AiShipRecord::kOwnSide | AiTask14::kListsA);
    ASSERT_NE(records.Insert(record.get()), 0u);
    record.release();
  }
  player_.Model().SetSummary(AiTask14::kShipsIndex, 1);
  while (player_.GetPhase() != AiPlayer::kOrdersPhase) ASSERT_EQ(player_.Step(), 0);
  ASSERT_EQ(Task(14).GetState(), AiTaskBase::kReady);
  RunStep();
  EXPECT_EQ(link_.sent, std::vector<int32_t>({RenameOrder::kTypeId}));
  EXPECT_EQ(player_.GetOrderCount(), 0);
  EXPECT_EQ(Task(14).GetState(), AiTaskBase::kIdle);
}

TEST_F(AiPlayerTest, ATaskThatFinishesAfterAnOrderEndsTheStep) {
  ReachOrders({kFirst, kSecond});
  Scripted(kFirst).ScriptOrder(CountedOrder(), 1);
  Scripted(kSecond).ScriptOrder(CountedOrder(), 1);
  EXPECT_EQ(RunStep(), 2);
  EXPECT_EQ(link_.sent.size(), 1u);
  EXPECT_EQ(Task(kSecond).GetState(), AiTaskBase::kReady);
}

TEST_F(AiPlayerTest, ATaskDoneWithoutAnOrderLetsTheNextAskUnlessTheModelChanged) {
  ReachOrders({kFirst, kSecond});
  Scripted(kSecond).ScriptOrder(CountedOrder(), 1);
  // The model unchanged: task 8 finishes without an order and task 9 is asked in the same step.
  RunStep();
  EXPECT_EQ(link_.sent.size(), 1u);

  while (player_.GetPhase() != AiPlayer::kOrdersPhase) ASSERT_EQ(player_.Step(), 0);
  Scripted(kSecond).ScriptOrder(CountedOrder(), 1);
  player_.Model().MarkChanged();
  EXPECT_EQ(RunStep(), 2);
  EXPECT_EQ(link_.sent.size(), 1u);
  EXPECT_EQ(Task(kSecond).GetState(), AiTaskBase::kReady);
}

TEST_F(AiPlayerTest, ATaskThatNeitherFinishesNorGivesAnOrderLosesItsTurnAfterTheBound) {
  ReachOrders({kFirst, kSecond});
  for (int32_t i = 0; i < AiPlayer::kMaxCallsWithoutOrder + 5; ++i) Scripted(kFirst).ScriptOrder(nullptr, 0);
  Scripted(kSecond).ScriptOrder(CountedOrder(), 1);
  // One call to choose task 8, the bound of calls on it, one to choose task 9 and one for its order.
  EXPECT_EQ(RunStep(), AiPlayer::kMaxCallsWithoutOrder + 3);
  EXPECT_EQ(Scripted(kFirst).ScriptedOrders(), 5u);
  EXPECT_EQ(Task(kFirst).GetState(), AiTaskBase::kIdle);
  EXPECT_EQ(link_.sent.size(), 1u);
}

// Records the orders the player says it sends and drops.
class RecordingOrderWatch : public AiOrderWatch {
 public:
  void OrderSent(int32_t side, const AiOrderSource& source, const OrderBase& order) override {
    sent.push_back({side, source.task, order.TypeId()});
  }
  void OrderDropped(int32_t side, const AiOrderSource& source, const OrderBase& order) override {
    dropped.push_back({side, source.task, order.TypeId()});
  }
  // Side, task and order type of each.
  std::vector<std::array<int32_t, 3>> sent;
  std::vector<std::array<int32_t, 3>> dropped;
};

TEST_F(AiPlayerTest, AMoveToWhereTheFleetIsIsDroppedUnsentAndUncountedAndTheNextTaskHasItsTurn) {
  test::ResolverWorld world;
  Fleet* fleet = AddOwnFleet(world);
  ASSERT_NE(fleet, nullptr);
  ASSERT_NE(world.AddShip(test::forces::kCruiser, fleet, 1), nullptr);
  world.FinishSetup();
  RecordingOrderWatch watch;
  CurrentCampaign().Install<AiOrderWatch>(&watch);
  ReachOrders({kFirst, kSecond});
  auto move = [&](ObjectKey target) {
    std::unique_ptr<MessageBase> message = CreatePlayerMessage(MoveOrder::kTypeId);
    auto* order = dynamic_cast<OrderBase*>(message.release());
    order->Objects().InsertValue(fleet->GetKey(), 0);
    order->SetTarget(target);
    return std::unique_ptr<OrderBase>(order);
  };
  // The first task's move would leave the fleet where it is; the second's order still goes out in the step.
  Scripted(kFirst).ScriptOrder(move(test::resolver_world::kSystem100), 1);
  Scripted(kSecond).ScriptOrder(CountedOrder(), 1);
  RunStep();
  EXPECT_EQ(link_.sent, std::vector<int32_t>({MpChatMsg::kTypeId}));
  EXPECT_EQ(player_.GetOrderCount(), 1);
  using Told = std::vector<std::array<int32_t, 3>>;
  EXPECT_EQ(watch.dropped, (Told{{1, kFirst, MoveOrder::kTypeId}}));
  EXPECT_EQ(watch.sent, (Told{{1, kSecond, MpChatMsg::kTypeId}}));
  CurrentCampaign().Install<AiOrderWatch>(nullptr);
}

TEST_F(AiPlayerTest, BattlesAreAnsweredAtOnce) {
  ASSERT_GT(FinishSetUp(), 0);
  player_.AskBattleChoice(31, ObjectKey(0x90000104u), 2);
  int32_t tick = 0;
  ObjectKey key;
  float weight = -1.0f;
  EXPECT_EQ(player_.GetBattleChoice(&tick, &key, &weight), PlayerController::kChoiceResolve);
  EXPECT_EQ(tick, 31);
  EXPECT_EQ(key, ObjectKey(0x90000104u));
  EXPECT_EQ(weight, 0.0f);

  // Without task 13 the answer is the same.
  AiPlayer bare(2);
  bare.AskBattleChoice(3, ObjectKey(0x90000105u), 0);
  EXPECT_EQ(bare.GetBattleChoice(&tick, &key, &weight), PlayerController::kChoiceResolve);
  EXPECT_EQ(weight, 0.0f);

  // Once task 13 runs a plan, its evaluator answers: a system the model does not evaluate is fought for.
  auto* strategy = dynamic_cast<AiTask13*>(player_.Tasks().FindTask(AiTask13::kKindNumber));
  ASSERT_NE(strategy, nullptr);
  strategy->ChoosePlan();
  ASSERT_NE(strategy->GetEvaluator(), nullptr);
  player_.AskBattleChoice(32, ObjectKey::Make(0x90, 0xFFFF), 2);
  EXPECT_EQ(player_.GetBattleChoice(&tick, &key, &weight), PlayerController::kChoiceResolve);
  EXPECT_FLOAT_EQ(weight, AiTaskEvaluator::kDefaultChoice);

  player_.AskBattleDone(40, ObjectKey(0x90000106u), 9);
  EXPECT_EQ(player_.GetBattleDoneChoice(&tick, &key), PlayerController::kChoiceDone);
  EXPECT_EQ(tick, 40);
  EXPECT_EQ(key, ObjectKey(0x90000106u));
  player_.GetBattleChoice(nullptr, nullptr, &weight);
  EXPECT_EQ(weight, 0.0f);
}

TEST_F(AiPlayerTest, AnAiSideNeverKeepsTheGameWaiting) {
  AiGameShell shell;
  GameSession session(shell, kLocalGameKind, 0);
  ASSERT_EQ(session.GetStatus(), 1u);
  PlayerController& first = *session.GetController(1);
  PlayerController& second = *session.GetController(2);
  first.SetHold(12);
  EXPECT_EQ(first.GetHoldValue(), 0);
  // Asked to release for the other side while holding, it answers for its own.
  first.SetHoldValue(12);
  first.ReleaseHold(2);
  EXPECT_EQ(first.GetHoldValue(), 0);
  second.SetHoldValue(5);
  second.ReleaseHold(2);
  EXPECT_EQ(second.GetHoldValue(), 0);
}

// ---- notifications ----

std::unique_ptr<NotifPayload> IntPair(int32_t code, ObjectKey key, int32_t new_value, int32_t number = 0) {
  std::unique_ptr<NotifPayload> payload = CreateNotifPayload(code);
  auto* pair = dynamic_cast<IntPairPayload*>(payload.get());
  if (pair == nullptr) return nullptr;
  pair->SetObjectKey(key);
  pair->SetValues(0, new_value);
  pair->SetSequenceNumber(number);
  pair->SetViewIndex(1);
  return payload;
}

TEST_F(AiPlayerTest, NotificationsTellTheModel) {
  auto quad = CreateNotifPayload(0x600);
  ASSERT_NE(dynamic_cast<IntQuadPayload*>(quad.get()), nullptr);
  dynamic_cast<IntQuadPayload&>(*quad).SetValues(0, 0, 140, 90);
  player_.ReceiveNotification(std::move(quad));
  EXPECT_EQ(player_.Model().GetMaintenanceCapacity(), 140);
  player_.ReceiveNotification(IntPair(0x120, ObjectKey(0xF300000Fu), 77));
  EXPECT_EQ(player_.Model().GetMaintenanceRequired(), 77);

  // Victory conditions: side 1 counts bits 0x1, 0x10, 0x20; side 2 0x100 or 0x200 as one, 0x1000, 0x2000.
  player_.ReceiveNotification(IntPair(0x128, ObjectKey(0xF300000Fu), 0x1 | 0x20 | 0x100 | 0x200 | 0x2000));
  EXPECT_EQ(player_.Model().GetOwnVictoryCount(), 2);
  EXPECT_EQ(player_.Model().GetEnemyVictoryCount(), 2);
  EXPECT_NE(player_.Model().GetFlags() & AiWorldModel::kStrategicChange, 0u);

  // A control change marks the strategic change for a system only; what the other notifications mark
  // is the model's to decide (its own tests show it).
  for (const ObjectKey key : {ObjectKey(0x90000101u), ObjectKey(0x08000101u)}) {
    AiPlayer player(1);
    player.ReceiveNotification(IntPair(0x100, key, 2));
    EXPECT_EQ((player.Model().GetFlags() & AiWorldModel::kStrategicChange) != 0,
              type_range::kSystems.Contains(key));
  }
}

TEST_F(AiPlayerTest, ADestructionUnderAnOrdersCauseIsAcknowledgedAndItsGroupDrainedByPoll) {
  // The session's acknowledgement reaches the player of the view's side, which sends its order.
  test::TestGameServices services;
  std::vector<ObjectKey> acknowledged;
  services.ready_for_delete = [&](int32_t side, ObjectKey key) {
    EXPECT_EQ(side, 1);
    acknowledged.push_back(key);
    player_.SendReadyForDelete(key);
  };
  auto destroyed = CreateNotifPayload(0x302);
  auto* pair = dynamic_cast<KeyPairPayload*>(destroyed.get());
  ASSERT_NE(pair, nullptr);
  pair->SetObjectKey(ObjectKey(0x14000201u));
  pair->SetKeys(ObjectKey(0x90000101u), ObjectKey());
  pair->SetSequenceNumber(9);
  pair->SetViewIndex(1);
  player_.ReceiveNotification(std::move(destroyed));
  EXPECT_EQ(acknowledged, std::vector<ObjectKey>({ObjectKey(0x14000201u)}));
  EXPECT_EQ(link_.sent, std::vector<int32_t>({ReadyForDeleteOrder::kTypeId}));

  // The group waits for its closing announcement; then one frame drains it.
  EXPECT_EQ(player_.Notices().Size(), 1u);
  player_.Poll();
  EXPECT_EQ(player_.Notices().Size(), 1u);
  auto closing = CreateNotifPayload(AiNoticeGroup::kClosingCode);
  dynamic_cast<KeyedNotifPayload&>(*closing).SetSequenceNumber(9);
  player_.ReceiveNotification(std::move(closing));
  player_.Poll();
  EXPECT_TRUE(player_.Notices().Empty());
}

// ---- saved form ----

TEST_F(AiPlayerTest, TheSavedPlayerLoadsIntoABlankOneAndSavesAgainIdentically) {
  ASSERT_GT(FinishSetUp(), 0);
  OnlyServe({9});
  while (player_.GetPhase() != AiPlayer::kOrdersPhase) ASSERT_EQ(player_.Step(), 0);
  // Choose task 9 and let it take its first stage: the player stands in phase 3 with a current task.
  ASSERT_EQ(player_.Step(), 0);
  ASSERT_EQ(player_.Step(), 0);
  ASSERT_EQ(player_.CurrentTask(), &Task(9));
  player_.ReceiveNotification(IntPair(0x140, ObjectKey(0x90000101u), 4, 12));
  const std::vector<uint8_t> bytes = SavedPlayer(player_);
  ASSERT_FALSE(bytes.empty());

  AiPlayer copy;
  EXPECT_EQ(copy.GetPhase(), AiPlayer::kRestoredPhase);
  io::MemoryReader reader(bytes);
  ASSERT_EQ(copy.Load(reader), 1);
  EXPECT_EQ(reader.AtEnd(), 1);
  EXPECT_EQ(copy.GetPhase(), AiPlayer::kOrdersPhase);
  ASSERT_NE(copy.CurrentTask(), nullptr);
  EXPECT_EQ(copy.CurrentTask()->Kind(), 9);
  EXPECT_EQ(copy.GetOrderCount(), 0);
  EXPECT_EQ(copy.GetOrderBudget(), AiPlayer::kOrderBudget);
  EXPECT_EQ(copy.Tasks().FindTask(8)->GetState(), AiTaskBase::kOff);
  EXPECT_EQ(copy.Tasks().FindTask(7)->Model(), &copy.Model());
  EXPECT_EQ(copy.Notices().Size(), 1u);
  EXPECT_EQ(SavedPlayer(copy), bytes);

  // Cut anywhere, the load fails.
  for (std::size_t size : {std::size_t{10}, bytes.size() / 2, bytes.size() - 1}) {
    AiPlayer cut;
    const std::vector<uint8_t> head(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    io::MemoryReader cut_reader(head);
    EXPECT_EQ(cut.Load(cut_reader), 0) << size;
  }
}

TEST_F(AiPlayerTest, ASavedCurrentTaskOfZeroRestoresWithNoCurrentTask) {
  ASSERT_GT(FinishSetUp(), 0);
  const std::vector<uint8_t> bytes = SavedPlayer(player_);
  ASSERT_FALSE(bytes.empty());
  AiPlayer copy;
  io::MemoryReader reader(bytes);
  ASSERT_EQ(copy.Load(reader), 1);
  EXPECT_EQ(copy.CurrentTask(), nullptr);
  EXPECT_EQ(copy.GetPhase(), AiPlayer::kRefreshPhase);
}

TEST_F(AiPlayerTest, ADamagedPhaseOrModelSideFailsTheLoad) {
  ASSERT_GT(FinishSetUp(), 0);
  const std::vector<uint8_t> bytes = SavedPlayer(player_);
  ASSERT_FALSE(bytes.empty());
  // The phase is the eighth word from the end, before the five words and the generator's state.
  std::vector<uint8_t> bad_phase = bytes;
  bad_phase[bad_phase.size() - 32] = 6;
  AiPlayer phase_copy;
  io::MemoryReader phase_reader(bad_phase);
  EXPECT_EQ(phase_copy.Load(phase_reader), 0);

  // A model that speaks for another side than its controller. The model's form follows the controller's.
  const std::size_t model_side = SavedPlayer(PlayerController(1)).size();
  std::vector<uint8_t> other_side = bytes;
  ASSERT_EQ(other_side[model_side], 1);
  other_side[model_side] = 2;
  AiPlayer side_copy;
  io::MemoryReader side_reader(other_side);
  EXPECT_EQ(side_copy.Load(side_reader), 0);
}

TEST_F(AiPlayerTest, ALoadRefusesAResetPeriodOrOrderBudgetThePlayerNeverWrites) {
  ASSERT_GT(FinishSetUp(), 0);
  const std::vector<uint8_t> bytes = SavedPlayer(player_);
  ASSERT_FALSE(bytes.empty());
  // The reset period and the order budget are the third and second words from the end.
  struct Case {
    std::size_t from_end;
    int32_t value;
    int32_t loads;
  };
  const Case cases[] = {
      {12, 0, 1}, {12, 1, 0}, {12, -1, 0},
      {8, AiPlayer::kOrderBudget, 1}, {8, 0, 1}, {8, AiPlayer::kOrderBudget + 1, 0}, {8, 0x7FFFFFFF, 0}, {8, -1, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> changed = bytes;
    const uint32_t word = static_cast<uint32_t>(c.value);
    for (std::size_t i = 0; i < 4; ++i) changed[changed.size() - c.from_end + i] = uint8_t(word >> (8 * i));
    AiPlayer copy;
    io::MemoryReader reader(changed);
    EXPECT_EQ(copy.Load(reader), c.loads) << c.from_end << " " << c.value;
    if (c.loads == 1) {
      EXPECT_EQ(copy.GetOrderBudget(), c.value == 0 && c.from_end == 8 ? 0 : AiPlayer::kOrderBudget);
    }
  }
}

// The load rebuilds the class catalogue, whose ranked picks break ties with rolls: two ship classes
// alike in every rating tie on each pick. Those rolls must leave the game's generator where it was, or
// the loaded game departs from the saved one (and, in a linked game, from the other computer's).
TEST_F(AiPlayerTest, ALoadRebuildingTiedClassPicksLeavesTheGamesGeneratorWhereItWas) {
  test::WorldBuilder world;
  test::RecordWords ship{{20, 1}, {21, 0}, {22, 50}, {23, 8}, {24, 0}, {59, 10}, {30, 5}, {52, 1500}};
  const int32_t grid[4][3] = {{4, 2, 6}, {1, 0, 12}, {0, 0, 0}, {3, 3, 0}};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 3; ++c) ship[33 + r * 3 + c] = grid[r][c];
  }
  world.AddFamilies({{0x14, 0x1c, {{TypeKey::Make(0x14, 1), ship}, {TypeKey::Make(0x14, 2), ship}}}});
  RandomGenerator game(777);
  SetRulesRandomGenerator(&game);
  ASSERT_GT(FinishSetUp(), 0);
  ASSERT_EQ(player_.Model().Catalogue().GetClasses().size(), 2u);
  const std::vector<uint8_t> bytes = SavedPlayer(player_);
  ASSERT_FALSE(bytes.empty());
  const int32_t before = game.GetState();
  AiPlayer copy;
  io::MemoryReader reader(bytes);
  ASSERT_EQ(copy.Load(reader), 1);
  EXPECT_EQ(game.GetState(), before);
  EXPECT_EQ(CurrentCampaign().GetRulesGenerator(), &game);
  EXPECT_EQ(SavedPlayer(copy), bytes);
  SetRulesRandomGenerator(nullptr);
}

// A player that rolls the way the classic player's work does, under its own rolls.
class RollingPlayer : public AiPlayer {
 public:
  using AiPlayer::AiPlayer;
  std::vector<int32_t> Roll(int32_t count) {
    OwnRolls rolls(*this);
    std::vector<int32_t> drawn;
    for (int32_t i = 0; i < count; ++i) drawn.push_back(RollBelow(1000000));
    return drawn;
  }
};

// Each computer of a linked game runs only its own side's AI: the AI's rolls must leave the game's
// generator, which both computers share, where it was.
TEST_F(AiPlayerTest, TheAiRollsOnAGeneratorOfItsOwnSeededByItsSideAndSavedWithIt) {
  RandomGenerator game(777);
  SetRulesRandomGenerator(&game);
  const int32_t before = game.GetState();
  RollingPlayer first(1);
  RollingPlayer again(1);
  RollingPlayer other(2);
  const std::vector<int32_t> rolls = first.Roll(5);
  EXPECT_EQ(game.GetState(), before);
  EXPECT_EQ(CurrentCampaign().GetRulesGenerator(), &game);
  EXPECT_EQ(again.Roll(5), rolls);
  EXPECT_NE(other.Roll(5), rolls);
  // A whole set-up and step of the classic player leave the game's generator alone too.
  ASSERT_GT(FinishSetUp(), 0);
  ASSERT_GT(RunStep(), 0);
  EXPECT_EQ(game.GetState(), before);

  // The saved player goes on with the rolls the player would have drawn next.
  const std::vector<uint8_t> bytes = SavedPlayer(first);
  RollingPlayer copy;
  io::MemoryReader reader(bytes);
  ASSERT_EQ(copy.Load(reader), 1);
  EXPECT_EQ(copy.OwnGenerator().GetState(), first.OwnGenerator().GetState());
  EXPECT_EQ(copy.Roll(3), first.Roll(3));
  SetRulesRandomGenerator(nullptr);
}

}  // namespace
}  // namespace qor

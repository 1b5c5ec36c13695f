// A fleet move through the whole simulation over a small synthetic galaxy: the order checks, the transit, the
// arrival, the blockade it raises and the pending battle a relief fleet brings: the player's object move
// order and its MoveCommand run through the game manager's pending store and command queue, and every
// event through its queues in their order.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/base/crc32.h"
#include "core/objects/game_root.h"
#include "core/objects/host_hooks.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_tree.h"
#include "core/tables/checked_arithmetic.h"
#include "data/rules/rules_mgr.h"
#include "sim/message_factory.h"
#include "sim/orders/move_order.h"
#include "support/event_pump.h"
#include "sim/command.h"
#include "support/rules_world.h"
#include "support/scripted_event.h"
#include "support/synthetic_forces.h"
#include "support/test_game_obj.h"
#include "world/fleet.h"
#include "world/system.h"
#include "data/rules/rules_timers.h"
#include "support/rank_classes.h"

namespace qor {
namespace {

using test::EventPump;
using test::GalaxySystemRecord;

// Sector 11: the Alliance capital 265 with the Alliance systems 100 and 102 close by. Sector 12: the Empire
// systems 101, 103 and the Empire's home 289, which lies 2000 map units east of the capital. At the travel
// speed divisor 10 and a cruiser's drive rating 3 that is 200 x 3 / 100 = 6 days; system 100 is 22 units
// from the capital, which is less than one day's travel and so takes 1 day.
constexpr uint32_t kAllianceHome = 0x90000064u;  // 100
constexpr uint32_t kAllianceOther = 0x90000066u;  // 102
constexpr uint32_t kCapital = 0x90000109u;  // 265
constexpr uint32_t kEmpireOther = 0x92000065u;  // 101
constexpr uint32_t kEmpireFar = 0x92000067u;  // 103
constexpr uint32_t kEmpireHome = 0x92000121u;  // 289
constexpr int32_t kEmpireTravelDays = 6;
constexpr int32_t kReliefTravelDays = 1;
constexpr int32_t kSeed = 4242;
// Energy and raw material of every system, which the galaxy's disasters and resource changes act on.
constexpr int32_t kSystemResources = 6;

std::vector<GalaxySystemRecord> MiniGalaxy() {
  return {{0x90, 100, 11, 3, 120, 110},   {0x90, 102, 11, 5, 160, 140},   {0x90, 265, 11, 1, 100, 100},
          {0x92, 101, 12, 4, 1300, 900},  {0x92, 103, 12, 6, 1900, 1500}, {0x92, 289, 12, 2, 2100, 100}};
}

constexpr struct {
  uint32_t key;
  int32_t side;
} kSystems[] = {{kAllianceHome, 1}, {kAllianceOther, 1}, {kCapital, 1},
                {kEmpireOther, 2},  {kEmpireFar, 2},     {kEmpireHome, 2}};

// The objects an expected event names; their keys are only known once the campaign is built.
enum class Actor { kEmpireFleet, kEmpireShip, kReliefFleet, kReliefShip, kCapital, kEmpireHome, kAllianceHome };

struct ExpectedEvent {
  int32_t day;
  int32_t code;
  Actor actor;
};

// The events the two fleet moves set off, day by day, up to the day the relief fleet's spent timer drops out.
constexpr ExpectedEvent kExpectedOrder[] = {
    // Day 1: the step runs the Empire's move order, which posts one MoveCommand; the command moves the
    // fleet. Setting EnrouteActive clears Usable on the fleet and, through
    // Enroute, on its ship (two 0x301); the new parent posts 0x320, whose handler begins the transit:
    // the hyperdrive timer is scheduled and HyperdriveActive posts 0x306. The departure asked the home
    // system to manage its battle state (0x311), which runs last at its priority of 1024.
    {1, 0x201, Actor::kEmpireFleet},
    {1, 0x301, Actor::kEmpireFleet},
    {1, 0x301, Actor::kEmpireShip},
    {1, 0x320, Actor::kEmpireFleet},
    {1, 0x306, Actor::kEmpireFleet},
    {1, 0x311, Actor::kEmpireHome},
    // Days 2 to 6: the fleet is under way and nothing is due.
    // Day 7: the hyperdrive timer fires and clears HyperdriveActive (0x306); the journey is over, so
    // EnrouteActive is cleared and the fleet and ship become Usable at the capital (two 0x301). The arrival
    // asks the capital to manage its battle state (0x311), which finds an enemy fleet and no defender:
    // Blockade is set (0x305).
    {7, 0x387, Actor::kEmpireFleet},
    {7, 0x306, Actor::kEmpireFleet},
    {7, 0x301, Actor::kEmpireFleet},
    {7, 0x301, Actor::kEmpireShip},
    {7, 0x311, Actor::kCapital},
    {7, 0x305, Actor::kCapital},
    // Day 8: the relief order's command moves the Alliance fleet from system 100, as on day 1.
    {8, 0x201, Actor::kReliefFleet},
    {8, 0x301, Actor::kReliefFleet},
    {8, 0x301, Actor::kReliefShip},
    {8, 0x320, Actor::kReliefFleet},
    {8, 0x306, Actor::kReliefFleet},
    {8, 0x311, Actor::kAllianceHome},
    // Day 9: the relief arrives as the Empire fleet did. Forces of both sides give a pending battle, which
    // lifts the blockade: Blockade is set before BattlePending, so 0x305 runs before 0x304.
    {9, 0x387, Actor::kReliefFleet},
    {9, 0x306, Actor::kReliefFleet},
    {9, 0x301, Actor::kReliefFleet},
    {9, 0x301, Actor::kReliefShip},
    {9, 0x311, Actor::kCapital},
    {9, 0x305, Actor::kCapital},
    {9, 0x304, Actor::kCapital},
    // Day 10: the relief fleet's timer filed itself again after firing; its setting was switched off when
    // the journey ended, so the copy is dropped without firing.
    {10, 0x387, Actor::kReliefFleet},
};
constexpr int32_t kLastExpectedDay = 10;

// One campaign over the mini galaxy, at the end of its set-up: every system populated and loyal to its side
// and set up as at the end of a new game, an Empire fleet with a cruiser at 289 and an Alliance fleet with a
// cruiser at 100, both sides seeing everything, and the pump as the event sink from game day 1.
class MiniCampaign {
 public:
  explicit MiniCampaign(int32_t seed) : world_(MiniGalaxy()) {
    world_.galaxy().LoadRules(test::RulesTablesBuilder(), seed);
    const NotifyContext ctx;
    for (const auto& entry : kSystems) {
      System* system = world_.AddSystem(entry.key, entry.side);
      if (system == nullptr) continue;
      system->SetPopulated(1, ctx);
      system->SetLoyaltyToward(100, entry.side, ctx);
      system->SetSystemEnergy(kSystemResources, ctx);
      system->SetSystemRawMaterial(kSystemResources, ctx);
      systems_[entry.key] = system;
    }
    empire_ = world_.NewFleet(systems_[kEmpireHome], 2);
    empire_ship_ = world_.NewUnit(test::forces::kCruiser, empire_, 2);
    relief_ = world_.NewFleet(systems_[kAllianceHome], 1);
    relief_ship_ = world_.NewUnit(test::forces::kCruiser, relief_, 1);
    for (auto& [key, system] : systems_) system->InitAtSetupEnd(ctx);
    if (world_.rules() != nullptr) neighbours_built_ = world_.rules()->BuildNeighbourTable();
    world_.world().FinishSetup();
    // The rules manager's incident timers were scheduled while the world was built, before the pump existed.
    pump_.Adopt(world_.world().Events());
  }

  bool Built() const {
    return systems_.size() == std::size(kSystems) && empire_ != nullptr && empire_ship_ != nullptr &&
           relief_ != nullptr && relief_ship_ != nullptr && world_.rules() != nullptr && neighbours_built_;
  }

  System* capital() { return systems_.at(kCapital); }
  Fleet* empire() const { return empire_; }
  Fleet* relief() const { return relief_; }
  EventPump& pump() { return pump_; }

  ObjectKey KeyOf(Actor actor) {
    switch (actor) {
      case Actor::kEmpireFleet:
        return empire_->GetKey();
      case Actor::kEmpireShip:
        return empire_ship_->GetKey();
      case Actor::kReliefFleet:
        return relief_->GetKey();
      case Actor::kReliefShip:
        return relief_ship_->GetKey();
      case Actor::kCapital:
        return ObjectKey(kCapital);
      case Actor::kEmpireHome:
        return ObjectKey(kEmpireHome);
      case Actor::kAllianceHome:
        return ObjectKey(kAllianceHome);
    }
    return ObjectKey::Null();
  }

  // The campaign checksum: the running GameRoot's own part (settings, counters, the battle state word), then
  // for the master and the two views of the root the galaxy hangs under, the copy and its whole tree, as the
  // campaign tree checksum feeds them.
  uint32_t CampaignChecksum() {
    Crc32 crc;
    if (GameRoot* running = GetGameRoot()) running->AddToCrc(crc);
    for (int32_t view = kMasterView; view <= kEmpireView; ++view) {
      const GameObj* root = world_.world().GameRoot(view);
      root->AddToCrc(crc);
      AddTreeToCrc(*root, crc);
    }
    return crc.Value();
  }

  // The player's order to move the object to the destination, of the object's side, as the player
  // layer makes it.
  std::unique_ptr<ObjectMoveOrder> MoveOrderFor(ObjectKey object_key, ObjectKey destination_key) {
    std::unique_ptr<MessageBase> message = CreatePlayerMessage(ObjectMoveOrder::kTypeId);
    auto* order = dynamic_cast<ObjectMoveOrder*>(message.get());
    const GameObj* object = FindObject(object_key);
    if (order == nullptr || object == nullptr) return nullptr;
    message.release();
    std::unique_ptr<ObjectMoveOrder> owned(order);
    owned->SetSide(object->GetControlKind());
    owned->SetTarget(destination_key);
    owned->Objects().InsertValue(object_key, 0);
    return owned;
  }

  // The order's checks as the player's side runs them before it submits the order: the commands' own
  // rules, the destination's side, the route with its capacity, the blockade escape and the destination
  // rule.
  CheckResult CheckMoveOrder(ObjectKey object_key, ObjectKey destination_key) {
    CheckResult result = CheckResult::General(1);
    std::unique_ptr<ObjectMoveOrder> order = MoveOrderFor(object_key, destination_key);
    if (order != nullptr) order->ValidateForExecution(&result);
    return result;
  }

  // The order submitted to the game manager under its side's next message id; the next step runs it,
  // and its MoveCommand then runs from the command queue.
  int32_t Move(ObjectKey object_key, ObjectKey destination_key) {
    std::unique_ptr<ObjectMoveOrder> order = MoveOrderFor(object_key, destination_key);
    if (order == nullptr) return 0;
    order->SetMessageId(order->GetSide() == 1 ? next_alliance_id_++ : next_empire_id_++);
    pump_.Submit(std::move(order));
    return 1;
  }

 private:
  test::RulesWorld world_;
  // After the world, so that it takes the posting hooks over from the test world, and goes first.
  EventPump pump_;
  std::map<uint32_t, System*> systems_;
  Fleet* empire_ = nullptr;
  GameObj* empire_ship_ = nullptr;
  Fleet* relief_ = nullptr;
  GameObj* relief_ship_ = nullptr;
  int32_t neighbours_built_ = 0;
  uint32_t next_alliance_id_ = 1;
  uint32_t next_empire_id_ = 2000000001u;
};

std::vector<EventPump::Executed> ExpectedRun(MiniCampaign& campaign) {
  std::vector<EventPump::Executed> expected;
  for (const ExpectedEvent& event : kExpectedOrder) {
    expected.push_back({event.code, campaign.KeyOf(event.actor), event.day});
  }
  return expected;
}

// Runs today's events one at a time and answers, after each, the event and the capital's
// (Blockade, BattlePending); then starts the next day.
std::vector<std::pair<EventPump::Executed, std::pair<int32_t, int32_t>>> RunDayWatchingCapital(
    MiniCampaign& campaign) {
  std::vector<std::pair<EventPump::Executed, std::pair<int32_t, int32_t>>> steps;
  EventPump& pump = campaign.pump();
  while (pump.RunOne()) {
    steps.push_back({pump.ExecutedEvents().back(),
                     {campaign.capital()->GetBlockade(), campaign.capital()->GetBattlePending()}});
  }
  pump.RunDay();  // nothing is left today: this only starts the next day
  return steps;
}

// The flags only change once the capital's management event (0x311) has run, not within the move.
void ExpectFlagsChangeAtManagement(
    const std::vector<std::pair<EventPump::Executed, std::pair<int32_t, int32_t>>>& steps,
    std::pair<int32_t, int32_t> before, std::pair<int32_t, int32_t> after) {
  bool managed = false;
  for (const auto& [event, flags] : steps) {
    if (event.code == 0x311 && event.key == ObjectKey(kCapital)) managed = true;
    EXPECT_EQ(flags, managed ? after : before) << "after event 0x" << std::hex << event.code;
  }
  EXPECT_TRUE(managed);
}

class FleetMoveEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    campaign_ = std::make_unique<MiniCampaign>(kSeed);
    ASSERT_TRUE(campaign_->Built());
  }

  std::unique_ptr<MiniCampaign> campaign_;
};

TEST_F(FleetMoveEndToEndTest, AMoveRunsThroughTransitArrivalBlockadeAndAPendingBattle) {
  SCOPED_TRACE(testing::Message() << "seed " << kSeed);
  MiniCampaign& game = *campaign_;
  EventPump& pump = game.pump();
  Fleet* empire = game.empire();
  Fleet* relief = game.relief();
  System* capital = game.capital();
  ASSERT_EQ(pump.Day(), 1);
  ASSERT_EQ(empire->GetUsable(), 1);
  ASSERT_EQ(capital->GetBlockade(), 0);

  // Order check: accepted, and checking changes nothing in the campaign.
  const uint32_t before_checks = game.CampaignChecksum();
  EXPECT_TRUE(game.CheckMoveOrder(empire->GetKey(), ObjectKey(kCapital)).IsAccepted());
  EXPECT_EQ(game.CampaignChecksum(), before_checks);

  // Transit: the order runs at the first step of the day, then its command.
  ASSERT_EQ(game.Move(empire->GetKey(), ObjectKey(kCapital)), 1);
  pump.RunDay();
  EXPECT_NE(game.CampaignChecksum(), before_checks);
  EXPECT_EQ(empire->GetParent(), capital);
  EXPECT_EQ(empire->GetEnrouteActive(), 1);
  EXPECT_EQ(empire->GetHyperdriveActive(), 1);
  EXPECT_EQ(empire->GetUsable(), 0);
  EXPECT_EQ(empire->GetETA(), 1 + kEmpireTravelDays);
  EXPECT_EQ(empire->GetDestinationLocationAtDepartureKey(), ObjectKey(kCapital));
  // A fleet under way blockades nothing.
  EXPECT_EQ(capital->GetBlockade(), 0);
  pump.RunUntilDay(1 + kEmpireTravelDays);
  for (int32_t day = 2; day <= kEmpireTravelDays; ++day) EXPECT_TRUE(pump.ExecutedOn(day).empty()) << day;

  // Arrival and blockade.
  ExpectFlagsChangeAtManagement(RunDayWatchingCapital(game), {0, 0}, {1, 0});
  EXPECT_EQ(empire->GetHyperdriveActive(), 0);
  EXPECT_EQ(empire->GetEnrouteActive(), 0);
  EXPECT_EQ(empire->GetEnroute(), 0);
  EXPECT_EQ(empire->GetETA(), 0);
  EXPECT_EQ(empire->GetUsable(), 1);
  EXPECT_EQ(empire->GetBlockade(), 1);
  EXPECT_EQ(capital->GetBlockadingSide(), 2);
  EXPECT_EQ(capital->GetBlockadeLoyaltyTimerSpec()->IsActive(), 1);

  // The relief: order check while the capital is blockaded, then its move and arrival.
  ASSERT_EQ(pump.Day(), 8);
  EXPECT_TRUE(game.CheckMoveOrder(relief->GetKey(), ObjectKey(kCapital)).IsAccepted());
  ASSERT_EQ(game.Move(relief->GetKey(), ObjectKey(kCapital)), 1);
  pump.RunDay();
  EXPECT_EQ(relief->GetETA(), 8 + kReliefTravelDays);

  // Battle pending: the blockade ends because of it.
  ExpectFlagsChangeAtManagement(RunDayWatchingCapital(game), {1, 0}, {0, 1});
  EXPECT_EQ(capital->GetBattlePendingCausedCurrentBlockade(), 1);
  EXPECT_EQ(capital->GetBlockadeLoyaltyTimerSpec()->IsActive(), 0);
  EXPECT_EQ(empire->GetBlockade(), 0);
  EXPECT_EQ(relief->GetUsable(), 1);
  ASSERT_NE(GetGameRoot(), nullptr);
  EXPECT_EQ(GetGameRoot()->GetBattleInProgress(), 1);

  pump.RunUntilDay(kLastExpectedDay + 1);
  EXPECT_EQ(pump.ExecutedEvents(), ExpectedRun(game));
  EXPECT_EQ(pump.Refused(), 0);
  EXPECT_FALSE(pump.Stalled());

  // The blockade loyalty timer armed at the Empire fleet's arrival is still queued. The blockade ended on
  // day 9, so on its due day it is dropped without firing and is not filed again.
  const auto blockade_timers = [&pump] {
    int32_t due = 0;
    for (const auto& [day, code] : pump.PendingTimers()) {
      if (code == 0x386) due = day;
    }
    return due;
  };
  const int32_t blockade_due = blockade_timers();
  ASSERT_GT(blockade_due, kLastExpectedDay);
  const int32_t loyalty = capital->GetLoyalty();
  pump.RunUntilDay(blockade_due + 1);
  std::vector<EventPump::Executed> blockade_runs;
  for (const EventPump::Executed& event : pump.ExecutedEvents()) {
    if (event.code == 0x386) blockade_runs.push_back(event);
  }
  EXPECT_EQ(blockade_runs, (std::vector<EventPump::Executed>{{0x386, ObjectKey(kCapital), blockade_due}}));
  EXPECT_EQ(blockade_timers(), 0);
  EXPECT_EQ(capital->GetLoyalty(), loyalty);
  // Meanwhile the informant timers of the six controlled systems have fallen due, and each one that fired
  // is queued again.
  int32_t informant_runs = 0;
  for (const EventPump::Executed& event : pump.ExecutedEvents()) {
    if (event.code == 0x38E) ++informant_runs;
  }
  EXPECT_GT(informant_runs, 0);
  int32_t informants_queued = 0;
  for (const auto& [day, code] : pump.PendingTimers()) {
    if (code == 0x38E) ++informants_queued;
  }
  EXPECT_EQ(informants_queued, static_cast<int32_t>(std::size(kSystems)));
}

// ---- the pump's own order ----

// A plain event of a chosen priority that asks to be filed again `keep` times.
class PriorityEvent final : public PlainEvent {
 public:
  PriorityEvent(int32_t code, int32_t priority, int32_t keep = 0)
      : code_(code), priority_(priority), keep_(keep) {}
  std::unique_ptr<EventBase> Clone() const override { return std::make_unique<PriorityEvent>(*this); }
  int32_t Validate(CheckResult* out) override {
    out->SetAccepted();
    return 1;
  }
  int32_t ValidateForExecution(CheckResult* out) override { return Validate(out); }
  int32_t Execute() override { return keep_-- > 0 ? 1 : 0; }
  int32_t TypeId() const override { return code_; }
  int32_t Priority() const override { return priority_; }

 private:
  int32_t code_;
  int32_t priority_;
  int32_t keep_;
};

std::unique_ptr<EventBase> TimerFleetMoveEndToEnd(int32_t code) { return std::make_unique<test::TestTimerEvent>(code); }

std::vector<int32_t> CodesOn(const EventPump& pump, int32_t day) {
  std::vector<int32_t> codes;
  for (const EventPump::Executed& event : pump.ExecutedOn(day)) codes.push_back(event.code);
  return codes;
}

TEST(EventPumpTest, RunsTheQueuesInTheGamesOrder) {
  EventPump pump;
  // Filed on day 1: a command, two timers, a plain event of priority 32, then three of priority 16 of which
  // the first asks once to be kept.
  PostCommandEvent(std::make_unique<test::ScriptedEvent<Command>>(0x201));
  ScheduleTimerEvent(TimerFleetMoveEndToEnd(0x383), 2);
  ScheduleTimerEvent(TimerFleetMoveEndToEnd(0x384), 0);
  PostTypeQueueEvent(std::make_unique<PriorityEvent>(0x370, 32));
  PostTypeQueueEvent(std::make_unique<PriorityEvent>(0x302, 16, 1));
  PostTypeQueueEvent(std::make_unique<PriorityEvent>(0x300, 16));
  PostTypeQueueEvent(std::make_unique<PriorityEvent>(0x301, 16));
  // A type-queue event that is no plain event has no place in the queue.
  PostTypeQueueEvent(TimerFleetMoveEndToEnd(0x385));
  EXPECT_EQ(pump.Refused(), 1);

  pump.RunUntilDay(4);
  // Lower priorities first, equal ones in filing order, a kept event after those equal to it; the type queue
  // is empty before the due timer runs, and the command comes last.
  EXPECT_EQ(CodesOn(pump, 1), (std::vector<int32_t>{0x302, 0x300, 0x301, 0x302, 0x370, 0x384, 0x201}));
  EXPECT_TRUE(CodesOn(pump, 2).empty());
  EXPECT_EQ(CodesOn(pump, 3), (std::vector<int32_t>{0x383}));
  EXPECT_EQ(GetGameDay(), 4);
  EXPECT_EQ(pump.TypeQueueSize() + pump.TimerQueueSize() + pump.CommandQueueSize(), 0u);
}

// The executed events, the campaign checksum and the rules generator's next draw after a run.
struct RunRecord {
  std::vector<EventPump::Executed> executed;
  uint32_t checksum = 0;
  int32_t next_draw = 0;
};

// The whole scenario, then on past the first incident timers of the rules manager so that random draws
// shape the run too.
RunRecord RunScenario(int32_t seed) {
  MiniCampaign game(seed);
  RunRecord record;
  if (!game.Built()) return record;
  EventPump& pump = game.pump();
  game.Move(game.empire()->GetKey(), ObjectKey(kCapital));
  pump.RunUntilDay(8);
  game.Move(game.relief()->GetKey(), ObjectKey(kCapital));
  pump.RunUntilDay(40);
  record.executed = pump.ExecutedEvents();
  record.checksum = game.CampaignChecksum();
  record.next_draw = RollUpTo(0x7FFFFFF);
  return record;
}

TEST(FleetMoveDeterminismTest, TheSameMoveFromTheSameSeedRunsTheSameWay) {
  SCOPED_TRACE(testing::Message() << "seed " << kSeed);
  const RunRecord first = RunScenario(kSeed);
  const RunRecord second = RunScenario(kSeed);
  ASSERT_FALSE(first.executed.empty());
  // The run reached the rules manager's incident timers, whose due days are drawn.
  bool incident = false;
  for (const EventPump::Executed& event : first.executed) {
    if (event.code == SideStatATimer::kTypeId) incident = true;
  }
  EXPECT_TRUE(incident);
  EXPECT_EQ(first.executed, second.executed);
  EXPECT_EQ(first.checksum, second.checksum);
  EXPECT_EQ(first.next_draw, second.next_draw);
  // Another seed draws other incident days and outcomes, so the checksum does see what the draws decide.
  const RunRecord other = RunScenario(kSeed + 1);
  EXPECT_NE(other.checksum, first.checksum);
}

}  // namespace
}  // namespace qor

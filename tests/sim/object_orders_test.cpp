// The object orders over a small galaxy: the split of a player's move into character groups and the object
// part, the object move's side and placement rules, execution into the game manager's command queue, and
// the scrap, rename and dismissal orders with their commands; a move's arrival estimates and the gathering
// of a mission agent's companions; the saved forms of the mission order and the rename command.
#include "sim/orders/move_order.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "core/base/crc32.h"
#include "core/base/notify_context.h"
#include "core/base/save_stream.h"
#include "core/objects/game_obj.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "sim/commands/object_commands.h"
#include "sim/event_queue.h"
#include "sim/message_factory.h"
#include "sim/orders/mission_order.h"
#include "sim/orders/object_orders.h"
#include "support/event_pump.h"
#include "support/rank_classes.h"
#include "support/rules_world.h"
#include "support/saved_form.h"
#include "support/synthetic_forces.h"
#include "world/character.h"
#include "world/fleet.h"
#include "world/system.h"

namespace qor {
namespace {

namespace forces = test::forces;

// Sector 11: side 1's systems 100 and 102 side by side. Sector 12: side 2's populated 101, the empty
// neutral 103 and the populated neutral 105, all explored.
constexpr uint32_t kHome = 0x90000064u;     // 100
constexpr uint32_t kNext = 0x90000066u;     // 102
// Every system key holds the family in its top byte and the number in its low byte: 0x92000065 is
// family 0x92 and 0x65 = 101. MoveGalaxy has to list the same pair, or SetUp finds no such system
// to add.
constexpr uint32_t kEnemy = 0x92000065u;    // 101
constexpr uint32_t kEmptyNeutral = 0x92000067u;  // 103
constexpr uint32_t kNeutral = 0x92000069u;       // 105
// The type of the troops that the landing test puts aboard cruisers; the 2 picks the record within
// the troop family.
constexpr TypeKey kRegiment = TypeKey::Make(type_code::kTroopReg, 2);
constexpr TypeKey kMinorOfficer = TypeKey::Make(0x38, 800);
// Minor characters to stand around an agent (a character takes its instance from its record).
constexpr TypeKey kCrew[] = {TypeKey::Make(0x38, 801), TypeKey::Make(0x38, 802), TypeKey::Make(0x38, 803),
                             TypeKey::Make(0x38, 804), TypeKey::Make(0x38, 805), TypeKey::Make(0x38, 806),
                             TypeKey::Make(0x38, 807)};

// The first two fields of each row are the family and number that the key constants above pack
// together, so {0x92, 105} is kNeutral = 0x92000069. The third is the sector, 11 or 12. A row
// changed here needs its constant changed with it.
std::vector<test::GalaxySystemRecord> MoveGalaxy() {
  return {{0x90, 100, 11, 3, 120, 110},
          {0x90, 102, 11, 3, 123, 114},
          {0x92, 101, 12, 4, 320, 110},
          {0x92, 103, 12, 4, 330, 120},
          {0x92, 105, 12, 4, 340, 130}};
}

template <class T>
std::unique_ptr<T> NewOrder() {
  // Goes through the message factory rather than constructing T directly, so a type id that the
  // factory does not answer with a T shows up as a null order in every test that asks for one.
  std::unique_ptr<MessageBase> message = CreatePlayerMessage(T::kTypeId);
  auto* order = dynamic_cast<T*>(message.get());
  // The cast is tested before release(): on a null message or another class the first unique_ptr
  // still owns the object and frees it on return. Releasing first would leak it.
  if (order == nullptr) return nullptr;
  message.release();
  return std::unique_ptr<T>(order);
}

// The galaxy above with a side-1 fleet of two cruisers at 100, and the pump as the game's event sink and
// cause-serial counter.
class ObjectOrderTest : public ::testing::Test {
 protected:
  // The steps build on each other: character records before any unit is made from them, systems
  // before the fleet that stands at one, ships before the neighbour table and FinishSetup, and the
  // pump last. A failed ASSERT in here ends SetUp, and gtest then does not run the test body.
  void SetUp() override {
    // One crew record differs from the rest: kCrew[5] sets entry 21 where the others set entry 20.
    // It is the one that the companions test creates for side 2, so the two have to be changed
    // together.
    world_.galaxy().builder().AddFamilies(
        {{0x30, 0x38, {{forces::kOfficers[0], test::ForceRecordWords(forces::kOfficers[0])},
                       {forces::kOfficers[1], test::ForceRecordWords(forces::kOfficers[1])},
                       {forces::kOfficers[2], test::ForceRecordWords(forces::kOfficers[2])}}},
         // A minor character: only these may be dismissed.
         {0x38, 0x3C, {{kMinorOfficer, {{20, 1}, {21, 0}}}, {kCrew[0], {{20, 1}}}, {kCrew[1], {{20, 1}}},
                       {kCrew[2], {{20, 1}}}, {kCrew[3], {{20, 1}}}, {kCrew[4], {{20, 1}}},
                       {kCrew[5], {{21, 1}}}, {kCrew[6], {{20, 1}}}}}});
    const NotifyContext ctx;
    // Each tuple is key, side and populated flag. Side 3 stands for neutral here, and
    // kEmptyNeutral is the one unpopulated system, which the landing rule treats differently from
    // the populated kNeutral.
    for (const auto& [key, side, populated] : {std::tuple{kHome, 1, 1}, std::tuple{kNext, 1, 1},
                                               std::tuple{kEnemy, 2, 1}, std::tuple{kEmptyNeutral, 3, 0},
                                               std::tuple{kNeutral, 3, 1}}) {
      System* system = world_.AddSystem(key, side);
      ASSERT_NE(system, nullptr);
      system->SetPopulated(populated, ctx);
      system->SetExplored(1, ctx);
    }
    fleet_ = world_.NewFleet(SystemAt(kHome), 1);
    ASSERT_NE(fleet_, nullptr);
    // Both ships are pushed unchecked, since the vector keeps a null as readily as a pointer; the
    // two asserts that follow catch it before a test can use ships_.
    for (int i = 0; i < 2; ++i) ships_.push_back(world_.NewUnit(forces::kCruiser, fleet_, 1));
    ASSERT_NE(ships_[0], nullptr);
    ASSERT_NE(ships_[1], nullptr);
    ASSERT_EQ(world_.rules()->BuildNeighbourTable(), 1);
    world_.world().FinishSetup();
    pump_.Adopt(world_.world().Events());
    // Increments before returning, so serial_ afterwards holds the number last handed out: the
    // first draw from the starting 100 gives 101. The tests read serial_ to learn which serial an
    // order drew, or that it drew none.
    pump_.next_cause_serial = [this] { return ++serial_; };
  }

  static System* SystemAt(uint32_t key) { return FindSystem(ObjectKey(key)); }

  template <class T = MoveOrder>
  std::unique_ptr<T> Order(const std::vector<ObjectKey>& objects, ObjectKey target, int32_t side = 1) {
    // Shared by all the order tests: it fills in side, target and objects but does not validate.
    // The class defaults to the player's MoveOrder, and the side to 1, the side of fleet_ and its
    // ships.
    std::unique_ptr<T> order = NewOrder<T>();
    // EXPECT and a plain return are used because the ASSERT macros return void and so cannot stand
    // in a function with a result.
    EXPECT_NE(order, nullptr);
    if (order == nullptr) return nullptr;
    order->SetSide(side);
    order->SetTarget(target);
    // Each insert has to answer 1, so a key the set does not take fails the test at once. The set
    // goes by its own order, not the list's; expectations about parts or commands must follow the
    // set.
    for (ObjectKey key : objects) EXPECT_EQ(order->Objects().InsertValue(key, 0), 1);
    return order;
  }

  // The part's type id and its objects' keys.
  static std::pair<int32_t, std::vector<ObjectKey>> PartOf(const IdNode& node) {
    // The cast is unchecked: it relies on Split putting nothing but orders among the parts. The
    // values stored beside the keys are left out, as Order gives them all 0.
    const auto& part = static_cast<const OrderBase&>(node);
    std::vector<ObjectKey> keys;
    for (const auto& [key, value] : part.Objects().GetItems()) keys.push_back(key);
    return {part.TypeId(), keys};
  }

  // Declared before pump_, so it is destroyed after it: members go in reverse order, and the pump
  // has adopted this world's event queue.
  test::RulesWorld world_{MoveGalaxy()};
  test::EventPump pump_;
  // A plain pointer into the world; the tests neither delete it nor take ownership, and the same
  // goes for ships_.
  Fleet* fleet_ = nullptr;
  std::vector<GameObj*> ships_;
  int32_t serial_ = 100;
};

// Characters are grouped by where they stand, not by where they go: the one already at kNext still
// gets a travel part of its own, though kNext is the target.
TEST_F(ObjectOrderTest, CharactersAtTwoPlacesAndAFleetSplitIntoTwoTravelPartsThenTheObjectPart) {
  GameObj* at_home = world_.NewUnit(forces::kOfficers[0], SystemAt(kHome), 1);
  GameObj* elsewhere = world_.NewUnit(forces::kOfficers[1], SystemAt(kNext), 1);
  // Not yet Completed: it travels with the objects.
  GameObj* unfinished = world_.NewUnit(forces::kOfficers[2], SystemAt(kHome), 1, 1, 0);
  ASSERT_NE(at_home, nullptr);
  ASSERT_NE(elsewhere, nullptr);
  ASSERT_NE(unfinished, nullptr);
  // The keys are listed out of order on purpose, with a character first, then the fleet, then the
  // other two. The parts must come out grouped all the same, with the object part last.
  std::unique_ptr<MoveOrder> order =
      Order({elsewhere->GetKey(), fleet_->GetKey(), unfinished->GetKey(), at_home->GetKey()}, ObjectKey(kNext));
  CheckResult result;
  EXPECT_EQ(order->Split(&result), 1);
  EXPECT_TRUE(result.IsAccepted());
  ASSERT_NE(order->Parts(), nullptr);
  std::vector<std::pair<int32_t, std::vector<ObjectKey>>> parts;
  for (const auto& [id, node] : order->Parts()->GetItems()) parts.push_back(PartOf(*node));
  const std::vector<std::pair<int32_t, std::vector<ObjectKey>>> expected = {
      {MissionOrder241::kTypeId, {at_home->GetKey()}},
      {MissionOrder241::kTypeId, {elsewhere->GetKey()}},
      {ObjectMoveOrder::kTypeId, {fleet_->GetKey(), unfinished->GetKey()}}};
  // Compares type, order and contents together, so a part too many, a part out of place or a
  // character in the wrong group each fails here.
  EXPECT_EQ(parts, expected);
  for (const auto& [id, node] : order->Parts()->GetItems()) {
    const auto& part = static_cast<const OrderBase&>(*node);
    EXPECT_EQ(part.GetSide(), 1);
    EXPECT_EQ(part.GetTarget(), ObjectKey(kNext));
    // Only the travel parts pass this cast; the object part yields null and skips the block. The
    // companion set must be empty because Split itself gathers nobody.
    if (const auto* travel = dynamic_cast<const MissionOrder241*>(&part)) {
      EXPECT_EQ(travel->GetMissionTypeKey(), MoveOrderBase::kTravelMission);
      EXPECT_TRUE(travel->CoLocated().Empty());
    }
  }
  // Splitting again rebuilds the same parts instead of adding to them.
  EXPECT_EQ(order->Split(&result), 1);
  // Still three, the two travel parts and the object part; a Split that appended to the earlier
  // parts would give six.
  EXPECT_EQ(order->Parts()->Size(), 3u);

  // Characters only: no object part.
  std::unique_ptr<MoveOrder> characters = Order({at_home->GetKey()}, ObjectKey(kNext));
  EXPECT_EQ(characters->Split(&result), 1);
  // An ASSERT, because the next line dereferences begin(), which is not allowed on an empty set.
  ASSERT_EQ(characters->Parts()->Size(), 1u);
  EXPECT_EQ(PartOf(*characters->Parts()->GetItems().begin()->second).first, MissionOrder241::kTypeId);
}

// Both refusals happen before any command exists, so the queue stays empty. The cases differ in
// the reason: an empty selection is told apart from a selection whose object cannot be found.
TEST_F(ObjectOrderTest, AMoveOfNothingIsRefusedEverywhereAndPostsNothing) {
  // A key in the character family 0x30 with a number that the fixture gives to nobody, so the
  // lookup finds no object.
  const ObjectKey missing = ObjectKey::Make(0x30, 0x7FF0);
  const struct {
    const char* what;
    std::vector<ObjectKey> objects;
    CheckResult expected;
  } cases[] = {
      {"no objects", {}, CheckResult::General(kReasonNothingToOrder)},
      {"a character that does not exist", {missing}, CheckResult::General(kReasonObjectGone)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<MoveOrder> order = Order(c.objects, ObjectKey(kNext));
    CheckResult result;
    EXPECT_EQ(order->Validate(&result), 0);
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(order->ValidateForExecution(&result), 0);
    EXPECT_EQ(result, c.expected);
    // Execute answers 1 even though the move is refused, while both validations answer 0. Callers
    // have to read the verdict from the result or from LastVerdict, not from the return value of
    // Execute.
    EXPECT_EQ(order->Execute(&result), 1);
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(order->LastVerdict(), c.expected);
    EXPECT_TRUE(order->Parts()->Empty());
    EXPECT_EQ(pump_.CommandQueueSize(), 0u);
    // Refusal does not finish the order: after Execute it still reports that it is not done.
    EXPECT_EQ(order->IsDone(), 0);
  }
}

// Troops land from orbit: a regiment aboard a cruiser over the system is ordered down onto it.
TEST_F(ObjectOrderTest, TheDestinationsSideDecidesWhoMayEnter) {
  // Filled before the case table below, which reads it while being built. operator[] would quietly
  // insert a null key for a system missed in the loop, so each system used there has to be listed
  // in the loop.
  std::map<uint32_t, ObjectKey> landing;
  // Every target gets its own side-1 fleet, cruiser and regiment in orbit, so the only thing that
  // varies between the landings is whose system lies below and whether it is populated.
  for (uint32_t system : {kNext, kEnemy, kNeutral, kEmptyNeutral}) {
    Fleet* fleet = world_.NewFleet(SystemAt(system), 1);
    ASSERT_NE(fleet, nullptr);
    GameObj* ship = world_.NewUnit(forces::kCruiser, fleet, 1);
    ASSERT_NE(ship, nullptr);
    GameObj* regiment = world_.NewUnit(kRegiment, ship, 1);
    ASSERT_NE(regiment, nullptr);
    landing[system] = regiment->GetKey();
  }
  const struct {
    const char* what;
    ObjectKey object;
    uint32_t target;
    bool refused_as_enemy;
  } cases[] = {
      {"troops onto a populated enemy system", landing[kEnemy], kEnemy, true},
      {"troops onto a populated neutral system", landing[kNeutral], kNeutral, true},
      {"troops landing on an empty neutral world", landing[kEmptyNeutral], kEmptyNeutral, false},
      {"troops onto an own system", landing[kNext], kNext, false},
      {"a fleet onto a populated enemy system", fleet_->GetKey(), kEnemy, false},
  };
  // The rule applies to the kind of object as well as the place: at the same enemy system a
  // regiment is refused and a fleet is let in. Of the two neutral systems only the populated one
  // turns the troops away.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<MoveOrder> order = Order({c.object}, ObjectKey(c.target));
    CheckResult result;
    // The answer is ignored, as the verdict in result says more: it shows which rule refused, not
    // just that one did.
    order->ValidateForExecution(&result);
    if (c.refused_as_enemy) {
      // A populated neutral system gives the same reason as an enemy one, so this branch covers
      // both kinds.
      EXPECT_EQ(result, CheckResult::General(kReasonNotMovingSide));
    } else {
      EXPECT_TRUE(result.IsAccepted()) << result.domain << " " << result.reason;
    }
  }
}

TEST_F(ObjectOrderTest, AShipMovedIntoItselfIsRefusedAsSuch) {
  // Through the player's move; a capacity refusal for another ship stays what it is.
  std::unique_ptr<MoveOrder> move = Order({ships_[0]->GetKey()}, ships_[0]->GetKey());
  CheckResult result;
  EXPECT_EQ(move->ValidateForExecution(&result), 0);
  // The target is the object itself, and that has its own reason. It must win over the capacity
  // reasons, which would also fit a ship sent into a ship.
  EXPECT_EQ(result, CheckResult::General(kReasonMovesOntoItself));
  std::unique_ptr<MoveOrder> other = Order({ships_[0]->GetKey()}, ships_[1]->GetKey());
  EXPECT_EQ(other->ValidateForExecution(&result), 0);
  EXPECT_EQ(result.domain, CheckResult::kGeneralDomain);
  // Either reason will do, depending on which room check speaks first. What counts is that another
  // ship as target is not reported as a move onto itself.
  EXPECT_TRUE(result.reason == kReasonNoRoom || result.reason == kReasonNoCapacity) << result.reason;
}

TEST_F(ObjectOrderTest, ExecutionQueuesOneCommandPerObjectUnderTheSerialJustDrawn) {
  Fleet* second = world_.NewFleet(SystemAt(kHome), 1);
  ASSERT_NE(second, nullptr);
  // The second fleet gets a ship before it is ordered to move, as fleet_ did in SetUp.
  ASSERT_NE(world_.NewUnit(forces::kCruiser, second, 1), nullptr);
  std::unique_ptr<MoveOrder> order = Order({fleet_->GetKey(), second->GetKey()}, ObjectKey(kNext));
  CheckResult result;
  ASSERT_EQ(order->ValidateForExecution(&result), 1) << result.domain << " " << result.reason;
  // Validation only checks and prepares: nothing may reach the manager's queue until Execute.
  EXPECT_EQ(pump_.CommandQueueSize(), 0u);

  EXPECT_EQ(order->Execute(&result), 1);
  EXPECT_TRUE(result.IsAccepted());
  // Read after Execute, when serial_ is the number just drawn. Both commands are compared with
  // this one value, so a serial drawn per command would fail for the first of them.
  const int32_t drawn = serial_;
  std::vector<ObjectKey> targets;
  pump_.manager().GetCommandQueue()->ForEach([&](const EventBase& event) {
    const auto* command = dynamic_cast<const MoveCommand*>(&event);
    // Inside the lambda a failed ASSERT leaves only this call, not the test; the ForEach goes on
    // with the next event, and the comparison of targets below then fails too.
    ASSERT_NE(command, nullptr);
    targets.push_back(command->GetTarget());
    EXPECT_EQ(command->GetOrigin().serial, drawn);
    EXPECT_EQ(command->GetOrigin().side, 1);
    EXPECT_EQ(command->GetOrigin().orderTypeId, ObjectMoveOrder::kTypeId);
    // The carrier the placement chose: the system itself.
    EXPECT_EQ(command->GetOrigin().targetKey, ObjectKey(kNext));
    EXPECT_EQ(command->GetContext().causeSerial, drawn);
    EXPECT_EQ(command->GetContext().causeCode, MoveCommand::kTypeId);
  });
  // One command per object and in the order of the object set, each aimed at the fleet it moves,
  // while the destination is carried in the origin.
  EXPECT_EQ(targets, (std::vector<ObjectKey>{fleet_->GetKey(), second->GetKey()}));

  // The moves take effect when the day is run, not when Execute queues them, so the parents are
  // only checked after it.
  pump_.RunDay();
  EXPECT_EQ(fleet_->GetParent(), SystemAt(kNext));
  EXPECT_EQ(second->GetParent(), SystemAt(kNext));
}

TEST_F(ObjectOrderTest, ADestinationDestroyedMeanwhileRefusesAndNothingMoves) {
  Fleet* destination = world_.NewFleet(SystemAt(kHome), 1);
  ASSERT_NE(destination, nullptr);
  ASSERT_NE(world_.NewUnit(forces::kCruiser, destination, 1), nullptr);
  std::unique_ptr<ObjectMoveOrder> order = Order<ObjectMoveOrder>({ships_[0]->GetKey()}, destination->GetKey());
  CheckResult result;
  // The move has to be valid while the destination still exists; otherwise the refusals below
  // would prove nothing about its loss.
  ASSERT_EQ(order->ValidateForExecution(&result), 1) << result.domain << " " << result.reason;

  // The commands are already queued when the destination goes: each one refuses on its own at the step.
  order->Execute(&result);
  ASSERT_TRUE(result.IsAccepted());
  ASSERT_EQ(pump_.CommandQueueSize(), 1u);
  // The queue keeps ownership, so this pointer is only good until RunDay empties the queue; it is
  // not used after that.
  auto* command = dynamic_cast<MoveCommand*>(pump_.manager().GetCommandQueue()->First());
  ASSERT_NE(command, nullptr);
  ASSERT_EQ(destination->Destroy(12, NotifyContext()), 1);
  // Unlike an order, a command answers 1 here although it refuses: the check was carried out, and
  // the refusal is in result. Taking the 1 for consent would send the ship to a destroyed fleet.
  EXPECT_EQ(command->ValidateForExecution(&result), 1);
  EXPECT_EQ(result, CheckResult::General(kReasonTargetGone));
  pump_.RunDay();
  EXPECT_EQ(pump_.CommandQueueSize(), 0u);
  // The refused command is dropped from the queue and the ship is still in its old fleet, not left
  // without a parent.
  EXPECT_EQ(ships_[0]->GetParent(), fleet_);

  // An order carried out after the destination went posts nothing.
  std::unique_ptr<ObjectMoveOrder> late = Order<ObjectMoveOrder>({ships_[1]->GetKey()}, destination->GetKey());
  const int32_t serial = serial_;
  EXPECT_EQ(late->Execute(&result), 1);
  EXPECT_EQ(result, CheckResult::General(kReasonTargetGone));
  EXPECT_EQ(pump_.CommandQueueSize(), 0u);
  // An order refused at execution draws no cause serial, so the counter must stand where it stood
  // before.
  EXPECT_EQ(serial_, serial);
  EXPECT_EQ(ships_[1]->GetParent(), fleet_);
}

// One foreign object spoils the whole selection: with an own and an enemy fleet together, the own
// one is not moved alone. An ordering side of 0 or 7 gets the same reason, since no object can
// belong to it.
TEST_F(ObjectOrderTest, AnOrderMovesOnlyTheOrderingSidesObjects) {
  Fleet* enemy = world_.NewFleet(SystemAt(kEnemy), 2);
  ASSERT_NE(enemy, nullptr);
  ASSERT_NE(world_.NewUnit(forces::kCruiser, enemy, 2), nullptr);
  const struct {
    const char* what;
    std::vector<ObjectKey> objects;
    int32_t side;
  } cases[] = {
      {"the other side's fleet", {enemy->GetKey()}, 1},
      {"an own and an enemy fleet", {fleet_->GetKey(), enemy->GetKey()}, 1},
      {"no playing side", {fleet_->GetKey()}, 0},
      {"a side out of range", {fleet_->GetKey()}, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Runs both checks through pointers to members of OrderBase, which still reach the overrides
    // of MoveOrder. A new order is made for each, so nothing that the first check stored can
    // influence the second.
    for (auto validate : {&OrderBase::Validate, &OrderBase::ValidateForExecution}) {
      std::unique_ptr<MoveOrder> move = Order(c.objects, ObjectKey(kNext), c.side);
      CheckResult result;
      EXPECT_EQ((move.get()->*validate)(&result), 0);
      EXPECT_EQ(result, CheckResult::General(kReasonMixedAllegiance));
    }
  }
  EXPECT_EQ(pump_.CommandQueueSize(), 0u);
}

// The AI's carrier move: each unit into the carrier the placement chooses, with no side rule of its own.
TEST_F(ObjectOrderTest, TheCarrierMovePointsEachCommandAtItsCarrier) {
  Fleet* carrier = world_.NewFleet(SystemAt(kHome), 1);
  ASSERT_NE(carrier, nullptr);
  ASSERT_NE(world_.NewUnit(forces::kCruiser, carrier, 1), nullptr);
  std::unique_ptr<Order270> order = Order<Order270>({ships_[0]->GetKey()}, carrier->GetKey());
  CheckResult result;
  ASSERT_EQ(order->ValidateForExecution(&result), 1) << result.domain << " " << result.reason;
  // The command exists as soon as validation succeeds, before Execute. That makes it possible to
  // look at what the placement chose without running the order.
  ASSERT_EQ(order->Commands()->Size(), 1u);
  const auto* command = dynamic_cast<const MoveCommand*>(order->Commands()->First());
  ASSERT_NE(command, nullptr);
  // The target key in the origin is the carrier, here the fleet itself, and the order type tells
  // this move from an ObjectMoveOrder, whose commands are otherwise of the same class.
  EXPECT_EQ(command->GetOrigin().targetKey, carrier->GetKey());
  EXPECT_EQ(command->GetOrigin().orderTypeId, Order270::kTypeId);
  order->Execute(&result);
  pump_.RunDay();
  EXPECT_EQ(ships_[0]->GetParent(), carrier);

  // The other side's ship is not the ordering side's to move.
  Fleet* enemy = world_.NewFleet(SystemAt(kEnemy), 2);
  ASSERT_NE(enemy, nullptr);
  GameObj* enemy_ship = world_.NewUnit(forces::kCruiser, enemy, 2);
  ASSERT_NE(enemy_ship, nullptr);
  // Order defaults to side 1 while the ship belongs to side 2, so the refusal concerns the ship;
  // the carrier is the same one that was accepted above.
  std::unique_ptr<Order270> theirs = Order<Order270>({enemy_ship->GetKey()}, carrier->GetKey());
  EXPECT_EQ(theirs->ValidateForExecution(&result), 0);
  EXPECT_EQ(result, CheckResult::General(kReasonMixedAllegiance));
}

// The carrier move places its ships at the target as a move does: a ship sent into another ship finds no
// room there.
TEST_F(ObjectOrderTest, TheCarrierMoveRefusesATargetWithoutRoom) {
  std::unique_ptr<Order270> order = Order<Order270>({ships_[0]->GetKey()}, ships_[1]->GetKey());
  CheckResult result;
  EXPECT_EQ(order->ValidateForExecution(&result), 0);
  EXPECT_EQ(result.domain, CheckResult::kGeneralDomain);
  EXPECT_TRUE(result.reason == kReasonNoRoom || result.reason == kReasonNoCapacity) << result.reason;
}

// Covers three order classes through the one question in OrderBase. The answer must be yes only if
// no object would change its parent, so for two fleets both have to be where they are sent.
TEST_F(ObjectOrderTest, AMoveChangesNothingWhenEveryObjectIsAlreadyWhereItsCommandSendsIt) {
  Fleet* carrier = world_.NewFleet(SystemAt(kHome), 1);
  ASSERT_NE(carrier, nullptr);
  ASSERT_NE(world_.NewUnit(forces::kCruiser, carrier, 1), nullptr);
  const ObjectKey fleet = fleet_->GetKey();
  const ObjectKey ship = ships_[0]->GetKey();
  // Holds the order by its base class so that one table can mix MoveOrder, ObjectMoveOrder and
  // Order270. The unique_ptr makes a case movable but not copyable, which is why the loop takes it
  // by reference.
  struct Case {
    const char* what;
    std::unique_ptr<OrderBase> order;
    bool nothing;
  };
  Case cases[] = {
      {"the fleet to the system it is in", Order({fleet}, ObjectKey(kHome)), true},
      {"the fleet to the next system", Order({fleet}, ObjectKey(kNext)), false},
      {"two fleets to the system both are in", Order({fleet, carrier->GetKey()}, ObjectKey(kHome)), true},
      {"two fleets, one of them to go", Order({fleet, carrier->GetKey()}, ObjectKey(kNext)), false},
      {"the fleet's part alone", Order<ObjectMoveOrder>({fleet}, ObjectKey(kHome)), true},
      {"a ship into the fleet that carries it", Order<Order270>({ship}, fleet), true},
      {"a ship into another fleet", Order<Order270>({ship}, carrier->GetKey()), false},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.order, nullptr);
    // Unchecked, the order has chosen nowhere yet.
    EXPECT_FALSE(c.order->ChangesNothing());
    CheckResult result;
    // Validation chooses the carrier for each object, and ChangesNothing needs that choice. For
    // fleet_ at kHome ordered to kHome the chosen place equals the present one and the answer
    // turns from false to true.
    ASSERT_EQ(c.order->ValidateForExecution(&result), 1);
    ASSERT_TRUE(result.IsAccepted()) << result.domain << " " << result.reason;
    EXPECT_EQ(c.order->ChangesNothing(), c.nothing);
  }
}

// ---------------------------------------------------------------------------------------------------------
// Arrival estimates

using Arrivals = std::vector<std::pair<ObjectKey, int32_t>>;

Arrivals EntriesOf(const ObjectKeyValueSet& set) {
  Arrivals entries;
  for (const auto& [key, node] : set.GetItems()) {
    // The cast is unchecked and holds for sets filled with key and value nodes, like the arrival
    // sets in this test; the value is the number of days.
    entries.emplace_back(key, static_cast<const ObjectKeyValueNode&>(*node).GetValue());
  }
  return entries;
}

// The estimate answers 0 as soon as one object cannot be estimated, yet may leave the entries it
// did work out. A set with entries in it is therefore no sign of success.
TEST_F(ObjectOrderTest, AMoveEstimatesEachObjectsTravelDaysFromWhereItIs) {
  Fleet* there = world_.NewFleet(SystemAt(kNext), 1);
  ASSERT_NE(there, nullptr);
  ASSERT_NE(world_.NewUnit(forces::kCruiser, there, 1), nullptr);
  GameObj* officer = world_.NewUnit(forces::kOfficers[0], SystemAt(kHome), 1);
  ASSERT_NE(officer, nullptr);
  const auto days = [this](const GameObj& object, uint32_t from, uint32_t to) {
    // Starts at -1, so if the rules fail to write a value the asserts for more than 0 below stop
    // the test.
    int32_t value = -1;
    EXPECT_EQ(world_.rules()->GetTravelDays(object, ObjectKey(from), ObjectKey(to), &value), 1);
    return value;
  };
  // The expected days are asked of the rules, not written down, so the test follows changes in
  // speed or distance. Each fleet is measured from its own system, as the order must do too.
  const int32_t home_to_enemy = days(*fleet_, kHome, kEnemy);
  const int32_t next_to_enemy = days(*there, kNext, kEnemy);
  // A real journey has to last at least a day here, or it could not be told from the 0 given to a
  // fleet that is already there or an object that is gone.
  ASSERT_GT(home_to_enemy, 0);
  ASSERT_GT(next_to_enemy, 0);
  const ObjectKey missing = ObjectKey::Make(0x30, 0x7FF0);
  const struct {
    const char* what;
    std::vector<ObjectKey> objects;
    uint32_t target;
    int32_t answer;
    CheckResult verdict;
    Arrivals expected;
  } cases[] = {
      {"fleets at two places", {fleet_->GetKey(), there->GetKey()}, kEnemy, 1, CheckResult::Accepted(),
       {{fleet_->GetKey(), home_to_enemy}, {there->GetKey(), next_to_enemy}}},
      {"a fleet that is already there", {there->GetKey()}, kNext, 1, CheckResult::Accepted(),
       {{there->GetKey(), 0}}},
      // The travel part has no estimate to give: the fleet's entry stays, the answer is spoiled.
      {"a character with a fleet", {officer->GetKey(), fleet_->GetKey()}, kEnemy, 0,
       CheckResult::General(kReasonCheckFailed), {{fleet_->GetKey(), home_to_enemy}}},
      {"no objects", {}, kEnemy, 0, CheckResult::General(kReasonNothingToOrder), {}},
      {"a character that does not exist", {missing}, kEnemy, 0, CheckResult::General(kReasonObjectGone), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<MoveOrder> order = Order(c.objects, ObjectKey(c.target));
    ObjectKeyValueSet arrivals;
    // A leftover entry planted before the call. It appears in none of the expected lists, so the
    // estimate has to clear the set first, even when the order is refused and nothing is added.
    ASSERT_EQ(arrivals.InsertValue(ObjectKey(kNeutral), 9), 1);
    CheckResult result;
    EXPECT_EQ(order->EstimateArrivals(&result, &arrivals), c.answer);
    EXPECT_EQ(result, c.verdict);
    EXPECT_EQ(EntriesOf(arrivals), c.expected);
  }
  // Estimating posts nothing, whatever the outcome.
  EXPECT_EQ(pump_.CommandQueueSize(), 0u);

  // The object part alone: an object that is gone gets 0 days and spoils the estimate, the others count.
  std::unique_ptr<ObjectMoveOrder> part = Order<ObjectMoveOrder>({fleet_->GetKey(), missing}, ObjectKey(kEnemy));
  ObjectKeyValueSet arrivals;
  // The object part's own estimate takes no verdict; the 0 is all that tells the caller that one
  // of the objects was missing.
  EXPECT_EQ(part->EstimateArrivals(&arrivals), 0);
  EXPECT_EQ(EntriesOf(arrivals), (Arrivals{{fleet_->GetKey(), home_to_enemy}, {missing, 0}}));
  // Without the rules there are no travel days to tell.
  world_.SetRunningRulesMgr(nullptr);
  EXPECT_EQ(part->EstimateArrivals(&arrivals), 0);
  // The set still held two entries from the call before, so it must be cleared even when no
  // estimate can be made.
  EXPECT_TRUE(arrivals.Empty());
}

// ---------------------------------------------------------------------------------------------------------
// A mission agent's companions

TEST_F(ObjectOrderTest, AnAgentGathersTheReadyCharactersOfItsSystemOrFleet) {
  const NotifyContext ctx;
  // Makes one character with only the traits that matter here; by default it belongs to side 1 and
  // is completed.
  const auto place = [this](TypeKey type, GameObj* parent, int32_t side = 1, int32_t completed = 1) {
    GameObj* character = world_.NewUnit(type, parent, side, 1, completed);
    EXPECT_NE(character, nullptr);
    // NewUnit returns the base type; every type passed to this helper is from a character family,
    // which is what makes the unchecked cast valid.
    return character != nullptr ? static_cast<Character*>(character) : nullptr;
  };
  // Apart from mate and major, who qualify, each of the others at kHome or elsewhere differs in
  // one trait that should keep it out: command, place, carrier, side, mission or completion.
  Character* agent = place(kCrew[0], SystemAt(kHome));
  Character* mate = place(kCrew[1], SystemAt(kHome));
  Character* major = place(forces::kOfficers[0], SystemAt(kHome));
  Character* commanding = place(kCrew[2], SystemAt(kHome));
  Character* away = place(kCrew[3], SystemAt(kNext));
  Character* aboard = place(kCrew[4], ships_[0]);
  Character* aboard_other = place(kCrew[6], ships_[1]);
  Character* theirs = place(kCrew[5], SystemAt(kHome), 2);
  Character* busy = place(forces::kOfficers[1], SystemAt(kHome));
  // The final 0 marks it as not completed, the same state that kept a character out of the travel
  // parts in the split test.
  Character* unfinished = place(forces::kOfficers[2], SystemAt(kHome), 1, 0);
  for (Character* character :
       {agent, mate, major, commanding, away, aboard, aboard_other, theirs, busy, unfinished}) {
    ASSERT_NE(character, nullptr);
  }
  // Both setters must answer 1, that is, really change the character, or the two exclusions would
  // be tested on characters that are still ready.
  ASSERT_EQ(commanding->SetCommandKind(1, ctx), 1);
  ASSERT_EQ(busy->SetOnMission(1, ctx), 1);
  const ObjectKey missing = ObjectKey::Make(0x38, 0x7FF0);

  const struct {
    const char* what;
    std::vector<ObjectKey> objects;
    int32_t side;
    int32_t answer;
    std::vector<ObjectKey> expected;
  } cases[] = {
      // Not the commander, the one on a mission, the one still being made, the one aboard a fleet in
      // orbit, the one elsewhere nor the other side's.
      {"an agent at a system", {agent->GetKey()}, 1, 1, {major->GetKey(), mate->GetKey()}},
      {"an agent aboard a ship of a fleet", {aboard->GetKey()}, 1, 1, {aboard_other->GetKey()}},
      {"no agent", {}, 1, 0, {}},
      {"two objects", {agent->GetKey(), mate->GetKey()}, 1, 0, {}},
      {"a fleet", {fleet_->GetKey()}, 1, 0, {}},
      {"a character that does not exist", {missing}, 1, 0, {}},
      {"the other side's character", {theirs->GetKey()}, 1, 0, {}},
      {"an agent of another side than the order's", {agent->GetKey()}, 2, 0, {}},
      {"an agent with a command", {commanding->GetKey()}, 1, 0, {}},
      {"an agent on a mission", {busy->GetKey()}, 1, 0, {}},
      {"an agent still being made", {unfinished->GetKey()}, 1, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<MissionOrder240> order = Order<MissionOrder240>(c.objects, ObjectKey(kEnemy), c.side);
    // A companion planted in advance. Gathering has to drop it whether it succeeds or not, since
    // the failing cases expect an empty set.
    ASSERT_EQ(order->CoLocated().InsertValue(ObjectKey(kNeutral), 0), 1);
    // The order needs exactly one object, a ready character of its own side. Everything else
    // answers 0, which leaves the companion set empty.
    EXPECT_EQ(order->CollectCoLocated(), c.answer);
    // The keys come in the set's order, so the major character of family 0x30 stands before the
    // minor one of 0x38. The agent itself is never among them.
    std::vector<ObjectKey> keys;
    for (const auto& [key, node] : order->CoLocated().GetItems()) keys.push_back(key);
    EXPECT_EQ(keys, c.expected);
  }

  // A fleet on the way takes its passengers with it: the agent aboard is travelling and not ready.
  ASSERT_EQ(fleet_->SetEnroute(1, ctx), 1);
  std::unique_ptr<MissionOrder240> in_transit = Order<MissionOrder240>({aboard->GetKey()}, ObjectKey(kEnemy));
  // Confirms that setting the fleet on its way also marked the character two levels down, aboard
  // the ship; without that the next check would not be about the agent's own state.
  ASSERT_EQ(aboard->GetEnroute(), 1);
  EXPECT_EQ(in_transit->CollectCoLocated(), 0);
  EXPECT_TRUE(in_transit->CoLocated().Empty());
  // Even where the passengers' own flags lag behind their carrier's, a fleet on the way is no place to
  // gather: the agent, ready as it is, cannot start the mission from there.
  ASSERT_EQ(aboard->SetEnroute(0, ctx), 1);
  ASSERT_EQ(aboard_other->SetEnroute(0, ctx), 1);
  EXPECT_EQ(in_transit->CollectCoLocated(), 0);
  EXPECT_TRUE(in_transit->CoLocated().Empty());
}

// ---------------------------------------------------------------------------------------------------------
// Scrap, rename, dismiss

TEST_F(ObjectOrderTest, ARenameTakesOneObjectAndABoundedName) {
  Fleet* second = world_.NewFleet(SystemAt(kHome), 1);
  ASSERT_NE(second, nullptr);
  Fleet* enemy = world_.NewFleet(SystemAt(kEnemy), 2);
  ASSERT_NE(enemy, nullptr);
  const struct {
    const char* what;
    std::vector<ObjectKey> objects;
    std::string text;
    CheckResult expected;
  } cases[] = {
      {"one fleet", {fleet_->GetKey()}, "Red Wing", CheckResult::Accepted()},
      {"the longest name", {fleet_->GetKey()}, std::string(RenameCommand::kMaxNameLength, 'n'),
       CheckResult::Accepted()},
      {"two fleets", {fleet_->GetKey(), second->GetKey()}, "Red Wing", CheckResult::General(kReasonTooManyObjects)},
      {"a name too long", {fleet_->GetKey()}, std::string(RenameCommand::kMaxNameLength + 1, 'n'),
       CheckResult::General(kReasonCheckFailed)},
      {"the other side's fleet", {enemy->GetKey()}, "Red Wing", CheckResult::General(kReasonMixedAllegiance)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Read anew for each case because accepted ones change it: after the second case the name is
    // the longest one, and the refused cases that follow must leave that in place.
    const std::string before = fleet_->GetName();
    // A rename has no destination, so the target is the null key; scrap and dismissal orders are
    // made the same way below.
    std::unique_ptr<RenameOrder> order = Order<RenameOrder>(c.objects, ObjectKey::Null());
    order->SetText(c.text);
    CheckResult validated;
    EXPECT_EQ(order->Validate(&validated), c.expected.IsAccepted() ? 1 : 0);
    EXPECT_EQ(validated, c.expected);
    // A second result, so that the verdict of the execution check is not simply the one left over
    // from Validate.
    CheckResult result;
    EXPECT_EQ(order->ValidateForExecution(&result), c.expected.IsAccepted() ? 1 : 0);
    EXPECT_EQ(result, c.expected);
    // Execute is called for refused orders as well, to show that it does not rename by a way round
    // the check.
    order->Execute(&result);
    pump_.RunDay();
    EXPECT_EQ(fleet_->GetName(), c.expected.IsAccepted() ? c.text : before);
  }
}

// A rename command read from a saved game is bounded as an order's name is: one over the bound runs once,
// renames nothing and is not filed again (it would be due at every call and the step would never end).
TEST_F(ObjectOrderTest, ARenameCommandWithANameOverTheBoundIsDroppedAndOneAtTheBoundRenames) {
  const std::string before = fleet_->GetName();
  // The order of the lengths matters: the overlong one runs first, while the name is still the one
  // kept in before. The other way round, the fleet would already be renamed when it is compared
  // with it.
  for (const size_t length : {RenameCommand::kMaxNameLength + 1, RenameCommand::kMaxNameLength}) {
    SCOPED_TRACE(length);
    // Built by hand instead of through RenameOrder, whose own check would stop the long name
    // before a command existed.
    auto command = std::make_unique<RenameCommand>();
    OrderOrigin origin;
    origin.side = 1;
    origin.serial = ++serial_;
    origin.orderTypeId = RenameOrder::kTypeId;
    command->SetOrigin(origin);
    command->SetTarget(fleet_->GetKey());
    command->SetName(std::string(length, 'n'));
    pump_.PostCommand(std::move(command));
    // One event is run in both rounds: dropping the overlong command counts as having run it, just
    // like carrying out the other.
    EXPECT_EQ(pump_.RunOne(), 1);
    EXPECT_EQ(pump_.CommandQueueSize(), 0u);
    EXPECT_EQ(fleet_->GetName(), length > RenameCommand::kMaxNameLength ? before : std::string(length, 'n'));
  }
}

TEST_F(ObjectOrderTest, AScrapOrderScrapsOnlyWhatTheObjectsOwnRuleAccepts) {
  // The rules manager is an object with a key like any other, but not one that takes a scrap
  // command. The refusal comes from the object addressed, not from a missing key.
  const ObjectKey rules = world_.rules()->GetKey();
  const struct {
    const char* what;
    ObjectKey object;
    CheckResult expected;
  } cases[] = {
      {"the rules manager", rules, CheckResult::General(kReasonCommandNotAccepted)},
      {"an own ship", ships_[0]->GetKey(), CheckResult::Accepted()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<ScrapOrder> order = Order<ScrapOrder>({c.object}, ObjectKey::Null());
    CheckResult result;
    EXPECT_EQ(order->Validate(&result), c.expected.IsAccepted() ? 1 : 0);
    EXPECT_EQ(result, c.expected);
    // Also run for the refused object; the check after the loop shows that the rules manager
    // survived it.
    order->Execute(&result);
    pump_.RunDay();
  }
  // The destroyed ship can still be asked for its state and reason after the day has run, so its
  // pointer remains usable here.
  EXPECT_EQ(ships_[0]->GetDestroyed(), 1);
  EXPECT_EQ(ships_[0]->GetDestroyedReason(), kDestroyedScrapped);
  // The other ship of the same fleet is untouched: scrapping does not spread from the object to
  // its neighbours.
  EXPECT_EQ(ships_[1]->GetDestroyed(), 0);
  EXPECT_EQ(world_.rules()->GetDestroyed(), 0);
}

TEST_F(ObjectOrderTest, TheDismissalOrderScrapsItsCharacter) {
  GameObj* officer = world_.NewUnit(kMinorOfficer, SystemAt(kHome), 1);
  ASSERT_NE(officer, nullptr);
  // A major character is never dismissed.
  GameObj* major = world_.NewUnit(forces::kOfficers[0], SystemAt(kHome), 1);
  ASSERT_NE(major, nullptr);
  std::unique_ptr<Order242> kept = Order<Order242>({major->GetKey()}, ObjectKey::Null());
  CheckResult result;
  EXPECT_EQ(kept->ValidateForExecution(&result), 0);
  // The verdict is compared as a bare pair, domain 0x30 and reason 1, instead of one of the
  // general reasons used for the other refusals.
  EXPECT_EQ(result, (CheckResult{0x30, 1}));
  // The same character that is dismissed below, but ordered by side 2. The refusal depends on the
  // ordering side, not on the character.
  std::unique_ptr<Order242> theirs = Order<Order242>({officer->GetKey()}, ObjectKey::Null(), 2);
  EXPECT_EQ(theirs->ValidateForExecution(&result), 0);
  EXPECT_EQ(result, CheckResult::General(kReasonMixedAllegiance));
  // A fleet is no role: its command cannot even be checked.
  std::unique_ptr<Order242> fleet = Order<Order242>({fleet_->GetKey()}, ObjectKey::Null());
  EXPECT_EQ(fleet->Validate(&result), 0);
  EXPECT_EQ(result, CheckResult::General(kReasonCheckFailed));

  std::unique_ptr<Order242> order = Order<Order242>({officer->GetKey()}, ObjectKey::Null());
  ASSERT_EQ(order->ValidateForExecution(&result), 1) << result.domain << " " << result.reason;
  order->Execute(&result);
  ASSERT_EQ(pump_.CommandQueueSize(), 1u);
  // The order works through a role command, yet the outcome is the same as for a scrap order:
  // destroyed, with the scrapped reason.
  EXPECT_EQ(pump_.manager().GetCommandQueue()->First()->TypeId(), RoleActivityCommand::kTypeId);
  pump_.RunDay();
  EXPECT_EQ(officer->GetDestroyed(), 1);
  EXPECT_EQ(officer->GetDestroyedReason(), kDestroyedScrapped);
}

// ---------------------------------------------------------------------------------------------------------
// Saved forms

std::vector<uint8_t> SavedBytes(const auto& saved) {
  // Room for 65536 bytes, far more than the forms saved here need. The bytes are copied into a
  // vector because the writer ends with the function.
  io::MemoryWriter writer(1 << 16);
  EXPECT_EQ(saved.Save(writer), 1);
  const auto bytes = writer.GetBytes();
  return {bytes.begin(), bytes.end()};
}

TEST(MissionOrderFormTest, TheMissionFieldsFollowTheOrderForm) {
  // These form tests run without the fixture, so nothing else has set up the classes that the
  // factories are asked for.
  test::RegisterTestClasses();
  std::unique_ptr<MissionOrder241> order = NewOrder<MissionOrder241>();
  ASSERT_NE(order, nullptr);
  order->SetMessageId(7);
  order->SetSide(1);
  order->SetTarget(ObjectKey(kHome));
  // The two parameters differ from each other and one is negative, so swapped fields or a lost
  // sign would show in the saved words.
  order->SetMissionParam1(3);
  order->SetMissionParam2(-4);
  order->SetMissionTypeKey(MoveOrderBase::kTravelMission);
  ASSERT_EQ(order->Objects().InsertValue(ObjectKey(0x30000240u), 0), 1);
  ASSERT_EQ(order->CoLocated().InsertValue(ObjectKey(0x3000024Eu), 0), 1);
  const std::vector<uint8_t> bytes = SavedBytes(*order);
  // id, ok, side, forward, spare; serial, spare, target; count, one (key, value); the three mission
  // words; count, one (key, value).
  const std::vector<int32_t> words = test::SavedWords(bytes);
  // Five words, three, then count and pair (three), three mission words, and again count and pair:
  // 5 + 3 + 3 + 3 + 3 = 17. The mission words therefore start at 5 + 3 + 3 = 11.
  ASSERT_EQ(words.size(), 17u);
  EXPECT_EQ(words[11], 3);
  EXPECT_EQ(words[12], -4);
  EXPECT_EQ(static_cast<uint32_t>(words[13]), MoveOrderBase::kTravelMission.Value());
  EXPECT_EQ(words[14], 1);
  EXPECT_EQ(static_cast<uint32_t>(words[15]), 0x3000024Eu);

  std::unique_ptr<MissionOrder241> copy = NewOrder<MissionOrder241>();
  io::MemoryReader reader(bytes);
  ASSERT_EQ(copy->Load(reader), 1);
  EXPECT_EQ(reader.AtEnd(), 1);
  // Saving the copy has to give the same bytes, which covers the fields not looked at one by one
  // above.
  EXPECT_EQ(SavedBytes(*copy), bytes);
  // Each cut falls between two words. 40 bytes end before the value of the first pair, 48 after
  // the first mission word, 56 before the companions' count, and the last lacks only the final
  // value. Load has to answer 0 for all of them.
  for (std::size_t size : {std::size_t{40}, std::size_t{48}, std::size_t{56}, bytes.size() - 4}) {
    std::unique_ptr<MissionOrder241> cut = NewOrder<MissionOrder241>();
    const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    io::MemoryReader short_reader(part);
    EXPECT_EQ(cut->Load(short_reader), 0) << size;
  }
  // The mission command is the mission layer's class, which this program does not file: without it a
  // mission order builds nothing and is refused.
  CheckResult result;
  EXPECT_EQ(copy->Validate(&result), 0);
  EXPECT_EQ(result, CheckResult::General(kReasonCheckFailed));
}

TEST(RenameCommandFormTest, TheNameIsSavedByteForByteButNotChecksummed) {
  test::RegisterTestClasses();
  RenameCommand command;
  OrderOrigin origin;
  origin.side = 2;
  origin.serial = 11;
  origin.orderTypeId = RenameOrder::kTypeId;
  command.SetOrigin(origin);
  command.SetTarget(ObjectKey(0x08000005u));
  // The length is given because the text holds a zero byte, at which a plain literal would end.
  // The literal is split after \xFF, as the a that follows is a hex digit and would be read into
  // the escape: N, 0, FF, a, m, e make six bytes.
  command.SetName(std::string("N\0\xFF" "ame", 6));
  const std::vector<uint8_t> bytes = SavedBytes(command);
  std::unique_ptr<EventBase> loaded = CreateEvent(RenameCommand::kTypeId);
  // The pointer only borrows; loaded keeps the object and has to outlive its use.
  auto* copy = dynamic_cast<RenameCommand*>(loaded.get());
  ASSERT_NE(copy, nullptr);
  io::MemoryReader reader(bytes);
  ASSERT_EQ(copy->Load(reader), 1);
  EXPECT_EQ(reader.AtEnd(), 1);
  // Compares the whole strings, so characters lost after the zero byte would be noticed.
  EXPECT_EQ(copy->GetName(), command.GetName());
  EXPECT_EQ(copy->GetOrigin().serial, 11);
  EXPECT_EQ(SavedBytes(*copy), bytes);
  Crc32 named;
  command.Checksum(named);
  // The name is changed only after the byte comparison. From here the two commands differ in
  // nothing but the name, so equal checksums mean that the name does not enter them.
  copy->SetName("another");
  // A fresh Crc32, so both sums start from the same state; going on with the first would mix the
  // two.
  Crc32 renamed;
  copy->Checksum(renamed);
  EXPECT_EQ(named.Value(), renamed.Value());
}

}  // namespace
}  // namespace qor

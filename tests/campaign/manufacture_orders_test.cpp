// The build-queue managers' orders on a new game: the build order's form, product rule, sharing out and
// maintenance check; the destination, rename, hold and cancel orders through the real queues.
#include "sim/orders/manufacture_orders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/notify_context.h"
#include "core/base/save_stream.h"
#include "core/objects/game_obj.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_type_db.h"
#include "sim/commands/manager_commands.h"
#include "sim/event_queue.h"
#include "support/build_queue_game.h"
#include "support/saved_form.h"
#include "world/manu_mgr.h"
#include "world/side.h"

namespace qor {
namespace {

namespace bq = test::build_queue;

// The tests compare a whole CheckResult with these verdicts, so the domain must match as well as
// the reason. That tells a refusal by a general order rule from one raised by the manager's own
// rules, even if the two reason numbers were equal.
constexpr CheckResult kManufactureOrdersAccepted = CheckResult::Accepted();
constexpr CheckResult GeneralManufactureOrders(int32_t reason) { return CheckResult::General(reason); }
constexpr CheckResult kNotBuildable{kManuMgrDomain, kNotBuildableReason};
constexpr CheckResult kManufactureOrdersNoMaintenanceRoom{0xF3, kNoMaintenanceRoomReason};

// GoogleTest makes a new fixture for each test, so facilities, free maintenance and queued units
// never carry over from one test to the next. Within a test they do: cases in a loop share one
// game, and whatever a case changes must be set again for the next.
class ManufactureOrdersTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(world_.ok(), 1); }

  // The three accessors differ in the key family they look up. The family decides which build
  // order a manager takes: in the product rule test 0x212 passes for training and 0x210 for a
  // yard, while 0x211 on a training manager is refused.
  ManuMgr* Training(GameObj* system) const { return test::BuildQueueGame::Manager(system, 0xA4); }
  ManuMgr* Shipyard(GameObj* system) const { return test::BuildQueueGame::Manager(system, 0xA2); }
  ManuMgr* Yard(GameObj* system) const { return test::BuildQueueGame::Manager(system, 0xA0); }

  // A build order of the manager's kind for side 1 over the managers.
  template <class T = ManufactureOrder212>
  std::unique_ptr<T> Build(std::vector<const ManuMgr*> managers, TypeKey type, int32_t count, int32_t side = 1) {
    // The checks here are EXPECT and not ASSERT because GoogleTest's ASSERT macros return without
    // a value, which a function returning the order can't do. The order is only prepared: nothing
    // has been checked or placed when the caller gets it.
    std::unique_ptr<T> order = world_.NewOrder<T>(side);
    EXPECT_NE(order, nullptr);
    for (const ManuMgr* manager : managers) EXPECT_EQ(order->Objects().InsertValue(manager->GetKey(), 0), 1);
    order->SetProductType(type);
    order->SetCount(count);
    return order;
  }

  // The units each built command places, in queue order.
  static std::vector<std::size_t> Shares(const OrderBase& order) {
    // The order's commands must exist before this is called, so callers run BuildCommands or
    // ValidateForExecution first. The cast is unchecked and holds for build orders alone. A
    // command without entries still adds a 0, so {0, 0} means two commands that place nothing, not
    // an order without commands.
    std::vector<std::size_t> shares;
    order.Commands()->ForEach([&shares](const EventBase& event) {
      shares.push_back(static_cast<const ManufactureCommand&>(event).Entries().Size());
    });
    return shares;
  }

  test::BuildQueueGame world_;
};

// Saves an order and checks the result twice: as raw words, which pins the layout, and by loading
// it into a second order, which pins that Load reads what Save wrote.
TEST_F(ManufactureOrdersTest, TheBuildOrderFormAddsTypeAndCount) {
  std::unique_ptr<ManufactureOrder211> order = world_.NewOrder<ManufactureOrder211>(2);
  ASSERT_NE(order, nullptr);
  order->SetMessageId(2000000007u);
  order->SetSerial(3);
  ASSERT_EQ(order->Objects().InsertValue(ObjectKey(0xA2000010u), 0), 1);
  order->SetProductType(bq::kCruiser);
  order->SetCount(4);
  io::MemoryWriter writer(1 << 12);
  ASSERT_EQ(order->Save(writer), 1);
  const auto span = writer.GetBytes();
  const std::vector<uint8_t> bytes(span.begin(), span.end());
  // The order form (id, ok, side, forward, spare, serial, spare, target, one object), then type and count.
  const std::vector<int32_t> words = test::SavedWords(bytes);
  ASSERT_EQ(words.size(), 13u);
  // The order form fills words 0 to 10, so a field added to it or taken from it would move the
  // type away from word 11 and the count away from word 12.
  EXPECT_EQ(static_cast<uint32_t>(words[11]), bq::kCruiser.Value());
  EXPECT_EQ(words[12], 4);

  // The copy starts with side 0 and neither type nor count, so the values compared below can come
  // only from the loaded bytes.
  std::unique_ptr<ManufactureOrder211> copy = world_.NewOrder<ManufactureOrder211>(0);
  io::MemoryReader reader(bytes);
  ASSERT_EQ(copy->Load(reader), 1);
  // Load has to consume exactly what Save wrote; bytes left over would be taken for the start of
  // whatever follows in a stream.
  EXPECT_EQ(reader.AtEnd(), 1);
  EXPECT_EQ(copy->GetProductType(), bq::kCruiser);
  EXPECT_EQ(copy->GetCount(), 4);
  // The count is the last word, so dropping two bytes cuts it in half. Load must report 0 for such
  // a stream and not accept an order with part of a count.
  const std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 2);
  io::MemoryReader short_reader(cut);
  EXPECT_EQ(world_.NewOrder<ManufactureOrder211>(0)->Load(short_reader), 0);
}

// The count goes to the managers in proportion to their facilities, the remainder one per facility in
// queue order; a manager without facilities gets nothing and the placement is not refused for it.
TEST_F(ManufactureOrdersTest, TheCountIsSharedOutByFacilities) {
  ManuMgr* first = Training(world_.Home());
  ManuMgr* second = Training(world_.Second());
  world_.SetFreeMaintenance(1, 1000);
  // Neither manager has a facility yet, so all 7 units go unplaced. The order is still accepted
  // and still builds one command for each manager.
  std::unique_ptr<ManufactureOrder212> empty = Build({first, second}, bq::kRegiment, 7);
  CheckResult result;
  ASSERT_EQ(empty->BuildCommands(&result), 1);
  EXPECT_EQ(empty->CheckState(&result), 1);
  EXPECT_EQ(result, kManufactureOrdersAccepted);
  EXPECT_EQ(Shares(*empty), (std::vector<std::size_t>{0, 0}));

  world_.AddFacilities(world_.Home(), bq::kTrainingFacility, 3);
  world_.AddFacilities(world_.Second(), bq::kTrainingFacility, 2);
  ASSERT_EQ(first->CountFacilities(1), 3);
  ASSERT_EQ(second->CountFacilities(1), 2);
  // The expected shares are written with the first manager first. This assertion ties that to
  // ascending key order, on which the handing out of the remainder depends.
  ASSERT_LT(first->GetKey(), second->GetKey());
  // The room is set again once the facilities stand, so the figure the cases rely on holds
  // whatever adding them did to it.
  world_.SetFreeMaintenance(1, 1000);
  struct Case {
    int32_t count;
    std::vector<std::size_t> shares;
  };
  // With 3 + 2 = 5 facilities, 7 units give one each, so 3 and 2, and the 2 left over both fall to
  // the first manager's facilities: 5 and 2. Ten divide evenly into 6 and 4. With 4 there is no
  // full round: the first manager's three facilities take one each and the second gets the last.
  for (const Case& c : {Case{7, {5, 2}}, Case{10, {6, 4}}, Case{1, {1, 0}}, Case{4, {3, 1}}}) {
    std::unique_ptr<ManufactureOrder212> order = Build({first, second}, bq::kRegiment, c.count);
    EXPECT_EQ(order->ValidateForExecution(&result), 1) << c.count;
    EXPECT_EQ(result, kManufactureOrdersAccepted) << c.count;
    EXPECT_EQ(Shares(*order), c.shares) << c.count;
  }
}

// A run of 3 needs 3 x 1 = 3 of free maintenance. Room equal to the need is enough, 2 is refused,
// and a negative figure is refused like any other shortage. The run is refused as a whole, not cut
// down to the units that would fit.
TEST_F(ManufactureOrdersTest, ARunNeedsMaintenanceRoomForEveryUnit) {
  ManuMgr* manager = Training(world_.Home());
  world_.AddFacilities(world_.Home(), bq::kTrainingFacility, 1);
  struct Case {
    const char* what;
    int32_t room;
    CheckResult verdict;
  };
  // Three regiments of upkeep 1 each.
  const Case cases[] = {{"exactly the room", 3, kManufactureOrdersAccepted},
                        {"one unit's upkeep short", 2, kManufactureOrdersNoMaintenanceRoom},
                        {"a side already in shortfall", -5, kManufactureOrdersNoMaintenanceRoom}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world_.SetFreeMaintenance(1, c.room);
    std::unique_ptr<ManufactureOrder212> order = Build({manager}, bq::kRegiment, 3);
    CheckResult result;
    order->ValidateForExecution(&result);
    EXPECT_EQ(result, c.verdict);
  }
}

// Whatever a peer's order names, only a type of the manager's own line that its side may field, in a
// bounded count, from the manager's own side, gets as far as a placement.
TEST_F(ManufactureOrdersTest, TheProductRuleRefusesWhatTheLineCannotBuild) {
  world_.AddFacilities(world_.Home(), bq::kTrainingFacility, 1);
  world_.AddFacilities(world_.Home(), bq::kConstructionFacility, 1);
  // Ample room, so that maintenance never decides a verdict here and each refusal comes from the
  // rule its case names.
  world_.SetFreeMaintenance(1, 100000);
  ManuMgr* training = Training(world_.Home());
  ManuMgr* yard = Yard(world_.Home());
  struct Case {
    const char* what;
    const ManuMgr* manager;
    int32_t order_type;
    TypeKey type;
    int32_t count;
    int32_t side;
    uint32_t id;
    CheckResult verdict;
  };
  // The bound itself belongs to the command, so the case beyond it is written as most + 1 and
  // follows if the limit changes.
  const int32_t most = ManagerCommand::kMaxUnits;
  // The last two rows vary the message id alone: side 1 may send id 41 but not 2000000003, which
  // belongs to side 2's range. The other rows leave the id at 0, which is accepted.
  const Case cases[] = {
      {"a regiment", training, 0x212, bq::kRegiment, 2, 1, 0, kManufactureOrdersAccepted},
      {"a battery", yard, 0x210, bq::kBattery, 1, 1, 0, kManufactureOrdersAccepted},
      {"no units", training, 0x212, bq::kRegiment, 0, 1, 0, GeneralManufactureOrders(kReasonNothingToOrder)},
      {"a negative count", training, 0x212, bq::kRegiment, -3, 1, 0, GeneralManufactureOrders(kReasonNothingToOrder)},
      {"beyond the bound", training, 0x212, bq::kRegiment, most + 1, 1, 0, GeneralManufactureOrders(kReasonTooManyObjects)},
      {"the headquarters", yard, 0x210, bq::kHeadquarters, 1, 1, 0, kNotBuildable},
      {"another line's type", training, 0x212, bq::kCruiser, 1, 1, 0, kNotBuildable},
      {"the other side's regiment", training, 0x212, bq::kEnemyRegiment, 1, 1, 0, kNotBuildable},
      {"a type without a record", training, 0x212, TypeKey::Make(0x10, 77), 1, 1, 0, kNotBuildable},
      {"a fleet", training, 0x212, bq::kFleet, 1, 1, 0, kNotBuildable},
      {"a character", training, 0x212, TypeKey::Make(0x30, 1), 1, 1, 0, kNotBuildable},
      {"another kind's order", training, 0x211, bq::kRegiment, 1, 1, 0, GeneralManufactureOrders(kReasonCommandNotAccepted)},
      {"the other side", training, 0x212, bq::kRegiment, 1, 2, 0, GeneralManufactureOrders(kReasonMixedAllegiance)},
      {"no side", training, 0x212, bq::kRegiment, 1, 3, 0, GeneralManufactureOrders(kReasonMixedAllegiance)},
      {"a side-2 id", training, 0x212, bq::kRegiment, 1, 1, 2000000003u, GeneralManufactureOrders(kReasonMixedAllegiance)},
      {"a side-1 id", training, 0x212, bq::kRegiment, 1, 1, 41, kManufactureOrdersAccepted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The order is made from its numeric type by the message factory, so one table can cover
    // several order kinds. They share ManufactureOrderBase, through which type and count are set.
    std::unique_ptr<MessageBase> message = CreatePlayerMessage(c.order_type);
    auto* order = dynamic_cast<ManufactureOrderBase*>(message.get());
    ASSERT_NE(order, nullptr);
    order->SetSide(c.side);
    order->SetMessageId(c.id);
    ASSERT_EQ(order->Objects().InsertValue(c.manager->GetKey(), 0), 1);
    order->SetProductType(c.type);
    order->SetCount(c.count);
    CheckResult result;
    // Both checks must give the same verdict. Validate alone already refuses these orders, so a
    // bad order is stopped before it comes to be carried out, and the later check must not let it
    // through either.
    order->Validate(&result);
    EXPECT_EQ(result, c.verdict);
    order->ValidateForExecution(&result);
    EXPECT_EQ(result, c.verdict);
  }
}

// The order menu offers "Build here" by an order whose window has yet to choose what and how many: that
// order passes, and only a completed one can be carried out.
TEST_F(ManufactureOrdersTest, AnOrderWithoutItsProductYetIsOfferedButNotCarriedOut) {
  world_.AddFacilities(world_.Home(), bq::kTrainingFacility, 1);
  world_.SetFreeMaintenance(1, 100);
  std::unique_ptr<MessageBase> message = CreatePlayerMessage(0x212);
  auto* order = dynamic_cast<ManufactureOrderBase*>(message.get());
  ASSERT_NE(order, nullptr);
  // Neither type nor count is set. The missing type is what lets the order pass Validate: in the
  // product rule test a regiment order with a count of 0 is refused there with the very reason
  // this one gets only at execution.
  order->SetSide(1);
  ASSERT_EQ(order->Objects().InsertValue(Training(world_.Home())->GetKey(), 0), 1);
  CheckResult result;
  EXPECT_EQ(order->Validate(&result), 1);
  EXPECT_EQ(result, kManufactureOrdersAccepted);
  order->ValidateForExecution(&result);
  EXPECT_EQ(result, GeneralManufactureOrders(kReasonNothingToOrder));
  // Another side's queue is refused before the product is looked at.
  order->SetSide(2);
  EXPECT_EQ(order->Validate(&result), 0);
  EXPECT_EQ(result, GeneralManufactureOrders(kReasonMixedAllegiance));
}

TEST_F(ManufactureOrdersTest, TroopsAreNotDeliveredToAnotherSidesPlace) {
  ManuMgr* manager = Training(world_.Home());
  world_.AddFacilities(world_.Home(), bq::kTrainingFacility, 1);
  world_.SetFreeMaintenance(1, 100);
  // The destination is set straight on the manager, without a destination order, so the refusal
  // below is the build order's own: it looks at where the manager would send the new troops, not
  // just at who owns the manager.
  ASSERT_EQ(manager->SetTargetKey(world_.Enemy()->GetKey(), NotifyContext()), 1);
  CheckResult result;
  Build({manager}, bq::kRegiment, 1)->ValidateForExecution(&result);
  EXPECT_EQ(result, GeneralManufactureOrders(kReasonNotMovingSide));
}

TEST_F(ManufactureOrdersTest, AnAcceptedRunIsBuiltByTheManager) {
  ManuMgr* manager = Training(world_.Home());
  world_.AddFacilities(world_.Home(), bq::kTrainingFacility, 2);
  world_.SetFreeMaintenance(1, 100);
  // Run takes the order over and carries it out through the game's queues. The three units exist
  // as objects from then on, before they are finished: each names the manager as its builder and
  // stands at the manager's system, which is still its destination.
  world_.Run(Build({manager}, bq::kRegiment, 3));
  EXPECT_EQ(manager->GetRemainingGameObjCount(), 3);
  ASSERT_EQ(manager->GetQueueKeys().Size(), 3u);
  for (const auto& [key, node] : manager->GetQueueKeys().GetItems()) {
    const GameObj* unit = FindObject(key);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->GetBuilderKey(), manager->GetKey());
    EXPECT_EQ(unit->GetParent(), world_.Home());
  }
  // Cancelled again by the cancel order.
  std::unique_ptr<Order213> cancel = world_.NewOrder<Order213>(1);
  // The cancel order names the manager and no product or count, and it empties the whole queue.
  ASSERT_EQ(cancel->Objects().InsertValue(manager->GetKey(), 0), 1);
  world_.Run(std::move(cancel));
  EXPECT_EQ(manager->GetRemainingGameObjCount(), 0);
}

// The manufacture dialog's questions: what the line offers the side, and what a run would cost.
TEST_F(ManufactureOrdersTest, TheDialogListsTheLinesTypesAndEstimatesARun) {
  ManuMgr* manager = Training(world_.Home());
  world_.AddFacilities(world_.Home(), bq::kTrainingFacility, 2);
  world_.SetFreeMaintenance(1, 100);
  std::unique_ptr<ManufactureOrder212> order = Build({manager}, bq::kRegiment, 3);
  StatusIdMap list;
  CheckResult result;
  // The list depends on both the line and the side: the side's own regiment is in it, the enemy's
  // regiment fails on side, and the cruiser belongs to another line.
  ASSERT_EQ(order->ListBuildableTypes(&list, &result), 1);
  std::vector<TypeKey> types;
  for (const auto& [id, node] : list.GetItems()) types.push_back(static_cast<const ObjectNameNode&>(*node).GetTypeKey());
  EXPECT_NE(std::find(types.begin(), types.end(), bq::kRegiment), types.end());
  EXPECT_EQ(std::find(types.begin(), types.end(), bq::kEnemyRegiment), types.end());
  EXPECT_EQ(std::find(types.begin(), types.end(), bq::kCruiser), types.end());

  // All four start at -1, which none of the checks below accepts, so an output that Estimate left
  // unwritten would fail the test.
  int32_t maintenance = -1;
  int32_t points = -1;
  int32_t build_days = -1;
  int32_t delivery_days = -1;
  ASSERT_EQ(order->Estimate(&maintenance, &points, &build_days, &delivery_days, &result), 1);
  EXPECT_EQ(result, kManufactureOrdersAccepted);
  // Upkeep 1 and cost 4 a regiment.
  EXPECT_EQ(maintenance, 3);
  // Three regiments at upkeep 1 and cost 4 come to 3 and 12: both figures are for the whole run,
  // not for one unit.
  EXPECT_EQ(points, 12);
  EXPECT_GT(build_days, 0);
  EXPECT_GE(delivery_days, 0);

  // This type has no record, so there is nothing to reckon with. Estimate fails with a general
  // reason, not the "not buildable" verdict that validation gives the same type, and it sets
  // maintenance back to 0 so that the earlier 3 does not linger.
  order->SetProductType(TypeKey::Make(0x10, 77));
  EXPECT_EQ(order->Estimate(&maintenance, &points, &build_days, &delivery_days, &result), 0);
  EXPECT_EQ(result, GeneralManufactureOrders(kReasonCheckFailed));
  EXPECT_EQ(maintenance, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Destination

TEST_F(ManufactureOrdersTest, TheDestinationMustSuitTheManagersProducts) {
  ManuMgr* yard = Yard(world_.Home());
  ManuMgr* training = Training(world_.Home());
  world_.AddFacilities(world_.Home(), bq::kTrainingFacility, 1);
  world_.SetFreeMaintenance(1, 100);
  struct Case {
    const char* what;
    const ManuMgr* manager;
    ObjectKey destination;
    CheckResult verdict;
  };
  const ObjectKey second = world_.Second()->GetKey();
  const Case cases[] = {
      {"a yard to its side's system", yard, second, kManufactureOrdersAccepted},
      {"training to its side's system", training, second, kManufactureOrdersAccepted},
      {"a yard to the other side's system", yard, world_.Enemy()->GetKey(), GeneralManufactureOrders(kReasonOtherAllegiance)},
      {"a yard to a manager", yard, training->GetKey(), GeneralManufactureOrders(kReasonNoRoom)},
      {"training to a manager", training, yard->GetKey(), GeneralManufactureOrders(kReasonNoRoom)},
      // The manager's rule judges only the manager (the menu offers the order before a place is picked): a
      // place that does not exist is the order's own refusal.
      {"a place that does not exist", training, ObjectKey::Make(0x90, 0x7FFF), GeneralManufactureOrders(kReasonTargetGone)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<DestinationOrder> order = world_.NewOrder<DestinationOrder>(1);
    ASSERT_EQ(order->Objects().InsertValue(c.manager->GetKey(), 0), 1);
    order->SetTarget(c.destination);
    CheckResult result;
    order->ValidateForExecution(&result);
    EXPECT_EQ(result, c.verdict);
  }

  // Accepted, the products go there from now on.
  std::unique_ptr<DestinationOrder> order = world_.NewOrder<DestinationOrder>(1);
  ASSERT_EQ(order->Objects().InsertValue(training->GetKey(), 0), 1);
  order->SetTarget(second);
  world_.Run(std::move(order));
  EXPECT_EQ(training->GetTargetKey(), second);
}

TEST_F(ManufactureOrdersTest, ADestinationOrderMovesTheUnitsUnderConstruction) {
  ManuMgr* training = Training(world_.Home());
  world_.AddFacilities(world_.Home(), bq::kTrainingFacility, 1);
  world_.SetFreeMaintenance(1, 100);
  world_.Run(Build({training}, bq::kRegiment, 2));
  ASSERT_EQ(training->GetRemainingGameObjCount(), 2);

  // Troops under way to the other side's system are refused.
  std::unique_ptr<DestinationOrder> enemy = world_.NewOrder<DestinationOrder>(1);
  ASSERT_EQ(enemy->Objects().InsertValue(training->GetKey(), 0), 1);
  enemy->SetTarget(world_.Enemy()->GetKey());
  CheckResult result;
  enemy->ValidateForExecution(&result);
  // The reason differs from the yard's in the test above: the yard, with nothing queued, is
  // refused over the system's allegiance, while here it is the troops being built that may not go
  // there.
  EXPECT_EQ(result, GeneralManufactureOrders(kReasonNotMovingSide));

  std::unique_ptr<DestinationOrder> order = world_.NewOrder<DestinationOrder>(1);
  ASSERT_EQ(order->Objects().InsertValue(training->GetKey(), 0), 1);
  order->SetTarget(world_.Second()->GetKey());
  ASSERT_EQ(order->ValidateForExecution(&result), 1);
  ASSERT_EQ(result, kManufactureOrdersAccepted);
  // One manager makes one command, with an entry for each of its two queued units. The reference
  // points into the order's own command, so it must be read before Run takes the order away.
  const auto& entries = static_cast<const DestinationCommand*>(order->Commands()->First())->Entries();
  EXPECT_EQ(entries.Size(), 2u);
  world_.Run(std::move(order));
  for (const auto& [key, node] : training->GetQueueKeys().GetItems()) {
    const GameObj* unit = FindObject(key);
    ASSERT_NE(unit, nullptr);
    // Both outcomes count as moved, since a unit may already stand in the new system or still be
    // travelling there.
    EXPECT_TRUE(unit->GetParent() == world_.Second() || unit->GetEnroute()) << key.Value();
  }
  EXPECT_EQ(training->GetTargetKey(), world_.Second()->GetKey());
}

TEST_F(ManufactureOrdersTest, ADestinationChangesNothingOnlyWhenEveryManagerAlreadySendsItsProductsThere) {
  ManuMgr* training = Training(world_.Home());
  ManuMgr* yard = Yard(world_.Home());
  world_.AddFacilities(world_.Home(), bq::kTrainingFacility, 1);
  world_.SetFreeMaintenance(1, 100);
  const ObjectKey home = world_.Home()->GetKey();
  const ObjectKey second = world_.Second()->GetKey();
  // A manager's products go to its own system until a destination order sends them elsewhere.
  ASSERT_EQ(training->GetTargetKey(), home);
  auto order_of = [&](std::vector<const ManuMgr*> managers, ObjectKey destination) {
    std::unique_ptr<DestinationOrder> order = world_.NewOrder<DestinationOrder>(1);
    for (const ManuMgr* manager : managers) EXPECT_EQ(order->Objects().InsertValue(manager->GetKey(), 0), 1);
    order->SetTarget(destination);
    return order;
  };
  EXPECT_TRUE(order_of({training}, home)->ChangesNothing());
  EXPECT_FALSE(order_of({training}, second)->ChangesNothing());
  // An order without managers does not count as changing nothing. A plain "all managers already
  // send there" test would be true for an empty list, so the empty case needs its own answer.
  EXPECT_FALSE(order_of({}, home)->ChangesNothing());

  world_.Run(order_of({training}, second));
  ASSERT_EQ(training->GetTargetKey(), second);
  EXPECT_TRUE(order_of({training}, second)->ChangesNothing());
  EXPECT_FALSE(order_of({training}, home)->ChangesNothing());
  // One manager that would change is enough for the order to do something.
  EXPECT_FALSE(order_of({training, yard}, second)->ChangesNothing());
}

// ---------------------------------------------------------------------------------------------------------
// Rename and hold

TEST_F(ManufactureOrdersTest, RenameOrdersNameOneShipyardsProduct) {
  ManuMgr* shipyard = Shipyard(world_.Home());
  ManuMgr* training = Training(world_.Home());
  struct Case {
    const char* what;
    std::vector<const ManuMgr*> managers;
    std::string text;
    CheckResult verdict;
  };
  // The rows also fix the order of the checks. The same shipyard, with no product to name, is used
  // in the last two: a short name is refused for the missing product, but a name one character
  // over the limit is refused for its length, so length is judged first.
  const Case cases[] = {
      {"two managers", {shipyard, Shipyard(world_.Second())}, "Vigil", GeneralManufactureOrders(kReasonTooManyObjects)},
      {"not a shipyard", {training}, "Vigil", GeneralManufactureOrders(kReasonCommandNotAccepted)},
      {"no product", {shipyard}, "Vigil", CheckResult{kManuMgrDomain, kNoProductReason}},
      {"a name too long", {shipyard}, std::string(ManagerRenameCommand::kMaxNameLength + 1, 'x'),
       CheckResult{kManuMgrDomain, kNameTooLongReason}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<RenameOrder215> order = world_.NewOrder<RenameOrder215>(1);
    for (const ManuMgr* manager : c.managers) ASSERT_EQ(order->Objects().InsertValue(manager->GetKey(), 0), 1);
    order->SetText(c.text);
    CheckResult result;
    order->ValidateForExecution(&result);
    EXPECT_EQ(result, c.verdict);
  }
}

TEST_F(ManufactureOrdersTest, OneHoldOrderHoldsAllOrReleasesAll) {
  std::vector<ManuMgr*> managers = {Yard(world_.Home()), Shipyard(world_.Home()), Training(world_.Home())};
  // The same order is sent each time and carries no wish to hold or release. What it does follows
  // from the state of the managers it names.
  const auto hold = [&] {
    std::unique_ptr<Order216> order = world_.NewOrder<Order216>(1);
    for (const ManuMgr* manager : managers) EXPECT_EQ(order->Objects().InsertValue(manager->GetKey(), 0), 1);
    world_.Run(std::move(order));
  };
  hold();
  for (const ManuMgr* manager : managers) EXPECT_NE(manager->GetReserved(), 0);
  // Freeing the first and third directly leaves the shipyard alone on hold. With none of the three
  // held, the order held all; with one held it must release all, and not flip each manager
  // separately, which would hold two and free one.
  ASSERT_EQ(managers[0]->SetReserved(0, NotifyContext()), 1);
  ASSERT_EQ(managers[2]->SetReserved(0, NotifyContext()), 1);
  // One of three on hold: all three are released.
  hold();
  for (const ManuMgr* manager : managers) EXPECT_EQ(manager->GetReserved(), 0);
}

}  // namespace
}  // namespace qor

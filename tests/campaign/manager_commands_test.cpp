// The build-queue managers' commands on a new game: their saved forms, the manufacture command's entry,
// capacity and maintenance checks, and the destination command's checks of the listed units.
#include "sim/commands/manager_commands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/crc32.h"
#include "core/base/notify_context.h"
#include "core/base/save_stream.h"
#include "core/objects/game_obj.h"
#include "core/objects/object_registry.h"
#include "sim/orders/manufacture_orders.h"
#include "support/build_queue_game.h"
#include "world/manu_mgr.h"

namespace qor {
namespace {

namespace bq = test::build_queue;

constexpr CheckResult kAccepted = CheckResult::Accepted();
// Wraps a reason in the shared general form, so the tables can name just the reason. The two
// constants below carry a domain of their own, and comparing whole results therefore checks the
// domain as well as the reason.
constexpr CheckResult General(int32_t reason) { return CheckResult::General(reason); }
constexpr CheckResult kNotQueued{kManuMgrDomain, kNotQueuedReason};
constexpr CheckResult kNoMaintenanceRoom{0xF3, kNoMaintenanceRoomReason};

// Creates the event through its type id, as a load from a stream would, and then reads the bytes
// into it. Null means the factory gave no T, and the answer is then left untouched. A failed Load
// still returns the object, so a caller can look at what the failure left behind and must check
// the answer itself.
template <class T>
std::unique_ptr<T> Loaded(const std::vector<uint8_t>& bytes, int32_t* answer) {
  std::unique_ptr<EventBase> event = CreateEvent(T::kTypeId);
  auto* typed = dynamic_cast<T*>(event.get());
  if (typed == nullptr) return nullptr;
  io::MemoryReader reader(bytes);
  *answer = typed->Load(reader);
  // Ownership passes from the base pointer to the typed one. Without the release both would delete
  // the same object.
  event.release();
  return std::unique_ptr<T>(typed);
}

// Gives the saved form as a vector of its own, because the span refers to the writer, which ends
// with this function. Comparing these bytes stands in for comparing the commands field by field.
std::vector<uint8_t> SavedBytes(const EventBase& event) {
  io::MemoryWriter writer(1 << 16);
  EXPECT_EQ(event.Save(writer), 1);
  const auto span = writer.GetBytes();
  return {span.begin(), span.end()};
}

// Runs the event's own checksum over a fresh Crc32, so two results can be compared without an
// earlier event's data mixed in.
uint32_t CrcOf(const EventBase& event) {
  Crc32 crc;
  event.Checksum(crc);
  return crc.Value();
}

class ManagerCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the world
    // and the manager without checking them again.
    ASSERT_EQ(world_.ok(), 1);
    training_ = test::BuildQueueGame::Manager(world_.Home(), 0xA4);
    ASSERT_NE(training_, nullptr);
    world_.AddFacilities(world_.Home(), bq::kTrainingFacility, 1);
  }

  // A manufacture command of the training manager's order for the entries.
  ManufactureCommand Manufacture(const std::vector<std::pair<ObjectKey, TypeKey>>& entries,
                                 int32_t order_type = 0x212, int32_t side = 1) const {
    // The origin carries the order type and side that validation judges, and each entry pairs a
    // carrier with a type key stored as a signed integer. The insertions use EXPECT because
    // gtest's ASSERT macros need a function returning void.
    ManufactureCommand command;
    command.SetTarget(training_->GetKey());
    command.SetOrigin(test::BuildQueueGame::Origin(order_type, side));
    for (const auto& [carrier, type] : entries) {
      EXPECT_EQ(command.Entries().InsertPair(carrier, static_cast<int32_t>(type.Value())), 1);
    }
    return command;
  }

  // Repeats one and the same pair, so a run of several units depends on the entries accepting a
  // carrier more than once. Carrier and type are valid ones; only the count varies.
  std::vector<std::pair<ObjectKey, TypeKey>> Regiments(int32_t count) const {
    return std::vector<std::pair<ObjectKey, TypeKey>>(static_cast<std::size_t>(count),
                                                     {world_.Home()->GetKey(), bq::kRegiment});
  }

  // A run of regiments under way at the home system.
  void StartRun(int32_t count) {
    // The room must be set before the order runs. At an upkeep of one per regiment, which the
    // maintenance cases below bear out, 100 is ample for the small runs started here.
    world_.SetFreeMaintenance(1, 100);
    std::unique_ptr<ManufactureOrder212> order = world_.NewOrder<ManufactureOrder212>(1);
    ASSERT_EQ(order->Objects().InsertValue(training_->GetKey(), 0), 1);
    order->SetProductType(bq::kRegiment);
    order->SetCount(count);
    world_.Run(std::move(order));
    // This ASSERT leaves only StartRun, not the test that called it, so a test must still check
    // the queue before indexing into it.
    ASSERT_EQ(training_->GetRemainingGameObjCount(), count);
  }

  // The destination travels in the origin while the entries pair a carrier with a unit. The two
  // can therefore disagree, and a command may have a destination with no entries at all.
  DestinationCommand Destination(ObjectKey destination, const std::vector<std::pair<ObjectKey, ObjectKey>>& entries,
                                 int32_t order_type = 0x214) const {
    DestinationCommand command;
    command.SetTarget(training_->GetKey());
    command.SetOrigin(test::BuildQueueGame::Origin(order_type, 1, destination));
    for (const auto& [carrier, unit] : entries) EXPECT_EQ(command.Entries().InsertPair(carrier, unit), 1);
    return command;
  }

  test::BuildQueueGame world_;
  // Borrowed from the world above and never deleted here; SetUp fills it in before each test.
  ManuMgr* training_ = nullptr;
};

TEST_F(ManagerCommandsTest, EachCommandKeepsItsFieldsThroughCloneAndSavedForm) {
  ManufactureCommand manufacture = Manufacture(Regiments(2));
  // The manager's own key serves as the unit here. That is enough for a test of the saved form,
  // since this command is never validated or executed.
  DestinationCommand destination = Destination(world_.Second()->GetKey(), {{world_.Second()->GetKey(), training_->GetKey()}});
  ManagerRenameCommand rename;
  rename.SetOrigin(test::BuildQueueGame::Origin(0x215, 1));
  rename.SetName("Vigil");
  ManagerCommand216 hold;
  hold.SetOrigin(test::BuildQueueGame::Origin(0x216, 1));
  hold.SetValue(1);
  ManagerCommand213 cancel;
  cancel.SetOrigin(test::BuildQueueGame::Origin(0x213, 1));
  const std::vector<const EventBase*> commands = {&manufacture, &destination, &rename, &hold, &cancel};
  for (const EventBase* command : commands) {
    SCOPED_TRACE(command->TypeId());
    const std::vector<uint8_t> bytes = SavedBytes(*command);
    std::unique_ptr<EventBase> copy = CreateEvent(command->TypeId());
    ASSERT_NE(copy, nullptr);
    io::MemoryReader reader(bytes);
    ASSERT_EQ(copy->Load(reader), 1);
    // Load must consume exactly what Save wrote. Bytes left over would mean that the two disagree
    // about the layout even though Load reported success.
    EXPECT_EQ(reader.AtEnd(), 1);
    EXPECT_EQ(SavedBytes(*copy), bytes);
    EXPECT_EQ(SavedBytes(*command->Clone()), bytes);
    EXPECT_EQ(CrcOf(*copy), CrcOf(*command));
    // Cut short, the form fails.
    const std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1);
    std::unique_ptr<EventBase> partial = CreateEvent(command->TypeId());
    io::MemoryReader short_reader(cut);
    EXPECT_EQ(partial->Load(short_reader), 0);
  }
  // The name is not checksummed.
  ManagerRenameCommand other = rename;
  // The copy differs from the original in its name alone, so the equal checksums and unequal bytes
  // below can be put down to the name.
  other.SetName("Bastion");
  EXPECT_EQ(CrcOf(other), CrcOf(rename));
  EXPECT_NE(SavedBytes(other), SavedBytes(rename));
}

TEST_F(ManagerCommandsTest, ASavedCommandListingMoreUnitsThanAnyRunFailsToLoad) {
  ManufactureCommand command = Manufacture(Regiments(ManagerCommand::kMaxUnits + 1));
  // Starts at a value that Load is not expected to give, so the check for 0 cannot pass on an
  // answer that was never written.
  int32_t answer = -1;
  std::unique_ptr<ManufactureCommand> loaded = Loaded<ManufactureCommand>(SavedBytes(command), &answer);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(answer, 0);
  // The refusal must also leave no entries behind, not a list filled up to the limit.
  EXPECT_TRUE(loaded->Entries().Empty());
}

// The run's upkeep is compared with the side's free maintenance in 64 bits: exactly enough passes, and a
// side that already uses more than it has builds nothing (an unsigned difference would let it).
TEST_F(ManagerCommandsTest, TheRunsUpkeepMustFitTheFreeMaintenance) {
  struct Case {
    const char* what;
    int32_t units;
    int32_t room;
    CheckResult verdict;
  };
  // Each regiment counts for one: 4 units fit a room of 4, 5 do not, and 1 exceeds both 0 and -3.
  // Read as unsigned 32 bits, -3 would be 4294967293 and the last case would pass.
  const Case cases[] = {{"exactly the room", 4, 4, kAccepted},
                        {"one unit more", 5, 4, kNoMaintenanceRoom},
                        {"no room", 1, 0, kNoMaintenanceRoom},
                        {"a side in shortfall", 1, -3, kNoMaintenanceRoom}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world_.SetFreeMaintenance(1, c.room);
    ManufactureCommand command = Manufacture(Regiments(c.units));
    CheckResult result;
    // The return value says that the checks could be made, not that the command passed. It is 1
    // for the refused cases too, and the verdict is in the result.
    EXPECT_EQ(command.ValidateForExecution(&result), 1);
    EXPECT_EQ(result, c.verdict);
  }
}

TEST_F(ManagerCommandsTest, EntriesOutsideTheUnitsSkipTheMaintenanceTest) {
  // With a shortfall of 10 a single regiment would be refused, so acceptance of the two fleets
  // shows that the upkeep comparison was not applied to them.
  world_.SetFreeMaintenance(1, -10);
  ManufactureCommand command = Manufacture({{world_.Home()->GetKey(), bq::kFleet}, {world_.Home()->GetKey(), bq::kFleet}});
  CheckResult result;
  EXPECT_EQ(command.ValidateForExecution(&result), 1);
  EXPECT_EQ(result, kAccepted);
}

// The entries come from the order on this computer; a command made or loaded otherwise is held to the
// same rules before the manager builds anything.
TEST_F(ManagerCommandsTest, AManufactureCommandRefusesEntriesItCouldNotHaveBeenGiven) {
  // Room enough that maintenance decides none of the cases, including the one with the full
  // kMaxUnits regiments.
  world_.SetFreeMaintenance(1, 100000);
  const ObjectKey home = world_.Home()->GetKey();
  struct Case {
    const char* what;
    std::vector<std::pair<ObjectKey, TypeKey>> entries;
    int32_t order_type;
    int32_t side;
    CheckResult verdict;
  };
  // The refused rows each depart from an accepted command in one respect, so the reason can be
  // traced to it. The limit is tried from both sides: kMaxUnits passes and one more is refused.
  const std::vector<Case> cases = {
      {"two regiments", Regiments(2), 0x212, 1, kAccepted},
      {"another order's command", Regiments(1), 0x213, 1, General(kReasonCommandNotAccepted)},
      {"another kind's order", Regiments(1), 0x211, 1, General(kReasonCommandNotAccepted)},
      {"the other side", Regiments(1), 0x212, 2, General(kReasonMixedAllegiance)},
      {"two types", {{home, bq::kRegiment}, {home, bq::kFighters}}, 0x212, 1, General(kReasonCommandNotAccepted)},
      {"as many units as a run may build", Regiments(ManagerCommand::kMaxUnits), 0x212, 1, kAccepted},
      {"too many units", Regiments(ManagerCommand::kMaxUnits + 1), 0x212, 1, General(kReasonTooManyObjects)},
      {"a missing carrier", {{ObjectKey::Make(0x90, 0x7FFF), bq::kRegiment}}, 0x212, 1, General(kReasonTargetGone)},
      {"the other side's carrier", {{world_.Enemy()->GetKey(), bq::kRegiment}}, 0x212, 1,
       General(kReasonNotMovingSide)},
      {"a carrier outside the region", {{world_.Second()->GetKey(), bq::kRegiment}}, 0x212, 1,
       General(kReasonNoRoom)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ManufactureCommand command = Manufacture(c.entries, c.order_type, c.side);
    CheckResult result;
    command.ValidateForExecution(&result);
    EXPECT_EQ(result, c.verdict);
    // A refused command builds nothing.
    const int32_t before = training_->GetRemainingGameObjCount();
    // Only refused commands are executed. An accepted one would start a run on the manager that
    // all the rows share and change the starting point of the rows after it.
    if (result.IsRefused()) {
      command.Execute();
      world_.Drain();
      EXPECT_EQ(training_->GetRemainingGameObjCount(), before);
    }
  }
}

TEST_F(ManagerCommandsTest, ADestinationForAManagerWithoutARunNeedsNoRouteCheck) {
  // The premise of the test: nothing is queued, so an empty entry list is complete and the
  // destination alone is judged.
  ASSERT_EQ(training_->GetRemainingGameObjCount(), 0);
  DestinationCommand command = Destination(world_.Second()->GetKey(), {});
  CheckResult result;
  EXPECT_EQ(command.ValidateForExecution(&result), 1);
  EXPECT_EQ(result, kAccepted);
  command.Execute();
  EXPECT_EQ(training_->GetTargetKey(), world_.Second()->GetKey());
}

TEST_F(ManagerCommandsTest, ADestinationCommandMovesOnlyTheManagersOwnUnitsUnderConstruction) {
  StartRun(2);
  std::vector<ObjectKey> queued;
  for (const auto& [key, node] : training_->GetQueueKeys().GetItems()) queued.push_back(key);
  // Guards the indexing of queued[0] and queued[1] below, also when StartRun has failed, since its
  // ASSERT does not end this test.
  ASSERT_EQ(queued.size(), 2u);
  const ObjectKey second = world_.Second()->GetKey();
  // A unit the manager is not building: one of the other side's.
  GameObj* finished = world_.Enemy()->CreateChild(bq::kEnemyRegiment, 2, NotifyContext(), 1, 1);
  ASSERT_NE(finished, nullptr);
  struct Case {
    const char* what;
    ObjectKey destination;
    std::vector<std::pair<ObjectKey, ObjectKey>> entries;
    int32_t order_type;
    CheckResult verdict;
  };
  // Listing queued units is not enough: a repeat is refused, and so are three entries against a
  // queue of two. The manager's key appears in both places, as a unit, where it is not queued, and
  // as the destination, where the answer is kReasonNoRoom.
  const std::vector<Case> cases = {
      {"both units", second, {{second, queued[0]}, {second, queued[1]}}, 0x214, kAccepted},
      {"another order's command", second, {{second, queued[0]}}, 0x216, General(kReasonCommandNotAccepted)},
      {"a unit listed twice", second, {{second, queued[0]}, {second, queued[0]}}, 0x214, kNotQueued},
      {"more units than queued", second, {{second, queued[0]}, {second, queued[1]}, {second, queued[1]}}, 0x214,
       kNotQueued},
      {"a unit of no queue", second, {{second, finished->GetKey()}}, 0x214, kNotQueued},
      {"a missing destination", ObjectKey::Make(0x90, 0x7FFF), {}, 0x214, General(kReasonTargetGone)},
      {"a manager as destination", second, {{second, training_->GetKey()}}, 0x214, kNotQueued},
      {"a destination of no kind", training_->GetKey(), {}, 0x214, General(kReasonNoRoom)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DestinationCommand command = Destination(c.destination, c.entries, c.order_type);
    CheckResult result;
    // The commands are validated but not executed, so every row meets the same two queued units
    // and the same manager.
    command.ValidateForExecution(&result);
    EXPECT_EQ(result, c.verdict);
  }
}

TEST_F(ManagerCommandsTest, TheHoldCommandIsSatisfiedWhileTheManagerIsOnHold) {
  ManagerCommand216 command;
  command.SetTarget(training_->GetKey());
  command.SetOrigin(test::BuildQueueGame::Origin(0x216, 1));
  command.SetValue(1);
  // Checked before execution as well, so that the later 1 is shown to come from the hold and not
  // from a constant answer.
  EXPECT_EQ(command.IsSatisfied(), 0);
  CheckResult result;
  ASSERT_EQ(command.ValidateForExecution(&result), 1);
  ASSERT_EQ(result, kAccepted);
  command.Execute();
  EXPECT_EQ(training_->GetReserved(), 1);
  EXPECT_EQ(command.IsSatisfied(), 1);
  // A key of another kind is no manager: the checks cannot be made.
  command.SetTarget(world_.Home()->GetKey());
  // Here the return value is 0, unlike a refusal, which returns 1 with a reason. The same command
  // was satisfied a moment ago, so the answer follows the current target.
  EXPECT_EQ(command.Validate(&result), 0);
  EXPECT_EQ(command.IsSatisfied(), 0);
}

}  // namespace
}  // namespace qor

// The advisor's tasks over a real galaxy: the destination requests of task 23, its manager search and the
// dialog it opens, the production facility task's orders, the serving budget, switching and the saved form.
#include "ai/tasks/advisor_tasks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "ai/advisor_services.h"
#include "ai/advisor_world_model.h"
#include "core/base/save_stream.h"
#include "core/objects/typed_lookup.h"
#include "sim/order_base.h"
#include "sim/orders/manufacture_orders.h"
#include "support/ai_galaxy_builder.h"
#include "support/fake_advisor.h"
#include "support/test_notify_context.h"
#include "world/cap_ship.h"
#include "world/character.h"
#include "world/fleet.h"
#include "world/manu_mgr.h"
#include "world/sector.h"
#include "world/side.h"
#include "world/system.h"

namespace qor {
namespace {

using test::ai_galaxy::kConstructionYard;
using test::ai_galaxy::kShipyard;
using test::ai_galaxy::kTrainingFacility;

constexpr CheckResult kForeignTarget = CheckResult::General(0x24);
constexpr CheckResult kNotADestination = CheckResult::General(0x27);
constexpr CheckResult kNoBuilder{0xA0, 3};

std::vector<uint8_t> SavedAdvisor(const AdvisorTaskSet& set) {
  io::MemoryWriter writer(1 << 12);
  EXPECT_EQ(set.Save(writer), 1);
  const auto span = writer.GetBytes();
  return std::vector<uint8_t>(span.begin(), span.end());
}

ObjectKey OnlyObject(const OrderBase& order) {
  const auto& items = order.Objects().GetItems();
  return items.size() == 1 ? items.begin()->first : ObjectKey();
}

class AdvisorTasksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    galaxy_ = std::make_unique<test::AiGalaxyBuilder>();
    ASSERT_EQ(galaxy_->ok(), 1);
    model_.SetSide(1);
    set_.SetSide(1);
    set_.SetUp(&model_, &advisor_);
    ASSERT_NE(set_.Task23(), nullptr);
  }
  void TearDown() override { galaxy_.reset(); }

  // The advisor's picture of the galaxy as it stands: the model built or rescanned to the end of a pass.
  void Scan() {
    for (int32_t call = 0; call < 10000; ++call) {
      if (model_.RefreshStep() == 1) return;
    }
    FAIL() << "the advisor's model never finished a pass";
  }

  // A quiet system of the side in the free sector: loyal, so no uprising stops its facilities.
  System* OwnSystem(int32_t slot) {
    System* system = galaxy_->SystemAt(2, slot);
    EXPECT_EQ(galaxy_->SetControl(system, 1), 1);
    EXPECT_EQ(galaxy_->SetLoyalty(system, 1, 90), 1);
    EXPECT_EQ(galaxy_->SetUprising(system, 0), 1);
    return system;
  }

  // A facility placed after the advisor's first scan: the advisor learns of it as from its notice.
  void Place(System* system, TypeKey facility) {
    const GameObj* placed = galaxy_->AddFacility(system, facility, 1);
    ASSERT_NE(placed, nullptr);
    model_.NoteObjectLocation(placed->GetKey());
  }

  ObjectKey ManagerKey(const System* system, int32_t kind) {
    const System* view = FindSystemView(1, system->GetKey());
    const ManuMgr* manager = view != nullptr ? view->FindManuMgr(kind) : nullptr;
    return manager != nullptr ? manager->GetKey() : ObjectKey();
  }

  int32_t Serve() { return set_.Serve(advisor_, &order_count_); }

  std::unique_ptr<test::AiGalaxyBuilder> galaxy_;
  AdvisorWorldModel model_;
  test::FakeAdvisor advisor_;
  AdvisorTaskSet set_;
  int32_t order_count_ = 0;
};

// Every request takes a system destination except one for troops at a system neither the side's nor
// reachable by its fleets: the advisor is shown a destination order for it with (1, 0x24), the request
// is cancelled and nothing is ordered.
TEST_F(AdvisorTasksTest, ATroopRequestAtAForeignSystemWithoutOwnFleetsIsRefused) {
  System* own = OwnSystem(0);
  System* foreign = galaxy_->SystemAt(2, 1);
  System* foreign_with_fleet = galaxy_->SystemAt(2, 2);
  System* neutral = galaxy_->SystemAt(2, 3);
  ASSERT_EQ(galaxy_->SetControl(foreign, 2), 1);
  ASSERT_EQ(galaxy_->SetControl(foreign_with_fleet, 2), 1);
  ASSERT_EQ(galaxy_->SetControl(neutral, 3), 1);
  ASSERT_NE(galaxy_->AddFleet(foreign_with_fleet, 1), nullptr);
  Scan();
  struct Case {
    const char* what;
    int32_t kind;
    const System* system;
    bool accepted;
  };
  const Case cases[] = {
      {"troops, own system", AdvisorTask23::kTroops, own, true},
      {"troops, foreign system", AdvisorTask23::kTroops, foreign, false},
      {"troops, foreign system with an own fleet", AdvisorTask23::kTroops, foreign_with_fleet, true},
      {"troops, neither side's system", AdvisorTask23::kTroops, neutral, false},
      {"ships, foreign system", AdvisorTask23::kShips, foreign, true},
      {"facilities, foreign system", AdvisorTask23::kFacilities, foreign, true},
  };
  AdvisorTask23& task = *set_.Task23();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    advisor_.refusals.clear();
    task.SetState(AdvisorTaskBase::kOff);
    task.SetOrderKind(c.kind);
    task.SetDestination(c.system->GetKey());
    if (c.accepted) {
      EXPECT_TRUE(advisor_.refusals.empty());
      EXPECT_EQ(task.GetState(), AdvisorTaskBase::kIdle);
      EXPECT_EQ(task.GetOrderKind(), c.kind);
      EXPECT_EQ(task.GetDestinationKey(), c.system->GetKey());
      continue;
    }
    ASSERT_EQ(advisor_.refusals.size(), 1u);
    EXPECT_EQ(advisor_.refusals[0].order_type, DestinationOrder::kTypeId);
    EXPECT_EQ(advisor_.refusals[0].order_target, c.system->GetKey());
    EXPECT_EQ(advisor_.refusals[0].result, kForeignTarget);
    EXPECT_EQ(task.GetState(), AdvisorTaskBase::kOff);
    EXPECT_EQ(task.GetOrderKind(), AdvisorTask23::kNoOrder);
    EXPECT_FALSE(task.GetDestinationKey().IsValid());
    Serve();
    EXPECT_TRUE(advisor_.submitted.empty());
    EXPECT_EQ(advisor_.prepared, nullptr);
  }
}

// A fleet or a capital ship is a destination; a character or a facility is reported with (1, 0x27) and
// cancels the request; no pick at all cancels it quietly.
TEST_F(AdvisorTasksTest, ADestinationThatIsNoPlaceIsReportedAndCancelsTheRequest) {
  System* own = OwnSystem(0);
  Fleet* fleet = galaxy_->AddFleet(own, 1, 1);
  ASSERT_NE(fleet, nullptr);
  const GameObj* facility = galaxy_->AddFacility(own, kShipyard, 1);
  ASSERT_NE(facility, nullptr);
  const std::vector<Character*> characters = test::AiGalaxyBuilder::CharactersOf(1);
  ASSERT_FALSE(characters.empty());
  const GameObj* ship = galaxy_->AddShip(fleet, 1);
  ASSERT_NE(ship, nullptr);
  struct Case {
    const char* what;
    ObjectKey key;
    bool accepted;
    bool reported;
  };
  const Case cases[] = {
      {"a fleet", fleet->GetKey(), true, false},
      {"a capital ship", ship->GetKey(), true, false},
      {"a character", characters[0]->GetKey(), false, true},
      {"a facility", facility->GetKey(), false, true},
      {"nothing", ObjectKey(), false, false},
  };
  AdvisorTask23& task = *set_.Task23();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.key.IsValid() || !c.accepted);
    advisor_.refusals.clear();
    task.SetState(AdvisorTaskBase::kOff);
    task.SetOrderKind(AdvisorTask23::kShips);
    task.SetDestination(c.key);
    EXPECT_EQ(task.GetState(), c.accepted ? AdvisorTaskBase::kIdle : AdvisorTaskBase::kOff);
    EXPECT_EQ(task.GetOrderKind(), c.accepted ? AdvisorTask23::kShips : AdvisorTask23::kNoOrder);
    if (!c.reported) {
      EXPECT_TRUE(advisor_.refusals.empty());
      continue;
    }
    ASSERT_EQ(advisor_.refusals.size(), 1u);
    EXPECT_EQ(advisor_.refusals[0].order_type, 0);
    EXPECT_EQ(advisor_.refusals[0].result, kNotADestination);
  }
}

// A request finds the manager of its line nearest to the destination, sends the manager's output there,
// and on its next turn opens the manufacture dialog with an order of the line for that manager and the
// line's research family; the request then ends. None of its orders count against the budget.
TEST_F(AdvisorTasksTest, ARequestSendsTheNearestManagersOutputAndOpensTheDialogOfItsLine) {
  struct Case {
    const char* what;
    int32_t kind;
    TypeKey facility;
    int32_t manager_kind;
    int32_t order_type;
    int32_t family;
  };
  const Case cases[] = {
      {"facilities", AdvisorTask23::kFacilities, kConstructionYard, 1, ManufactureOrder210::kTypeId, 42},
      {"ships", AdvisorTask23::kShips, kShipyard, 0, ManufactureOrder211::kTypeId, 40},
      {"troops", AdvisorTask23::kTroops, kTrainingFacility, 2, ManufactureOrder212::kTypeId, 41},
  };
  System* destination = OwnSystem(9);
  for (int32_t i = 0; i < 3; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    System* yard = OwnSystem(i);
    Place(yard, c.facility);
    Scan();
    const ObjectKey manager = ManagerKey(yard, c.manager_kind);
    ASSERT_TRUE(manager.IsValid());
    advisor_ = test::FakeAdvisor();
    AdvisorTask23& task = *set_.Task23();
    task.SetOrderKind(c.kind);
    task.SetDestination(destination->GetKey());
    ASSERT_EQ(task.GetState(), AdvisorTaskBase::kIdle);

    Serve();
    ASSERT_EQ(advisor_.submitted.size(), 1u);
    EXPECT_EQ(advisor_.submitted[0]->TypeId(), DestinationOrder::kTypeId);
    EXPECT_EQ(OnlyObject(*advisor_.submitted[0]), manager);
    EXPECT_EQ(advisor_.submitted[0]->GetTarget(), destination->GetKey());
    EXPECT_EQ(task.GetState(), AdvisorTaskBase::kIdle);
    EXPECT_TRUE(advisor_.opened.empty());

    Serve();
    EXPECT_EQ(advisor_.submitted.size(), 1u);
    ASSERT_EQ(advisor_.opened.size(), 1u);
    EXPECT_EQ(advisor_.opened[0], std::make_pair(c.order_type, c.family));
    ASSERT_NE(advisor_.prepared, nullptr);
    EXPECT_EQ(advisor_.prepared->TypeId(), c.order_type);
    EXPECT_EQ(OnlyObject(*advisor_.prepared), manager);
    EXPECT_EQ(advisor_.GetFlagWord(AdvisorServices::kFourthFlagWord), AdvisorServices::kManufactureOrderPrepared);
    EXPECT_EQ(task.GetState(), AdvisorTaskBase::kOff);
    EXPECT_EQ(task.GetOrderKind(), AdvisorTask23::kNoOrder);
    EXPECT_EQ(order_count_, 0);
  }
}

// Without a manager of the line in the advisor's picture the request ends with (0xa0, 3); a refused
// destination order goes back to the advisor with its refusal and ends the request.
TEST_F(AdvisorTasksTest, ARequestWithoutAManagerOrWithARefusedOrderEndsAndTellsTheAdvisor) {
  System* destination = OwnSystem(9);
  AdvisorTask23& task = *set_.Task23();
  // The model has not scanned the galaxy yet: it knows no manager.
  task.SetOrderKind(AdvisorTask23::kShips);
  task.SetDestination(destination->GetKey());
  Serve();
  ASSERT_EQ(advisor_.refusals.size(), 1u);
  EXPECT_EQ(advisor_.refusals[0].result, kNoBuilder);
  EXPECT_TRUE(advisor_.submitted.empty());
  EXPECT_EQ(task.GetState(), AdvisorTaskBase::kOff);

  Place(OwnSystem(0), kShipyard);
  Scan();
  advisor_ = test::FakeAdvisor();
  advisor_.refuse_with = CheckResult::General(0x22);
  task.SetOrderKind(AdvisorTask23::kShips);
  task.SetDestination(destination->GetKey());
  task.SetPriority(3);
  Serve();
  ASSERT_EQ(advisor_.refusals.size(), 1u);
  EXPECT_EQ(advisor_.refusals[0].order_type, DestinationOrder::kTypeId);
  EXPECT_EQ(advisor_.refusals[0].result, CheckResult::General(0x22));
  EXPECT_EQ(task.GetState(), AdvisorTaskBase::kOff);
  EXPECT_EQ(task.GetOrderKind(), AdvisorTask23::kNoOrder);
  EXPECT_EQ(task.GetPriority(), 0u);
  EXPECT_EQ(task.GetStage(), 0);
}

// Switched on, the production facility task sends an idle construction yard's output to a site with an
// energy surplus and then orders one refinery there (the side has as many mines as refineries: none).
// Its orders count; once the advisor's five are spent only task 23 is still served.
TEST_F(AdvisorTasksTest, TheFacilityTaskOrdersWithinTheBudgetAndTaskTwentyThreeGoesBeyondIt) {
  System* yard = OwnSystem(0);
  System* site = OwnSystem(1);
  ASSERT_NE(galaxy_->AddFacility(yard, kConstructionYard, 1), nullptr);
  ASSERT_EQ(galaxy_->SetEnergy(site, 10), 1);
  ASSERT_NE(galaxy_->AddFacility(OwnSystem(2), kShipyard, 1), nullptr);
  Scan();
  const ObjectKey yard_manager = ManagerKey(yard, 1);
  set_.SwitchTask(AdvisorTask20::kKindNumber, true);
  AdvisorTask23& request = *set_.Task23();

  // Spent: task 20 waits, the request is served.
  order_count_ = AdvisorTaskSet::kOrderBudget;
  request.SetOrderKind(AdvisorTask23::kShips);
  request.SetDestination(site->GetKey());
  EXPECT_EQ(Serve(), 0);
  ASSERT_EQ(advisor_.submitted.size(), 1u);
  EXPECT_EQ(advisor_.submitted[0]->GetTarget(), site->GetKey());
  EXPECT_EQ(set_.FindTask(AdvisorTask20::kKindNumber)->GetState(), AdvisorTaskBase::kReady);
  EXPECT_EQ(order_count_, AdvisorTaskSet::kOrderBudget);

  // Renewed: task 20 makes its two orders on two turns, each counted.
  advisor_ = test::FakeAdvisor();
  order_count_ = 0;
  request.SetState(AdvisorTaskBase::kOff);
  EXPECT_EQ(Serve(), 1);
  ASSERT_EQ(advisor_.submitted.size(), 1u);
  const OrderBase& destination = *advisor_.submitted[0];
  EXPECT_EQ(destination.TypeId(), DestinationOrder::kTypeId);
  EXPECT_EQ(OnlyObject(destination), yard_manager);
  EXPECT_TRUE(type_range::kSystems.Contains(destination.GetTarget()));
  EXPECT_EQ(Serve(), 1);
  ASSERT_EQ(advisor_.submitted.size(), 2u);
  const auto* build = dynamic_cast<const ManufactureOrder210*>(advisor_.submitted[1].get());
  ASSERT_NE(build, nullptr);
  EXPECT_EQ(OnlyObject(*build), yard_manager);
  EXPECT_EQ(build->GetProductType(), TypeKey(0x2D000002u));
  EXPECT_EQ(build->GetCount(), 1);
  EXPECT_EQ(order_count_, 2);

  // Switched off, it is not served again.
  set_.SwitchTask(AdvisorTask20::kKindNumber, false);
  EXPECT_EQ(Serve(), 0);
  EXPECT_EQ(advisor_.submitted.size(), 2u);
  EXPECT_EQ(set_.FindTask(AdvisorTask20::kKindNumber)->GetState(), AdvisorTaskBase::kOff);
}

// Switched on, the troop task picks an own system short of garrison, the training facility nearest to it
// and a troop type: it sends the facility's output there and orders one unit when the free upkeep covers
// the type's cost, and nothing when it falls short.
TEST_F(AdvisorTasksTest, TheTroopTaskOrdersOneUnitOnlyWhenTheFreeUpkeepCoversIt) {
  // The first training level is researched: its troop types are open to the side.
  Side* side = FindGameObj<Side>(lookup_key::kAllianceSide);
  ASSERT_NE(side, nullptr);
  ASSERT_EQ(side->SetTrainingFacilRdOrder(1, test::kCtx), 1);
  test::AiGalaxyBuilder::Show(side);
  Place(OwnSystem(0), kTrainingFacility);
  Scan();
  TypeKey troops;
  // A quiet site ranks the types by their garrison value.
  const int32_t cost = model_.PickType(&troops, 41, 0x2000, 0x2000, 1);
  ASSERT_GT(cost, 0);
  set_.SwitchTask(AdvisorTask21::kKindNumber, true);
  auto& task = static_cast<AdvisorTask21&>(*set_.FindTask(AdvisorTask21::kKindNumber));
  struct Case {
    const char* what;
    int32_t free_upkeep;
    bool orders;
  };
  for (const Case& c : {Case{"upkeep for one", cost, true}, Case{"upkeep short of one", cost - 1, false}}) {
    SCOPED_TRACE(c.what);
    advisor_ = test::FakeAdvisor();
    const int32_t capacity = 100 + c.free_upkeep;
    model_.SetMaintenanceCapacity(&capacity);
    model_.SetMaintenanceRequired(100);
    Serve();
    if (!c.orders) {
      EXPECT_TRUE(advisor_.submitted.empty());
      EXPECT_EQ(task.GetStage(), 0);
      EXPECT_EQ(task.GetCount(), 0);
      continue;
    }
    ASSERT_EQ(advisor_.submitted.size(), 1u);
    EXPECT_EQ(advisor_.submitted[0]->TypeId(), DestinationOrder::kTypeId);
    // The side's home sector may hold a garrison shortfall of its own: the task picks among all.
    const ObjectKey builder = task.GetBuilderKey();
    EXPECT_TRUE((TypeCodeRange{0xA4, 0xA6}.Contains(builder)));
    EXPECT_EQ(OnlyObject(*advisor_.submitted[0]), builder);
    EXPECT_EQ(advisor_.submitted[0]->GetTarget(), task.GetSiteKey());
    EXPECT_TRUE(type_range::kSystems.Contains(task.GetSiteKey()));
    Serve();
    ASSERT_EQ(advisor_.submitted.size(), 2u);
    const auto* build = dynamic_cast<const ManufactureOrder212*>(advisor_.submitted[1].get());
    ASSERT_NE(build, nullptr);
    EXPECT_EQ(OnlyObject(*build), builder);
    EXPECT_EQ(build->GetProductType(), troops);
    EXPECT_EQ(build->GetCount(), 1);
    EXPECT_EQ(task.GetStage(), 0);
  }
}

// The tasks start off; the saved set loads back to the same bytes with task 23 linked to the advisor
// again, and a damaged form (an AI kind, an order kind beyond 3) stops the load.
TEST_F(AdvisorTasksTest, TheSetStartsOffAndItsSavedFormLoadsBack) {
  for (int32_t kind : {20, 21, 23}) {
    ASSERT_NE(set_.FindTask(kind), nullptr);
    EXPECT_EQ(set_.FindTask(kind)->GetState(), AdvisorTaskBase::kOff);
  }
  EXPECT_EQ(Serve(), 0);
  EXPECT_EQ(AdvisorTaskSet::MakeTask(5, 1), nullptr);

  set_.SwitchTask(AdvisorTask21::kKindNumber, true);
  set_.Task23()->SetOrderKind(AdvisorTask23::kFacilities);
  set_.Task23()->SetDestination(OwnSystem(0)->GetKey());
  const std::vector<uint8_t> bytes = SavedAdvisor(set_);

  test::FakeAdvisor other;
  AdvisorTaskSet loaded;
  {
    io::MemoryReader reader(bytes);
    ASSERT_EQ(loaded.Load(reader, &model_, &other), 1);
  }
  EXPECT_EQ(SavedAdvisor(loaded), bytes);
  ASSERT_NE(loaded.Task23(), nullptr);
  EXPECT_EQ(loaded.Task23()->GetAdvisor(), &other);
  EXPECT_EQ(loaded.FindTask(AdvisorTask21::kKindNumber)->GetState(), AdvisorTaskBase::kIdle);

  struct Damage {
    const char* what;
    size_t offset;
    int32_t value;
  };
  // The set's side and count take 6 bytes, then each task's kind before its form.
  const size_t first_kind = 6;
  // Task 23 is last: from the end, the three cursors, its empty selector, builder and destination keys,
  // then its order kind.
  const size_t task23_kind = bytes.size() - 12 - 8 - 4 - 4 - 4;
  for (const Damage& d : {Damage{"an AI kind", first_kind, 5}, Damage{"order kind 7", task23_kind, 7}}) {
    SCOPED_TRACE(d.what);
    std::vector<uint8_t> damaged = bytes;
    for (int32_t b = 0; b < 4; ++b) damaged[d.offset + b] = static_cast<uint8_t>(d.value >> (8 * b));
    io::MemoryReader reader(damaged);
    EXPECT_EQ(loaded.Load(reader, &model_, &other), 0);
  }
}

}  // namespace
}  // namespace qor

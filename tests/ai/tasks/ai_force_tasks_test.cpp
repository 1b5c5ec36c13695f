// The system facility, fighter squadron, carrier fighter, special forces and production site tasks over a real galaxy:
// the choices their stages make, the orders they hand the player, and those orders carried out by the game.
#include "ai/tasks/ai_force_tasks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "ai/ai_evaluation_set.h"
#include "ai/ai_sector_eval.h"
#include "ai/ai_system_eval.h"
#include "ai/ai_world_model.h"
#include "ai/tasks/ai_build_tasks.h"
#include "ai/tasks/ai_facility_task.h"
#include "ai/tasks/ai_production_site_task.h"
#include "ai/tasks/ai_task_set.h"
#include "core/base/order_type_ids.h"
#include "core/base/save_stream.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_root.h"
#include "core/objects/typed_lookup.h"
#include "sim/game_session.h"
#include "sim/order_base.h"
#include "sim/orders/manufacture_orders.h"
#include "support/ai_build_game.h"
#include "support/ai_galaxy_builder.h"
#include "world/fight_squad.h"
#include "world/manu_mgr.h"
#include "world/sector.h"
#include "world/side.h"
#include "world/system.h"

namespace qor {
namespace {

class AiForceTasksTest : public test::AiBuildGame {
 protected:
  template <class Task>
  void Ready(Task& task, int32_t activity, int32_t stage) {
    task.AttachModel(model_.get());
    task.SetState(AiTaskNode::kReady);
    task.SetActivity(activity);
    task.SetStage(stage);
  }

  // Capacity and use of the side's maintenance: what the allowances are worked out from.
  void SetMeans(int32_t capacity, int32_t required) {
    model_->SetSummary(0, capacity);
    model_->SetSummary(1, required);
  }

  // Two of the side's systems: squadrons are placed from the first to the second.
  System* Source() const { return galaxy_->SystemAt(2, 0); }
  System* Destination() const { return galaxy_->SystemAt(2, 1); }
};

// The move step takes as many squadrons as the destination has room for and the source has stationed, but each squadron
// once: with fewer squadrons than that, every one of them and no more.
TEST_F(AiForceTasksTest, PlacingSquadronsMovesEachStationedSquadronOnce) {
  struct Case {
    int32_t squadrons;
    int32_t room;
    int32_t stationed;
    std::size_t moved;
  };
  const Case cases[] = {{2, 5, 5, 2}, {3, 1, 4, 1}, {3, 4, 2, 2}, {1, 3, 3, 1}};
  for (int32_t at = 0; at < 4; ++at) {
    const Case& c = cases[at];
    SCOPED_TRACE(testing::Message() << c.squadrons << " squadrons, room " << c.room << ", " << c.stationed);
    // Each case from a system of its own.
    System* source = galaxy_->SystemAt(2, 2 + at);
    ASSERT_EQ(galaxy_->SetControl(source, 1), 1);
    for (int32_t i = 0; i < c.squadrons; ++i) ASSERT_NE(galaxy_->AddSquadron(source, 1), nullptr);
    SetCounter(Eval(source), 52, c.stationed);
    SetCounter(Eval(Destination()), 37, -c.room);
    AiTask7 task(1);
    Ready(task, AiTask7::kPlaceSquadrons, 3);
    task.SetBuilderKey(source->GetKey());
    task.SetWorkingSystem(Destination()->GetKey());
    std::unique_ptr<OrderBase> order = task.NextOrder();
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->TypeId(), kMoveOrder);
    EXPECT_EQ(order->GetTarget(), Destination()->GetKey());
    EXPECT_EQ(order->Objects().Size(), c.moved);
    EXPECT_EQ(KeysOf(*order).size(), c.moved);
    EXPECT_EQ(task.GetActivity(), AiTask7::kBuildSquadrons);
    EXPECT_EQ(task.IsDone(), 1);
    EXPECT_EQ(task.GetPriority(), 1u);
    CheckResult result;
    EXPECT_NE(order->ValidateForExecution(&result), 0);
  }
}

// Squadrons are taken weakest first: one that lost craft goes before a full one, and the full ones follow in turn, each
// once.
TEST_F(AiForceTasksTest, TheWeakestSquadronIsTakenFirst) {
  FightSquad* full = galaxy_->AddSquadron(Source(), 1);
  FightSquad* damaged = galaxy_->AddSquadron(Source(), 1);
  FightSquad* other = galaxy_->AddSquadron(Source(), 1);
  ASSERT_NE(full, nullptr);
  ASSERT_NE(damaged, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_GT(damaged->GetSquadSize(), 1);
  ASSERT_EQ(damaged->SetSquadSizeDamage(1, test::kCtx), 1);
  test::AiGalaxyBuilder::Show(Source());
  const auto* seen = static_cast<const FightSquad*>(FindGameObjView(1, damaged->GetKey()));
  ASSERT_NE(seen, nullptr);
  EXPECT_LT(seen->GetStrength(), full->GetStrength());

  ObjectKeyValueSet taken;
  EXPECT_EQ(ai_force::CollectWeakestSquadrons(1, Source()->GetKey(), 1, &taken), 1);
  EXPECT_NE(taken.Find(damaged->GetKey()), nullptr);
  EXPECT_EQ(ai_force::CollectWeakestSquadrons(1, Source()->GetKey(), 5, &taken), 2);
  EXPECT_EQ(KeysOf(*MakeAiOrder(kScrapOrder, 1, taken)).size(), 3u);
  // The other side's view of the system offers none of them.
  ObjectKeyValueSet none;
  EXPECT_EQ(ai_force::CollectWeakestSquadrons(2, Source()->GetKey(), 3, &none), 0);
}

// A destination without room gets nothing and the step goes on to scrapping the surplus, again each squadron once:
// three squadrons and a surplus of five scrap the three, and the game destroys them.
TEST_F(AiForceTasksTest, ASurplusIsScrappedOnceEachWhenThereIsNoRoom) {
  for (int32_t i = 0; i < 3; ++i) ASSERT_NE(galaxy_->AddSquadron(Source(), 1), nullptr);
  SetCounter(Eval(Source()), 52, 3);
  SetCounter(Eval(Source()), 37, 5);
  SetCounter(Eval(Destination()), 37, 0);
  AiTask7 task(1);
  Ready(task, AiTask7::kPlaceSquadrons, 3);
  task.SetBuilderKey(Source()->GetKey());
  task.SetWorkingSystem(Destination()->GetKey());
  EXPECT_EQ(task.NextOrder(), nullptr);
  EXPECT_EQ(task.GetStage(), 4);
  std::unique_ptr<OrderBase> scrap = task.NextOrder();
  ASSERT_NE(scrap, nullptr);
  EXPECT_EQ(scrap->TypeId(), kScrapOrder);
  EXPECT_EQ(KeysOf(*scrap).size(), 3u);
  EXPECT_EQ(scrap->Objects().Size(), 3u);
  EXPECT_EQ(task.GetActivity(), AiTask7::kBuildSquadrons);
  Carry(std::move(scrap));
  int32_t left = 0;
  for (GameObj* squad : FightSquadIterator::Existing(Source())) left += squad != nullptr ? 1 : 0;
  EXPECT_EQ(left, 0);
}

// The number of squadrons ordered never exceeds the usable shipyards at the builder's system; a quota of exactly 0 ends
// the turn without an order, a negative one goes to the release step.
TEST_F(AiForceTasksTest, TheCarrierFighterOrderIsCappedByTheShipyardsThatCanBuild) {
  System* yard = galaxy_->SystemAt(2, 0);
  System* base = galaxy_->SystemAt(2, 1);
  ASSERT_EQ(galaxy_->SetControl(yard, 1), 1);
  ASSERT_EQ(galaxy_->SetControl(base, 1), 1);
  for (int32_t i = 0; i < 2; ++i) ASSERT_NE(galaxy_->AddFacility(yard, test::ai_galaxy::kShipyard, 1), nullptr);
  const System* view = FindSystemView<System>(1, yard->GetKey());
  ASSERT_NE(view, nullptr);
  const ManuMgr* manager = view->FindManuMgr(0);
  ASSERT_NE(manager, nullptr);
  ASSERT_EQ(manager->CountFacilities(0), 2);
  model_->Catalogue().Build(1);
  // The fighter class is open to the side: without a class to order the task ends its turn at once.
  auto* side = dynamic_cast<Side*>(GetSide(1));
  ASSERT_NE(side, nullptr);
  side->SetShipyardRdOrder(1, test::kCtx);
  test::AiGalaxyBuilder::Show(side);
  ObjectKey fighters;
  ASSERT_NE(model_->PickBuildableClass(&fighters, 40, 0x200000, 1024, 1), 0);

  struct Case {
    int32_t capacity;
    int32_t spent;
    int32_t wanted;
    int32_t stage;
    int32_t count;
  };
  // Share 8, world percent 80: 10000 allows 640 against summary[52].
  for (const Case& c :
       {Case{10000, 0, 5, 9, 2}, Case{10000, 0, 1, 9, 1}, Case{10000, 640, 5, 0, 0}, Case{10000, 700, 5, 5, 5}}) {
    SCOPED_TRACE(testing::Message() << "spent " << c.spent << ", wanted " << c.wanted);
    SetMeans(c.capacity, 0);
    model_->SetSummary(52, c.spent);
    AiTask10 task(1);
    Ready(task, AiTask10::kSupplyFighters, 4);
    task.SetBuilderKey(manager->GetKey());
    task.SetDestinationKey(base->GetKey());
    task.SetCount(c.wanted);
    EXPECT_EQ(task.NextOrder(), nullptr);
    EXPECT_EQ(task.GetStage(), c.stage);
    if (c.stage == 0) {
      EXPECT_EQ(task.GetActivity(), AiBuildActivity::kCode);
      EXPECT_EQ(task.IsDone(), 1);
      continue;
    }
    // The allowance buys more fighters than the shipyards can build.
    EXPECT_EQ(task.GetCount(), c.count);
    if (c.stage != 9) continue;
    // The builder's output goes to the base, then the squadrons are ordered there. Once it goes there, no
    // destination is ordered again: the build follows in the same turn.
    const bool sent_there = manager->GetTargetKey() == base->GetKey();
    std::unique_ptr<OrderBase> destination = task.NextOrder();
    if (sent_there) {
      EXPECT_EQ(destination, nullptr);
      EXPECT_EQ(task.IsDone(), 0);
    } else {
      ASSERT_NE(destination, nullptr);
      EXPECT_EQ(destination->TypeId(), kDestinationOrder);
      EXPECT_EQ(destination->GetTarget(), base->GetKey());
      EXPECT_EQ(task.IsDone(), 1);
    }
    std::unique_ptr<OrderBase> build = task.NextOrder();
    ASSERT_NE(build, nullptr);
    ASSERT_EQ(build->TypeId(), kManufactureOrder211);
    EXPECT_EQ(static_cast<ManufactureOrderBase&>(*build).GetCount(), task.GetCount());
    EXPECT_NE(build->Objects().Find(manager->GetKey()), nullptr);
    EXPECT_EQ(task.GetActivity(), AiBuildActivity::kCode);
    if (destination != nullptr) Carry(std::move(destination));
  }
  EXPECT_EQ(manager->GetTargetKey(), base->GetKey());
}

// Where the side's means send the kinds: an allowance of exactly 0 (the capacity all in use) and a negative one (more
// spent than the share allows) take different ways at each sizing or spare step, and a step that finds nothing moves on
// without an order and without ending the turn.
TEST_F(AiForceTasksTest, TheSideMeansChooseTheNextStage) {
  enum Means { kAmple, kNone, kOverspent };
  struct Case {
    int32_t kind;
    int32_t activity;
    int32_t stage;
    Means means;
    int32_t next_activity;
    int32_t next_stage;
    int32_t done;
  };
  const Case cases[] = {
      // The carrier fighter task: no record and no fleet lacks fighters: the spare check.
      {10, AiTask10::kSupplyFighters, 2, kAmple, AiTask10::kSupplyFighters, 8, 0},
      {10, AiTask10::kSupplyFighters, 8, kAmple, AiBuildActivity::kCode, 0, 0},
      {10, AiTask10::kSupplyFighters, 8, kOverspent, AiTask10::kSupplyFighters, 5, 0},
      {10, AiTask10::kSupplyFighters, 4, kNone, AiBuildActivity::kCode, 0, 1},
      {10, AiTask10::kSupplyFighters, 4, kOverspent, AiTask10::kSupplyFighters, 5, 0},
      // The production facility task without a slot for its mine: on to building construction yards, where
      // it takes its build turn.
      {2, AiTask2::kBuildMine, 3, kAmple, AiBuildActivity::kCode, 0, 0},
      // The system facility task: 0 goes to a production facility, less to the defence scrap.
      {3, AiTask3::kFacilities, 5, kNone, AiTask3::kFacilities, 9, 0},
      {3, AiTask3::kFacilities, 5, kOverspent, AiTask3::kFacilities, 7, 0},
      // No mine or refinery site: back to the build activity, the turn goes on.
      {3, AiTask3::kFacilities, 9, kAmple, AiBuildActivity::kCode, 0, 0},
      // The fighter squadron task sizing its squadrons.
      {7, AiTask7::kBuildSquadrons, 6, kNone, AiBuildActivity::kCode, 0, 1},
      {7, AiTask7::kBuildSquadrons, 6, kOverspent, AiTask7::kBuildSquadrons, 7, 0},
      // The special forces task: its spare check and its sizing.
      {5, AiTask5::kSpecialForces, 6, kOverspent, AiTask5::kSpecialForces, 2, 0},
      {5, AiTask5::kSpecialForces, 6, kAmple, AiBuildActivity::kCode, 0, 1},
      {5, AiTask5::kSpecialForces, 5, kNone, AiBuildActivity::kCode, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " stage " << c.stage << " means " << c.means);
    // Capacity 10000; every kind's spent entry holds 0, or far more than its share.
    SetMeans(10000, c.means == kNone ? 10000 : 0);
    for (int32_t entry : {22, 23, 52, 80}) model_->SetSummary(entry, c.means == kOverspent ? 5000 : 0);
    AiTaskSet tasks;
    tasks.SetSide(1);
    ASSERT_EQ(tasks.Create(c.kind, model_.get()), c.kind);
    auto& task = static_cast<AiStagedTask&>(*tasks.FindTask(c.kind));
    Ready(task, c.activity, c.stage);
    EXPECT_EQ(task.NextOrder(), nullptr);
    EXPECT_EQ(task.GetActivity(), c.next_activity);
    EXPECT_EQ(task.GetStage(), c.next_stage);
    EXPECT_EQ(task.IsDone(), c.done);
  }
}

// The system facility task buys a defence for its working system when the side can pay for one and the system has free
// energy (counter 14); without free energy the clearing scrap before it is freeing a slot for that defence, so the task
// goes back to the build activity instead of putting a mine or refinery into the slot.
TEST_F(AiForceTasksTest, TheSystemFacilityTaskKeepsTheSlotItClearsForItsDefence) {
  SetMeans(10000, 0);
  for (int32_t entry : {22, 23, 52, 80}) model_->SetSummary(entry, 0);
  ObjectKey defence;
  ASSERT_GT(model_->PickBuildableClass(&defence, 42, 0x80000, 0x40000, 1), 0) << "no defence class to buy";
  struct Case {
    const char* what;
    int32_t free_energy;
    int32_t next_activity;
    int32_t next_stage;
  };
  const Case cases[] = {
      {"free energy", 2, AiTask3::kFacilities, 11},
      {"the slot still being cleared", 0, AiBuildActivity::kCode, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AiSystemEval& eval = Eval(Source());
    SetCounter(eval, 14, c.free_energy);
    AiTask3 task(1);
    Ready(task, AiTask3::kFacilities, 5);
    task.SetWorkingSystem(Source()->GetKey());
    EXPECT_EQ(task.NextOrder(), nullptr);
    EXPECT_EQ(task.GetActivity(), c.next_activity);
    EXPECT_EQ(task.GetStage(), c.next_stage);
  }
}

// With no delivery system found and a positive allowance, the fighter squadron task raises the fighter reserves (quotas
// 9, 10 and 11) once; without means it leaves them.
TEST_F(AiForceTasksTest, NoDeliverySystemRaisesTheFighterReservesOnce) {
  for (const bool means : {true, false}) {
    SCOPED_TRACE(means);
    SetMeans(10000, means ? 0 : 10000);
    int32_t before[3];
    for (int32_t i = 0; i < 3; ++i) before[i] = model_->GetQuota(9 + i);
    AiTask7 task(1);
    Ready(task, AiTask7::kBuildSquadrons, 2);
    EXPECT_EQ(task.NextOrder(), nullptr);
    EXPECT_EQ(task.GetStage(), 10);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(model_->GetQuota(9 + i), before[i] + (means ? 1 : 0)) << 9 + i;
  }
}

// The class search turns through classes 90 to 93 from the cursor, at most once round: the first whose count is below
// max(8, summary[94]) is wanted, and the next search starts after it.
TEST_F(AiForceTasksTest, TheSpecialForcesTaskCyclesThroughItsFourClasses) {
  struct Case {
    int32_t counts[4];
    int32_t ceiling;
    uint16_t cursor;
    uint32_t filter;
    uint16_t next_cursor;
    int32_t stage;
  };
  const Case cases[] = {
      {{8, 3, 8, 8}, 0, 0, 0x2000000, 92, 5},    // 90 is full, 91 wanted
      {{3, 3, 8, 3}, 0, 92, 0x8000000, 90, 5},   // from 92: 93 wanted, the cursor wraps
      {{3, 8, 8, 8}, 0, 91, 0x1000000, 91, 5},   // from 91 round to 90
      {{9, 9, 9, 9}, 10, 93, 0x8000000, 90, 5},  // summary[94] raises the ceiling
      {{8, 8, 8, 8}, 0, 90, 0x8000000, 90, 6},   // none wanted: the spare check
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cursor " << c.cursor);
    for (int32_t i = 0; i < 4; ++i) model_->SetSummary(90 + i, c.counts[i]);
    model_->SetSummary(94, c.ceiling);
    AiTask5 task(1);
    Ready(task, AiTask5::kSpecialForces, 1);
    task.SetClassCursor(c.cursor);
    EXPECT_EQ(task.NextOrder(), nullptr);
    EXPECT_EQ(task.GetStage(), c.stage);
    EXPECT_EQ(task.GetClassCursor(), c.next_cursor);
    EXPECT_EQ(uint32_t(task.GetClassFilter()), c.filter);
    EXPECT_EQ(task.GetCount(), c.stage == 5 ? 1 : 0);
    EXPECT_EQ(task.GetValueSelector(), 1);
  }
}

// Successive passes try the classes in turn: after ordering class 91 the next pass starts at 92.
TEST_F(AiForceTasksTest, TheSpecialForcesClassCursorMovesOnAcrossPasses) {
  for (int32_t i = 0; i < 4; ++i) model_->SetSummary(90 + i, 0);
  AiTask5 task(1);
  for (const uint32_t filter : {0x1000000u, 0x2000000u, 0x4000000u, 0x8000000u, 0x1000000u}) {
    Ready(task, AiTask5::kSpecialForces, 1);
    EXPECT_EQ(task.NextOrder(), nullptr);
    EXPECT_EQ(uint32_t(task.GetClassFilter()), filter);
  }
}

// The capital is the system to work on whenever it is the side's and not blockaded and it is either flagged (flag word
// A bit 30) or short of shield facilities (counter 6, its type-0x24 facilities, below summary[122]).
TEST_F(AiForceTasksTest, TheSystemFacilityTaskTakesTheCapitalWhenFlaggedOrShortOfDefences) {
  struct Case {
    uint32_t flags_a;
    uint32_t flags_b;
    int32_t defences;
    bool taken;
  };
  const ObjectKey capital(AiTask3::kFixedSystem);
  model_->SetSummary(122, 3);
  for (const Case& c : {Case{0x40000000, 1, 9, true}, Case{0, 1, 2, true}, Case{0x40000002, 1, 0, false},
                        Case{0x40000000, 0, 0, false}, Case{0, 1, 3, false}}) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flags_a << " " << c.flags_b << std::dec << " " << c.defences);
    AiSystemEval* eval = model_->SystemEvals().AddEval(capital);
    ASSERT_NE(eval, nullptr);
    eval->SetFlagWord(uint64_t(c.flags_b) << 32 | c.flags_a);
    SetCounter(*eval, 6, c.defences);
    SetCounter(*eval, 36, 0);
    AiTask3 task(1);
    Ready(task, AiTask3::kFacilities, 1);
    EXPECT_EQ(task.ChooseWorkingSystem(), c.taken);
    if (c.taken) {
      EXPECT_EQ(task.GetWorkingSystem(), capital);
    } else {
      EXPECT_NE(task.GetWorkingSystem(), capital);
    }
  }
}

// Without the capital to work on, a system of a sector with defence work (flag 0x4000) is worked on only while
// its defences fall short of their targets (counter 36, the defence balance, below 0).
TEST_F(AiForceTasksTest, ASystemFoundByItsSectorIsWorkedOnOnlyWhileItsDefencesFallShort) {
  AiSectorEval* sector = model_->SectorEvals().AddEval(galaxy_->SectorAt(1)->GetKey());
  ASSERT_NE(sector, nullptr);
  sector->SetFlagWord(0x4000);
  sector->SetColumn(28, 1);
  System* at = galaxy_->SystemAt(1, 0);
  ASSERT_NE(at->GetKey(), ObjectKey(AiTask3::kFixedSystem));
  AiSystemEval& eval = Eval(at);
  eval.SetRole(0x1);
  ai_build::SetFlagsA(eval, 0x4000);
  sector->AddSystem(&eval);
  struct Case {
    int32_t balance;
    bool taken;
  };
  for (const Case& c : {Case{-1, true}, Case{0, false}, Case{2, false}}) {
    SCOPED_TRACE(c.balance);
    SetCounter(eval, 36, c.balance);
    AiTask3 task(1);
    Ready(task, AiTask3::kFacilities, 1);
    EXPECT_EQ(task.ChooseWorkingSystem(), c.taken);
    EXPECT_EQ(task.GetWorkingSystem(), at->GetKey());
  }
}

// The surplus defences are scrapped by kind: up to counter 6 less counter 8 (the type-0x24 facilities over their
// target) of type 0x24, and up to counter 10 less counter 12 of type 0x22, the rest from type 0x23; without a surplus
// there is no order, and the task goes on to its facilities either way.
TEST_F(AiForceTasksTest, TheSystemFacilityTaskScrapsTheSurplusDefencesByKind) {
  struct Case {
    int32_t surplus_24;
    int32_t surplus_22;
    std::size_t scrapped;
  };
  System* system = Source();
  for (int32_t i = 0; i < 2; ++i) {
    ASSERT_NE(galaxy_->AddFacility(system, test::ai_galaxy::kIonCannon, 1), nullptr);
    ASSERT_NE(galaxy_->AddFacility(system, test::ai_galaxy::kShieldGenerator, 1), nullptr);
    ASSERT_NE(galaxy_->AddFacility(system, test::ai_galaxy::kPlanetBattery, 1), nullptr);
  }
  for (const Case& c : {Case{1, 0, 1}, Case{5, 0, 2}, Case{0, 3, 3}, Case{2, 5, 6}, Case{0, -1, 0}}) {
    SCOPED_TRACE(testing::Message() << c.surplus_24 << " " << c.surplus_22);
    AiSystemEval& eval = Eval(system);
    SetCounter(eval, 6, 4 + c.surplus_24);
    SetCounter(eval, 8, 4);
    SetCounter(eval, 10, 1 + c.surplus_22);
    SetCounter(eval, 12, 1);
    AiTask3 task(1);
    Ready(task, AiTask3::kSurplusDefences, 2);
    task.SetWorkingSystem(system->GetKey());
    std::unique_ptr<OrderBase> order = task.NextOrder();
    EXPECT_EQ(task.GetActivity(), AiTask3::kFacilities);
    EXPECT_EQ(task.GetStage(), 0);
    EXPECT_EQ(task.IsDone(), 1);
    if (c.scrapped == 0) {
      EXPECT_EQ(order, nullptr);
      continue;
    }
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->TypeId(), kScrapOrder);
    EXPECT_EQ(KeysOf(*order).size(), c.scrapped);
    std::size_t by_type[3] = {0, 0, 0};
    for (const auto& [key, node] : order->Objects().GetItems()) {
      if (key.GetTypeCode() >= 0x22 && key.GetTypeCode() <= 0x24) ++by_type[key.GetTypeCode() - 0x22];
    }
    EXPECT_EQ(by_type[2], std::size_t(std::min(std::max(c.surplus_24, 0), 2)));
    EXPECT_EQ(by_type[0] + by_type[1], std::size_t(std::min(std::max(c.surplus_22, 0), 4)));
    EXPECT_EQ(by_type[0], std::min(by_type[0] + by_type[1], std::size_t(2)));
  }
}

// A site marked by any building task keeps its manufacturing facilities; an unmarked one is cleared of all three kinds,
// and the game carries the scrap out.
TEST_F(AiForceTasksTest, TheProductionSiteTaskClearsOnlyUnmarkedSites) {
  System* site = Source();
  ASSERT_NE(galaxy_->AddFacility(site, test::ai_galaxy::kShipyard, 1), nullptr);
  ASSERT_NE(galaxy_->AddFacility(site, test::ai_galaxy::kTrainingFacility, 1), nullptr);
  ASSERT_NE(galaxy_->AddFacility(site, test::ai_galaxy::kConstructionYard, 1), nullptr);
  AiTask1 task(1);
  Ready(task, AiTask1::kBuild, 7);
  task.SetSiteKey(site->GetKey());
  for (const uint32_t mark : {0x200000u, 0x400000u, 0x800000u, 0x1000000u, 0x2000000u}) {
    ai_build::SetFlagsA(Eval(site), mark);
    EXPECT_EQ(task.ClearProductionSite(), nullptr) << std::hex << mark;
  }
  ai_build::SetFlagsA(Eval(site), 0);
  std::unique_ptr<OrderBase> scrap = task.NextOrder();
  ASSERT_NE(scrap, nullptr);
  EXPECT_EQ(scrap->TypeId(), kScrapOrder);
  EXPECT_EQ(KeysOf(*scrap).size(), 3u);
  EXPECT_EQ(task.GetStage(), 8);
  EXPECT_EQ(task.IsDone(), 1);
  Carry(std::move(scrap));
  int32_t left = 0;
  for (GameObj* facility : ManufacturingFacilityIterator::Existing(site)) left += facility != nullptr ? 1 : 0;
  EXPECT_EQ(left, 0);
}

// With no planned site the production site task plans its first: the sector with the highest sum of
// positions over column 4 (the candidates, lowest first), 21 and 8 (highest first), then within it the
// own system with an idle yard ranked highest over columns 6, 0 and 51 (highest first). Sector 2 leads on
// columns 21 and 8, sector 1 on column 4; in sector 2, A leads on columns 6 and 51, B on 0 (and on 52).
TEST_F(AiForceTasksTest, TheFirstProductionSiteIsTheSystemRankedHighestInTheSectorRankedHighest) {
  const struct {
    int32_t sector;
    int32_t column4, column21, column8;
  } sectors[] = {{1, 3, 1, 2}, {2, 5, 9, 7}};
  const struct {
    int32_t sector, slot;
    int32_t column6, column0, column51, column52;
  } systems[] = {{1, 0, 9, 9, 9, 9}, {2, 0, 8, 1, 6, 0}, {2, 1, 2, 4, 3, 9}};
  for (const auto& row : sectors) {
    AiSectorEval* sector = model_->SectorEvals().AddEval(galaxy_->SectorAt(row.sector)->GetKey());
    ASSERT_NE(sector, nullptr);
    sector->SetFlagWord(0x2000);
    sector->SetColumn(4, row.column4);
    sector->SetColumn(21, row.column21);
    sector->SetColumn(8, row.column8);
  }
  for (const auto& row : systems) {
    AiSystemEval& eval = Eval(galaxy_->SystemAt(row.sector, row.slot));
    eval.SetRole(0x1);
    ai_build::SetFlagsA(eval, 0x800);
    eval.SetColumn(6, row.column6);
    eval.SetColumn(0, row.column0);
    eval.SetColumn(51, row.column51);
    eval.SetColumn(52, row.column52);
    model_->FindSectorEval(galaxy_->SectorAt(row.sector)->GetKey())->AddSystem(&eval);
  }
  AiTask1 task(1);
  Ready(task, 0, 0);
  task.NextOrder();
  const ObjectKey a = galaxy_->SystemAt(2, 0)->GetKey();
  EXPECT_EQ(task.GetSiteKey(), a);
  EXPECT_NE(task.SiteSet().Find(a), nullptr);
}

// A product key below 0x1000000 at the manufacture stage ends the activity without an order.
TEST_F(AiForceTasksTest, TheProductionSiteTaskOrdersNothingWithoutAProductType) {
  AiTask1 task(1);
  Ready(task, AiTask1::kBuild, 9);
  EXPECT_EQ(task.NextOrder(), nullptr);
  EXPECT_EQ(task.GetActivity(), 0);
  EXPECT_EQ(task.GetStage(), 0);
  EXPECT_EQ(task.IsDone(), 1);
}

// With no affordable facility the production site task places one mine or refinery: a mine (0x2c) when summaries 19 and
// 20 are equal or 20 is ahead, a refinery (0x2d) when 20 is behind; without a site the activity ends without an order
// and without ending the turn.
TEST_F(AiForceTasksTest, TheProductionSiteTaskTakesAMineUnlessRawMaterialIsShort) {
  struct Case {
    int32_t summary19;
    int32_t summary20;
    uint32_t product;
  };
  for (const Case& c : {Case{5, 5, 0x2c000001}, Case{4, 5, 0x2c000001}, Case{5, 4, 0x2d000002}}) {
    SCOPED_TRACE(testing::Message() << c.summary19 << " " << c.summary20);
    model_->SetSummary(19, c.summary19);
    model_->SetSummary(20, c.summary20);
    AiTask1 task(1);
    Ready(task, AiTask1::kBuild, 6);
    EXPECT_EQ(task.NextOrder(), nullptr);
    EXPECT_EQ(task.GetProductKey().Value(), c.product);
    EXPECT_EQ(task.GetActivity(), 0);
    EXPECT_EQ(task.GetStage(), 0);
    EXPECT_EQ(task.IsDone(), 0);
  }
}

std::vector<uint8_t> SavedSet(const AiTaskSet& tasks) {
  io::MemoryWriter writer(1 << 14);
  if (tasks.Save(writer) != 1) return {};
  const auto span = writer.GetBytes();
  return std::vector<uint8_t>(span.begin(), span.end());
}

// Each kind saves where its activity stands, its keys, counts and planned sites, and reads them back; a form cut short
// fails the load without harm.
TEST(AiForceTaskFormTest, TheFiveKindsKeepTheirPlaceAcrossASave) {
  AiWorldModel model;
  model.SetSide(2);
  AiTaskSet tasks;
  tasks.SetSide(2);
  const ObjectKey site = ObjectKey::Make(0x90, 0x10c);
  int32_t stage = 3;
  for (int32_t kind : {1, 3, 5, 7, 10}) {
    ASSERT_EQ(tasks.Create(kind, &model), kind);
    AiStagedTask* staged = static_cast<AiStagedTask*>(tasks.FindTask(kind));
    staged->SetActivity(1004);
    staged->SetStage(stage++);
    if (kind == 1) {
      static_cast<AiTask1*>(staged)->SiteSet().InsertKey(site);
      static_cast<AiTask1*>(staged)->SetSiteKey(site);
      continue;
    }
    auto* task = static_cast<AiBuildTaskBase*>(staged);
    task->SiteSet().InsertKey(site);
    task->SetBuilderKey(ObjectKey::Make(0xa2, 7));
  }
  static_cast<AiTask5*>(tasks.FindTask(5))->SetClassCursor(92);
  static_cast<AiTask10*>(tasks.FindTask(10))->SetDestinationKey(site);
  static_cast<AiTask7*>(tasks.FindTask(7))->SetWorkingSystem(site);

  const std::vector<uint8_t> bytes = SavedSet(tasks);
  ASSERT_FALSE(bytes.empty());
  AiTaskSet loaded;
  io::MemoryReader reader(bytes);
  ASSERT_EQ(loaded.Load(reader, &model), 1);
  EXPECT_EQ(SavedSet(loaded), bytes);
  stage = 3;
  for (int32_t kind : {1, 3, 5, 7, 10}) {
    const auto* staged = static_cast<const AiStagedTask*>(loaded.FindTask(kind));
    ASSERT_NE(staged, nullptr);
    EXPECT_EQ(staged->GetActivity(), 1004) << kind;
    EXPECT_EQ(staged->GetStage(), stage++) << kind;
  }
  EXPECT_EQ(static_cast<AiTask5*>(loaded.FindTask(5))->GetClassCursor(), 92);
  EXPECT_EQ(static_cast<AiTask10*>(loaded.FindTask(10))->GetDestinationKey(), site);
  EXPECT_EQ(static_cast<AiTask7*>(loaded.FindTask(7))->GetWorkingSystem(), site);
  EXPECT_NE(static_cast<AiTask3*>(loaded.FindTask(3))->SiteSet().Find(site), nullptr);

  for (std::size_t cut : {bytes.size() - 1, bytes.size() / 2, std::size_t(40)}) {
    std::vector<uint8_t> shorter(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
    AiTaskSet partial;
    io::MemoryReader short_reader(shorter);
    EXPECT_EQ(partial.Load(short_reader, &model), 0) << cut;
  }
}

}  // namespace
}  // namespace qor

// The production facility, troop and fleet tasks over a real galaxy: their stage machines, the orders
// they hand the player, those orders carried out by the game, and their saved forms.
#include "ai/tasks/ai_build_tasks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "ai/ai_evaluation_set.h"
#include "ai/ai_sector_eval.h"
#include "ai/ai_ship_record.h"
#include "ai/ai_system_eval.h"
#include "ai/ai_system_record.h"
#include "ai/ai_world_model.h"
#include "ai/tasks/ai_facility_task.h"
#include "ai/tasks/ai_force_tasks.h"
#include "core/base/order_type_ids.h"
#include "core/base/save_stream.h"
#include "core/objects/child_iterator.h"
#include "core/objects/typed_lookup.h"
#include "sim/order_base.h"
#include "sim/orders/manufacture_orders.h"
#include "support/ai_build_game.h"
#include "world/fleet.h"
#include "world/manu_mgr.h"
#include "world/sector.h"
#include "world/system.h"
#include "world/troop_reg.h"

namespace qor {
namespace {

template <class Task>
std::vector<uint8_t> SavedTask(const Task& task) {
  io::MemoryWriter writer(1 << 12);
  EXPECT_EQ(task.Save(writer), 1);
  const auto span = writer.GetBytes();
  return std::vector<uint8_t>(span.begin(), span.end());
}

class AiBuildTasksTest : public test::AiBuildGame {
 protected:
  // The sector's evaluation holding the evaluations of the systems.
  AiSectorEval& SectorEval(int32_t sector, std::initializer_list<const System*> systems) {
    AiSectorEval* eval = model_->SectorEvals().AddEval(galaxy_->SectorAt(sector)->GetKey());
    EXPECT_NE(eval, nullptr);
    for (const System* system : systems) eval->AddSystem(&Eval(system));
    return *eval;
  }

  template <class Task>
  void Ready(Task& task, int32_t activity, int32_t stage) {
    task.AttachModel(model_.get());
    task.SetState(AiTaskNode::kReady);
    task.SetActivity(activity);
    task.SetStage(stage);
  }

  // A fleet of the side at the system with one capital ship, their records filed (the fleet's refreshed
  // from the game) and the ship record's flags set; null when the game refused.
  struct OwnFleet {
    Fleet* fleet = nullptr;
    AiFleetEval* eval = nullptr;
    ObjectKey ship;
  };
  OwnFleet AddOwnFleet(System* at, uint32_t ship_flags) {
    OwnFleet made;
    made.fleet = galaxy_->AddFleet(at, 1, 1);
    if (made.fleet == nullptr) return made;
    for (GameObj* ship : CapShipIterator::Usable(made.fleet)) made.ship = ship->GetKey();
    auto record = std::make_unique<AiShipRecord>(made.ship, 1, &model_->FleetEvals(), &model_->Catalogue(),
                                                 model_.get());
    AiShipRecord* ship = record.get();
    if (model_->ShipRecords().Insert(record.get()) == 0) return made;
    record.release();
    model_->FleetEvals().AddShip(made.fleet->GetKey(), made.ship);
    made.eval = model_->FindFleetEval(made.fleet->GetKey());
    if (made.eval != nullptr) made.eval->Refresh();
    ship->SetFlags(ship_flags);
    return made;
  }
};

// ---- the production facility task ----

// A planned site whose construction yard is idle builds a refinery (0x2d000002) while refined material
// keeps up with raw material (summary 19 at or above 20), else a mine (0x2c000001), one at a time, at the
// nearest system with a free slot of its kind, after sending the yard's output there.
TEST_F(AiBuildTasksTest, TheProductionFacilityTaskOrdersARefineryOrAMine) {
  System* yard_site = galaxy_->SystemAt(2, 0);
  System* slot = galaxy_->SystemAt(2, 1);
  const ManuMgr* yard = yard_site->FindManuMgr(1);
  ASSERT_NE(yard, nullptr);
  struct Case {
    const char* what;
    int32_t raw;
    int32_t refined;
    int32_t activity;
    uint32_t product;
  };
  const Case cases[] = {{"refined keeps up", 3, 3, AiTask2::kBuildRefinery, 0x2d000002u},
                        {"raw runs ahead", 2, 3, AiTask2::kBuildMine, 0x2c000001u}};
  // The yard's sector is near for mines (256) and refineries (512); the slot is free for both kinds.
  SectorEval(2, {yard_site, slot}).SetFlagWord(256 | 512);
  AiSystemEval& planned = Eval(yard_site);
  planned.SetFlagWord(uint64_t(0x1) << 32 | 0x1000000 | 0x800);
  SetCounter(planned, 5, 1);
  Eval(slot).SetFlagWord(128 | 256);
  model_->SetSummary(0, 50);
  model_->SetSummary(1, 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    model_->SetSummary(19, c.raw);
    model_->SetSummary(20, c.refined);

    AiTask2 task(1);
    task.SiteSet().InsertKey(yard_site->GetKey());
    Ready(task, 0, 0);
    EXPECT_EQ(task.NextOrder(), nullptr);
    EXPECT_EQ(task.GetActivity(), c.activity);
    EXPECT_EQ(task.GetBuilderKey(), yard->GetKey());
    // Start, the spare check (the side has room), the working site, nothing to clear there.
    for (int32_t call = 0; call < 4; ++call) EXPECT_EQ(task.NextOrder(), nullptr) << call;
    EXPECT_EQ(task.GetStage(), 8);
    std::unique_ptr<OrderBase> destination = task.NextOrder();
    ASSERT_NE(destination, nullptr);
    EXPECT_EQ(destination->TypeId(), kDestinationOrder);
    EXPECT_EQ(destination->GetTarget(), slot->GetKey());
    EXPECT_EQ(KeysOf(*destination), std::set<uint32_t>({yard->GetKey().Value()}));
    EXPECT_EQ(task.IsDone(), 1);
    std::unique_ptr<OrderBase> order = task.NextOrder();
    ASSERT_NE(order, nullptr);
    const auto& manufacture = dynamic_cast<const ManufactureOrderBase&>(*order);
    EXPECT_EQ(manufacture.TypeId(), kManufactureOrder210);
    EXPECT_EQ(manufacture.GetProductType().Value(), c.product);
    EXPECT_EQ(manufacture.GetCount(), 1);
    EXPECT_EQ(task.GetActivity(), 0);
    EXPECT_EQ(task.GetStage(), 0);
    EXPECT_EQ(task.GetPriority(), 2u);
    CheckResult result;
    EXPECT_NE(destination->ValidateForExecution(&result), 0);
  }
}

// Behind the other side in facilities (summary 0 below 1), the facility build looks for a site: the best
// sector by its columns 21, 17 and 19, then within it the system with the highest sum of positions over
// columns 6 (the candidates), 4 and 5, each ranked highest first. A leads on columns 6 and 4, B on 5.
TEST_F(AiBuildTasksTest, BehindTheOtherSideTheFacilityBuildTakesTheSystemRankedHighestOverItsColumns) {
  System* a = galaxy_->SystemAt(2, 0);
  System* b = galaxy_->SystemAt(2, 1);
  AiSectorEval& sector = SectorEval(2, {a, b});
  sector.SetFlagWord(0xe0);
  const struct {
    System* system;
    int32_t column6, column4, column5;
  } rows[] = {{a, 9, 7, 1}, {b, 2, 3, 8}};
  for (const auto& row : rows) {
    AiSystemEval& eval = Eval(row.system);
    eval.SetRole(0x1);
    eval.SetColumn(6, row.column6);
    eval.SetColumn(4, row.column4);
    eval.SetColumn(5, row.column5);
  }
  model_->SetSummary(0, 10);
  model_->SetSummary(1, 50);
  AiTask2 task(1);
  Ready(task, AiTask2::kBuildMine, 1);
  EXPECT_EQ(task.NextOrder(), nullptr);
  EXPECT_EQ(task.GetSiteKey(), a->GetKey());
  EXPECT_EQ(task.GetStage(), 2);
}

// A planned site that lost flag word B bit 0 or its mark leaves the set and loses the mark; without a site
// that can build, the task goes to the build activity.
TEST_F(AiBuildTasksTest, APlannedSiteThatLostItsPlanLeavesTheSet) {
  System* kept = galaxy_->SystemAt(2, 0);
  System* lost = galaxy_->SystemAt(2, 1);
  Eval(kept).SetFlagWord(uint64_t(0x1) << 32 | 0x1000000);
  Eval(lost).SetFlagWord(0x1000000);
  AiTask2 task(1);
  task.SiteSet().InsertKey(kept->GetKey());
  task.SiteSet().InsertKey(lost->GetKey());
  task.SiteSet().InsertKey(ObjectKey::Make(0x90, 0x7777));
  Ready(task, 0, 0);
  EXPECT_EQ(task.NextOrder(), nullptr);
  EXPECT_EQ(task.GetActivity(), AiBuildActivity::kCode);
  EXPECT_EQ(task.SiteSet().Size(), 1u);
  EXPECT_NE(task.SiteSet().Find(kept->GetKey()), nullptr);
  EXPECT_EQ(Eval(lost).GetCondition() & 0x1000000, 0u);
}

// ---- the troop task ----

// When every destination finder fails in one pass and the model's flag 23 is set, the garrison quotas go
// up while the side can afford its share: Q8 below 12, Q7 below 6, Q6 at most 3.
TEST_F(AiBuildTasksTest, TheTroopTaskRaisesTheQuotasWhenEveryFinderFails) {
  struct Case {
    const char* what;
    bool flag23;
    int32_t held;  // summary 21: what regiments hold already
    int32_t q6, q7, q8;
    int32_t raised6, raised7, raised8;
  };
  const Case cases[] = {
      {"all below their bounds", true, 0, 3, 5, 11, 4, 6, 12},
      {"at their bounds", true, 0, 4, 6, 12, 4, 6, 12},
      {"flag 23 clear", false, 0, 3, 5, 11, 3, 5, 11},
      {"nothing left to spend", true, 176, 3, 5, 11, 3, 5, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 1000 × 22 / 100 × 80 / 100 = 176 before what is held.
    model_->SetSummary(0, 1000);
    model_->SetSummary(1, 0);
    model_->SetSummary(21, c.held);
    model_->SetSummary(126, c.q6);
    model_->SetSummary(127, c.q7);
    model_->SetSummary(128, c.q8);
    if (c.flag23) {
      model_->SetFlagBits(1u << 23);
    } else {
      model_->ClearFlagBits(1u << 23);
    }
    AiTask6 task(1);
    Ready(task, AiTask6::kTrainTroops, 6);
    EXPECT_EQ(task.NextOrder(), nullptr);
    EXPECT_EQ(task.GetFlagWord() & AiTask6::kFinderFailures, AiTask6::kFinderFailures);
    EXPECT_EQ(task.GetStage(), 11);
    EXPECT_EQ(task.GetFinderRow(), 2);
    EXPECT_EQ(model_->GetSummary(126), c.raised6);
    EXPECT_EQ(model_->GetSummary(127), c.raised7);
    EXPECT_EQ(model_->GetSummary(128), c.raised8);
  }
}

// The movement query of the systems' own need (row 3) takes regiments from the nearest source with
// regiments to spare: no more than the destination needs (its counter 20), than the source spares (its
// counter 18) or than stand there, each regiment once.
TEST_F(AiBuildTasksTest, TheTroopTaskMovesNoMoreRegimentsThanTheSourceSpares) {
  System* destination = galaxy_->SystemAt(2, 0);
  System* source = galaxy_->SystemAt(2, 1);
  for (int32_t i = 0; i < 3; ++i) ASSERT_NE(galaxy_->AddRegiment(source, 1), nullptr);
  const int32_t standing = TroopRegIterator::Usable(FindSystemView<GameObj>(1, source->GetKey())).Controlled(1).Count();
  ASSERT_GE(standing, 3);
  SectorEval(2, {destination, source}).SetFlagWord(0x40010 | 0x80000);
  AiSystemEval& needs = Eval(destination);
  needs.SetFlagWord(0x2001);
  needs.SetRole(0x1);
  AiSystemEval& spares = Eval(source);
  spares.SetFlagWord(0x10000);
  spares.SetRole(0x1);
  struct Case {
    int32_t need;
    int32_t spare;
    int32_t moved;
  };
  for (const Case& c : {Case{5, 2, 2}, Case{1, 5, 1}, Case{standing + 2, standing + 4, standing}, Case{3, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << "need " << c.need << ", spare " << c.spare);
    SetCounter(needs, 20, c.need);
    SetCounter(spares, 18, c.spare);
    AiTask6 task(1);
    Ready(task, AiTask6::kMoveTroops, 3);
    std::unique_ptr<OrderBase> order = task.NextOrder();
    EXPECT_EQ(task.GetBuilderKey(), source->GetKey());
    if (c.moved == 0) {
      EXPECT_EQ(order, nullptr);
      EXPECT_EQ(task.GetStage(), 4);
      continue;
    }
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->TypeId(), kMoveOrder);
    EXPECT_EQ(order->GetTarget(), destination->GetKey());
    EXPECT_EQ(KeysOf(*order).size(), size_t(c.moved));
    EXPECT_EQ(task.GetActivity(), AiTask6::kTrainTroops);
    CheckResult result;
    EXPECT_NE(order->ValidateForExecution(&result), 0);
  }
}

// A planned training site whose facility is idle becomes the builder with its room as the limit; the third
// finder row starts with finder 4, which names the builder's own system with the limit as the count.
TEST_F(AiBuildTasksTest, TheTroopTaskTrainsAtItsOwnIdleTrainingSite) {
  System* site = galaxy_->SystemAt(2, 0);
  const ManuMgr* training = site->FindManuMgr(2);
  ASSERT_NE(training, nullptr);
  AiSystemEval& planned = Eval(site);
  planned.SetFlagWord(uint64_t(0x1) << 32 | 0x400000 | 0x400);
  SetCounter(planned, 4, 3);
  model_->SetSummary(0, 1000);
  AiTask6 task(1);
  task.SiteSet().InsertKey(site->GetKey());
  task.SetFinderRow(3);
  Ready(task, AiTask6::kTrainTroops, 5);
  EXPECT_EQ(task.NextOrder(), nullptr);
  EXPECT_EQ(task.GetStage(), 6);
  EXPECT_EQ(task.GetLimit(), 3);
  EXPECT_EQ(task.GetBuilderKey(), training->GetKey());
  EXPECT_EQ(model_->GetTargetKey(0), site->GetKey());
  EXPECT_EQ(task.NextOrder(), nullptr);
  EXPECT_EQ(task.GetDestination(), site->GetKey());
  EXPECT_EQ(task.GetCount(), 3);
  EXPECT_EQ(task.GetClassFilter(), 0x1000u);
  EXPECT_EQ(task.GetFinderRow(), 4);
  EXPECT_EQ(task.GetStage(), 7);
  // No regiment class of the side answers the filter: nothing is ordered and the turn ends.
  EXPECT_EQ(task.NextOrder(), nullptr);
  EXPECT_EQ(task.GetCount(), 0);
  EXPECT_EQ(task.IsDone(), 1);
  EXPECT_EQ(task.GetActivity(), AiBuildActivity::kCode);
}

// ---- the fleet task ----

// The category most wanted by the system records is chosen; when no class of it is affordable it is
// excluded from the next choice, which falls to the next wanted category.
TEST_F(AiBuildTasksTest, TheFleetTaskExcludesACategoryWithoutAnAffordableClass) {
  for (uint32_t wants : {0x1u, 0x80u}) {
    const int32_t id = model_->SystemRecords().CreateRecord();
    ASSERT_GT(id, 0);
    model_->FindSystemRecord(id)->SetFlags(uint64_t(wants) << 32);
  }
  // Little to spend: 10 × 30 / 100 × 90 / 100 = 2, below any ship class.
  model_->SetSummary(0, 10);
  model_->SetSummary(1, 0);
  AiTask11 task(1);
  Ready(task, AiTask11::kBuildShips, 5);
  EXPECT_EQ(task.NextOrder(), nullptr);
  EXPECT_EQ(task.GetCategoryBit(), 0x1000000u);
  EXPECT_EQ(task.GetClassFilter(), 0x100001u);
  EXPECT_EQ(task.GetStage(), 9);
  EXPECT_EQ(task.NextOrder(), nullptr);
  EXPECT_EQ(task.GetFlagWord() & AiTask11::kCategoryBits, 0x1000000u);
  EXPECT_EQ(task.GetActivity(), AiBuildActivity::kCode);
  EXPECT_EQ(task.IsDone(), 1);

  task.SetActivity(AiTask11::kBuildShips);
  task.SetStage(5);
  EXPECT_EQ(task.NextOrder(), nullptr);
  EXPECT_EQ(task.GetCategoryBit(), 0x2000000u);
  EXPECT_EQ(task.GetClassFilter(), 0x100002u);
  EXPECT_EQ(task.GetValueSelector(), 0x400u);
  // The next sizing clears the exclusion first; no class of the second category is affordable either, so
  // it is the one excluded now.
  EXPECT_EQ(task.NextOrder(), nullptr);
  EXPECT_EQ(task.GetFlagWord() & AiTask11::kCategoryBits, 0x2000000u);
}

// With nothing wanted, an Empire fleet task with two sites falls back to its own line (class filter 0x80)
// unless the flag word already excludes it or the side is the Alliance; barred, it turns to battleships.
TEST_F(AiBuildTasksTest, WithNothingWantedTheEmpiresFleetTaskFallsBackUnlessItsFlagWordExcludesTheFallback) {
  struct Case {
    int32_t side;
    uint32_t flag_word;
    uint32_t category_bit;
    uint32_t class_filter;
  };
  const Case cases[] = {
      {2, 0, 0x20000000u, 0x80u},
      {2, 0x20000000u, 0x1000000u, 0x100001u},
      {1, 0, 0x1000000u, 0x100001u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "side " << c.side << " flags " << std::hex << c.flag_word);
    AiTask11 task(c.side);
    Ready(task, AiTask11::kBuildShips, 5);
    task.SiteSet().InsertKey(galaxy_->SystemAt(2, 0)->GetKey());
    task.SiteSet().InsertKey(galaxy_->SystemAt(2, 1)->GetKey());
    task.SetFlagWord(c.flag_word);
    task.ChooseCategory();
    EXPECT_EQ(task.GetCategoryBit(), c.category_bit);
    EXPECT_EQ(task.GetClassFilter(), c.class_filter);
  }
}

// With no shipyard to build at, the spare check compares 90 percent of the task's share of the capacity
// with what the fleets' upkeep takes (summary 50): above it a capital ship is scrapped, and the game does.
TEST_F(AiBuildTasksTest, TheFleetTaskScrapsACapitalShipWhenItsShareIsOverspent) {
  System* at = galaxy_->SystemAt(2, 0);
  const OwnFleet own = AddOwnFleet(at, 0x24000);
  ASSERT_NE(own.eval, nullptr);
  Fleet* fleet = own.fleet;
  AiFleetEval* fleet_eval = own.eval;
  const std::vector<ObjectKey> ships = {own.ship};
  fleet_eval->SetFlags(0x5);
  model_->SetSummary(0, 1000);

  struct Case {
    int32_t upkeep;
    bool scrapped;
  };
  // 1000 × 30 / 100 = 300, × 90 / 100 = 270.
  for (const Case& c : {Case{270, false}, Case{271, true}}) {
    SCOPED_TRACE(c.upkeep);
    model_->SetSummary(50, c.upkeep);
    AiTask11 task(1);
    Ready(task, AiTask11::kBuildShips, 8);
    EXPECT_EQ(task.NextOrder(), nullptr);
    EXPECT_EQ(task.GetStage(), 13);
    EXPECT_EQ(task.NextOrder(), nullptr);
    if (!c.scrapped) {
      EXPECT_EQ(task.GetActivity(), AiBuildActivity::kCode);
      EXPECT_EQ(task.IsDone(), 0);
      continue;
    }
    EXPECT_EQ(task.GetStage(), 10);
    std::unique_ptr<OrderBase> scrap = task.NextOrder();
    ASSERT_NE(scrap, nullptr);
    EXPECT_EQ(scrap->TypeId(), kScrapOrder);
    EXPECT_EQ(KeysOf(*scrap), std::set<uint32_t>({ships[0].Value()}));
    EXPECT_EQ(task.GetActivity(), AiBuildActivity::kCode);
    EXPECT_EQ(task.IsDone(), 1);
    Carry(std::move(scrap));
    EXPECT_EQ(CapShipIterator::Usable(fleet).Count(), 0);
  }
}

// The fleet assignment passes over a fleet held for a carrier move (0x400) unless it is also a combat
// fleet (0x4000), whose capital ships then go by a carrier move to the fleet's system.
TEST_F(AiBuildTasksTest, TheFleetAssignmentPassesOverAHeldFleetThatIsNoCombatFleet) {
  System* at = galaxy_->SystemAt(2, 0);
  Eval(at);
  const OwnFleet own = AddOwnFleet(at, 0x4000);
  ASSERT_NE(own.eval, nullptr);
  AiFleetEval* fleet_eval = own.eval;
  const std::vector<ObjectKey> ships = {own.ship};
  // Not passed over for the system's flags, but without a sector no system gives it somewhere to go.
  for (uint32_t flags : {0x5u | 0x400u, 0x5u}) {
    SCOPED_TRACE(flags);
    fleet_eval->SetFlags(flags);
    AiTask11 task(1);
    Ready(task, AiTask11::kMoveFleets, 3);
    EXPECT_EQ(task.NextOrder(), nullptr);
    EXPECT_EQ(task.GetStage(), 4);
    EXPECT_EQ(task.IsDone(), 0);
  }
  fleet_eval->SetFlags(0x5 | 0x400 | 0x4000);
  AiTask11 task(1);
  Ready(task, AiTask11::kMoveFleets, 3);
  std::unique_ptr<OrderBase> order = task.NextOrder();
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->TypeId(), kCarrierMoveOrder);
  EXPECT_EQ(order->GetTarget(), at->GetKey());
  EXPECT_EQ(KeysOf(*order), std::set<uint32_t>({ships[0].Value()}));
  EXPECT_EQ(task.IsDone(), 1);
  EXPECT_EQ(task.GetPriority(), 1u);
}

// A fleet whose assignment is the system it stands in has its assignment: it is passed over as one without
// (a move there would only spend an order), and a fleet elsewhere is sent instead.
TEST_F(AiBuildTasksTest, TheFleetAssignmentPassesOverAFleetAlreadyAtItsAssignmentAndSendsTheNextOne) {
  System* wanted = galaxy_->SystemAt(2, 0);
  System* other = galaxy_->SystemAt(2, 1);
  SectorEval(2, {wanted, other});
  Eval(wanted).SetRole(0x40001);
  Eval(other);
  const OwnFleet there = AddOwnFleet(wanted, 0x4000);
  ASSERT_NE(there.eval, nullptr);
  there.eval->SetFlags(0x5);
  {
    AiTask11 task(1);
    Ready(task, AiTask11::kMoveFleets, 3);
    EXPECT_EQ(task.NextOrder(), nullptr);
    EXPECT_EQ(task.GetStage(), 4);
    EXPECT_EQ(task.IsDone(), 0);
  }
  const OwnFleet away = AddOwnFleet(other, 0x4000);
  ASSERT_NE(away.eval, nullptr);
  away.eval->SetFlags(0x5);
  AiTask11 task(1);
  Ready(task, AiTask11::kMoveFleets, 3);
  std::unique_ptr<OrderBase> order = task.NextOrder();
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->TypeId(), kMoveOrder);
  EXPECT_EQ(order->GetTarget(), wanted->GetKey());
  EXPECT_EQ(KeysOf(*order), std::set<uint32_t>({away.fleet->GetKey().Value()}));
  EXPECT_EQ(task.IsDone(), 1);
}

// The troop move makes no order while the model's flag word has neither bit 4 nor bit 5; the movement
// pass then goes on to the build activity.
TEST_F(AiBuildTasksTest, TheTroopMoveWaitsForTheModelsClaimFlags) {
  model_->ClearFlagBits(0x30);
  AiTask11 task(1);
  Ready(task, AiTask11::kMoveFleets, 4);
  EXPECT_EQ(task.NextOrder(), nullptr);
  EXPECT_EQ(task.GetActivity(), AiTask11::kBuildShips);
  EXPECT_EQ(task.IsDone(), 1);
}

// ---- saved forms ----

// Each kind reads back where it stood: the same bytes again.
TEST_F(AiBuildTasksTest, EachKindReadsBackWhereItStood) {
  const ObjectKey site = galaxy_->SystemAt(2, 0)->GetKey();
  AiTask2 two(1);
  Ready(two, AiTask2::kBuildMine, 4);
  two.SiteSet().InsertKey(site);
  AiTask6 six(1);
  Ready(six, AiTask6::kTrainTroops, 12);
  six.SetFinderRow(3);
  six.CurrentSiteSet().InsertKey(site);
  AiTask11 eleven(1);
  Ready(eleven, AiTask11::kMoveFleets, 3);
  eleven.SetBuilderKey(site);
  eleven.SetFlagWord(0x2000000);

  AiTask2 two_copy;
  AiTask6 six_copy;
  AiTask11 eleven_copy;
  for (auto [task, copy] : std::initializer_list<std::pair<AiBuildTaskBase*, AiBuildTaskBase*>>{
           {&two, &two_copy}, {&six, &six_copy}, {&eleven, &eleven_copy}}) {
    SCOPED_TRACE(task->Kind());
    const std::vector<uint8_t> bytes = SavedTask(*task);
    io::MemoryReader reader(bytes);
    ASSERT_EQ(copy->Load(reader), 1);
    EXPECT_EQ(SavedTask(*copy), bytes);
    EXPECT_EQ(copy->GetActivity(), task->GetActivity());
    EXPECT_EQ(copy->GetStage(), task->GetStage());
    // A short form fails.
    const std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 3);
    io::MemoryReader cut_reader(cut);
    EXPECT_EQ(copy->Load(cut_reader), 0);
  }
  EXPECT_EQ(six_copy.GetFinderRow(), 3);
  EXPECT_EQ(eleven_copy.GetFlagWord(), 0x2000000u);
}

// A game saved between choosing a product and ordering it orders the same product after the load: the
// kinds that once left the key out of their form keep it at its end, and a form of the older kind (without
// it) still loads, keeping the key as it was and the stream at the word after the form.
TEST_F(AiBuildTasksTest, TheKindsThatChooseAProductBeforeOrderingItKeepItAcrossASave) {
  const ObjectKey product(0x10000002u);
  AiTask3 three(1);
  AiTask6 six(1);
  AiTask7 seven(1);
  AiTask10 ten(1);
  AiTask11 eleven(1);
  AiTask3 three_copy;
  AiTask6 six_copy;
  AiTask7 seven_copy;
  AiTask10 ten_copy;
  AiTask11 eleven_copy;
  for (auto [task, copy] : std::initializer_list<std::pair<AiBuildTaskBase*, AiBuildTaskBase*>>{
           {&three, &three_copy}, {&six, &six_copy}, {&seven, &seven_copy}, {&ten, &ten_copy}, {&eleven, &eleven_copy}}) {
    SCOPED_TRACE(task->Kind());
    task->SetProductKey(product);
    const std::vector<uint8_t> bytes = SavedTask(*task);
    io::MemoryReader reader(bytes);
    ASSERT_EQ(copy->Load(reader), 1);
    EXPECT_EQ(copy->GetProductKey(), product);
    EXPECT_EQ(reader.AtEnd(), 1);

    // The older form: without the tag and the key, followed by the next task's kind.
    ASSERT_GT(bytes.size(), 8u);
    std::vector<uint8_t> older(bytes.begin(), bytes.end() - 8);
    for (uint8_t byte : {7, 0, 0, 0}) older.push_back(byte);
    copy->SetProductKey(ObjectKey(0x14000001u));
    io::MemoryReader older_reader(older);
    ASSERT_EQ(copy->Load(older_reader), 1);
    EXPECT_EQ(copy->GetProductKey(), ObjectKey(0x14000001u));
    int32_t next = 0;
    ReadInt32(older_reader, &next);
    EXPECT_EQ(next, 7);
    EXPECT_EQ(older_reader.AtEnd(), 1);
    // The older form at the very end of the stream loads too.
    const std::vector<uint8_t> last(bytes.begin(), bytes.end() - 8);
    io::MemoryReader last_reader(last);
    EXPECT_EQ(copy->Load(last_reader), 1);
  }
}

}  // namespace
}  // namespace qor

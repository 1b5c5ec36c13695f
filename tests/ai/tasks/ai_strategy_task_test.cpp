// The strategy task: the plan choice with its keep and re-choose rules, the evaluator's replacement, the
// turn through its two activities, the headquarters' move and the saved form.
#include "ai/tasks/ai_strategy_task.h"

#include <gtest/gtest.h>

#include <climits>

#include <memory>
#include <vector>

#include "ai/ai_sector_eval.h"
#include "ai/ai_system_eval.h"
#include "ai/ai_system_record.h"
#include "ai/ai_world_model.h"
#include "ai/tasks/ai_build_routines.h"
#include "core/base/save_stream.h"
#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "sim/game_manager.h"
#include "sim/orders/move_order.h"
#include "sim/orders/object_orders.h"
#include "world/system.h"
#include "support/ai_galaxy_builder.h"
#include "support/ai_model_game.h"
#include "support/saved_form.h"

namespace qor {
namespace {

constexpr uint32_t BitStrategyTask(int32_t bit) { return 1u << bit; }
constexpr uint32_t kWeak = BitStrategyTask(23);
constexpr uint32_t kStrategyTaskHeld = BitStrategyTask(22);

// The summary's figures the choice reads: x = S53 / S65, e = S54 + S31 - S30, f = S10, c = S25, d = S26,
// S35 against e for "stronger", S17, and the pending focus.
struct Situation {
  int32_t s53 = 0;
  int32_t s65 = 1;
  int32_t e = 0;
  int32_t s35 = 0;
  int32_t f = 0;
  int32_t c = 0;
  int32_t d = 0;
  int32_t s17 = 1;
  int32_t focus = 0;
};

// Weaker (x < 1.5) or ahead (x = 2); stronger when e > S35 = 0; well-held with f = 0 and c, d > 0.
constexpr Situation Weak(bool stronger, bool held, int32_t focus = 0) {
  return Situation{0, 1, stronger ? 1 : 0, 0, 0, held ? 1 : 0, held ? 1 : 0, 1, focus};
}
constexpr Situation Ahead(bool stronger, bool held, int32_t focus = 0) {
  return Situation{2, 1, stronger ? 1 : 0, 0, 0, held ? 1 : 0, held ? 1 : 0, 1, focus};
}

class AiStrategyTaskTest : public test::AiModelGame {
 protected:
  void SetUp() override {
    test::AiModelGame::SetUp();
    task_ = std::make_unique<AiTask13>(1);
    task_->AttachModel(model_.get());
  }
  void Apply(const Situation& s) {
    model_->SetSummary(53, s.s53);
    model_->SetSummary(65, s.s65);
    model_->SetSummary(54, s.e);
    model_->SetSummary(31, 0);
    model_->SetSummary(30, 0);
    model_->SetSummary(35, s.s35);
    model_->SetSummary(10, s.f);
    model_->SetSummary(25, s.c);
    model_->SetSummary(26, s.d);
    model_->SetSummary(17, s.s17);
    model_->ClearPendingFocus(0xFF);
    model_->AddPendingFocus(s.focus);
  }
  int32_t Choose(const Situation& s) {
    Apply(s);
    task_->ChoosePlan();
    return task_->GetPlan();
  }

  std::unique_ptr<AiTask13> task_;
};

struct ChoiceCase {
  const char* name;
  Situation situation;
  int32_t plan;
  uint32_t bits;
};

TEST_F(AiStrategyTaskTest, ANewChoiceFollowsStrengthHoldAndFocus) {
  const std::vector<ChoiceCase> cases = {
      {"weaker with a focus", Weak(true, true, 4), 4, kWeak},
      {"weaker, well-held, stronger fleets", Weak(true, true), 3, kWeak},
      {"weaker, well-held", Weak(false, true), 1, kWeak},
      {"weaker, not held, stronger fleets", Weak(true, false), 7, kWeak},
      {"weaker, not held", Weak(false, false), 2, kWeak},
      {"ahead with a focus", Ahead(false, false, 1), 4, kWeak},
      {"ahead, stronger fleets", Ahead(true, false), 6, 0},
      {"ahead, well-held", Ahead(false, true), 5, kStrategyTaskHeld},
      {"ahead, not held", Ahead(false, false), 2, 0},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Plan 1 is never kept, so each case chooses anew.
    task_ = std::make_unique<AiTask13>(1);
    task_->AttachModel(model_.get());
    ASSERT_EQ(Choose(Weak(false, true)), 1);
    model_->SetFlagBits(kWeak | kStrategyTaskHeld);
    EXPECT_EQ(Choose(c.situation), c.plan);
    EXPECT_EQ(model_->GetFlags() & (kWeak | kStrategyTaskHeld), c.bits);
    ASSERT_NE(task_->GetEvaluator(), nullptr);
    EXPECT_EQ(task_->GetEvaluator()->PlanNumber(), c.plan);
  }
}

TEST_F(AiStrategyTaskTest, APlanIsKeptWhileItsConditionHolds) {
  // Plan 2 stays against stronger fleets while the sectors are not held; a new choice would be plan 7.
  ASSERT_EQ(Choose(Weak(false, false)), 2);
  EXPECT_EQ(Choose(Weak(true, false)), 2);
  // Losing the last sector without role bit 1 ends it.
  Situation lost = Weak(true, false);
  lost.s17 = 0;
  EXPECT_EQ(Choose(lost), 3);
  // Plan 6 stays while ahead with e > 0, even once S35 is no longer below e; a new choice would be 5.
  ASSERT_EQ(Choose(Ahead(true, true)), 6);
  Situation level = Ahead(true, true);
  level.s35 = 5;
  EXPECT_EQ(Choose(level), 6);
  // A focus keeps plan 4 whatever else changes.
  ASSERT_EQ(Choose(Weak(false, false, 2)), 4);
  EXPECT_EQ(Choose(Ahead(true, true, 2)), 4);
}

// Summary words at the edges of the int range (a saved evaluation of 0x7fffffff summed up to there) give
// the choice its figures whole: e = S54 + S31 - S30 and f + 1 are not wrapped round.
TEST_F(AiStrategyTaskTest, SummaryWordsAtTheEdgesOfTheIntRangeChooseAsTheirWholeFiguresSay) {
  Situation edge = Ahead(false, false);
  edge.e = INT32_MAX;
  Apply(edge);
  model_->SetSummary(31, 1);
  model_->SetSummary(30, INT32_MIN);
  model_->SetSummary(35, INT32_MAX);
  task_->ChoosePlan();
  EXPECT_EQ(task_->GetPlan(), 6) << "e is far above S35, not below it";
  // Plan 2 is kept while c < f + 1: with f at the edge, f + 1 lies above any c.
  Situation held = Weak(false, false);
  held.f = INT32_MAX;
  held.c = INT32_MAX;
  held.d = INT32_MAX;
  ASSERT_EQ(Choose(Weak(false, false)), 2);
  EXPECT_EQ(Choose(held), 2);
}

TEST_F(AiStrategyTaskTest, FromPlanSixToTwoTheOldEvaluatorReleasesItsMarksBeforeTheNewOneStarts) {
  AiSystemRecord* record = model_->FindSystemRecord(model_->SystemRecords().CreateRecord());
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(Choose(Ahead(true, false)), 6);
  const AiTaskEvaluator* six = task_->GetEvaluator();
  ASSERT_NE(six, nullptr);
  // The plan keeps its evaluator while it is kept.
  EXPECT_EQ(Choose(Ahead(true, false)), 6);
  EXPECT_EQ(task_->GetEvaluator(), six);
  const int32_t target = task_->Targets().Add(ObjectKey::Make(0x80, 1), 6, 0);
  record->SetFlags(AiSystemRecord::kSectorReported | AiSystemRecord::kHolds);
  model_->ClearFlagBits(AiWorldModel::kStrategicChange);

  EXPECT_EQ(Choose(Ahead(false, false)), 2);
  ASSERT_NE(task_->GetEvaluator(), nullptr);
  EXPECT_EQ(task_->GetEvaluator()->PlanNumber(), 2);
  EXPECT_EQ(record->GetStatus() & AiSystemRecord::kSectorReported, 0u);
  EXPECT_NE(record->GetStatus() & AiSystemRecord::kHolds, 0u);
  // The targets stay with the task for the new plan, which evaluates at once.
  EXPECT_EQ(task_->GetEvaluator()->Targets(), &task_->Targets());
  EXPECT_NE(task_->Targets().Find(target), nullptr);
  EXPECT_NE(model_->GetFlags() & AiWorldModel::kStrategicChange, 0u);
}

// Calls the task until its turn is done; answers the orders it gave.
std::vector<std::unique_ptr<OrderBase>> RunTurn(AiTask13& task, int32_t* calls) {
  std::vector<std::unique_ptr<OrderBase>> orders;
  task.SetState(AiTaskBase::kReady);
  task.SetDone(0);
  for (*calls = 1; *calls <= 64; ++*calls) {
    std::unique_ptr<OrderBase> order = task.NextOrder();
    if (order != nullptr) orders.push_back(std::move(order));
    if (task.IsDone() == 1) break;
  }
  return orders;
}

TEST_F(AiStrategyTaskTest, TheEmpireRunsItsPlanCycleAndEndsTheTurnWithoutAHeadquartersOrder) {
  model_->SetSide(2);
  task_ = std::make_unique<AiTask13>(2);
  task_->AttachModel(model_.get());
  Apply(Weak(false, false));
  int32_t calls = 0;
  EXPECT_TRUE(RunTurn(*task_, &calls).empty());
  // Into the activity, its first stage, the plan, the evaluator's first step and six more, the end.
  EXPECT_EQ(calls, 11);
  EXPECT_EQ(task_->GetPlan(), 2);
  EXPECT_EQ(task_->GetActivity(), 0);
  EXPECT_EQ(task_->GetStage(), 0);
  // A task that is not ready does nothing.
  task_->SetState(AiTaskBase::kIdle);
  EXPECT_EQ(task_->NextOrder(), nullptr);
  EXPECT_EQ(task_->IsDone(), 1);
}

TEST_F(AiStrategyTaskTest, TheSavedFormKeepsThePlanItsEvaluatorAndTheTargets) {
  ASSERT_EQ(Choose(Ahead(true, false)), 6);
  task_->Targets().Add(ObjectKey::Make(0x80, 3), 6, 0);
  task_->SetNextMoveDay(777);
  task_->GetEvaluator()->SetStep(3);
  const std::vector<uint8_t> bytes = test::WrittenBytes([&](io::ostream& out) { return task_->Save(out); });
  AiTask13 loaded;
  loaded.AttachModel(model_.get());
  io::MemoryReader reader(bytes);
  ASSERT_EQ(loaded.Load(reader.Stream()), 1);
  EXPECT_EQ(loaded.GetPlan(), 6);
  ASSERT_NE(loaded.GetEvaluator(), nullptr);
  EXPECT_EQ(loaded.GetEvaluator()->PlanNumber(), 6);
  EXPECT_EQ(loaded.GetEvaluator()->GetStep(), 3);
  EXPECT_EQ(loaded.GetEvaluator()->Targets(), &loaded.Targets());
  EXPECT_EQ(loaded.GetEvaluator()->Model(), model_.get());
  EXPECT_EQ(loaded.Targets().Size(), 1u);
  EXPECT_EQ(loaded.GetNextMoveDay(), 777);
  EXPECT_EQ(test::WrittenBytes([&](io::ostream& out) { return loaded.Save(out); }), bytes);

  // A plan number out of range is damage.
  std::vector<uint8_t> bad = bytes;
  const std::size_t plan_at = bytes.size() - (4 + 3 * 4 + 4) - (5 * 4 + 8) - 4;
  ASSERT_EQ(bad[plan_at], 6);
  bad[plan_at] = 8;
  AiTask13 refused;
  io::MemoryReader bad_reader(bad);
  EXPECT_EQ(refused.Load(bad_reader.Stream()), 0);
  EXPECT_TRUE(bad_reader.Stream().fail());
}

// ---- the headquarters' move, over a real galaxy ----

class AiHeadquartersMoveTest : public test::AiGalaxyGame {
 protected:
  void SetUp() override {
    test::AiGalaxyGame::SetUp();
    RunUntilDone([&] { return model_->Build(); });
    const GameObj* headquarters = FindAllFacilityView<GameObj>(1, ObjectKey(AiTask13::kHeadquartersKey));
    ASSERT_NE(headquarters, nullptr);
    ASSERT_NE(headquarters->GetParent(), nullptr);
    home_system_ = headquarters->GetParent()->GetKey();
    // Only the words the move reads: the headquarters' sector and system, one own sector to move to and
    // one system there fit for it.
    for (const auto& [key, node] : model_->SectorEvals().GetItems()) {
      auto& sector = static_cast<AiSectorEval&>(*node);
      sector.SetRole(0);
      for (int32_t slot = 0; slot < sector.GetSystemCount(); ++slot) {
        AiSystemEval* system = sector.GetSystem(slot);
        system->SetRole(0);
        system->SetFlagWord(0);
        if (system->GetKey() == home_system_) home_sector_ = &sector;
      }
    }
    ASSERT_NE(home_sector_, nullptr);
    home_sector_->SetRole(BitStrategyTask(31));
    model_->FindSystemEval(home_system_)->SetRole(BitStrategyTask(0) | BitStrategyTask(31));
    // A system without facilities, so that what a full site scraps is up to each case.
    for (const auto& [key, node] : model_->SectorEvals().GetItems()) {
      auto& sector = static_cast<AiSectorEval&>(*node);
      for (int32_t slot = 0; slot < sector.GetSystemCount() && &sector != home_sector_ && new_site_ == nullptr;
           ++slot) {
        ChildIterator facilities =
            ChildIterator::AnyState(FindSystemView<GameObj>(1, sector.GetSystemKey(slot)), type_range::kFacilities);
        facilities.First();
        if (facilities.GetCurrent() == nullptr) new_site_ = sector.GetSystem(slot);
      }
      if (new_site_ != nullptr) {
        sector.SetRole(BitStrategyTask(2));
        break;
      }
    }
    ASSERT_NE(new_site_, nullptr);
    new_site_->SetRole(BitStrategyTask(0));
    new_site_->SetCondition(0x20);
    new_site_->SetColumn(15, 1);
    task_ = std::make_unique<AiTask13>(1);
    task_->AttachModel(model_.get());
  }

  // The new site without a free slot, holding a mine, and the side not short of raw materials; its move
  // day come.
  void MakeNewSiteFull() {
    new_site_->SetColumn(15, 0);
    new_site_->SetColumn(2, 1);
    model_->SetSummary(19, 0);
    model_->SetSummary(20, 0);
    task_->SetNextMoveDay(0);
  }

  ObjectKey home_system_;
  AiSectorEval* home_sector_ = nullptr;
  AiSystemEval* new_site_ = nullptr;
  std::unique_ptr<AiTask13> task_;
};

TEST_F(AiHeadquartersMoveTest, BeforeTheFirstMoveDayOnlyAThreatenedSectorMovesTheHeadquarters) {
  ASSERT_LT(CurrentGameDay(), AiTask13::kFirstMoveDay);
  EXPECT_FALSE(task_->ChooseNewSite());
  home_sector_->SetRole(BitStrategyTask(31) | BitStrategyTask(18));
  ASSERT_TRUE(task_->ChooseNewSite());
  EXPECT_EQ(task_->GetNewSite(), new_site_->GetKey());
  // Once the period is over the sector need not be threatened.
  home_sector_->SetRole(BitStrategyTask(31));
  task_->SetNextMoveDay(CurrentGameDay());
  EXPECT_TRUE(task_->ChooseNewSite());
}

TEST_F(AiHeadquartersMoveTest, TheSystemTheHeadquartersStandsInIsNoNewSite) {
  // The one own sector is the headquarters' own, and the one own system fit for it the one it stands in: a
  // move there would do nothing, and the room made for it would cost a facility for nothing.
  new_site_->SetRole(0);
  home_sector_->SetRole(BitStrategyTask(31) | BitStrategyTask(2));
  task_->SetNextMoveDay(CurrentGameDay());
  EXPECT_FALSE(task_->ChooseNewSite());
  EXPECT_EQ(task_->GetNewSite(), ObjectKey::Null());
  // Another own system of the sector is taken.
  AiSystemEval* other = nullptr;
  for (int32_t slot = 0; slot < home_sector_->GetSystemCount() && other == nullptr; ++slot) {
    if (home_sector_->GetSystemKey(slot) != home_system_) other = home_sector_->GetSystem(slot);
  }
  ASSERT_NE(other, nullptr);
  other->SetRole(BitStrategyTask(0));
  ASSERT_TRUE(task_->ChooseNewSite());
  EXPECT_EQ(task_->GetNewSite(), other->GetKey());
}

TEST_F(AiHeadquartersMoveTest, TheMoveOrderTakesTheHeadquartersToTheNewSiteAndSetsTheNextMoveDay) {
  task_->SetNextMoveDay(0);
  // A site with room gets no scrap order; the move follows at the next call.
  int32_t calls = 0;
  std::vector<std::unique_ptr<OrderBase>> orders = RunTurn(*task_, &calls);
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0]->TypeId(), MoveOrder::kTypeId);
  EXPECT_NE(orders[0]->Objects().Find(ObjectKey(AiTask13::kHeadquartersKey)), nullptr);
  EXPECT_EQ(orders[0]->Objects().Size(), 1u);
  EXPECT_EQ(orders[0]->GetTarget(), new_site_->GetKey());
  EXPECT_EQ(task_->GetNextMoveDay(), CurrentGameDay() + AiTask13::kMovePeriod);
  EXPECT_EQ(task_->GetActivity(), 0);
  // Within the new period the next turn ends without a move.
  int32_t again = 0;
  EXPECT_TRUE(RunTurn(*task_, &again).empty());
}

TEST_F(AiHeadquartersMoveTest, AFullSiteScrapsOneFacilityAndNoneWhenNoListedTypeStandsThere) {
  MakeNewSiteFull();
  ASSERT_TRUE(task_->ChooseNewSite());
  EXPECT_EQ(task_->MakeRoomAtNewSite(), nullptr);

  // With raw materials not short and the site refining, the mine goes before the defences.
  auto* site = dynamic_cast<System*>(FindObject(new_site_->GetKey()));
  ASSERT_NE(site, nullptr);
  GameObj* battery = galaxy_->AddFacility(site, test::ai_galaxy::kPlanetBattery, 1);
  GameObj* mine = galaxy_->AddFacility(site, test::ai_galaxy::kMine, 1);
  ASSERT_NE(battery, nullptr);
  ASSERT_NE(mine, nullptr);
  std::unique_ptr<OrderBase> scrap = task_->MakeRoomAtNewSite();
  ASSERT_NE(scrap, nullptr);
  EXPECT_EQ(scrap->TypeId(), ScrapOrder::kTypeId);
  EXPECT_EQ(scrap->Objects().Size(), 1u);
  EXPECT_NE(scrap->Objects().Find(mine->GetKey()), nullptr);
}

TEST_F(AiHeadquartersMoveTest, AMineGivesUpItsSlotOnlyWhileTheSidesUpkeepIsCarriedWithoutIt) {
  MakeNewSiteFull();
  ASSERT_TRUE(task_->ChooseNewSite());
  auto* site = dynamic_cast<System*>(FindObject(new_site_->GetKey()));
  ASSERT_NE(site, nullptr);
  GameObj* mine = galaxy_->AddFacility(site, test::ai_galaxy::kMine, 1);
  ASSERT_NE(mine, nullptr);
  const int32_t carried = ai_build::UpkeepCapacityOf(*mine);
  ASSERT_GT(carried, 0);
  auto spare = [&](int32_t figure) {
    model_->SetSummary(1, 400);
    model_->SetSummary(0, 400 + figure);
  };
  // A side that the mine's loss would leave short keeps it: with nothing else there, the full site scraps
  // nothing and the move still follows.
  spare(carried - 1);
  EXPECT_EQ(task_->MakeRoomAtNewSite(), nullptr);

  GameObj* battery = galaxy_->AddFacility(site, test::ai_galaxy::kPlanetBattery, 1);
  ASSERT_NE(battery, nullptr);
  struct Case {
    int32_t spare;
    const GameObj* scrapped;
  };
  // With exactly the mine's capacity spare the upkeep is still carried without it; with less, or a side
  // already short, the battery makes the room.
  for (const Case& c : {Case{carried, mine}, Case{carried - 1, battery}, Case{-1, battery}}) {
    SCOPED_TRACE(c.spare);
    spare(c.spare);
    std::unique_ptr<OrderBase> scrap = task_->MakeRoomAtNewSite();
    ASSERT_NE(scrap, nullptr);
    EXPECT_EQ(scrap->Objects().Size(), 1u);
    EXPECT_NE(scrap->Objects().Find(c.scrapped->GetKey()), nullptr);
  }
}

TEST_F(AiHeadquartersMoveTest, AFullSitesTurnMakesRoomFirstAndMovesTheHeadquartersAfter) {
  MakeNewSiteFull();
  auto* site = dynamic_cast<System*>(FindObject(new_site_->GetKey()));
  ASSERT_NE(site, nullptr);
  GameObj* mine = galaxy_->AddFacility(site, test::ai_galaxy::kMine, 1);
  ASSERT_NE(mine, nullptr);
  task_->SetState(AiTaskBase::kReady);
  task_->SetActivity(AiTask13::kHeadquartersActivity);
  task_->SetStage(3);
  // The site is chosen, then room made there, then the headquarters sent.
  EXPECT_EQ(task_->NextOrder(), nullptr);
  ASSERT_EQ(task_->GetNewSite(), new_site_->GetKey());
  const std::unique_ptr<OrderBase> scrap = task_->NextOrder();
  ASSERT_NE(scrap, nullptr);
  EXPECT_EQ(scrap->TypeId(), ScrapOrder::kTypeId);
  EXPECT_NE(scrap->Objects().Find(mine->GetKey()), nullptr);
  const std::unique_ptr<OrderBase> move = task_->NextOrder();
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->TypeId(), MoveOrder::kTypeId);
  EXPECT_EQ(move->GetTarget(), new_site_->GetKey());
}

}  // namespace
}  // namespace qor

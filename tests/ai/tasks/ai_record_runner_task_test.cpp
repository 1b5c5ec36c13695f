// The record runners over the AI galaxy: an empty pool, the system-record demand, the walk that keeps a
// record's turn while it has more to give, the system records' new targets, and the shared saved form.
#include "ai/tasks/ai_record_runner_task.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/ai_evaluation_set.h"
#include "ai/ai_map_distance.h"
#include "ai/ai_pools.h"
#include "ai/ai_sector_eval.h"
#include "ai/ai_ship_record.h"
#include "ai/ai_system_eval.h"
#include "ai/ai_system_record.h"
#include "ai/ai_world_model.h"
#include "ai/tasks/ai_task_record.h"
#include "ai/tasks/ai_task_set.h"
#include "core/base/save_stream.h"
#include "sim/order_base.h"
#include "sim/orders/move_order.h"
#include "support/ai_galaxy_builder.h"
#include "world/fleet.h"
#include "world/sector.h"
#include "world/system.h"

namespace qor {
namespace {

constexpr uint32_t kClaimable = 0x10000;
constexpr uint32_t kMarkedClaimable = 0x8010000;

class AiRecordRunnerTest : public test::AiGalaxyGame {
 protected:
  void SetUp() override {
    // Five sectors, so that the nearest of the others is one alone.
    galaxy_ = std::make_unique<test::AiGalaxyBuilder>(5);
    ASSERT_EQ(galaxy_->ok(), 1);
    model_ = std::make_unique<AiWorldModel>();
    model_->SetSide(1);
    ASSERT_EQ(galaxy_->SetSectorControl(galaxy_->SectorAt(1), 1), 1);
    fleet_ = galaxy_->AddFleet(galaxy_->SystemAt(1, 0), 1, 2);
    ASSERT_NE(fleet_, nullptr);
    EvaluateGalaxy();
    for (int32_t i = 0; i < 5; ++i) {
      sectors_.push_back(model_->FindSectorEval(galaxy_->SectorAt(i)->GetKey()));
      ASSERT_NE(sectors_.back(), nullptr);
      sectors_.back()->SetPosture(2, 0);
    }
  }

  template <class Task>
  std::unique_ptr<Task> ReadyTask() {
    auto task = std::make_unique<Task>(1);
    task->AttachModel(model_.get());
    task->SetState(AiTaskBase::kReady);
    return task;
  }
  // Calls until the turn is over; answers the calls it took, the orders met kept in `orders`.
  int32_t RunTurn(AiTaskBase& task, std::vector<std::unique_ptr<OrderBase>>* orders = nullptr) {
    for (int32_t calls = 1; calls <= 100; ++calls) {
      std::unique_ptr<OrderBase> order = task.NextOrder();
      if (order != nullptr && orders != nullptr) orders->push_back(std::move(order));
      if (task.IsDone() == 1) return calls;
    }
    return -1;
  }
  AiSystemRecord& NewSystemRecord() {
    return *model_->SystemRecords().Find(model_->SystemRecords().CreateRecord());
  }
  AiTaskRecord& NewTaskRecord() { return *model_->TaskRecords().Find(model_->TaskRecords().CreateRecord()); }

  Fleet* fleet_ = nullptr;
  std::vector<AiSectorEval*> sectors_;
};

TEST_F(AiRecordRunnerTest, AnEmptyPoolFinishesTheTurnAtOnceWithNoOrder) {
  // Kind 8 weighs the record count first, then both walk into the empty pool.
  auto records = ReadyTask<AiTask8>();
  auto tasks = ReadyTask<AiTask9>();
  EXPECT_EQ(RunTurn(*records), 3);
  EXPECT_EQ(RunTurn(*tasks), 2);
  for (AiRecordRunnerTask* task : {static_cast<AiRecordRunnerTask*>(records.get()), static_cast<AiRecordRunnerTask*>(tasks.get())}) {
    EXPECT_EQ(task->GetStage(), 0) << task->Kind();
    EXPECT_EQ(task->GetRecordId(), 0) << task->Kind();
    EXPECT_EQ(task->GetPriority(), 0u) << task->Kind();
  }
  EXPECT_EQ(model_->SystemRecords().Size(), 0u);
}

TEST_F(AiRecordRunnerTest, TheRecordDemandAddsOrRemovesAtMostOneSystemRecord) {
  struct Case {
    const char* what;
    int32_t demand;
    int32_t idle;
    int32_t busy;
    std::size_t after;
  };
  const Case cases[] = {
      {"more wanted, none held", -1, 0, 0, 1},
      {"more wanted, one free", -3, 1, 1, 2},
      {"more wanted, every one busy", -1, 0, 1, 2},
      {"none wanted nor too many", 0, 1, 1, 2},
      {"too many", 2, 2, 1, 2},
  };
  for (const Case& c : cases) {
    model_->SystemRecords().Clear();
    for (AiSectorEval* sector : sectors_) sector->SetOwner(0);
    for (int32_t i = 0; i < c.busy; ++i) NewSystemRecord().ClaimSector(sectors_[size_t(i)]->GetKey());
    for (int32_t i = 0; i < c.idle; ++i) NewSystemRecord();
    model_->SetSummary(AiTask8::kRecordDemandIndex, c.demand);
    auto task = ReadyTask<AiTask8>();
    task->SetStage(1);
    EXPECT_EQ(task->NextOrder(), nullptr) << c.what;
    EXPECT_EQ(task->GetStage(), 2) << c.what;
    EXPECT_EQ(model_->SystemRecords().Size(), c.after) << c.what;
  }
}

TEST_F(AiRecordRunnerTest, ARecordWithMoreToGiveKeepsTheTurnAndAnOrderEndsItKeepingTheStage) {
  // Record 1 has a surplus ship to drop at its adjusting stage; record 2 starts its cycle.
  AiTaskRecord& surplus = NewTaskRecord();
  NewTaskRecord();
  AiFleetEval* fleet = model_->FindFleetEval(fleet_->GetKey());
  ASSERT_NE(fleet, nullptr);
  for (const auto& [ship, node] : fleet->Ships().GetItems()) ASSERT_EQ(surplus.TakeShip(ship), 1);
  surplus.SetTargetSystem(galaxy_->SystemAt(1, 1)->GetKey());
  surplus.SetBalance(1000000);
  surplus.SetStage(AiTaskRecord::kAdjust);

  auto task = ReadyTask<AiTask9>();
  EXPECT_EQ(task->NextOrder(), nullptr);  // stage 2
  EXPECT_EQ(task->NextOrder(), nullptr);  // the first record in hand
  EXPECT_EQ(task->GetRecordId(), 1);
  EXPECT_EQ(task->GetNextRecordId(), 2);
  std::unique_ptr<OrderBase> dropped = task->NextOrder();
  ASSERT_NE(dropped, nullptr);
  EXPECT_EQ(dropped->TypeId(), Order270::kTypeId);
  EXPECT_EQ(task->IsDone(), 1);
  EXPECT_EQ(task->GetPriority(), 1u);
  EXPECT_EQ(task->GetStage(), 3);

  // The next turn asks the same record again; it lands nothing and moves nowhere, so the turn goes on
  // without an order until its cycle is complete.
  task->SetDone(0);
  EXPECT_EQ(RunTurn(*task), 3);
  EXPECT_EQ(surplus.GetStage(), AiTaskRecord::kStart);
  EXPECT_EQ(task->GetStage(), 0);
  EXPECT_EQ(task->GetPriority(), 1u);

  // Then the walk goes on with record 2, and starts over after it.
  task->SetDone(0);
  RunTurn(*task);
  EXPECT_EQ(task->GetRecordId(), 2);
  EXPECT_EQ(task->GetNextRecordId(), 0);
}

TEST_F(AiRecordRunnerTest, ATaskThatIsNotReadyGivesNothingAndChangesNothing) {
  NewTaskRecord();
  AiTask8 records(1);
  AiTask9 tasks(1);
  for (AiRecordRunnerTask* task : {static_cast<AiRecordRunnerTask*>(&records), static_cast<AiRecordRunnerTask*>(&tasks)}) {
    task->AttachModel(model_.get());
    task->SetStage(2);
    EXPECT_EQ(task->NextOrder(), nullptr);
    EXPECT_EQ(task->GetStage(), 2);
    EXPECT_EQ(task->GetRecordId(), 0);
    EXPECT_EQ(task->IsDone(), 0);
  }
}

TEST_F(AiRecordRunnerTest, ASystemRecordWhoseSectorAnotherOwnsIsGivenTheNearestClaimableOne) {
  // Record 1 names the home sector, which record 2 owns.
  AiSystemRecord& stray = NewSystemRecord();
  AiSystemRecord& owner = NewSystemRecord();
  owner.ClaimSector(sectors_[1]->GetKey());
  ASSERT_EQ(sectors_[1]->GetOwner(), owner.GetId());
  stray.SetKey(sectors_[1]->GetKey());
  // Two other sectors may be claimed, the nearest and the farthest from the home sector: the nearer is
  // the one to take.
  AiSectorEval* near = nullptr;
  AiSectorEval* far = nullptr;
  auto distance = [&](const AiSectorEval* sector) {
    return SquaredMapDistance(sectors_[1]->GetMapX(), sectors_[1]->GetMapY(), sector->GetMapX(), sector->GetMapY());
  };
  for (AiSectorEval* sector : sectors_) {
    if (sector == sectors_[1]) continue;
    if (near == nullptr || distance(sector) < distance(near)) near = sector;
    if (far == nullptr || distance(sector) > distance(far)) far = sector;
  }
  ASSERT_LT(distance(near), distance(far));
  near->SetRole(near->GetRole() | kClaimable);
  far->SetRole(far->GetRole() | kClaimable);
  const ObjectKey nearest = near->GetKey();

  auto task = ReadyTask<AiTask8>();
  for (int32_t call = 0; call < 3; ++call) EXPECT_EQ(task->NextOrder(), nullptr);
  ASSERT_EQ(task->GetStage(), 3);
  ASSERT_EQ(task->GetRecordId(), stray.GetId());
  EXPECT_EQ(task->NextOrder(), nullptr);
  EXPECT_EQ(stray.GetKey(), nearest);
  EXPECT_EQ(model_->FindSectorEval(nearest)->GetOwner(), stray.GetId());
  EXPECT_EQ(owner.GetKey(), sectors_[1]->GetKey());
  EXPECT_NE(stray.GetPosture(), nullptr);
  EXPECT_EQ(task->GetStage(), 4);
}

TEST_F(AiRecordRunnerTest, ASystemRecordWithoutASectorTakesAMarkedOneFirstAndFinishesWithoutAny) {
  AiSystemRecord& record = NewSystemRecord();
  sectors_[0]->SetRole(sectors_[0]->GetRole() | kClaimable);
  sectors_[2]->SetRole(sectors_[2]->GetRole() | kMarkedClaimable);
  auto task = ReadyTask<AiTask8>();
  task->SetStage(2);
  EXPECT_EQ(task->NextOrder(), nullptr);
  EXPECT_EQ(task->NextOrder(), nullptr);
  EXPECT_EQ(record.GetKey(), sectors_[2]->GetKey());
  EXPECT_EQ(task->GetStage(), 4);

  // Nothing claimable: the turn ends.
  record.Dissolve();
  for (AiSectorEval* sector : sectors_) sector->SetRole(sector->GetRole() & ~kMarkedClaimable);
  task->SetStage(2);
  task->SetDone(0);
  EXPECT_EQ(task->NextOrder(), nullptr);
  EXPECT_EQ(task->NextOrder(), nullptr);
  EXPECT_FALSE(record.GetKey().IsValid());
  EXPECT_EQ(task->IsDone(), 1);
  EXPECT_EQ(task->GetStage(), 0);
}

TEST_F(AiRecordRunnerTest, TheRunnersShareOneSavedFormAndRefuseNegativeIds) {
  NewTaskRecord();
  NewTaskRecord();
  auto task = ReadyTask<AiTask9>();
  task->NextOrder();
  task->NextOrder();
  io::MemoryWriter writer(1 << 12);
  ASSERT_EQ(task->Save(writer.Stream()), 1);
  const auto span = writer.GetBytes();
  const std::vector<uint8_t> bytes(span.begin(), span.end());
  // The base form of seven words, activity, stage, the two ids, and the selector's two words.
  ASSERT_EQ(bytes.size(), 7u * 4 + 4 * 4 + 2 * 4);

  AiTask9 copy(1);
  io::MemoryReader reader(bytes);
  ASSERT_EQ(copy.Load(reader.Stream()), 1);
  EXPECT_EQ(copy.GetStage(), 3);
  EXPECT_EQ(copy.GetRecordId(), 1);
  EXPECT_EQ(copy.GetNextRecordId(), 2);
  io::MemoryWriter again(1 << 12);
  ASSERT_EQ(copy.Save(again.Stream()), 1);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), again.GetBytes().begin(), again.GetBytes().end()));

  for (std::size_t at : {std::size_t{7 * 4 + 8}, std::size_t{7 * 4 + 12}}) {
    std::vector<uint8_t> bad = bytes;
    bad[at + 3] = 0x80;
    AiTask9 blank(1);
    io::MemoryReader bad_reader(bad);
    EXPECT_EQ(blank.Load(bad_reader.Stream()), 0) << at;
    EXPECT_TRUE(bad_reader.Stream().fail()) << at;
  }
}

}  // namespace
}  // namespace qor

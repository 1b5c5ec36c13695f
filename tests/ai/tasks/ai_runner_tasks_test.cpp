// The planner and agent runners: the side's and the records' requests, the walk over the pool, the turn a
// member keeps while it clears the flag, and the saved form.
#include "ai/tasks/ai_runner_tasks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "ai/ai_agent.h"
#include "ai/ai_mission_planner.h"
#include "ai/ai_system_record.h"
#include "ai/ai_world_model.h"
#include "core/base/save_stream.h"
#include "sim/order_base.h"
#include "sim/orders/object_orders.h"
#include "support/ai_model_game.h"

namespace qor {
namespace {

// A planner whose answers the case scripts: each call takes the next (order or none, flag cleared or
// left), and an empty script ends the pass without an order.
class ScriptedPlanner : public AiMissionPlanner {
 public:
  struct Answer {
    bool order = false;
    bool more = false;
  };
  ScriptedPlanner() : AiMissionPlanner(TypeKey::Make(0x51, 0)) {}
  int32_t Family() const override { return kFreePlanner; }
  int32_t TeamStrength() const override { return 0; }
  int32_t RetryLimit() const override { return 0; }
  void OnTaskStatus(int32_t) override {}
  std::unique_ptr<OrderBase> NextOrder(int32_t* flag) override {
    ++calls;
    if (script.empty()) return nullptr;
    const Answer answer = script.front();
    script.pop_front();
    if (answer.more) *flag = 0;
    return answer.order ? std::make_unique<RenameOrder>() : nullptr;
  }
  std::deque<Answer> script;
  int32_t calls = 0;
};

// Offsets in a system record's saved form of the words that carry its requests, with empty member sets.
constexpr std::size_t kPlannersWantedAt = 96;
constexpr std::size_t kChosenAgentAt = 128;

void PutWord(std::vector<uint8_t>& bytes, std::size_t at, int32_t value) {
  for (int32_t b = 0; b < 4; ++b) bytes[at + size_t(b)] = uint8_t(uint32_t(value) >> (8 * b));
}

class AiRunnerTasksTest : public test::AiModelGame {
 protected:
  void SetUp() override {
    AiModelGame::SetUp();
    if (HasFatalFailure()) return;
    for (AiPoolRunnerTask* task : {static_cast<AiPoolRunnerTask*>(&planners_), static_cast<AiPoolRunnerTask*>(&agents_)}) {
      task->AttachModel(model_.get());
      task->Refresh();
    }
  }
  // Calls until the task is done (or the bound); the stages it stood at before each call.
  static std::vector<int32_t> Turn(AiPoolRunnerTask& task, int32_t bound = 100) {
    std::vector<int32_t> stages;
    for (int32_t call = 0; call < bound && task.IsDone() == 0; ++call) {
      stages.push_back(task.GetStage());
      task.NextOrder();
    }
    return stages;
  }
  static void NewTurn(AiPoolRunnerTask& task) {
    task.SetState(AiTaskBase::kIdle);
    task.Refresh();
  }
  // A record of the pool whose saved words ask for the planner type and variant, the planner to let go,
  // the agent kind and the agent to let go.
  AiSystemRecord& AskingRecord(int32_t planner_type, int32_t variant, int32_t planner_out, int32_t agent_kind,
                               int32_t agent_out) {
    const int32_t id = model_->SystemRecords().CreateRecord();
    AiSystemRecord& record = *model_->SystemRecords().Find(id);
    io::MemoryWriter writer(1 << 12);
    EXPECT_EQ(record.Save(writer), 1);
    const auto span = writer.GetBytes();
    std::vector<uint8_t> bytes(span.begin(), span.end());
    PutWord(bytes, kPlannersWantedAt, planner_type);
    PutWord(bytes, kPlannersWantedAt + 4, variant);
    PutWord(bytes, kPlannersWantedAt + 8, planner_out);
    PutWord(bytes, kChosenAgentAt - 4, agent_kind);
    PutWord(bytes, kChosenAgentAt, agent_out);
    io::MemoryReader reader(bytes);
    EXPECT_EQ(record.Load(reader), 1);
    EXPECT_EQ(record.WantedPlannerType(), planner_type);
    EXPECT_EQ(record.AgentToRelease(), agent_out);
    return record;
  }
  ScriptedPlanner& AddScripted() {
    auto planner = std::make_unique<ScriptedPlanner>();
    ScriptedPlanner& made = *planner;
    EXPECT_NE(model_->Planners().Insert(std::move(planner)), 0);
    return made;
  }

  AiTask4 planners_;
  AiTask12 agents_;
};

TEST_F(AiRunnerTasksTest, AnEmptyPoolFinishesAtOnceAfterTheRequestsAndTheRecords) {
  struct Case {
    AiPoolRunnerTask* task;
    std::vector<int32_t> stages;
  };
  const Case cases[] = {{&planners_, {0, 1, 2, 5}}, {&agents_, {0, 1, 2, 4}}};
  for (const Case& c : cases) {
    EXPECT_EQ(Turn(*c.task), c.stages) << c.task->Kind();
    EXPECT_EQ(c.task->GetStage(), 0);
    EXPECT_EQ(c.task->GetMemberId(), 0);
    EXPECT_EQ(c.task->GetPriority(), 0u);
  }
  // Not ready: nothing moves.
  planners_.SetState(AiTaskBase::kIdle);
  planners_.SetDone(0);
  planners_.SetStage(2);
  EXPECT_EQ(planners_.NextOrder(), nullptr);
  EXPECT_EQ(planners_.GetStage(), 2);
  EXPECT_EQ(planners_.IsDone(), 0);
}

TEST_F(AiRunnerTasksTest, AMemberThatClearsTheFlagKeepsTheTurnAndTheWalkGoesOnWhereItStopped) {
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < 3; ++i) ids.push_back(model_->Planners().CreatePlanner(0x51, 0));
  AiMissionPlanner& busy = *model_->Planners().FindPlanner(ids[1]);
  busy.SetFlags(busy.GetFlags() | AiMissionPlanner::kMissionInProgress);
  // Each turn serves one idle member through its whole pass, the busy one never.
  std::vector<int32_t> served;
  for (int32_t turn = 0; turn < 3; ++turn) {
    std::vector<int32_t> members;
    for (int32_t call = 0; call < 100 && planners_.IsDone() == 0; ++call) {
      planners_.NextOrder();
      if (planners_.GetStage() == planners_.TakeOrdersStage()) members.push_back(planners_.GetMemberId());
    }
    ASSERT_EQ(planners_.IsDone(), 1);
    ASSERT_GT(members.size(), 1u) << "the pass took more than one call";
    for (int32_t id : members) EXPECT_EQ(id, members.front());
    served.push_back(members.front());
    NewTurn(planners_);
  }
  EXPECT_EQ(served, (std::vector<int32_t>{ids[0], ids[2], ids[0]}));
}

TEST_F(AiRunnerTasksTest, AnOrderEndsTheTurnAndTheMemberIsAskedAgainOnlyWhileItClearsTheFlag) {
  ScriptedPlanner& member = AddScripted();
  member.script = {{false, true}, {true, true}, {true, false}};
  Turn(planners_, 4);
  ASSERT_EQ(planners_.GetStage(), planners_.TakeOrdersStage());
  // No order, the flag cleared: the turn goes on at the member.
  EXPECT_EQ(planners_.NextOrder(), nullptr);
  EXPECT_EQ(planners_.IsDone(), 0);
  EXPECT_EQ(planners_.GetStage(), planners_.TakeOrdersStage());
  // An order with the flag cleared: the turn ends, the task is preferred and keeps its member.
  EXPECT_NE(planners_.NextOrder(), nullptr);
  EXPECT_EQ(planners_.IsDone(), 1);
  EXPECT_EQ(planners_.GetPriority(), 1u);
  EXPECT_EQ(planners_.GetStage(), planners_.TakeOrdersStage());
  // Its last order, the flag left: the runner finishes with the order, not preferred for it.
  NewTurn(planners_);
  EXPECT_NE(planners_.NextOrder(), nullptr);
  EXPECT_EQ(planners_.IsDone(), 1);
  EXPECT_EQ(planners_.GetPriority(), 1u);
  EXPECT_EQ(planners_.GetStage(), 0);
  EXPECT_EQ(member.calls, 3);

  // A member retired while it is served: the stage finds nothing and finishes.
  NewTurn(planners_);
  member.script = {{false, true}, {false, true}};
  Turn(planners_, 5);
  ASSERT_EQ(planners_.GetStage(), planners_.TakeOrdersStage());
  model_->Planners().Detach(int32_t(member.GetId())).reset();
  EXPECT_EQ(planners_.NextOrder(), nullptr);
  EXPECT_EQ(planners_.IsDone(), 1);
  EXPECT_EQ(planners_.GetStage(), 0);
}

TEST_F(AiRunnerTasksTest, TheSidesRequestsAreCarriedOutAndClearedFirst) {
  const int32_t kept = model_->Planners().CreatePlanner(0x51, 0);
  const int32_t kind_index = model_->Planners().FindPlanner(kept)->KindIndex();
  const int32_t counter = model_->GetPlannerCounter(kind_index);
  // A free planner made is counted by its kind.
  model_->SetSummary(AiTask4::kCreateIndex, 0x51);
  Turn(planners_, 2);
  EXPECT_EQ(model_->Planners().Size(), 2u);
  EXPECT_EQ(model_->GetPlannerCounter(kind_index), counter + 1);
  EXPECT_EQ(model_->GetSummary(AiTask4::kCreateIndex), 0);
  // A type that names no kind makes nothing; the variant it is answered with, here a planner's id, counts
  // nothing either.
  NewTurn(planners_);
  planners_.SetStage(0);
  model_->SetSummary(AiTask4::kCreateIndex, 0x7F);
  model_->SetSummary(AiTask4::kVariantIndex, kept);
  Turn(planners_, 2);
  EXPECT_EQ(model_->Planners().Size(), 2u);
  EXPECT_EQ(model_->GetPlannerCounter(kind_index), counter + 1);
  // The planner to retire is asked to release.
  NewTurn(planners_);
  planners_.SetStage(0);
  model_->SetSummary(AiTask4::kRetireIndex, kept);
  Turn(planners_, 2);
  EXPECT_EQ(model_->GetSummary(AiTask4::kRetireIndex), 0);
  const AiMissionPlanner* retired = model_->Planners().FindPlanner(kept);
  EXPECT_TRUE(retired == nullptr || (retired->GetFlags() & AiMissionPlanner::kReleaseRequested) != 0);

  // The agent task likewise, from its own entries, counting a simple agent under its counter index (kind 6
  // under summary[119], kind 1 under summary[118]).
  const int32_t kind1_agents = model_->GetSummary(118);
  const int32_t kind6_agents = model_->GetSummary(119);
  model_->SetSummary(AiTask12::kCreateIndex, 6);
  Turn(agents_, 2);
  ASSERT_EQ(model_->Agents().Size(), 1u);
  EXPECT_EQ(model_->GetSummary(AiTask12::kCreateIndex), 0);
  EXPECT_EQ(model_->GetSummary(119), kind6_agents + 1);
  EXPECT_EQ(model_->GetSummary(118), kind1_agents);
  const int32_t agent = int32_t(model_->Agents().Members().GetItems().begin()->first);
  NewTurn(agents_);
  agents_.SetStage(0);
  model_->SetSummary(AiTask12::kRetireIndex, agent);
  Turn(agents_, 2);
  EXPECT_EQ(model_->GetSummary(AiTask12::kRetireIndex), 0);
  const AiAgentBase* released = model_->Agents().FindAgent(agent);
  EXPECT_TRUE(released == nullptr || (released->GetFlags() & AiAgentBase::kReleaseRequested) != 0);
}

TEST_F(AiRunnerTasksTest, EachPassServesTheNextRecordWithARequestAndTheRecordTakesInWhatWasMadeForIt) {
  AiSystemRecord& idle = AskingRecord(0, 0, 0, 0, 0);
  AiSystemRecord& first = AskingRecord(0x69, 0, 0, 3, 0);
  AiSystemRecord& second = AskingRecord(0x69, 0, 0, 0, 0);
  ASSERT_LT(idle.GetId(), first.GetId());
  // The first pass stops at the first record asking, makes a system planner and hands it to the record.
  EXPECT_EQ(Turn(planners_, 3), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(planners_.GetRecordId(), int32_t(first.GetId()));
  EXPECT_EQ(planners_.GetNextRecordId(), int32_t(second.GetId()));
  planners_.NextOrder();
  EXPECT_EQ(first.WantedPlannerType(), 0);
  ASSERT_EQ(first.PlannerIds().size(), 1u);
  const AiMissionPlanner* made = model_->Planners().FindPlanner(*first.PlannerIds().begin());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Family(), AiMissionPlanner::kSystemPlanner);
  EXPECT_EQ(made->GetSystemRecordId(), int32_t(first.GetId()));
  // The next pass goes on after it.
  Turn(planners_);
  NewTurn(planners_);
  Turn(planners_, 3);
  EXPECT_EQ(planners_.GetRecordId(), int32_t(second.GetId()));
  EXPECT_EQ(planners_.GetNextRecordId(), 0);
  planners_.NextOrder();
  EXPECT_EQ(second.PlannerIds().size(), 1u);
  // With no request left, the walk clears both ids and goes to the members.
  Turn(planners_);
  NewTurn(planners_);
  Turn(planners_, 3);
  EXPECT_EQ(planners_.GetRecordId(), 0);
  EXPECT_EQ(planners_.GetStage(), planners_.FindMemberStage());

  // The agent task makes a targeted agent for the record, which takes it in; the new agent is the member
  // in hand, and the record's agent to let go is asked to release.
  const int32_t old_agent = model_->Agents().CreateAgent(3);
  AiSystemRecord& letting_go = AskingRecord(0, 0, 0, 0, old_agent);
  Turn(agents_, 4);
  ASSERT_EQ(first.AgentIds().size(), 1u);
  const int32_t agent = *first.AgentIds().begin();
  EXPECT_EQ(model_->Agents().FindAgent(agent)->Family(), AiAgentBase::kTargeted);
  EXPECT_EQ(first.WantedAgentKind(), 0);
  EXPECT_EQ(agents_.GetMemberId(), agent);
  Turn(agents_);
  NewTurn(agents_);
  Turn(agents_, 4);
  EXPECT_EQ(letting_go.AgentToRelease(), 0);
  const AiAgentBase* released = model_->Agents().FindAgent(old_agent);
  EXPECT_TRUE(released == nullptr || (released->GetFlags() & AiAgentBase::kReleaseRequested) != 0);
}

TEST_F(AiRunnerTasksTest, TheTaskReadsBackWhereItStoodAndRefusesADamagedForm) {
  model_->Planners().CreatePlanner(0x51, 0);
  model_->Planners().CreatePlanner(0x51, 0);
  Turn(planners_, 5);
  ASSERT_NE(planners_.GetMemberId(), 0);
  io::MemoryWriter writer(1 << 10);
  ASSERT_EQ(planners_.Save(writer), 1);
  const auto span = writer.GetBytes();
  const std::vector<uint8_t> bytes(span.begin(), span.end());
  AiTask4 copy;
  {
    io::MemoryReader reader(bytes);
    ASSERT_EQ(copy.Load(reader), 1);
  }
  EXPECT_EQ(copy.GetStage(), planners_.GetStage());
  EXPECT_EQ(copy.GetMemberId(), planners_.GetMemberId());
  EXPECT_EQ(copy.GetNextMemberId(), planners_.GetNextMemberId());
  io::MemoryWriter again(1 << 10);
  ASSERT_EQ(copy.Save(again), 1);
  const auto again_span = again.GetBytes();
  EXPECT_EQ(std::vector<uint8_t>(again_span.begin(), again_span.end()), bytes);

  // The four ids follow the base form (seven words), the activity and the stage.
  constexpr std::size_t kFirstId = 4 * 9;
  for (std::size_t word = 0; word < 4; ++word) {
    std::vector<uint8_t> bad = bytes;
    PutWord(bad, kFirstId + 4 * word, -1);
    AiTask4 damaged;
    io::MemoryReader reader(bad);
    EXPECT_EQ(damaged.Load(reader), 0) << word;
  }
  const std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 2);
  AiTask4 short_one;
  io::MemoryReader cut_reader(cut);
  EXPECT_EQ(short_one.Load(cut_reader), 0);
}

}  // namespace
}  // namespace qor

// The AI task set: the choice of the next ready task by urgency, else in turn, and the tasks' base
// behaviour the player relies on.
#include "ai/ai_task_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ai/ai_world_model.h"

namespace qor {
namespace {

class AiTaskSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int32_t kind = 1; kind <= 5; ++kind) ASSERT_EQ(tasks_.CreateTask(kind, &model_), 1);
  }
  void Ready(std::vector<int32_t> kinds) {
    for (int32_t kind : kinds) tasks_.FindTask(kind)->SetState(AiTaskBase::kReady);
  }
  int32_t Next() {
    AiTaskBase* task = tasks_.NextReadyTask();
    return task != nullptr ? task->Kind() : 0;
  }

  AiWorldModel model_;
  AiTaskSet tasks_;
};

TEST_F(AiTaskSetTest, OnlyKindsOneToFourteenAreCreatedOnce) {
  EXPECT_EQ(tasks_.CreateTask(3, &model_), 0);
  EXPECT_EQ(tasks_.CreateTask(0, &model_), 0);
  EXPECT_EQ(tasks_.CreateTask(15, &model_), 0);
  EXPECT_EQ(tasks_.CreateTask(14, &model_), 1);
  EXPECT_NE(dynamic_cast<AiTask14*>(tasks_.FindTask(14)), nullptr);
  EXPECT_EQ(tasks_.Size(), 6u);
}

TEST_F(AiTaskSetTest, ReadyTasksComeInTurnAfterTheCursor) {
  EXPECT_EQ(Next(), 0);
  Ready({2, 4});
  EXPECT_EQ(Next(), 2);
  EXPECT_EQ(Next(), 4);
  EXPECT_EQ(Next(), 2);
  tasks_.FindTask(2)->SetState(AiTaskBase::kHeldBack);
  EXPECT_EQ(Next(), 4);
  EXPECT_EQ(Next(), 4);
  EXPECT_EQ(tasks_.GetChosenTask(), tasks_.FindTask(4));
}

TEST_F(AiTaskSetTest, TheMostUrgentReadyTaskWinsAndTheFirstVisitedBreaksATie) {
  Ready({1, 2, 3, 4, 5});
  tasks_.FindTask(2)->SetUrgency(7);
  tasks_.FindTask(4)->SetUrgency(0x80000000u);  // compared unsigned
  tasks_.FindTask(5)->SetState(AiTaskBase::kHeldBack);
  tasks_.FindTask(5)->SetUrgency(0xFFFFFFFFu);  // not ready: never chosen
  EXPECT_EQ(Next(), 4);
  tasks_.FindTask(4)->SetUrgency(0);
  tasks_.FindTask(3)->SetUrgency(7);
  // Each choice moves the urgency cursor on by one, and the visit starts there: from 2, task 2 is met
  // before 3, which ties with it; from 3, task 3 is.
  EXPECT_EQ(Next(), 2);
  EXPECT_EQ(Next(), 3);
  // Urgency aside, the round-robin cursor has not moved.
  tasks_.FindTask(2)->SetUrgency(0);
  tasks_.FindTask(3)->SetUrgency(0);
  EXPECT_EQ(Next(), 1);
}

TEST_F(AiTaskSetTest, UpdateReadiesAnIdleTaskButNotOneHeldBack) {
  AiTaskBase& idle = *tasks_.FindTask(1);
  idle.SetDone(1);
  idle.Update();
  EXPECT_EQ(idle.GetState(), AiTaskBase::kReady);
  EXPECT_EQ(idle.IsDone(), 0);
  AiTaskBase& held = *tasks_.FindTask(2);
  held.SetState(AiTaskBase::kHeldBack);
  held.SetDone(1);
  held.Update();
  EXPECT_EQ(held.GetState(), AiTaskBase::kHeldBack);
  EXPECT_EQ(held.IsDone(), 1);
}

}  // namespace
}  // namespace qor

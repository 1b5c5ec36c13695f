// The AI task set: the choice of the next ready task by priority, else in turn, its saved form, and the
// task bases' behaviour the player relies on.
#include "ai/tasks/ai_task_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "ai/ai_world_model.h"
#include "ai/tasks/ai_naming_task.h"
#include "core/base/save_stream.h"
#include "sim/orders/move_order.h"

namespace qor {
namespace {

std::vector<uint8_t> SavedTaskSet(const AiTaskSet& tasks) {
  io::MemoryWriter writer(1 << 14);
  if (tasks.Save(writer) != 1) return {};
  const auto span = writer.GetBytes();
  return std::vector<uint8_t>(span.begin(), span.end());
}

void PutWordTaskSet(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value) {
  for (std::size_t b = 0; b < 4; ++b) bytes[at + b] = uint8_t(value >> (8 * b));
}

class AiTaskSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tasks_.SetSide(2);
    for (int32_t kind = 1; kind <= 5; ++kind) ASSERT_EQ(tasks_.Create(kind, &model_), kind);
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

TEST_F(AiTaskSetTest, OnlyKindsOneToFourteenAreCreatedOnceForTheSetsSide) {
  EXPECT_EQ(tasks_.Create(3, &model_), 0);
  EXPECT_EQ(tasks_.Create(0, &model_), 0);
  EXPECT_EQ(tasks_.Create(15, &model_), 0);
  EXPECT_EQ(tasks_.Create(14, &model_), 14);
  EXPECT_NE(dynamic_cast<AiTask14*>(tasks_.FindTask(14)), nullptr);
  EXPECT_EQ(tasks_.Size(), 6u);
  for (int32_t kind : {1, 4, 14}) {
    EXPECT_EQ(tasks_.FindTask(kind)->GetSide(), 2);
    EXPECT_EQ(tasks_.FindTask(kind)->Model(), &model_);
    EXPECT_EQ(tasks_.FindTask(kind)->GetState(), AiTaskBase::kIdle);
  }
}

TEST_F(AiTaskSetTest, AnEmptySetOrOneWithNothingReadyGivesNoTask) {
  AiTaskSet empty;
  EXPECT_EQ(empty.NextReadyTask(), nullptr);
  EXPECT_EQ(empty.GetLastPicked(), nullptr);
  // Nothing ready: the round-robin walk comes back to its start and rests there.
  EXPECT_EQ(Next(), 0);
  EXPECT_EQ(tasks_.GetRoundRobinCursor(), tasks_.FindTask(1));
  EXPECT_EQ(Next(), 0);
  EXPECT_EQ(tasks_.GetRoundRobinCursor(), tasks_.FindTask(2));
  EXPECT_EQ(tasks_.GetLastPicked(), nullptr);
}

TEST_F(AiTaskSetTest, ReadyTasksWithoutPriorityComeInTurnAfterTheCursor) {
  Ready({2, 4});
  EXPECT_EQ(Next(), 2);
  EXPECT_EQ(Next(), 4);
  EXPECT_EQ(Next(), 2);
  tasks_.FindTask(2)->SetState(AiTaskBase::kOff);
  EXPECT_EQ(Next(), 4);
  EXPECT_EQ(Next(), 4);
  EXPECT_EQ(tasks_.GetLastPicked(), tasks_.FindTask(4));
}

TEST_F(AiTaskSetTest, TheHighestPriorityWinsAndEqualPrioritiesTakeTurns) {
  Ready({1, 2, 3, 4, 5});
  tasks_.FindTask(2)->SetPriority(7);
  tasks_.FindTask(4)->SetPriority(0x80000000u);  // compared unsigned
  tasks_.FindTask(5)->SetState(AiTaskBase::kOff);
  tasks_.FindTask(5)->SetPriority(0xFFFFFFFFu);  // not ready: never chosen
  EXPECT_EQ(Next(), 4);
  tasks_.FindTask(4)->SetPriority(0);
  tasks_.FindTask(3)->SetPriority(7);
  // Each choice moves the priority cursor on by one and the walk starts there, so equal priorities
  // rotate: from 2, task 2 is met before 3; from 3, task 3; from 4 round to 2 again.
  EXPECT_EQ(Next(), 2);
  EXPECT_EQ(Next(), 3);
  EXPECT_EQ(Next(), 2);
  EXPECT_EQ(tasks_.GetPriorityCursor(), tasks_.FindTask(4));
  // A priority pick leaves the round-robin cursor where it was: with no claim left, turn goes on from
  // the first task.
  tasks_.FindTask(2)->SetPriority(0);
  tasks_.FindTask(3)->SetPriority(0);
  EXPECT_EQ(Next(), 1);
  EXPECT_EQ(Next(), 2);
}

TEST_F(AiTaskSetTest, RefreshReadiesAnIdleTaskButNotOneSwitchedOff) {
  AiTaskBase& idle = *tasks_.FindTask(1);
  idle.SetDone(1);
  idle.Refresh();
  EXPECT_EQ(idle.GetState(), AiTaskBase::kReady);
  EXPECT_EQ(idle.IsDone(), 0);
  AiTaskBase& off = *tasks_.FindTask(2);
  off.SetState(AiTaskBase::kOff);
  off.SetDone(1);
  off.Refresh();
  EXPECT_EQ(off.GetState(), AiTaskBase::kOff);
  EXPECT_EQ(off.IsDone(), 1);
  // A ready task keeps its turn as it stands.
  idle.SetDone(1);
  idle.Refresh();
  EXPECT_EQ(idle.IsDone(), 1);
}

TEST_F(AiTaskSetTest, AStagedTaskDropsARefusedOrderAndItsActivity) {
  auto& task = dynamic_cast<AiStagedTask&>(*tasks_.FindTask(1));
  task.SetActivity(1004);
  task.SetStage(5);
  task.SetPriority(3);
  int32_t code = 0;
  task.OnOrderRefused(&code, std::make_unique<MoveOrder>());
  EXPECT_EQ(code, 0);
  EXPECT_EQ(task.IsDone(), 1);
  EXPECT_EQ(task.GetActivity(), 0);
  EXPECT_EQ(task.GetStage(), 0);
  EXPECT_EQ(task.GetPriority(), 0u);

  // Asked while not ready it stops; a stage's order ends the turn and makes the task preferred.
  task.SetActivity(1004);
  task.SetStage(2);
  task.SetDone(0);
  EXPECT_TRUE(task.StopUnlessReady());
  EXPECT_EQ(task.GetActivity(), 0);
  EXPECT_EQ(task.IsDone(), 1);
  task.Refresh();
  EXPECT_FALSE(task.StopUnlessReady());
  EXPECT_EQ(task.Counted(nullptr), nullptr);
  EXPECT_EQ(task.IsDone(), 0);
  EXPECT_NE(task.Counted(std::make_unique<MoveOrder>()), nullptr);
  EXPECT_EQ(task.IsDone(), 1);
  EXPECT_EQ(task.GetPriority(), 1u);
  task.SetStage(4);
  EXPECT_NE(task.Leave(1016, std::make_unique<MoveOrder>()), nullptr);
  EXPECT_EQ(task.GetActivity(), 1016);
  EXPECT_EQ(task.GetStage(), 0);
  EXPECT_EQ(task.GetPriority(), 2u);
}

// ---- saved form ----

// The set's form: side, count, then per task its kind and the base form of seven words; the record
// runners add their activity, stage, two record ids and an empty selector (two words).
constexpr std::size_t kHead = 4 + 2;
constexpr std::size_t kTaskForm = 4 + 7 * 4;
constexpr std::size_t kRunnerForm = kTaskForm + 4 * 4 + 2 * 4;
// The naming task's own fields after the base form: renames, resume key and three used counts.
constexpr std::size_t kNamingFields = 4 + 4 + 3 * 2;

class AiTaskSetFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tasks_.SetSide(1);
    // Two record runners and the naming task, each adding its own fields.
    for (int32_t kind : {8, 9, 14}) ASSERT_EQ(tasks_.Create(kind, &model_), kind);
    tasks_.FindTask(9)->SetState(AiTaskBase::kReady);
    tasks_.FindTask(9)->SetPriority(4);
    tasks_.FindTask(9)->SetFlagWord(0x80000001u);
    tasks_.FindTask(14)->SetState(AiTaskBase::kReady);
    ASSERT_EQ(tasks_.NextReadyTask(), tasks_.FindTask(9));
    tasks_.FindTask(9)->SetPriority(0);
    ASSERT_EQ(tasks_.NextReadyTask(), tasks_.FindTask(9));
    bytes_ = SavedTaskSet(tasks_);
    ASSERT_EQ(bytes_.size(), kHead + 2 * kRunnerForm + kTaskForm + kNamingFields + 12);
  }
  // Loads the bytes into a fresh set; answers the load's result and whether the stream failed.
  int32_t LoadInto(AiTaskSet& set, const std::vector<uint8_t>& bytes, bool* failed) {
    io::MemoryReader reader(bytes);
    const int32_t result = set.Load(reader, &model_);
    *failed = reader.Stream().fail() != 0;
    return result;
  }

  AiWorldModel model_;
  AiTaskSet tasks_;
  std::vector<uint8_t> bytes_;
};

TEST_F(AiTaskSetFormTest, ASavedSetLoadsWithItsTasksAndCursorsAndSavesAgainIdentically) {
  AiTaskSet copy;
  bool failed = true;
  ASSERT_EQ(LoadInto(copy, bytes_, &failed), 1);
  EXPECT_FALSE(failed);
  EXPECT_EQ(copy.GetSide(), 1);
  ASSERT_EQ(copy.Size(), 3u);
  EXPECT_EQ(copy.FindTask(9)->GetState(), AiTaskBase::kReady);
  EXPECT_EQ(copy.FindTask(9)->GetFlagWord(), 0x80000001u);
  EXPECT_EQ(copy.FindTask(9)->GetSide(), 1);
  EXPECT_EQ(copy.FindTask(14)->Model(), &model_);
  EXPECT_EQ(copy.GetLastPicked(), copy.FindTask(9));
  EXPECT_EQ(copy.GetRoundRobinCursor(), copy.FindTask(9));
  EXPECT_EQ(copy.GetPriorityCursor(), copy.FindTask(9));
  EXPECT_EQ(SavedTaskSet(copy), bytes_);
}

TEST_F(AiTaskSetFormTest, ALoadStopsAtABadTaskWithTheFailBitAndKeepsTheTasksBefore) {
  struct Case {
    const char* what;
    std::size_t at;
    uint32_t value;
    std::size_t kept;
  };
  const std::size_t second = kHead + kRunnerForm;
  const Case cases[] = {
      {"an unknown kind", second, 15, 1},
      {"a kind met twice", second, 8, 1},
      // The body names its own kind again: one that is not the kind read is damage.
      {"a body of another kind", second + 4, 8, 1},
      {"a state outside the three", second + 8, 3, 1},
      {"a done flag neither 0 nor 1", second + 16, 2, 1},
      {"a share above a hundred percent", second + 24, 101, 1},
      {"a third task's unknown kind", second + kRunnerForm, 0, 2},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = bytes_;
    PutWordTaskSet(bad, c.at, c.value);
    AiTaskSet set;
    bool failed = false;
    EXPECT_EQ(LoadInto(set, bad, &failed), 0) << c.what;
    EXPECT_TRUE(failed) << c.what;
    EXPECT_EQ(set.Size(), c.kept) << c.what;
    EXPECT_NE(set.FindTask(8), nullptr) << c.what;
  }
  // A count read as a negative 16-bit number, or a side neither none nor one of the two, loads nothing.
  AiTaskSet set;
  bool failed = false;
  std::vector<uint8_t> negative = bytes_;
  negative[5] = 0x80;
  std::vector<uint8_t> third_side = bytes_;
  third_side[0] = 3;
  for (const std::vector<uint8_t>* bad : {&negative, &third_side}) {
    EXPECT_EQ(LoadInto(set, *bad, &failed), 0);
    EXPECT_TRUE(failed);
    EXPECT_EQ(set.Size(), 0u);
  }
  // Cut short, the load fails.
  const std::vector<uint8_t> cut(bytes_.begin(), bytes_.end() - 2);
  EXPECT_EQ(LoadInto(set, cut, &failed), 0);
}

TEST_F(AiTaskSetFormTest, ACursorOnATaskThatIsNotInTheSetBecomesNull) {
  // The cursors name kinds 9 and, after the damage, 12 and 3, none of which but 9 is in the set.
  std::vector<uint8_t> bytes = bytes_;
  PutWordTaskSet(bytes, bytes.size() - 12, 12);
  PutWordTaskSet(bytes, bytes.size() - 8, 3);
  AiTaskSet copy;
  bool failed = true;
  ASSERT_EQ(LoadInto(copy, bytes, &failed), 1);
  EXPECT_FALSE(failed);
  EXPECT_EQ(copy.GetRoundRobinCursor(), nullptr);
  EXPECT_EQ(copy.GetPriorityCursor(), nullptr);
  EXPECT_EQ(copy.GetLastPicked(), copy.FindTask(9));
  // A null cursor starts its walk at the first task.
  copy.FindTask(8)->SetState(AiTaskBase::kReady);
  EXPECT_EQ(copy.NextReadyTask(), copy.FindTask(8));
}

}  // namespace
}  // namespace qor

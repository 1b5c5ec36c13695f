// The AI task set: making the kinds, choosing the next ready task, and the saved form.
#include "ai/ai_task_set.h"

#include "ai/ai_build_tasks.h"
#include "ai/ai_facility_task.h"
#include "ai/ai_force_tasks.h"
#include "ai/ai_naming_task.h"
#include "ai/ai_production_site_task.h"
#include "ai/ai_record_runner_task.h"
#include "ai/ai_strategy_task.h"
#include "ai/ai_runner_tasks.h"
#include "core/base/save_stream.h"

namespace qor {

// Keeps at most one task per kind and walks the tasks as a ring in id order. MakeTask builds them;
// Adopt files a new one as idle, while Load files it with the state its saved form gives.
// NextReadyTask first looks for a claimed priority and falls back on turns, each search moving its
// own cursor. The cursors are bare pointers into tasks that the map owns, so they are cleared
// whenever the tasks go and are saved as ids.
std::unique_ptr<AiTaskBase> AiTaskSet::MakeTask(int32_t kind, int32_t side) {
  switch (kind) {
    case 1: return std::make_unique<AiTask1>(side);
    case 2: return std::make_unique<AiTask2>(side);
    case 3: return std::make_unique<AiTask3>(side);
    case 4: return std::make_unique<AiTask4>(side);
    case 5: return std::make_unique<AiTask5>(side);
    case 6: return std::make_unique<AiTask6>(side);
    case 7: return std::make_unique<AiTask7>(side);
    case 8: return std::make_unique<AiTask8>(side);
    case 9: return std::make_unique<AiTask9>(side);
    case 10: return std::make_unique<AiTask10>(side);
    case 11: return std::make_unique<AiTask11>(side);
    case 12: return std::make_unique<AiTask12>(side);
    case 13: return std::make_unique<AiTask13>(side);
    case 14: return std::make_unique<AiTask14>(side);
    default: return nullptr;
  }
}

// The early check spares building a task that Adopt would refuse; an unknown kind reaches Adopt as
// null and answers 0.
int32_t AiTaskSet::Create(int32_t kind, AiWorldModel* model) {
  if (FindTask(kind) != nullptr) return 0;
  return Adopt(MakeTask(kind, side_), model);
}

int32_t AiTaskSet::Adopt(std::unique_ptr<AiTaskBase> task, AiWorldModel* model) {
  if (task == nullptr || FindTask(task->Kind()) != nullptr) return 0;
  task->AttachModel(model);
  task->SetState(AiTaskBase::kIdle);
  const uint32_t id = tasks_.Insert(task.get());
  // On a refused insert the unique_ptr still owns the task and deletes it; release comes only once
  // the map has taken it over.
  if (id == 0) return 0;
  task.release();
  return static_cast<int32_t>(id);
}

void AiTaskSet::Destroy() {
  // The cursors point at tasks that Clear deletes, so they must not outlive it.
  round_robin_ = nullptr;
  priority_cursor_ = nullptr;
  last_picked_ = nullptr;
  tasks_.Clear();
}

AiTaskBase* AiTaskSet::FirstTask() const {
  const IdMap::Items& items = tasks_.GetItems();
  return items.empty() ? nullptr : static_cast<AiTaskBase*>(items.begin()->second.get());
}

AiTaskBase* AiTaskSet::TaskAfter(const AiTaskBase& task) const {
  const IdMap::Items& items = tasks_.GetItems();
  // Looks for the first greater id, so gaps do not matter: with ids 2, 5 and 9, the task after 5
  // is 9 and after 9 there is none.
  const auto next = items.upper_bound(static_cast<uint32_t>(task.GetId()));
  return next == items.end() ? nullptr : static_cast<AiTaskBase*>(next->second.get());
}

AiTaskBase* AiTaskSet::Following(const AiTaskBase* task) const {
  AiTaskBase* next = task != nullptr ? TaskAfter(*task) : nullptr;
  return next != nullptr ? next : FirstTask();
}

AiTaskBase* AiTaskSet::PickByPriority() {
  // The start moves one task per call, even when nothing is found. With tasks 1, 2 and 3 ready at
  // priority 5 and no cursor yet, successive calls pick 1, 2, 3, then 1 again.
  priority_cursor_ = Following(priority_cursor_);
  AiTaskBase* best = nullptr;
  uint32_t best_priority = 0;
  AiTaskBase* visit = priority_cursor_;
  for (std::size_t i = 0; i < tasks_.Size(); ++i, visit = Following(visit)) {
    // Strictly greater: the first met of equal priorities wins, and priority 0 never does.
    if (visit->GetState() == AiTaskBase::kReady && visit->GetPriority() > best_priority) {
      best = visit;
      best_priority = visit->GetPriority();
    }
  }
  return best;
}

AiTaskBase* AiTaskSet::PickInTurn() {
  AiTaskBase* const start = Following(round_robin_);
  AiTaskBase* visit = start;
  for (std::size_t i = 0; i < tasks_.Size(); ++i, visit = Following(visit)) {
    // Moved before the test, so the cursor rests on the task returned and the next search begins
    // after it.
    round_robin_ = visit;
    if (visit->GetState() == AiTaskBase::kReady) return visit;
  }
  // Nothing ready: the cursor rests where the walk began.
  round_robin_ = start;
  return nullptr;
}

AiTaskBase* AiTaskSet::NextReadyTask() {
  last_picked_ = nullptr;
  if (tasks_.Empty()) return nullptr;
  last_picked_ = PickByPriority();
  if (last_picked_ == nullptr) last_picked_ = PickInTurn();
  return last_picked_;
}

namespace {

// Kinds start at 1, so 0 is free to mean no task.
int32_t IdOf(const AiTaskBase* task) { return task != nullptr ? task->GetId() : 0; }

}  // namespace

int32_t AiTaskSet::Save(io::ostream& out) const {
  WriteInt32(out, side_);
  WriteUInt16(out, static_cast<uint16_t>(tasks_.Size()));
  for (const auto& [id, node] : tasks_.GetItems()) {
    const auto& task = static_cast<const AiTaskBase&>(*node);
    // The kind goes ahead of the task's own form because Load must know which class to make before
    // it can read the rest.
    WriteInt32(out, task.Kind());
    if (task.Save(out) == 0) return 0;
  }
  WriteInt32(out, IdOf(round_robin_));
  WriteInt32(out, IdOf(priority_cursor_));
  WriteInt32(out, IdOf(last_picked_));
  return io::IsStreamGood(out);
}

int32_t AiTaskSet::Load(io::istream& in, AiWorldModel* model) {
  // The old tasks go before anything is read, so a failed load does not bring them back.
  Destroy();
  int32_t side = 0;
  uint16_t count = 0;
  ReadInt32(in, &side);
  ReadUInt16(in, &count);
  if (!io::IsStreamGood(in)) return 0;
  // Read as signed: a negative count is damage. No more than one task per kind can load, so a larger
  // count stops at its first repeated or unknown kind. A side is none yet or one of the two.
  if (static_cast<int16_t>(count) < 0 || side < 0 || side > 2) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  side_ = side;
  for (uint16_t i = 0; i < count; ++i) {
    int32_t kind = 0;
    ReadInt32(in, &kind);
    if (!io::IsStreamGood(in)) return 0;
    std::unique_ptr<AiTaskBase> task = MakeTask(kind, side_);
    if (task != nullptr) task->AttachModel(model);
    // The order matters: the null test guards the read, and the task is filed only after its form
    // has loaded. A refused task is still owned here and is deleted on return.
    if (task == nullptr || task->Load(in) != 1 || tasks_.Insert(task.get()) == 0) {
      in.setstate(io::ios::failbit);
      return 0;
    }
    task.release();
  }
  int32_t cursors[3] = {0, 0, 0};
  for (int32_t& cursor : cursors) ReadInt32(in, &cursor);
  if (!io::IsStreamGood(in)) return 0;
  // Ids become pointers only now that the tasks are filed; on an earlier failure the cursors stay
  // null from Destroy.
  round_robin_ = FindTask(cursors[0]);
  priority_cursor_ = FindTask(cursors[1]);
  last_picked_ = FindTask(cursors[2]);
  return 1;
}

}  // namespace qor

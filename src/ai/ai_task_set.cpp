// The AI task set: making the kinds, choosing the next ready task, and the saved form.
#include "ai/ai_task_set.h"

#include "ai/ai_build_tasks.h"
#include "core/base/save_stream.h"

namespace qor {

std::unique_ptr<AiTaskBase> AiTaskSet::MakeTask(int32_t kind) {
  switch (kind) {
    case 1: return std::make_unique<AiTask1>();
    case 2: return std::make_unique<AiTask2>();
    case 3: return std::make_unique<AiTask3>();
    case 4: return std::make_unique<AiTask4>();
    case 5: return std::make_unique<AiTask5>();
    case 6: return std::make_unique<AiTask6>();
    case 7: return std::make_unique<AiTask7>();
    case 8: return std::make_unique<AiTask8>();
    case 9: return std::make_unique<AiTask9>();
    case 10: return std::make_unique<AiTask10>();
    case 11: return std::make_unique<AiTask11>();
    case 12: return std::make_unique<AiTask12>();
    case 13: return std::make_unique<AiTask13>();
    case 14: return std::make_unique<AiTask14>();
    default: return nullptr;
  }
}

int32_t AiTaskSet::CreateTask(int32_t kind, AiWorldModel* model) {
  if (FindTask(kind) != nullptr) return 0;
  std::unique_ptr<AiTaskBase> task = MakeTask(kind);
  if (task == nullptr) return 0;
  task->Attach(model);
  task->SetState(AiTaskBase::kIdle);
  if (tasks_.Insert(task.get()) == 0) return 0;
  task.release();
  return 1;
}

void AiTaskSet::Destroy() {
  round_robin_ = nullptr;
  urgency_cursor_ = nullptr;
  chosen_ = nullptr;
  tasks_.Clear();
}

AiTaskBase* AiTaskSet::FirstTask() const {
  const IdMap::Items& items = tasks_.GetItems();
  return items.empty() ? nullptr : static_cast<AiTaskBase*>(items.begin()->second.get());
}

AiTaskBase* AiTaskSet::TaskAfter(const AiTaskBase& task) const {
  const IdMap::Items& items = tasks_.GetItems();
  const auto next = items.upper_bound(static_cast<uint32_t>(task.GetId()));
  return next == items.end() ? nullptr : static_cast<AiTaskBase*>(next->second.get());
}

AiTaskBase* AiTaskSet::Following(const AiTaskBase* task) const {
  AiTaskBase* next = task != nullptr ? TaskAfter(*task) : nullptr;
  return next != nullptr ? next : FirstTask();
}

AiTaskBase* AiTaskSet::NextReadyTask() {
  chosen_ = nullptr;
  if (tasks_.Empty()) return nullptr;
  const std::size_t count = tasks_.Size();
  urgency_cursor_ = Following(urgency_cursor_);
  AiTaskBase* most_urgent = nullptr;
  AiTaskBase* visit = urgency_cursor_;
  for (std::size_t i = 0; i < count; ++i, visit = Following(visit)) {
    if (visit->GetState() != AiTaskBase::kReady || visit->GetUrgency() == 0) continue;
    if (most_urgent == nullptr || visit->GetUrgency() > most_urgent->GetUrgency()) most_urgent = visit;
  }
  if (most_urgent != nullptr) {
    chosen_ = most_urgent;
    return chosen_;
  }
  visit = Following(round_robin_);
  for (std::size_t i = 0; i < count; ++i, visit = Following(visit)) {
    if (visit->GetState() == AiTaskBase::kReady) {
      round_robin_ = visit;
      chosen_ = visit;
      return chosen_;
    }
  }
  return nullptr;
}

namespace {

int32_t IdOf(const AiTaskBase* task) { return task != nullptr ? task->GetId() : 0; }

}  // namespace

int32_t AiTaskSet::Save(io::ostream& out) const {
  WriteInt32(out, tasks_.GetNextFreeId());
  WriteUInt16(out, static_cast<uint16_t>(tasks_.Size()));
  for (const auto& [id, node] : tasks_.GetItems()) {
    const auto& task = static_cast<const AiTaskBase&>(*node);
    WriteInt32(out, task.Kind());
    if (task.Save(out) == 0) return 0;
  }
  WriteInt32(out, IdOf(round_robin_));
  WriteInt32(out, IdOf(urgency_cursor_));
  WriteInt32(out, IdOf(chosen_));
  return io::IsStreamGood(out);
}

int32_t AiTaskSet::Load(io::istream& in, AiWorldModel* model) {
  Destroy();
  uint32_t id_counter = 0;
  uint16_t count = 0;
  ReadInt32(in, &id_counter);
  ReadUInt16(in, &count);
  if (!io::IsStreamGood(in)) return 0;
  bool good = count <= kKindCount;
  for (uint16_t i = 0; good && i < count; ++i) {
    int32_t kind = 0;
    ReadInt32(in, &kind);
    if (!io::IsStreamGood(in) || FindTask(kind) != nullptr) {
      good = false;
      break;
    }
    std::unique_ptr<AiTaskBase> task = MakeTask(kind);
    good = task != nullptr && task->Load(in) == 1;
    if (!good) break;
    task->Attach(model);
    good = tasks_.Insert(task.get()) != 0;
    if (good) task.release();
  }
  int32_t cursors[3] = {0, 0, 0};
  if (good) {
    for (int32_t& cursor : cursors) ReadInt32(in, &cursor);
    good = io::IsStreamGood(in) != 0;
  }
  AiTaskBase* found[3] = {nullptr, nullptr, nullptr};
  for (int i = 0; good && i < 3; ++i) {
    found[i] = cursors[i] != 0 ? FindTask(cursors[i]) : nullptr;
    good = cursors[i] == 0 || found[i] != nullptr;
  }
  if (!good) {
    Destroy();
    in.setstate(io::ios::failbit);
    return 0;
  }
  round_robin_ = found[0];
  urgency_cursor_ = found[1];
  chosen_ = found[2];
  return 1;
}

}  // namespace qor

// The ring of tasks both task sets share: one task per kind, filed under its kind number, with the cursors
// that choose the next ready task by the priority it claims, else in turn, and the saved form. The AI's set
// and the advisor's set differ only in their task base (which holds the priority read here), their model and
// the kinds their factory makes.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/id_map.h"
#include "core/base/save_stream.h"

namespace qor {

template <class Task, class Model>
class AiTaskRing {
 public:
  using Factory = std::unique_ptr<Task> (*)(int32_t kind, int32_t side);

  AiTaskRing(const AiTaskRing&) = delete;
  AiTaskRing& operator=(const AiTaskRing&) = delete;
  ~AiTaskRing() { Destroy(); }

  // The side the set's tasks are made for; its owner sets it after construction.
  void SetSide(int32_t side) { side_ = side; }
  int32_t GetSide() const { return side_; }

  // Deletes every task; the cursors are cleared.
  void Destroy() {
    round_robin_ = nullptr;
    priority_cursor_ = nullptr;
    last_picked_ = nullptr;
    tasks_.Clear();
  }

  Task* FindTask(int32_t id) const { return tasks_.FindAs<Task>(static_cast<uint32_t>(id)); }
  // The first task in id order, and the one after a task; null at the end.
  Task* FirstTask() const {
    const IdMap::Items& items = tasks_.GetItems();
    return items.empty() ? nullptr : static_cast<Task*>(items.begin()->second.get());
  }
  Task* TaskAfter(const Task& task) const {
    const IdMap::Items& items = tasks_.GetItems();
    const auto next = items.upper_bound(static_cast<uint32_t>(task.GetId()));
    return next == items.end() ? nullptr : static_cast<Task*>(next->second.get());
  }
  std::size_t Size() const { return tasks_.Size(); }

  // The next task to serve, or null; the answer is also the last picked. First the ready task with the
  // highest nonzero priority (unsigned), over the ring of tasks from the one after the priority cursor,
  // which moves there, so that equal priorities take turns; else the first ready task after the
  // round-robin cursor, which moves over every task visited.
  Task* NextReadyTask() {
    last_picked_ = nullptr;
    if (tasks_.Empty()) return nullptr;
    last_picked_ = PickByPriority();
    if (last_picked_ == nullptr) last_picked_ = PickInTurn();
    return last_picked_;
  }
  Task* GetLastPicked() const { return last_picked_; }
  Task* GetRoundRobinCursor() const { return round_robin_; }
  Task* GetPriorityCursor() const { return priority_cursor_; }

  // Adds a task made elsewhere (a kind's stand-in in a fixture), attached to the model and idle; answers
  // its id, or 0 (the task deleted) when it is null or a task of its kind is present already.
  int32_t Adopt(std::unique_ptr<Task> task, Model* model) {
    if (task == nullptr || FindTask(task->Kind()) != nullptr) return 0;
    task->AttachModel(model);
    task->SetState(Task::kIdle);
    const uint32_t id = tasks_.Insert(task.get());
    if (id == 0) return 0;
    task.release();
    return static_cast<int32_t>(id);
  }

  // The side, the task count (16 bits), each task's kind and own form, then the ids of the round-robin,
  // priority and last picked cursors (0 for none).
  int32_t Save(io::ostream& out) const {
    WriteInt32(out, side_);
    WriteUInt16(out, static_cast<uint16_t>(tasks_.Size()));
    for (const auto& [id, node] : tasks_.GetItems()) {
      const auto& task = static_cast<const Task&>(*node);
      WriteInt32(out, task.Kind());
      if (task.Save(out) == 0) return 0;
    }
    WriteInt32(out, IdOf(round_robin_));
    WriteInt32(out, IdOf(priority_cursor_));
    WriteInt32(out, IdOf(last_picked_));
    return io::IsStreamGood(out);
  }

 protected:
  AiTaskRing() = default;

  // Adds a task of the kind for the set's side, attached to the model and idle; answers its id, or 0
  // when a task of the kind is present already or the factory knows no such kind.
  int32_t CreateWith(Factory make, int32_t kind, Model* model) {
    if (FindTask(kind) != nullptr) return 0;
    return Adopt(make(kind, side_), model);
  }

  // Replaces the set by the saved one, each task attached to the model. A negative count, an unknown
  // kind, a task whose own form fails or a second task of one kind stop the load with the fail bit set
  // (answer 0); the tasks read before stay. A cursor naming no task is null.
  int32_t LoadWith(Factory make, io::istream& in, Model* model) {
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
      std::unique_ptr<Task> task = make(kind, side_);
      if (task != nullptr) task->AttachModel(model);
      if (task == nullptr || task->Load(in) != 1 || tasks_.Insert(task.get()) == 0) {
        in.setstate(io::ios::failbit);
        return 0;
      }
      task.release();
    }
    int32_t cursors[3] = {0, 0, 0};
    for (int32_t& cursor : cursors) ReadInt32(in, &cursor);
    if (!io::IsStreamGood(in)) return 0;
    round_robin_ = FindTask(cursors[0]);
    priority_cursor_ = FindTask(cursors[1]);
    last_picked_ = FindTask(cursors[2]);
    return 1;
  }

 private:
  static int32_t IdOf(const Task* task) { return task != nullptr ? task->GetId() : 0; }

  // The task after the one given in id order, wrapping; the first for null.
  Task* Following(const Task* task) const {
    Task* next = task != nullptr ? TaskAfter(*task) : nullptr;
    return next != nullptr ? next : FirstTask();
  }

  // The ready task of highest nonzero priority, or null.
  Task* PickByPriority() {
    priority_cursor_ = Following(priority_cursor_);
    Task* best = nullptr;
    uint32_t best_priority = 0;
    Task* visit = priority_cursor_;
    for (std::size_t i = 0; i < tasks_.Size(); ++i, visit = Following(visit)) {
      // Strictly greater: the first met of equal priorities wins, and priority 0 never does.
      if (visit->GetState() == Task::kReady && visit->GetPriority() > best_priority) {
        best = visit;
        best_priority = visit->GetPriority();
      }
    }
    return best;
  }

  Task* PickInTurn() {
    Task* const start = Following(round_robin_);
    Task* visit = start;
    for (std::size_t i = 0; i < tasks_.Size(); ++i, visit = Following(visit)) {
      round_robin_ = visit;
      if (visit->GetState() == Task::kReady) return visit;
    }
    // Nothing ready: the cursor rests where the walk began.
    round_robin_ = start;
    return nullptr;
  }

  int32_t side_ = 0;
  Task* round_robin_ = nullptr;
  Task* priority_cursor_ = nullptr;
  Task* last_picked_ = nullptr;
  IdMap tasks_;
};

}  // namespace qor

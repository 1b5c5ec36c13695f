// The AI player's set of tasks: one task per kind, filed under its kind number, with the cursors that
// choose the next ready task by the priority it claims, else in turn.
#pragma once

#include <cstdint>
#include <memory>

#include "ai/ai_task.h"
#include "core/base/id_map.h"

namespace qor {

class AiWorldModel;

class AiTaskSet {
 public:
  static constexpr int32_t kKindCount = 14;

  AiTaskSet() = default;
  AiTaskSet(const AiTaskSet&) = delete;
  AiTaskSet& operator=(const AiTaskSet&) = delete;
  ~AiTaskSet() { Destroy(); }

  // The side the set's tasks are made for; its owner sets it after construction.
  void SetSide(int32_t side) { side_ = side; }
  int32_t GetSide() const { return side_; }

  // A new task of the kind (1..14) for the side; null for any other kind.
  static std::unique_ptr<AiTaskBase> MakeTask(int32_t kind, int32_t side);
  // Adds a task of the kind for the set's side, attached to the model and idle; answers its id, or 0
  // when a task of the kind is present already or the kind is unknown.
  int32_t Create(int32_t kind, AiWorldModel* model);
  // The same with a task made elsewhere (a kind's stand-in in a fixture); 0 and the task deleted when a
  // task of its kind is present already.
  int32_t Adopt(std::unique_ptr<AiTaskBase> task, AiWorldModel* model);
  // Deletes every task; the cursors are cleared.
  void Destroy();

  AiTaskBase* FindTask(int32_t id) const { return tasks_.FindAs<AiTaskBase>(static_cast<uint32_t>(id)); }
  // The first task in id order, and the one after a task; null at the end.
  AiTaskBase* FirstTask() const;
  AiTaskBase* TaskAfter(const AiTaskBase& task) const;
  std::size_t Size() const { return tasks_.Size(); }

  // The next task to serve, or null; the answer is also the last picked. First the ready task with the
  // highest nonzero priority (unsigned), over the ring of tasks from the one after the priority cursor,
  // which moves there, so that equal priorities take turns; else the first ready task after the
  // round-robin cursor, which moves over every task visited.
  AiTaskBase* NextReadyTask();
  AiTaskBase* GetLastPicked() const { return last_picked_; }
  AiTaskBase* GetRoundRobinCursor() const { return round_robin_; }
  AiTaskBase* GetPriorityCursor() const { return priority_cursor_; }

  // The side, the task count (16 bits), each task's kind and own form, then the ids of the round-robin,
  // priority and last picked cursors (0 for none).
  int32_t Save(io::ostream& out) const;
  // Replaces the set by the saved one, each task attached to the model. A negative count, an unknown
  // kind, a task whose own form fails or a second task of one kind stop the load with the fail bit set
  // (answer 0); the tasks read before stay. A cursor naming no task is null.
  int32_t Load(io::istream& in, AiWorldModel* model);

 private:
  // The task after the one given in id order, wrapping; the first for null.
  AiTaskBase* Following(const AiTaskBase* task) const;
  // The ready task of highest nonzero priority, or null.
  AiTaskBase* PickByPriority();
  AiTaskBase* PickInTurn();

  int32_t side_ = 0;
  AiTaskBase* round_robin_ = nullptr;
  AiTaskBase* priority_cursor_ = nullptr;
  AiTaskBase* last_picked_ = nullptr;
  IdMap tasks_;
};

}  // namespace qor

// The AI player's set of tasks: one task per kind, filed under its kind number, with the cursors that
// choose the next ready task by urgency or in turn.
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

  void SetSide(int32_t side) { side_ = side; }
  int32_t GetSide() const { return side_; }

  // A new task of the kind (1..14); null for any other kind.
  static std::unique_ptr<AiTaskBase> MakeTask(int32_t kind);
  // Adds a task of the kind, attached to the model and idle, unless one is present already or the kind
  // is not 1..14; 1 when added.
  int32_t CreateTask(int32_t kind, AiWorldModel* model);
  // Deletes every task; the cursors are cleared.
  void Destroy();

  AiTaskBase* FindTask(int32_t id) const { return tasks_.FindAs<AiTaskBase>(static_cast<uint32_t>(id)); }
  // The first task in id order, and the one after a task; null at the end.
  AiTaskBase* FirstTask() const;
  AiTaskBase* TaskAfter(const AiTaskBase& task) const;
  std::size_t Size() const { return tasks_.Size(); }

  // The ready task with the largest nonzero urgency, visited from the one after the urgency cursor
  // (which moves there); else the next ready task in turn after the round-robin cursor (which moves to
  // it); null when no task is ready. The answer becomes the chosen task.
  AiTaskBase* NextReadyTask();
  AiTaskBase* GetChosenTask() const { return chosen_; }

  // The id counter, the task count (16 bits), each task's kind and own form, then the ids of the
  // round-robin, urgency and chosen cursors (0 for none).
  int32_t Save(io::ostream& out) const;
  // Replaces the set by the saved one, each task attached to the model. An unknown or repeated kind, a
  // count above the kinds, a cursor naming no task or a failed read set the fail bit and answer 0; the
  // set is then empty.
  int32_t Load(io::istream& in, AiWorldModel* model);

 private:
  // The task after the one given in id order, wrapping; the first for null.
  AiTaskBase* Following(const AiTaskBase* task) const;

  int32_t side_ = 0;
  AiTaskBase* round_robin_ = nullptr;
  AiTaskBase* urgency_cursor_ = nullptr;
  AiTaskBase* chosen_ = nullptr;
  IdMap tasks_;
};

}  // namespace qor

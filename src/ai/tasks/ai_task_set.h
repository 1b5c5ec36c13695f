// The AI player's set of tasks: the ring of tasks over the AI's task base, with the factory of kinds 1 to 14.
#pragma once

#include <cstdint>
#include <memory>

#include "ai/tasks/ai_task.h"
#include "ai/tasks/ai_task_ring.h"

namespace qor {

class AiWorldModel;

class AiTaskSet : public AiTaskRing<AiTaskBase, AiWorldModel> {
 public:
  static constexpr int32_t kKindCount = 14;

  AiTaskSet() = default;

  // A new task of the kind (1..14) for the side; null for any other kind.
  static std::unique_ptr<AiTaskBase> MakeTask(int32_t kind, int32_t side);
  // Adds a task of the kind for the set's side, attached to the model and idle; answers its id, or 0
  // when a task of the kind is present already or the kind is unknown.
  int32_t Create(int32_t kind, AiWorldModel* model) { return CreateWith(&MakeTask, kind, model); }
  // Replaces the set by the saved one (see AiTaskRing::LoadWith).
  int32_t Load(io::istream& in, AiWorldModel* model) { return LoadWith(&MakeTask, in, model); }
};

}  // namespace qor

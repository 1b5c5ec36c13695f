// The AI task set: making the kinds.
#include "ai/tasks/ai_task_set.h"

#include "ai/tasks/ai_build_tasks.h"
#include "ai/tasks/ai_facility_task.h"
#include "ai/tasks/ai_force_tasks.h"
#include "ai/tasks/ai_naming_task.h"
#include "ai/tasks/ai_production_site_task.h"
#include "ai/tasks/ai_record_runner_task.h"
#include "ai/tasks/ai_runner_tasks.h"
#include "ai/tasks/ai_strategy_task.h"
#include "core/base/save_stream.h"

namespace qor {

// Create and Load both hand this factory to the ring, which files the result under its kind. The
// kind is also the number written before each task in a save, so a case must keep its class or old
// saves would load the wrong task. Any other kind gives null; Create then answers 0, and Load sets
// the fail bit and stops.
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

}  // namespace qor

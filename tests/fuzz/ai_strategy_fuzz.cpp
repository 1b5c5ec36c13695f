// Fuzzes the saved form of the AI's strategy task: its activity, headquarters fields, plan, targets and the
// plan's evaluator. Whatever loads must save back to a form that loads again to the same bytes, and a
// loaded task must run its plan choice and its evaluator's cycle over an empty model.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "ai/ai_world_model.h"
#include "ai/tasks/ai_strategy_task.h"
#include "core/base/campaign.h"
#include "missions/game_classes.h"
#include "support/fuzz_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each input runs in a fresh campaign of its own.
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  static const bool registered = (qor::RegisterGameClasses(), true);
  (void)registered;
  qor::AiWorldModel model;
  model.SetSide(1);
  qor::test::FuzzForm<qor::AiTask13> form;
  form.make = [&model] {
    auto task = std::make_unique<qor::AiTask13>();
    task->AttachModel(&model);
    return task;
  };
  form.read = [](qor::AiTask13& task, qor::io::istream& in) { return task.Load(in) == 1; };
  form.write = [](const qor::AiTask13& task, qor::io::ostream& out) { return task.Save(out) == 1; };
  form.probe = [](qor::AiTask13& task) {
    if (task.GetEvaluator() != nullptr) {
      for (int32_t call = 0; call < 8; ++call) task.GetEvaluator()->Step();
    }
    task.ChoosePlan();
  };
  qor::test::FuzzRoundTrip(data, size, form);
  return 0;
}

// The acquire-and-build stage machine.
#include "ai/tasks/ai_build_activity.h"

#include <utility>

#include "ai/ai_world_model.h"

namespace qor {

bool AiBuildSteps::RunOwnStage(AiStagedTask&, std::unique_ptr<OrderBase>*) { return false; }

const AiBuildStages* AiBuildActivity::StagesOf(int32_t kind) {
  switch (kind) {
    case 2: return &kTask2;
    case 3: return &kTask3;
    case 5: return &kTask5;
    case 6: return &kTask6;
    case 7: return &kTask7;
    case 10: return &kTask10;
    case 11: return &kTask11;
    default: return nullptr;
  }
}

void AiBuildActivity::TakeBuildTurn(const AiBuildStages& stages, AiStagedTask& task, AiBuildSteps& steps) {
  AiWorldModel* model = task.Model();
  const auto bit = static_cast<int32_t>(stages.build_turn_bit);
  // The request is served by coming here; planning asks again when the kind still has means to spend.
  if (model != nullptr) model->ClearPendingFocus(bit);
  // Taking the turn moves the focus on, so no second kind builds in the same focus turn.
  if (model != nullptr && model->GetCurrentFocus() == bit && steps.ChooseBuilder() == 1) {
    model->RotateFocus();
    task.SetStage(stages.make_room);
    return;
  }
  task.SetStage(stages.planning);
}

std::unique_ptr<OrderBase> AiBuildActivity::Step(const AiBuildStages& stages, AiStagedTask& task,
                                                 AiBuildSteps& steps) {
  std::unique_ptr<OrderBase> own;
  if (steps.RunOwnStage(task, &own)) return own;
  const int32_t stage = task.GetStage();
  // Tested in the order of the machine's steps: a kind whose rows share a number takes the earlier step.
  if (stage == stages.choose_site && stage != 0) {
    if (steps.ChooseSite() == 1) {
      task.SetStage(stages.build_turn);
      return nullptr;
    }
    if (stages.site_failed != 0) {
      task.SetStage(stages.site_failed);
      return nullptr;
    }
    return task.Leave(stages.exit_activity);
  }
  if (stage == stages.build_turn) {
    TakeBuildTurn(stages, task, steps);
    return nullptr;
  }
  if (stage == stages.make_room) {
    // A site with nothing in the way keeps the turn: the quota is checked on the next call.
    std::unique_ptr<OrderBase> scrap = task.Counted(steps.MakeRoomAtSite());
    task.SetStage(stages.quota);
    return scrap;
  }
  if (stage == stages.quota) {
    const int32_t next = steps.CheckQuota();
    if (next == 0) return task.Leave(stages.exit_activity);
    task.SetStage(next);
    return nullptr;
  }
  if (stage == stages.scrap_at_planned_site) {
    return task.Leave(stages.exit_activity, steps.ScrapAtPlannedSite(stages.scrap_family));
  }
  if (stage == stages.destination) {
    return task.PrepareFor(stages.manufacture, stages.exit_activity,
                           steps.MakeDestinationOrder(kBuilderTypeLow, kSiteTypeLow, kSiteTypeEnd));
  }
  if (stage == stages.manufacture) {
    return task.Leave(stages.exit_activity, steps.MakeManufactureOrder(kManufactureOrderType, kBuilderTypeLow));
  }
  if (stage == stages.planning) {
    steps.PlanNextSite();
    steps.MarkCurrentSite();
    return task.Leave(stages.exit_activity);
  }
  task.SetStage(stages.entry);
  return nullptr;
}

}  // namespace qor

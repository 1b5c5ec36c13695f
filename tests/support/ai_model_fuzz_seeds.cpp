// The seeds of the advisor's light model, the evaluation sets, the character agents, the postures and the
// strategy task: each built over a new game of the fuzz campaign's data and saved as its target reads it.
#include <array>
#include <memory>

#include "ai/advisor_world_model.h"
#include "ai/ai_character_agents.h"
#include "ai/ai_posture.h"
#include "ai/ai_system_record.h"
#include "ai/ai_world_model.h"
#include "ai/tasks/ai_strategy_task.h"
#include "ai/tasks/ai_task_record.h"
#include "core/base/campaign.h"
#include "core/base/save_stream.h"
#include "sim/order_base.h"
#include "support/fuzz_seeds.h"
#include "support/synthetic_campaign.h"

namespace qor::test {
namespace {

template <class Save>
std::vector<uint8_t> Saved(Save save) {
  io::MemoryWriter writer(0x4000000);
  if (save(writer.Stream()) != 1) return {};
  return writer.TakeBytes();
}

template <class Step>
void RunSteps(Step step) {
  for (int32_t call = 0; call < 100000 && step() == 0; ++call) {
  }
}

}  // namespace

int AiModelFuzzSeeds(std::vector<FuzzSeed>& seeds, std::string* failure) {
  auto data = LoadSyntheticStaticData(FuzzCampaignData(), failure);
  if (data == nullptr) return 0;
  SyntheticCampaign campaign(data);
  if (campaign.NewGame(GameSettings(1, 0, 7, 12345)) != 1) {
    if (failure != nullptr) *failure = "the fuzz campaign's set-up failed";
    return 0;
  }
  CampaignScope scope(campaign.campaign());
  const size_t first = seeds.size();

  AdvisorWorldModel advisor;
  advisor.SetSide(1);
  RunSteps([&] { return advisor.RefreshStep(); });
  seeds.push_back({"advisor_world_model", "after_a_pass.bin", Saved([&](io::ostream& out) { return advisor.Save(out); })});
  // Halfway through its build: cursors set.
  AdvisorWorldModel building;
  building.SetSide(2);
  for (int32_t call = 0; call < 4; ++call) building.RefreshStep();
  seeds.push_back({"advisor_world_model", "building.bin", Saved([&](io::ostream& out) { return building.Save(out); })});

  AiWorldModel model;
  model.SetSide(1);
  model.Catalogue().Build(1);
  RunSteps([&] { return model.SystemEvals().SetupStep(); });
  RunSteps([&] { return model.SectorEvals().SetupStep(model.SystemEvals(), &model); });
  RunSteps([&] { return model.ShipRecords().SetupStep(); });
  // Recomputed, so that the saved evaluations carry their words and columns.
  for (const auto& [key, node] : model.SystemEvals().GetItems()) static_cast<AiSystemEval&>(*node).Recompute();
  for (const auto& [key, node] : model.FleetEvals().GetItems()) static_cast<AiFleetEval&>(*node).Refresh();
  seeds.push_back({"ai_evaluation_set", "systems.bin", Saved([&](io::ostream& out) { return model.SystemEvals().Write(out); })});
  seeds.push_back({"ai_evaluation_set", "sectors.bin", Saved([&](io::ostream& out) { return model.SectorEvals().Write(out); })});
  seeds.push_back({"ai_evaluation_set", "ships.bin", Saved([&](io::ostream& out) { return model.ShipRecords().Write(out); })});
  seeds.push_back({"ai_evaluation_set", "fleets.bin", Saved([&](io::ostream& out) { return model.FleetEvals().Save(out); })});

  // Whole models of each side: one built and refreshed halfway through a cycle, one in mid-build.
  for (int32_t side : {1, 2}) {
    AiWorldModel whole;
    whole.SetSide(side);
    RunSteps([&] { return whole.Build(); });
    whole.AddPendingFocus(0x22);
    whole.RotateFocus();
    whole.SetTargetKey(2, ObjectKey::Make(0x90, 3));
    for (int32_t call = 0; call < 3; ++call) whole.Refresh();
    seeds.push_back({"ai_world_model", "built_side" + std::to_string(side) + ".bin",
                     Saved([&](io::ostream& out) { return whole.Save(out); })});
  }
  AiWorldModel half_built;
  half_built.SetSide(1);
  for (int32_t call = 0; call < 12; ++call) half_built.Build();
  seeds.push_back({"ai_world_model", "building.bin", Saved([&](io::ostream& out) { return half_built.Save(out); })});

  for (int32_t kind : {1, 3, 4, 5, 6}) {
    const int32_t id = model.Agents().CreateAgent(kind);
    AiAgentBase* agent = model.Agents().FindAgent(id);
    if (agent == nullptr) continue;
    if (auto* targeted = dynamic_cast<AiAgentTargeted*>(agent)) {
      targeted->BindRecord(7, ObjectKey::Make(0x80, 11));
      targeted->SetPriority(2);
    }
    int32_t more = 1;
    agent->NextOrder(&more);
    more = 1;
    agent->NextOrder(&more);
    seeds.push_back({"ai_character_agents", "kind" + std::to_string(kind) + ".bin",
                     Saved([&](io::ostream& out) { return agent->Save(out); })});
  }
  // A record on the first evaluated sector holding each kind of posture, a pass begun.
  const AiSectorEval* sector =
      model.SectorEvals().Empty()
          ? nullptr
          : static_cast<const AiSectorEval*>(model.SectorEvals().GetItems().begin()->second.get());
  for (int32_t kind = 1; kind <= 6; ++kind) {
    const int32_t id = model.SystemRecords().CreateRecord();
    AiSystemRecord* record = model.SystemRecords().Find(id);
    if (record == nullptr || sector == nullptr) continue;
    record->SetKey(sector->GetKey());
    record->AddAgentId(kind);
    AiPosture* posture = record->CreatePosture(kind);
    std::array<int32_t, 10> balance{};
    posture->ApplyRequirements(balance);
    int32_t done = 0;
    for (int32_t call = 0; call < 3; ++call) posture->Step(&done);
    seeds.push_back({"ai_posture", "kind" + std::to_string(kind) + ".bin",
                     Saved([&](io::ostream& out) { return posture->Save(out); })});
    // The record's own machine into its posture step, so its totals and reviews are in its form.
    for (int32_t call = 0; call < 8 && record->GetStep() != 5; ++call) record->Step(&done);
    seeds.push_back({"ai_posture", "record_kind" + std::to_string(kind) + ".bin",
                     Saved([&](io::ostream& out) { return record->Save(out); })});
  }
  // Task records: one holding ships and a fleet in mid-cycle, one with only a target; and a list of
  // strategic targets.
  AiTaskRecordPool& task_records = model.TaskRecords();
  AiTaskRecord* holding = task_records.Find(task_records.CreateRecord());
  AiTaskRecord* aiming = task_records.Find(task_records.CreateRecord());
  if (holding != nullptr && aiming != nullptr) {
    for (const auto& [key, node] : model.ShipRecords().GetItems()) {
      if (holding->Ships().Size() < 2) holding->TakeShip(key);
    }
    if (!model.FleetEvals().Empty()) holding->SetFleet(model.FleetEvals().GetItems().begin()->first);
    if (!model.SystemEvals().Empty()) {
      const ObjectKey system = model.SystemEvals().GetItems().begin()->first;
      holding->SetTargetSystem(system);
      aiming->SetTargetSystem(system);
    }
    holding->SetStage(AiTaskRecord::kAdjust);
    holding->SetBalance(-3);
    aiming->SetStage(AiTaskRecord::kChooseTarget);
  }
  seeds.push_back({"ai_records", "task_records.bin", Saved([&](io::ostream& out) { return task_records.Save(out); })});
  AiTaskTargets targets;
  targets.Add(ObjectKey::Make(0x80, 1), 3, 40);
  targets.Add(ObjectKey::Make(0x80, 2), 6, 75);
  seeds.push_back({"ai_records", "task_targets.bin", Saved([&](io::ostream& out) { return targets.Save(out); })});
  // The strategy task: a plan chosen over the summary (ahead and stronger: plan 6), its evaluator part-way
  // through a cycle with the targets its first search found; then the same task in its headquarters move.
  AiTask13 strategy(1);
  strategy.AttachModel(&model);
  model.SetSummary(53, 2);
  model.SetSummary(54, 1);
  strategy.ChoosePlan();
  for (int32_t call = 0; call < 4 && strategy.GetEvaluator() != nullptr; ++call) strategy.GetEvaluator()->Step();
  seeds.push_back({"ai_strategy", "plan6_cycle.bin", Saved([&](io::ostream& out) { return strategy.Save(out); })});
  strategy.SetActivity(AiTask13::kHeadquartersActivity);
  strategy.SetStage(4);
  strategy.SetNewSite(ObjectKey::Make(0x90, 5));
  strategy.SetNextMoveDay(300);
  seeds.push_back({"ai_strategy", "headquarters_move.bin", Saved([&](io::ostream& out) { return strategy.Save(out); })});

  for (size_t i = first; i < seeds.size(); ++i) {
    if (seeds[i].bytes.empty()) {
      if (failure != nullptr) *failure = "the seed " + seeds[i].target + "/" + seeds[i].name + " was not saved";
      return 0;
    }
  }
  return 1;
}

}  // namespace qor::test

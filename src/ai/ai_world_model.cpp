// The AI world model's build, refresh pass, notification notes and saved form.
#include "ai/ai_world_model.h"

#include <algorithm>

#include "ai/ai_ranked_list.h"
#include "ai/ai_system_record.h"
#include "core/base/save_stream.h"
#include "core/tables/checked_arithmetic.h"

namespace qor {

namespace {

// A step length read from a save beyond this is damage, not a model.
constexpr int32_t kMaxStepCalls = 1 << 20;

}  // namespace

AiWorldModel::AiWorldModel() {
  character_records_.SetModel(this);
  planners_.Attach(this, &character_records_);
  retired_planners_.Attach(this, &character_records_);
  agents_.Attach(this, &character_records_);
  retired_agents_.Attach(this, &character_records_);
  system_records_.Attach(this);
  task_records_.Attach(this);
  system_evals_.SetCatalogue(&catalogue_);
  ship_records_.Wire(side_, &fleet_evals_, &catalogue_, this);
  fleet_evals_.Wire(side_, this, &ship_records_);
}

AiWorldModel::~AiWorldModel() = default;

void AiWorldModel::SetSide(int32_t side) {
  side_ = side;
  character_records_.SetSide(side);
  system_evals_.SetSide(side);
  sector_evals_.SetSide(side);
  ship_records_.SetSide(side);
  fleet_evals_.SetSide(side);
  planners_.SetSide(side);
  system_records_.SetSide(side);
  agents_.SetSide(side);
  task_records_.SetSide(side);
}

void AiWorldModel::RetirePlanner(int32_t id) {
  std::unique_ptr<IdNode> planner = planners_.Detach(id);
  if (!planner) return;
  MarkChanged();
  retired_planners_.Insert(std::move(planner));
}

void AiWorldModel::RetireAgent(int32_t id) {
  std::unique_ptr<IdNode> agent = agents_.Detach(id);
  if (!agent) return;
  MarkChanged();
  retired_agents_.Insert(std::move(agent));
}

int32_t AiWorldModel::GetPlannerCounter(int32_t index) const {
  return index >= 0 && index < kPlannerKindCount ? planner_counters_[size_t(index)] : 0;
}

void AiWorldModel::AddToPlannerCounter(int32_t index, int32_t delta) {
  if (index >= 0 && index < kPlannerKindCount) planner_counters_[size_t(index)] += delta;
}

int32_t AiWorldModel::GetQuota(int32_t index) const {
  static constexpr int32_t kQuotas[] = {3, 3, 2, 1, 1, 0, 0, 3, 9, 0, 6, 12};
  return index >= 0 && index < 12 ? kQuotas[index] : 0;
}

AiSystemRecord* AiWorldModel::FindSystemRecord(int32_t id) const { return system_records_.Find(id); }

void AiWorldModel::NoteFleetEmptied(ObjectKey fleet) {
  const AiFleetEval* record = fleet_evals_.FindRecord(fleet);
  if (record != nullptr) system_evals_.MarkSystem(record->GetLocation());
  MarkChanged();
}

namespace {

// The sector records passing the filter, scored by `score`.
template <class Score>
std::unique_ptr<AiRankedList> RankSectorRecords(const AiSectorEvalSet& sectors, const AiEvalFilter& filter,
                                                int32_t order, Score score) {
  auto list = std::make_unique<AiRankedList>(order);
  for (const auto& [key, node] : sectors.GetItems()) {
    const auto& sector = static_cast<const AiSectorEval&>(*node);
    if (filter.Passes(sector.GetFlagWord(), sector.GetRole())) {
      list->Add(key, score(sector));
    }
  }
  list->NumberPositions();
  return list;
}

// The system records a sector's record holds that pass the filter, scored by `score`; null without one.
template <class Score>
std::unique_ptr<AiRankedList> RankHeldSystems(const AiSectorEval* sector, const AiEvalFilter& filter,
                                              int32_t order, Score score) {
  if (sector == nullptr) return nullptr;
  auto list = std::make_unique<AiRankedList>(order);
  for (int32_t i = 0; i < sector->GetSystemCount(); ++i) {
    const AiSystemEval& system = *sector->GetSystem(i);
    if (filter.Passes(system.GetFlagWord(), system.GetRole())) {
      list->Add(system.GetKey(), score(system));
    }
  }
  list->NumberPositions();
  return list;
}

}  // namespace

std::unique_ptr<AiRankedList> AiWorldModel::RankSectors(const AiEvalFilter& filter, int32_t column,
                                                        int32_t order) const {
  return RankSectorRecords(sector_evals_, filter, order,
                           [column](const AiSectorEval& sector) { return sector.GetColumn(column); });
}

std::unique_ptr<AiRankedList> AiWorldModel::RankSectorsAtRandom(const AiEvalFilter& filter, int32_t order) const {
  return RankSectorRecords(sector_evals_, filter, order, [](const AiSectorEval&) { return RollBelow(20); });
}

std::unique_ptr<AiRankedList> AiWorldModel::RankNeighbourSectors(ObjectKey sector, const AiEvalFilter& filter,
                                                                 int32_t column, int32_t order) const {
  return RankHeldSystems(sector_evals_.FindEval(sector), filter, order,
                         [column](const AiSystemEval& system) { return system.GetColumn(column); });
}

std::unique_ptr<AiRankedList> AiWorldModel::RankSectorSystemsAtRandom(ObjectKey sector, const AiEvalFilter& filter,
                                                                      int32_t order) const {
  return RankHeldSystems(sector_evals_.FindEval(sector), filter, order,
                         [](const AiSystemEval&) { return RollBelow(10); });
}

int32_t AiWorldModel::BuildStep() {
  // A build step word outside the build starts the build over.
  if (build_step_ < 0 || build_step_ >= build_calls_) build_step_ = 0;
  ++build_step_;
  if (build_step_ < build_calls_) return 0;
  build_step_ = 0;
  return 1;
}

int32_t AiWorldModel::RefreshStep() {
  if (refresh_step_ < 0 || refresh_step_ >= refresh_calls_) refresh_step_ = 0;
  ++refresh_step_;
  if (refresh_step_ < refresh_calls_) return 0;
  // The pass's summary step: what was retired during a pass of a changed model goes with it.
  refresh_step_ = 0;
  if (IsChanged()) {
    retired_planners_.Clear();
    retired_agents_.Clear();
  }
  flags_ &= ~kPassMarks;
  return 1;
}

void AiWorldModel::SetStepCalls(int32_t build_calls, int32_t refresh_calls) {
  build_calls_ = std::clamp(build_calls, 1, kMaxStepCalls);
  refresh_calls_ = std::clamp(refresh_calls, 1, kMaxStepCalls);
}

void AiWorldModel::SetMaintenanceCapacity(int32_t capacity) {
  maintenance_capacity_ = capacity;
  MarkChanged();
}

void AiWorldModel::SetMaintenanceRequired(int32_t required) {
  maintenance_required_ = required;
  MarkChanged();
}

void AiWorldModel::NoteVictoryConditions(uint32_t conditions) {
  const int32_t first = ((conditions & 0x1u) != 0) + ((conditions & 0x10u) != 0) + ((conditions & 0x20u) != 0);
  const int32_t second =
      ((conditions & 0x300u) != 0) + ((conditions & 0x1000u) != 0) + ((conditions & 0x2000u) != 0);
  own_victory_count_ = side_ == 2 ? second : first;
  enemy_victory_count_ = side_ == 2 ? first : second;
  flags_ |= kStrategicChange;
}

void AiWorldModel::NoteObjectChanged(ObjectKey key) {
  if (key.IsValid()) MarkChanged();
}

void AiWorldModel::NoteObjectDestroyed(ObjectKey key) { NoteObjectChanged(key); }

void AiWorldModel::NoteObjectLost(ObjectKey key) { NoteObjectChanged(key); }

void AiWorldModel::NoteParentChanged(ObjectKey key, ObjectKey old_parent, ObjectKey new_parent) {
  NoteObjectChanged(key);
  NoteObjectChanged(old_parent);
  NoteObjectChanged(new_parent);
}

void AiWorldModel::NoteControlKindChanged(ObjectKey key) {
  if (type_range::kSystems.Contains(key)) flags_ |= kStrategicChange;
}

void AiWorldModel::NoteCommandKindChanged(ObjectKey character) { NoteObjectChanged(character); }

void AiWorldModel::NoteEspionageTarget(ObjectKey system) {
  if (type_range::kSystems.Contains(system)) MarkChanged();
}

void AiWorldModel::NoteShipRenamed(ObjectKey ship) { NoteObjectChanged(ship); }

void AiWorldModel::NoteMissionTaskStatus(ObjectKey mission, int32_t) { NoteObjectChanged(mission); }

void AiWorldModel::NoteMissionCompletion(ObjectKey mission, int32_t) { NoteObjectChanged(mission); }

void AiWorldModel::NoteShipyardResearch(int32_t) { MarkChanged(); }

void AiWorldModel::NoteTrainingResearch(int32_t) { MarkChanged(); }

void AiWorldModel::NoteConstructionYardResearch(int32_t) { MarkChanged(); }

int32_t AiWorldModel::Save(io::ostream& out) const {
  WriteInt32(out, side_);
  WriteInt32(out, &flags_);
  WriteInt32(out, build_step_);
  WriteInt32(out, refresh_step_);
  WriteInt32(out, build_calls_);
  WriteInt32(out, refresh_calls_);
  WriteInt32(out, maintenance_capacity_);
  WriteInt32(out, maintenance_required_);
  WriteInt32(out, own_victory_count_);
  WriteInt32(out, enemy_victory_count_);
  return io::IsStreamGood(out);
}

int32_t AiWorldModel::Load(io::istream& in) {
  int32_t side = 0;
  uint32_t flags = 0;
  int32_t words[8] = {};
  ReadInt32(in, &side);
  ReadInt32(in, &flags);
  for (int32_t& word : words) ReadInt32(in, &word);
  if (!io::IsStreamGood(in)) return 0;
  const int32_t build_calls = words[2];
  const int32_t refresh_calls = words[3];
  if (side < 0 || side > 2 || build_calls < 1 || build_calls > kMaxStepCalls || refresh_calls < 1 ||
      refresh_calls > kMaxStepCalls) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  SetSide(side);
  flags_ = flags;
  build_step_ = words[0];
  refresh_step_ = words[1];
  build_calls_ = build_calls;
  refresh_calls_ = refresh_calls;
  maintenance_capacity_ = words[4];
  maintenance_required_ = words[5];
  own_victory_count_ = words[6];
  enemy_victory_count_ = words[7];
  return 1;
}

}  // namespace qor

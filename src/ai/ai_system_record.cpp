// The system record's bound-member counts, its posture, release and saved form.
#include "ai/ai_system_record.h"

#include "ai/ai_posture.h"
#include "core/base/save_stream.h"

namespace qor {

namespace {

// A posture kind read beyond the six is damage.
constexpr int32_t kMaxPostureKind = 6;

}  // namespace

AiSystemRecord::AiSystemRecord() = default;

AiSystemRecord::AiSystemRecord(int32_t side, AiWorldModel* model) : side_(side), model_(model) {}

AiSystemRecord::~AiSystemRecord() = default;

AiPosture* AiSystemRecord::CreatePosture(int32_t kind) {
  posture_ = MakePosture(kind, side_, model_, this);
  return posture_.get();
}

void AiSystemRecord::ChooseTarget(int32_t instance, ObjectKey* system, ObjectKey* target) {
  *system = ObjectKey::Null();
  *target = ObjectKey::Null();
  if (posture_ == nullptr) return;
  switch (instance) {
    case 0x12:
      posture_->ChooseSabotageTarget(system, target);
      break;
    case 0x13:
      posture_->ChooseEspionageTarget(system, target);
      break;
    case 0x15:
      posture_->ChooseReconTarget(system, target);
      break;
    case 0x17:
    case 0x81:
      posture_->ChooseAbductionTarget(system, target);
      break;
    default:
      break;
  }
}

void AiSystemRecord::AgentReleased(AiAgentBase*) {
  if (agent_count_ > 0) --agent_count_;
}

void AiSystemRecord::PlannerReleased(AiMissionPlanner*) {
  if (planner_count_ > 0) --planner_count_;
}

void AiSystemRecord::Release() {
  released_ = 1;
  posture_.reset();
}

int32_t AiSystemRecord::Load(io::istream& in) {
  int32_t id = 0;
  uint32_t key = 0;
  ReadInt32(in, &id);
  ReadInt32(in, &side_);
  ReadInt32(in, &key);
  ship_key_.Read(in);
  system_key_.Read(in);
  ReadInt32(in, &agent_count_);
  ReadInt32(in, &planner_count_);
  ReadInt32(in, &released_);
  ReadInt32(in, &status_);
  ReadInt32(in, &wants_);
  base_.Read(in);
  rally_.Read(in);
  for (int32_t& total : totals_) ReadInt32(in, &total);
  for (int32_t& extra : fleet_extras_) ReadInt32(in, &extra);
  for (int32_t& count : planners_by_kind_) ReadInt32(in, &count);
  for (int32_t& count : agents_by_kind_) ReadInt32(in, &count);
  uint32_t agent_count = 0;
  ReadInt32(in, &agent_count);
  if (!io::IsStreamGood(in)) return 0;
  if (agent_count > kMaxAgents) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  agents_.clear();
  for (uint32_t i = 0; i < agent_count; ++i) {
    int32_t agent = 0;
    ReadInt32(in, &agent);
    // An id of 0 or one read twice is damage.
    if (!io::IsStreamGood(in) || agent == 0 || !agents_.insert(agent).second) {
      in.setstate(io::ios::failbit);
      return 0;
    }
  }
  if (fleets_.Read(in) == 0) return 0;
  int32_t kind = 0;
  ReadInt32(in, &kind);
  if (!io::IsStreamGood(in)) return 0;
  if (kind < 0 || kind > kMaxPostureKind) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  SetId(id);
  key_ = ObjectKey(key);
  posture_.reset();
  if (kind != 0 && (CreatePosture(kind) == nullptr || posture_->Load(in) == 0)) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  return 1;
}

int32_t AiSystemRecord::Save(io::ostream& out) const {
  WriteInt32(out, GetId());
  WriteInt32(out, side_);
  WriteInt32(out, int32_t(key_.Value()));
  ship_key_.Write(out);
  system_key_.Write(out);
  WriteInt32(out, agent_count_);
  WriteInt32(out, planner_count_);
  WriteInt32(out, released_);
  WriteInt32(out, &status_);
  WriteInt32(out, &wants_);
  base_.Write(out);
  rally_.Write(out);
  for (int32_t total : totals_) WriteInt32(out, total);
  for (int32_t extra : fleet_extras_) WriteInt32(out, extra);
  for (int32_t count : planners_by_kind_) WriteInt32(out, count);
  for (int32_t count : agents_by_kind_) WriteInt32(out, count);
  WriteInt32(out, int32_t(agents_.size()));
  for (int32_t agent : agents_) WriteInt32(out, agent);
  fleets_.Write(out);
  WriteInt32(out, posture_ != nullptr ? posture_->Kind() : 0);
  if (posture_ != nullptr && posture_->Save(out) == 0) return 0;
  return io::IsStreamGood(out);
}

}  // namespace qor

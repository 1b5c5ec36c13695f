// The planners' shared part: attaching, taking up a mission, its end by completion status, and the
// common saved fields.
#include "ai/ai_mission_planner.h"

#include "core/base/save_stream.h"

namespace qor {

namespace {

void WriteKey(io::ostream& out, uint32_t value) { WriteInt32(out, int32_t(value)); }

bool ReadKeys(io::istream& in, std::initializer_list<uint32_t*> keys) {
  for (uint32_t* key : keys) ReadInt32(in, key);
  return io::IsStreamGood(in) != 0;
}

}  // namespace

void AiMissionPlanner::Attach(int32_t side, AiWorldModel* model, AiCharacterRecordSet* records) {
  side_ = side;
  model_ = model;
  records_ = records;
}

void AiMissionPlanner::NoteMission(ObjectKey mission) {
  if (finished_missions_.Find(mission) != nullptr) return;
  mission_ = mission;
  flags_ |= kMissionInProgress;
}

void AiMissionPlanner::OnCompletionStatus(int32_t value) {
  if (value < 3 || value > 10) return;
  flags_ &= ~kMissionInProgress;
  if (finished_missions_.Find(mission_) == nullptr) finished_missions_.InsertKey(mission_);
}

int32_t AiMissionPlanner::Load(io::istream& in) {
  int32_t id = 0;
  uint32_t mission = 0, type = 0, target = 0, target_system = 0, staging = 0;
  ReadInt32(in, &id);
  ReadInt32(in, &step_);
  ReadInt32(in, &flags_);
  ReadInt32(in, &side_);
  if (!ReadKeys(in, {&mission, &type, &target, &target_system, &staging})) return 0;
  SetId(id);
  mission_ = ObjectKey(mission);
  mission_type_ = TypeKey(type);
  target_ = ObjectKey(target);
  target_system_ = ObjectKey(target_system);
  staging_system_ = ObjectKey(staging);
  if (!selector_.Load(in)) return 0;
  team_.Read(in);
  decoys_.Read(in);
  finished_missions_.Read(in);
  ReadInt32(in, &failure_count_);
  return io::IsStreamGood(in);
}

int32_t AiMissionPlanner::Save(io::ostream& out) const {
  WriteInt32(out, GetId());
  WriteInt32(out, step_);
  WriteInt32(out, &flags_);
  WriteInt32(out, side_);
  for (uint32_t key :
       {mission_.Value(), mission_type_.Value(), target_.Value(), target_system_.Value(), staging_system_.Value()}) {
    WriteKey(out, key);
  }
  selector_.Save(out);
  team_.Write(out);
  decoys_.Write(out);
  finished_missions_.Write(out);
  WriteInt32(out, failure_count_);
  return io::IsStreamGood(out);
}

int32_t AiSystemPlanner::Load(io::istream& in) {
  if (!AiMissionPlanner::Load(in)) return 0;
  uint32_t sector = 0;
  ReadInt32(in, &system_record_id_);
  ReadInt32(in, &level_);
  ReadInt32(in, &sector);
  sector_ = ObjectKey(sector);
  return io::IsStreamGood(in);
}

int32_t AiSystemPlanner::Save(io::ostream& out) const {
  if (!AiMissionPlanner::Save(out)) return 0;
  WriteInt32(out, system_record_id_);
  WriteInt32(out, level_);
  WriteKey(out, sector_.Value());
  return io::IsStreamGood(out);
}

}  // namespace qor

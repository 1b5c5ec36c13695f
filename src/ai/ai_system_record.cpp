// The system record's bound-member counts, release and saved form.
#include "ai/ai_system_record.h"

#include "core/base/save_stream.h"

namespace qor {

void AiSystemRecord::AgentReleased(AiAgentBase*) {
  if (agent_count_ > 0) --agent_count_;
}

void AiSystemRecord::PlannerReleased(AiMissionPlanner*) {
  if (planner_count_ > 0) --planner_count_;
}

void AiSystemRecord::Release() { released_ = 1; }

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
  if (!io::IsStreamGood(in)) return 0;
  SetId(id);
  key_ = ObjectKey(key);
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
  return io::IsStreamGood(out);
}

}  // namespace qor

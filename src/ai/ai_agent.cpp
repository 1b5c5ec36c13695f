// The agents' shared part: attaching and the common saved fields.
#include "ai/ai_agent.h"

#include "core/base/save_stream.h"

namespace qor {

void AiAgentBase::Attach(int32_t side, AiWorldModel* model, AiCharacterRecordSet* records) {
  side_ = side;
  model_ = model;
  records_ = records;
}

int32_t AiAgentBase::Load(io::istream& in) {
  int32_t id = 0;
  uint32_t character = 0;
  uint32_t target = 0;
  ReadInt32(in, &id);
  ReadInt32(in, &state_);
  ReadInt32(in, &flags_);
  ReadInt32(in, &side_);
  ReadInt32(in, &character);
  ReadInt32(in, &target);
  if (!io::IsStreamGood(in)) return 0;
  SetId(id);
  character_key_ = ObjectKey(character);
  target_key_ = ObjectKey(target);
  return selector_.Load(in);
}

int32_t AiAgentBase::Save(io::ostream& out) const {
  WriteInt32(out, GetId());
  WriteInt32(out, state_);
  WriteInt32(out, &flags_);
  WriteInt32(out, side_);
  WriteInt32(out, int32_t(character_key_.Value()));
  WriteInt32(out, int32_t(target_key_.Value()));
  return selector_.Save(out);
}

}  // namespace qor

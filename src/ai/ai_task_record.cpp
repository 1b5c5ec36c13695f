// The task record's saved form.
#include "ai/ai_task_record.h"

#include "core/base/save_stream.h"

namespace qor {

// Load keeps the id and target key in locals until the stream proves good, while side and released
// mark go straight into the members; the model pointer is not saved, so Attach must supply it.
int32_t AiTaskRecord::Load(io::istream& in) {
  int32_t id = 0;
  uint32_t target = 0;
  ReadInt32(in, &id);
  ReadInt32(in, &side_);
  ReadInt32(in, &target);
  ReadInt32(in, &released_);
  if (!io::IsStreamGood(in)) return 0;
  SetId(id);
  target_system_ = ObjectKey(target);
  return 1;
}

int32_t AiTaskRecord::Save(io::ostream& out) const {
  WriteInt32(out, GetId());
  WriteInt32(out, side_);
  WriteInt32(out, int32_t(target_system_.Value()));
  WriteInt32(out, released_);
  return io::IsStreamGood(out);
}

}  // namespace qor

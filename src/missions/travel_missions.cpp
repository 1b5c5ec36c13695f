// The travel kinds: only the adrift trip has behaviour of its own, its encounter levels.
#include "missions/travel_missions.h"

namespace qor {

int32_t MissionAdrift::Initialize(int32_t side, const NotifyContext& ctx) {
  const int32_t ok = Mission::Initialize(side, ctx);
  MissionData* data = MutableMissionData();
  if (!ok || data == nullptr) return ok;
  data->GetLevels().SetWord(kAdriftLevels);
  return ok;
}

}  // namespace qor

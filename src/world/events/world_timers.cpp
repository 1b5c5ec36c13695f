// The steps of the world's timer kinds that need an adapter, and the system's setting-to-kind table.
#include "world/events/world_timers.h"

#include "core/objects/game_root.h"
#include "world/character_mgr.h"

namespace qor {

// Connects timers to the world's objects: one function forwards a character's timer step to the
// character manager, the other maps a system's timer setting to its event code.
int32_t RunVyreDiscovery(Character& character, const NotifyContext& ctx) {
  auto* manager = dynamic_cast<CharacterMgr*>(GetCharacterMgr());
  return manager != nullptr ? manager->DiscoverVyreUsers(&character, ctx) : 1;
}

ClassCode SystemTimerCode(SystemTimer timer) {
  switch (timer) {
    case SystemTimer::kUprisingEnd:
      return CodeOf<UprisingEndTimer>();
    case SystemTimer::kUprisingLoyalty:
      return CodeOf<UprisingLoyaltyTimer>();
    case SystemTimer::kAssaultLoyalty:
      return CodeOf<AssaultLoyaltyTimer>();
    case SystemTimer::kBlockadeLoyalty:
      return CodeOf<BlockadeLoyaltyTimer>();
    case SystemTimer::kUprisingPulse:
      return CodeOf<UprisingPulseTimer>();
    case SystemTimer::kInformant:
      // Leaves the switch for the shared return below, which also gives a value outside the
      // enumeration the informant code.
      break;
  }
  return CodeOf<InformantIncidentTimer>();
}

}  // namespace qor

// Special forces: how they follow their parent, share its loss, leave as excess and fall when captured.
#include "world/special_forces.h"

namespace qor {

int32_t SpecialForces::OnParentControlChanged(const NotifyContext& ctx) {
  if (GetOnMission() || GetDestroyed()) return 1;
  const GameObj* parent = GetParent();
  if (parent == nullptr) return 1;
  const int32_t side = parent->GetControlKind();
  if (side == 0) return 0;
  if (CanBeControlledBy(side)) return SetControlKind(side, ctx);
  return Destroy(kDestroyedControlLost, ctx);
}

int32_t SpecialForces::OnParentDestroyed(const NotifyContext& ctx) {
  const GameObj* parent = GetParent();
  const bool parent_destroyed = parent != nullptr && parent->GetDestroyed();
  if (!parent_destroyed || GetDestroyed() || GetEnrouteActive()) return 1;
  // Even a force away on a mission falls with its parent; having fallen, it never starts autorouting.
  return DestroyWithParent(ctx);
}

int32_t SpecialForces::DestroyAsExcess(const NotifyContext& ctx) {
  if (GetOnMission() || GetDestroyed() || GetEnroute()) return 1;
  return SetAutorouting(1, ctx);
}

int32_t SpecialForces::Capture(ObjectKey, const NotifyContext& ctx) {
  return Destroy(kSpecialForcesCapturedReason, ctx);
}

}  // namespace qor

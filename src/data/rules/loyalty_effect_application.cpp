// Loyalty effects handed to the systems below an object: one loyalty event per system that qualifies.
#include "data/rules/loyalty_effect_application.h"

#include <limits>
#include <memory>

#include "core/objects/child_iterator.h"
#include "core/objects/host_hooks.h"
#include "core/tables/loyalty_effect.h"
#include "world/events/loyalty_event.h"
#include "world/system.h"

namespace qor {

int32_t ApplyLoyaltyEffectToChildren(const GameObj* parent, const LoyaltyEffect& effect,
                                     const NotifyContext& ctx) {
  if (effect.amount == 0) return 1;
  int32_t ok = 1;
  for (System* system : SystemIterator::Usable(parent).As<System>()) {
    ok = ApplyLoyaltyEffect(*system, effect, ctx) && ok;
  }
  return ok;
}

int32_t ApplyLoyaltyEffect(const System& system, const LoyaltyEffect& effect, const NotifyContext& ctx) {
  if (!system.IsMaster()) return 0;
  if (effect.threshold_side != 1 && effect.threshold_side != 2) return 1;
  if (effect.required_controller > 3) return 1;
  if (effect.direction_side < 1 || effect.direction_side > 3) return 1;
  if (effect.amount == 0) return 1;
  const uint32_t type_code = system.GetTypeCode();
  if (type_code < effect.type_low || type_code >= effect.type_high) return 1;
  if (effect.required_controller != 0 && effect.required_controller != system.GetControlKind()) return 1;
  if (!system.GetPopulated() || system.GetNeverBeenControlled()) return 1;
  if (system.GetLoyalty(effect.threshold_side) >= effect.threshold) return 1;

  auto event = std::make_unique<LoyaltyEvent373>();
  if (event->GetStatus() == 0) return 0;
  event->SetTarget(system.GetKey());
  // Negating the most negative int would overflow; no rule builds such an amount, so it is held at the
  // largest shift instead.
  const int32_t toward_side_2 = effect.amount == std::numeric_limits<int32_t>::min()
                                    ? std::numeric_limits<int32_t>::max()
                                    : -effect.amount;
  event->SetLoyaltyChange(effect.direction_side == 1 ? effect.amount : toward_side_2);
  event->SetContext(ctx);
  PostTypeQueueEvent(std::move(event));
  return 1;
}

}  // namespace qor

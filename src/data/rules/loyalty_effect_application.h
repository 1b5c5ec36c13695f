// Loyalty effects handed to the systems below an object: one loyalty event per system that qualifies.
#pragma once

#include <cstdint>

namespace qor {

class GameObj;
class NotifyContext;
class System;
struct LoyaltyEffect;

// Applying an effect never changes a loyalty by itself: each qualifying system gets a loyalty event in the
// immediate queue, which the simulation driver runs later in the same step.

// ApplyLoyaltyEffect on every Usable system (0x90-0x97) directly under the parent, in key order. Every
// system is tried; 1 only when each answered 1. An effect with amount 0 answers 1 and posts nothing.
int32_t ApplyLoyaltyEffectToChildren(const GameObj* parent, const LoyaltyEffect& effect,
                                     const NotifyContext& ctx);

// The effect on one system master (0 on a view). A malformed effect or a system it does not reach answers
// 1 and posts nothing: the threshold side must be 1 or 2, the required controller at most 3, the direction
// side 1..3 and the amount nonzero; the system's type must lie in the effect's range, its ControlKind equal
// the required controller unless that is 0, it must be Populated and no longer NeverBeenControlled, and its
// loyalty toward the threshold side must be below the threshold. Otherwise posts a LoyaltyEvent373 for the
// system with +amount for direction side 1 and -amount for sides 2 and 3, and a copy of the context.
int32_t ApplyLoyaltyEffect(const System& system, const LoyaltyEffect& effect, const NotifyContext& ctx);

}  // namespace qor

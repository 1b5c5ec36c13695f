// The Quarn player's campaign step, veto and saved form.
#include "ai/alternative_ai_players.h"

#include "core/base/save_stream.h"
#include "core/objects/game_obj.h"
#include "core/objects/object_registry.h"
#include "sim/game_manager.h"
#include "sim/order_base.h"

namespace qor {

namespace {

// The classic player is about to ask its tasks for orders.
bool AboutToAskForOrders(const AiPlayer& player) {
  return player.GetPhase() == AiPlayer::kOrdersPhase && player.CurrentTask() == nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Quarn

int32_t QuarnAiPlayer::Step() {
  // A due plan is looked at only at the moment before tasks are asked and while orders remain in
  // the budget. On other steps the due day simply stays due and is picked up by a later step.
  if (AboutToAskForOrders(*this) && GetOrderCount() < GetOrderBudget()) {
    // The next due day counts from today, not from the day missed: one due on day 10 and reached
    // on day 14 moves to 14 plus the interval, so skipped plans are not made up.
    const int32_t day = CurrentGameDay();
    // The choice of strike fleet and objective joins here with the Quarn campaign logic.
    if (day >= next_planning_day_) next_planning_day_ = day + kPlanningInterval;
  }
  return AiPlayer::Step();
}

void QuarnAiPlayer::SetPlan(ObjectKey strike_fleet, ObjectKey objective, ObjectKey support_fleet,
                            int32_t objective_day) {
  strike_fleet_ = strike_fleet;
  objective_ = objective;
  support_fleet_ = support_fleet;
  objective_day_ = objective_day;
}

bool QuarnAiPlayer::IsPlanFleetOrInside(ObjectKey key) const {
  // Without the validity test an empty plan slot would match an empty key.
  const auto is_plan_fleet = [&](ObjectKey fleet) {
    return fleet.IsValid() && (fleet == strike_fleet_ || fleet == support_fleet_);
  };
  if (is_plan_fleet(key)) return true;
  constexpr TypeCodeRange kForces{0x10, 0x20};
  if (!kForces.Contains(key)) return false;
  // The walk starts at the parent because the key itself was tested above. An object the side
  // cannot see counts as outside the plan.
  const GameObj* object = FindObjectView(key, GetSide());
  for (const GameObj* up = object != nullptr ? object->GetParent() : nullptr; up != nullptr; up = up->GetParent()) {
    if (is_plan_fleet(up->GetKey())) return true;
  }
  return false;
}

bool QuarnAiPlayer::FilterOrder(OrderBase& order) {
  if (!objective_.IsValid()) return true;
  // One matching object refuses the whole order, even when its other objects are free.
  for (const auto& [key, node] : order.Objects().GetItems()) {
    if (IsPlanFleetOrInside(key)) return false;
  }
  return true;
}

int32_t QuarnAiPlayer::Save(io::ostream& out) const {
  if (AiPlayer::Save(out) == 0) return 0;
  strike_fleet_.Write(out);
  objective_.Write(out);
  support_fleet_.Write(out);
  WriteInt32(out, next_planning_day_);
  WriteInt32(out, objective_day_);
  return io::IsStreamGood(out);
}

int32_t QuarnAiPlayer::Load(io::istream& in) {
  if (AiPlayer::Load(in) == 0) return 0;
  // Everything is read into locals first, in the order Save writes it, so a broken stream leaves
  // the plan fields as they were.
  ObjectKey keys[3];
  int32_t days[2] = {0, 0};
  for (ObjectKey& key : keys) key.Read(in);
  for (int32_t& day : days) ReadInt32(in, &day);
  if (!io::IsStreamGood(in)) return 0;
  strike_fleet_ = keys[0];
  objective_ = keys[1];
  support_fleet_ = keys[2];
  next_planning_day_ = days[0];
  objective_day_ = days[1];
  return 1;
}

}  // namespace qor

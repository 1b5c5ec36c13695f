// The Quarn and Zorrin players' campaign steps, the Quarn veto and both saved forms.
#include "ai/alternative_ai_players.h"

#include <bit>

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
  if (AboutToAskForOrders(*this) && GetOrderCount() < GetOrderBudget()) {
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
  const auto is_plan_fleet = [&](ObjectKey fleet) {
    return fleet.IsValid() && (fleet == strike_fleet_ || fleet == support_fleet_);
  };
  if (is_plan_fleet(key)) return true;
  constexpr TypeCodeRange kForces{0x10, 0x20};
  if (!kForces.Contains(key)) return false;
  const GameObj* object = FindObjectView(key, GetSide());
  for (const GameObj* up = object != nullptr ? object->GetParent() : nullptr; up != nullptr; up = up->GetParent()) {
    if (is_plan_fleet(up->GetKey())) return true;
  }
  return false;
}

bool QuarnAiPlayer::FilterOrder(OrderBase& order) {
  if (!objective_.IsValid()) return true;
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

// ---------------------------------------------------------------------------------------------
// Zorrin

int32_t ZorrinAiPlayer::Step() {
  if (AboutToAskForOrders(*this)) {
    const int32_t day = CurrentGameDay();
    // The admiral's daily planning joins here with the Zorrin campaign logic.
    if (day != plan_.last_planning_day) {
      plan_.last_planning_day = day;
      working_.daily_flag = 0;
    }
  }
  return AiPlayer::Step();
}

namespace {

void WriteWordMap(io::ostream& out, const std::map<int32_t, int32_t>& map) {
  WriteCount(out, map.size());
  for (const auto& [key, value] : map) {
    WriteInt32(out, key);
    WriteInt32(out, value);
  }
}

// Clears the map, then reads it; a repeated key keeps its last value.
bool ReadWordMap(io::istream& in, std::map<int32_t, int32_t>* map) {
  map->clear();
  int32_t count = 0;
  ReadInt32(in, &count);
  if (!io::IsStreamGood(in)) return false;
  if (count < 0 || count > ZorrinAiPlayer::kMaxMapEntries) {
    in.setstate(io::ios::failbit);
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    int32_t key = 0;
    int32_t value = 0;
    ReadInt32(in, &key);
    ReadInt32(in, &value);
    if (!io::IsStreamGood(in)) return false;
    (*map)[key] = value;
  }
  return true;
}

}  // namespace

int32_t ZorrinAiPlayer::Save(io::ostream& out) const {
  if (AiPlayer::Save(out) == 0) return 0;
  WriteInt32(out, kFormat);
  for (ObjectKey key : {plan_.flagship, plan_.target, plan_.further_keys[0], plan_.further_keys[1],
                        plan_.headquarters}) {
    key.Write(out);
  }
  for (int32_t word : {plan_.phase, plan_.spare_word, plan_.day_mark, plan_.last_planning_day}) {
    WriteInt32(out, word);
  }
  WriteWordMap(out, plan_.maps[2]);
  WriteWordMap(out, plan_.maps[3]);
  for (float weight : plan_.weights) WriteInt32(out, std::bit_cast<int32_t>(weight));
  for (int32_t mark : plan_.day_marks) WriteInt32(out, mark);
  WriteWordMap(out, plan_.maps[0]);
  WriteWordMap(out, plan_.maps[1]);
  return io::IsStreamGood(out);
}

int32_t ZorrinAiPlayer::Load(io::istream& in) {
  if (AiPlayer::Load(in) == 0) return 0;
  Plan plan;
  int32_t format = 0;
  ReadInt32(in, &format);
  for (ObjectKey* key : {&plan.flagship, &plan.target, &plan.further_keys[0], &plan.further_keys[1],
                         &plan.headquarters}) {
    key->Read(in);
  }
  for (int32_t* word : {&plan.phase, &plan.spare_word, &plan.day_mark, &plan.last_planning_day}) {
    ReadInt32(in, word);
  }
  if (!ReadWordMap(in, &plan.maps[2]) || !ReadWordMap(in, &plan.maps[3])) return 0;
  for (float& weight : plan.weights) {
    int32_t bits = 0;
    ReadInt32(in, &bits);
    weight = std::bit_cast<float>(bits);
  }
  for (int32_t& mark : plan.day_marks) ReadInt32(in, &mark);
  if (!ReadWordMap(in, &plan.maps[0]) || !ReadWordMap(in, &plan.maps[1])) return 0;
  plan_ = std::move(plan);
  working_ = Working{};
  return 1;
}

}  // namespace qor

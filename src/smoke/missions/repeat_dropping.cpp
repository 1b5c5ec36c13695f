/*
 * Checks that a queued repeat is dropped when its team gets other work, without touching the
 * human's own repeat store. A plan is written by hand as saved bytes, read into a scratch store,
 * written again by that store and read into the target, so filling the store also checks reading
 * and writing. Mission orders are then made and shown to the scratch store alone, and the length
 * of its waiting list tells whether the rule acted. A store whose repeat was dropped has to be
 * refilled before the next check.
 */
#include "smoke/missions/repeat_dropping.h"

#include <memory>
#include <stdexcept>

#include "core/base/object_key_set.h"
#include "core/base/save_stream.h"
#include "sim/order_base.h"
#include "sim/orders/mission_order.h"
#include "smoke/missions/mission_repeat_smoke.h"
#include "smoke/missions/repeat_checks.h"
#include "ui/player/human_player.h"

namespace qor::smoke {

namespace {

constexpr uint64_t kFormLimit = 0x4000000;

// Loads the bytes into the store, emptied first; whether every byte was read and the stream stayed good.
bool LoadWhole(player::MissionRepeater& store, std::span<const uint8_t> bytes) {
  // Bytes left over count as a failure too, so a form longer than what the store reads is refused.
  io::MemoryReader reader(bytes);
  store.Clear();
  return store.Load(reader.Stream()) != 0 && io::IsStreamGood(reader) != 0 && reader.AtEnd() != 0;
}

// The count comes first, then the keys in their order, so an empty list is a single 0.
void WriteKeys(io::ostream& out, const std::vector<ObjectKey>& keys) {
  WriteInt32(out, static_cast<int32_t>(keys.size()));
  for (ObjectKey key : keys) WriteInt32(out, static_cast<int32_t>(key.Value()));
}

// The one order the rule is shown with: for the objects, at the plan's system, decoys added.
void GiveOrder(player::MissionRepeater& store, const player::MissionRepeatPlan& plan, ObjectKey object,
               ObjectKey decoy) {
  // The order's object set holds one character, while a decoy goes into the mission's co-located
  // set, so the two ways of taking a team member are told apart.
  ObjectKeyValueSet objects;
  objects.InsertValue(object, 0);
  std::unique_ptr<OrderBase> order = RequireHumanPlayer().MakeOrder(kMissionOrderType, objects, plan.target_location);
  if (auto* mission = dynamic_cast<MissionOrder*>(order.get()); mission != nullptr && decoy.IsValid()) {
    mission->CoLocated().InsertValue(decoy, 0);
  }
  // The store sees a bare pointer, and the order is destroyed when this function returns.
  store.OnPlayerOrder(order.get());
}

}  // namespace

std::vector<uint8_t> QueuedRepeatForm(const player::MissionRepeatPlan& plan) {
  io::MemoryWriter writer(kFormLimit);
  io::ostream& out = writer.Stream();
  // The 0 stands for no offers, the 1 for one queued repeat. The order of the fields below has to
  // match what the store's Load reads.
  WriteInt32(out, 0);
  WriteInt32(out, 1);
  for (uint32_t key :
       {plan.mission.Value(), plan.mission_type.Value(), plan.objective.Value(), plan.target_location.Value()}) {
    WriteInt32(out, static_cast<int32_t>(key));
  }
  WriteKeys(out, plan.team);
  WriteKeys(out, plan.decoys);
  WriteString(out, plan.name);
  return writer.TakeBytes();
}

void QueueRepeatFromForm(player::MissionRepeater& target, std::span<const uint8_t> form,
                         const player::MissionRepeatPlan& plan) {
  player::MissionRepeater scratch;
  RequireRepeatCheck(LoadWhole(scratch, form), "a queued repeat reads from its saved form");
  io::MemoryWriter writer(kFormLimit);
  scratch.Save(writer.Stream());
  RequireRepeatCheck(LoadWhole(target, writer.GetBytes()), "a queued repeat reads back what it wrote");
  RequireRepeatCheck(target.Waiting().size() == 1 && target.Waiting().front().name == plan.name &&
                         target.Waiting().front().decoys.size() == plan.decoys.size(),
                     "the saved form keeps the queued repeat");
}

void QueueRepeatThroughSavedForm(player::MissionRepeater& target, const player::MissionRepeatPlan& plan) {
  QueueRepeatFromForm(target, QueuedRepeatForm(plan), plan);
}

void CheckRepeatDropping(const player::MissionRepeatPlan& offer) {
  player::MissionRepeatPlan plan = offer;
  // The decoy rule always has a decoy to take.
  if (plan.decoys.empty()) plan.decoys.push_back(kStandInDecoy);
  player::MissionRepeater scratch;
  QueueRepeatThroughSavedForm(scratch, plan);
  GiveOrder(scratch, plan, kOutsideCharacter, ObjectKey::Null());
  RequireRepeatCheck(scratch.Waiting().size() == 1, "orders for other characters leave a queued repeat alone");
  GiveOrder(scratch, plan, plan.team.front(), ObjectKey::Null());
  RequireRepeatCheck(scratch.Waiting().empty(), "ordering a queued repeat's agent elsewhere drops the repeat");
  // The check before this one emptied the store, so the repeat is queued afresh.
  QueueRepeatThroughSavedForm(scratch, plan);
  GiveOrder(scratch, plan, kOutsideCharacter, plan.decoys.front());
  RequireRepeatCheck(scratch.Waiting().empty(), "taking a queued repeat's decoy for another mission drops the repeat");
}

}  // namespace qor::smoke

// The mission orders' saved form, the single command they build and the gathering of the characters that
// go with the agent.
#include "sim/orders/mission_order.h"

#include <utility>

#include "core/base/save_stream.h"
#include "core/objects/game_root.h"
#include "core/objects/typed_lookup.h"
#include "sim/command.h"
#include "sim/event_queue.h"
#include "world/character.h"

namespace qor {

namespace {

// The first system or fleet above the object; null when there is none or a carrier on the way is met
// first, since a team does not gather in transit.
const GameObj* EnclosingSystemOrFleet(const GameObj& object) {
  for (const GameObj* parent = object.GetParent(); parent != nullptr; parent = parent->GetParent()) {
    if (parent->GetEnroute()) return nullptr;
    if (type_range::kSystems.Contains(parent->GetKey()) || type_range::kFleets.Contains(parent->GetKey())) {
      return parent;
    }
  }
  return nullptr;
}

// A character of the side with no command kind that is ready for a mission under the origin.
bool MayJoinTeam(const Character& character, const OrderOrigin& origin) {
  if (character.GetControlKind() != origin.side || character.GetCommandKind() != 0) return false;
  CheckResult verdict;
  return character.CheckMission(origin, 0, &verdict) != 0 && verdict.IsAccepted();
}

}  // namespace

int32_t MissionOrder::Load(io::istream& in) {
  if (OrderBase::Load(in) == 0) return 0;
  ReadInt32(in, &mission_param1_);
  ReadInt32(in, &mission_param2_);
  int32_t kind = 0;
  ReadInt32(in, &kind);
  if (!io::IsStreamGood(in)) return 0;
  mission_type_key_ = TypeKey(static_cast<uint32_t>(kind));
  co_located_.Read(in);
  return io::IsStreamGood(in);
}

int32_t MissionOrder::Save(io::ostream& out) const {
  OrderBase::Save(out);
  WriteInt32(out, mission_param1_);
  WriteInt32(out, mission_param2_);
  WriteInt32(out, static_cast<int32_t>(mission_type_key_.Value()));
  co_located_.Write(out);
  return io::IsStreamGood(out);
}

int32_t MissionOrder::BuildCommands(CheckResult* result) {
  result->SetAccepted();
  std::unique_ptr<Command> command = Commands() != nullptr ? MakeCommandPrototype() : nullptr;
  if (command == nullptr) {
    result->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  Commands()->Clear();
  command->SetOrigin(MakeOrigin());
  command->SetTarget(FixedObjectKey(FixedObject::kMissionMgr));
  std::unique_ptr<EventBase> event = std::move(command);
  if (Commands()->Insert(event) == 0) {
    result->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  return 1;
}

int32_t MissionOrder::CheckState(CheckResult* result) {
  result->SetGeneral(kReasonCheckFailed);
  return 0;
}

int32_t MissionOrder::CollectCoLocated() {
  co_located_.Clear();
  if (Objects().Size() != 1) return 0;
  const ObjectKey agent_key = Objects().GetItems().begin()->first;
  // The character classes (0x30-0x3B) only: the special forces do not lead a team.
  const Character* agent = FindCharacter(agent_key);
  const OrderOrigin origin = MakeOrigin();
  if (agent == nullptr || !MayJoinTeam(*agent, origin)) return 0;
  const GameObj* place = EnclosingSystemOrFleet(*agent);
  if (place == nullptr) return 1;
  for (const Character* character = FirstCharacter(); character != nullptr;
       character = NextObjectInTypeRange<Character>(character, lookup_range::kCharacter, 1)) {
    if (character == agent) continue;
    if (MayJoinTeam(*character, origin) && EnclosingSystemOrFleet(*character) == place) {
      co_located_.InsertValue(character->GetKey(), 0);
    }
  }
  return 1;
}

int32_t MissionOrder::EstimateArrivals(CheckResult* result, ObjectKeyValueSet* arrivals) {
  arrivals->Clear();
  ValidateForExecution(result);
  // The team's days depend on the carrier the mission manager chooses and on the mission's own pace; the
  // mission manager does not estimate them yet, so no team can answer.
  return 0;
}

}  // namespace qor

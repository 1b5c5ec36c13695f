// The mission orders' saved form, the single command they build and the gathering of the characters that
// go with the agent.
#include "sim/orders/mission_order.h"

#include <utility>

#include "core/base/crc32.h"
#include "core/base/refusal_reasons.h"
#include "core/base/save_stream.h"
#include "core/objects/game_root.h"
#include "core/objects/object_type_db.h"
#include "core/objects/typed_lookup.h"
#include "core/posting/event_base.h"
#include "data/rules/route_context.h"
#include "sim/command.h"
#include "sim/event_queue.h"
#include "world/character.h"

namespace qor {

namespace {

// The first system or fleet above the object; null when there is none or a carrier on the way is met
// first, since a team does not gather in transit.
const GameObj* EnclosingSystemOrFleet(const GameObj& object) {
  // Starts at the parent, so the object itself is never the answer.
  for (const GameObj* parent = object.GetParent(); parent != nullptr; parent = parent->GetParent()) {
    // Tested before the range check, so that a fleet which is itself under way gives null too.
    if (parent->GetEnroute()) return nullptr;
    if (type_range::kSystems.Contains(parent->GetKey()) || type_range::kFleets.Contains(parent->GetKey())) {
      return parent;
    }
  }
  return nullptr;
}

// A character of the side with no command kind that is ready for a mission under the origin.
bool MayJoinTeam(const Character& character, const OrderOrigin& origin) {
  // The two field comparisons come first and spare most characters the full mission check.
  if (character.GetControlKind() != origin.side || character.GetCommandKind() != 0) return false;
  CheckResult verdict;
  // Both parts are needed: the check must have been made, and its verdict must be an acceptance.
  return character.CheckMission(origin, 0, &verdict) != 0 && verdict.IsAccepted();
}

}  // namespace

// Null when there is no mission manager or when it does not offer these services, so each caller
// has to test the pointer.
MissionOrderServices* FindMissionOrderServices() { return dynamic_cast<MissionOrderServices*>(GetMissionMgr()); }

// ---- MissionOrderCommandBase ----

int32_t MissionOrderCommandBase::Load(io::istream& in) {
  Command::Load(in);
  ReadInt32(in, &mission_param1_);
  ReadInt32(in, &mission_param2_);
  ReadInt32(in, &side_);
  int32_t kind = 0;
  ReadInt32(in, &kind);
  carrier_key_.Read(in);
  // The stream is tested before the key sets, so they are not read from a stream that has already
  // failed.
  if (!io::IsStreamGood(in)) return 0;
  mission_type_key_ = TypeKey(static_cast<uint32_t>(kind));
  team_.Read(in);
  co_located_.Read(in);
  return io::IsStreamGood(in);
}

int32_t MissionOrderCommandBase::Save(io::ostream& out) const {
  Command::Save(out);
  WriteInt32(out, mission_param1_);
  WriteInt32(out, mission_param2_);
  WriteInt32(out, side_);
  WriteInt32(out, static_cast<int32_t>(mission_type_key_.Value()));
  carrier_key_.Write(out);
  team_.Write(out);
  co_located_.Write(out);
  return io::IsStreamGood(out);
}

// Covers the same fields as Save. A field added to one belongs in the other as well, or two
// differing commands could give the same sum.
int32_t MissionOrderCommandBase::Checksum(Crc32& crc) const {
  Command::Checksum(crc);
  crc.AddUInt32s(static_cast<uint32_t>(mission_param1_), static_cast<uint32_t>(mission_param2_),
                 static_cast<uint32_t>(side_), mission_type_key_.Value());
  carrier_key_.AddToCrc(crc);
  team_.AddToCrc(crc);
  co_located_.AddToCrc(crc);
  return 1;
}

// ---- MissionOrder ----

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

std::unique_ptr<Command> MissionOrder::MakeCommandPrototype() const {
  std::unique_ptr<EventBase> event = CreateEvent(kMissionOrderCommand);
  // The class is tested while the event still owns the object, so an event of another kind is
  // freed here and null is returned. BuildCommands turns that null into a refusal.
  if (dynamic_cast<MissionOrderCommandBase*>(event.get()) == nullptr) return nullptr;
  return std::unique_ptr<Command>(static_cast<Command*>(event.release()));
}

// Builds one command for the whole team, where the managers' orders have one per object. The side,
// mission type and carrier are still missing afterwards; CheckState fills them in.
int32_t MissionOrder::BuildCommands(CheckResult* result) {
  result->SetAccepted();
  // Without a queue no command is made, and the cast below then gives null, so both failures end
  // in the same refusal.
  std::unique_ptr<Command> command = Commands() != nullptr ? MakeCommandPrototype() : nullptr;
  auto* mission_command = dynamic_cast<MissionOrderCommandBase*>(command.get());
  if (mission_command == nullptr) {
    result->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  // Cleared only once the new command exists, so a failure above leaves the old queue as it was.
  Commands()->Clear();
  mission_command->SetOrigin(MakeOrigin());
  mission_command->SetMissionParam1(mission_param1_);
  mission_command->SetMissionParam2(mission_param2_);
  mission_command->Team() = Objects();
  mission_command->CoLocated() = co_located_;
  // The command is addressed to the mission manager; what the mission is aimed at travels in the
  // origin's target key.
  mission_command->SetTarget(FixedObjectKey(FixedObject::kMissionMgr));
  // Insert takes its argument by reference to a base pointer, so a named variable of that type is
  // needed.
  std::unique_ptr<EventBase> event = std::move(command);
  if (Commands()->Insert(event) == 0) {
    result->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  return 1;
}

int32_t MissionOrder::CheckState(CheckResult* result) {
  result->SetAccepted();
  if (OrderBase::CheckState(result) == 0) return 0;
  ObjectKey agent_key;
  if (!Objects().Empty()) {
    // The first key stands for the team: its control kind gives the side for all the checks below.
    // The gathered characters are used only when the order has no objects.
    agent_key = Objects().GetItems().begin()->first;
  } else if (!co_located_.Empty()) {
    agent_key = co_located_.GetItems().begin()->first;
  } else {
    result->SetGeneral(kReasonNothingToOrder);
    return 1;
  }
  GameObj* agent = nullptr;
  if (CheckGameObjKey(agent_key, &agent, CheckResult::General(kReasonObjectGone), result) == 0) return 0;
  if (result->IsRefused() || agent == nullptr) return 1;
  const int32_t side = agent->GetControlKind();
  // Looked up through the side's own view, so a target that this view does not hold counts as
  // missing. Any side but 1 or 2 has no view to search.
  const GameObj* target_view = side == 1 || side == 2 ? FindGameObjView(side, GetTarget()) : nullptr;
  // The tests form a chain, so just one reason is reported, the first that applies.
  if (!mission_type_key_.IsSet()) {
    result->Set(kMissionDomain, kMissionNoKind);
  } else if (FindTypeRecord(mission_type_key_) == nullptr) {
    result->Set(kMissionDomain, kMissionKindUnknown);
  } else if ((side != 1 && side != 2) || side != GetSide()) {
    // The agent must be the ordering side's: an order from the link names its side itself.
    result->SetGeneral(kReasonMixedAllegiance);
  } else if (target_view == nullptr) {
    result->Set(kMissionDomain, kMissionObjectiveAway);
  }
  if (result->IsRefused()) return 1;

  MissionOrderServices* missions = FindMissionOrderServices();
  GameObj* gathering = nullptr;
  if (missions == nullptr ||
      missions->CheckOrderTarget(side, mission_type_key_, target_view, &gathering, result) == 0) {
    result->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  if (result->IsRefused()) return 1;
  // An accepted target without a gathering place counts as a failed check, since everything below
  // needs the place.
  if (gathering == nullptr) {
    result->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  if (kTravelMissionKinds.Contains(mission_type_key_.GetTypeCode()) && gathering->GetControlKind() != side) {
    result->SetGeneral(kReasonNotMovingSide);
    return 1;
  }

  // PlaceTeam is given copies, so the order's own sets stay as they are whatever the placing does
  // with them.
  ObjectKeySet team;
  team.Assign(Objects());
  ObjectKeySet co_located;
  co_located.Assign(co_located_);
  RouteContext route;
  CapacityScratch rating;
  ObjectKey carrier;
  // The three steps depend on each other and run in this order; the first one that fails skips the
  // rest.
  if (route.InitForOrder(MakeOrigin(), side, kFilterExisting) == 0 || route.AddRegion(gathering->GetKey()) == 0 ||
      route.PlaceTeam(team, co_located, gathering->GetKey(), result, &rating, &carrier) == 0) {
    result->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  if (result->IsRefused()) return 1;
  auto* command = Commands() != nullptr ? dynamic_cast<MissionOrderCommandBase*>(Commands()->First()) : nullptr;
  if (command == nullptr) {
    result->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  // The command is written only after every check has passed, so a refusal leaves it as
  // BuildCommands made it.
  command->SetSide(side);
  command->SetMissionTypeKey(mission_type_key_);
  command->SetCarrierKey(carrier);
  OrderOrigin origin = command->GetOrigin();
  // When the team is placed directly at the gathering place, the target stays the order's own.
  // When it is placed in some other carrier, that carrier becomes the target.
  origin.targetKey = carrier == gathering->GetKey() ? GetTarget() : carrier;
  command->SetOrigin(origin);
  return 1;
}

int32_t MissionOrder::CollectCoLocated() {
  co_located_.Clear();
  // The team is gathered around a single agent. With none or several the set stays empty and the
  // answer is 0.
  if (Objects().Size() != 1) return 0;
  const ObjectKey agent_key = Objects().GetItems().begin()->first;
  // The character classes (0x30-0x3B) only: the special forces do not lead a team.
  const Character* agent = FindCharacter(agent_key);
  const OrderOrigin origin = MakeOrigin();
  if (agent == nullptr || !MayJoinTeam(*agent, origin)) return 0;
  // An agent with no place of its own (its fleet, or a carrier above it, under way) has nobody beside it
  // and cannot start a mission from where it is.
  const GameObj* place = EnclosingSystemOrFleet(*agent);
  if (place == nullptr) return 0;
  for (const Character* character = FirstCharacter(); character != nullptr;
       character = NextObjectInTypeRange<Character>(character, lookup_range::kCharacter, 1)) {
    if (character == agent) continue;
    // The place is not null here, so a character in transit, for whom the search gives null, can
    // never match.
    if (MayJoinTeam(*character, origin) && EnclosingSystemOrFleet(*character) == place) {
      co_located_.InsertValue(character->GetKey(), 0);
    }
  }
  return 1;
}

int32_t MissionOrder::EstimateArrivals(CheckResult* result, ObjectKeyValueSet* arrivals) {
  arrivals->Clear();
  // Must run before the carrier key is read, because the check writes that key into the command.
  // Its return value is not used; the verdict goes on in the result.
  ValidateForExecution(result);
  MissionOrderServices* missions = FindMissionOrderServices();
  const auto* command =
      Commands() != nullptr ? dynamic_cast<const MissionOrderCommandBase*>(Commands()->First()) : nullptr;
  if (missions == nullptr || command == nullptr) return 0;
  return missions->EstimateOrderArrivals(MakeOrigin(), command->GetCarrierKey(), Objects(), co_located_, arrivals,
                                         result);
}

int32_t MissionOrder::ListMissionTypes(StatusIdMap* out) {
  out->Clear();
  MissionOrderServices* missions = FindMissionOrderServices();
  if (missions == nullptr) return 0;
  // The verdict is dropped: the caller gets only the list and the return value.
  CheckResult check;
  return missions->ListOrderMissionTypes(MakeOrigin(), Objects(), co_located_, out, &check);
}

int32_t MissionOrder::ListTargets(StatusIdMap* out) {
  out->Clear();
  MissionOrderServices* missions = FindMissionOrderServices();
  if (missions == nullptr) return 0;
  CheckResult check;
  return missions->ListOrderTargets(MakeOrigin(), Objects(), co_located_, out, &check);
}

}  // namespace qor

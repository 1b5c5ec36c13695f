// The mission orders' saved form and the single command they build.
#include "sim/orders/mission_order.h"

#include <utility>

#include "core/base/save_stream.h"
#include "core/objects/game_root.h"
#include "sim/command.h"
#include "sim/event_queue.h"

namespace qor {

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

}  // namespace qor

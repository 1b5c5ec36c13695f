// The payload message's saved form, its bounds and the event it schedules.
#include "sim/orders/payload_message.h"

#include <memory>
#include <new>
#include <utility>

#include "core/base/save_stream.h"
#include "core/objects/host_hooks.h"
#include "core/objects/typed_lookup.h"
#include "sim/commands/payload_event.h"

namespace qor {

// Stores, checks and runs a sided message whose effect is a delayed event on the timer queue. Load
// and Save must keep the same field order, because the values carry no tags in the stream. Execute
// runs the check itself, so it does not depend on an earlier Validate call.
int32_t PayloadMessage::Load(io::istream& in) {
  if (SidedMessage::Load(in) == 0) return 0;
  ReadInt32(in, &delay_);
  ReadInt32(in, &value_a_);
  ReadInt32(in, &value_b_);
  return io::IsStreamGood(in);
}

int32_t PayloadMessage::Save(io::ostream& out) const {
  SidedMessage::Save(out);
  WriteInt32(out, delay_);
  WriteInt32(out, value_a_);
  WriteInt32(out, value_b_);
  return io::IsStreamGood(out);
}

int32_t PayloadMessage::Validate(CheckResult* result) {
  const bool playing_side = GetSide() == 1 || GetSide() == 2;
  // Both ends of the range pass: 0 and 32767 days are accepted, -1 and 32768 are refused.
  if (!playing_side || delay_ < 0 || delay_ > kMaxDelayDays) {
    result->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  result->SetAccepted();
  return 1;
}

int32_t PayloadMessage::ValidateForExecution(CheckResult* result) { return Validate(result); }

int32_t PayloadMessage::Execute(CheckResult* result) {
  // The answer is 1 even for a refusal, so the caller learns of it only from the result.
  if (Validate(result) == 0) return 1;
  std::unique_ptr<PayloadEvent3f0> event(new (std::nothrow) PayloadEvent3f0(value_a_, value_b_, GetSide()));
  if (event == nullptr) return 1;
  // The target has to be set before the next line, which gives the event away to the timer queue.
  event->SetTarget(GetSide() == 1 ? lookup_key::kAllianceSide : lookup_key::kEmpireSide);
  ScheduleTimerEvent(std::move(event), delay_);
  return 1;
}

}  // namespace qor

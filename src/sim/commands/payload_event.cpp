// The payload event's saved form and its offer to the notification poster.
#include "sim/commands/payload_event.h"

#include "core/base/crc32.h"
#include "core/base/save_stream.h"

namespace qor {

int32_t PayloadEvent3f0::Load(io::istream& in) {
  TimedEvent::Load(in);
  ReadInt32(in, &value_a_);
  ReadInt32(in, &value_b_);
  ReadInt32(in, &side_);
  return 1;
}

int32_t PayloadEvent3f0::Save(io::ostream& out) const {
  TimedEvent::Save(out);
  WriteInt32(out, value_a_);
  WriteInt32(out, value_b_);
  WriteInt32(out, side_);
  return 1;
}

int32_t PayloadEvent3f0::Checksum(Crc32& crc) const {
  TimedEvent::Checksum(crc);
  crc.AddUInt32(static_cast<uint32_t>(value_a_));
  crc.AddUInt32(static_cast<uint32_t>(value_b_));
  crc.AddUInt32(static_cast<uint32_t>(side_));
  return 1;
}

int32_t PayloadEvent3f0::Validate(CheckResult* out) {
  out->SetAccepted();
  return 1;
}

int32_t PayloadEvent3f0::ValidateForExecution(CheckResult* out) { return Validate(out); }

// The values would be offered under a code that no notification class carries, so nothing is posted:
// the event only has to be scheduled, saved, loaded and deleted once it has run.
int32_t PayloadEvent3f0::Execute() { return 0; }

}  // namespace qor

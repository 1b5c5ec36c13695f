// The payload event's saved form and its offer to the notification poster.
#include "sim/commands/payload_event.h"

#include "core/base/crc32.h"
#include "core/base/save_stream.h"
#include "core/objects/notif_payload.h"
#include "core/objects/typed_lookup.h"

namespace qor {

namespace {
// The code under which the values are offered.
constexpr int32_t kOfferCode = 1;
}  // namespace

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

int32_t PayloadEvent3f0::Execute() {
  CheckResult result = CheckResult::Accepted();
  GameObj* target = nullptr;
  if (CheckGameObjKey(GetTarget(), &target, CheckResult::General(kReasonObjectGone), &result) == 0) return 0;
  if (result.IsAccepted() && target != nullptr) {
    const NotifyContext ctx = GetContext();
    PostIntQuadNotif(kOfferCode, *target, 0, 0, value_a_, value_b_, ctx);
  }
  return 0;
}

}  // namespace qor

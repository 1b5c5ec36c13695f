// The lockstep and link messages: their saved forms and what executing them does.
#include "sim/message_lockstep.h"

#include <algorithm>
#include <bit>

#include "core/base/save_stream.h"
#include "core/objects/game_root.h"
#include "sim/game_manager.h"
#include "world/side.h"

namespace qor {

int32_t NetMsg1::Load(io::istream& in) {
  // A failed sided part ends the load here, so tick_ and record_ keep what they held.
  if (SidedMessage::Load(in) == 0) return 0;
  ReadInt32(in, &tick_);
  record_.Read(in);
  return io::IsStreamGood(in);
}

int32_t NetMsg1::Save(io::ostream& out) const {
  SidedMessage::Save(out);
  WriteInt32(out, &tick_);
  record_.Write(out);
  return 1;
}

int32_t NetMsg1::Validate(CheckResult* result) {
  result->SetAccepted();
  return 1;
}

int32_t NetMsg1::ValidateForExecution(CheckResult* result) {
  result->SetAccepted();
  return 1;
}

int32_t NetMsg1::Execute(CheckResult* result) {
  result->SetAccepted();
  // A marker of a side that does not exist must not overwrite a record of one that does.
  if (GetSide() != 1 && GetSide() != 2) return 0;
  // The result was already set to accepted above, so a bad side shows only in the answer 0, not in
  // the result.
  return StorePeerStateChecksum(record_, GetSide());
}

int32_t SidedValueMessage::Load(io::istream& in) {
  if (SidedMessage::Load(in) == 0) return 0;
  ReadInt32(in, &value_);
  return io::IsStreamGood(in);
}

int32_t SidedValueMessage::Save(io::ostream& out) const {
  SidedMessage::Save(out);
  WriteInt32(out, value_);
  return 1;
}

int32_t NetMsg2::Validate(CheckResult* result) {
  result->SetAccepted();
  return 1;
}

int32_t NetMsg2::ValidateForExecution(CheckResult* result) {
  result->SetAccepted();
  return 1;
}

int32_t NetMsg2::Execute(CheckResult* result) {
  result->SetAccepted();
  return 1;
}

// These three leave the result untouched, unlike NetMsg2, so whatever the caller preset in it
// stands.
int32_t NetMsg5::Validate(CheckResult*) { return 1; }
int32_t NetMsg5::ValidateForExecution(CheckResult*) { return 1; }
int32_t NetMsg5::Execute(CheckResult*) { return 1; }

bool NetMsg280::IsDayLength(int32_t ticks) {
  return std::find(std::begin(kDayLengths), std::end(kDayLengths), ticks) != std::end(kDayLengths);
}

// Of the table's lengths, 60 is accepted; 61 sets the general reason and answers 0.
int32_t NetMsg280::Validate(CheckResult* result) {
  if (!IsDayLength(GetDayLength())) {
    result->SetGeneral(kReasonCheckFailed);
    return 0;
  }
  result->SetAccepted();
  return 1;
}

int32_t NetMsg280::ValidateForExecution(CheckResult* result) { return Validate(result); }

int32_t NetMsg280::Execute(CheckResult* result) {
  // Execution validates again, so a refused length cannot reach the side even if the caller
  // skipped both checks.
  if (Validate(result) == 0) return 0;
  // The qualified name is needed because the member GetSide() hides the namespace function that
  // looks a side up by number.
  auto* side = dynamic_cast<Side*>(::qor::GetSide(GetSide()));
  if (side == nullptr) return 0;
  side->SetTickPace(GetDayLength());
  return 1;
}

int32_t NetMsg4::Load(io::istream& in) {
  if (MessageBase::Load(in) == 0) return 0;
  ReadInt32(in, &tick_);
  ReadInt32(in, &choice_);
  // The weight travels as its bit pattern, so both computers hold exactly the same float: 1.0f is
  // sent as 0x3F800000 and comes back without rounding.
  uint32_t weight_bits = 0;
  ReadInt32(in, &weight_bits);
  battle_key_.Read(in);
  // On a short body tick_ and choice_ may already be overwritten, while weight_ is still the old
  // one; a message whose load answered 0 must not be used.
  if (!io::IsStreamGood(in)) return 0;
  weight_ = std::bit_cast<float>(weight_bits);
  return 1;
}

int32_t NetMsg4::Save(io::ostream& out) const {
  MessageBase::Save(out);
  WriteInt32(out, tick_);
  WriteInt32(out, choice_);
  WriteInt32(out, std::bit_cast<int32_t>(weight_));
  battle_key_.Write(out);
  return 1;
}

// The values are read straight into the message, so a short body can leave some of the three
// replaced.
int32_t NetMsg15::Load(io::istream& in) {
  if (MessageBase::Load(in) == 0) return 0;
  for (int32_t& value : values_) ReadInt32(in, &value);
  return io::IsStreamGood(in);
}

int32_t NetMsg15::Save(io::ostream& out) const {
  MessageBase::Save(out);
  for (const int32_t& value : values_) WriteInt32(out, value);
  return 1;
}

}  // namespace qor
